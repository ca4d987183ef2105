// Databases and notes: open, close, delete, information, sealing and signatures.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "Calls.h"
#include "EventLog.h"
#include "MimeConversion.h"
#include "Rfc822Text.h"
#include "State.h"
#include "sim/Builder.h"
#include "sim/Engine.h"
#include "sim/Status.h"

using namespace sim;
using namespace sim::detail;

namespace sim::detail {

void FillItemPool(HandleEntry& pool, const Item& item) {
    Bytes& d = pool.data;
    d.clear();
    PutWord(d, static_cast<WORD>(item.name.size()));
    PutWord(d, item.Type());
    PutWord(d, item.flags);
    PutWord(d, 0);
    d.insert(d.end(), item.name.begin(), item.name.end());
    d.insert(d.end(), item.value.begin(), item.value.end());
}

}  // namespace sim::detail

NOTESAPI_FN STATUS LNPUBLIC NSFDbOpen(const char* PathName, DBHANDLE* rethDB) {
    SIM_ENTER_STATUS(NSFDbOpen);
    if (!PathName || !rethDB) return ERR_SIM_BAD_ARGUMENT;
    Database* db = FindDatabase(PathName);
    if (!db) return ERR_SIM_DB_NOT_FOUND;
    const DBHANDLE h = NewHandle(Kind::Database, "NSFDbOpen");
    State().handles[h].db = db;
    *rethDB = h;
    return NOERROR;
}

NOTESAPI_FN STATUS LNPUBLIC NSFDbClose(DBHANDLE hDB) {
    SIM_ENTER_STATUS(NSFDbClose);
    HandleEntry* e = Lookup(hDB, Kind::Database, "NSFDbClose");
    if (!e) return ERR_SIM_INVALID_HANDLE;
    if (e->clientOwned) {
        // The client still uses its database: record the fault and keep the handle alive.
        Violation("NSFDbClose: closed the client's database handle " + Hex(hDB));
        return NOERROR;
    }
    Release(hDB);
    return NOERROR;
}

namespace {

bool Before(const TIMEDATE& a, const TIMEDATE& b) {
    const DWORD da = a.Innards[1] & 0x00FFFFFF, db = b.Innards[1] & 0x00FFFFFF;
    return da != db ? da < db : a.Innards[0] < b.Innards[0];
}

}  // namespace

NOTESAPI_FN STATUS LNPUBLIC NSFDbGetModifiedNoteTable(DBHANDLE hDB, WORD NoteClassMask, TIMEDATE Since,
                                                      TIMEDATE* retUntil, DHANDLE* rethTable) {
    SIM_ENTER_STATUS(NSFDbGetModifiedNoteTable);
    HandleEntry* e = Lookup(hDB, Kind::Database, "NSFDbGetModifiedNoteTable");
    if (!e) return ERR_SIM_INVALID_HANDLE;
    if (!rethTable) return ERR_SIM_BAD_ARGUMENT;
    const bool wildcard = Since.Innards[0] == ALLDAY && Since.Innards[1] == ANYDAY;
    const bool minimum = Since.Innards[0] == 0 && Since.Innards[1] == 0;
    std::set<NOTEID> ids;
    // Documents built on open are as old as the database: listed for WILDCARD and MINIMUM.
    if (e->db->source && (NoteClassMask & NOTE_CLASS_DOCUMENT) && (wildcard || minimum))
        for (NOTEID id : e->db->source->Ids()) ids.insert(id);
    for (const auto& [id, note] : e->db->notes) {
        if (!(note.noteClass & NoteClassMask)) continue;
        if (note.deleted) {
            // Deletion stubs appear for WILDCARD and for a real time, never for MINIMUM.
            if (minimum) continue;
            if (!wildcard && !Before(Since, note.modified)) continue;
            ids.insert(id | RRV_DELETED);
        } else {
            if (!wildcard && !minimum && !Before(Since, note.modified)) continue;
            ids.insert(id);
        }
    }
    const TIMEDATE now = NowTimeDate();
    if (ids.empty() && !wildcard && !minimum) {
        if (retUntil) *retUntil = now;
        return ERR_NO_MODIFIED_NOTES;
    }
    const DHANDLE h = NewHandle(Kind::IdTable, "NSFDbGetModifiedNoteTable");
    State().handles[h].ids = std::move(ids);
    *rethTable = h;
    if (retUntil) *retUntil = now;
    return NOERROR;
}

