#include "GMimeSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <mutex>
#include <string_view>

// GCC and clang say in different ways that AddressSanitizer is on.
#if defined(__SANITIZE_ADDRESS__)
#define SIM_GMIME_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIM_GMIME_ASAN 1
#endif
#endif
#if defined(SIM_GMIME_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace sim::gmime {

void EnsureGMime() {
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(SIM_GMIME_ASAN)
        // Registering a type over one GMime registered itself loses GMime's record of the old
        // one (a few bytes, once). g_mime_shutdown cannot reach those blocks either, so the
        // set-up's allocations are kept out of the leak report.
        __lsan::ScopedDisabler setUpOnly;
#endif
        g_mime_init();
        // An attached message is stored as the file it was sent as, byte for byte; parsed as a
        // message, it would be written back re-formatted.
        for (const char* subtype : {"rfc822", "global", "news"})
            g_mime_object_register_type("message", subtype, GMIME_TYPE_PART);
    });
}

std::string CopyUtf8(const char* s) {
    if (!s) return {};
    if (g_utf8_validate(s, -1, nullptr)) return s;
    char* valid = g_utf8_make_valid(s, -1);
    std::string out = valid;
    g_free(valid);
    return out;
}

std::string TakeUtf8(char* s) {
    std::string out = CopyUtf8(s);
    g_free(s);
    return out;
}

namespace {
std::string StreamBytes(GMimeStream* stream) {
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return array ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

// The content as it stands in the message, transfer encoding and all. A message parsed from
// memory keeps each part's content as a stretch of the message's buffer, which is read in
// place; `copy` holds the content when it has to be copied out of another kind of stream.
std::string_view EncodedContent(GMimeDataWrapper* content, std::string& copy) {
    GMimeStream* source = g_mime_data_wrapper_get_stream(content);
    if (!source) return {};
    if (GMIME_IS_STREAM_MEM(source)) {
        GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(source));
        gint64 length = array ? static_cast<gint64>(array->len) : 0;
        gint64 start = source->bound_start;
        gint64 end = source->bound_end < 0 ? length : std::min(source->bound_end, length);
        if (array && start >= 0 && start <= end)
            return {reinterpret_cast<const char*>(array->data) + start, static_cast<size_t>(end - start)};
    }
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_stream_reset(source);
    g_mime_stream_write_to_stream(source, stream.get());
    g_mime_stream_reset(source);
    copy = StreamBytes(stream.get());
    return copy;
}

}  // namespace

// GMime's decoders let go of what is pending when the content ends: the last one or two
// bytes of base64 whose sender left out the final padding, and a quoted-printable escape cut
// off by the end ("=4"). Both are kept, as a lenient reader keeps them: a picture that loses
// its last byte is damaged.
std::vector<uint8_t> DecodedContent(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return {};
    GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    std::string copy;
    const auto asBytes = [](std::string_view bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); };
    switch (encoding) {
        case GMIME_CONTENT_ENCODING_BASE64:
        case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE: break;
        case GMIME_CONTENT_ENCODING_DEFAULT:
        case GMIME_CONTENT_ENCODING_7BIT:
        case GMIME_CONTENT_ENCODING_8BIT:
        case GMIME_CONTENT_ENCODING_BINARY: return asBytes(EncodedContent(content, copy));  // stored as it is
        default: {
            GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
            g_mime_data_wrapper_write_to_stream(content, stream.get());
            return asBytes(StreamBytes(stream.get()));
        }
    }
    std::string_view encoded = EncodedContent(content, copy);
    const auto* in = reinterpret_cast<const unsigned char*>(encoded.data());
    // Quoted-printable never lengthens the content, base64 gives three bytes for every four
    // digits (the padding added below counts as two); the few bytes more hold what the end adds.
    const size_t room = encoding == GMIME_CONTENT_ENCODING_BASE64 ? encoded.size() / 4 * 3 + 6 : encoded.size() + 4;
    std::vector<uint8_t> decoded(room);
    unsigned char* out = decoded.data();
    int state = 0;
    guint32 save = 0;
    size_t length = 0;
    if (encoding == GMIME_CONTENT_ENCODING_BASE64) {
        length = g_mime_encoding_base64_decode_step(in, encoded.size(), out, &state, &save);
        // The padding completes a last group left short and is ignored after a complete one.
        static const unsigned char padding[] = {'=', '='};
        length += g_mime_encoding_base64_decode_step(padding, sizeof padding, out + length, &state, &save);
    } else {
        length = g_mime_encoding_quoted_decode_step(in, encoded.size(), out, &state, &save);
        // State 2: the content ended after "=" and one more character, which stand as written.
        if (state == 2 && !encoded.empty()) {
            out[length++] = '=';
            out[length++] = in[encoded.size() - 1];
        }
    }
    decoded.resize(length);
    return decoded;
}

