// One view or folder of a database: its title and kind from the design note, removal of a
// folder, and the walk over its documents in view order (category rows passed over).
#pragma once

#include <functional>
#include <string>

#include <notesapi/notesapi.h>

#include "notes/DocumentWalk.h"
#include "notes/NoteIdSet.h"
#include "notes/NotesResult.h"

namespace stowline {

// Its documents are walked with FirstDocument/NextDocument (DocumentWalk), in view order; a
// note that the run already deleted (listed again under another category) is passed over
// without being counted as unopened.
class ViewCollection final : public DocumentWalk {
public:
    // The commands pass the client's database and view note, and the file that holds the view
    // note when it is another one (a private view in the desktop file; 0: the database itself);
    // the export run passes zeros and then calls Open or OpenById.
    ViewCollection(DBHANDLE database = 0, NOTEID viewNoteId = 0, DBHANDLE viewFile = 0);
    ~ViewCollection();

    NotesResult FindView(DBHANDLE db, const std::string& name);  // by name or alias
    NotesResult Open(DBHANDLE db, const std::string& name);      // positioned before the first entry
    // The view or folder `name` of `viewFile` over the documents of `db`.
    NotesResult Open(DBHANDLE viewFile, DBHANDLE db, const std::string& name);
    // The view or folder note `id` of `viewFile` (0: `db`) over the documents of `db`.
    NotesResult OpenById(DBHANDLE viewFile, DBHANDLE db, NOTEID id);
    bool Close();                                                // false when nothing was open

    // $Title before its first "|"; "" without a database or view note. When the view note
    // cannot be opened, throws CommandAborted with the fatal message, as IsFolder does.
    std::string GetTitle();
    // Whether $Flags holds "F". When the view note cannot be opened, throws CommandAborted
    // (notes/CommandAborted.h) with the fatal message.
    bool IsFolder();
    NotesResult DeleteFolder();  // ERR_NOT_FOUND without a database or view note
    // Each distinct document the view or folder lists now, read afresh from a newly opened
    // collection; false when it could not be opened or read to its end, or changed again
    // while it was read (the notes read so far were given all the same).
    bool ForEachCurrentNote(const std::function<void(NOTEID)>& each);

    // Whether a read of the open collection found that its index had changed since the read
    // before (entries added, removed or moved: the positions read so far no longer hold).
    // The walk then reads the view again from its first entry, passing over the notes it has
    // seen; Unsure() tells when it could not do so and may have missed entries.
    bool Unsure() const { return unsure_; }

    // How the last walk ended: NOERROR, or the status of the read of the view's entries that
    // ended it before the view's end (FirstNoteId starts afresh).
    NotesResult ReadResult() const { return {readStatus_}; }

    NOTEID FirstNoteId() override;  // 0 when there is none
    NOTEID NextNoteId() override;

    DBHANDLE database = 0;  // borrowed, never closed
    DBHANDLE viewFile = 0;  // the file holding the view note, when not `database`; borrowed
    NOTEID viewNoteId = 0;
    HCOLLECTION collection = 0;
    COLLECTIONPOSITION position{};
    DHANDLE entryBuffer = 0;
    DWORD entryCount = 0;
    DWORD entryIndex = 0;
    WORD signalFlags = 0;
    const NOTEID* entries = nullptr;  // the locked entry buffer
    bool isOpen = false;

protected:
    DBHANDLE WalkDatabase() const override { return database; }

private:
    // The next batch into entryBuffer, locked. False with the read status set when the read
    // fails, when its entries cannot be locked, or when it brings none while signalling more.
    bool ReadEntries();
    // ReadEntries, reading the view again from its start while the index changed under it.
    bool ReadBatch();
    void ReleaseEntries();
    DBHANDLE ViewFile() const { return viewFile != 0 ? viewFile : database; }
    // After a read found the index changed: the collection opened again (Notes updates an
    // index when its collection is opened) and positioned before its first entry.
    bool Reread();

    STATUS readStatus_ = NOERROR;
    bool indexChanged_ = false;  // the last read found the index changed
    unsigned fruitlessRereads_ = 0;  // rereads in a row that brought no note not seen before
    bool unsure_ = false;
    NoteIdSet returned_;  // the notes given since FirstNoteId
};

}  // namespace stowline
