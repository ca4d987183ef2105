/*
 * Writes a Database to a line-based text file and reads it back, and exports the C functions that
 * load and save those files, hand out client handles, find views by title, list view entries, and
 * pass through pacing, clean checks and event logging. Each line starts with a kind word. Byte
 * fields are lowercase hex, with "-" for empty, so a space can never split a token. WriteSnapshot
 * emits the magic line, title, replica, counters, then each note followed by its items and
 * objects, then collections, then "end". ReadSnapshot needs that magic line first and an end line
 * last, and attaches item and object lines to the note line before them.
 */
#include "sim/Snapshot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "EventLog.h"
#include "sim/Engine.h"

namespace sim {
namespace {

// ReadSnapshot rejects any file whose first line is not exactly this text.
constexpr const char* kMagic = "stowline-notes-snapshot 1";

// Each byte becomes two digits, high nibble first: 0x3A gives '3' (0x3A >> 4) and then 'a' (0x3A &
// 15 = 10), so "3a".
std::string ToHex(const void* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(size * 2 + 1);
    for (size_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out.empty() ? "-" : out;  // "-" keeps an empty value a token of its own
}
std::string ToHex(const std::string& s) { return ToHex(s.data(), s.size()); }
std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// Returns -1 for anything that is not a hex digit so that FromHex can reject the token; either
// case is accepted.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The output is cleared first, and "-" decodes to nothing. An odd length or a bad digit returns
// false and leaves a partial prefix in out; "0aff" gives {0x0a, 0xff}.
bool FromHex(const std::string& hex, Bytes& out) {
    out.clear();
    if (hex == "-") return true;
    if (hex.size() % 2) return false;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
}

bool FromHex(const std::string& hex, std::string& out) {
    Bytes b;
    if (!FromHex(hex, b)) return false;
    out.assign(b.begin(), b.end());
    return true;
}

// A fixed-size structure stored as its bytes (both builds are little-endian and byte-packed).
template <typename T>
bool FromHexStruct(const std::string& hex, T& out) {
    Bytes b;
    // The size must equal sizeof(T) exactly, so hex that is too short or too long fails instead of
    // filling only part of the structure.
    if (!FromHex(hex, b) || b.size() != sizeof(T)) return false;
    std::memcpy(&out, b.data(), sizeof(T));
    return true;
}

}  // namespace

// Builds the whole text in memory before touching any file. Counters, ids and flags are written in
// decimal; titles, names, values and structures are written in hex.
bool WriteSnapshot(const Database& db, const std::string& file, std::string& error) {
    std::ostringstream out;
    out << kMagic << "\n";
    out << "title " << ToHex(db.title) << "\n";
    out << "replica " << ToHex(&db.replicaId, sizeof db.replicaId) << "\n";
    out << "next " << db.nextNoteId << " " << db.nextObjectId << " " << db.nextUnid << "\n";
    // The reader attaches item and object lines to the note line before them, so each note's items
    // and objects must follow it directly.
    for (const auto& [id, note] : db.notes) {
        out << "note " << id << " " << note.noteClass << " " << (note.deleted ? 1 : 0) << " "
            << ToHex(&note.oid, sizeof note.oid) << " " << ToHex(&note.modified, sizeof note.modified) << " "
            << ToHex(&note.addedToFile, sizeof note.addedToFile) << " " << ToHex(note.sealKey) << " " << note.flags
            << "\n";
        for (const auto& item : note.items)
            out << "item " << item.flags << " " << ToHex(item.name) << " " << ToHex(item.value) << "\n";
        for (const auto& [objectId, object] : note.objects)
            out << "object " << objectId << " " << (object.encrypted ? 1 : 0) << " " << ToHex(object.bytes()) << "\n";
    }
    for (const auto& [viewId, entries] : db.collections) {
        // The count is written before the ids so that the reader can tell when a line is too
        // short.
        out << "collection " << viewId << " " << entries.size();
        for (NOTEID e : entries) out << " " << e;
        out << "\n";
    }
    out << "end\n";

    // Written beside the target and renamed over it, so a failed save leaves the old file whole.
    const std::string temp = file + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        const std::string text = out.str();
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
        f.close();
        // The stream is checked after close, so a failed write or flush removes the temp file and
        // reports an error.
        if (!f) {
            std::remove(temp.c_str());
            error = "cannot write the snapshot file " + file;
            return false;
        }
    }
    std::remove(file.c_str());  // rename does not replace an existing file on Windows
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        error = "cannot replace the snapshot file " + file;
        return false;
    }
    return true;
}

