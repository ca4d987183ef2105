#include "export/RunExport.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "index/ArchiveIndex.h"
#include "export/ExportJob.h"
#include "export/OutputFolders.h"
#include "files/ExistenceChecks.h"
#include "files/FileNames.h"
#include "files/FolderPath.h"
#include "files/FreeNames.h"
#include "files/WholeFile.h"
#include "notes/AttachmentExtraction.h"
#include "notes/AttachmentSurvey.h"
#include "notes/BorrowedDatabase.h"
#include "notes/FieldReadError.h"
#include "notes/NoteIdTable.h"
#include "notes/NotesDocument.h"
#include "notes/NotesText.h"
#include "notes/ViewCollection.h"
#include "platform/Platform.h"
#include "render/DocumentRecord.h"
#include "render/FileNameFormula.h"
#include "render/HtmlPage.h"
#include "platform/Text.h"

namespace stowline {

namespace text = platform::text;
using text::Quoted;

namespace {

// A stop of the run: the reason goes to ErrorText.
struct Stop {
    std::string reason;
};

// The user stopped the run between two documents.
struct Cancel {};

// What one archived document left on disk, for the decision to delete it.
struct ArchivedDocument {
    NOTEID noteId = 0;
    std::string htmlPath;  // the path actually written
    bool attachmentsComplete = true;
    // Sealed, and the user's ID could not decrypt it: its page lacks what only the key shows.
    bool undecrypted = false;
    // Held truncated by this replica: deleting it would delete the whole mail everywhere.
    bool truncated = false;
    std::vector<WrittenFile> files;      // its page, attachments, embedded objects and pictures
    std::vector<std::string> folders;    // the folders that name them, flushed with them
    std::vector<std::string> unwritten;  // why files are missing, each naming its path
    // The first thing the document holds that its page cannot carry; such a document is kept.
    std::string uncarried;

    std::uint64_t Bytes() const {
        std::uint64_t bytes = 0;
        for (const WrittenFile& file : files) bytes += file.bytes;
        return bytes;
    }
};

// The file of `files` that is not on the disk as it was written, read back whole (a link, or
// anything but a regular file, is not); none when every one is.
const WrittenFile* FirstNotAsWritten(const std::vector<WrittenFile>& files) {
    for (const WrittenFile& file : files) {
        const std::optional<platform::FileDigest> read = platform::ReadBack(file.path);
        if (!read || read->size != file.bytes || read->sha256 != file.digest.sha256) return &file;
    }
    return nullptr;
}

// Deletions wait for a flush of their files, and a flush costs a commit of the disk's journal:
// the documents archived are flushed and deleted in groups of this many, or of this many bytes.
constexpr std::size_t kDeleteGroupDocuments = 1024;
constexpr std::uint64_t kDeleteGroupBytes = 64u << 20;

// Evaluates a naming formula into one file or folder name, cleaned as attachment names are. A
// name that is empty once cleaned stops the run with the formula's error, or, where the
// formula was valid and simply gave no name, with a reason the user can act on.
std::string EvaluateName(const NotesDocument& document, const DocumentRecord& record, const std::string& formula,
                         const char* what) {
    const FormulaValue name = EvaluateString(document, record, formula);
    std::string result = GuardSpecialName(ReplaceInvalidChars(name.value, kInvalidFileNameChars));
    if (!result.empty()) return result;
    std::string reason = name.error;
    if (reason.empty()) {
        reason = formula.empty() ? std::string("No ") + what +
                                       " formula is set; saving the Options once stores the standard formula."
                                 : std::string("The ") + what + " formula " + Quoted(formula) +
                                       " gives no name for the document " + record.unid + ".";
    }
    throw Stop{reason};
}

// How often a name found free may turn out taken (by another run) before the run gives up.
constexpr unsigned kNameAttempts = 100;

class Run {
public:
    Run(ExportJob& job, ArchiveIndex* index) : job_(job), armed_(job.DeletionArmed()), index_(index) {}

    // Walks the job's view or selection; throws Stop.
    void Execute() { ExportView(job_.ViewName); }

