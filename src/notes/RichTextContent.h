// What a rich-text field holds beyond its text, read record by record: the pictures, links and
// tables a page can show where they stood, and the first thing it holds that a page cannot
// carry. Records that only lay the text out (paragraph definitions, fonts, colours, table
// framing) are not content.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <notesapi/notesapi.h>

namespace stowline {

// A picture as the document stores it: its file's bytes and the extension of its format.
struct RichPicture {
    std::string extension;  // "gif", "jpg", "bmp" or "png"
    std::string bytes;
};

struct RichPiece {
    enum class Kind { Text, Picture, LinkBegin, LinkEnd, TableBegin, Cell, TableEnd, Popup, Label };
    Kind kind = Kind::Text;
    // Text: UTF-8, a line feed per paragraph; LinkBegin: the URL, if any; Popup: the text a
    // popup shows for the text before it; Label: a table's tab or row caption.
    std::string text;
    std::string attachment;   // LinkBegin of an attachment's icon: the file's name, UTF-8
    std::size_t picture = 0;  // Picture: its index in RichContent::pictures
    unsigned row = 0;         // Cell: its table row, from 1
};

struct RichContent {
    std::vector<RichPiece> pieces;
    std::vector<RichPicture> pictures;
    // The first thing the field holds that a page cannot carry ("a picture stored as a Windows
    // metafile"); empty when the page carries all of it.
    std::string uncarried;

    // Nothing but text: the page shows the field's text as it always has.
    bool TextOnly() const;
};

// Reads every rich-text item named `name` of the open note. Items of other types are passed
// over, except a MIME part, which Notes converts to rich text when it opens a note: one left
// unconverted holds what the page cannot show. A walk that fails leaves `uncarried` set.
RichContent ReadRichContent(NOTEHANDLE note, const std::string& name);

}  // namespace stowline