// Parses into a fresh Database and moves it into db only after the end line, so any error leaves
// db untouched; the path comes from db because the file does not hold it.
bool ReadSnapshot(const std::string& file, Database& db, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open the snapshot file " + file;
        return false;
    }
    Database loaded;
    loaded.path = db.path;
    std::string line;
    size_t lineNo = 0;
    Note* current = nullptr;
    bool ended = false;
    // Formats the error as "file:line: what" and returns false, so every check can simply return
    // fail(...).
    auto fail = [&](const std::string& what) {
        error = file + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // Dropping a trailing CR lets files with CRLF line endings parse the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1) {
            if (line != kMagic) return fail("not a stand-in snapshot");
            continue;
        }
        // Once "end" is seen, any further line fails, even a blank one; before it, a blank line
        // fails as an unknown kind.
        if (ended) return fail("text after the end line");
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind == "title") {
            std::string hex;
            if (!(ls >> hex) || !FromHex(hex, loaded.title)) return fail("bad title");
        } else if (kind == "replica") {
            std::string hex;
            if (!(ls >> hex) || !FromHexStruct(hex, loaded.replicaId)) return fail("bad replica ID");
        } else if (kind == "next") {
            if (!(ls >> loaded.nextNoteId >> loaded.nextObjectId >> loaded.nextUnid)) return fail("bad counters");
        } else if (kind == "note") {
            NOTEID id = 0;
            unsigned noteClass = 0, deleted = 0;
            std::string oid, modified, added, seal;
            if (!(ls >> id >> noteClass >> deleted >> oid >> modified >> added >> seal)) return fail("bad note line");
            // A repeated note id is rejected rather than letting the second copy overwrite the
            // first.
            if (loaded.notes.count(id)) return fail("note " + std::to_string(id) + " given twice");
            Note note;
            note.id = id;
            note.noteClass = static_cast<WORD>(noteClass);
            note.deleted = deleted != 0;
            if (!FromHexStruct(oid, note.oid) || !FromHexStruct(modified, note.modified) ||
                !FromHexStruct(added, note.addedToFile) || !FromHex(seal, note.sealKey))
                return fail("bad note fields");
            // Snapshots made before the header's flags were kept end here: no flags.
            if (unsigned flags = 0; ls >> flags) note.flags = static_cast<WORD>(flags);
            // std::map keeps element addresses stable across later inserts, so current stays valid
            // while more notes are added.
            current = &(loaded.notes[id] = std::move(note));
        } else if (kind == "item" || kind == "object") {
            if (!current) return fail(kind + " before any note");
            if (kind == "item") {
                Item item;
                unsigned flags = 0;
                std::string name, value;
                if (!(ls >> flags >> name >> value) || !FromHex(name, item.name) || !FromHex(value, item.value))
                    return fail("bad item line");
                item.flags = static_cast<WORD>(flags);
                current->items.push_back(std::move(item));
            } else {
                DWORD objectId = 0;
                unsigned encrypted = 0;
                std::string data;
                Bytes bytes;
                if (!(ls >> objectId >> encrypted >> data) || !FromHex(data, bytes)) return fail("bad object line");
                // A repeated object id within a note replaces the earlier object.
                current->objects[objectId] = Object(std::move(bytes), encrypted != 0);
            }
        } else if (kind == "collection") {
            NOTEID viewId = 0;
            size_t count = 0;
            if (!(ls >> viewId >> count)) return fail("bad collection line");
            Collection entries;
            for (size_t i = 0; i < count; ++i) {
                NOTEID e = 0;
                // Numbers beyond the count on the same line are not read.
                if (!(ls >> e)) return fail("collection shorter than its count");
                entries.push_back(e);
            }
            // A repeated view id replaces the earlier collection.
            loaded.collections[viewId] = std::move(entries);
        } else if (kind == "end") {
            ended = true;
        } else {
            return fail("unknown line '" + kind + "'");
        }
    }
    // This triggers only when the file has no lines at all.
    if (lineNo == 0) return fail("empty file");
    if (!ended) return fail("the file ends early (no end line)");
    db = std::move(loaded);
    return true;
}

}  // namespace sim