namespace {

// OPEN_EXPAND "turns TEXT into a 1-entry TEXT_LIST, NUMBER into NUMBER_RANGE, and TIME into
// TIME_RANGE" (HCL C API reference, OPEN_xxx (note)): a list of one entry, and a RANGE
// (ListEntries WORD, RangeEntries WORD) of one entry and no pairs before the number or time.
void ExpandItems(Note& note) {
    for (Item& item : note.items) {
        const WORD type = item.Type();
        if (type != TYPE_TEXT && type != TYPE_NUMBER && type != TYPE_TIME) continue;
        const Bytes data(item.value.begin() + 2, item.value.end());
        if (type == TYPE_TEXT) {
            if (data.size() > 0xFFFF) continue;  // a WORD cannot count it: Notes keeps such text as it is
            item.value = EncodeTextList({std::string(data.begin(), data.end())});
            continue;
        }
        Bytes value;
        PutWord(value, type == TYPE_NUMBER ? TYPE_NUMBER_RANGE : TYPE_TIME_RANGE);
        PutWord(value, 1);
        PutWord(value, 0);
        value.insert(value.end(), data.begin(), data.end());
        item.value = std::move(value);
    }
}

// NSFNoteOpen and NSFNoteOpenExt after their call is counted; `function` names the one called.
STATUS OpenNoteAs(const char* function, DBHANDLE hDB, NOTEID NoteID, DWORD OpenFlags, NOTEHANDLE* rethNote) {
    if (const unsigned pace = State().notePaceMs) std::this_thread::sleep_for(std::chrono::milliseconds(pace));
    HandleEntry* e = Lookup(hDB, Kind::Database, function);
    if (!e) return ERR_SIM_INVALID_HANDLE;
    if (!rethNote) return ERR_SIM_BAD_ARGUMENT;
    Database* db = e->db;
    if (NoteID & RRV_DELETED) return ERR_INVALID_NOTE;
    Note* stored = db->FindNote(NoteID);
    auto open = std::make_unique<OpenNote>();
    if (stored) {
        if (stored->deleted) return ERR_NOTE_DELETED;
        open->copy = *stored;
    } else if (db->source && db->source->Has(NoteID)) {
        // Built afresh for this handle; gone again when it is closed.
        std::string error;
        if (!db->source->Build(NoteID, open->copy, error)) return ERR_SIM_FILE_READ;
    } else {
        return ERR_INVALID_NOTE;
    }
    open->db = db;
    open->dbHandle = hDB;
    open->id = NoteID;
    if (OpenFlags & OPEN_SUMMARY) {
        auto& items = open->copy.items;
        items.erase(std::remove_if(items.begin(), items.end(), [](const Item& i) { return !(i.flags & ITEM_SUMMARY); }),
                    items.end());
    }
    if (OpenFlags & OPEN_EXPAND) {
        ExpandItems(open->copy);
        open->expanded = true;
    }
    // "Without OPEN_RAW_MIME_PART, MIME parts are converted to TYPE_COMPOSITE when the note is
    // opened" (NSFNoteOpenExt, OPEN_xxx); a Body that cannot be converted stays as it is stored.
    if (!(OpenFlags & OPEN_RAW_MIME_PART)) ConvertMimeBody(open->copy);
    if (!(OpenFlags & OPEN_RAW_RFC822_TEXT)) ConvertRfc822Items(open->copy);
    if (!open->copy.sealKey.empty())
        for (Item& item : open->copy.items)
            if (item.flags & ITEM_SEAL) Scramble(item.value);

    const NOTEHANDLE h = NewHandle(Kind::Note, function);
    for (size_t i = 0; i < open->copy.items.size(); ++i) {
        const DHANDLE p = NewHandle(Kind::ItemPool, function);
        HandleEntry& pool = State().handles[p];
        pool.ownerNote = h;
        pool.itemIndex = i;
        FillItemPool(pool, open->copy.items[i]);
        open->pools.push_back(p);
    }
    State().handles[h].note = std::move(open);
    *rethNote = h;
    return NOERROR;
}

}  // namespace

