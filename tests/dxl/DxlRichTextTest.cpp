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
                             "<richtext><par><doclink document='12'/></par></richtext>"}) {
        Database db;
        std::string error;
        EXPECT_FALSE(ParseDatabase(Document(body), db, error)) << body;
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
