#include "render/HtmlPage.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/Platform.h"
#include "platform/Text.h"
#include "render/DocumentRecord.h"

namespace stowline {

namespace {
// The named entity of a character that has one, or null: ASCII markup and the German letters.
constexpr const char* EntityOf(char32_t c) {
    switch (c) {
        case 0x26: return "&amp;";
        case 0x3C: return "&lt;";
        case 0x3E: return "&gt;";
        case 0x22: return "&quot;";
        case 0xE4: return "&auml;";
        case 0xC4: return "&Auml;";
        case 0xF6: return "&ouml;";
        case 0xD6: return "&Ouml;";
        case 0xFC: return "&uuml;";
        case 0xDC: return "&Uuml;";
        case 0xDF: return "&szlig;";
        case 0xA7: return "&sect;";
        default: return nullptr;
    }
}

// Whether a byte starts something to replace: ASCII markup, or any byte beyond ASCII.
constexpr auto kReplaced = [] {
    std::array<bool, 256> replaced{};
    for (int c = 0; c < 256; ++c) replaced[c] = c >= 0x80 || EntityOf(static_cast<char32_t>(c)) != nullptr;
    return replaced;
}();

// Appends the replacement of the character at `at` (a byte of kReplaced) and returns its length.
std::size_t AppendReplaced(std::string& out, const std::string& text, std::size_t at) {
    std::size_t length = 1;
    const char32_t c = static_cast<unsigned char>(text[at]) < 0x80 ? static_cast<unsigned char>(text[at])
                                                                   : platform::text::DecodeUtf8(text, at, length);
    if (const char* entity = EntityOf(c)) {
        out += entity;
    } else {
        char reference[16];
        std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(c));
        out += reference;
    }
    return length;
}
}  // namespace

void HtmlEscape(std::string& text) {
    // The runs between replacements are copied whole; most text has none and stays as it is.
    std::size_t at = 0;
    while (at < text.size() && !kReplaced[static_cast<unsigned char>(text[at])]) ++at;
    if (at == text.size()) return;
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    escaped.append(text, 0, at);
    while (at < text.size()) {
        if (!kReplaced[static_cast<unsigned char>(text[at])]) {
            escaped += text[at++];
            continue;
        }
        at += AppendReplaced(escaped, text, at);
    }
    text.swap(escaped);
}

std::string HrefEscaped(const std::string& path) {
    std::string escaped;
    escaped.reserve(path.size());
    for (std::size_t at = 0; at < path.size();) {
        const char c = path[at];
        switch (c) {
            case '%': escaped += "%25"; break;
            case '#': escaped += "%23"; break;
            default:
                if (kReplaced[static_cast<unsigned char>(c)]) {
                    at += AppendReplaced(escaped, path, at);
                    continue;
                }
                escaped += c;
                break;
        }
        ++at;
    }
    return escaped;
}

