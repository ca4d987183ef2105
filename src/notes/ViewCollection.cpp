#include "notes/ViewCollection.h"

#include "notes/CommandAborted.h"
#include "notes/NotesDocument.h"
#include "notes/NotesText.h"

namespace stowline {

namespace {
constexpr std::size_t kViewNameLimit = 130;
constexpr DWORD kAllEntries = 0xFFFFFFFF;
constexpr unsigned kFruitlessRereads = 3;

COLLECTIONPOSITION StartPosition() {
    COLLECTIONPOSITION start{};  // level 0, tumbler 0: the first read skips onto entry 1
    return start;
}
}  // namespace

ViewCollection::ViewCollection(DBHANDLE database, NOTEID viewNoteId, DBHANDLE viewFile)
    : DocumentWalk(false), database(database), viewFile(viewFile), viewNoteId(viewNoteId) {}

ViewCollection::~ViewCollection() { Close(); }

NotesResult ViewCollection::FindView(DBHANDLE db, const std::string& name) {
    database = 0;
    if (db == 0) return {ERR_NOT_FOUND};  // a detached database: nothing to ask Notes
    NOTEID found = 0;
    STATUS status = NIFFindDesignNote(db, ToNotesText(name, kViewNameLimit).c_str(), NOTE_CLASS_VIEW, &found);
    if (status != NOERROR) return {status};
    viewNoteId = found;
    database = db;
    return {};
}

NotesResult ViewCollection::Open(DBHANDLE db, const std::string& name) { return Open(db, db, name); }

NotesResult ViewCollection::Open(DBHANDLE viewDb, DBHANDLE db, const std::string& name) {
    database = 0;
    Close();
    if (const NotesResult found = FindView(viewDb, name); !found) return found;
    return OpenById(viewDb, db, viewNoteId);
}

NotesResult ViewCollection::OpenById(DBHANDLE viewDb, DBHANDLE db, NOTEID id) {
    database = 0;
    Close();
    if (viewDb == 0) viewDb = db;
    HCOLLECTION opened = 0;
    // The view note's file first, the documents' file second: a private view kept in the
    // desktop file indexes the documents of the database the client shows.
    STATUS status = NIFOpenCollection(viewDb, db, id, 0, NULLHANDLE, &opened, nullptr, nullptr, nullptr, nullptr);
    if (status != NOERROR) return {status};
    collection = opened;
    position = StartPosition();
    signalFlags = 0;
    isOpen = true;
    database = db;
    viewFile = viewDb == db ? 0 : viewDb;
    viewNoteId = id;
    return {};
}

bool ViewCollection::Close() {
    if (!isOpen) return false;
    if (collection != 0) NIFCloseCollection(collection);
    collection = 0;
    ReleaseEntries();
    isOpen = false;
    return true;
}

namespace {
[[noreturn]] void ViewNoteWillNotOpen() { throw CommandAborted("Fatal error opening view note."); }
}  // namespace

std::string ViewCollection::GetTitle() {
    if (database == 0 || viewNoteId == 0) return {};
    NotesDocument view;
    // Its pages would land in the base path itself, among the other views' folders.
    if (!view.Open(ViewFile(), viewNoteId, true)) ViewNoteWillNotOpen();
    std::string title = view.GetFieldText("$Title", '|');
    view.Close();
    return title.substr(0, title.find('|'));
}

bool ViewCollection::IsFolder() {
    if (database != 0 && viewNoteId != 0) {
        NotesDocument view;
        if (view.Open(ViewFile(), viewNoteId, true)) {
            std::string flags = view.GetFieldText("$Flags", ';');
            return flags.find('F') != std::string::npos;
        }
    }
    ViewNoteWillNotOpen();
}

NotesResult ViewCollection::DeleteFolder() {
    if (viewNoteId == 0 || database == 0) return {ERR_NOT_FOUND};
    Close();
    // The folder's database goes in the first argument; the second must be 0.
    return {FolderDelete(ViewFile(), NULLHANDLE, viewNoteId, 0)};
}

bool ViewCollection::ForEachCurrentNote(const std::function<void(NOTEID)>& each) {
    ViewCollection fresh;
    if (!fresh.OpenById(ViewFile(), database, viewNoteId)) return false;
    NoteIdSet given;
    for (NOTEID id = fresh.FirstNoteId(); id != 0; id = fresh.NextNoteId())
        if (given.Insert(id)) each(id);
    // A view that changed again while it was read may hold what was not read.
    return fresh.ReadResult() && !fresh.Unsure();
}

bool ViewCollection::Reread() {
    const DBHANDLE db = database, viewDb = ViewFile();
    const NOTEID id = viewNoteId;
    if (collection != 0) NIFCloseCollection(collection);
    collection = 0;
    isOpen = false;
    HCOLLECTION opened = 0;
    const STATUS status = NIFOpenCollection(viewDb, db, id, 0, NULLHANDLE, &opened, nullptr, nullptr, nullptr, nullptr);
    if (status != NOERROR) {
        readStatus_ = status;
        return false;
    }
    collection = opened;
    isOpen = true;
    position = StartPosition();
    signalFlags = 0;
    return true;
}

bool ViewCollection::ReadEntries() {
    DHANDLE buffer = 0;
    DWORD count = 0;
    WORD flags = 0;
    STATUS status = NIFReadEntries(collection, &position, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, kAllEntries,
                                   READ_MASK_NOTEID, &buffer, nullptr, nullptr, &count, &flags);
    if (status != NOERROR) {
        readStatus_ = status;
        signalFlags = 0;
        indexChanged_ = false;
        return false;
    }
    entryBuffer = buffer;
    signalFlags = flags;
    // nif.h: the index or the view's definition changed since the last read ("re-synchronize
    // your index position"), or the collection is no longer up to date, which a time-relative
    // view always says of itself. A changed title or unread list moves no entry.
    indexChanged_ = (flags & (SIGNAL_INDEX_MODIFIED | SIGNAL_DEFN_ITEM_MODIFIED)) != 0 ||
                    ((flags & SIGNAL_DATABASE_MODIFIED) != 0 && (flags & SIGNAL_VIEW_TIME_RELATIVE) == 0);
    entryIndex = 0;
    entryCount = 0;
    if (entryBuffer != 0) {
        entries = static_cast<const NOTEID*>(OSLockObject(entryBuffer));
        if (entries == nullptr) {  // entries that cannot be reached were not read
            readStatus_ = ERR_NOACCESS;
            return false;
        }
        entryCount = count;
    }
    // A read that brings nothing while it says more follow would only be asked again for
    // ever: the rest of the view cannot be read.
    if (entryCount == 0 && (signalFlags & SIGNAL_MORE_TO_DO) != 0) {
        readStatus_ = ERR_NOACCESS;
        return false;
    }
    return true;
}

void ViewCollection::ReleaseEntries() {
    if (entryBuffer != 0) {
        if (entries != nullptr) OSUnlockObject(entryBuffer);
        OSMemFree(entryBuffer);
    }
    entryBuffer = 0;
    entries = nullptr;
    entryCount = 0;
    entryIndex = 0;
}

bool ViewCollection::ReadBatch() {
    for (;;) {
        if (!ReadEntries()) return false;
        if (!indexChanged_ || unsure_) return true;
        // Entries read after a change of the index may have moved past the position: the view
        // is read again from its start, the notes already given passed over by the walk. A
        // view that keeps changing while no new note comes of it is read on as it is.
        if (fruitlessRereads_ >= kFruitlessRereads) {
            unsure_ = true;
            return true;
        }
        ++fruitlessRereads_;
        ReleaseEntries();
        if (!Reread()) return false;
    }
}

NOTEID ViewCollection::FirstNoteId() {
    ReleaseEntries();
    if (!isOpen) return 0;
    position = StartPosition();
    readStatus_ = NOERROR;
    returned_.Clear();
    fruitlessRereads_ = 0;
    unsure_ = false;
    if (!ReadBatch()) return 0;
    if (entryBuffer == 0) return 0;
    return NextNoteId();
}

NOTEID ViewCollection::NextNoteId() {
    if (!isOpen) return 0;
    for (;;) {
        while (entryIndex >= entryCount) {
            if ((signalFlags & SIGNAL_MORE_TO_DO) == 0) return 0;
            ReleaseEntries();
            // A failing read ends the walk, with ReadResult saying why.
            if (!ReadBatch()) return 0;
        }
        NOTEID id = entries[entryIndex++];
        if ((id & NOTEID_CATEGORY) != 0) continue;
        if (returned_.Insert(id)) fruitlessRereads_ = 0;
        return id;
    }
}

}  // namespace stowline
