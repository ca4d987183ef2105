#include "notes/RichTextContent.h"

#include <algorithm>
#include <cstdio>

#include <notesapi/ods.h>

#include "notes/NotesText.h"

namespace stowline {

using notesbytes::GetU16;
using notesbytes::GetU32;

bool RichContent::TextOnly() const {
    return std::all_of(pieces.begin(), pieces.end(),
                       [](const RichPiece& piece) { return piece.kind == RichPiece::Kind::Text; });
}

namespace {

const char* ExtensionOf(WORD imageType) {
    switch (imageType) {
        case CDIMAGETYPE_GIF: return "gif";
        case CDIMAGETYPE_JPEG: return "jpg";
        case CDIMAGETYPE_BMP: return "bmp";
        case CDIMAGETYPE_PNG: return "png";
        default: return nullptr;
    }
}

// Records that only lay the text out, frame a table or mark a sequence: nothing to carry.
bool IsLayout(WORD type) {
    switch (type) {
        case SIG_CD_PABDEFINITION:
        case SIG_CD_PABREFERENCE:
        case SIG_CD_PABHIDE:
        case SIG_CD_TEXTPROPERTY:
        case SIG_CD_TEXTPROPERTIESTABLE:
        case SIG_CD_FONTTABLE:
        case SIG_CD_STYLENAME:
        case SIG_CD_TEXTEFFECT:
        case SIG_CD_COLOR:
        case SIG_CD_BACKGROUNDCOLOR:
        case SIG_CD_TABLECELL_COLOR:
        case SIG_CD_PRETABLEBEGIN:
        case SIG_CD_TABLEDATAEXTENSION:
        case SIG_CD_TABLEROWHEIGHT:
        case SIG_CD_BORDERINFO:
        case SIG_CD_BEGIN:
        case SIG_CD_END:
        case SIG_CD_SPAN_BEGIN:
        case SIG_CD_SPAN_END:
        case SIG_CD_VERTICALALIGN:
        case SIG_CD_LINKCOLORS:
        case SIG_CD_LARGE_PARAGRAPH:
        case SIG_CD_HORIZONTALRULE:
        case SIG_CD_ANCHOR:
        case SIG_CD_ALTTEXT:
        case SIG_CD_DATAFLAGS:
        case SIG_CD_HEADER:
        case SIG_CD_OLEOBJINFO: return true;
        default: return false;
    }
}

// What a picture stored in another form than an image file is, for the reason it is kept.
const char* OtherPictureForm(WORD type) {
    switch (type) {
        case SIG_CD_BITMAPHEADER:
        case SIG_CD_BITMAPSEGMENT:
        case SIG_CD_COLORTABLE:
        case SIG_CD_PATTERNTABLE: return "a picture in the Notes bitmap format";
        case SIG_CD_WINMETAHEADER:
        case SIG_CD_WINMETASEG: return "a picture stored as a Windows metafile";
        case SIG_CD_MACMETAHEADER:
        case SIG_CD_MACMETASEG: return "a picture stored as a Macintosh metafile";
        case SIG_CD_PMMETAHEADER:
        case SIG_CD_PMMETASEG: return "a picture stored as an OS/2 metafile";
        case SIG_CD_CGMMETA: return "a picture stored as a CGM metafile";
        default: return nullptr;
    }
}

bool IsHotspotBegin(WORD type) {
    return type == SIG_CD_HOTSPOTBEGIN || type == SIG_CD_V4HOTSPOTBEGIN || type == SIG_CD_V5HOTSPOTBEGIN;
}
bool IsHotspotEnd(WORD type) {
    return type == SIG_CD_HOTSPOTEND || type == SIG_CD_V4HOTSPOTEND || type == SIG_CD_V5HOTSPOTEND;
}

// The text up to the first NUL of `length` bytes, or all of them.
std::string Terminated(const char* data, std::size_t length) {
    return std::string(data, std::find(data, data + length, '\0'));
}

// A Notes URL for a document link: notes:///<replica ID>/<view UNID>/<note UNID>.
std::string NotesUrl(const char* noteLink) {
    char replica[17];
    std::snprintf(replica, sizeof replica, "%08X%08X", unsigned(GetU32(noteLink, 4)), unsigned(GetU32(noteLink, 0)));
    const auto unid = [&](std::size_t at) {
        UNID value{};
        value.File.Innards[0] = GetU32(noteLink, at);
        value.File.Innards[1] = GetU32(noteLink, at + 4);
        value.Note.Innards[0] = GetU32(noteLink, at + 8);
        value.Note.Innards[1] = GetU32(noteLink, at + 12);
        return UnidText(value);
    };
    return std::string("notes:///") + replica + "/" + unid(8) + "/" + unid(24);
}

class Reader {
public:
    explicit Reader(NOTEHANDLE note) : note_(note) {}

