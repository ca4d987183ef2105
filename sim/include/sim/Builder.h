// Builds fixture databases: documents with typed items, rich text, attachments, signatures,
// sealing, and views and folders with their entries. Texts are given as UTF-8 and stored as
// LMBCS; every value is stored in the exact Notes encoding.
#pragma once

#include <notesapi/notesapi.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/Model.h"

namespace sim {

// Whether RichText::Picture stores a PNG the Notes 9 way (the default) or, as the C API
// reference documents CDIMAGEHEADER, typed CDIMAGETYPE_PNG with its length. Notes 9 and later
// write a pasted PNG the first way (domino-jnx, RichTextUtil.writeImageRecords: "R9 introduced
// PNG rendering support, but for the type they use BMP"); which way a DXL import of <png>
// takes is not documented, so both are kept.
void SetPngStoredAsNotes9(bool notes9);

// A doclink's target (NOTELINK): the database's replica ID, the view's and the note's UNIDs.
struct NoteLink {
    TIMEDATE replicaId{};
    UNID view{};
    UNID note{};
};

// Rich text as CD records, each written as Notes stores it (canonical, little-endian).
class RichText {
public:
    RichText& Paragraph(const std::string& utf8Text);             // CDPARAGRAPH, then a run when not empty
    RichText& Run(const std::string& utf8Text, FONTID font = 0);  // one CDTEXT
    RichText& Record(const Bytes& cdRecord);                      // a whole record, header included

    // A GIF, JPEG, BMP or PNG file (CDIMAGETYPE_xxx) shown `width` by `height` pixels:
    // CDGRAPHIC, CDIMAGEHEADER, then the file in CDIMAGESEGMENTs. A PNG is stored as Notes 9
    // and later store it (SetPngStoredAsNotes9): its CDIMAGEHEADER typed BMP with no length
    // and no segments, then a CDIMAGEHEADER2 with its real type, length and segments.
    RichText& Picture(WORD imageType, const Bytes& file, WORD width, WORD height);
    // A Notes bitmap as its stored records (CDBITMAPHEADER, CDBITMAPSEGMENTs, CDCOLORTABLE...),
    // after a CDGRAPHIC unless `records` begins with one.
    RichText& NotesBitmap(const std::vector<Bytes>& records, WORD width, WORD height);
    // A picture from the image resource `lmbcsName` of the database: CDGRAPHIC, then the
    // CDRESOURCE (signature HREF) naming it.
    RichText& ImageResource(const std::string& lmbcsName, WORD width, WORD height);
    // A URL link around `utf8Text`: V4 hotspot of type HOTLINK holding the URL.
    RichText& UrlLink(const std::string& url, const std::string& utf8Text);
    // A doclink as the editor stores it: CDLINK2 with the index of its NOTELINK in the note's
    // $Links item (DocumentBuilder::Links), the display comment and the server hint.
    RichText& DocLink(WORD linkIndex, const std::string& utf8Comment, const std::string& serverHint = "");
    // A doclink that carries its NOTELINK itself (CDLINKEXPORT2), as rich text pasted from
    // the clipboard holds it.
    RichText& DocLinkExport(const NoteLink& link, const std::string& utf8Comment, const std::string& serverHint = "");
    // A table of text cells, row by row (every row as wide as the first): TableBegin, each
    // cell's TableCell and paragraph, TableEnd.
    RichText& Table(const std::vector<std::vector<std::string>>& rows);
    // A table's framing, for cells of any content: CDBEGIN, CDPRETABLEBEGIN, CDEND and
    // CDTABLEBEGIN; a CDTABLECELL before each cell's records; CDTABLEEND. At most 255 rows
    // and columns (their numbers are BYTEs).
    RichText& TableBegin(size_t rows, size_t columns);
    RichText& TableCell(size_t row, size_t column);
    RichText& TableEnd();
    // An attachment's icon: a file hotspot naming the $FILE item's name and the file's
    // original name, with the original name as its text.
    RichText& FileHotspot(const std::string& uniqueName, const std::string& utf8OriginalName);
    // A hotspot's begin record (HOTSPOTBEGIN, V4HOTSPOTBEGIN or V5HOTSPOTBEGIN) with its data,
    // and the matching end record, around records of any content.
    RichText& HotspotBegin(WORD signature, WORD type, DWORD flags, const Bytes& data);
    RichText& HotspotEnd(WORD signature);
    // An embedded OLE object stored in the $FILE named `attachName` (DocumentBuilder::
    // EmbeddedObject): CDOLEBEGIN, then what shows it (e.g. a Picture), then OleEnd's CDOLEEND.
    RichText& OleBegin(const std::string& attachName, const std::string& className, WORD clipFormat = 0,
                       DWORD flags = OLEREC_FLAG_OBJECT);
    RichText& OleEnd();

