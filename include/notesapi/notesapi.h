// Declarations of the Notes C API functions, types and constants that Stowline uses.
// Binary-compatible with nnotes.dll on 32-bit and on 64-bit Windows:
//  - 32-bit: __stdcall and byte-packed structures;
//  - 64-bit: the platform's one calling convention and naturally aligned structures
//    (notesapi/layout.h says why).
// Both: 16-bit STATUS/WORD/HCOLLECTION, 4-byte BOOL, and 4-byte Domino handles (DHANDLE):
// "Domino handles are 32bit on domino 32 and 64 platforms" (porting guide; global.h types
// DHANDLE as unsigned int under ND64 with HANDLE_IS_32BITS).
// The 64-bit Linux build of the stand-in and the add-in takes the 64-bit layout, so that the
// Linux tests run on the structures a 64-bit client uses.
// Item values (CD records, $FILE objects) are stored in canonical form, byte-packed on every
// platform; they are read and written through notesapi/ods.h, never through these structures.
#ifndef NOTESAPI_NOTESAPI_H
#define NOTESAPI_NOTESAPI_H

#include <stddef.h>
#include <stdint.h>

#include <notesapi/layout.h>

#if defined(_WIN32) && !defined(_WIN64)
#define LNPUBLIC __stdcall
#define LNCALLBACK __stdcall
#else
#define LNPUBLIC
#define LNCALLBACK
#endif

#ifdef __cplusplus
#define NOTESAPI_EXTERN extern "C"
#else
#define NOTESAPI_EXTERN extern
#endif

// The stand-in's nnotes.dll exports these; the add-in imports them.
#if defined(NOTESAPI_BUILDING_DLL)
#define NOTESAPI_FN NOTESAPI_EXTERN __declspec(dllexport)
#else
#define NOTESAPI_FN NOTESAPI_EXTERN
#endif

#if NOTESAPI_BYTE_PACKED
#pragma pack(push, 1)
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint16_t STATUS;
typedef int32_t BOOL;      // the Windows BOOL: 4 bytes
typedef uint32_t DHANDLE;  // 4 bytes on 32-bit Windows; kept 4 bytes everywhere
typedef DHANDLE MEMHANDLE;
typedef DHANDLE DBHANDLE;
typedef DHANDLE NOTEHANDLE;
typedef uint32_t NOTEID;
typedef uint16_t HCOLLECTION;
typedef uint16_t BLOCK;
typedef uint32_t FONTID;
typedef uint16_t NAMRESULT;
typedef double NUMBER;
typedef void* HMODULE_NOTES;  // a Windows HMODULE: pointer-sized (8 bytes on x64); only ever NULL from the add-in

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define NULLHANDLE ((DHANDLE)0)
#define NOERROR 0

typedef struct {
    DHANDLE pool;
    BLOCK block;
} BLOCKID;

typedef struct {
    DWORD Innards[2];
} TIMEDATE;

typedef TIMEDATE DBID;

typedef struct {
    TIMEDATE Lower;
    TIMEDATE Upper;
} TIMEDATE_PAIR;

typedef struct {
    DBID File;
    TIMEDATE Note;
} UNIVERSALNOTEID;
typedef UNIVERSALNOTEID UNID;

typedef struct {
    DBID File;
    TIMEDATE Note;
    DWORD Sequence;
    TIMEDATE SequenceTime;
} ORIGINATORID;
typedef ORIGINATORID OID;

typedef struct {
    int year;
    int month;
    int day;
    int weekday;
    int hour;
    int minute;
    int second;
    int hundredth;
    int dst;
    int zone;
    TIMEDATE GM;
} TIME;

typedef struct {
    BYTE Byte1;
    WORD Word1;
    BYTE Text[16];
} ENCRYPTION_KEY;

typedef struct {
    WORD ObjectType;
    DWORD RRV;
} OBJECT_DESCRIPTOR;

typedef struct {
    OBJECT_DESCRIPTOR Header;
    WORD FileNameLength;
    WORD HostType;
    WORD CompressionType;
    WORD FileAttributes;
    WORD Flags;
    DWORD FileSize;
    TIMEDATE FileCreated;
    TIMEDATE FileModified;
    // the file name (LMBCS, not terminated) follows
} FILEOBJECT;

#define MAXTUMBLERLEVELS 32
typedef struct {
    WORD Level;
    BYTE MinLevel;
    BYTE MaxLevel;
    DWORD Tumbler[MAXTUMBLERLEVELS];
} COLLECTIONPOSITION;

typedef struct {
    WORD ListEntries;
} LIST;

typedef struct {
    WORD ListEntries;
    WORD RangeEntries;
} RANGE;

typedef struct {
    BYTE Signature;
    BYTE Length;
} BSIG;

