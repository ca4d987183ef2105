#include "notes/NotesText.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace stowline {

namespace {
constexpr std::size_t kMaxWord = 0xFFFF;  // Notes lengths are 16-bit

// The bytes of the LMBCS character that starts with `b`: a group byte below 0x20 leads two or
// three bytes (double-byte groups 0x10 to 0x13 and Unicode, 0x14, take two more).
std::size_t LmbcsCharLength(unsigned char b) {
    if (b >= 0x20 || b == 0 || b == '\t' || b == '\n' || b == '\r') return 1;
    return b >= 0x10 && b <= 0x14 ? 3 : 2;
}

// Whether the LMBCS character at `at` is the first half of a UTF-16 surrogate pair, which must not
// be translated apart from its second half (group 0x14 holds UTF-16 big-endian; a low byte of
// zero is written as 0xF6 with the high byte after it).
bool IsHighSurrogate(const char* lmbcs, std::size_t at, std::size_t length) {
    if (at + 3 > length || static_cast<unsigned char>(lmbcs[at]) != 0x14) return false;
    auto b1 = static_cast<unsigned char>(lmbcs[at + 1]);
    if (b1 == 0xF6) b1 = static_cast<unsigned char>(lmbcs[at + 2]);
    return b1 >= 0xD8 && b1 <= 0xDB;
}

// The length of the UTF-8 sequence that starts with `b`; 1 for a byte that starts none.
std::size_t Utf8CharLength(unsigned char b) {
    if (b >= 0xF0 && b <= 0xF4) return 4;
    if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
    return b >= 0xC2 ? 2 : 1;
}

// Translates `length` bytes in pieces of at most `piece` bytes, cut only between characters, so
// that each piece's output fits a 16-bit length; empty when a piece fails.
template <typename CharLength>
std::string TranslateInPieces(WORD mode, const char* in, std::size_t length, std::size_t piece, std::size_t perByte,
                              CharLength charLength) {
    std::string out;
    for (std::size_t from = 0; from < length;) {
        std::size_t to = from;
        while (to < length) {
            const std::size_t next = to + charLength(to);
            if (next - from > piece && to > from) break;
            to = std::min(next, length);
        }
        const std::size_t n = to - from;
        const std::size_t room = std::min(n * perByte, kMaxWord);
        const auto buffer = std::make_unique_for_overwrite<char[]>(room + 1);
        const WORD written = OSTranslate(mode, in + from, static_cast<WORD>(n), buffer.get(), static_cast<WORD>(room));
        // Every character gives at least a byte: a piece that gave none failed, and so did the whole.
        if (written == 0) return {};
        out.append(buffer.get(), std::min<std::size_t>(written, room));
        from = to;
    }
    return out;
}

std::string Translate(WORD mode, const char* in, std::size_t length, std::size_t perByte, std::size_t limit) {
    if (in == nullptr || length == 0) return {};
    // An input length of 0xFFFF asks OSTranslate to read up to a terminator instead.
    length = std::min(length, kMaxWord - 1);
    std::size_t room = std::min(length * perByte, kMaxWord);
    if (limit != 0) room = std::min(room, limit);
    // Only what the call says it wrote is read.
    const auto out = std::make_unique_for_overwrite<char[]>(room + 1);
    WORD written = OSTranslate(mode, in, static_cast<WORD>(length), out.get(), static_cast<WORD>(room));
    return std::string(out.get(), std::min<std::size_t>(written, room));
}
}  // namespace

std::string NotesErrorText(STATUS status) {
    char buffer[512] = {};
    WORD length = OSLoadString(nullptr, ERR(status), buffer, sizeof buffer - 1);
    length = std::min<WORD>(length, sizeof buffer - 1);
    std::string text = FromNotesText(buffer, length, 1023);
    // The string table's text ends at its terminator, whatever length was reported.
    return text.substr(0, text.find('\0'));
}

std::string FromNotesText(const char* lmbcs, std::size_t length, std::size_t limit) {
    return Translate(OS_TRANSLATE_LMBCS_TO_NATIVE, lmbcs, length, 2, limit);
}

std::string FromNotesText(const std::string& lmbcs, std::size_t limit) {
    return FromNotesText(lmbcs.data(), lmbcs.size(), limit);
}

constexpr std::size_t kPiece = 16 * 1024;

// The bytes of the LMBCS character at `at`, a surrogate pair counting as one character of six.
std::size_t LmbcsCharAt(const char* lmbcs, std::size_t at, std::size_t length) {
    return IsHighSurrogate(lmbcs, at, length) ? 6 : LmbcsCharLength(static_cast<unsigned char>(lmbcs[at]));
}

// Each LMBCS byte makes at most three of UTF-8; each UTF-8 byte at most two of LMBCS (a
// character of two bytes becomes three at most, of four becomes six); each LMBCS byte at most
// two native bytes.
std::string Utf8FromNotesText(const char* lmbcs, std::size_t length) {
    if (lmbcs == nullptr) return {};
    return TranslateInPieces(OS_TRANSLATE_LMBCS_TO_UTF8, lmbcs, length, kPiece, 3,
                             [&](std::size_t at) { return LmbcsCharAt(lmbcs, at, length); });
}

std::string Utf8FromNotesText(const std::string& lmbcs) { return Utf8FromNotesText(lmbcs.data(), lmbcs.size()); }

std::string NativeFromUtf8(const std::string& utf8) {
    const std::string lmbcs = TranslateInPieces(OS_TRANSLATE_UTF8_TO_LMBCS, utf8.data(), utf8.size(), kPiece, 2,
                                                [&](std::size_t at) { return Utf8CharLength(static_cast<unsigned char>(utf8[at])); });
    return TranslateInPieces(OS_TRANSLATE_LMBCS_TO_NATIVE, lmbcs.data(), lmbcs.size(), kPiece, 2,
                             [&](std::size_t at) { return LmbcsCharAt(lmbcs.data(), at, lmbcs.size()); });
}

std::string ToNotesText(const std::string& native, std::size_t limit) {
    return Translate(OS_TRANSLATE_NATIVE_TO_LMBCS, native.data(), native.size(), 3, limit);
}

bool TimeDateText(const TIMEDATE& time, std::string& text, TextForm form) {
    char buffer[MAXALPHATIMEDATE + 1] = {};
    WORD length = 0;
    if (ConvertTIMEDATEToText(nullptr, nullptr, &time, buffer, MAXALPHATIMEDATE, &length) != NOERROR) return false;
    length = std::min<WORD>(length, MAXALPHATIMEDATE);
    text = form == TextForm::Utf8 ? Utf8FromNotesText(buffer, length) : FromNotesText(buffer, length);
    return !text.empty() || length == 0;  // a translation that gave nothing failed
}

std::string UnidText(const UNID& unid) {
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", unsigned(unid.File.Innards[1]), unsigned(unid.File.Innards[0]),
                  unsigned(unid.Note.Innards[1]), unsigned(unid.Note.Innards[0]));
    return text;
}

// Notes marks a line end in text with a NUL character (NSFItemGetText: "Notes uses null
// characters ... to designate newlines"): each becomes a line feed, in place. Only a NUL that
// stands as a character of its own: the second and third bytes of a multi-byte LMBCS character
// (a double-byte group 0x10 to 0x13, or Unicode in group 0x14) may be zero.
void NulLineEndsToLineFeeds(char* lmbcs, std::size_t length) {
    for (std::size_t at = 0; at < length;) {
        const auto b = static_cast<unsigned char>(lmbcs[at]);
        if (b == 0) lmbcs[at] = '\n';
        at += LmbcsCharLength(b);
    }
}

}  // namespace stowline