    DWORD unopened = 0;                    // documents passed over because they could not be opened
    DWORD notDocuments = 0;                // notes passed over because they are not documents
    DWORD unread = 0;                      // documents passed over because a field could not be read
    std::string unreadError;               // what could not be read in the first of them
    DWORD notDeleted = 0;                  // archived, but kept because their files are not all on disk
    DWORD notFlushed = 0;                  // archived, but kept because their files could not be flushed
    DWORD notAsWritten = 0;                // archived, but kept because a file read back differs
    std::string notAsWrittenPath;          // the first such file
    DWORD notDecrypted = 0;                // archived, but kept because the user's ID could not decrypt them
    DWORD notWhole = 0;                    // archived, but kept because this replica holds them truncated
    DWORD notCarried = 0;                  // archived, but kept because their pages cannot carry all they hold
    std::string notCarriedWhat;            // what the first of them holds that its page cannot carry
    DWORD deleteFailed = 0;                // archived, but Notes did not delete them
    std::string deleteError;               // why the first of those was not deleted
    std::vector<std::string> unwritten;    // of the documents kept for their files: what was not written
    std::vector<std::string> unreadViews;  // walks ended by a failing read
    bool selectionCut = false;             // the selection's scan ended before its last entry
    bool viewChanged = false;              // a view changed under its walk so that entries may be missed
    DWORD mayBeMissed = 0;                 // the documents such views hold now that their walks did not reach

private:
    void ExportView(const std::string& name) {
        const std::string viewFolder = GetViewFolder(job_, name);

        ViewCollection view;
        std::optional<NoteIdTable> selection;
        DocumentWalk* walk = &view;
        if (job_.SourceMode == kSourceSelection) {
            walk = &selection.emplace(job_.DatabaseHandle, job_.SelectedNotes);
        } else {
            const DBHANDLE viewFile = job_.ViewFileHandle != 0 ? job_.ViewFileHandle : job_.DatabaseHandle;
            const NotesResult opened = job_.ViewNoteId != 0
                                           ? view.OpenById(viewFile, job_.DatabaseHandle, job_.ViewNoteId)
                                           : view.Open(viewFile, job_.DatabaseHandle, name);
            if (!opened) {
                // Not reported, as a view the user cannot open is no error of the run; the
                // command must still not take the view for archived.
                job_.UnreadViews.push_back(name);
                return;
            }
        }

        NotesDocument document;
        // With deletion armed an earlier archive must survive: its mail may be gone already.
        document.keepExistingFiles = armed_;
        // Counted even when a stop leaves the walk early.
        struct CountOnExit {
            DocumentWalk& walk;
            DWORD& total;
            DWORD& others;
            ~CountOnExit() {
                total += walk.Unopened();
                others += walk.NotDocuments();
            }
        } countOnExit{*walk, unopened, notDocuments};

        platform::RunProgress* progress = job_.Progress;
        if (progress) {
            DWORD total = walk->CountNotes();
            // A read that fails here leaves the total unknown; the walk meets the failure itself.
            if (!selection && !view.ReadResult()) total = 0;
            progress->Begin(job_.ExcludedFolders.DisplayNameFor(name), total);
        }
        // What is archived is deleted in groups, each once its files are flushed; the last group
        // however the walk ends, a cancel or a stop among them.
        struct DeleteOnExit {
            Run& run;
            ~DeleteOnExit() noexcept(false) {
                if (std::uncaught_exceptions() == 0) {
                    run.DeletePending();
                    return;
                }
                try {
                    run.DeletePending();
                } catch (...) {
                    // The run is stopping for another reason already; the rest stays in the database.
                }
            }
        } deleteOnExit{*this};
        std::uint32_t done = 0;
        for (bool open = walk->FirstDocument(document); open;) {
            // Read once; a fatal read stops the run here.
            const DocumentRecord record = ReadDocumentRecord(document);
            // Between two documents: the one before is finished, deleted where armed, and this
            // one is open and read but nothing of it is written yet.
            if (progress && progress->Step(done, record.subject)) {
                document.Close();
                job_.NotArchived += 1 + walk->CountRest();
                throw Cancel{};
            }
            std::optional<ArchivedDocument> archived;
            try {
                // A field that is there but could not be read: a page without it would lack
                // what the mail holds, so nothing is written for the document and it is kept.
                if (!record.readFailure.empty()) throw FieldReadError(record.readFailure, false);
                archived = ArchiveDocument(document, record, viewFolder);
            } catch (const FieldReadError& e) {
                // The same for a field a naming formula reads. Files written for the document
                // so far stay; it is kept.
                if (e.fatal) throw;
                if (unread++ == 0) unreadError = e.what();
            }
            ++done;
            if (archived) job_.ArchivedNotes.Insert(archived->noteId);
            document.Close();
            open = walk->NextDocument(document);
            // The previous document goes only now that its successor is open, with its group.
            if (armed_ && archived) Queue(std::move(*archived));
        }
        // A read that failed ended the walk early: the rest of the view was not archived.
        if (!selection && !view.ReadResult()) {
            job_.UnreadViews.push_back(name);
            unreadViews.push_back(name);
        }
        if (selection && !selection->ScannedToEnd()) selectionCut = true;
        if (!selection && view.Unsure()) {
            // What the view holds now that the walk never came to.
            viewChanged = true;
            job_.ViewChanged = true;
            view.ForEachCurrentNote([&](NOTEID id) {
                if (!walk->Seen(id)) ++mayBeMissed;
            });
        }
    }

