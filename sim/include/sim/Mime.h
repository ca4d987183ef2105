// Internet mail as a note stores it: one TYPE_MIME_PART item per MIME part (Data-MIME_PART.md),
// and the rich text Notes makes of them when such a note is opened.
#pragma once

#include <notesapi/notesapi.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Model.h"

namespace sim {

// One MIME_PART: its type (MIME_PART_PROLOG, _BODY, _EPILOG...), its flags, and the three
// stretches of its data. With MIME_PART_BODY_IN_DBOBJECT the body is the name of the $FILE item
// whose object holds the part's content.
struct MimePart {
    BYTE type = MIME_PART_BODY;
    DWORD flags = 0;
    std::string boundary;  // the delimiter line before the part, its line breaks included
    std::string headers;   // header lines, each with its line break, without the blank line
    std::string body;
    bool operator==(const MimePart&) const = default;
};

// The most data (boundary, headers and body) one part holds: wByteCount is a WORD.
inline constexpr size_t kMostMimePartBytes = 0xFFFF;

// The item value (type word, canonical MIME_PART, data); the data must fit kMostMimePartBytes.
Bytes EncodeMimePart(const MimePart& part);
// Nothing when the value is not a whole MIME_PART of this version.
std::optional<MimePart> DecodeMimePart(const Bytes& value);

// The paragraphs of text (UTF-8) Notes makes of a Body's parts when it converts them, the
// switches below applied; nothing when they cannot be converted whole (nested deeper than the
// MIME reader goes, HTML it cannot read to its end). A part whose body is in a file
// (MIME_PART_BODY_IN_DBOBJECT) is an attachment and gives no text.
std::optional<std::vector<std::string>> MimeBodyParagraphs(const std::vector<MimePart>& parts);

// The text a browser shows for an HTML document: scripts and styles dropped, white space
// collapsed, block elements ending paragraphs (UTF-8 in and out); nothing when the document
// cannot be read to its end.
std::optional<std::vector<std::string>> HtmlToParagraphs(std::string_view html);

// Which version of a multipart/alternative the conversion gives.
enum class MimeAlternative {
    LastShown,  // the last version that is text or HTML, the most faithful (RFC 2046 5.1.4)
    Plain,      // the plain text when there is one
    Html,       // the HTML when there is one
};

// What the documentation leaves open about opening a note whose Body is MIME, as switches
// (each reset by sim::Reset):
// whether the converted note keeps its TYPE_MIME_PART items after the rich text (default: no);
void SetMimeConversionKeepsParts(bool keep);
// which version of a multipart/alternative is given (default: the last one shown; the client
// is reported to show the last displayable version, as RFC 2046 asks, and HCL's reference
// does not say which one its conversion keeps).
void SetMimeAlternative(MimeAlternative choice);

}  // namespace sim