namespace {

// Text is decoded as the WHATWG Encoding Standard says a browser decodes it, the way mail is
// read today: labels name the encoding it maps them to ("iso-8859-1", "us-ascii" and the like
// are windows-1252, whose bytes 0x80 to 0x9F are letters and marks that senders use under
// those labels), and a byte that is not text in its encoding becomes U+FFFD, never nothing.
enum class Encoding { Utf8, Windows1252, Other, Unknown };

// The encoding a charset label names (Encoding Standard, "Names and labels"); `iconvName` is
// what iconv calls it when it is Other.
Encoding EncodingOf(std::string label, std::string& iconvName) {
    for (char& c : label) c = static_cast<char>(g_ascii_tolower(c));
    while (!label.empty() && g_ascii_isspace(label.back())) label.pop_back();
    while (!label.empty() && g_ascii_isspace(label.front())) label.erase(label.begin());
    static const char* const kUtf8[] = {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8",
                                        "x-unicode20utf8"};
    static const char* const kWindows1252[] = {
        "ansi_x3.4-1968", "ascii",        "cp1252",   "cp819",      "csisolatin1",     "ibm819", "iso-8859-1",
        "iso-ir-100",     "iso8859-1",    "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1",     "latin1",
        "us-ascii",       "windows-1252", "x-cp1252"};
    static const struct {
        const char* label;
        const char* iconv;
    } kOthers[] = {
        // windows-1254 for the Latin-5 labels, windows-874 for the Thai ones, gb18030's decoder
        // for the GBK family and windows-949 for the Korean labels.
        {"cp1254", "CP1254"},        {"csisolatin5", "CP1254"},     {"iso-8859-9", "CP1254"},
        {"iso-ir-148", "CP1254"},    {"iso8859-9", "CP1254"},       {"iso88599", "CP1254"},
        {"iso_8859-9", "CP1254"},    {"iso_8859-9:1989", "CP1254"}, {"l5", "CP1254"},
        {"latin5", "CP1254"},        {"windows-1254", "CP1254"},    {"x-cp1254", "CP1254"},
        {"dos-874", "CP874"},        {"iso-8859-11", "CP874"},      {"iso8859-11", "CP874"},
        {"iso885911", "CP874"},      {"tis-620", "CP874"},          {"windows-874", "CP874"},
        {"chinese", "GB18030"},      {"csgb2312", "GB18030"},       {"csiso58gb231280", "GB18030"},
        {"gb2312", "GB18030"},       {"gb_2312", "GB18030"},        {"gb_2312-80", "GB18030"},
        {"gbk", "GB18030"},          {"iso-ir-58", "GB18030"},      {"x-gbk", "GB18030"},
        {"gb18030", "GB18030"},      {"cseuckr", "CP949"},          {"csksc56011987", "CP949"},
        {"euc-kr", "CP949"},         {"iso-ir-149", "CP949"},       {"korean", "CP949"},
        {"ks_c_5601-1987", "CP949"}, {"ks_c_5601-1989", "CP949"},   {"ksc5601", "CP949"},
        {"ksc_5601", "CP949"},       {"windows-949", "CP949"},
    };
    for (const char* name : kUtf8)
        if (label == name) return Encoding::Utf8;
    for (const char* name : kWindows1252)
        if (label == name) return Encoding::Windows1252;
    for (const auto& other : kOthers)
        if (label == other.label) {
            iconvName = other.iconv;
            return Encoding::Other;
        }
    if (label.empty()) return Encoding::Unknown;
    iconvName = label;  // any other label as iconv knows it
    return Encoding::Other;
}

void AppendCodePoint(std::string& out, gunichar c) {
    char buffer[6];
    out.append(buffer, static_cast<size_t>(g_unichar_to_utf8(c, buffer)));
}

// The index of windows-1252 for 0x80 to 0x9F (Encoding Standard, index-windows-1252.txt): the
// five bytes that name no character there map to the C1 control of their number.
constexpr gunichar kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string FromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0) {
            AppendCodePoint(out, 0xFFFD);
        } else if (b < 0x80) {
            out += ch;
        } else {
            AppendCodePoint(out, b < 0xA0 ? kWindows1252High[b - 0x80] : gunichar(b));
        }
    }
    return out;
}