    ArchivedDocument ArchiveDocument(NotesDocument& document, const DocumentRecord& record,
                                     const std::string& viewFolder) {
        ArchivedDocument archived;
        archived.noteId = document.noteId;
        archived.undecrypted = record.undecrypted;
        archived.truncated = record.truncated;
        archived.uncarried = record.content.uncarried;

        const AttachmentSurvey& survey = record.attachments;
        // A deleting run must know that no attachment went unseen.
        archived.attachmentsComplete = survey.complete;
        std::vector<WrittenAttachment> attachments;
        std::vector<std::string> pictures;
        if (survey.files > 0 || !record.content.pictures.empty()) {
            const std::string folderName =
                EvaluateName(document, record, job_.DetachMethodEvalString, "attachment folder");
            const std::string wanted = viewFolder + "\\" + job_.AttachmentsFolderName + "\\" + folderName;
            const std::optional<std::string> folder = CreateFolderPath(wanted);
            if (!folder) {
                // Archived without its attachments; such a document is never deleted.
                archived.attachmentsComplete = false;
                archived.unwritten.push_back("The folder " + Quoted(wanted) + " could not be created.");
            } else {
                ExtractedAttachments extracted = ExtractAttachments(document, survey, *folder, names_);
                attachments = std::move(extracted.written);
                if (attachments.size() != survey.files) {
                    archived.attachmentsComplete = false;
                    // A line for each file not written, with the folder it was to go to.
                    std::string lines;
                    for (const auto& failure : extracted.failures) lines += (lines.empty() ? "" : "\n") + failure;
                    archived.unwritten.push_back(lines);
                }
                for (const auto& file : attachments) archived.files.push_back({file.path, file.bytes, file.digest});
                archived.folders.push_back(*folder);
                pictures = WritePictures(record, *folder, attachments, archived);
            }
        }

        const std::string fileName = EvaluateName(document, record, job_.TextFileNameEvalString, "file name");
        std::string path = viewFolder + "\\" + fileName + ".htm";
        const std::string page = GetHtmlPage(record, viewFolder, attachments, pictures);
        // With deletion armed an earlier archive must survive: its mail may be gone already. A
        // name another run takes between the look and the move is passed over for the next.
        std::optional<WholeFile> written;
        for (unsigned attempt = 0; !written; ++attempt) {
            if (attempt == kNameAttempts) throw Stop{"Unable to find a free name for the output file " + Quoted(path)};
            if (armed_) path = FreePath(path);
            written = WritePage(path, page, record.Date(), armed_);
            if (!written) names_.Refresh(path);
        }
        archived.files.insert(archived.files.begin(), {path, written->bytes, written->digest});
        archived.folders.push_back(viewFolder);
        archived.htmlPath = path;
        names_.Take(path);
        if (index_) index_->Add(viewFolder, path, record, attachments.size());
        return archived;
    }