    static STATUS LNCALLBACK Visit(char* record, WORD type, DWORD length, void* context) {
        static_cast<Reader*>(context)->Record(record, type, length);
        return NOERROR;
    }

    // The end of one item: text does not run on into the next, pictures and links may.
    void ItemDone() { FlushText(); }

    RichContent Finish() {
        FinishGraphic();
        FlushText();
        while (!hotspots_.empty()) EndHotspot();
        for (; tables_ > 0; --tables_) Add(RichPiece::Kind::TableEnd);
        return std::move(content_);
    }

    void Uncarried(const std::string& what) {
        if (content_.uncarried.empty()) content_.uncarried = what;
    }

private:
    enum class Hotspot { Plain, Link, Icon, Object, Popup };

    void Record(const char* r, WORD type, DWORD length) {
        if (!IsPicturePart(type)) FinishGraphic();
        if (type == SIG_CD_TEXT) {
            if (length > ods::kCdTextLength) text_.append(r + ods::kCdTextLength, length - ods::kCdTextLength);
        } else if (type == SIG_CD_PARAGRAPH) {
            text_ += '\n';
        } else if (IsPicturePart(type)) {
            Picture(r, type, length);
        } else if (IsHotspotBegin(type)) {
            HotspotBegin(r, length);
        } else if (IsHotspotEnd(type)) {
            if (!hotspots_.empty()) EndHotspot();
        } else if (type == SIG_CD_TABLELABEL) {
            // The label is text the reader sees on the tab or beside the row.
            if (length < ods::kCdTableLabelText) return Uncarried("a table label that could not be read");
            const std::size_t room =
                std::min<std::size_t>(length - ods::kCdTableLabelText, ods::kCdTableLabelTextLength);
            std::string label = Translated(Terminated(r + ods::kCdTableLabelText, room));
            if (!label.empty()) Add(RichPiece::Kind::Label).text = std::move(label);
        } else if (type == SIG_CD_LINK2 || type == SIG_CD_LINK) {
            const std::size_t at = type == SIG_CD_LINK2 ? ods::kWsigLength : ods::kBsigLength;
            if (length < at + 2) return Uncarried("a document link that could not be read");
            DocLink(LinkTarget(GetU16(r, at)), r + at + 2, length - at - 2);
        } else if (type == SIG_CD_LINKEXPORT2 || type == SIG_CD_LINKEXPORT) {
            const std::size_t at = type == SIG_CD_LINKEXPORT2 ? ods::kWsigLength : ods::kBsigLength;
            if (length < at + ods::kNoteLinkLength) return Uncarried("a document link that could not be read");
            const std::size_t comment = at + ods::kNoteLinkLength;
            DocLink(NotesUrl(r + at), r + comment, length - comment);
        } else if (type == SIG_CD_TABLEBEGIN || type == SIG_CD_NESTEDTABLEBEGIN) {
            ++tables_;
            Add(RichPiece::Kind::TableBegin);
        } else if (type == SIG_CD_TABLECELL || type == SIG_CD_NESTEDTABLECELL) {
            // CDTABLECELL: its BSIG, then the cell's row and column, each a BYTE from 0.
            RichPiece& cell = Add(RichPiece::Kind::Cell);
            cell.row = length > ods::kBsigLength ? static_cast<unsigned char>(r[ods::kBsigLength]) + 1u : 1u;
        } else if (type == SIG_CD_TABLEEND || type == SIG_CD_NESTEDTABLEEND) {
            if (tables_ == 0) return;
            --tables_;
            Add(RichPiece::Kind::TableEnd);
        } else if (type == SIG_CD_OLEBEGIN) {
            ++objects_;
        } else if (type == SIG_CD_OLEEND) {
            if (objects_ > 0) --objects_;
        } else if (!IsLayout(type)) {
            char what[64];
            std::snprintf(what, sizeof what, "rich text the page cannot show (record 0x%04X)", unsigned(type));
            Uncarried(what);
        }
    }