typedef struct {
    WORD Signature;
    WORD Length;
} WSIG;

typedef struct {
    WORD Signature;
    DWORD Length;
} LSIG;

typedef struct {
    BSIG Header;
} CDPARAGRAPH;

typedef struct {
    WSIG Header;
    FONTID FontID;
    // the LMBCS text run follows
} CDTEXT;

typedef struct {
    BYTE Date;
    BYTE Time;
    BYTE Zone;
    BYTE Structure;
} TFMT;

#if NOTESAPI_BYTE_PACKED
#pragma pack(pop)
#endif

#ifdef __cplusplus
// The sizes and offsets of the toolkit's own layout for each build: the 32-bit figures are those
// of the byte-packed headers, the 64-bit ones those of the same headers compiled for x64 with
// natural alignment (record layouts of the 11.0.1 toolkit headers under the defines of the
// samples' 64-bit make environment: -DNT -DW32 -DW64 -DND64 -D_AMD64_).
// A structure passed by value (BLOCKID, TIMEDATE) must keep exactly this size.
#if NOTESAPI_BYTE_PACKED
static_assert(sizeof(BLOCKID) == 6 && offsetof(BLOCKID, block) == 4, "BLOCKID");
static_assert(sizeof(ENCRYPTION_KEY) == 19 && offsetof(ENCRYPTION_KEY, Text) == 3, "ENCRYPTION_KEY");
static_assert(sizeof(OBJECT_DESCRIPTOR) == 6, "OBJECT_DESCRIPTOR");
static_assert(sizeof(FILEOBJECT) == 36, "FILEOBJECT");
static_assert(offsetof(FILEOBJECT, FileNameLength) == 6 && offsetof(FILEOBJECT, HostType) == 8 &&
                  offsetof(FILEOBJECT, FileSize) == 16 && offsetof(FILEOBJECT, FileCreated) == 20,
              "FILEOBJECT");
static_assert(sizeof(LSIG) == 6, "LSIG");
#else
static_assert(sizeof(BLOCKID) == 8 && offsetof(BLOCKID, block) == 4, "BLOCKID");
static_assert(sizeof(ENCRYPTION_KEY) == 20 && offsetof(ENCRYPTION_KEY, Word1) == 2 &&
                  offsetof(ENCRYPTION_KEY, Text) == 4,
              "ENCRYPTION_KEY");
static_assert(sizeof(OBJECT_DESCRIPTOR) == 8, "OBJECT_DESCRIPTOR");
static_assert(sizeof(FILEOBJECT) == 40, "FILEOBJECT");
static_assert(offsetof(FILEOBJECT, FileNameLength) == 8 && offsetof(FILEOBJECT, HostType) == 10 &&
                  offsetof(FILEOBJECT, FileSize) == 20 && offsetof(FILEOBJECT, FileCreated) == 24,
              "FILEOBJECT");
static_assert(sizeof(LSIG) == 8, "LSIG");
#endif
static_assert(sizeof(TIMEDATE) == 8, "TIMEDATE");
static_assert(sizeof(UNID) == 16, "UNID");
static_assert(sizeof(ORIGINATORID) == 28, "ORIGINATORID");
static_assert(sizeof(TIME) == 48, "TIME");
static_assert(offsetof(TIME, GM) == 40, "TIME.GM");
static_assert(sizeof(COLLECTIONPOSITION) == 132 && offsetof(COLLECTIONPOSITION, Tumbler) == 4, "COLLECTIONPOSITION");
static_assert(sizeof(CDTEXT) == 8, "CDTEXT");
static_assert(sizeof(CDPARAGRAPH) == 2, "CDPARAGRAPH");
static_assert(sizeof(WSIG) == 4 && sizeof(BSIG) == 2, "SIG");
static_assert(sizeof(STATUS) == 2 && sizeof(WORD) == 2 && sizeof(HCOLLECTION) == 2, "16-bit");
static_assert(sizeof(BOOL) == 4 && sizeof(DHANDLE) == 4, "32-bit");
#endif

// ---- status ----
#define ERR_MASK 0x3FFF
#define ERR(x) ((STATUS)((x)&ERR_MASK))
#define STS_DISPLAYED 0x8000
#define STS_REMOTE 0x4000
#define PKG_OS 0x0100
#define PKG_NSF 0x0200
#define PKG_NIF 0x0300
#define PKG_MISC 0x0400
#define PKG_ODS 0x0600
#define ERR_ITEM_NOT_FOUND 0x0222
#define ERR_NOTE_DELETED 0x0225
#define ERR_INVALID_NOTE 0x0227
#define ERR_NO_MODIFIED_NOTES 0x023C
#define ERR_NOACCESS 0x0246
#define ERR_NOTE_NOT_SIGNED 0x0259
#define ERR_NOTE_NOT_SEALED 0x0262
#define ERR_NOT_FOUND 0x0404
#define ERR_DATATYPE 0x0602
#define ERR_ODS_ENUM_COMPLETE 0x0604
// PKG_BSAFE4 + 1: NSFNoteDecrypt asked for the attachment key of a note sealed with a key an
// ENCRYPTION_KEY cannot describe (AES, Notes 8.0.1 and later).
#define ERR_BSAFE_UNSUPPORTED_CRYPTO_OP 0x0E61

