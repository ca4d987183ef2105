// The text of an HTML part as a browser lays it out, for mail that has no plain text.
#include <libxml/HTMLparser.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "sim/Mime.h"

namespace sim {
namespace {

bool NameIs(const xmlNode* node, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0) return true;
    return false;
}

class Layout {
public:
    // Depth first, with a stack of its own: HTML may nest elements as deep as it likes.
    void Walk(const xmlNode* root) {
        struct Open {
            const xmlNode* element;
            bool block;
            bool preformatted;  // inside pre or textarea
        };
        std::vector<Open> open;
        const xmlNode* node = root;
        bool preformatted = false;
        while (node || !open.empty()) {
            if (!node) {
                const Open done = open.back();
                open.pop_back();
                if (done.block) Break(false);
                preformatted = open.empty() ? false : open.back().preformatted;
                node = done.element->next;
                continue;
            }
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                AddText(reinterpret_cast<const char*>(node->content), preformatted);
            } else if (node->type == XML_ELEMENT_NODE &&
                       !NameIs(node, {"script", "style", "head", "title", "noscript", "template"})) {
                if (NameIs(node, {"br"})) {
                    Break(true);
                } else {
                    bool block =
                        NameIs(node, {"p",        "div",   "li",      "ul",      "ol",      "tr",     "table",
                                      "h1",       "h2",    "h3",      "h4",      "h5",      "h6",     "blockquote",
                                      "pre",      "hr",    "address", "section", "article", "header", "footer",
                                      "nav",      "aside", "dl",      "dt",      "dd",      "form",   "center",
                                      "fieldset", "main",  "figure",  "caption", "body",    "html"});
                    if (block) Break(false);
                    if (NameIs(node, {"td", "th"}) && !current_.empty()) pendingSpace_ = true;
                    preformatted = preformatted || NameIs(node, {"pre", "textarea"});
                    open.push_back({node, block, preformatted});
                    node = node->children;
                    continue;
                }
            }
            node = node->next;
        }
    }

    std::vector<std::string> Finish() {
        Break(false);
        return std::move(paragraphs_);
    }

private:
    void AddText(const char* text, bool preformatted) {
        if (!text) return;
        for (const char* p = text; *p; ++p) {
            char c = *p;
            if (preformatted) {
                if (c == '\r') continue;
                if (c == '\n') {
                    Break(true);
                    continue;
                }
                current_ += c;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                pendingSpace_ = !current_.empty();
                continue;
            }
            if (pendingSpace_) current_ += ' ';
            pendingSpace_ = false;
            // A no-break space shows as a blank but is never collapsed.
            if (static_cast<unsigned char>(c) == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0) {
                current_ += ' ';
                ++p;
                continue;
            }
            current_ += c;
        }
    }

    // A line break always starts a new paragraph; a block edge only ends a non-empty one.
    void Break(bool always) {
        if (always || !current_.empty()) paragraphs_.push_back(std::move(current_));
        current_.clear();
        pendingSpace_ = false;
    }

    std::vector<std::string> paragraphs_;
    std::string current_;
    bool pendingSpace_ = false;
};

// libxml2 stops at 256 levels of elements and at text nodes of 10,000,000 bytes unless told
// that the document is allowed to be huge (XML_PARSE_HUGE, which its HTML reader takes too);
// what it cannot read even then, or for want of memory, fails the whole document rather than
// leaving the rest of it out.
void NoteLimit(void* user, xmlErrorPtr error) {
    if (!error || error->level < XML_ERR_ERROR) return;
    const char* message = error->message ? error->message : "";
    if (error->code == XML_ERR_NO_MEMORY || std::strstr(message, "Excessive depth") || std::strstr(message, "huge") ||
        std::strstr(message, "too long"))
        *static_cast<bool*>(user) = true;
}

}  // namespace

std::optional<std::vector<std::string>> HtmlToParagraphs(std::string_view html) {
    if (html.empty()) return std::vector<std::string>{};
    if (html.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    bool limited = false;
    // The structured handler hears errors whatever HTML_PARSE_NOERROR keeps from the others;
    // it is the thread's, so the caller's is put back.
    const xmlStructuredErrorFunc callersHandler = xmlStructuredError;
    void* const callersContext = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(&limited, NoteLimit);
    htmlDocPtr doc = htmlReadMemory(
        html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | XML_PARSE_HUGE);
    xmlSetStructuredErrorFunc(callersContext, callersHandler);
    if (limited) {
        xmlFreeDoc(doc);
        return std::nullopt;
    }
    if (!doc) return std::nullopt;
    Layout layout;
    layout.Walk(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return layout.Finish();
}

}  // namespace sim
