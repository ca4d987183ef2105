// DXL rich text in, the records Notes stores for it out.
#include <gtest/gtest.h>

#include <notesapi/bytes.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sim/Builder.h"
#include "sim/dxl/Dxl.h"

namespace fs = std::filesystem;

namespace sim::dxl {
namespace {

// The Body records of the one document `xml` holds.
std::vector<Bytes> BodyRecords(const std::string& xml, Database& db) {
    std::string error;
    EXPECT_TRUE(ParseDatabase(xml, db, error)) << error;
    std::vector<Bytes> records;
    for (const auto& [id, note] : db.notes)
        for (const Item& item : note.items)
            if (item.name == "Body") {
                const auto split = SplitRecords(Bytes(item.value.begin() + 2, item.value.end()));
                EXPECT_TRUE(split);
                if (split) records.insert(records.end(), split->begin(), split->end());
            }
    return records;
}

WORD Signature(const Bytes& record) {
    return record[1] == 0xFF || record[1] == 0x00 ? notesbytes::GetU16(record.data(), 0) : record[0];
}

size_t Count(const std::vector<Bytes>& records, WORD signature) {
    return std::count_if(records.begin(), records.end(), [&](const Bytes& r) { return Signature(r) == signature; });
}

std::string Document(const std::string& body, const std::string& items = "") {
    return "<document xmlns='http://www.lotus.com/dxl' form='Memo'><item name='Body'>" + body + "</item>" + items +
           "</document>";
}

TEST(DxlRichText, ElementsBecomeTheirRecords) {
    Database db;
    const auto records =
        BodyRecords(Document("<richtext><par>See <urllink href='http://x.test/'>here</urllink> and "
                             "<doclink database='0123456789ABCDEF' view='000102030405060708090A0B0C0D0E0F' "
                             "document='101112131415161718191A1B1C1D1E1F' description='Memo' server='srv'/>"
                             "<picture width='2px' height='3px'><gif>R0lGOA==</gif><caption>cap</caption></picture>"
                             "<attachmentref name='ATT1' displayname='a.txt'/></par>"
                             "<table><tablecolumn/><tablecolumn/><tablerow><tablecell><par>a</par></tablecell>"
                             "<tablecell><par>b</par></tablecell></tablerow></table></richtext>"),
                    db);
    const std::vector<WORD> expected = {
        SIG_CD_PARAGRAPH,     SIG_CD_TEXT,         SIG_CD_V4HOTSPOTBEGIN, SIG_CD_TEXT,        SIG_CD_V4HOTSPOTEND,
        SIG_CD_TEXT,          SIG_CD_LINK2,        SIG_CD_GRAPHIC,        SIG_CD_IMAGEHEADER, SIG_CD_IMAGESEGMENT,
        SIG_CD_TEXT,          SIG_CD_HOTSPOTBEGIN, SIG_CD_TEXT,           SIG_CD_HOTSPOTEND,  SIG_CD_BEGIN,
        SIG_CD_PRETABLEBEGIN, SIG_CD_END,          SIG_CD_TABLEBEGIN,     SIG_CD_TABLECELL,   SIG_CD_PARAGRAPH,
        SIG_CD_TEXT,          SIG_CD_TABLECELL,    SIG_CD_PARAGRAPH,      SIG_CD_TEXT,        SIG_CD_TABLEEND};
    std::vector<WORD> got;
    for (const Bytes& r : records) got.push_back(Signature(r) & 0xFF);
    std::vector<WORD> want;
    for (WORD w : expected) want.push_back(w & 0xFF);
    EXPECT_EQ(got, want);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(std::string(records[2].begin() + 12, records[2].end()), std::string("http://x.test/\0", 15));
    EXPECT_EQ(notesbytes::GetU16(records[8].data(), 6), CDIMAGETYPE_GIF);
    EXPECT_EQ(Bytes(records[9].begin() + 10, records[9].begin() + 14), (Bytes{'G', 'I', 'F', '8'}));
    EXPECT_EQ(records[21][3], 1);  // the second cell's column
    // The doclink indexes the $Links item the note was given.
    const Note& note = db.notes.begin()->second;
    const Item* links = note.Find("$Links");
    ASSERT_TRUE(links);
    EXPECT_EQ(notesbytes::GetU16(links->value.data(), 0), TYPE_NOTELINK_LIST);
    EXPECT_EQ(notesbytes::GetU16(links->value.data(), 2), 1);
    EXPECT_EQ(notesbytes::GetU32(links->value.data(), 4), 0x89ABCDEFu);
    EXPECT_EQ(notesbytes::GetU16(records[6].data(), 4), 0);
}

// A note with a $Links item of its own keeps it as it is; its doclinks carry their targets.
TEST(DxlRichText, DoclinksBesideAnOwnLinksItemCarryTheirTargets) {
    Database db;
    const auto records =
        BodyRecords(Document("<richtext><par><doclink document='101112131415161718191A1B1C1D1E1F'/></par></richtext>",
                             "<item name='$Links'><text>kept</text></item>"),
                    db);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Signature(records[1]), SIG_CD_LINKEXPORT2);
    EXPECT_EQ(notesbytes::GetU32(records[1].data(), 4 + 32), 0x1C1D1E1Fu);
}

TEST(DxlRichText, MalformedContentIsRefused) {
    for (const char* body : {"<richtext><par><picture><notesbitmap>lgACAAAA</notesbitmap></picture></par></richtext>",
                             "<richtext><par><picture><gif>R0l</gif></picture></par></richtext>",
                             "<richtext><par><doclink document='12'/></par></richtext>",
                             "<richtext>words outside any paragraph</richtext>",
                             "<richtext><section><run>a run where paragraphs go</run></section></richtext>",
                             "<richtext><par><picture><imageref/></picture></par></richtext>",
                             "<richtext><par><picture><cgm>AAAA</cgm></picture></par></richtext>"}) {
        Database db;
        std::string error;
        EXPECT_FALSE(ParseDatabase(Document(body), db, error)) << body;
    }
}

std::string Base64Of(const Bytes& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned n =
            bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

Bytes Lsig(WORD signature, size_t length, BYTE fill) {
    Bytes r(length, fill);
    notesbytes::PutU16(r.data(), 0, signature);
    notesbytes::PutU32(r.data(), 2, DWORD(length));
    return r;
}

// A Notes bitmap as real exports give it: an odd-length colour table right before the next
// record, with no pad byte between them.
TEST(DxlRichText, NotesBitmapWithAnUnpaddedColourTableReads) {
    const Bytes header = Lsig(SIG_CD_BITMAPHEADER, 36, 0), colours = Lsig(SIG_CD_COLORTABLE, 15, 0x7F),
                segment = Lsig(SIG_CD_BITMAPSEGMENT, 14, 0x11);
    for (const bool padded : {false, true}) {
        SCOPED_TRACE(padded ? "padded" : "unpadded");
        Bytes bitmap = header;
        bitmap.insert(bitmap.end(), colours.begin(), colours.end());
        if (padded) bitmap.push_back(0);
        bitmap.insert(bitmap.end(), segment.begin(), segment.end());
        Database db;
        const auto records = BodyRecords(Document("<richtext><par><picture><notesbitmap>" + Base64Of(bitmap) +
                                                  "</notesbitmap></picture></par></richtext>"),
                                         db);
        ASSERT_EQ(records.size(), 5u);  // CDPARAGRAPH, CDGRAPHIC and the bitmap's three
        EXPECT_EQ(records[2], header);
        EXPECT_EQ(records[3], colours);
        EXPECT_EQ(records[4], segment);
    }
}

// Pictures that name an image resource, and the resource itself, as Notes keeps them.
TEST(DxlRichText, ImageReferencesAndImageResources) {
    Database db;
    const auto records = BodyRecords(
        Document("<richtext><par><picture width='12px' height='31px'><imageref name='Untitled 3.gif'/></picture>"
                 "</par></richtext>"),
        db);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Signature(records[1]), SIG_CD_GRAPHIC);
    const Bytes& resource = records[2];
    ASSERT_EQ(Signature(resource), SIG_CD_HREF);
    ASSERT_EQ(resource.size(), 48u);                         // as the real $BackgroundR5 of form-othertype.xml
    EXPECT_EQ(notesbytes::GetU16(resource.data(), 8), 3);    // NAMEDELEMENT
    EXPECT_EQ(notesbytes::GetU16(resource.data(), 10), 19);  // SHAREDIMAGE
    EXPECT_EQ(notesbytes::GetU16(resource.data(), 12), 14);
    EXPECT_EQ(std::string(resource.begin() + 34, resource.end()), "Untitled 3.gif");

    // A real database's image resource is kept as a design note holding its picture.
    const fs::path file =
        fs::path(STOWLINE_DATA_DIR) / "dxl-richtext/domino-jnx/testRichTextNavigator/imageresource.xml";
    std::string error;
    Database loaded;
    ASSERT_TRUE(ReadDatabase(file.string(), loaded, error)) << error;
    const Note* image = nullptr;
    for (const auto& [id, note] : loaded.notes)
        if (const Item* title = note.Find("$TITLE"); title && note.noteClass == NOTE_CLASS_FORM) image = &note;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->id, 0x16BAu);
    const Item* title = image->Find("$TITLE");
    EXPECT_EQ(std::string(title->value.begin() + 2, title->value.end()), "help_vampire.gif");
    const Item* data = image->Find("$ImageData");
    ASSERT_NE(data, nullptr);
    const auto picture = SplitRecords(Bytes(data->value.begin() + 2, data->value.end()));
    ASSERT_TRUE(picture);
    ASSERT_GE(picture->size(), 3u);
    EXPECT_EQ(notesbytes::GetU16((*picture)[1].data(), 6), CDIMAGETYPE_GIF);
    EXPECT_EQ(Bytes((*picture)[2].begin() + 10, (*picture)[2].begin() + 16), (Bytes{'G', 'I', 'F', '8', '9', 'a'}));
}