// NSFNoteOpen's flags are a WORD (nsfnote.h; HCL C API reference, NSFNoteOpen): it cannot carry
// OPEN_RAW_MIME_PART (0x02000000) or OPEN_RAW_RFC822_TEXT (0x01000000), for NSFNoteOpenExt's
// DWORD flags, so it always converts.
NOTESAPI_FN STATUS LNPUBLIC NSFNoteOpen(DBHANDLE hDB, NOTEID NoteID, WORD OpenFlags, NOTEHANDLE* rethNote) {
    SIM_ENTER_STATUS(NSFNoteOpen, NoteID);
    return OpenNoteAs("NSFNoteOpen", hDB, NoteID, OpenFlags, rethNote);
}

// The add-in does not import it, so faults and counts, which name the add-in's imports, take it
// for the NSFNoteOpen it extends.
NOTESAPI_FN STATUS LNPUBLIC NSFNoteOpenExt(DBHANDLE hDB, NOTEID NoteID, DWORD flags, NOTEHANDLE* rethNote) {
    SIM_ENTER_STATUS(NSFNoteOpen, NoteID);
    return OpenNoteAs("NSFNoteOpenExt", hDB, NoteID, flags, rethNote);
}

NOTESAPI_FN STATUS LNPUBLIC NSFNoteClose(NOTEHANDLE hNote) {
    SIM_ENTER_STATUS(NSFNoteClose, NoteIdOf(hNote));
    OpenNote* note = LookupNote(hNote, "NSFNoteClose");
    if (!note) return ERR_SIM_INVALID_HANDLE;
    int locked = 0;
    for (DHANDLE p : note->pools)
        if (HandleEntry* pool = LookupAny(p)) locked += pool->locks;
    if (locked)
        Violation("NSFNoteClose: note " + Hex(hNote) + " closed with " + std::to_string(locked) +
                  " item block lock(s) outstanding");
    Release(hNote);
    return NOERROR;
}

NOTESAPI_FN STATUS LNPUBLIC NSFNoteDelete(DBHANDLE hDB, NOTEID NoteID, WORD UpdateFlags) {
    SIM_ENTER_STATUS(NSFNoteDelete, NoteID);
    HandleEntry* e = Lookup(hDB, Kind::Database, "NSFNoteDelete");
    if (!e) return ERR_SIM_INVALID_HANDLE;
    if (e->db->readOnly) return ERR_NOACCESS;
    Note* note = e->db->FindNote(NoteID);
    if (!note) return ERR_INVALID_NOTE;
    if (note->deleted) return ERR_NOTE_DELETED;
    // For a host's tests only (sim/Snapshot.h SimLogEventsTo); nothing Notes itself does.
    LogEvent("delete " + std::to_string(NoteID));
    if (UpdateFlags & UPDATE_NOSTUB) {
        e->db->collections.erase(NoteID);
        DeleteNote(*e->db, NoteID);
        e->db->notes.erase(NoteID);
        return NOERROR;
    }
    DeleteNote(*e->db, NoteID);
    return NOERROR;
}

namespace {
// The selector's name, as a call's `item`, so that a fault can be narrowed to one of them.
std::string_view SelectorName(WORD type) {
    switch (type) {
        case _NOTE_DB: return "_NOTE_DB";
        case _NOTE_ID: return "_NOTE_ID";
        case _NOTE_OID: return "_NOTE_OID";
        case _NOTE_CLASS: return "_NOTE_CLASS";
        case _NOTE_MODIFIED: return "_NOTE_MODIFIED";
        case _NOTE_ACCESSED: return "_NOTE_ACCESSED";
        case _NOTE_ADDED_TO_FILE: return "_NOTE_ADDED_TO_FILE";
        case _NOTE_FLAGS: return "_NOTE_FLAGS";
        case _NOTE_PARENT_NOTEID: return "_NOTE_PARENT_NOTEID";
        default: return {};
    }
}
}  // namespace