    const std::vector<Bytes>& Records() const { return records_; }

private:
    std::vector<Bytes> records_;
};

// Encodings, for loaders that build values themselves.
Bytes EncodeText(const std::string& lmbcs);
Bytes EncodeTextList(const std::vector<std::string>& lmbcs);
Bytes EncodeNumbers(const std::vector<NUMBER>& values);  // one value: TYPE_NUMBER
Bytes EncodeNumberRange(const std::vector<NUMBER>& values, const std::vector<NUMBER>& rangePairs);
Bytes EncodeTimes(const std::vector<TIMEDATE>& values);  // one value: TYPE_TIME
Bytes EncodeTimeRange(const std::vector<TIMEDATE>& values, const std::vector<TIMEDATE_PAIR>& ranges);
Bytes EncodeNoteRefs(const std::vector<UNID>& refs);
Bytes EncodeNoteLinks(const std::vector<NoteLink>& links);  // TYPE_NOTELINK_LIST
// Stored CD records cut at their headers; empty when a length does not fit what is left.
std::optional<std::vector<Bytes>> SplitRecords(const Bytes& stored);
// Rich-text item values (type word + records, even-padded), split so that no value exceeds
// `maxValueBytes`.
std::vector<Bytes> EncodeRichText(const RichText& text, size_t maxValueBytes = 65000);

struct AttachmentOptions {
    WORD hostType = HOST_MSDOS;
    bool encrypted = false;  // extraction needs the note's key
    TIMEDATE created{};
    TIMEDATE modified{};
};

struct SignatureOptions {
    std::string itemName = "$Signature";
    bool verifies = true;  // false: NSFNoteVerifySignature fails on it
};

class DocumentBuilder {
public:
    DocumentBuilder(Database& db, NOTEID id) : db_(&db), id_(id) {}

    DocumentBuilder& Text(const std::string& name, const std::string& utf8, WORD flags = ITEM_SUMMARY);
    DocumentBuilder& TextList(const std::string& name, const std::vector<std::string>& utf8, WORD flags = ITEM_SUMMARY);
    DocumentBuilder& Number(const std::string& name, NUMBER value);
    DocumentBuilder& Numbers(const std::string& name, const std::vector<NUMBER>& values);
    DocumentBuilder& Time(const std::string& name, TIMEDATE value);
    DocumentBuilder& Times(const std::string& name, const std::vector<TIMEDATE>& values,
                           const std::vector<TIMEDATE_PAIR>& ranges = {});
    DocumentBuilder& Rich(const std::string& name, const RichText& text, size_t maxValueBytes = 65000);
    DocumentBuilder& NoteRefs(const std::string& name, const std::vector<UNID>& refs);
    // Any value: `type` then `data` (e.g. raw CD records as TYPE_COMPOSITE, or unknown types).
    DocumentBuilder& Raw(const std::string& name, WORD type, const Bytes& data, WORD flags = 0);
    // A $FILE item (TYPE_OBJECT + FILEOBJECT + LMBCS name) and its object, which takes `content`.
    DocumentBuilder& Attachment(const std::string& utf8FileName, Bytes content, const AttachmentOptions& options = {});
    // An embedded object's storage: a $FILE item of an OLE host type (HOST_OLE, HOST_OLELIB,
    // HOST_BYTEARRAY_EXT or HOST_BYTEARRAY_PAGE) holding `content`.
    DocumentBuilder& EmbeddedObject(const std::string& attachName, Bytes content, WORD hostType = HOST_OLE);
    // The $Links item the note's CDLINK2 records index.
    DocumentBuilder& Links(const std::vector<NoteLink>& links);
    // A signature item; `when` may be kUnconvertibleTime.
    DocumentBuilder& Signature(const std::string& signer, TIMEDATE when, const SignatureOptions& options = {});
    // Seals the note with the named key: its Body items and its attachments are encrypted,
    // or the named items when `itemNames` is given.
    DocumentBuilder& Seal(const std::string& keyName, const std::vector<std::string>& itemNames = {});
    DocumentBuilder& Originator(const ORIGINATORID& oid);
    DocumentBuilder& Unid(const UNID& unid);
    // Marks the note as a replica truncated it (NOTE_FLAG_ABSTRACTED in its header).
    DocumentBuilder& Abstracted();

    NOTEID Id() const { return id_; }
    Note& Get() const;

private:
    Database* db_;
    NOTEID id_;
};

// A new note of that class with a fresh note ID and universal ID, created now.
DocumentBuilder AddNote(Database& db, WORD noteClass = NOTE_CLASS_DOCUMENT);
inline DocumentBuilder AddDocument(Database& db) { return AddNote(db, NOTE_CLASS_DOCUMENT); }

class ViewBuilder {
public:
    ViewBuilder(Database& db, NOTEID id) : db_(&db), id_(id) {}
    ViewBuilder& Entry(NOTEID document);
    ViewBuilder& Entries(const std::vector<NOTEID>& documents);
    ViewBuilder& Category();  // a category row (NOTEID_CATEGORY | a running number)
    NOTEID Id() const { return id_; }
    Collection& Get() const;

private:
    Database* db_;
    NOTEID id_;
};

// A view (or, with `folder`, a folder: $Flags holds "F") whose $TITLE is `title`, aliases
// after "|" included, e.g. "Inbox|($Inbox)".
ViewBuilder AddView(Database& db, const std::string& utf8Title, bool folder = false);
inline ViewBuilder AddFolder(Database& db, const std::string& utf8Title) { return AddView(db, utf8Title, true); }

}  // namespace sim
