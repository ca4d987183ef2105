/*
 * Writes the index data files as script arrays, one row a line, and reads them back.
 * FormatIndexEntries and FormatIndexFolders put every string through AppendLiteral, so the output
 * is pure ASCII. ParseIndexEntries and ParseIndexFolders split the text into lines and turn each
 * line into string and count values with ParseRow. Shaped checks that the values have the row's
 * kinds, and S, Name and N convert them. Literal.native marks rows that carry raw bytes of 0x80
 * and up; it decides which way the text is converted between native and UTF-8. FirstTornLine
 * reuses ParseRow and Shaped to find where a file's text was cut short.
 */
#include "index/IndexData.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <variant>

#include "platform/Platform.h"
#include "platform/Text.h"

namespace stowline {

namespace {

// Bytes of 0x80 and up count as word characters, so a multibyte UTF-8 character is never split
// between words.
bool IsGap(unsigned char c) { return c <= 0x20 || c == 0x7F; }

void AppendUnit(std::string& out, unsigned unit) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04X", unit);
    out += hex;
}

// A script string literal of UTF-8 text, all in ASCII: quotes, backslashes and control characters
// escaped, every character beyond ASCII as its UTF-16 "\\uXXXX" escapes. The script means the
// same text whatever code page the browser reads it with, and no byte of it can join an escape.
void AppendLiteral(std::string& out, const std::string& value) {
    out += '"';
    for (std::size_t at = 0; at < value.size();) {
        const char c = value[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            std::size_t length = 1;
            // The decoder reports in `length` how many bytes the character took, and `at` moves
            // past all of them below.
            const char32_t code = platform::text::DecodeUtf8(value, at, length);
            if (code >= 0x10000) {
                // A character above the BMP becomes two units, e.g. U+1F600: 0xF600 >> 10 = 0x3D
                // gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
                AppendUnit(out, 0xD800 + ((code - 0x10000) >> 10));
                AppendUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                AppendUnit(out, code);
            }
            at += length;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char hex[5];
            // "\xHH" is four characters plus the terminator; ParseRow reads it back as two hex
            // digits.
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
        ++at;
    }
    out += '"';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A string value as a row holds it. Rows of earlier runs held native bytes as they are
// (`native`); rows written now hold ASCII and escapes, and the text is UTF-8.
struct Literal {
    std::string text;
    bool native = false;
};

using Value = std::variant<Literal, std::size_t>;

// Reads exactly `digits` hex characters starting at `at`, none of them at or past `end` (the row's
// closing "],"), and returns -1 if any is missing or is not hex. With at most four digits the
// value stays at or below 0xFFFF.
int HexValue(const std::string& line, std::size_t at, std::size_t digits, std::size_t end) {
    if (at + digits > end) return -1;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = HexDigit(line[at + i]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

// The values of one row line "[v,v,...],", each a string literal as written above or a count.
std::optional<std::vector<Value>> ParseRow(std::string line) {
    // The CR is dropped so that a file with CRLF line ends still parses.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The shortest row is "[],", which yields no values; the index and page comment lines and the
    // closing "];" fail this test and are passed over.
    if (line.size() < 3 || line.front() != '[' || line.compare(line.size() - 2, 2, "],") != 0) return std::nullopt;
    std::vector<Value> values;
    std::size_t i = 1;
    // The values lie between the '[' at 0 and `end`, where "]," begins.
    const std::size_t end = line.size() - 2;
    while (i < end) {
        if (!values.empty()) {
            if (line[i] != ',') return std::nullopt;
            ++i;
        }
        if (i < end && line[i] == '"') {
            Literal literal;
            std::string& text = literal.text;
            for (++i;; ++i) {
                if (i >= end) return std::nullopt;
                const char c = line[i];
                if (c == '"') break;
                if (c != '\\') {
                    // AppendLiteral escapes every byte of 0x80 and up, so a raw one can only come
                    // from a row of an earlier run.
                    if (static_cast<unsigned char>(c) >= 0x80) literal.native = true;
                    text += c;
                    continue;
                }
                if (++i >= end) return std::nullopt;
                if (line[i] == '"' || line[i] == '\\') {
                    text += line[i];
                } else if (const int byte = line[i] == 'x' ? HexValue(line, i + 1, 2, end) : -1; byte >= 0) {
                    text += static_cast<char>(byte);
                    i += 2;
                } else if (int unit = line[i] == 'u' ? HexValue(line, i + 1, 4, end) : -1; unit >= 0) {
                    i += 4;
                    char32_t code = static_cast<char32_t>(unit);
                    // A surrogate pair is one character; a lone half stands for U+FFFD.
                    if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < end && line[i + 1] == '\\' && line[i + 2] == 'u') {
                        const int low = HexValue(line, i + 3, 4, end);
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
                            i += 6;
                        }
                    }
                    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
                    platform::text::AppendUtf8(text, code);
                } else {
                    // Any other escape rejects the whole row.
                    return std::nullopt;
                }
            }
            // Steps past the closing quote.
            ++i;
            values.emplace_back(std::move(literal));
        } else {
            std::size_t number = 0;
            const std::size_t start = i;
            // At most nine digits are read, so the count stays below 10^9. With a tenth digit,
            // e.g. 1234567890, the row fails at the comma check on the next round.
            for (; i < end && line[i] >= '0' && line[i] <= '9' && i - start < 9; ++i)
                number = number * 10 + static_cast<std::size_t>(line[i] - '0');
            // An empty value, as in "[,", or any character that starts neither a literal nor a
            // count rejects the row.
            if (i == start) return std::nullopt;
            values.emplace_back(number);
        }
    }
    return values;
}

// A line that ParseRow rejects, or that `make` refuses, is skipped silently. The last line is read
// even without a line feed after it.
template <typename Row, typename Make>
std::vector<Row> ParseRows(const std::string& text, Make make) {
    std::vector<Row> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        if (auto values = ParseRow(text.substr(start, stop - start))) {
            if (auto row = make(*values)) rows.push_back(std::move(*row));
        }
        start = stop + 1;
    }
    return rows;
}

// The row's values when they are of the given kinds: 's' a string, 'n' a count.
bool Shaped(const std::vector<Value>& values, const char* kinds) {
    std::size_t i = 0;
    for (; kinds[i] != '\0'; ++i) {
        if (i >= values.size()) return false;
        if ((kinds[i] == 's') != std::holds_alternative<Literal>(values[i])) return false;
    }
    // The number of kinds must equal the number of values exactly, e.g. "snss" accepts only four
    // values in that order.
    return i == values.size();
}

// A text value, UTF-8 (the native text of an earlier run read in the code page it was written in).
std::string S(const std::vector<Value>& v, std::size_t i) {
    const Literal& literal = std::get<Literal>(v[i]);
    // A native literal is read in the current code page and converted to UTF-8; an escaped literal
    // is UTF-8 already.
    return literal.native ? platform::NativeNameToUtf8(literal.text) : literal.text;
}
// A file or folder name, native (as rows of earlier runs held it).
std::string Name(const std::vector<Value>& v, std::size_t i) {
    const Literal& literal = std::get<Literal>(v[i]);
    // Names work the other way: they are kept native, so an escaped UTF-8 literal is converted to
    // native.
    return literal.native ? literal.text : platform::Utf8ToNativeName(literal.text);
}
// std::get throws when the value is a string; every caller checks the row with Shaped first.
std::size_t N(const std::vector<Value>& v, std::size_t i) { return std::get<std::size_t>(v[i]); }

}  // namespace

// Words are compared byte for byte, so "Word" and "word" count as two words. A repeat is skipped
// before the byte check. Example: "a b a c" with maxWords 2 gives "a b"; "ab cd" with maxBytes 3
// stops after "ab", since adding " cd" would make five bytes.
std::string LeadingWords(const std::string& text, std::size_t maxWords, std::size_t maxBytes) {
    // The search asks whether a row holds a word, never how often: a word repeated adds only bytes
    // to every page's load.
    std::string words;
    // The views point into `text`, which outlives this call.
    std::unordered_set<std::string_view> seen;
    const std::string_view all(text);
    std::size_t i = 0;
    while (seen.size() < maxWords) {
        while (i < all.size() && IsGap(static_cast<unsigned char>(all[i]))) ++i;
        if (i == all.size()) break;
        std::size_t end = i;
        while (end < all.size() && !IsGap(static_cast<unsigned char>(all[end]))) ++end;
        const std::string_view word = all.substr(i, end - i);
        i = end;
        if (!seen.insert(word).second) continue;
        if (words.size() + (words.empty() ? 0 : 1) + word.size() > maxBytes) break;
        if (!words.empty()) words += ' ';
        words += word;
    }
    return words;
}

std::string FormatIndexEntries(const std::vector<IndexEntry>& entries) {
    // The page script reads the array as window.stowlineRows. ParseRow skips these two opening
    // lines and the closing "];".
    std::string out = "// The pages of this folder, newest first, for its index page.\nvar stowlineRows = [\n";
    for (const auto& e : entries) {
        out += '[';
        // Names are stored as UTF-8 like every other value; ParseIndexEntries converts them back
        // to native through Name.
        AppendLiteral(out, platform::NativeNameToUtf8(e.file));
        out += ',';
        AppendLiteral(out, e.key);
        out += ',';
        AppendLiteral(out, e.date);
        out += ',';
        AppendLiteral(out, e.from);
        out += ',';
        AppendLiteral(out, e.subject);
        out += ',' + std::to_string(e.attachments) + ',';
        AppendLiteral(out, e.words);
        // Each row ends with "]," on its own line, the form that ParseRow requires.
        out += "],\n";
    }
    out += "];\n";
    return out;
}

std::vector<IndexEntry> ParseIndexEntries(const std::string& text) {
    return ParseRows<IndexEntry>(text, [](const std::vector<Value>& v) -> std::optional<IndexEntry> {
        // The kinds follow the field order written above: file, key, date, from, subject, the
        // attachment count, words.
        if (!Shaped(v, "sssssns")) return std::nullopt;
        return IndexEntry{Name(v, 0), S(v, 1), S(v, 2), S(v, 3), S(v, 4), N(v, 5), S(v, 6)};
    });
}

namespace {
std::size_t FirstTornLine(const std::string& text, const char* kinds) {
    std::size_t line = 0;
    bool closed = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        std::string row = text.substr(start, stop - start);
        start = stop + 1;
        ++line;
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty()) continue;
        closed = row == "];";
        if (row.front() != '[') continue;
        const auto values = ParseRow(row);
        if (!values || !Shaped(*values, kinds)) return line;
    }
    // Empty text is whole and gives 0.
    return text.empty() || closed ? 0 : line + 1;
}
}  // namespace