// ---- item types ----
#define TYPE_INVALID_OR_UNKNOWN 0x0000
#define TYPE_COMPOSITE 0x0001
#define TYPE_COLLATION 0x0002
#define TYPE_OBJECT 0x0003
#define TYPE_NOTEREF_LIST 0x0004
#define TYPE_VIEW_FORMAT 0x0005
#define TYPE_ICON 0x0006
#define TYPE_NOTELINK_LIST 0x0007
#define TYPE_SIGNATURE 0x0008
#define TYPE_SEAL 0x0009
#define TYPE_SEALDATA 0x000A
#define TYPE_SEAL_LIST 0x000B
#define TYPE_HIGHLIGHTS 0x000C
#define TYPE_USERDATA 0x000E
#define TYPE_QUERY 0x000F
#define TYPE_ACTION 0x0010
#define TYPE_ASSISTANT_INFO 0x0011
#define TYPE_LSOBJECT 0x0014
#define TYPE_HTML 0x0015
#define TYPE_CALENDAR_FORMAT 0x0018
#define TYPE_MIME_PART 0x0019
#define TYPE_ERROR 0x0100
#define TYPE_UNAVAILABLE 0x0200
#define TYPE_NUMBER 0x0300
#define TYPE_NUMBER_RANGE 0x0301
#define TYPE_TIME 0x0400
#define TYPE_TIME_RANGE 0x0401
#define TYPE_TEXT 0x0500
#define TYPE_TEXT_LIST 0x0501
#define TYPE_RFC822_TEXT 0x0502
#define TYPE_FORMULA 0x0600
#define TYPE_USERID 0x0700
#define CLASS_MASK 0xFF00

// ---- note classes ----
#define NOTE_CLASS_DOCUMENT 0x0001
#define NOTE_CLASS_DATA NOTE_CLASS_DOCUMENT
#define NOTE_CLASS_INFO 0x0002
#define NOTE_CLASS_FORM 0x0004
#define NOTE_CLASS_VIEW 0x0008
#define NOTE_CLASS_ICON 0x0010
#define NOTE_CLASS_DESIGN 0x0020
#define NOTE_CLASS_ACL 0x0040
#define NOTE_CLASS_HELP_INDEX 0x0080
#define NOTE_CLASS_HELP 0x0100
#define NOTE_CLASS_FILTER 0x0200
#define NOTE_CLASS_FIELD 0x0400
#define NOTE_CLASS_REPLFORMULA 0x0800
#define NOTE_CLASS_PRIVATE 0x1000
#define NOTE_CLASS_DEFAULT 0x8000
#define NOTE_CLASS_ALL 0x7FFF
#define NOTE_CLASS_ALLNONDATA 0x7FFE

// ---- NSFNoteGetInfo selectors ----
#define _NOTE_DB 0
#define _NOTE_ID 1
#define _NOTE_OID 2
#define _NOTE_CLASS 3
#define _NOTE_MODIFIED 4
#define _NOTE_FLAGS 7
#define _NOTE_ACCESSED 8
#define _NOTE_PARENT_NOTEID 10
#define _NOTE_ADDED_TO_FILE 13
// _NOTE_FLAGS bits (nsfnote.h, NOTE_FLAG_xxx): ABSTRACTED marks a note a replica holds truncated,
// as "Truncate large documents and remove attachments" leaves it.
#define NOTE_FLAG_READONLY 0x0001
#define NOTE_FLAG_ABSTRACTED 0x0002