    // Writes the body's pictures into the attachment folder as "image001.gif" and so on, each
    // whole or not at all, under a name no attachment of the document took (and, where an
    // earlier archive must survive, under a free one). Returns the path of each, in order,
    // empty for one not written, which keeps the document.
    std::vector<std::string> WritePictures(const DocumentRecord& record, const std::string& folder,
                                           const std::vector<WrittenAttachment>& attachments,
                                           ArchivedDocument& archived) {
        std::vector<std::string> paths;
        const auto taken = [&attachments](const std::string& path) {
            return std::any_of(attachments.begin(), attachments.end(),
                               [&path](const WrittenAttachment& file) { return text::EqualsNoCase(file.path, path); });
        };
        std::size_t number = 0;
        for (const RichPicture& picture : record.content.pictures) {
            std::string path;
            do {
                char name[32];
                std::snprintf(name, sizeof name, "image%03zu.", ++number);
                path = folder + "\\" + name + picture.extension;
            } while (taken(path));
            std::optional<std::string> free = path;
            const std::string temporary = path.substr(0, path.size() - picture.extension.size()) + "~tm";
            WholeFile written{WholeFileResult::NameTaken};
            for (unsigned attempt = 0; written.result == WholeFileResult::NameTaken && attempt < kNameAttempts;
                 ++attempt) {
                if (armed_) free = names_.FirstFree(*free);
                PlaceOptions options;
                options.date = record.Date();
                options.keepExisting = armed_;
                written = free ? WriteWholeBytes(*free, temporary, picture.bytes, options) : WholeFile{};
                if (written.result == WholeFileResult::NameTaken) names_.Refresh(*free);
            }
            if (written.result == WholeFileResult::Written) names_.Take(*free);
            if (written.result != WholeFileResult::Written || written.bytes != picture.bytes.size()) {
                archived.attachmentsComplete = false;
                archived.unwritten.push_back("Unable to write the picture " + Quoted(path) + ".");
                paths.emplace_back();
                continue;
            }
            archived.files.push_back({*free, written.bytes, written.digest});
            paths.push_back(*free);
        }
        return paths;
    }

    // Writes the page whole or not at all (files/WholeFile.h), through a temporary file of the
    // same length as the page's name, so that a page that fits the path limit never fails for
    // it; pages end in ".htm", so no page takes that name. Returns the bytes on disk; throws Stop.
    // With `keepExisting`, nothing when the name was taken before the page could take it.
    static std::optional<WholeFile> WritePage(const std::string& path, const std::string& content,
                                              const std::optional<platform::LocalTime>& date, bool keepExisting) {
        const std::string temporary = path.substr(0, path.size() - 3) + "~tm";
        PlaceOptions options;
        options.date = date;
        options.keepExisting = keepExisting;
        const WholeFile page = WriteWholeFile(path, temporary, content, options);
        switch (page.result) {
            case WholeFileResult::Written: return page;
            case WholeFileResult::NameTaken: return std::nullopt;
            case WholeFileResult::NameUnknown:
                throw Stop{"Unable to find out whether the output file " + Quoted(temporary) + " exists"};
            case WholeFileResult::NotCreated: throw Stop{"Unable to create or open output file " + Quoted(path)};
            case WholeFileResult::NotWritten: break;
        }
        throw Stop{"Unable to write output file " + Quoted(path)};
    }

    // The first free name for `path`; throws Stop when the folder cannot be searched, as a name
    // that only seems free may be another document's page.
    std::string FreePath(const std::string& path) {
        std::optional<std::string> free = names_.FirstFree(path);
        if (!free) throw Stop{"Unable to find out whether the output file " + Quoted(path) + " exists"};
        return *free;
    }

public:
    // Flushes the files of the documents waiting for deletion, then deletes each whose files all
    // read back as they were written.
    void DeletePending() {
        if (pending_.empty()) return;
        std::vector<std::string> files, folders;
        for (const ArchivedDocument& archived : pending_) {
            if (!Deletable(archived)) continue;
            for (const WrittenFile& file : archived.files) files.push_back(file.path);
            folders.insert(folders.end(), archived.folders.begin(), archived.folders.end());
        }
        const bool flushed = files.empty() || platform::FlushToDisk(files, folders);
        std::vector<ArchivedDocument> group;
        group.swap(pending_);
        pendingBytes_ = 0;
        for (const ArchivedDocument& archived : group) Delete(archived, flushed);
    }

private:
    void Queue(ArchivedDocument&& archived) {
        pendingBytes_ += archived.Bytes();
        pending_.push_back(std::move(archived));
        if (pending_.size() >= kDeleteGroupDocuments || pendingBytes_ >= kDeleteGroupBytes) DeletePending();
    }

