// The HTML page of an archived document: its header fields in a table, links to the
// attachments that were written for it, and its body.
#pragma once

#include <string>
#include <vector>

#include <notesapi/notesapi.h>

#include "notes/AttachmentExtraction.h"

namespace stowline {

struct DocumentRecord;

// Text (UTF-8) as page bytes that mean the same characters whatever the reader's code page:
// & < > " and the letters ä Ä ö Ö ü Ü ß § as their named entities, every other character beyond
// ASCII as a numeric character reference ("&#x434;"), ASCII as it is; in place. A byte that
// starts no UTF-8 character stands for U+FFFD.
void HtmlEscape(std::string& text);

// The page of a document's record; `directory` is the HTML file's folder (no trailing
// separator), from which the links to `attachments` and `pictures` are made relative. Paths are
// native; the page is ASCII.
// `pictures` holds the path written for each of the record's pictures, in their order (empty
// for one not written). A body of text alone is written as it always was; one with pictures,
// links or tables shows them where they stood.
std::string GetHtmlPage(const DocumentRecord& record, const std::string& directory,
                        const std::vector<WrittenAttachment>& attachments,
                        const std::vector<std::string>& pictures = {});

// A relative link target inside a double-quoted attribute, as the pages link their attachments:
// markup characters as entities, "%" and "#" percent-encoded so that the browser opens the file
// of exactly that name, characters beyond ASCII as character references; the path (UTF-8) keeps
// its backslashes.
std::string HrefEscaped(const std::string& path);

}  // namespace stowline