// ---- note open / update flags ----
#define OPEN_SUMMARY 0x0001
#define OPEN_NOVERIFYDEFAULT 0x0002
#define OPEN_EXPAND 0x0004
#define OPEN_NOOBJECTS 0x0008
// NSFNoteOpenExt only (a DWORD): keep MIME parts as TYPE_MIME_PART instead of converting them.
#define OPEN_RAW_MIME_PART 0x02000000UL
// NSFNoteOpenExt only: keep TYPE_RFC822_TEXT items as they are instead of converting them to
// TYPE_TEXT/TYPE_TIME (nsfnote.h).
#define OPEN_RAW_RFC822_TEXT 0x01000000UL
// NSFNoteDecrypt: decrypt the attachments in the open note, so that no key is needed to extract them.
#define DECRYPT_ATTACHMENTS_IN_PLACE 0x0001
// ---- MIME parts (mimeods.h; Data-MIME_PART.md, MIMEGetEntityPartFlags.md) ----
// A TYPE_MIME_PART value is a MIME_PART (canonical layout in ods.h) followed by wByteCount bytes:
// the boundary (wBoundaryLen), the headers (wHeadersLen), then the body, or the name of the
// $FILE that holds the body when MIME_PART_BODY_IN_DBOBJECT is set.
#define MIME_PART_VERSION 2
#define MIME_PART_HAS_BOUNDARY 0x00000001UL      // a child of a multipart entity
#define MIME_PART_HAS_HEADERS 0x00000002UL       // e.g. Content-Type
#define MIME_PART_BODY_IN_DBOBJECT 0x00000004UL  // the body is stored in a file attachment
#define MIME_PART_SHARED_DBOBJECT 0x00000008UL   // only with BODY_IN_DBOBJECT: another part refers to it too
#define MIME_PART_SKIP_FOR_CONVERSION 0x00000010UL
// cPartType (MIMEPARTTYPE)
#define MIME_PART_PROLOG 1
#define MIME_PART_BODY 2
#define MIME_PART_EPILOG 3
#define MIME_PART_RETRIEVE_INFO 4
#define MIME_PART_MESSAGE 5

#define UPDATE_FORCE 0x0001
#define UPDATE_NOSTUB 0x0200

// ---- objects and host types ----
#define OBJECT_FILE 0
#define HOST_MSDOS 0x0000
#define HOST_OLE 0x0100
#define HOST_MAC 0x0200
#define HOST_UNKNOWN 0x0300
#define HOST_HPFS 0x0400
#define HOST_OLELIB 0x0500
#define HOST_BYTEARRAY_EXT 0x0600
#define HOST_BYTEARRAY_PAGE 0x0700
#define HOST_CDSTORAGE 0x0800
#define HOST_STREAM 0x0900
#define HOST_LINK 0x0A00
#define HOST_MASK 0x0F00
#define COMPRESS_NONE 0