    static bool IsPicturePart(WORD type) {
        return type == SIG_CD_GRAPHIC || type == SIG_CD_IMAGEHEADER || type == SIG_CD_IMAGEHEADER2 ||
               type == SIG_CD_IMAGESEGMENT || type == SIG_CD_HREF || OtherPictureForm(type) != nullptr;
    }

    void EndHotspot() {
        const Hotspot hotspot = hotspots_.back();
        hotspots_.pop_back();
        if (hotspot == Hotspot::Popup) {
            std::string text = std::move(popups_.back());
            popups_.pop_back();
            if (!text.empty()) Add(RichPiece::Kind::Popup).text = std::move(text);
        } else if (hotspot != Hotspot::Plain) {
            Add(RichPiece::Kind::LinkEnd);
        }
    }

    // Inside an attachment's icon or an embedded object the pictures only show what the file or
    // the object is; the file and the object are carried themselves.
    bool Presentation() const {
        return objects_ > 0 || std::any_of(hotspots_.begin(), hotspots_.end(),
                                           [](Hotspot h) { return h == Hotspot::Icon || h == Hotspot::Object; });
    }

    // A CDGRAPHIC starts a picture, followed by its image (CDIMAGEHEADER and its segments) or by
    // another form of it; the first record of another kind ends it.
    void Picture(const char* r, WORD type, DWORD length) {
        if (type == SIG_CD_GRAPHIC) {
            FinishGraphic();
            graphic_ = true;
            return;
        }
        graphic_ = true;  // a picture's records without their CDGRAPHIC still hold a picture
        if (type == SIG_CD_IMAGEHEADER) {
            image_ = true;
            imageBytes_.clear();
            imageBroken_ = length < ods::kCdImageHeaderLength;
            if (imageBroken_) return;
            imageType_ = GetU16(r, ods::kCdImageType);
            imageSize_ = GetU32(r, ods::kCdImageDataSize);
        } else if (type == SIG_CD_IMAGEHEADER2) {
            // A PNG stored the Notes 9 way: the CDIMAGEHEADER before it says BMP of no length.
            if (!image_ || imageBroken_) return;
            if (length < ods::kCdImageHeader2Length || !imageBytes_.empty()) {
                imageBroken_ = true;
                return;
            }
            imageType_ = GetU16(r, ods::kCdImage2Type);
            imageSize_ = GetU32(r, ods::kCdImage2DataSize);
        } else if (type == SIG_CD_HREF) {
            // The picture is an image resource of the database, named here; its file is not in
            // the document.
            if (otherForm_.empty()) otherForm_ = "a picture from an image resource of the database";
        } else if (type == SIG_CD_IMAGESEGMENT) {
            if (!image_ || imageBroken_) return;
            const DWORD dataSize = length >= ods::kCdImageSegmentLength ? GetU16(r, ods::kCdImageSegmentDataSize) : 0;
            if (length < ods::kCdImageSegmentLength || dataSize > length - ods::kCdImageSegmentLength ||
                imageBytes_.size() + dataSize > imageSize_) {
                imageBroken_ = true;
                return;
            }
            imageBytes_.append(r + ods::kCdImageSegmentLength, dataSize);
        } else if (otherForm_.empty()) {
            otherForm_ = OtherPictureForm(type);
        }
    }