// Writes only the width of the selected value; unknown selectors write nothing.
NOTESAPI_FN void LNPUBLIC NSFNoteGetInfo(NOTEHANDLE hNote, WORD Type, void* retValue) {
    SIM_ENTER_VOID(NSFNoteGetInfo, NoteIdOf(hNote), SelectorName(Type));
    OpenNote* note = LookupNote(hNote, "NSFNoteGetInfo");
    if (!note || !retValue) return;
    const Note& n = note->copy;
    switch (Type) {
        case _NOTE_DB: std::memcpy(retValue, &note->dbHandle, 4); break;
        case _NOTE_ID: std::memcpy(retValue, &note->id, 4); break;
        case _NOTE_OID: std::memcpy(retValue, &n.oid, sizeof(ORIGINATORID)); break;
        case _NOTE_CLASS: std::memcpy(retValue, &n.noteClass, 2); break;
        case _NOTE_MODIFIED: std::memcpy(retValue, &n.modified, 8); break;
        case _NOTE_ACCESSED: std::memcpy(retValue, &n.modified, 8); break;
        case _NOTE_ADDED_TO_FILE: std::memcpy(retValue, &n.addedToFile, 8); break;
        // The header's flags as stored: NOTE_FLAG_ABSTRACTED "indicates that the note has been
        // abstracted (truncated)", set where the replica truncates large documents (HCL C API
        // reference, NOTE_FLAG_xxx; its sample reads it with NSFNoteGetInfo(_NOTE_FLAGS)).
        case _NOTE_FLAGS: std::memcpy(retValue, &n.flags, 2); break;
        case _NOTE_PARENT_NOTEID: {
            const NOTEID parent = 0;
            std::memcpy(retValue, &parent, 4);
            break;
        }
        default: Violation("NSFNoteGetInfo: selector " + std::to_string(Type) + " is not supported"); break;
    }
}

NOTESAPI_FN BOOL LNPUBLIC NSFNoteIsSignedOrSealed(NOTEHANDLE hNote, BOOL* retfSigned, BOOL* retfSealed) {
    SIM_ENTER_OR(NSFNoteIsSignedOrSealed, FALSE, NoteIdOf(hNote));
    OpenNote* note = LookupNote(hNote, "NSFNoteIsSignedOrSealed");
    if (!note) return FALSE;
    const bool sealed = !note->copy.sealKey.empty();
    const bool isSigned = std::any_of(note->copy.items.begin(), note->copy.items.end(),
                                      [](const Item& i) { return i.Type() == TYPE_SIGNATURE; });
    if (retfSigned) *retfSigned = isSigned ? TRUE : FALSE;
    if (retfSealed) *retfSealed = sealed ? TRUE : FALSE;
    return (sealed || isSigned) ? TRUE : FALSE;
}

NOTESAPI_FN STATUS LNPUBLIC NSFNoteDecrypt(NOTEHANDLE hNote, WORD DecryptFlags, ENCRYPTION_KEY* retKeyForAttachments) {
    SIM_ENTER_STATUS(NSFNoteDecrypt, NoteIdOf(hNote));
    OpenNote* note = LookupNote(hNote, "NSFNoteDecrypt");
    if (!note) return ERR_SIM_INVALID_HANDLE;
    const std::string& keyName = note->copy.sealKey;
    if (keyName.empty()) return ERR_NOTE_NOT_SEALED;
    if (!State().keys.count(Lower(keyName))) return ERR_SIM_NO_KEY;
    // NSFNoteDecryptExt2 (whose arguments NSFNoteDecrypt shares): for a note "encrypted using an
    // encryption key type that is supported only in N/D 8.01 and later (e.g. AES)" it returns
    // ERR_BSAFE_UNSUPPORTED_CRYPTO_OP, as "it cannot write the retKeyForAttachments output
    // parameter"; the documented way round is DECRYPT_ATTACHMENTS_IN_PLACE without a key.
    if (State().sealedWithAes && retKeyForAttachments) return ERR_BSAFE_UNSUPPORTED_CRYPTO_OP;
    if (!note->decrypted) {
        for (size_t i = 0; i < note->copy.items.size(); ++i) {
            Item& item = note->copy.items[i];
            if (!(item.flags & ITEM_SEAL)) continue;
            Scramble(item.value);  // its own inverse
            if (HandleEntry* pool = LookupAny(note->pools[i])) FillItemPool(*pool, item);
        }
        note->decrypted = true;
    }
    // DECRYPT_ATTACHMENTS_IN_PLACE: "any attachments will be decrypted immediately" (same
    // reference), so the open copy's attachments need no key afterwards.
    if (DecryptFlags & DECRYPT_ATTACHMENTS_IN_PLACE)
        for (auto& [rrv, obj] : note->copy.objects) obj.encrypted = false;
    if (retKeyForAttachments) *retKeyForAttachments = KeyFor(keyName);
    return NOERROR;
}

