/* Item values in canonical form: what NSFItemInfo's value block holds after its type word.
 * The HCL user guide ("Domino Canonical Format") defines it as "Intel 8086 byte ordering with
 * no pad bytes" on every platform, while the toolkit's structures are naturally aligned on
 * 64-bit Windows (global.h sets ODS_NEEDED there): FILEOBJECT is 40 bytes in memory there and
 * 36 in the item. Canonical values are therefore read and written by byte offset here, and the
 * byte-packed 32-bit build checks these offsets against the toolkit's structures. */
#pragma once

#include <notesapi/bytes.h>
#include <notesapi/notesapi.h>

namespace ods {

/* FILEOBJECT (the value of a $FILE item, after the type word); the file name follows it. */
inline constexpr std::size_t kFileObjectType = 0;         /* WORD Header.ObjectType */
inline constexpr std::size_t kFileObjectRrv = 2;          /* DWORD Header.RRV */
inline constexpr std::size_t kFileObjectNameLength = 6;   /* WORD FileNameLength */
inline constexpr std::size_t kFileObjectHostType = 8;     /* WORD HostType */
inline constexpr std::size_t kFileObjectCompression = 10; /* WORD CompressionType */
inline constexpr std::size_t kFileObjectAttributes = 12;  /* WORD FileAttributes */
inline constexpr std::size_t kFileObjectFlags = 14;       /* WORD Flags */
inline constexpr std::size_t kFileObjectSize = 16;        /* DWORD FileSize */
inline constexpr std::size_t kFileObjectCreated = 20;     /* TIMEDATE FileCreated */
inline constexpr std::size_t kFileObjectModified = 28;    /* TIMEDATE FileModified */
inline constexpr std::size_t kFileObjectLength = 36;      /* ODSLength(_FILEOBJECT) */

/* CD records begin with a BSIG (BYTE signature, BYTE length), a WSIG (WORD signature with
 * 0xFF as its high byte, WORD length) or an LSIG (WORD signature with 0x00 as its high byte,
 * DWORD length): the second byte tells which (editods.h, "CD record headers"). Each length
 * counts the header; a record of odd length is followed by a pad byte. */
inline constexpr std::size_t kBsigLength = 2;
inline constexpr std::size_t kWsigLength = 4;
inline constexpr std::size_t kLsigLength = 6;

/* A CDTEXT is its WSIG and FONTID, and its text run follows. */
inline constexpr std::size_t kCdTextLength = 8;

/* CDGRAPHIC (LSIG): starts a picture; DestSize RECTSIZE, CropSize RECTSIZE, CropOffset CROPRECT,
 * fResize WORD, Version BYTE, bFlags BYTE, wReserved WORD. The picture's records follow it. */
inline constexpr std::size_t kCdGraphicDestWidth = 6;   /* WORD, twips or pixels */
inline constexpr std::size_t kCdGraphicDestHeight = 8;  /* WORD */
inline constexpr std::size_t kCdGraphicLength = 28;

/* CDIMAGEHEADER (LSIG): a GIF, JPEG, BMP or PNG picture whose file is cut into CDIMAGESEGMENTs. */
inline constexpr std::size_t kCdImageType = 6;       /* WORD, CDIMAGETYPE_xxx */
inline constexpr std::size_t kCdImageWidth = 8;      /* WORD */
inline constexpr std::size_t kCdImageHeight = 10;    /* WORD */
inline constexpr std::size_t kCdImageDataSize = 12;  /* DWORD, the file's length */
inline constexpr std::size_t kCdImageSegCount = 16;  /* DWORD */
inline constexpr std::size_t kCdImageFlags = 20;     /* DWORD */
inline constexpr std::size_t kCdImageReserved = 24;  /* DWORD */
inline constexpr std::size_t kCdImageHeaderLength = 28;

/* CDIMAGEHEADER2 (BSIG 82): since Notes 9 a PNG is stored behind a CDIMAGEHEADER typed as a
 * BMP with DataSize and SegCount 0, which older clients cannot show; this record, right after
 * it, gives the real type, the file's length and its number of segments (domino-jnx,
 * RichTextUtil.writeImageRecords and CDImageHeader2). Flags DWORD and Reserved DWORD follow. */
inline constexpr std::size_t kCdImage2Type = 2;     /* WORD, CDIMAGETYPE_xxx */
inline constexpr std::size_t kCdImage2DataSize = 4; /* DWORD */
inline constexpr std::size_t kCdImage2SegCount = 8; /* DWORD */
inline constexpr std::size_t kCdImageHeader2Length = 20;

/* CDIMAGESEGMENT (LSIG): DataSize WORD (the file's bytes in this segment), SegSize WORD (DataSize
 * rounded up to even); the bytes follow. Segments hold at most 10250 bytes. */
inline constexpr std::size_t kCdImageSegmentDataSize = 6;
inline constexpr std::size_t kCdImageSegmentSegSize = 8;
inline constexpr std::size_t kCdImageSegmentLength = 10;
inline constexpr std::size_t kImageSegmentMaxBytes = 10250;

/* CDHOTSPOTBEGIN (WSIG; signature HOTSPOTBEGIN, V4HOTSPOTBEGIN or V5HOTSPOTBEGIN): Type WORD,
 * Flags DWORD, DataLength WORD; DataLength bytes follow. A URL link (HOTSPOTREC_TYPE_HOTLINK with
 * HOTSPOTREC_RUNFLAG_INOTES) holds the URL as a NUL-terminated string; a file hotspot
 * (HOTSPOTREC_TYPE_FILE) the attachment's unique name then its original name, each NUL-terminated. */
inline constexpr std::size_t kCdHotspotType = 4;
inline constexpr std::size_t kCdHotspotFlags = 6;
inline constexpr std::size_t kCdHotspotDataLength = 10;
inline constexpr std::size_t kCdHotspotBeginLength = 12;

/* CDTABLELABEL (WSIG): Label char[128], the text of a tab (tabbed tables) or of a row's
 * caption, NUL-terminated unless it fills the array; Reserved WORD[3] and Flags WORD follow
 * (editods.h). */
inline constexpr std::size_t kCdTableLabelText = 4;
inline constexpr std::size_t kCdTableLabelTextLength = 128;

/* CDRESOURCE (WSIG; signature HREF in rich text): Flags DWORD, Type WORD, ResourceClass WORD,
 * Length1 WORD, ServerHintLength WORD, FileHintLength WORD, Reserved BYTE[8]; the server hint,
 * the file hint and the data of its type follow. A picture from an image resource of the
 * database is a CDGRAPHIC followed by one of Type NAMEDELEMENT and class SHAREDIMAGE, whose data
 * is the replica ID (TIMEDATE, 0 for the database itself) and the resource's name of Length1
 * bytes (a form's $BackgroundR5 in domino-jnx's form-othertype.xml; domino-jnx CDResource). */
inline constexpr std::size_t kCdResourceFlags = 4;
inline constexpr std::size_t kCdResourceType = 8;
inline constexpr std::size_t kCdResourceClass = 10;
inline constexpr std::size_t kCdResourceLength1 = 12;
inline constexpr std::size_t kCdResourceServerHintLength = 14;
inline constexpr std::size_t kCdResourceFileHintLength = 16;
inline constexpr std::size_t kCdResourceLength = 26;
inline constexpr unsigned kCdResourceTypeNamedElement = 3;
inline constexpr unsigned kCdResourceClassSharedImage = 19;

/* CDLINK2 (WSIG): LinkID WORD, the index of the link in the note's $Links item; the display
 * comment follows. CDLINKEXPORT2 (WSIG): NOTELINK (TIMEDATE replica ID, UNID view, UNID note);
 * the display comment follows. */
inline constexpr std::size_t kCdLink2LinkId = 4;
inline constexpr std::size_t kCdLink2Length = 6;
inline constexpr std::size_t kCdLinkExport2NoteLink = 4;
inline constexpr std::size_t kNoteLinkLength = 40;
inline constexpr std::size_t kCdLinkExport2Length = 44;

/* CDBEGINRECORD / CDENDRECORD (BSIG): Version WORD, Signature WORD (the record the pair frames). */
inline constexpr std::size_t kCdBeginEndVersion = 2;
inline constexpr std::size_t kCdBeginEndSignature = 4;
inline constexpr std::size_t kCdBeginEndLength = 6;

/* CDPRETABLEBEGIN (WSIG): Flags DWORD, Rows BYTE, Columns BYTE, ColumnSizingBits1/2 DWORD,
 * ViewerType BYTE, Spare BYTE, MinRowHeight WORD, Spares WORD, StyleColor1/2 DWORD,
 * InnerBorderColor COLOR_VALUE (6), NameLength, ImagePacketLength, RowLabelDataLength WORD. */
inline constexpr std::size_t kCdPreTableFlags = 4;
inline constexpr std::size_t kCdPreTableRows = 8;
inline constexpr std::size_t kCdPreTableColumns = 9;
inline constexpr std::size_t kCdPreTableBeginLength = 44;

/* CDTABLEBEGIN (BSIG): LeftMargin, HorizInterCellSpace, VertInterCellSpace,
 * V4HorizInterCellSpace, V4VertInterCellSpace, Flags (CDTABLE_xxx), each a WORD. */
inline constexpr std::size_t kCdTableLeftMargin = 2;
inline constexpr std::size_t kCdTableFlags = 12;
inline constexpr std::size_t kCdTableBeginLength = 14;

/* CDTABLECELL (BSIG): Row BYTE, Column BYTE (both 0 based), LeftMargin, RightMargin,
 * FractionalWidth WORD, Border BYTE, Flags BYTE, v42Border WORD, RowSpan BYTE, ColumnSpan BYTE,
 * BackgroundColor WORD. The cell's paragraphs follow it. */
inline constexpr std::size_t kCdTableCellRow = 2;
inline constexpr std::size_t kCdTableCellColumn = 3;
inline constexpr std::size_t kCdTableCellLeftMargin = 4;
inline constexpr std::size_t kCdTableCellRightMargin = 6;
inline constexpr std::size_t kCdTableCellWidth = 8;
inline constexpr std::size_t kCdTableCellRowSpan = 14;
inline constexpr std::size_t kCdTableCellColumnSpan = 15;
inline constexpr std::size_t kCdTableCellLength = 18;

/* CDTABLEEND (BSIG): Spare DWORD. */
inline constexpr std::size_t kCdTableEndLength = 6;

/* CDOLEBEGIN (WSIG): Version WORD, Flags DWORD (OLEREC_FLAG_xxx), ClipFormat WORD,
 * AttachNameLength, ClassNameLength, TemplateNameLength WORD; the attachment's name (the $FILE
 * that holds the object), then the class name and template name follow, unterminated.
 * CDOLEEND (WSIG): Flags DWORD. */
inline constexpr std::size_t kCdOleVersion = 4;
inline constexpr std::size_t kCdOleFlags = 6;
inline constexpr std::size_t kCdOleClipFormat = 10;
inline constexpr std::size_t kCdOleAttachNameLength = 12;
inline constexpr std::size_t kCdOleClassNameLength = 14;
inline constexpr std::size_t kCdOleTemplateNameLength = 16;
inline constexpr std::size_t kCdOleBeginLength = 18;
inline constexpr std::size_t kCdOleEndLength = 8;

/* CDBITMAPHEADER (LSIG): Dest and Crop RECTSIZE, Flags, wReserved WORD, lReserved DWORD,
 * Width, Height, BitsPerPixel, SamplesPerPixel, BitsPerSample, SegmentCount, ColorCount,
 * PatternCount WORD. */
inline constexpr std::size_t kCdBitmapWidth = 22;
inline constexpr std::size_t kCdBitmapHeight = 24;
inline constexpr std::size_t kCdBitmapSegmentCount = 32;
inline constexpr std::size_t kCdBitmapHeaderLength = 38;

/* MIME_PART (mimeods.h, Data-MIME_PART.md): wVersion WORD, dwFlags DWORD, cPartType BYTE, cSpare
 * BYTE, wByteCount WORD (the boundary, headers and body that follow, not what a DB object holds),
 * wBoundaryLen WORD, wHeadersLen WORD, wSpare WORD, dwSpare DWORD. */
inline constexpr std::size_t kMimePartVersion = 0;
inline constexpr std::size_t kMimePartFlags = 2;
inline constexpr std::size_t kMimePartType = 6;
inline constexpr std::size_t kMimePartByteCount = 8;
inline constexpr std::size_t kMimePartBoundaryLength = 10;
inline constexpr std::size_t kMimePartHeadersLength = 12;
inline constexpr std::size_t kMimePartLength = 20;

#if NOTESAPI_BYTE_PACKED
static_assert(offsetof(FILEOBJECT, Header.RRV) == kFileObjectRrv &&
                  offsetof(FILEOBJECT, FileNameLength) == kFileObjectNameLength &&
                  offsetof(FILEOBJECT, HostType) == kFileObjectHostType &&
                  offsetof(FILEOBJECT, CompressionType) == kFileObjectCompression &&
                  offsetof(FILEOBJECT, FileAttributes) == kFileObjectAttributes &&
                  offsetof(FILEOBJECT, Flags) == kFileObjectFlags &&
                  offsetof(FILEOBJECT, FileSize) == kFileObjectSize &&
                  offsetof(FILEOBJECT, FileCreated) == kFileObjectCreated &&
                  offsetof(FILEOBJECT, FileModified) == kFileObjectModified && sizeof(FILEOBJECT) == kFileObjectLength,
              "the canonical FILEOBJECT is the byte-packed toolkit structure");
#endif
static_assert(sizeof(CDTEXT) == kCdTextLength, "CDTEXT has no padding on any platform");

inline TIMEDATE GetTimeDate(const void* data, std::size_t at) {
    return TIMEDATE{{notesbytes::GetU32(data, at), notesbytes::GetU32(data, at + 4)}};
}
inline void PutTimeDate(void* data, std::size_t at, const TIMEDATE& value) {
    notesbytes::PutU32(data, at, value.Innards[0]);
    notesbytes::PutU32(data, at + 4, value.Innards[1]);
}

/* A canonical FILEOBJECT (kFileObjectLength bytes at `data`) into the host's structure. */
inline FILEOBJECT ReadFileObject(const void* data) {
    using namespace notesbytes;
    FILEOBJECT object{};
    object.Header.ObjectType = GetU16(data, kFileObjectType);
    object.Header.RRV = GetU32(data, kFileObjectRrv);
    object.FileNameLength = GetU16(data, kFileObjectNameLength);
    object.HostType = GetU16(data, kFileObjectHostType);
    object.CompressionType = GetU16(data, kFileObjectCompression);
    object.FileAttributes = GetU16(data, kFileObjectAttributes);
    object.Flags = GetU16(data, kFileObjectFlags);
    object.FileSize = GetU32(data, kFileObjectSize);
    object.FileCreated = GetTimeDate(data, kFileObjectCreated);
    object.FileModified = GetTimeDate(data, kFileObjectModified);
    return object;
}

/* The host's structure as a canonical FILEOBJECT (kFileObjectLength bytes at `data`). */
inline void WriteFileObject(void* data, const FILEOBJECT& object) {
    using namespace notesbytes;
    PutU16(data, kFileObjectType, object.Header.ObjectType);
    PutU32(data, kFileObjectRrv, object.Header.RRV);
    PutU16(data, kFileObjectNameLength, object.FileNameLength);
    PutU16(data, kFileObjectHostType, object.HostType);
    PutU16(data, kFileObjectCompression, object.CompressionType);
    PutU16(data, kFileObjectAttributes, object.FileAttributes);
    PutU16(data, kFileObjectFlags, object.Flags);
    PutU32(data, kFileObjectSize, object.FileSize);
    PutTimeDate(data, kFileObjectCreated, object.FileCreated);
    PutTimeDate(data, kFileObjectModified, object.FileModified);
}

} /* namespace ods */
