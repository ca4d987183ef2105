// The text Notes shows of a MIME Body: which parts make it, and their paragraphs.
#include <algorithm>
#include <memory>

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

// Thrown when a part's text cannot be read whole: the conversion then gives nothing.
struct Unreadable {};

// Recursion follows the parts' nesting, which the parser bounds (a deeper entity fails the
// conversion before it gets here).
BodyText BodyOf(GMimeObject* object, MimeAlternative alternative) {
    BodyText body;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        int count = g_mime_multipart_get_count(multipart);
        if (IsType(object, "multipart", "alternative")) {
            // The version asked for wins; otherwise, and among versions of one kind, the last
            // one that holds text (RFC 2046 5.1.4: "in increasing order of faithfulness to the
            // original content"). A version that is empty gives way to one that is not, so
            // that an empty stub never hides the text beside it.
            const BodyKind asked = alternative == MimeAlternative::Html    ? BodyKind::Html
                                   : alternative == MimeAlternative::Plain ? BodyKind::Plain
                                                                           : BodyKind::None;
            const auto rank = [asked](const BodyText& b) {
                const bool hasText = std::any_of(b.paragraphs.begin(), b.paragraphs.end(),
                                                 [](const std::string& p) { return !p.empty(); });
                return (hasText ? 2 : 0) + (asked != BodyKind::None && b.kind == asked ? 1 : 0);
            };
            for (int i = 0; i < count; ++i) {
                BodyText candidate = BodyOf(g_mime_multipart_get_part(multipart, i), alternative);
                if (candidate.kind == BodyKind::None) continue;
                if (body.kind == BodyKind::None || rank(candidate) >= rank(body)) body = std::move(candidate);
            }
            return body;
        }
        if (IsType(object, "multipart", "related")) {
            // The root is the first part; the rest are resources it refers to (RFC 2387 3.2: by
            // default the root is the first body part).
            return count > 0 ? BodyOf(g_mime_multipart_get_part(multipart, 0), alternative) : body;
        }
        for (int i = 0; i < count; ++i) {
            BodyText part = BodyOf(g_mime_multipart_get_part(multipart, i), alternative);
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
        std::optional<std::vector<std::string>> html = HtmlToParagraphs(TextOf(object));
        if (!html) throw Unreadable{};
        body.paragraphs = *std::move(html);
    }
    return body;
}

// GMime stops reading parts nested deeper than it goes and carries on with what it has; the
// parts it left unread would be text lost without a word.
void OnParserWarning(gint64, GMimeParserWarning code, const gchar*, gpointer user) {
    if (code == GMIME_CRIT_NESTING_OVERFLOW) *static_cast<bool*>(user) = true;
}

}  // namespace

std::optional<std::vector<std::string>> EntityParagraphs(std::string_view entity, MimeAlternative alternative) {
    gmime::EnsureGMime();
    if (entity.size() > G_MAXUINT) return std::nullopt;  // more than a GByteArray holds
    GByteArray* bytes = g_byte_array_sized_new(static_cast<guint>(entity.size()));
    g_byte_array_append(bytes, reinterpret_cast<const guint8*>(entity.data()), static_cast<guint>(entity.size()));
    gmime::GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes));
    gmime::GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    bool tooDeep = false;
    // The options outlive the parts read with them.
    std::unique_ptr<GMimeParserOptions, void (*)(GMimeParserOptions*)> options(g_mime_parser_options_new(),
                                                                               g_mime_parser_options_free);
    g_mime_parser_options_set_warning_callback(options.get(), OnParserWarning, &tooDeep);
    gmime::GObjectPtr<GMimeObject> root(g_mime_parser_construct_part(parser.get(), options.get()));
    if (!root || tooDeep) return std::nullopt;
    try {
        return BodyOf(root.get(), alternative).paragraphs;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

}  // namespace sim::detail