// ---- composite data ----
#define BYTERECORDLENGTH 0x0000
#define WORDRECORDLENGTH 0xFF00
#define LONGRECORDLENGTH 0x0000
#define SIG_CD_PARAGRAPH (129 | BYTERECORDLENGTH)
#define SIG_CD_TEXT (133 | WORDRECORDLENGTH)
#define SIG_CD_PABDEFINITION (130 | WORDRECORDLENGTH)
#define SIG_CD_PABREFERENCE (131 | BYTERECORDLENGTH)
// The other records mail bodies hold (editods.h; the values as the toolkit and J NotesConstants
// give them). A BSIG record reaches an EnumCompositeBuffer callback as its low byte alone.
#define SIG_CD_IMAGESEGMENT (124 | LONGRECORDLENGTH)
#define SIG_CD_IMAGEHEADER (125 | LONGRECORDLENGTH)
#define SIG_CD_V5HOTSPOTBEGIN (126 | WORDRECORDLENGTH)
#define SIG_CD_V5HOTSPOTEND (127 | BYTERECORDLENGTH)
#define SIG_CD_TEXTPROPERTY (128 | WORDRECORDLENGTH)
#define SIG_CD_FIELD (138 | WORDRECORDLENGTH)
#define SIG_CD_FONTTABLE (139 | WORDRECORDLENGTH)
#define SIG_CD_LINK (140 | BYTERECORDLENGTH)
#define SIG_CD_LINKEXPORT (141 | BYTERECORDLENGTH)
#define SIG_CD_HEADER (142 | WORDRECORDLENGTH)
#define SIG_CD_LINK2 (145 | WORDRECORDLENGTH)
#define SIG_CD_LINKEXPORT2 (146 | WORDRECORDLENGTH)
#define SIG_CD_BITMAPHEADER (149 | LONGRECORDLENGTH)
#define SIG_CD_BITMAPSEGMENT (150 | LONGRECORDLENGTH)
#define SIG_CD_COLORTABLE (151 | LONGRECORDLENGTH)
#define SIG_CD_PATTERNTABLE (152 | LONGRECORDLENGTH)
#define SIG_CD_GRAPHIC (153 | LONGRECORDLENGTH)
#define SIG_CD_PMMETASEG (154 | LONGRECORDLENGTH)
#define SIG_CD_WINMETASEG (155 | LONGRECORDLENGTH)
#define SIG_CD_MACMETASEG (156 | LONGRECORDLENGTH)
#define SIG_CD_CGMMETA (157 | LONGRECORDLENGTH)
#define SIG_CD_PMMETAHEADER (158 | LONGRECORDLENGTH)
#define SIG_CD_WINMETAHEADER (159 | LONGRECORDLENGTH)
#define SIG_CD_MACMETAHEADER (160 | LONGRECORDLENGTH)
#define SIG_CD_TABLEBEGIN (163 | BYTERECORDLENGTH)
#define SIG_CD_TABLECELL (164 | BYTERECORDLENGTH)
#define SIG_CD_TABLEEND (165 | BYTERECORDLENGTH)
#define SIG_CD_STYLENAME (166 | BYTERECORDLENGTH)
#define SIG_CD_OLEBEGIN (167 | WORDRECORDLENGTH)
#define SIG_CD_OLEEND (168 | WORDRECORDLENGTH)
#define SIG_CD_HOTSPOTBEGIN (169 | WORDRECORDLENGTH)
#define SIG_CD_HOTSPOTEND (170 | BYTERECORDLENGTH)
#define SIG_CD_V4HOTSPOTBEGIN (173 | WORDRECORDLENGTH)
#define SIG_CD_V4HOTSPOTEND (174 | BYTERECORDLENGTH)
#define SIG_CD_EXT_FIELD (176 | WORDRECORDLENGTH)
#define SIG_CD_PABHIDE (187 | WORDRECORDLENGTH)
#define SIG_CD_OLEOBJINFO (193 | WORDRECORDLENGTH)
#define SIG_CD_TEXTEFFECT (195 | WORDRECORDLENGTH)
#define SIG_CD_HORIZONTALRULE (201 | WORDRECORDLENGTH)
#define SIG_CD_ALTTEXT (202 | WORDRECORDLENGTH)
#define SIG_CD_ANCHOR (203 | WORDRECORDLENGTH)
#define SIG_CD_NESTEDTABLEBEGIN (207 | BYTERECORDLENGTH)
#define SIG_CD_NESTEDTABLECELL (208 | BYTERECORDLENGTH)
#define SIG_CD_NESTEDTABLEEND (209 | BYTERECORDLENGTH)
#define SIG_CD_COLOR (210 | BYTERECORDLENGTH)
#define SIG_CD_TABLECELL_COLOR (211 | BYTERECORDLENGTH)
#define SIG_CD_BEGIN (221 | BYTERECORDLENGTH)
#define SIG_CD_END (222 | BYTERECORDLENGTH)
#define SIG_CD_VERTICALALIGN (223 | BYTERECORDLENGTH)
#define SIG_CD_TABLEROWHEIGHT (226 | BYTERECORDLENGTH)
#define SIG_CD_TABLELABEL (227 | WORDRECORDLENGTH)
#define SIG_CD_PRETABLEBEGIN (251 | WORDRECORDLENGTH)
#define SIG_CD_BORDERINFO (252 | WORDRECORDLENGTH)
#define SIG_CD_EXT2_FIELD (254 | WORDRECORDLENGTH)
#define SIG_CD_IMAGEHEADER2 (82 | BYTERECORDLENGTH)
#define SIG_CD_TABLEDATAEXTENSION (92 | WORDRECORDLENGTH)
#define SIG_CD_FILESEGMENT (96 | LONGRECORDLENGTH)
#define SIG_CD_FILEHEADER (97 | LONGRECORDLENGTH)
#define SIG_CD_DATAFLAGS (98 | BYTERECORDLENGTH)
#define SIG_CD_LARGE_PARAGRAPH (104 | WORDRECORDLENGTH)
#define SIG_CD_SPAN_END (110 | BYTERECORDLENGTH)
#define SIG_CD_SPAN_BEGIN (111 | BYTERECORDLENGTH)
#define SIG_CD_TEXTPROPERTIESTABLE (112 | WORDRECORDLENGTH)
#define SIG_CD_BACKGROUNDCOLOR (114 | BYTERECORDLENGTH)
#define SIG_CD_LINKCOLORS (119 | WORDRECORDLENGTH)
#define SIG_CD_HREF (246 | WORDRECORDLENGTH)

// CDIMAGEHEADER ImageType (editods.h, CDIMAGETYPE_xxx)
#define CDIMAGETYPE_GIF 1
#define CDIMAGETYPE_JPEG 2
#define CDIMAGETYPE_BMP 3
#define CDIMAGETYPE_PNG 4