namespace {

// The text of a TYPE_TEXT value (type word, then the text).
std::string TextOf(const sim::Item* item) {
    // A missing item, a value shorter than its type word, or a type other than TYPE_TEXT all give
    // an empty string.
    if (!item || item->value.size() < 2 || item->Type() != TYPE_TEXT) return {};
    return std::string(item->value.begin() + 2, item->value.end());
}

// Compares the whole title, then each '|'-separated part, through NamesEqual. For "Inbox|($Inbox)"
// and "($Inbox)": the first part is "Inbox", which does not match; start moves to 6, no bar is
// found, and the second part "($Inbox)" is compared.
bool TitleMatches(const std::string& full, const std::string& wanted) {
    if (sim::NamesEqual(full, wanted)) return true;
    size_t start = 0;
    while (start <= full.size()) {
        const size_t bar = full.find('|', start);
        const std::string part = full.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (sim::NamesEqual(part, wanted)) return true;
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return false;
}

}  // namespace

// The file is read into a separate Database first. Only on success does this take the database
// CreateDatabase returns for dbPath, keep its path and replace its contents. Null arguments and
// read errors return ERR_NOT_FOUND, and read errors are also printed to stderr.
STATUS LNPUBLIC SimLoadSnapshot(const char* snapshotFile, const char* dbPath) {
    if (!snapshotFile || !dbPath) return ERR_NOT_FOUND;
    sim::Database loaded;
    std::string error;
    if (!sim::ReadSnapshot(snapshotFile, loaded, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return ERR_NOT_FOUND;
    }
    sim::Database& db = sim::CreateDatabase(dbPath);
    loaded.path = db.path;
    db = std::move(loaded);
    return NOERROR;
}

// A null path, an unknown database, a null file name and a failed write all return ERR_NOT_FOUND.
STATUS LNPUBLIC SimSaveSnapshot(const char* dbPath, const char* snapshotFile) {
    const sim::Database* db = dbPath ? sim::FindDatabase(dbPath) : nullptr;
    if (!db || !snapshotFile) return ERR_NOT_FOUND;
    std::string error;
    if (!sim::WriteSnapshot(*db, snapshotFile, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return ERR_NOT_FOUND;
    }
    return NOERROR;
}

DBHANDLE LNPUBLIC SimClientDbHandle(const char* dbPath) {
    sim::Database* db = dbPath ? sim::FindDatabase(dbPath) : nullptr;
    return db ? sim::ClientDbHandle(*db) : NULLHANDLE;
}

// A null ids pointer gives an empty list whatever count says.
DHANDLE LNPUBLIC SimClientIdTable(const NOTEID* ids, DWORD count) {
    return sim::ClientIdTable(std::vector<NOTEID>(ids, ids + (ids ? count : 0)));
}

void LNPUBLIC SimReleaseClientHandle(DHANDLE handle) { sim::ReleaseClientHandle(handle); }

// Returns the lowest-numbered view note that is not deleted and whose $TITLE matches, because
// db.notes iterates in id order; returns 0 when none matches.
NOTEID LNPUBLIC SimFindView(const char* dbPath, const char* title) {
    sim::Database* db = dbPath ? sim::FindDatabase(dbPath) : nullptr;
    if (!db || !title) return 0;
    for (const auto& [id, note] : db->notes)
        if (!note.deleted && (note.noteClass & NOTE_CLASS_VIEW) && TitleMatches(TextOf(note.Find("$TITLE")), title))
            return id;
    return 0;
}

// Skips category entries and counts every other entry, but stores only the first max of them. With
// five documents and max 3 it fills three slots and returns 5, so a caller can pass null ids to
// learn the size.
DWORD LNPUBLIC SimViewEntries(const char* dbPath, NOTEID view, NOTEID* ids, DWORD max) {
    sim::Database* db = dbPath ? sim::FindDatabase(dbPath) : nullptr;
    if (!db) return 0;
    auto it = db->collections.find(view);
    if (it == db->collections.end()) return 0;
    DWORD n = 0;
    for (NOTEID e : it->second) {
        if (e & NOTEID_CATEGORY) continue;
        if (ids && n < max) ids[n] = e;
        ++n;
    }
    return n;
}

void LNPUBLIC SimSetNoteOpenPace(DWORD milliseconds) { sim::SetNoteOpenPace(milliseconds); }

// Copies the problem lines, each ending in a newline, cut to size - 1 bytes plus a terminator. The
// return value is the number of problems even when the text is cut, or when the buffer is null or
// size is 0.
DWORD LNPUBLIC SimCheckClean(char* buffer, DWORD size) {
    const auto problems = sim::CheckClean();
    if (buffer && size) {
        std::string text;
        for (const auto& p : problems) text += p + "\n";
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<DWORD>(problems.size());
}

// A null path is passed on as an empty string.
void LNPUBLIC SimLogEventsTo(const char* path) { sim::detail::LogEventsTo(path ? path : ""); }

void LNPUBLIC SimLogEvent(const char* line) {
    if (line) sim::detail::LogEvent(line);
}