// A section's title is text of the body; pictures of icons whose file or object the note does
// not hold are the only thing left of them and stay pictures.
TEST(DxlRichText, SectionTitlesAndIconsWithoutTheirFile) {
    const std::string gif = "<picture><gif>R0lGOA==</gif></picture>";
    const std::string file =
        "<item name='$FILE'><object><file hosttype='msdos' name='ATT1'><filedata>eA==</filedata></file></object></item>";
    const struct {
        const char* name;
        std::string body, items;
        std::vector<WORD> signatures;  // the low bytes, after the first CDPARAGRAPH
    } cases[] = {
        {"a section's title and its paragraphs",
         "<section><sectiontitle><font style='bold'/>Minutes</sectiontitle><par>inside</par></section>",
         "",
         {SIG_CD_TEXT, SIG_CD_PARAGRAPH, SIG_CD_TEXT}},
        {"an attachment's icon and its file",
         "<par><attachmentref name='ATT1' displayname='a.txt'>" + gif + "</attachmentref></par>",
         file,
         {SIG_CD_HOTSPOTBEGIN, SIG_CD_GRAPHIC, SIG_CD_IMAGEHEADER, SIG_CD_IMAGESEGMENT, SIG_CD_HOTSPOTEND}},
        {"an attachment's icon without its file",
         "<par><attachmentref name='ATT2' displayname='b.txt'>" + gif + "</attachmentref></par>",
         file,
         {SIG_CD_GRAPHIC, SIG_CD_IMAGEHEADER, SIG_CD_IMAGESEGMENT}},
        {"an object's picture without the object",
         "<par><objectref name='EXT1' class='Word'>" + gif + "</objectref></par>",
         "",
         {SIG_CD_GRAPHIC, SIG_CD_IMAGEHEADER, SIG_CD_IMAGESEGMENT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Database db;
        const auto records = BodyRecords(Document("<richtext>" + c.body + "</richtext>", c.items), db);
        std::vector<WORD> got;
        for (size_t i = 1; i < records.size(); ++i) got.push_back(Signature(records[i]) & 0xFF);
        std::vector<WORD> want;
        for (WORD w : c.signatures) want.push_back(w & 0xFF);
        EXPECT_EQ(got, want);
        if (!got.empty() && got[0] == (SIG_CD_TEXT & 0xFF))
            EXPECT_EQ(std::string(records[1].begin() + 8, records[1].end()), "Minutes");
    }
}

// A PNG is stored as Notes 9 stores it, or typed PNG, as the stand-in is switched.
TEST(DxlRichText, PngIsStoredTheNotes9WayOrTyped) {
    const std::string body = "<richtext><par><picture><png>iVBORw==</png></picture></par></richtext>";
    for (const bool notes9 : {true, false}) {
        SCOPED_TRACE(notes9 ? "Notes 9" : "typed");
        SetPngStoredAsNotes9(notes9);
        Database db;
        const auto records = BodyRecords(Document(body), db);
        SetPngStoredAsNotes9(true);
        ASSERT_EQ(records.size(), notes9 ? 5u : 4u);
        const Bytes& header = records[2];
        EXPECT_EQ(notesbytes::GetU16(header.data(), 6), notes9 ? CDIMAGETYPE_BMP : CDIMAGETYPE_PNG);
        EXPECT_EQ(notesbytes::GetU32(header.data(), 12), notes9 ? 0u : 4u);
        EXPECT_EQ(notesbytes::GetU32(header.data(), 16), notes9 ? 0u : 1u);
        if (notes9) {
            const Bytes& real = records[3];
            ASSERT_EQ(real.size(), 20u);
            EXPECT_EQ(real[0], SIG_CD_IMAGEHEADER2);
            EXPECT_EQ(notesbytes::GetU16(real.data(), 2), CDIMAGETYPE_PNG);
            EXPECT_EQ(notesbytes::GetU32(real.data(), 4), 4u);
            EXPECT_EQ(notesbytes::GetU32(real.data(), 8), 1u);
        }
        EXPECT_EQ(Signature(records.back()), SIG_CD_IMAGESEGMENT);
    }
}

// Real exports whose rich text is stored raw, each opening as it is.
TEST(DxlRichText, RealExportsOpen) {
    const fs::path dir = fs::path(STOWLINE_DATA_DIR) / "dxl-richtext/domino-jnx";
    for (const char* file :
         {"testDbDesignForms/doc-span.xml", "testDbDesignForms/form-testls.xml", "testDbDesignForms/form-othertype.xml",
          "testDbDesign/imageres-untitled2.xml", "testRichTextNavigator/imageresource.xml"}) {
        SCOPED_TRACE(file);
        std::string error;
        Database db;
        EXPECT_TRUE(ReadDatabase((dir / file).string(), db, error)) << error;
        EXPECT_FALSE(db.notes.empty());
    }
}

// Tables nested 100,000 deep are refused by name; they never exhaust the reader's stack.
TEST(DxlRichText, NestingDeeperThanNotesLaysOutIsRefused) {
    std::string body = "<richtext>";
    for (int i = 0; i < 100000; ++i) body += "<table><tablerow><tablecell>";
    body += "<par>deep</par>";
    for (int i = 0; i < 100000; ++i) body += "</tablecell></tablerow></table>";
    body += "</richtext>";
    Database db;
    std::string error;
    EXPECT_FALSE(ParseDatabase(Document(body), db, error));
    EXPECT_NE(error.find("rich text nested more than 1000 elements deep"), std::string::npos) << error;
}

// Design notes from a real database: the rich text of their bodies, read as a document's.
TEST(DxlRichText, RealBodiesGiveTheirTablesAndPictures) {
    const fs::path dir = fs::path(STOWLINE_DATA_DIR) / "dxl-richtext/domino-jnx";
    const struct {
        const char* file;
        size_t tables, cells, pictures;
    } cases[] = {
        {"testCrasherDxl/dxl.xml", 1, 2, 0},
        {"testDbDesign/page-navigationheader.xml", 1, 1, 0},
        {"testDbDesignRichText/hotspot.xml", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(dir / c.file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t begin = text.find("<richtext>"), end = text.find("</richtext>");
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        Database db;
        const auto records = BodyRecords(Document(text.substr(begin, end + 11 - begin)), db);
        EXPECT_EQ(Count(records, SIG_CD_TABLEBEGIN & 0xFF), c.tables);
        EXPECT_EQ(Count(records, SIG_CD_TABLECELL & 0xFF), c.cells);
        EXPECT_EQ(Count(records, SIG_CD_IMAGEHEADER), c.pictures);
        EXPECT_GT(Count(records, SIG_CD_PARAGRAPH & 0xFF), 0u);
    }
}

}  // namespace
}  // namespace sim::dxl