// CDHOTSPOTBEGIN Type and Flags (editods.h, HOTSPOTREC_TYPE_xxx, HOTSPOTREC_RUNFLAG_xxx)
#define HOTSPOTREC_TYPE_POPUP 1
#define HOTSPOTREC_TYPE_HOTREGION 2
#define HOTSPOTREC_TYPE_BUTTON 3
#define HOTSPOTREC_TYPE_FILE 4
#define HOTSPOTREC_TYPE_SECTION 7
#define HOTSPOTREC_TYPE_ANY 8
#define HOTSPOTREC_TYPE_HOTLINK 11
#define HOTSPOTREC_TYPE_BUNDLE 12
#define HOTSPOTREC_TYPE_V4_SECTION 13
#define HOTSPOTREC_TYPE_SUBFORM 14
#define HOTSPOTREC_TYPE_ACTIVEOBJECT 15
#define HOTSPOTREC_TYPE_OLERICHTEXT 18
#define HOTSPOTREC_TYPE_EMBEDDEDVIEW 19
#define HOTSPOTREC_TYPE_EMBEDDEDFPANE 20
#define HOTSPOTREC_TYPE_EMBEDDEDNAV 21
#define HOTSPOTREC_TYPE_MOUSEOVER 22
#define HOTSPOTREC_TYPE_FILEUPLOAD 24
#define HOTSPOTREC_TYPE_EMBEDDEDOUTLINE 27
#define HOTSPOTREC_TYPE_EMBEDDEDCTL 28
#define HOTSPOTREC_TYPE_EMBEDDEDCALENDARCTL 30
#define HOTSPOTREC_TYPE_EMBEDDEDSCHEDCTL 31
#define HOTSPOTREC_TYPE_RCLINK 32
#define HOTSPOTREC_TYPE_EMBEDDEDEDITCTL 34
#define HOTSPOTREC_TYPE_CONTACTLISTCTL 36
#define HOTSPOTREC_RUNFLAG_BEGIN 0x00000001UL
#define HOTSPOTREC_RUNFLAG_END 0x00000002UL
#define HOTSPOTREC_RUNFLAG_NOBORDER 0x00000008UL
#define HOTSPOTREC_RUNFLAG_FORMULA 0x00000010UL
#define HOTSPOTREC_RUNFLAG_INOTES 0x00001000UL
#define HOTSPOTREC_RUNFLAG_INOTES_AUTO 0x00004000UL
#define HOTSPOTREC_RUNFLAG_SIGNED 0x00010000UL

// CDGRAPHIC Version and bFlags (editods.h, CDGRAPHIC_VERSIONxxx, CDGRAPHIC_FLAG_xxx)
#define CDGRAPHIC_VERSION3 2
#define CDGRAPHIC_FLAG_DESTSIZE_IS_PIXELS 0x01

// CDOLEBEGIN Version and Flags (editods.h, NOTES_OLEVERSIONx, OLEREC_FLAG_xxx)
#define NOTES_OLEVERSION1 1
#define NOTES_OLEVERSION2 2
#define OLEREC_FLAG_OBJECT 0x01
#define OLEREC_FLAG_LINK 0x02

// CDTABLECELL Flags (editods.h, CDTABLECELL_xxx)
#define CDTABLECELL_INVISIBLEH 0x04
#define CDTABLECELL_INVISIBLEV 0x08

// ---- NIF ----
#define NAVIGATE_CURRENT 0
#define NAVIGATE_NEXT 1
#define READ_MASK_NOTEID 0x00000001
#define SIGNAL_MORE_TO_DO 0x0020
// The other signals of NIFReadEntries (nif.h, SIGNAL_xxx): a definition item of the view
// changed, the view note's other items, the index, the unread list, the database (the
// collection is not up to date); the view is time-relative (never up to date).
#define SIGNAL_DEFN_ITEM_MODIFIED 0x0001
#define SIGNAL_VIEW_ITEM_MODIFIED 0x0002
#define SIGNAL_INDEX_MODIFIED 0x0004
#define SIGNAL_UNREADLIST_MODIFIED 0x0008
#define SIGNAL_DATABASE_MODIFIED 0x0010
#define SIGNAL_VIEW_TIME_RELATIVE 0x0040
#define SIGNAL_ANY_CONFLICT 0x001F
#define NOTEID_CATEGORY 0x80000000UL
#define RRV_DELETED 0x80000000UL

// ---- OSTranslate modes ----
#define OS_TRANSLATE_NATIVE_TO_LMBCS 0
#define OS_TRANSLATE_LMBCS_TO_NATIVE 1
// The Unicode modes (osmisc.h; domino-jna NotesConstants agrees on 20 and 22): UTF-16, UTF-8.
#define OS_TRANSLATE_LMBCS_TO_UNICODE 20
#define OS_TRANSLATE_LMBCS_TO_UTF8 22
#define OS_TRANSLATE_UNICODE_TO_LMBCS 23
#define OS_TRANSLATE_UTF8_TO_LMBCS 24

