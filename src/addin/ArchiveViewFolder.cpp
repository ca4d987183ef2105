#include "addin/ArchiveViewFolder.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "addin/AddinStartup.h"
#include "addin/ArchiveCommand.h"
#include "export/ExportJob.h"
#include "export/RunExport.h"
#include "notes/BorrowedDatabase.h"
#include "notes/CommandAborted.h"
#include "notes/DesignCatalog.h"
#include "notes/FieldReadError.h"
#include "notes/NotesDatabase.h"
#include "notes/ViewCollection.h"
#include "platform/Platform.h"
#include "platform/RunProgress.h"
#include "settings/ArchiveSettings.h"

namespace stowline {

namespace {

constexpr const char* kConfirmText = "Please confirm you wish to archive this folder and remove it from the mailbox.";
constexpr const char* kConfirmTitle = "Confirm Archive and Remove Folder";
constexpr const char* kNotFoundText =
    "View/Folders not found. Possibly could be a private view/folder. Try archiving selected documents.";
constexpr const char* kFoldersArchivedText =
    "View Folders Archived. Please close database and open in Lotus Notes to refresh display";
constexpr const char* kNoTitleText = "The view/folder has no title; nothing was archived.";
constexpr const char* kCatalogUnreadText =
    "The views and folders of the database could not be read; nothing was archived.";

void ShowAppMessage(const std::string& text) { ShowClientBox(text, kAppName, platform::MB_OK_); }

// The view or folder itself and its subfolders, whose names continue its title with a
// backslash; not the other names the catalog gives for the same beginning ("Work.old" for
// "Work").
bool IsViewOrSubfolder(const std::string& name, const std::string& title) {
    return name == title || (name.size() > title.size() && name[title.size()] == '\\');
}

// The client's refresh after the command, as the settings ask for it.
void RefreshClient(const ArchiveSettings& settings) {
    if (settings.DelViewFoldersAfterArc) {
        if (ActivateClientWindow()) {
            TapKey(kKeyEscape);
        } else {
            ShowAppMessage(kFoldersArchivedText);
        }
    } else if (settings.DelMsgAfterArc) {
        if (RefreshClientView()) return;  // the documented refresh; F9 where the client did not take it
        if (ActivateClientWindow()) {
            TapKey(kKeyF9);
        } else {
            ShowAppMessage(texts::kDocumentsArchived);
        }
    }
}

constexpr const char* kNotRemovedText =
    "The view/folder was not removed, because not all of its documents could be archived.";
constexpr const char* kViewNotRemovedText = "A view is never removed; only its documents were archived.";
constexpr const char* kPrivateViewText =
    "This view/folder is kept in your desktop file, not in the database, and Notes reads a view's "
    "documents only from the file that holds the view. Nothing was archived; select its documents "
    "and use Archive Selected instead.";

bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The folders FolderDelete removes with the folder: those whose names continue its title with
// a backslash. Notes compares design names without regard to case, so any case is taken here.
bool IsBelow(const std::string& name, const std::string& title) {
    return name.size() > title.size() + 1 && name[title.size()] == '\\' &&
           SameLetters(name.substr(0, title.size()), title);
}

// The first folder below `title` that still lists a document this command did not archive, or
// that cannot be read in full ("" when there is none). A subfolder the catalog cannot list
// counts as such a folder: FolderDelete would take it unseen.
std::string SubfolderKeepingMail(const std::string& title, const ExportJob& job, const ViewCollection& shown) {
    const DBHANDLE viewFile = shown.viewFile != 0 ? shown.viewFile : shown.database;
    DesignList list;
    if (!FetchDesign(viewFile, NOTE_CLASS_VIEW, list) || !list.complete) return title + "\\...";
    for (const DesignEntry& entry : list.entries) {
        const std::string name = entry.GetName();
        if (!IsBelow(name, title)) continue;
        // By its note: another folder may answer to the same name in another case.
        ViewCollection sub;
        if (!sub.OpenById(viewFile, shown.database, entry.noteId)) return name;
        bool unarchived = false;
        const bool read = sub.ForEachCurrentNote([&](NOTEID id) {
            if (!job.ArchivedNotes.Contains(id)) unarchived = true;
        });
        if (!read || unarchived) return name;
    }
    return {};
}

// Removes the folder the client shows, the note it named and no other, unless it is a system
// folder, a view, or its archive is not complete: a folder whose documents did not all reach
// the disk stays, so nothing that was filed in it is lost from sight. Whether it still holds a
// document the command did not archive is read afresh from the folder itself just before.
void RemoveArchivedFolder(const std::string& title, const ExportJob& job, ViewCollection& shown,
                          bool everythingArchived) {
    const std::string displayName = job.ExcludedFolders.DisplayNameFor(title);
    if (displayName != title) {
        ShowAppMessage("You can not delete the " + displayName + " view/folder.");
        return;
    }
    bool folder = false;
    try {
        folder = shown.IsFolder();
    } catch (const CommandAborted&) {
        return;  // the note is gone or cannot be opened: there is nothing to remove
    }
    if (!folder) {
        ShowAppMessage(kViewNotRemovedText);
    } else if (!everythingArchived || job.ViewChanged) {
        ShowAppMessage(kNotRemovedText);
    } else {
        bool unarchived = false;
        const bool read = shown.ForEachCurrentNote([&](NOTEID id) {
            if (!job.ArchivedNotes.Contains(id)) unarchived = true;
        });
        if (!read || unarchived) {
            ShowAppMessage(kNotRemovedText);
            return;
        }
        // FolderDelete removes the subfolders too: each must hold only what this command archived.
        const std::string keeping = SubfolderKeepingMail(title, job, shown);
        if (!keeping.empty()) {
            ShowAppMessage("The view/folder was not removed, because its subfolder " + keeping +
                           ", which Notes would remove with it, holds documents that were not archived.");
            return;
        }
        shown.DeleteFolder();  // a failure is not shown
    }
}

}  // namespace

void ArchiveViewFolder(const void* commandBlock) {
    const ArchiveSettings* settings = TheSettings();
    if (!settings) return;
    const CommandBlockFields client = ReadCommandBlock(commandBlock);

    // A private view or folder lives in the desktop file, and a collection's view and documents
    // come from one database (NIFOpenCollection): its entries cannot be read over the mail file.
    if (client.viewFile != client.database) {
        ShowAppMessage(kPrivateViewText);
        return;
    }

    ExportJob job;
    AddStandardExcludedFolders(job.ExcludedFolders);
    ViewCollection view(client.database, client.viewNoteId, client.viewFile);
    std::string title;

    // At most one question: the view warning, or else the folder question.
    try {
        title = view.GetTitle();
        if (settings->DelMsgAfterArc && !view.IsFolder()) {
            if (!Confirm(texts::kViewWarning, texts::kViewWarningTitle,
                         platform::MB_ICONEXCLAMATION_ | platform::MB_OKCANCEL_))
                return;
        } else if (settings->PromptDelViewFolders && settings->DelViewFoldersAfterArc) {
            if (!Confirm(kConfirmText, kConfirmTitle, platform::MB_ICONQUESTION_ | platform::MB_OKCANCEL_)) return;
        }
    } catch (const CommandAborted& e) {
        ShowAppMessage(e.what());  // the view note would not open
        return;
    } catch (const FieldReadError& e) {
        ShowAppMessage(e.what());
        RefreshClient(*settings);  // nothing was archived
        return;
    }
    // Every name would begin with an empty title: the command would archive the whole database.
    if (title.empty()) {
        ShowAppMessage(kNoTitleText);
        return;
    }

    job.SourceMode = kSourceView;
    job.DatabaseHandle = client.database;
    job.ViewFileHandle = client.viewFile;
    FillJobFromSettings(job, *settings);

    std::vector<std::string> names;
    bool everyRunSucceeded = true;
    {
        // The view and its subfolders are design notes of the view's own file.
        NotesDatabase database;
        BorrowedDatabase borrowed(database, client.viewFile);
        if (!database.GetViewNames(names, title, false)) {
            // A subfolder missing from the list would go unarchived, and the folder be removed.
            ShowAppMessage(kCatalogUnreadText);
            return;
        }
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&title](const std::string& name) { return !IsViewOrSubfolder(name, title); }),
                    names.end());
        if (names.empty()) ShowAppMessage(kNotFoundText);
        const auto progress = platform::OpenRunProgress(client.window);
        job.Progress = progress.get();
        for (std::size_t i = 0; i < names.size(); ++i) {
            job.ViewName = names[i];
            // The view the client showed is its own note; a subfolder is found by its name.
            job.ViewNoteId = names[i] == title ? client.viewNoteId : 0;
            const bool succeeded = RunExport(job);
            if (!succeeded) everyRunSucceeded = false;
            if (!succeeded && job.Cancelled) {
                // The views after a cancel get no run: their documents are only counted.
                CountViewsLeft(job, {names.begin() + static_cast<std::ptrdiff_t>(i) + 1, names.end()});
                break;
            }
            ReportRun(job, succeeded);
        }
        job.Progress = nullptr;
    }
    // Reported once the progress window is gone.
    if (job.Cancelled) ReportRun(job, false);

    if (settings->DelViewFoldersAfterArc)
        RemoveArchivedFolder(title, job, view, everyRunSucceeded && !names.empty() && job.UnreadViews.empty());
    RefreshClient(*settings);
}

}  // namespace stowline
