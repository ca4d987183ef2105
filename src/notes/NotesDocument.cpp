#include "notes/NotesDocument.h"

#include "notes/ItemText.h"

namespace stowline {

NotesDocument::NotesDocument() { Reset(); }

NotesDocument::~NotesDocument() { Close(); }

NotesResult NotesDocument::Open(DBHANDLE db, NOTEID id, bool decrypt) {
    Reset();
    decryptWanted = decrypt;
    if (id == 0) {  // "no further note" from the walks: nothing to ask Notes for
        return {ERR_INVALID_NOTE};
    }
    NOTEHANDLE opened = 0;
    STATUS status = NSFNoteOpen(db, id, 0, &opened);
    if (status != NOERROR) {
        isOpen = false;
        return {status};
    }
    note = opened;
    isOpen = true;
    isEncrypted = IsEncrypted();
    // A note that cannot be decrypted stays open, and its attachments are extracted without a
    // key.
    if (decryptWanted && isEncrypted) isDecrypted = Decrypt();
    if (isEncrypted && !isDecrypted) SetUndecrypted(note, true);
    noteId = id;
    database = db;
    return {};
}

bool NotesDocument::IsDocument() const {
    if (!isOpen) return false;
    WORD noteClass = 0;
    NSFNoteGetInfo(note, _NOTE_CLASS, &noteClass);
    return noteClass == NOTE_CLASS_DOCUMENT;
}

void NotesDocument::Close() {
    if (isOpen && note != 0) {
        SetUndecrypted(note, false);
        NSFNoteClose(note);
    }
    isOpen = false;
    note = 0;
}

void NotesDocument::Reset() {
    Close();
    database = 0;
    noteId = 0;
    isEncrypted = false;
    isDecrypted = false;
    decryptWanted = true;
}

bool NotesDocument::IsEncrypted() {
    BOOL isSigned = FALSE;
    BOOL isSealed = FALSE;
    NSFNoteIsSignedOrSealed(note, &isSigned, &isSealed);
    return isSealed != FALSE;
}

// No attachment key is asked for: NSFNoteDecrypt cannot give one for a note sealed with the keys
// of Notes 8.0.1 and later (AES) and fails with ERR_BSAFE_UNSUPPORTED_CRYPTO_OP; decrypting the
// attachments in the open note is the documented way that serves every key type. The note is
// never saved, so the decrypted copy stays in memory.
bool NotesDocument::Decrypt() { return NSFNoteDecrypt(note, DECRYPT_ATTACHMENTS_IN_PLACE, nullptr) == NOERROR; }

bool NotesDocument::IsAbstracted() const {
    WORD flags = 0;
    NSFNoteGetInfo(note, _NOTE_FLAGS, &flags);
    return (flags & NOTE_FLAG_ABSTRACTED) != 0;
}

std::string NotesDocument::GetFieldText(const std::string& name, char separator) const {
    return stowline::GetFieldText(note, name, separator);
}

}  // namespace stowline
