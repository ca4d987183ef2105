#include "notes/ItemText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <notesapi/ods.h>

#include "notes/FieldReadError.h"
#include "notes/NotesText.h"

namespace stowline {

namespace {
constexpr std::size_t kScratchSize = 65536;
constexpr WORD kTextLimit = 65535;
constexpr WORD kConvertLimit = 61440;
constexpr DWORD kCdHeader = ods::kCdTextLength;

// Stage numbers, shown in the message when reading a field fails.
enum Stage : std::int32_t {
    kLookedUp = 200,
    kAppendText = 230,
    kAppendListEntry = 330,
    kAppendConverted = 50,
    kItemDone = 30000,
};

// Gathers the text runs and paragraph ends of one rich-text item in place.
struct RichTextCollector {
    char* write;
    const char* end;  // last usable byte; one more is kept for the terminator
    std::size_t count;
    bool cut = false;  // a run or paragraph end did not fit
};

STATUS LNCALLBACK CollectRichText(char* record, WORD recordType, DWORD recordLength, void* context) {
    auto* collector = static_cast<RichTextCollector*>(context);
    const WORD textLength = static_cast<WORD>(recordLength - kCdHeader);
    if (textLength == 0) return NOERROR;
    std::size_t room = static_cast<std::size_t>(collector->end - collector->write);
    if (recordType == SIG_CD_TEXT) {
        if (recordLength < kCdHeader) return NOERROR;  // too short to hold a run
        std::size_t length = std::min<std::size_t>(textLength, room);
        if (length < textLength) collector->cut = true;
        std::memcpy(collector->write, record + kCdHeader, length);
        collector->write += length;
        collector->count += length;
        *collector->write = '\0';
    } else if (recordType == SIG_CD_PARAGRAPH) {
        if (room == 0) {
            collector->cut = true;
            return NOERROR;
        }
        *collector->write++ = '\n';
        ++collector->count;
        *collector->write = '\0';
    }
    return NOERROR;
}

// Room for one value's text. Text, text lists and rich text give no more text than their value
// holds, so most fields need a few bytes, not the 64 KB a conversion to text may fill: a large
// block for every field read was a tenth of the time spent writing a document out. A value
// longer than 64 KB gets all the room it needs, so that its text is never cut.
class Scratch {
public:
    // At least `bytes`, unfilled: every call says how much it wrote.
    char* Room(std::size_t bytes) {
        bytes = std::max<std::size_t>(bytes, 2);
        if (bytes > size_) {
            bytes_ = std::make_unique_for_overwrite<char[]>(bytes);
            size_ = bytes;
        }
        bytes_[0] = '\0';
        return bytes_.get();
    }
    std::size_t Size() const { return size_; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Room for the text of a value `valueLength` bytes long: its type word and its text.
std::size_t TextRoom(DWORD valueLength) { return static_cast<std::size_t>(valueLength) + 1; }

// A Notes call failed on an item that is there.
[[noreturn]] void Unreadable(const std::string& name, STATUS status = NOERROR) {
    std::string text = "The field \"" + name + "\" could not be read";
    if (status != NOERROR) text += ": " + NotesErrorText(status);
    throw FieldReadError(text + ".", false);
}

// The text of `length` LMBCS bytes, every line end a line feed. Every LMBCS byte gives text, so
// a translation that gives none has failed.
std::string TranslatedText(const std::string& name, char* lmbcs, std::size_t length, TextForm form) {
    NulLineEndsToLineFeeds(lmbcs, length);
    std::string text =
        form == TextForm::Utf8 ? Utf8FromNotesText(lmbcs, length) : FromNotesText(lmbcs, length, kTextLimit);
    if (text.empty() && length > 0) Unreadable(name);
    return text;
}

// An item lookup that fails for another reason than the item's absence.
bool Found(const std::string& name, STATUS status) {
    if (status == NOERROR) return true;
    if (ERR(status) == ERR_ITEM_NOT_FOUND) return false;
    Unreadable(name, status);
}

std::vector<NOTEHANDLE>& UndecryptedNotes() {
    static std::vector<NOTEHANDLE> notes;
    return notes;
}

// Verifies the signature the item `name` holds. NULL names the note's own signature
// ($Signature) and a section's is named $Sig_<section> (HCL C API reference,
// NSFNoteVerifySignature). The same reference asks for the note opened with OPEN_EXPAND, as the
// client opens it to sign and verify; the document is opened without it for reading, so the
// signature is verified on a second copy of the note opened so.
STATUS VerifySignature(NOTEHANDLE note, const std::string& name, TIMEDATE& signedAt, char* signer) {
    DBHANDLE db = NULLHANDLE;
    NOTEID id = 0;
    NSFNoteGetInfo(note, _NOTE_DB, &db);
    NSFNoteGetInfo(note, _NOTE_ID, &id);
    NOTEHANDLE expanded = NULLHANDLE;
    if (const STATUS opened = NSFNoteOpen(db, id, OPEN_EXPAND, &expanded); opened != NOERROR) return opened;
    std::string section = name;  // the call takes a writable name
    const bool whole = name.size() == 10 && std::equal(name.begin(), name.end(), "$Signature", [](char a, char b) {
                           return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
                       });
    const STATUS status =
        NSFNoteVerifySignature(expanded, whole ? nullptr : section.data(), &signedAt, signer, nullptr);
    NSFNoteClose(expanded);
    return status;
}

bool IsUndecrypted(NOTEHANDLE note) {
    const auto& notes = UndecryptedNotes();
    return std::find(notes.begin(), notes.end(), note) != notes.end();
}

// Unlocks a locked block on every path.
class BlockLock {
public:
    explicit BlockLock(DHANDLE pool) : pool_(pool), base_(static_cast<char*>(OSLockObject(pool))) {}
    ~BlockLock() {
        if (base_ != nullptr) OSUnlockObject(pool_);
    }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    char* get() const { return base_; }

private:
    DHANDLE pool_;
    char* base_;
};
}  // namespace

std::string GetFieldText(NOTEHANDLE note, const std::string& name, char separator, TextForm form) {
    std::int32_t stage = 0;
    try {
        Scratch scratch;
        std::string result;
        const char* itemName = name.c_str();
        const WORD nameLength = static_cast<WORD>(std::min<std::size_t>(name.size(), 0xFFFF));

        BLOCKID item{};
        BLOCKID value{};
        WORD type = 0;
        DWORD valueLength = 0;
        bool found = Found(name, NSFItemInfo(note, itemName, nameLength, &item, &type, &value, &valueLength));
        stage = kLookedUp;
        while (found) {
            bool more = false;
            switch (type) {
                case TYPE_TEXT: {
                    // Read from the value itself: its type word, then the text (HCL C API
                    // reference, "TYPE_xxx [TEXT]"). NSFItemGetText returns a WORD length and fills
                    // at most 64 KB, so a longer text (a subject of 138,897 bytes) came back cut.
                    BlockLock lock(value.pool);
                    if (lock.get() == nullptr || valueLength < sizeof(WORD)) Unreadable(name);
                    const std::size_t length = valueLength - sizeof(WORD);
                    if (length == 0) break;
                    // Translated from a copy: line ends are mended in place, never in the note.
                    char* text = scratch.Room(TextRoom(valueLength));
                    std::memcpy(text, lock.get() + value.block + sizeof(WORD), length);
                    stage = kAppendText;
                    result += TranslatedText(name, text, length, form);
                    break;
                }
                case TYPE_TEXT_LIST: {
                    // Read from the value itself: its type word, a LIST header, a USHORT length per
                    // entry, then the texts packed back to back (HCL C API reference, "TYPE_xxx
                    // [TEXT_LIST]"). NSFItemGetTextListEntry finds entry N by adding the N lengths
                    // before it, so reading a list of N entries through it costs N*N/2 steps: a
                    // mail to 50,000 recipients took a minute. LIST and USHORT have the same
                    // layout in canonical form and in memory on x86 and x64, so the bytes are read
                    // as they are.
                    BlockLock lock(value.pool);
                    if (lock.get() == nullptr) Unreadable(name);
                    const char* data = lock.get() + value.block;
                    constexpr DWORD kListHeader = sizeof(WORD) + sizeof(LIST);
                    if (valueLength < kListHeader) Unreadable(name);
                    LIST list;
                    std::memcpy(&list, data + sizeof(WORD), sizeof list);
                    const DWORD firstText = kListHeader + DWORD{sizeof(WORD)} * list.ListEntries;
                    if (firstText > valueLength) Unreadable(name);
                    DWORD at = firstText;
                    for (WORD index = 0; index < list.ListEntries; ++index) {
                        WORD length;
                        std::memcpy(&length, data + kListHeader + sizeof(WORD) * index, sizeof length);
                        if (length > valueLength - at) Unreadable(name);  // the value does not hold it
                        // Translated from a copy: line ends are mended in place, never in the note.
                        char* text = scratch.Room(TextRoom(length));
                        std::memcpy(text, data + at, length);
                        at += length;
                        if (length == 0) continue;
                        stage = kAppendListEntry;
                        std::string entry = TranslatedText(name, text, length, form);
                        if (!result.empty()) result += separator;
                        result += entry;
                    }
                    break;
                }
                case TYPE_SIGNATURE: {
                    TIMEDATE signedAt{};
                    char signer[MAXUSERNAME + 1] = {};
                    if (VerifySignature(note, name, signedAt, signer) != NOERROR) break;
                    const std::size_t signerLength = strnlen(signer, MAXUSERNAME);
                    std::string who = form == TextForm::Utf8 ? Utf8FromNotesText(signer, signerLength)
                                                             : FromNotesText(signer, signerLength);
                    std::string when;
                    const bool dated = TimeDateText(signedAt, when, form);
                    result = dated ? "Signed by " + who + " on " + when : "Signed by " + who;
                    break;
                }
                case TYPE_COMPOSITE: {
                    char* text = scratch.Room(TextRoom(valueLength));
                    RichTextCollector collector{text, text + scratch.Size() - 1, 0};
                    const STATUS walked = EnumCompositeBuffer(value, valueLength, CollectRichText, &collector);
                    // Notes reports a complete walk as either of two success codes.
                    const bool complete = walked == NOERROR || ERR(walked) == ERR_ODS_ENUM_COMPLETE;
                    if (!complete && !IsUndecrypted(note)) Unreadable(name, walked);
                    if (collector.cut) Unreadable(name);
                    result += TranslatedText(name, text, collector.count, form);
                    more = true;  // rich text is stored as several items of one name
                    break;
                }
                case TYPE_NOTEREF_LIST: {
                    BlockLock lock(value.pool);
                    if (lock.get() == nullptr) Unreadable(name);
                    const char* data = lock.get() + value.block;
                    LIST list;
                    constexpr DWORD firstUnid = sizeof(WORD) + sizeof(LIST);
                    if (valueLength < firstUnid + sizeof(UNID)) break;
                    std::memcpy(&list, data + sizeof(WORD), sizeof list);
                    if (list.ListEntries == 0) break;
                    UNID unid;
                    std::memcpy(&unid, data + firstUnid, sizeof unid);
                    result = UnidText(unid);
                    break;
                }
                default: {
                    char* converted = scratch.Room(kScratchSize);
                    WORD length =
                        NSFItemConvertValueToText(type, value, valueLength, converted, kConvertLimit, separator);
                    // A conversion that filled its buffer may have been cut there: the field is not
                    // read whole, so it is not read at all.
                    if (length >= kConvertLimit - 1) Unreadable(name);
                    if (length > 0) {
                        stage = kAppendConverted;
                        const WORD n = length;
                        if (form == TextForm::Utf8) {
                            result += TranslatedText(name, converted, n, form);
                        } else {
                            // Native names keep the converted text's bytes, as they always have.
                            const char* text = converted;
                            const char* end = text + n;
                            for (const char* nul; (nul = std::find(text, end, '\0')) != end; text = nul + 1) {
                                result.append(text, nul);
                                result += '\n';
                            }
                            result.append(text, end);
                        }
                    }
                    more = true;
                    break;
                }
            }
            stage = kItemDone;
            if (!more) break;
            found = Found(name, NSFItemInfoNext(note, item, itemName, nameLength, &item, &type, &value, &valueLength));
        }
        return result;
    } catch (const FieldReadError&) {
        throw;
    } catch (...) {
        throw FieldReadError("GetFieldText Error at field " + name + ": " + std::to_string(stage), true);
    }
}

void SetUndecrypted(NOTEHANDLE note, bool undecrypted) {
    auto& notes = UndecryptedNotes();
    notes.erase(std::remove(notes.begin(), notes.end(), note), notes.end());
    if (undecrypted) notes.push_back(note);
}

}  // namespace stowline