// These kinds must match the ones ParseIndexEntries and ParseIndexFolders check.
std::size_t FirstTornLineOfEntries(const std::string& text) { return FirstTornLine(text, "sssssns"); }
std::size_t FirstTornLineOfFolders(const std::string& text) { return FirstTornLine(text, "snss"); }

std::string FormatIndexFolders(const std::vector<IndexFolder>& folders) {
    std::string out = "// The indexed folders below this one, for its index page.\nvar stowlineFolders = [\n";
    for (const auto& f : folders) {
        out += '[';
        // The native path is stored as UTF-8; ParseIndexFolders converts it back to native through
        // Name.
        AppendLiteral(out, platform::NativeNameToUtf8(f.path));
        out += ',' + std::to_string(f.pages) + ',';
        AppendLiteral(out, f.newestKey);
        out += ',';
        AppendLiteral(out, f.newestDate);
        out += "],\n";
    }
    out += "];\n";
    return out;
}

std::vector<IndexFolder> ParseIndexFolders(const std::string& text) {
    return ParseRows<IndexFolder>(text, [](const std::vector<Value>& v) -> std::optional<IndexFolder> {
        if (!Shaped(v, "snss")) return std::nullopt;
        return IndexFolder{Name(v, 0), N(v, 1), S(v, 2), S(v, 3)};
    });
}

}  // namespace stowline
