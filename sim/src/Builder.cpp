/*
 * Builds Notes notes in memory as a Database holds them. RichText gathers CD records as byte
 * vectors (text runs, pictures, hotspots, links, tables, OLE frames), and the Encode functions
 * turn values into item values that begin with their type word. DocumentBuilder looks up its note
 * by id on each call and appends items or objects to it. AddNote must create the note first, and
 * AddView creates a view note together with its collection. EncodeRichText packs records into
 * TYPE_COMPOSITE values under a byte limit, and SplitRecords parses stored records back apart.
 */
#include "sim/Builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "State.h"
#include <notesapi/ods.h>

#include "sim/Lmbcs.h"

namespace sim {

using namespace detail;

namespace {

// Copies the bytes as they lie in host memory, so NUMBER, TIMEDATE and UNID values land in this
// build's own byte order and layout.
void Append(Bytes& b, const void* p, size_t n) {
    const BYTE* s = static_cast<const BYTE*>(p);
    b.insert(b.end(), s, s + n);
}

// Byte length of the LMBCS character starting at `p`.
size_t LmbcsCharLength(const std::string& s, size_t p) {
    // Bytes from 0x20 up, NUL, tab, LF and CR stand alone. 0x10 to 0x14 start a three-byte
    // character, and any other byte below 0x20 starts a two-byte one. For example, a string
    // starting 0x12 gives 3.
    const unsigned char b = static_cast<unsigned char>(s[p]);
    if (b >= 0x20 || b == 0 || b == '\t' || b == '\n' || b == '\r') return 1;
    if (b == 0x14 || (b >= 0x10 && b <= 0x13)) return 3;
    return 2;
}

// A WSIG CDTEXT: the length word counts the fixed part plus the text, and the FONTID follows it.
// The text gets no terminator and no pad byte; EncodeRichText adds the pad. The caller keeps the
// text short enough that the length fits 16 bits.
Bytes TextRecord(const std::string& lmbcs, FONTID font) {
    Bytes r;
    PutWord(r, SIG_CD_TEXT);
    PutWord(r, static_cast<WORD>(ods::kCdTextLength + lmbcs.size()));
    PutDword(r, font);
    r.insert(r.end(), lmbcs.begin(), lmbcs.end());
    return r;
}

// The value must already carry its type word; only the name is converted, from UTF-8 to LMBCS.
Item MakeItem(const std::string& utf8Name, Bytes value, WORD flags) {
    Item item;
    item.name = Utf8ToLmbcs(utf8Name);
    item.flags = flags;
    item.value = std::move(value);
    return item;
}

}  // namespace

// Layout read back by ParseSignature: type word, 'S', a byte 1 or 0 for verifies, the 8-byte
// TIMEDATE at offset 4, a WORD signer length at 12, then the signer's bytes from 14.
Bytes detail::EncodeSignature(const std::string& signer, TIMEDATE when, bool verifies) {
    Bytes v;
    PutWord(v, TYPE_SIGNATURE);
    v.push_back('S');
    v.push_back(verifies ? 1 : 0);
    Append(v, &when, sizeof when);
    PutWord(v, static_cast<WORD>(signer.size()));
    v.insert(v.end(), signer.begin(), signer.end());
    return v;
}

bool detail::ParseSignature(const Bytes& v, std::string& signer, TIMEDATE& when, bool& verifies) {
    // 14 bytes is the fixed part. A value of another type, or one without the 'S' marker, is not a
    // signature of this form.
    if (v.size() < 14 || ReadWord(v.data()) != TYPE_SIGNATURE || v[2] != 'S') return false;
    verifies = v[3] != 0;
    std::memcpy(&when, v.data() + 4, sizeof when);
    const WORD n = ReadWord(v.data() + 12);
    // The signer must fit in what follows; any bytes after it are ignored.
    if (v.size() < 14u + n) return false;
    signer.assign(v.begin() + 14, v.begin() + 14 + n);
    return true;
}

// ---- rich text ----

RichText& RichText::Paragraph(const std::string& utf8Text) {
    // A two-byte BSIG (signature low byte, length 2) with no text of its own; the paragraph's text
    // follows as separate CDTEXT runs.
    records_.push_back(Bytes{static_cast<BYTE>(SIG_CD_PARAGRAPH), 2});
    if (!utf8Text.empty()) Run(utf8Text);
    return *this;
}

// The do-while gives empty text one empty CDTEXT. A character is never split: one that would pass
// kMaxRun starts the next record. For example, 130000 ASCII bytes become records of 60000, 60000
// and 10000 bytes.
RichText& RichText::Run(const std::string& utf8Text, FONTID font) {
    // A CDTEXT length is 16-bit: long runs become several records.
    constexpr size_t kMaxRun = 60000;
    const std::string text = Utf8ToLmbcs(utf8Text);
    size_t start = 0;
    do {
        size_t end = start;
        while (end < text.size() && end - start + LmbcsCharLength(text, end) <= kMaxRun)
            end += LmbcsCharLength(text, end);
        records_.push_back(TextRecord(text.substr(start, end - start), font));
        start = end;
    } while (start < text.size());
    return *this;
}

// Stored as given, unchecked; the caller supplies a whole CD record with its header.
RichText& RichText::Record(const Bytes& cdRecord) {
    records_.push_back(cdRecord);
    return *this;
}

namespace {

using notesbytes::PutU16;
using notesbytes::PutU32;

// A WSIG or LSIG record of `length` bytes, zeroed, with its header: a WSIG has a WORD length,
// an LSIG a DWORD one (editods.h).
Bytes NewRecord(WORD signature, size_t length) {
    // Zeroed, so every field a caller leaves unset reads 0. WORDRECORDLENGTH in the high byte
    // selects a 16-bit length at offset 2; otherwise a 32-bit length goes there. Callers that
    // append variable data rewrite the length afterwards.
    Bytes r(length);
    PutU16(r.data(), 0, signature);
    if ((signature & 0xFF00) == WORDRECORDLENGTH)
        PutU16(r.data(), 2, static_cast<WORD>(length));
    else
        PutU32(r.data(), 2, static_cast<DWORD>(length));
    return r;
}

// A BSIG keeps only the signature's low byte, and a one-byte length.
Bytes NewBsig(BYTE signature, size_t length) {
    // The length must fit one byte; the cast keeps only its low 8 bits.
    Bytes r(length);
    r[0] = signature;
    r[1] = static_cast<BYTE>(length);
    return r;
}

// `terminated` decides whether a NUL follows; OleBegin writes its names without one.
void AppendString(Bytes& r, const std::string& s, bool terminated) {
    r.insert(r.end(), s.begin(), s.end());
    if (terminated) r.push_back(0);
}

// CDGRAPHIC: the picture's size in pixels (CDGRAPHIC_FLAG_DESTSIZE_IS_PIXELS), no cropping.
Bytes GraphicRecord(WORD width, WORD height) {
    // Only the destination size, Version and bFlags are set; Version and bFlags are the bytes 4
    // and 3 before the record's end, and all else stays zero.
    Bytes r = NewRecord(SIG_CD_GRAPHIC, ods::kCdGraphicLength);
    PutU16(r.data(), ods::kCdGraphicDestWidth, width);
    PutU16(r.data(), ods::kCdGraphicDestHeight, height);
    r[ods::kCdGraphicLength - 4] = CDGRAPHIC_VERSION3;                 // Version
    r[ods::kCdGraphicLength - 3] = CDGRAPHIC_FLAG_DESTSIZE_IS_PIXELS;  // bFlags
    return r;
}

// CDHOTSPOTBEGIN with its data (editods.h; HCL C API reference, CDHOTSPOTBEGIN).
Bytes HotspotRecord(WORD signature, WORD type, DWORD flags, const Bytes& data) {
    // The data's length goes in the header, and the record length at offset 2 is rewritten once
    // the data is in. For example, a URL of 8 characters plus its NUL adds 9 bytes, giving an odd
    // length that EncodeRichText pads.
    Bytes r = NewRecord(signature, ods::kCdHotspotBeginLength);
    PutU16(r.data(), ods::kCdHotspotType, type);
    PutU32(r.data(), ods::kCdHotspotFlags, flags);
    PutU16(r.data(), ods::kCdHotspotDataLength, static_cast<WORD>(data.size()));
    r.insert(r.end(), data.begin(), data.end());
    PutU16(r.data(), 2, static_cast<WORD>(r.size()));
    return r;
}

// The display comment and the server hint that follow a CDLINK2 or CDLINKEXPORT2, each
// NUL-terminated (HCL C API reference, CDLINK2: "two or three consecutive null-terminated
// strings").
void AppendLinkStrings(Bytes& r, const std::string& utf8Comment, const std::string& serverHint) {
    // Both strings are always written, so an empty comment or hint still takes one NUL. The length
    // at offset 2 is set last because it must count them.
    AppendString(r, Utf8ToLmbcs(utf8Comment), true);
    AppendString(r, Utf8ToLmbcs(serverHint), true);
    PutU16(r.data(), 2, static_cast<WORD>(r.size()));
}

void PutNoteLink(BYTE* at, const NoteLink& link) {
    // Five 8-byte TIMEDATEs at offsets 0, 8, 16, 24 and 32, written field by field so the host
    // struct layout does not matter. `at` must have kNoteLinkLength bytes of room.
    ods::PutTimeDate(at, 0, link.replicaId);
    ods::PutTimeDate(at, 8, link.view.File);
    ods::PutTimeDate(at, 16, link.view.Note);
    ods::PutTimeDate(at, 24, link.note.File);
    ods::PutTimeDate(at, 32, link.note.Note);
}

}  // namespace

namespace {
// Process-wide and read by Picture when it is called, so changing it affects only pictures added
// afterwards.
bool pngStoredAsNotes9 = true;
}  // namespace

void SetPngStoredAsNotes9(bool notes9) { pngStoredAsNotes9 = notes9; }

RichText& RichText::Picture(WORD imageType, const Bytes& file, WORD width, WORD height) {
    // CDIMAGEHEADER and CDIMAGESEGMENT (HCL C API reference): the file's length and its
    // number of segments, then segments of at most 10250 bytes, each padded to even length.
    const size_t max = ods::kImageSegmentMaxBytes;
    // Rounds up. With 10250-byte segments, a 25000-byte file gives (25000 + 10249) / 10250 = 3
    // segments of 10250, 10250 and 4500 bytes; an empty file gives 0 and no segment records.
    const size_t segments = (file.size() + max - 1) / max;
    // Notes 9 and later: "for PNG, set filesize 0x00000000" and "set segments to 0x00000000"
    // in a header typed BMP, and a CDIMAGEHEADER2 right after it with the real ones (domino-jnx,
    // RichTextUtil.writeImageRecords).
    const bool notes9 = imageType == CDIMAGETYPE_PNG && pngStoredAsNotes9;
    // Order: the CDGRAPHIC, then the header, then the CDIMAGEHEADER2 when one is written, then the
    // segments.
    records_.push_back(GraphicRecord(width, height));
    Bytes header = NewRecord(SIG_CD_IMAGEHEADER, ods::kCdImageHeaderLength);
    PutU16(header.data(), ods::kCdImageType, notes9 ? WORD(CDIMAGETYPE_BMP) : imageType);
    PutU16(header.data(), ods::kCdImageWidth, width);
    PutU16(header.data(), ods::kCdImageHeight, height);
    // In the Notes 9 form the size and count here are zero, and the real ones go only into the
    // CDIMAGEHEADER2 below.
    PutU32(header.data(), ods::kCdImageDataSize, notes9 ? 0 : static_cast<DWORD>(file.size()));
    PutU32(header.data(), ods::kCdImageSegCount, notes9 ? 0 : static_cast<DWORD>(segments));
    records_.push_back(std::move(header));
    if (notes9) {
        // A BSIG, so it is built from the low byte of its signature.
        Bytes real = NewBsig(static_cast<BYTE>(SIG_CD_IMAGEHEADER2), ods::kCdImageHeader2Length);
        PutU16(real.data(), ods::kCdImage2Type, imageType);
        PutU32(real.data(), ods::kCdImage2DataSize, static_cast<DWORD>(file.size()));
        PutU32(real.data(), ods::kCdImage2SegCount, static_cast<DWORD>(segments));
        records_.push_back(std::move(real));
    }
    for (size_t at = 0; at < file.size(); at += max) {
        const size_t n = std::min(max, file.size() - at);
        // An odd piece gets one pad byte. For example, a last piece of 4501 bytes gives DataSize
        // 4501 and SegSize 4502; the pad stays zero because NewRecord zeroes the record and only n
        // bytes are copied.
        const size_t padded = n + (n & 1);
        Bytes segment = NewRecord(SIG_CD_IMAGESEGMENT, ods::kCdImageSegmentLength + padded);
        PutU16(segment.data(), ods::kCdImageSegmentDataSize, static_cast<WORD>(n));
        PutU16(segment.data(), ods::kCdImageSegmentSegSize, static_cast<WORD>(padded));
        std::memcpy(segment.data() + ods::kCdImageSegmentLength, file.data() + at, n);
        records_.push_back(std::move(segment));
    }
    return *this;
}

RichText& RichText::ImageResource(const std::string& lmbcsName, WORD width, WORD height) {
    // As a real form's $BackgroundR5 holds one (domino-jnx, form-othertype.xml): a CDRESOURCE of
    // Type NAMEDELEMENT and class SHAREDIMAGE, no hints, the replica ID 0 (this database) and the
    // name of Length1 bytes.
    records_.push_back(GraphicRecord(width, height));
    // Eight zeroed bytes follow the fixed part, and the name goes after them.
    Bytes r = NewRecord(SIG_CD_HREF, ods::kCdResourceLength + 8);
    PutU16(r.data(), ods::kCdResourceType, ods::kCdResourceTypeNamedElement);
    PutU16(r.data(), ods::kCdResourceClass, ods::kCdResourceClassSharedImage);
    // The name is taken as LMBCS already and is not converted; Length1 is 16-bit.
    PutU16(r.data(), ods::kCdResourceLength1, static_cast<WORD>(lmbcsName.size()));
    r.insert(r.end(), lmbcsName.begin(), lmbcsName.end());
    PutU16(r.data(), 2, static_cast<WORD>(r.size()));
    records_.push_back(std::move(r));
    return *this;
}

// Only the first record's first word is checked. An empty list still gets a CDGRAPHIC, so a
// graphic object is never left without one.
RichText& RichText::NotesBitmap(const std::vector<Bytes>& records, WORD width, WORD height) {
    // A graphic object must begin with a CDGRAPHIC (HCL C API reference, CDGRAPHIC: "must be
    // present for any graphic object to be loaded or displayed").
    if (records.empty() || notesbytes::GetU16(records.front().data(), 0) != SIG_CD_GRAPHIC)
        records_.push_back(GraphicRecord(width, height));
    records_.insert(records_.end(), records.begin(), records.end());
    return *this;
}

// The URL goes into the data as given, not converted to LMBCS; only the link text passes through
// Run.
RichText& RichText::UrlLink(const std::string& url, const std::string& utf8Text) {
    // As HCL's rich text sample inserts a URL: a V4 hotspot of type HOTLINK, flagged INOTES,
    // whose data is the URL as a NUL-terminated string, around the link's text.
    Bytes data(url.begin(), url.end());
    data.push_back(0);
    HotspotBegin(SIG_CD_V4HOTSPOTBEGIN, HOTSPOTREC_TYPE_HOTLINK,
                 HOTSPOTREC_RUNFLAG_BEGIN | HOTSPOTREC_RUNFLAG_NOBORDER | HOTSPOTREC_RUNFLAG_INOTES, data);
    Run(utf8Text);
    return HotspotEnd(SIG_CD_V4HOTSPOTEND);
}

// The caller must close the hotspot with HotspotEnd, using the end signature that matches this
// begin.
RichText& RichText::HotspotBegin(WORD signature, WORD type, DWORD flags, const Bytes& data) {
    records_.push_back(HotspotRecord(signature, type, flags, data));
    return *this;
}

RichText& RichText::HotspotEnd(WORD signature) {
    // Two bytes, the signature's low byte and the length, with no data.
    records_.push_back(NewBsig(static_cast<BYTE>(signature), ods::kBsigLength));
    return *this;
}

RichText& RichText::DocLink(WORD linkIndex, const std::string& utf8Comment, const std::string& serverHint) {
    // linkIndex goes into the LinkID field as given; nothing here checks it against any link list.
    Bytes r = NewRecord(SIG_CD_LINK2, ods::kCdLink2Length);
    PutU16(r.data(), ods::kCdLink2LinkId, linkIndex);
    AppendLinkStrings(r, utf8Comment, serverHint);
    records_.push_back(std::move(r));
    return *this;
}

RichText& RichText::DocLinkExport(const NoteLink& link, const std::string& utf8Comment, const std::string& serverHint) {
    // Unlike DocLink, the whole NOTELINK is written inline in the record instead of an index.
    Bytes r = NewRecord(SIG_CD_LINKEXPORT2, ods::kCdLinkExport2Length);
    PutNoteLink(r.data() + ods::kCdLinkExport2NoteLink, link);
    AppendLinkStrings(r, utf8Comment, serverHint);
    records_.push_back(std::move(r));
    return *this;
}

RichText& RichText::Table(const std::vector<std::vector<std::string>>& rows) {
    // The first row sets the column count. A shorter row gets empty paragraphs for its missing
    // cells, and cells past that count in longer rows are dropped. With no rows the table is 0 by
    // 0 but still begins and ends.
    const size_t columns = rows.empty() ? 0 : rows.front().size();
    TableBegin(rows.size(), columns);
    for (size_t row = 0; row < rows.size(); ++row) {
        for (size_t column = 0; column < columns; ++column) {
            TableCell(row, column);
            Paragraph(column < rows[row].size() ? rows[row][column] : std::string());
        }
    }
    return TableEnd();
}

RichText& RichText::TableBegin(size_t rows, size_t columns) {
    // Row and column numbers are BYTEs in CDPRETABLEBEGIN and CDTABLECELL (editods.h).
    if (rows > 255 || columns > 255) throw std::invalid_argument("a table has at most 255 rows and columns");
    // Since R5 a CDPRETABLEBEGIN, framed by CDBEGIN and CDEND of version 1, precedes
    // CDTABLEBEGIN (HCL C API reference, CDTABLEBEGIN and CDBEGINRECORD).
    auto frame = [](WORD signature) {
        // CDBEGIN and CDEND are BSIGs carrying version 1 and the signature of the record they
        // frame.
        Bytes r = NewBsig(static_cast<BYTE>(signature), ods::kCdBeginEndLength);
        PutU16(r.data(), ods::kCdBeginEndVersion, 1);
        PutU16(r.data(), ods::kCdBeginEndSignature, SIG_CD_PRETABLEBEGIN);
        return r;
    };
    records_.push_back(frame(SIG_CD_BEGIN));
    Bytes pre = NewRecord(SIG_CD_PRETABLEBEGIN, ods::kCdPreTableBeginLength);
    pre[ods::kCdPreTableRows] = static_cast<BYTE>(rows);
    pre[ods::kCdPreTableColumns] = static_cast<BYTE>(columns);
    records_.push_back(std::move(pre));
    records_.push_back(frame(SIG_CD_END));
    // The CDTABLEBEGIN is left all zero beyond its header.
    records_.push_back(NewBsig(static_cast<BYTE>(SIG_CD_TABLEBEGIN), ods::kCdTableBeginLength));
    return *this;
}

RichText& RichText::TableCell(size_t row, size_t column) {
    // Each number is checked only against the byte range; nothing compares it with the counts
    // given to TableBegin.
    if (row > 255 || column > 255) throw std::invalid_argument("a table has at most 255 rows and columns");
    Bytes cell = NewBsig(static_cast<BYTE>(SIG_CD_TABLECELL), ods::kCdTableCellLength);
    cell[ods::kCdTableCellRow] = static_cast<BYTE>(row);
    cell[ods::kCdTableCellColumn] = static_cast<BYTE>(column);
    // A cell not merged with others spans one row and one column (CDTABLECELL).
    cell[ods::kCdTableCellRowSpan] = 1;
    cell[ods::kCdTableCellColumnSpan] = 1;
    records_.push_back(std::move(cell));
    return *this;
}

RichText& RichText::TableEnd() {
    records_.push_back(NewBsig(static_cast<BYTE>(SIG_CD_TABLEEND), ods::kCdTableEndLength));
    return *this;
}

RichText& RichText::FileHotspot(const std::string& uniqueName, const std::string& utf8OriginalName) {
    // As HCL's rich text sample attaches a file: a hotspot of type FILE whose data is the
    // attachment's unique name and its original name, each NUL-terminated (CDHOTSPOTBEGIN),
    // then a CDTEXT with the file's name, then the hotspot's end.
    const std::string original = Utf8ToLmbcs(utf8OriginalName);
    // Data order is the unique name, then the original name, both as LMBCS with NULs. Nothing
    // checks that uniqueName matches a $FILE item on the note.
    Bytes data;
    AppendString(data, Utf8ToLmbcs(uniqueName), true);
    AppendString(data, original, true);
    HotspotBegin(SIG_CD_HOTSPOTBEGIN, HOTSPOTREC_TYPE_FILE, HOTSPOTREC_RUNFLAG_BEGIN | HOTSPOTREC_RUNFLAG_NOBORDER,
                 data);
    Run(utf8OriginalName);
    return HotspotEnd(SIG_CD_HOTSPOTEND);
}

RichText& RichText::OleBegin(const std::string& attachName, const std::string& className, WORD clipFormat,
                             DWORD flags) {
    // CDOLEBEGIN: the names follow in the order of their lengths, unterminated; the template
    // name is "never saved to disk" (editods.h).
    const std::string attach = Utf8ToLmbcs(attachName), cls = Utf8ToLmbcs(className);
    // The attach name comes before the class name, each counted by its length field. The record
    // length is rewritten after both are appended.
    Bytes r = NewRecord(SIG_CD_OLEBEGIN, ods::kCdOleBeginLength);
    PutU16(r.data(), ods::kCdOleVersion, NOTES_OLEVERSION2);
    PutU32(r.data(), ods::kCdOleFlags, flags);
    PutU16(r.data(), ods::kCdOleClipFormat, clipFormat);
    PutU16(r.data(), ods::kCdOleAttachNameLength, static_cast<WORD>(attach.size()));
    PutU16(r.data(), ods::kCdOleClassNameLength, static_cast<WORD>(cls.size()));
    AppendString(r, attach, false);
    AppendString(r, cls, false);
    PutU16(r.data(), 2, static_cast<WORD>(r.size()));
    records_.push_back(std::move(r));
    return *this;
}

RichText& RichText::OleEnd() {
    // A fixed-size record, zero beyond its header.
    records_.push_back(NewRecord(SIG_CD_OLEEND, ods::kCdOleEndLength));
    return *this;
}

// ---- value encodings ----

Bytes EncodeText(const std::string& lmbcs) {
    // No terminator or length field; the text's length is whatever follows the type word.
    Bytes v;
    PutWord(v, TYPE_TEXT);
    v.insert(v.end(), lmbcs.begin(), lmbcs.end());
    return v;
}

// Count, then every length, then all the strings back to back. For example, {"a","bc"} gives type,
// 2, 1, 2, "abc". Counts and lengths keep only 16 bits.
Bytes EncodeTextList(const std::vector<std::string>& lmbcs) {
    Bytes v;
    PutWord(v, TYPE_TEXT_LIST);
    PutWord(v, static_cast<WORD>(lmbcs.size()));
    for (const auto& s : lmbcs) PutWord(v, static_cast<WORD>(s.size()));
    for (const auto& s : lmbcs) v.insert(v.end(), s.begin(), s.end());
    return v;
}

Bytes EncodeNumbers(const std::vector<NUMBER>& values) {
    // Exactly one value gives TYPE_NUMBER with 8 bytes. Zero or several give a range with no
    // pairs, so an empty list is a range of count 0.
    if (values.size() == 1) {
        Bytes v;
        PutWord(v, TYPE_NUMBER);
        Append(v, &values[0], 8);
        return v;
    }
    return EncodeNumberRange(values, {});
}

Bytes EncodeNumberRange(const std::vector<NUMBER>& values, const std::vector<NUMBER>& rangePairs) {
    Bytes v;
    PutWord(v, TYPE_NUMBER_RANGE);
    PutWord(v, static_cast<WORD>(values.size()));
    PutWord(v, static_cast<WORD>(rangePairs.size() / 2));
    for (NUMBER d : values) Append(v, &d, 8);
    // A trailing unpaired value is not written. For example, 5 values give 2 pairs, and the count
    // written above is also 5 / 2 = 2.
    for (size_t i = 0; i + 1 < rangePairs.size(); i += 2) {
        Append(v, &rangePairs[i], 8);
        Append(v, &rangePairs[i + 1], 8);
    }
    return v;
}

Bytes EncodeTimes(const std::vector<TIMEDATE>& values) {
    // Same choice as EncodeNumbers: a single TIMEDATE, or else a range with no pairs.
    if (values.size() == 1) {
        Bytes v;
        PutWord(v, TYPE_TIME);
        Append(v, &values[0], 8);
        return v;
    }
    return EncodeTimeRange(values, {});
}

Bytes EncodeTimeRange(const std::vector<TIMEDATE>& values, const std::vector<TIMEDATE_PAIR>& ranges) {
    Bytes v;
    PutWord(v, TYPE_TIME_RANGE);
    PutWord(v, static_cast<WORD>(values.size()));
    PutWord(v, static_cast<WORD>(ranges.size()));
    for (const TIMEDATE& t : values) Append(v, &t, 8);
    // Each pair is copied as 16 raw bytes in host layout.
    for (const TIMEDATE_PAIR& p : ranges) Append(v, &p, 16);
    return v;
}

Bytes EncodeNoteRefs(const std::vector<UNID>& refs) {
    Bytes v;
    PutWord(v, TYPE_NOTEREF_LIST);
    PutWord(v, static_cast<WORD>(refs.size()));
    // Each UNID is copied raw, sizeof(UNID) bytes.
    for (const UNID& u : refs) Append(v, &u, sizeof u);
    return v;
}

Bytes EncodeNoteLinks(const std::vector<NoteLink>& links) {
    // A LIST (its entry count), then the NOTELINKs (nsfdata.h, TYPE_NOTELINK_LIST).
    Bytes v;
    PutWord(v, TYPE_NOTELINK_LIST);
    PutWord(v, static_cast<WORD>(links.size()));
    for (const NoteLink& link : links) {
        const size_t at = v.size();
        v.resize(at + ods::kNoteLinkLength);
        // Each NOTELINK takes kNoteLinkLength bytes filled by PutNoteLink, independent of the
        // struct's layout.
        PutNoteLink(v.data() + at, link);
    }
    return v;
}

// Reads records from the first byte, so `stored` holds records only, without a type word. The
// second byte picks the header: 0xFF is a 16-bit length at offset 2, 0 a 32-bit one, and anything
// else is itself the length. Returns nullopt for a cut-off header, a length below its header or
// past the end, or a trailing fragment.
std::optional<std::vector<Bytes>> SplitRecords(const Bytes& stored) {
    std::vector<Bytes> records;
    size_t pos = 0;
    while (pos + ods::kBsigLength <= stored.size()) {
        const BYTE* rec = stored.data() + pos;
        size_t header = ods::kBsigLength, length = rec[1];
        if (rec[1] == 0xFF) {
            header = ods::kWsigLength;
            if (pos + header > stored.size()) return std::nullopt;
            length = notesbytes::GetU16(rec, 2);
        } else if (rec[1] == 0x00) {
            header = ods::kLsigLength;
            if (pos + header > stored.size()) return std::nullopt;
            length = notesbytes::GetU32(rec, 2);
        }
        if (length < header || length > stored.size() - pos) return std::nullopt;
        records.emplace_back(rec, rec + length);
        // Records start at even offsets. For example, a BSIG of length 3 at 0 puts the next record
        // at 4.
        pos += length + (length & 1);
    }
    if (pos < stored.size()) return std::nullopt;
    return records;
}

// Records are never split. A record that would push a value past maxValueBytes starts a new value,
// unless the current one holds only its type word, so an oversized record goes alone. For example,
// with a limit of 100, records of 60 and 50 bytes give values of 62 and 52 bytes. There is always
// at least one value.
std::vector<Bytes> EncodeRichText(const RichText& text, size_t maxValueBytes) {
    std::vector<Bytes> values;
    Bytes current;
    PutWord(current, TYPE_COMPOSITE);
    for (const Bytes& rec : text.Records()) {
        const size_t padded = rec.size() + (rec.size() & 1);
        if (current.size() > 2 && current.size() + padded > maxValueBytes) {
            values.push_back(std::move(current));
            current.clear();
            PutWord(current, TYPE_COMPOSITE);
        }
        current.insert(current.end(), rec.begin(), rec.end());
        if (rec.size() & 1) current.push_back(0);  // records start at even offsets
    }
    values.push_back(std::move(current));
    return values;
}

// ---- documents ----

Note& DocumentBuilder::Get() const { return db_->notes.at(id_); }

DocumentBuilder& DocumentBuilder::Text(const std::string& name, const std::string& utf8, WORD flags) {
    // Text and TextList take the caller's flags; Numbers, Times and NoteRefs always set
    // ITEM_SUMMARY, and Rich sets none.
    Get().items.push_back(MakeItem(name, EncodeText(Utf8ToLmbcs(utf8)), flags));
    return *this;
}

DocumentBuilder& DocumentBuilder::TextList(const std::string& name, const std::vector<std::string>& utf8, WORD flags) {
    std::vector<std::string> lmbcs;
    for (const auto& s : utf8) lmbcs.push_back(Utf8ToLmbcs(s));
    Get().items.push_back(MakeItem(name, EncodeTextList(lmbcs), flags));
    return *this;
}

DocumentBuilder& DocumentBuilder::Number(const std::string& name, NUMBER value) { return Numbers(name, {value}); }

DocumentBuilder& DocumentBuilder::Numbers(const std::string& name, const std::vector<NUMBER>& values) {
    Get().items.push_back(MakeItem(name, EncodeNumbers(values), ITEM_SUMMARY));
    return *this;
}

DocumentBuilder& DocumentBuilder::Time(const std::string& name, TIMEDATE value) { return Times(name, {value}); }

DocumentBuilder& DocumentBuilder::Times(const std::string& name, const std::vector<TIMEDATE>& values,
                                        const std::vector<TIMEDATE_PAIR>& ranges) {
    Bytes v = ranges.empty() ? EncodeTimes(values) : EncodeTimeRange(values, ranges);
    Get().items.push_back(MakeItem(name, std::move(v), ITEM_SUMMARY));
    return *this;
}

DocumentBuilder& DocumentBuilder::Rich(const std::string& name, const RichText& text, size_t maxValueBytes) {
    // One item per value, all with the same name and in order, so a long body becomes several
    // same-named items.
    for (Bytes& v : EncodeRichText(text, maxValueBytes)) Get().items.push_back(MakeItem(name, std::move(v), 0));
    return *this;
}

DocumentBuilder& DocumentBuilder::NoteRefs(const std::string& name, const std::vector<UNID>& refs) {
    Get().items.push_back(MakeItem(name, EncodeNoteRefs(refs), ITEM_SUMMARY));
    return *this;
}

// `data` follows the type word unchanged; the caller supplies the value's layout.
DocumentBuilder& DocumentBuilder::Raw(const std::string& name, WORD type, const Bytes& data, WORD flags) {
    Bytes v;
    PutWord(v, type);
    v.insert(v.end(), data.begin(), data.end());
    Get().items.push_back(MakeItem(name, std::move(v), flags));
    return *this;
}

DocumentBuilder& DocumentBuilder::Attachment(const std::string& utf8FileName, Bytes content,
                                             const AttachmentOptions& options) {
    Note& note = Get();
    const std::string name = Utf8ToLmbcs(utf8FileName);
    // The database's counter gives each object a distinct RRV. AttachedBytes reads that RRV back
    // from the FILEOBJECT to find the bytes in note.objects.
    const DWORD rrv = db_->nextObjectId++;
    FILEOBJECT fo{};
    fo.Header.ObjectType = OBJECT_FILE;
    fo.Header.RRV = rrv;
    fo.FileNameLength = static_cast<WORD>(name.size());
    fo.HostType = options.hostType;
    fo.CompressionType = COMPRESS_NONE;
    // Sizes past 32 bits are truncated by the cast.
    fo.FileSize = static_cast<DWORD>(content.size());
    fo.FileCreated = options.created;
    fo.FileModified = options.modified;
    // The item holds the object in canonical form, whatever this build's layout: "Intel 8086 byte
    // ordering with no pad bytes", and TYPE_OBJECT values are among the types stored so (HCL C API
    // user guide, "Domino Canonical Format").
    Bytes v;
    PutWord(v, TYPE_OBJECT);
    const size_t at = v.size();
    v.resize(at + ods::kFileObjectLength);
    ods::WriteFileObject(v.data() + at, fo);
    // The LMBCS file name follows the FILEOBJECT, with FileNameLength bytes.
    v.insert(v.end(), name.begin(), name.end());
    Item item;
    item.name = "$FILE";
    item.flags = ITEM_SUMMARY | ITEM_SIGN;
    item.value = std::move(v);
    note.items.push_back(std::move(item));
    // When encrypted is set, NSFNoteExtractFile and NSFNoteExtractWithCallback require a key
    // matching the note's sealKey.
    note.objects[rrv] = Object(std::move(content), options.encrypted);
    return *this;
}

DocumentBuilder& DocumentBuilder::EmbeddedObject(const std::string& attachName, Bytes content, WORD hostType) {
    AttachmentOptions options;
    options.hostType = hostType;
    // Every option other than hostType keeps its default.
    return Attachment(attachName, std::move(content), options);
}

DocumentBuilder& DocumentBuilder::Links(const std::vector<NoteLink>& links) {
    Get().items.push_back(MakeItem("$Links", EncodeNoteLinks(links), 0));
    return *this;
}

DocumentBuilder& DocumentBuilder::Signature(const std::string& signer, TIMEDATE when, const SignatureOptions& options) {
    // The item name comes from the options, and the signer is stored as LMBCS; ParseSignature
    // reads the layout back.
    Get().items.push_back(MakeItem(options.itemName, EncodeSignature(Utf8ToLmbcs(signer), when, options.verifies), 0));
    return *this;
}

DocumentBuilder& DocumentBuilder::Seal(const std::string& keyName, const std::vector<std::string>& itemNames) {
    // Only items and objects already on the note are affected, so Seal must come after them. With
    // no names, Body and every attachment are sealed. $FILE items never get ITEM_SEAL; naming
    // "$FILE" marks every object encrypted instead.
    Note& note = Get();
    note.sealKey = keyName;
    const std::vector<std::string> names = itemNames.empty() ? std::vector<std::string>{"Body"} : itemNames;
    bool attachments = itemNames.empty();
    for (const auto& n : names)
        if (NamesEqual(n, "$FILE")) attachments = true;
    for (Item& item : note.items)
        for (const auto& n : names)
            if (NamesEqual(item.name, Utf8ToLmbcs(n)) && !NamesEqual(item.name, "$FILE")) item.flags |= ITEM_SEAL;
    if (attachments)
        for (auto& [rrv, obj] : note.objects) obj.encrypted = true;
    return *this;
}

DocumentBuilder& DocumentBuilder::Originator(const ORIGINATORID& oid) {
    Get().oid = oid;
    return *this;
}

DocumentBuilder& DocumentBuilder::Unid(const UNID& unid) {
    // Overwrites the first sizeof(UNID) bytes of the originator ID and leaves its sequence fields
    // as they were.
    std::memcpy(&Get().oid, &unid, sizeof unid);
    return *this;
}

DocumentBuilder& DocumentBuilder::Abstracted() {
    // Only sets the flag; no item is changed.
    Get().flags |= NOTE_FLAG_ABSTRACTED;
    return *this;
}

DocumentBuilder AddNote(Database& db, WORD noteClass) {
    // Ids step by 4 from the database's counter, so consecutive notes differ by 4.
    const NOTEID id = db.nextNoteId;
    db.nextNoteId += 4;
    Note& note = db.notes[id];
    note.id = id;
    note.noteClass = noteClass;
    const TIMEDATE now = NowTimeDate();
    note.modified = now;
    note.addedToFile = now;
    note.oid.File = db.replicaId;
    note.oid.Note = now;
    // Distinct universal IDs even for notes made in the same hundredth of a second.
    note.oid.Note.Innards[0] = (now.Innards[0] + db.nextUnid++ * 7919u) % DWORD(TICKS_IN_DAY);
    note.oid.Sequence = 1;
    note.oid.SequenceTime = now;
    return DocumentBuilder(db, id);
}

// ---- views and folders ----

Collection& ViewBuilder::Get() const { return db_->collections[id_]; }

ViewBuilder& ViewBuilder::Entry(NOTEID document) {
    // Entries keep the order in which they are added.
    Get().push_back(document);
    return *this;
}

ViewBuilder& ViewBuilder::Entries(const std::vector<NOTEID>& documents) {
    // The whole list is appended in order through Edit().
    auto& ids = Get().Edit();
    ids.insert(ids.end(), documents.begin(), documents.end());
    return *this;
}

ViewBuilder& ViewBuilder::Category() {
    // The number comes from the counter in State(), ORed with NOTEID_CATEGORY, so each call adds a
    // new category entry.
    Get().push_back(NOTEID_CATEGORY | State().nextCategory++);
    return *this;
}

ViewBuilder AddView(Database& db, const std::string& utf8Title, bool folder) {
    // $Flags is "F" for a folder and empty for a view.
    DocumentBuilder note = AddNote(db, NOTE_CLASS_VIEW);
    note.Text("$TITLE", utf8Title).Text("$Flags", folder ? "F" : "");
    // Default-constructs an empty collection under the view's note id, so the view exists even
    // before any entries are added.
    db.collections[note.Id()];
    return ViewBuilder(db, note.Id());
}

}  // namespace sim
