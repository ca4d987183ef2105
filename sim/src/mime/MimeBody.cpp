// The text Notes shows of a MIME Body: which parts make it, and their paragraphs.
#include "../MimeConversion.h"
#include "GMimeSupport.h"

namespace sim::detail {
namespace {

using gmime::IsAttachment;
using gmime::IsType;

std::vector<std::string> LinesToParagraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (end == text.size() && line.empty()) break;  // nothing after the last line break
        paragraphs.push_back(std::move(line));
        start = end + 1;
    }
    return paragraphs;
}

enum class BodyKind { None, Html, Plain };
struct BodyText {
    BodyKind kind = BodyKind::None;
    std::vector<std::string> paragraphs;
};

std::string TextOf(GMimeObject* leaf) {
    return GMIME_IS_PART(leaf) ? gmime::TextContent(GMIME_PART(leaf)) : std::string();
}

BodyText BodyOf(GMimeObject* object, bool preferHtml) {
    BodyText body;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        int count = g_mime_multipart_get_count(multipart);
        if (IsType(object, "multipart", "alternative")) {
            // The preferred kind wins (which one Notes shows is left open: a switch); among
            // versions of one kind the last is the richest (RFC 2046 5.1.4: "in increasing order
            // of faithfulness to the original content").
            const BodyKind preferred = preferHtml ? BodyKind::Html : BodyKind::Plain;
            for (int i = 0; i < count; ++i) {
                BodyText candidate = BodyOf(g_mime_multipart_get_part(multipart, i), preferHtml);
                if (candidate.kind == preferred && !preferHtml) return candidate;
                if (candidate.kind == BodyKind::None) continue;
                if (body.kind != preferred || candidate.kind == preferred) body = std::move(candidate);
            }
            return body;
        }
        if (IsType(object, "multipart", "related")) {
            // The root is the first part; the rest are resources it refers to (RFC 2387 3.2: by
            // default the root is the first body part).
            return count > 0 ? BodyOf(g_mime_multipart_get_part(multipart, 0), preferHtml) : body;
        }
        for (int i = 0; i < count; ++i) {
            BodyText part = BodyOf(g_mime_multipart_get_part(multipart, i), preferHtml);
            if (part.kind == BodyKind::None) continue;
            if (part.kind > body.kind) body.kind = part.kind;
            body.paragraphs.insert(body.paragraphs.end(), part.paragraphs.begin(), part.paragraphs.end());
        }
        return body;
    }
    if (IsAttachment(object)) return body;
    if (IsType(object, "text", "plain")) {
        body.kind = BodyKind::Plain;
        body.paragraphs = LinesToParagraphs(TextOf(object));
    } else {
        body.kind = BodyKind::Html;
        body.paragraphs = HtmlToParagraphs(TextOf(object));
    }
    return body;
}

}  // namespace

std::optional<std::vector<std::string>> EntityParagraphs(std::string_view entity, bool preferHtml) {
    gmime::EnsureGMime();
    GByteArray* bytes = g_byte_array_sized_new(static_cast<guint>(entity.size()));
    g_byte_array_append(bytes, reinterpret_cast<const guint8*>(entity.data()), static_cast<guint>(entity.size()));
    gmime::GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes));
    gmime::GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    gmime::GObjectPtr<GMimeObject> root(g_mime_parser_construct_part(parser.get(), nullptr));
    if (!root) return std::nullopt;
    return BodyOf(root.get(), preferHtml).paragraphs;
}

}  // namespace sim::detail