// Whether the bytes are UTF-8, NULs apart.
bool IsUtf8(std::string_view bytes) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* validEnd = nullptr;
        g_utf8_validate(p, end - p, &validEnd);
        if (validEnd < end && *validEnd != '\0') return false;
        p = validEnd + 1;
    }
    return true;
}

// Each byte that does not begin or continue a UTF-8 character becomes a U+FFFD.
std::string FromUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* validEnd = nullptr;
        g_utf8_validate(p, end - p, &validEnd);
        out.append(p, validEnd);
        p = validEnd;
        if (p < end) {
            AppendCodePoint(out, 0xFFFD);  // a NUL too: text here never holds one
            ++p;
        }
    }
    return out;
}

// Through iconv, a byte it cannot decode replaced; nothing when iconv does not know the name.
std::optional<std::string> FromIconv(std::string_view bytes, const std::string& name) {
    GIConv cd = g_iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<GIConv>(-1)) return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(bytes.data());
    gsize inLeft = bytes.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* o = buffer;
        gsize outLeft = sizeof buffer;
        const gsize r = g_iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r == static_cast<gsize>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ: a byte that is not text here; EINVAL: a sequence cut off by the end.
            AppendCodePoint(out, 0xFFFD);
            if (errno == EINVAL) break;
            ++in;
            --inLeft;
            g_iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* o = buffer;
    gsize outLeft = sizeof buffer;
    g_iconv(cd, nullptr, nullptr, &o, &outLeft);  // a stateful encoding's closing bytes
    out.append(buffer, static_cast<size_t>(o - buffer));
    g_iconv_close(cd);
    return FromUtf8(out);
}

}  // namespace

std::string DecodeText(std::string_view bytes, const char* charset) {
    std::string iconvName;
    switch (charset ? EncodingOf(charset, iconvName) : Encoding::Unknown) {
        case Encoding::Utf8: return FromUtf8(bytes);
        case Encoding::Windows1252: return FromWindows1252(bytes);
        case Encoding::Other:
            if (std::optional<std::string> text = FromIconv(bytes, iconvName)) return *std::move(text);
            [[fallthrough]];  // a label no decoder knows: read as undeclared text
        case Encoding::Unknown: break;
    }
    // Undeclared: UTF-8 when it is valid UTF-8 (ASCII is), windows-1252 otherwise.
    return IsUtf8(bytes) ? FromUtf8(bytes) : FromWindows1252(bytes);
}

std::string TextContent(GMimePart* part) {
    const std::vector<uint8_t> decoded = DecodedContent(part);
    std::string_view text(reinterpret_cast<const char*>(decoded.data()), decoded.size());
    return DecodeText(text, g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset"));
}

std::string EncodedContent(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return {};
    std::string copy;
    return std::string(EncodedContent(content, copy));
}

bool IsType(GMimeObject* object, const char* type, const char* subtype) {
    GMimeContentType* contentType = g_mime_object_get_content_type(object);
    return contentType && g_mime_content_type_is_type(contentType, type, subtype);
}

bool IsAttachedMessage(GMimeObject* object) {
    return IsType(object, "message", "rfc822") || IsType(object, "message", "global") ||
           IsType(object, "message", "news");
}

std::string FileNameOf(GMimeObject* object) {
    return GMIME_IS_PART(object) ? CopyUtf8(g_mime_part_get_filename(GMIME_PART(object))) : std::string();
}

bool IsAttachment(GMimeObject* leaf) {
    if (IsAttachedMessage(leaf)) return true;
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(leaf);
    if (disposition && g_mime_content_disposition_is_attachment(disposition)) return true;
    if (!FileNameOf(leaf).empty()) return true;
    return !IsType(leaf, "text", "plain") && !IsType(leaf, "text", "html");
}

std::string ObjectBytes(GMimeObject* object) {
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(object, nullptr, stream.get());
    return StreamBytes(stream.get());
}

}  // namespace sim::gmime