NOTESAPI_FN STATUS LNPUBLIC NSFNoteVerifySignature(NOTEHANDLE hNote, char* SignatureItemName, TIMEDATE* retWhenSigned,
                                                   char* retSigner, char* retCertifier) {
    SIM_ENTER_STATUS(NSFNoteVerifySignature, NoteIdOf(hNote));
    OpenNote* note = LookupNote(hNote, "NSFNoteVerifySignature");
    if (!note) return ERR_SIM_INVALID_HANDLE;
    // "Specify NULL to verify the signature of a note. Specify the SignatureItemName to verify a
    // signature of a field that resides in a section of a note ... of the form $Sig_<name>"
    // (HCL C API reference, NSFNoteVerifySignature): the note's own signature is $Signature
    // (ITEM_NAME_NOTE_SIGNATURE, NSFNoteSign) and is not asked for by name.
    static constexpr char kSectionPrefix[] = "$Sig_";
    if (SignatureItemName && !NamesEqual(std::string(SignatureItemName).substr(0, 5), kSectionPrefix))
        return ERR_SIM_BAD_ARGUMENT;
    const char* wanted = SignatureItemName ? SignatureItemName : "$Signature";
    const Item* sig = nullptr;
    for (const Item& item : note->copy.items) {
        if (item.Type() != TYPE_SIGNATURE || !NamesEqual(item.name, wanted)) continue;
        sig = &item;
        break;
    }
    if (!sig) return ERR_NOTE_NOT_SIGNED;
    // "In order for a signature created or verified through this API call to work correctly with
    // the Notes user interface, the OPEN_EXPAND option must be used when the note is opened"
    // (same reference): the client signs the expanded note, so the digest of one opened without
    // it does not match.
    if (!note->expanded) return ERR_SIM_BAD_SIGNATURE;
    std::string signer;
    TIMEDATE when{};
    bool verifies = false;
    if (!ParseSignature(sig->value, signer, when, verifies) || !verifies) return ERR_SIM_BAD_SIGNATURE;
    auto copyName = [](char* out, const std::string& text) {
        const size_t n = std::min<size_t>(text.size(), MAXUSERNAME - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    };
    if (retWhenSigned) *retWhenSigned = when;
    if (retSigner) copyName(retSigner, signer);
    if (retCertifier) {
        const auto slash = signer.find('/');
        copyName(retCertifier, slash == std::string::npos ? std::string() : signer.substr(slash + 1));
    }
    return NOERROR;
}

NOTESAPI_FN DWORD LNPUBLIC IDEntries(DHANDLE hTable) {
    SIM_ENTER_OR(IDEntries, 0);
    HandleEntry* e = Lookup(hTable, Kind::IdTable, "IDEntries");
    return e ? static_cast<DWORD>(e->ids.size()) : 0;
}

// Not first: the entry after *retID, which must hold the ID the previous call returned.
NOTESAPI_FN BOOL LNPUBLIC IDScan(DHANDLE hTable, BOOL fFirst, DWORD* retID) {
    SIM_ENTER_OR(IDScan, FALSE);
    HandleEntry* e = Lookup(hTable, Kind::IdTable, "IDScan");
    if (!e || !retID) return FALSE;
    auto it = fFirst ? e->ids.begin() : e->ids.upper_bound(*retID);
    if (it == e->ids.end()) return FALSE;
    *retID = *it;
    return TRUE;
}

NOTESAPI_FN STATUS LNPUBLIC IDDestroyTable(DHANDLE hTable) {
    SIM_ENTER_STATUS(IDDestroyTable);
    HandleEntry* e = Lookup(hTable, Kind::IdTable, "IDDestroyTable");
    if (!e) return ERR_SIM_INVALID_HANDLE;
    if (e->clientOwned) {
        Violation("IDDestroyTable: destroyed the client's ID table " + Hex(hTable));
        return NOERROR;
    }
    if (e->ownerCollection) {
        Violation("IDDestroyTable: ID table " + Hex(hTable) + " belongs to collection " +
                  std::to_string(e->ownerCollection));
        return ERR_SIM_INVALID_HANDLE;
    }
    if (e->locks) Violation("IDDestroyTable: " + Hex(hTable) + " destroyed while locked");
    Release(hTable);
    return NOERROR;
}