    void FinishGraphic() {
        if (!graphic_) return;
        const char* extension = ExtensionOf(imageType_);
        const bool whole = image_ && !imageBroken_ && imageSize_ > 0 && imageBytes_.size() == imageSize_;
        if (!Presentation()) {
            if (!otherForm_.empty()) {
                Uncarried(otherForm_);
            } else if (whole && extension) {
                content_.pictures.push_back({extension, std::move(imageBytes_)});
                Add(RichPiece::Kind::Picture).picture = content_.pictures.size() - 1;
            } else if (image_) {
                Uncarried(whole ? "a picture of an image type the page cannot show"
                                : "a picture whose data is incomplete");
            }
        }
        graphic_ = image_ = imageBroken_ = false;
        imageType_ = 0;
        imageSize_ = 0;
        imageBytes_.clear();
        otherForm_.clear();
    }

    void HotspotBegin(const char* r, DWORD length) {
        if (length < ods::kCdHotspotBeginLength) {
            Uncarried("a hotspot that could not be read");
            hotspots_.push_back(Hotspot::Plain);
            return;
        }
        const WORD kind = GetU16(r, ods::kCdHotspotType);
        const DWORD flags = GetU32(r, ods::kCdHotspotFlags);
        const char* data = r + ods::kCdHotspotBeginLength;
        const std::size_t dataLength =
            std::min<std::size_t>(GetU16(r, ods::kCdHotspotDataLength), length - ods::kCdHotspotBeginLength);
        if (kind == HOTSPOTREC_TYPE_HOTLINK && (flags & HOTSPOTREC_RUNFLAG_INOTES)) {
            Add(RichPiece::Kind::LinkBegin).text = Translated(Terminated(data, dataLength));
            hotspots_.push_back(Hotspot::Link);
        } else if (kind == HOTSPOTREC_TYPE_FILE) {
            // The data: the attachment's name in the note, then its original name.
            const std::string stored = Terminated(data, dataLength);
            const std::size_t next = std::min(dataLength, stored.size() + 1);
            std::string original = Terminated(data + next, dataLength - next);
            Add(RichPiece::Kind::LinkBegin).attachment = Translated(original.empty() ? stored : original);
            hotspots_.push_back(Hotspot::Icon);
        } else if (kind == HOTSPOTREC_TYPE_OLERICHTEXT || kind == HOTSPOTREC_TYPE_ACTIVEOBJECT) {
            hotspots_.push_back(Hotspot::Object);
        } else if (kind == HOTSPOTREC_TYPE_POPUP || kind == HOTSPOTREC_TYPE_MOUSEOVER) {
            // A text popup (and a mouse-over popup, type 22) holds the text it shows as its data,
            // NUL-terminated; with RUNFLAG_FORMULA the data is a formula whose result the page
            // cannot know.
            if (flags & HOTSPOTREC_RUNFLAG_FORMULA) Uncarried("a popup whose text a formula computes");
            popups_.push_back(flags & HOTSPOTREC_RUNFLAG_FORMULA ? std::string()
                                                                 : Translated(Terminated(data, dataLength)));
            hotspots_.push_back(Hotspot::Popup);
        } else if (kind == HOTSPOTREC_TYPE_BUTTON || kind == HOTSPOTREC_TYPE_HOTLINK) {
            // An action or a link within Notes: what the reader sees is the text it holds.
            hotspots_.push_back(Hotspot::Plain);
        } else {
            // Sections, embedded views and controls and the rest may show what the page has not.
            char what[64];
            std::snprintf(what, sizeof what, "a hotspot the page cannot show (type %u)", unsigned(kind));
            Uncarried(what);
            hotspots_.push_back(Hotspot::Plain);
        }
    }

