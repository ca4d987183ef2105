// TYPE_MIME_PART items (Data-MIME_PART.md) and their conversion to rich text on open.
#include <notesapi/ods.h>

#include <algorithm>

#include "MimeConversion.h"
#include "State.h"
#include "sim/Builder.h"

namespace sim {

using namespace detail;

Bytes EncodeMimePart(const MimePart& part) {
    const size_t data = part.boundary.size() + part.headers.size() + part.body.size();
    Bytes v(2 + ods::kMimePartLength);
    notesbytes::PutU16(v.data(), 0, TYPE_MIME_PART);
    BYTE* header = v.data() + 2;
    notesbytes::PutU16(header, ods::kMimePartVersion, MIME_PART_VERSION);
    notesbytes::PutU32(header, ods::kMimePartFlags, part.flags);
    header[ods::kMimePartType] = part.type;
    notesbytes::PutU16(header, ods::kMimePartByteCount, static_cast<WORD>(data));
    notesbytes::PutU16(header, ods::kMimePartBoundaryLength, static_cast<WORD>(part.boundary.size()));
    notesbytes::PutU16(header, ods::kMimePartHeadersLength, static_cast<WORD>(part.headers.size()));
    v.reserve(v.size() + data);
    for (const std::string* s : {&part.boundary, &part.headers, &part.body}) v.insert(v.end(), s->begin(), s->end());
    return v;
}

std::optional<MimePart> DecodeMimePart(const Bytes& value) {
    if (value.size() < 2 + ods::kMimePartLength || ReadWord(value.data()) != TYPE_MIME_PART) return std::nullopt;
    const BYTE* header = value.data() + 2;
    if (notesbytes::GetU16(header, ods::kMimePartVersion) != MIME_PART_VERSION) return std::nullopt;
    const size_t count = notesbytes::GetU16(header, ods::kMimePartByteCount);
    const size_t boundary = notesbytes::GetU16(header, ods::kMimePartBoundaryLength);
    const size_t headers = notesbytes::GetU16(header, ods::kMimePartHeadersLength);
    if (value.size() != 2 + ods::kMimePartLength + count || boundary + headers > count) return std::nullopt;
    const char* data = reinterpret_cast<const char*>(header + ods::kMimePartLength);
    MimePart part;
    part.type = header[ods::kMimePartType];
    part.flags = notesbytes::GetU32(header, ods::kMimePartFlags);
    part.boundary.assign(data, boundary);
    part.headers.assign(data + boundary, headers);
    part.body.assign(data + boundary + headers, count - boundary - headers);
    return part;
}

#if !SIM_HAS_GMIME
// Without GMime the engine reads no MIME entity: such a Body stays TYPE_MIME_PART.
std::optional<std::vector<std::string>> detail::EntityParagraphs(std::string_view, MimeAlternative) {
    return std::nullopt;
}
#endif

std::optional<std::vector<std::string>> MimeBodyParagraphs(const std::vector<MimePart>& parts) {
    return EntityParagraphs(MimeEntityText(parts), State().mimeAlternative);
}

void SetMimeConversionKeepsParts(bool keep) { State().mimeKeepsParts = keep; }
void SetMimeAlternative(MimeAlternative choice) { State().mimeAlternative = choice; }

std::string detail::MimeEntityText(const std::vector<MimePart>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        const MimePart& part = parts[i];
        // After the first, a part of neither boundary nor headers continues the one before: a
        // part's data is counted in a WORD (MIME_PART.wByteCount, Data-MIME_PART.md), so a
        // longer body goes on in the items after it.
        if (i == 0 || (part.flags & (MIME_PART_HAS_BOUNDARY | MIME_PART_HAS_HEADERS))) {
            if (part.flags & MIME_PART_HAS_BOUNDARY) text += part.boundary;
            if (part.flags & MIME_PART_HAS_HEADERS) text += part.headers;
            text += "\r\n";  // the blank line that ends the headers, or their absence
        }
        if (!(part.flags & MIME_PART_BODY_IN_DBOBJECT)) text += part.body;
    }
    return text;
}

bool detail::ConvertMimeBody(Note& note) {
    std::vector<MimePart> parts;
    size_t first = note.items.size();
    for (size_t i = 0; i < note.items.size(); ++i) {
        const Item& item = note.items[i];
        if (item.Type() != TYPE_MIME_PART || !NamesEqual(item.name, "Body")) continue;
        if (item.flags & ITEM_SEAL) return false;  // read once decrypted, not converted
        std::optional<MimePart> part = DecodeMimePart(item.value);
        if (!part) return false;
        parts.push_back(std::move(*part));
        first = std::min(first, i);
    }
    if (parts.empty()) return true;
    std::optional<std::vector<std::string>> paragraphs = MimeBodyParagraphs(parts);
    if (!paragraphs) return false;
    // Text as paragraphs of one run each (CDPARAGRAPH, CDTEXT); rich text longer than an item
    // holds goes on in further items of the same name, as EncodeRichText splits it.
    RichText text;
    for (const std::string& paragraph : *paragraphs) text.Paragraph(paragraph);
    if (paragraphs->empty()) text.Paragraph("");
    std::vector<Item> rich;
    for (Bytes& value : EncodeRichText(text)) {
        Item item;
        item.name = "Body";
        item.value = std::move(value);
        rich.push_back(std::move(item));
    }
    auto& items = note.items;
    if (!State().mimeKeepsParts)
        items.erase(
            std::remove_if(items.begin(), items.end(),
                           [](const Item& i) { return i.Type() == TYPE_MIME_PART && NamesEqual(i.name, "Body"); }),
            items.end());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(rich.begin()),
                 std::make_move_iterator(rich.end()));
    return true;
}

}  // namespace sim
