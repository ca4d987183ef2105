#include "addin/ArchiveCommand.h"

#include <notesapi/menublocks.h>

#include "addin/AddinStartup.h"
#include "export/ExportJob.h"
#include "platform/Platform.h"
#include "settings/ArchiveSettings.h"

namespace stowline {

CommandBlockFields ReadCommandBlock(const void* b) {
    CommandBlockFields fields;
    if (!b) return fields;
    fields.window = menublock::GetHandle(b, menublock::kCommandWindow);
    fields.database = menublock::GetU32(b, menublock::kCommandDatabase);
    fields.viewFile = menublock::GetU32(b, menublock::kCommandViewFile);
    fields.privateView = (menublock::GetU32(b, menublock::kCommandViewFlags) & menublock::kViewIsPrivate) != 0;
    fields.viewNoteId = menublock::GetU32(b, menublock::kCommandViewNoteId);
    if (fields.viewFile == 0) {
        // A shared view is a note of the database itself; a private one's note ID would name
        // an unrelated note there, so without its file there is no view note.
        fields.viewFile = fields.database;
        if (fields.privateView) fields.viewNoteId = 0;
    }
    fields.selectedNotes = menublock::GetU32(b, menublock::kCommandSelectedNotes);
    return fields;
}

void AddStandardExcludedFolders(ExcludedFolders& folders) {
    folders.Add("($Inbox)", "Inbox");
    folders.Add("($Sent)", "Sent");
    folders.Add("($Drafts)", "Drafts");
    folders.Add("($All)", "All Documents");
    folders.Add("($Trash)", "Trash");
    folders.Add("(Discussion Threads)", "Discussion Threads");
}

void FillJobFromSettings(ExportJob& job, const ArchiveSettings& settings) {
    job.BasePath = settings.BasePath;
    job.DetachMethodEvalString = settings.DetachMethodEvalString;
    job.TextFileNameEvalString = settings.TextFileNameEvalString;
    job.DelMsgAfterArc = settings.DelMsgAfterArc;
    job.WriteIndex = settings.WriteIndex;
    if (settings.DelMsgAfterArc) job.DeleteGuard = kDeleteGuardArmed;
}

void ReportRun(const ExportJob& job, bool succeeded) {
    if (succeeded && job.IndexErrorText.empty()) return;
    std::string reason = succeeded ? "" : job.ErrorText;
    if (!job.IndexErrorText.empty()) reason += (reason.empty() ? "" : "\n") + job.IndexErrorText;
    ShowClientBox("Archive Error: " + reason, texts::kArchiveErrorTitle,
                             platform::MB_ICONSTOP_ | platform::MB_OK_);
}

bool Confirm(const std::string& text, const std::string& title, unsigned flags) {
    return ShowClientBox(text, title, flags) == platform::IDOK_;
}

void PressKey(std::uint8_t key) { platform::SendKeyEvent(key, 0); }
void ReleaseKey(std::uint8_t key) { platform::SendKeyEvent(key, platform::KEYEVENTF_KEYUP_); }
void TapKey(std::uint8_t key) {
    PressKey(key);
    ReleaseKey(key);
}

bool ActivateClientWindow() {
    const std::uintptr_t window = platform::FindTopWindow(kClientWindowClass);
    if (!window) return false;
    platform::BringToForeground(window);
    // Key events go to whichever window has the foreground, and Windows may refuse the switch
    // (or report it done) while another program keeps it: only the client's window gets keys.
    return platform::ForegroundWindow() == window;
}

bool RefreshClientView() { return platform::SendAddinRefresh(ClientWindow()); }

void RefreshAfterArchiveSelected(bool f9) {
    // The documented refresh first; F9 only where the client did not take it.
    if (f9 && RefreshClientView()) f9 = false;
    if (!ActivateClientWindow()) {
        ShowClientBox(texts::kDocumentsArchived, kAppName, platform::MB_OK_);
        return;
    }
    if (f9) TapKey(kKeyF9);
    // Alt, E, D: an item of the client's Edit menu, always sent after this command.
    PressKey(kKeyAlt);
    TapKey(kKeyE);
    TapKey(kKeyD);
    ReleaseKey(kKeyAlt);
}

}  // namespace stowline