// ---- time ----
#define TIMEDATE_MINIMUM 0
#define TIMEDATE_MAXIMUM 1
#define TIMEDATE_WILDCARD 2
#define ALLDAY 0xFFFFFFFFUL
#define ANYDAY 0xFFFFFFFFUL
#define TICKS_IN_DAY 8640000L
#define TICKS_IN_HOUR 360000L
#define TICKS_IN_MINUTE 6000L
#define TICKS_IN_SECOND 100L
#define MAXALPHATIMEDATE 80

#define MAXUSERNAME 256
#define MAXENVVALUE 256
#define MAXPATH 256

typedef STATUS(LNCALLBACK* ActionRoutinePtr)(char* RecordPtr, WORD RecordType, DWORD RecordLength, void* Context);

// ---- functions (the @N in comments is the stack size of the official 32-bit import; the
// 64-bit import library names the same functions undecorated, at the same ordinals) ----
NOTESAPI_FN WORD LNPUBLIC OSLoadString(HMODULE_NOTES hModule, STATUS StringCode, char* retBuffer,
                                       WORD BufferLength);  // @16
NOTESAPI_FN WORD LNPUBLIC OSTranslate(WORD TranslateMode, const char* In, WORD InLength, char* Out,
                                      WORD OutLength);                          // @20
NOTESAPI_FN void* LNPUBLIC OSLockObject(DHANDLE Handle);                        // @4
NOTESAPI_FN BOOL LNPUBLIC OSUnlockObject(DHANDLE Handle);                       // @4
NOTESAPI_FN STATUS LNPUBLIC OSMemFree(DHANDLE Handle);                          // @4
NOTESAPI_FN STATUS LNPUBLIC NSFDbOpen(const char* PathName, DBHANDLE* rethDB);  // @8
NOTESAPI_FN STATUS LNPUBLIC NSFDbClose(DBHANDLE hDB);                           // @4
NOTESAPI_FN STATUS LNPUBLIC NSFDbGetModifiedNoteTable(DBHANDLE hDB, WORD NoteClassMask, TIMEDATE Since,
                                                      TIMEDATE* retUntil, DHANDLE* rethTable);  // @24
NOTESAPI_FN DWORD LNPUBLIC IDEntries(DHANDLE hTable);                                           // @4
NOTESAPI_FN BOOL LNPUBLIC IDScan(DHANDLE hTable, BOOL fFirst, DWORD* retID);                    // @12
NOTESAPI_FN STATUS LNPUBLIC IDDestroyTable(DHANDLE hTable);                                     // @4
NOTESAPI_FN STATUS LNPUBLIC NSFNoteOpen(DBHANDLE hDB, NOTEID NoteID, WORD OpenFlags,
                                        NOTEHANDLE* rethNote);  // @16
// Func-NSFNoteOpenExt.md: NSFNoteOpen with DWORD flags, which take OPEN_RAW_MIME_PART.
NOTESAPI_FN STATUS LNPUBLIC NSFNoteOpenExt(DBHANDLE hDB, NOTEID NoteID, DWORD flags,
                                           NOTEHANDLE* rethNote);                          // @16
NOTESAPI_FN STATUS LNPUBLIC NSFNoteClose(NOTEHANDLE hNote);                                // @4
NOTESAPI_FN STATUS LNPUBLIC NSFNoteDelete(DBHANDLE hDB, NOTEID NoteID, WORD UpdateFlags);  // @12
NOTESAPI_FN void LNPUBLIC NSFNoteGetInfo(NOTEHANDLE hNote, WORD Type, void* retValue);     // @12
NOTESAPI_FN BOOL LNPUBLIC NSFNoteIsSignedOrSealed(NOTEHANDLE hNote, BOOL* retfSigned,
                                                  BOOL* retfSealed);  // @12
NOTESAPI_FN STATUS LNPUBLIC NSFNoteDecrypt(NOTEHANDLE hNote, WORD DecryptFlags,
                                           ENCRYPTION_KEY* retKeyForAttachments);  // @12
NOTESAPI_FN STATUS LNPUBLIC NSFNoteVerifySignature(NOTEHANDLE hNote, char* SignatureItemName, TIMEDATE* retWhenSigned,
                                                   char* retSigner,
                                                   char* retCertifier);  // @20
NOTESAPI_FN STATUS LNPUBLIC NSFItemInfo(NOTEHANDLE hNote, const char* Name, WORD NameLength, BLOCKID* retbhItem,
                                        WORD* retDataType, BLOCKID* retbhValue,
                                        DWORD* retValueLength);  // @28
NOTESAPI_FN STATUS LNPUBLIC NSFItemInfoNext(NOTEHANDLE hNote, BLOCKID NextItem, const char* Name, WORD NameLength,
                                            BLOCKID* retbhItem, WORD* retDataType, BLOCKID* retbhValue,
                                            DWORD* retValueLength);  // @36