    // Whether the document may go once its files are found on the disk as written.
    static bool Deletable(const ArchivedDocument& archived) {
        return !archived.undecrypted && !archived.truncated && archived.uncarried.empty() &&
               archived.attachmentsComplete;
    }

    void Delete(const ArchivedDocument& archived, bool flushed) {
        if (archived.undecrypted) {
            ++notDecrypted;
            return;
        }
        if (archived.truncated) {
            ++notWhole;
            return;
        }
        if (!archived.uncarried.empty()) {
            if (notCarried++ == 0) notCarriedWhat = archived.uncarried;
            return;
        }
        if (!archived.attachmentsComplete) {
            ++notDeleted;
            unwritten.insert(unwritten.end(), archived.unwritten.begin(), archived.unwritten.end());
            return;
        }
        if (!flushed) {
            ++notFlushed;
            return;
        }
        // Each file read back whole: the page at its full length, each attachment and picture as
        // written, none replaced since, none a link.
        if (const WrittenFile* differs = FirstNotAsWritten(archived.files)) {
            if (notAsWritten++ == 0) notAsWrittenPath = differs->path;
            return;
        }
        const STATUS status = NSFNoteDelete(job_.DatabaseHandle, archived.noteId, 0);
        if (status == NOERROR || ERR(status) == ERR_NOTE_DELETED) return;
        if (deleteFailed++ > 0) return;
        deleteError = NotesErrorText(status);
        if (deleteError.empty()) deleteError = "Notes error " + std::to_string(ERR(status));
    }