namespace {
std::string Escaped(std::string text) {
    HtmlEscape(text);
    return text;
}

constexpr const char* kLabel = "</td></tr>\n<tr><td valign=top><font color=\"#003366\">";

// Text as the page shows it: escaped, each line ending in a line break.
void AppendText(std::string& body, const std::string& text) {
    const std::string escaped = Escaped(text);
    body.reserve(body.size() + escaped.size() + escaped.size() / 16);
    for (std::size_t from = 0; from < escaped.size();) {
        const std::size_t eol = escaped.find('\n', from);
        if (eol == std::string::npos) {
            body.append(escaped, from, std::string::npos);
            break;
        }
        body.append(escaped, from, eol - from);
        body += "<br>\n";
        from = eol + 1;
    }
}

// A link a mail may carry to the page: only to the web, to mail and to Notes. A "javascript:"
// or "data:" link would run in the reader's browser with the archive's rights.
bool IsSafeUrl(const std::string& url) {
    std::string scheme;
    for (char c : url.substr(0, url.find(':'))) scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (url.find(':') == std::string::npos) return false;
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp" || scheme == "notes";
}

// An absolute URL inside a double-quoted attribute: only markup and characters beyond ASCII
// change, into references the browser reads back as the same URL.
std::string UrlAttribute(const std::string& url) { return Escaped(url); }

// The body with its pictures, links and tables where they stood.
std::string RichBody(const RichContent& content, const std::string& directory,
                     const std::vector<WrittenAttachment>& attachments, const std::vector<std::string>& pictures) {
    const std::size_t skip = directory.empty() ? 0 : directory.size() + 1;
    const auto relative = [skip](const std::string& path) {
        return HrefEscaped(platform::NativePathToStoredUtf8(path.substr(std::min(skip, path.size()))));
    };
    std::string body;
    std::vector<bool> links;  // for each open link: whether an <a> was written for it
    struct Table {
        unsigned row = 0;  // 0 before its first cell
    };
    std::vector<Table> tables;
    for (const RichPiece& piece : content.pieces) {
        switch (piece.kind) {
            case RichPiece::Kind::Text: AppendText(body, piece.text); break;
            case RichPiece::Kind::Picture:
                if (piece.picture < pictures.size() && !pictures[piece.picture].empty())
                    body += "<img src=\"" + relative(pictures[piece.picture]) + "\" alt=\"\">";
                break;
            case RichPiece::Kind::LinkBegin: {
                std::string href;
                if (!piece.attachment.empty()) {
                    for (const WrittenAttachment& file : attachments)
                        if (file.name == piece.attachment) href = relative(file.path);
                } else if (IsSafeUrl(piece.text)) {
                    href = UrlAttribute(piece.text);
                }
                if (!href.empty()) body += "<a href=\"" + href + "\">";
                links.push_back(!href.empty());
                break;
            }
            case RichPiece::Kind::LinkEnd:
                if (links.empty()) break;
                if (links.back()) body += "</a>";
                links.pop_back();
                break;
            case RichPiece::Kind::TableBegin:
                body += "\n<table border=1 cellpadding=3 cellspacing=0 style=\"border-collapse: collapse\">\n";
                tables.emplace_back();
                break;
            case RichPiece::Kind::Cell:
                if (tables.empty()) break;
                if (tables.back().row != 0) body += "</td>";
                if (tables.back().row != piece.row) {
                    if (tables.back().row != 0) body += "</tr>\n";
                    body += "<tr>";
                    tables.back().row = piece.row;
                }
                body += "<td valign=top>";
                break;
            case RichPiece::Kind::Popup:
                // Shown after the text it pops up for, and also as that text's tooltip would be.
                body += "<i title=\"" + Escaped(piece.text) + "\"> (";
                AppendText(body, piece.text);
                body += ")</i>";
                break;
            case RichPiece::Kind::Label:
                body += "<div><b>";
                AppendText(body, piece.text);
                body += "</b></div>";
                break;
            case RichPiece::Kind::TableEnd:
                if (tables.empty()) break;
                if (tables.back().row != 0) body += "</td></tr>\n";
                body += "</table>\n";
                tables.pop_back();
                break;
        }
    }
    for (; !links.empty(); links.pop_back())
        if (links.back()) body += "</a>";
    return body;
}
}  // namespace

std::string GetHtmlPage(const DocumentRecord& record, const std::string& directory,
                        const std::vector<WrittenAttachment>& attachments, const std::vector<std::string>& pictures) {
    const std::string from = Escaped(record.from);
    const std::string date = Escaped(record.dateText);
    const std::string sendTo = Escaped(record.sendTo);
    const std::string copyTo = Escaped(record.copyTo);
    const std::string blindCopyTo = Escaped(record.blindCopyTo);
    const std::string subject = Escaped(record.subject);

    // Links are relative to the HTML file's directory; neither a name nor a path may add markup.
    std::string links;
    const std::size_t skip = directory.empty() ? 0 : directory.size() + 1;
    for (const WrittenAttachment& file : attachments) {
        if (!links.empty()) links += ", ";
        links += "<a href=\"" +
                 HrefEscaped(platform::NativePathToStoredUtf8(file.path.substr(std::min(skip, file.path.size())))) +
                 "\">" + Escaped(file.name) + "</a>";
    }

    std::string body;
    if (record.content.TextOnly())
        AppendText(body, record.body);
    else
        body = RichBody(record.content, directory, attachments, pictures);

    std::string page;
    page.reserve(1024 + subject.size() * 2 + body.size());
    page += "<html>\n<head>\n<title>";
    page += subject;
    page +=
        "</title>\n</head>\n<body>\n<table width=100% border=1 cellpadding=3 cellspacing=0 "
        "style=\"border-collapse: collapse\">\n<tr><td valign=top><font color=\"#003366\">From<td>";
    page += from;
    page += kLabel;
    page += "Time<td>";
    page += date;
    page += kLabel;
    page += "To<td>";
    page += sendTo;
    page += kLabel;
    page += "CC<td>";
    page += copyTo;
    page += kLabel;
    page += "BCC<td>";
    page += blindCopyTo;
    page += kLabel;
    page += "Subject<td>";
    page += subject;
    page += kLabel;
    page += "Attachments<td>";
    page += links;
    page +=
        "</td></tr>\n</table>\n<br>\n<table width=100% border=0 cellpadding=3 cellspacing=0 "
        "style=\"border-collapse: collapse\">\n<tr><td valign=top colspan=2>";
    page += body;
    page += "</td></tr>\n</table>\n</body>\n</html>\n";
    return page;
}

}  // namespace stowline