NOTESAPI_FN WORD LNPUBLIC NSFItemGetText(NOTEHANDLE hNote, const char* ItemName, char* retBuffer,
                                         WORD BufferLength);                                  // @16
NOTESAPI_FN WORD LNPUBLIC NSFItemGetTextListEntries(NOTEHANDLE hNote, const char* ItemName);  // @8
NOTESAPI_FN WORD LNPUBLIC NSFItemGetTextListEntry(NOTEHANDLE hNote, const char* ItemName, WORD EntryPos,
                                                  char* retBuffer,
                                                  WORD BufferLength);  // @20
NOTESAPI_FN BOOL LNPUBLIC NSFItemGetTime(NOTEHANDLE hNote, const char* ItemName,
                                         TIMEDATE* retTime);  // @12
NOTESAPI_FN WORD LNPUBLIC NSFItemConvertValueToText(WORD ValueDataType, BLOCKID bhValue, DWORD ValueLength,
                                                    char* retBuffer, WORD BufferLength, char SeparatorChar);  // @28
NOTESAPI_FN STATUS LNPUBLIC EnumCompositeBuffer(BLOCKID ItemValue, DWORD ItemValueLength,
                                                ActionRoutinePtr ActionRoutine,
                                                void* vContext);  // @20
NOTESAPI_FN STATUS LNPUBLIC NSFNoteExtractFile(NOTEHANDLE hNote, BLOCKID bhItem, const char* FileName,
                                               ENCRYPTION_KEY* DecryptionKey);  // @20
// The action routine of NSFNoteExtractWithCallback (nsfnote.h): one piece of the file's bytes.
typedef STATUS(LNCALLBACK* NOTEEXTRACTCALLBACK)(const BYTE* bytes, DWORD length, void* pParam);
NOTESAPI_FN STATUS LNPUBLIC NSFNoteExtractWithCallback(NOTEHANDLE hNote, BLOCKID bhItem, ENCRYPTION_KEY* DecryptionKey,
                                                       WORD wFlags, NOTEEXTRACTCALLBACK pNoteExtractCallback,
                                                       void* pParam);  // @28
NOTESAPI_FN STATUS LNPUBLIC ConvertTIMEDATEToText(const void* IntlFormat, const TFMT* TextFormat,
                                                  const TIMEDATE* InputTime, char* retTextBuffer, WORD TextBufferLength,
                                                  WORD* retTextLength);       // @24
NOTESAPI_FN void LNPUBLIC OSCurrentTimeZone(int* retZone, int* retDST);       // @8
NOTESAPI_FN BOOL LNPUBLIC TimeGMToLocal(TIME* Time);                          // @4
NOTESAPI_FN BOOL LNPUBLIC TimeLocalToGM(TIME* Time);                          // @4
NOTESAPI_FN void LNPUBLIC TimeConstant(WORD TimeConstantType, TIMEDATE* td);  // @8
NOTESAPI_FN void LNPUBLIC OSCurrentTIMEDATE(TIMEDATE* retTimeDate);           // @4
NOTESAPI_FN STATUS LNPUBLIC NIFFindDesignNote(DBHANDLE hFile, const char* Name, WORD Class,
                                              NOTEID* retNoteID);  // @16
NOTESAPI_FN STATUS LNPUBLIC NIFOpenCollection(DBHANDLE hViewDB, DBHANDLE hDataDB, NOTEID ViewNoteID, WORD OpenFlags,
                                              DHANDLE hUnreadList, HCOLLECTION* rethCollection,
                                              NOTEHANDLE* rethViewNote, UNID* retViewUNID, DHANDLE* rethCollapsedList,
                                              DHANDLE* rethSelectedList);  // @40
NOTESAPI_FN STATUS LNPUBLIC NIFReadEntries(HCOLLECTION hCollection, COLLECTIONPOSITION* IndexPos, WORD SkipNavigator,
                                           DWORD SkipCount, WORD ReturnNavigator, DWORD ReturnCount, DWORD ReturnMask,
                                           DHANDLE* rethBuffer, WORD* retBufferLength, DWORD* retNumEntriesSkipped,
                                           DWORD* retNumEntriesReturned,
                                           WORD* retSignalFlags);         // @48
NOTESAPI_FN STATUS LNPUBLIC NIFCloseCollection(HCOLLECTION hCollection);  // @4
NOTESAPI_FN STATUS LNPUBLIC FolderDelete(DBHANDLE hDataDB, DBHANDLE hFolderDB, NOTEID FolderNoteID,
                                         DWORD dwFlags);  // @16
NOTESAPI_FN BOOL LNPUBLIC OSGetEnvironmentString(const char* VariableName, char* retValueBuffer,
                                                 WORD BufferLength);  // @12

#endif
