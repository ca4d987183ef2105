/*
 * Runs the Archive Selected command. It reads the command block, asks the questions the settings
 * call for, and reads the view's title. It then builds an ExportJob over the selected notes, runs
 * it under a progress window, reports any error and refreshes the client.
 */
#include "addin/ArchiveSelected.h"

#include "addin/AddinStartup.h"
#include "addin/ArchiveCommand.h"
#include "export/ExportJob.h"
#include "export/RunExport.h"
#include "notes/CommandAborted.h"
#include "notes/FieldReadError.h"
#include "notes/ViewCollection.h"
#include "platform/Platform.h"
#include "platform/RunProgress.h"
#include "settings/ArchiveSettings.h"

namespace stowline {

namespace {
constexpr const char* kConfirmText =
    "Please confirm you wish to archive and then remove selected messages from mailbox.";
constexpr const char* kConfirmTitle = "Confirm Archive and Remove Messages";
}  // namespace

void ArchiveSelected(const void* commandBlock) {
    const ArchiveSettings* settings = TheSettings();
    if (!settings) return;
    const CommandBlockFields client = ReadCommandBlock(commandBlock);

    // Asks only when deletion is on and the prompt is set; Cancel ends the command before any job
    // is built.
    if (settings->PromptDelMsg && settings->DelMsgAfterArc &&
        !Confirm(kConfirmText, kConfirmTitle, platform::MB_ICONQUESTION_ | platform::MB_OKCANCEL_))
        return;

    ExportJob job;
    AddStandardExcludedFolders(job.ExcludedFolders);
    ViewCollection view(client.database, client.viewNoteId, client.viewFile);

    try {
        // A view that is not a folder gets the warning only when deletion is on, since the
        // documents leave every folder.
        if (settings->DelMsgAfterArc && !view.IsFolder() &&
            !Confirm(texts::kViewWarning, texts::kViewWarningTitle,
                     platform::MB_ICONEXCLAMATION_ | platform::MB_OKCANCEL_))
            return;
        job.ViewName = view.GetTitle();
    } catch (const CommandAborted& e) {
        ShowClientBox(e.what(), kAppName, platform::MB_OK_);  // the view note would not open
        return;
    } catch (const FieldReadError& e) {
        ShowClientBox(e.what(), kAppName, platform::MB_OK_);
        // Unlike the aborted case, a field read failure still gets the client's refresh, with F9
        // only when deletion is on.
        RefreshAfterArchiveSelected(settings->DelMsgAfterArc);
        return;
    }

    job.SourceMode = kSourceSelection;
    job.SelectedNotes = client.selectedNotes;
    job.DatabaseHandle = client.database;
    FillJobFromSettings(job, *settings);

    bool archived = false;
    {
        // The progress window goes before any box is shown.
        const auto progress = platform::OpenRunProgress(client.window);
        job.Progress = progress.get();
        archived = RunExport(job);
        // Cleared before the scope ends and destroys the progress window, so the job never points
        // at a freed window.
        job.Progress = nullptr;
    }
    ReportRun(job, archived);
    RefreshAfterArchiveSelected(settings->DelMsgAfterArc);
}

}  // namespace stowline