    // A link to a Notes document, shown as its comment (or "Link") linking to its Notes URL.
    void DocLink(const std::string& url, const char* comment, std::size_t commentLength) {
        if (url.empty()) return Uncarried("a document link whose target the document does not hold");
        std::string shown = Translated(Terminated(comment, commentLength));
        Add(RichPiece::Kind::LinkBegin).text = url;
        Add(RichPiece::Kind::Text).text = shown.empty() ? "Link" : shown;
        Add(RichPiece::Kind::LinkEnd);
    }

    // The Notes URL of entry `index` of the note's $Links item (TYPE_NOTELINK_LIST: its type
    // word, a LIST, then the NOTELINKs); empty when there is none.
    std::string LinkTarget(WORD index) {
        BLOCKID item{}, value{};
        WORD type = 0;
        DWORD length = 0;
        if (NSFItemInfo(note_, "$Links", 6, &item, &type, &value, &length) != NOERROR || type != TYPE_NOTELINK_LIST)
            return {};
        const char* base = static_cast<const char*>(OSLockObject(value.pool));
        if (base == nullptr) return {};
        const char* data = base + value.block;
        std::string url;
        constexpr std::size_t kFirst = sizeof(WORD) + sizeof(WORD);
        if (length >= kFirst && index < GetU16(data, sizeof(WORD)) &&
            length >= kFirst + (index + 1u) * ods::kNoteLinkLength)
            url = NotesUrl(data + kFirst + index * ods::kNoteLinkLength);
        OSUnlockObject(value.pool);
        return url;
    }

    // UTF-8 of a short LMBCS text; a translation that fails leaves the page without it.
    std::string Translated(const std::string& lmbcs) {
        std::string text = Utf8FromNotesText(lmbcs);
        if (text.empty() && !lmbcs.empty()) Uncarried("text that could not be translated");
        return text;
    }

    RichPiece& Add(RichPiece::Kind kind) {
        FlushText();
        RichPiece& piece = content_.pieces.emplace_back();
        piece.kind = kind;
        return piece;
    }

    void FlushText() {
        if (text_.empty()) return;
        NulLineEndsToLineFeeds(text_.data(), text_.size());
        std::string text = Utf8FromNotesText(text_);
        text_.clear();
        if (text.empty()) return Uncarried("text that could not be translated");
        if (content_.pieces.empty() || content_.pieces.back().kind != RichPiece::Kind::Text)
            content_.pieces.emplace_back();
        content_.pieces.back().text += text;
    }

    NOTEHANDLE note_;
    RichContent content_;
    std::string text_;  // LMBCS not yet translated
    std::vector<Hotspot> hotspots_;
    std::vector<std::string> popups_;  // the text of each open popup, innermost last
    unsigned tables_ = 0;
    unsigned objects_ = 0;
    bool graphic_ = false, image_ = false, imageBroken_ = false;
    WORD imageType_ = 0;
    DWORD imageSize_ = 0;
    std::string imageBytes_;
    std::string otherForm_;
};

}  // namespace

RichContent ReadRichContent(NOTEHANDLE note, const std::string& name) {
    Reader reader(note);
    const WORD nameLength = static_cast<WORD>(std::min<std::size_t>(name.size(), 0xFFFF));
    BLOCKID item{}, value{};
    WORD type = 0;
    DWORD length = 0;
    STATUS status = NSFItemInfo(note, name.c_str(), nameLength, &item, &type, &value, &length);
    while (status == NOERROR) {
        if (type == TYPE_COMPOSITE) {
            const STATUS walked = EnumCompositeBuffer(value, length, Reader::Visit, &reader);
            if (walked != NOERROR && ERR(walked) != ERR_ODS_ENUM_COMPLETE)
                reader.Uncarried("rich text that could not be read to its end");
            reader.ItemDone();
        } else if (type == TYPE_MIME_PART) {
            reader.Uncarried("a body stored as MIME parts that Notes did not convert to rich text");
        }
        status = NSFItemInfoNext(note, item, name.c_str(), nameLength, &item, &type, &value, &length);
    }
    if (ERR(status) != ERR_ITEM_NOT_FOUND) reader.Uncarried("rich text that could not be read to its end");
    return reader.Finish();
}

}  // namespace stowline
