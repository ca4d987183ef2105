// The stand-in engine as a whole: its databases, the handles it has given out, the
// discipline checks, and the settings tests choose (user keys, time zone, paging).
#pragma once

#include <notesapi/notesapi.h>

#include <cstddef>
#include <string>
#include <vector>

#include "sim/Model.h"

namespace sim {

// Forgets every database, handle, fault, counter, notes.ini override and setting.
void Reset();

// Problems found since the last Reset: handles, locks and buffers still held (client-owned
// handles excepted), and violations recorded during calls (a client-owned handle closed,
// a handle freed twice or of the wrong kind, an unlock without a lock, ...). Empty = clean.
std::vector<std::string> CheckClean();
std::string DescribeProblems(const std::vector<std::string>& problems);  // one per line

// ---- databases ----
// Adds an empty database that NSFDbOpen finds by `path` (case-insensitive).
Database& CreateDatabase(const std::string& path);
Database* FindDatabase(const std::string& path);
std::vector<Database*> Databases();
// The database behind a handle, or null.
Database* DatabaseOf(DBHANDLE handle);

// ---- handles the Notes client owns and lends to the add-in ----
// A handle to `db` as the client holds it: closing it through the API is a violation.
DBHANDLE ClientDbHandle(Database& db);
// An ID table of the given note IDs (a set: IDScan returns them in ascending order, as
// Notes does), owned by the client: destroying it is a violation.
DHANDLE ClientIdTable(const std::vector<NOTEID>& ids);
// Marks any handle as the client's own.
void MarkClientOwned(DHANDLE handle);
// Handles the client owns are released by the test through this, not through the API.
void ReleaseClientHandle(DHANDLE handle);

// ---- the current user ----
void SetCurrentUser(const std::string& name);  // LMBCS canonical name
std::string CurrentUser();
// Names of the encryption keys the user's ID holds (sealed notes need one of them).
void SetUserKeys(const std::vector<std::string>& keyNames);
// Whether sealed notes are sealed with a key of Notes 8.0.1 and later (AES), which an
// ENCRYPTION_KEY cannot describe: NSFNoteDecrypt asked for the attachment key then fails with
// ERR_BSAFE_UNSUPPORTED_CRYPTO_OP. Default false (the older keys).
void SetSealedWithAes(bool aes);

// ---- collections ----
// Most entries one NIFReadEntries call returns before it signals SIGNAL_MORE_TO_DO.
void SetReadEntriesBatchSize(DWORD entries);  // default 4096
// The NIFReadEntries call numbered `nthRead` (from 1, counted from this call; 0 for none)
// returns no entries, no buffer and SIGNAL_MORE_TO_DO, as a busy server may answer.
void SetEmptyReadWithMore(unsigned nthRead);
// Another user's change reaches the index of an open collection: before the NIFReadEntries
// call numbered `nthRead` (from 1, counted from this call; 0 for none), and with `fromThenOn`
// before every later one too, the collection read takes the view's index as it is stored now
// (the run's deletions and any change made to the stored collection), its position keeping its
// number. A read that finds the index so changed returns SIGNAL_INDEX_MODIFIED, once for each
// change (nif.h, SIGNAL_INDEX_MODIFIED: "Collection index has been modified by another user
// since last ReadEntries ... Signal returned only ONCE per detection").
void SetIndexUpdateAtRead(unsigned nthRead, bool fromThenOn = false);

// ---- rich text ----
// What EnumCompositeBuffer returns when it walked every record: NOERROR (the default) or
// ERR_ODS_ENUM_COMPLETE. The C API reference lists both as its success returns and leaves open
// which one a walk to the end gives, so tests run both ways.
void SetCompositeWalkEndStatus(STATUS status);

// ---- attachments ----
// The most bytes NSFNoteExtractWithCallback hands its callback in one call. The reference says
// only that the callback is "called however many times necessary": default 16384, 0 for the
// default; tests use other sizes too.
void SetExtractCallbackPiece(size_t bytes);

// ---- the native code page ----
// The code page OSTranslate means by "native" (OS_TRANSLATE_NATIVE_TO_LMBCS and
// OS_TRANSLATE_LMBCS_TO_NATIVE). Notes on Windows takes the system's ANSI code page (HCL C API
// reference, OSTranslate), so it is a setting of the machine, not of Notes: the Linux build
// takes 1252 (the default), 1250, 1251, 1253, 932 or 936 and returns true; any other number
// is refused with false and the current one is kept. The Windows build always uses the
// process's own ANSI code page (GetACP), and this returns false there.
bool SetNativeCodePage(unsigned codePage);
unsigned NativeCodePage();
// What OSTranslate makes of an InLength of MAXWORD (0xFFFF). The C API reference gives it as the
// one special value ("The size of the input string in bytes, or MAXWORD"), the toolkit's way of
// saying the string ends at its NUL, without spelling out the reading: true (the default)
// translates up to the terminator, false takes 0xFFFF bytes as given.
void SetMaxWordInLengthReadsToNul(bool toNul);

// ---- pace ----
// Makes every NSFNoteOpen take `milliseconds` longer, as on a real database at tens of
// documents a second; 0 (the default) runs at full speed.
void SetNoteOpenPace(unsigned milliseconds);

// ---- note changes made outside the API (the builder uses these too) ----
// Turns a note into a deletion stub and takes it out of every collection.
void DeleteNote(Database& db, NOTEID id);

}  // namespace sim