    ExportJob& job_;
    const bool armed_;
    ArchiveIndex* const index_;  // null unless the job keeps an index
    FreeNames names_;            // of the folders the run writes to, each read once
    std::vector<ArchivedDocument> pending_;  // archived, to be deleted with their group
    std::uint64_t pendingBytes_ = 0;
};

}  // namespace

std::string CancelReason(DWORD notArchived) {
    return "Archiving was cancelled; " + std::to_string(notArchived) + " document(s) were not archived.";
}

void CountViewsLeft(ExportJob& job, const std::vector<std::string>& names) {
    {
        BorrowedDatabase borrowed(job.Database, job.DatabaseHandle);
        const DBHANDLE viewFile = job.ViewFileHandle != 0 ? job.ViewFileHandle : job.DatabaseHandle;
        for (const auto& name : names) {
            ViewCollection view;
            if (!view.Open(viewFile, job.DatabaseHandle, name)) continue;
            job.NotArchived += view.CountNotes();
        }
    }
    // The cancel is always the reason's first line.
    const std::size_t lineEnd = job.ErrorText.find('\n');
    job.ErrorText =
        CancelReason(job.NotArchived) + (lineEnd == std::string::npos ? std::string() : job.ErrorText.substr(lineEnd));
}

namespace {
bool ExportDocuments(ExportJob& job, ArchiveIndex* index);
}  // namespace

bool RunExport(ExportJob& job) {
    job.IndexErrorText.clear();
    if (!job.WriteIndex) return ExportDocuments(job, nullptr);
    // The index is written after every document is finished, deleted ones included, so that it
    // cannot change what the run archives or deletes; its failure is reported on its own.
    ArchiveIndex index;
    const bool exported = ExportDocuments(job, &index);
    try {
        job.IndexErrorText = index.Write(job.BasePath);
    } catch (...) {
        job.IndexErrorText = "The archive's index was not written: there was not enough memory.";
    }
    return exported;
}

namespace {
bool ExportDocuments(ExportJob& job, ArchiveIndex* index) {
    // The job's wrapper holds the client's database only for the run.
    std::optional<BorrowedDatabase> borrowed;
    if (job.SourceMode != kSourceSelection) borrowed.emplace(job.Database, job.DatabaseHandle);

    Run run(job, index);
    std::optional<std::string> stop;
    bool cancelled = false;
    try {
        run.Execute();
    } catch (const Cancel&) {
        cancelled = true;
    } catch (const Stop& s) {
        stop = s.reason;
    } catch (const FieldReadError& e) {
        stop = e.what();
    } catch (const std::exception& e) {
        stop = std::string("Unexpected error while archiving: ") + e.what();
    } catch (...) {
        stop = "Unexpected error while archiving.";
    }

    if (!stop && !cancelled && run.unopened == 0 && run.notDocuments == 0 && run.unread == 0 && run.notDeleted == 0 &&
        run.notFlushed == 0 && run.notAsWritten == 0 && run.notDecrypted == 0 && run.notWhole == 0 &&
        run.notCarried == 0 && run.deleteFailed == 0 && run.unreadViews.empty() && !run.selectionCut &&
        !run.viewChanged)
        return true;
    if (cancelled) job.Cancelled = true;
    std::string reason = cancelled ? CancelReason(job.NotArchived) : stop.value_or("");
    const auto addLine = [&reason](const std::string& line) {
        if (!reason.empty()) reason += '\n';
        reason += line;
    };
    for (const auto& name : run.unreadViews)
        addLine("The view/folder " + Quoted(name) +
                " could not be read to its end; not all of its documents were archived.");
    if (run.viewChanged)
        addLine("The view changed during the run; " + std::to_string(run.mayBeMissed) +
                " documents may not have been archived.");
    if (run.selectionCut)
        addLine("The selection could not be read to its end; not all of its documents were archived.");
    if (run.unopened > 0)
        addLine(std::to_string(run.unopened) + " document(s) could not be opened and were not archived.");
    if (run.notDocuments > 0)
        addLine(std::to_string(run.notDocuments) +
                " selected note(s) are not documents (views, folders or other design notes) and were passed over.");
    if (run.unread > 0)
        addLine(std::to_string(run.unread) + " document(s) could not be read in full and were not archived (" +
                run.unreadError + ")");
    if (run.notDeleted > 0) {
        addLine(std::to_string(run.notDeleted) +
                " document(s) were archived but not deleted, because not all of their files "
                "could be written.");
        // The first few of them by path, so that the user can see what the file system refused.
        constexpr std::size_t kShown = 10;
        for (std::size_t i = 0; i < run.unwritten.size() && i < kShown; ++i) addLine(run.unwritten[i]);
        if (run.unwritten.size() > kShown)
            addLine("(" + std::to_string(run.unwritten.size() - kShown) + " more not listed.)");
    }
    if (run.notFlushed > 0)
        addLine(std::to_string(run.notFlushed) +
                " document(s) were archived but not deleted, because their files could not be flushed to the disk.");
    if (run.notAsWritten > 0)
        addLine(std::to_string(run.notAsWritten) +
                " document(s) were archived but not deleted, because their files did not read back as written "
                "(the first: " +
                Quoted(run.notAsWrittenPath) + ").");
    if (run.notDecrypted > 0)
        addLine(std::to_string(run.notDecrypted) +
                " document(s) were archived but not deleted, because they could not be decrypted "
                "with the current ID.");
    if (run.notWhole > 0)
        addLine(std::to_string(run.notWhole) +
                " document(s) were archived but not deleted, because this replica holds them truncated.");
    if (run.notCarried > 0)
        addLine(std::to_string(run.notCarried) +
                " document(s) were archived but not deleted, because their pages cannot show all they hold "
                "(the first holds " + run.notCarriedWhat + ").");
    if (run.deleteFailed > 0)
        addLine(std::to_string(run.deleteFailed) + " document(s) were archived but could not be deleted (" +
                run.deleteError + ").");
    job.ErrorText = reason;
    return false;
}
}  // namespace

}  // namespace stowline
