// The rich-text records the builder writes, byte for byte against the documented layouts
// (editods.h), as a client's EnumCompositeBuffer walk sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <notesapi/bytes.h>

#include "sim/Builder.h"
#include "support/StandInFixture.h"

namespace {

using Record = std::vector<BYTE>;

// Turns whitespace-separated hex tokens into bytes, for example "AD FF" gives {0xAD, 0xFF}.
// strtoul yields 0 for a token it cannot read, so a typo becomes a zero byte rather than an error.
Record Hex(const std::string& text) {
    Record out;
    std::istringstream in(text);
    for (std::string byte; in >> byte;) out.push_back(static_cast<BYTE>(std::strtoul(byte.c_str(), nullptr, 16)));
    return out;
}

// types[i] and records[i] describe the same record, in the order the walk met them.
struct Walked {
    std::vector<WORD> types;
    std::vector<Record> records;
};

// Called once per record. It copies length bytes from rec so the records can be compared after the
// walk returns, and returns NOERROR so the walk goes on to the next record.
STATUS LNCALLBACK Keep(char* rec, WORD type, DWORD length, void* ctx) {
    auto* w = static_cast<Walked*>(ctx);
    w->types.push_back(type);
    w->records.emplace_back(reinterpret_cast<BYTE*>(rec), reinterpret_cast<BYTE*>(rec) + length);
    return NOERROR;
}

class RichTextRecordsTest : public sim::CleanEngineTest {
protected:
    void SetUp() override {
        CleanEngineTest::SetUp();
        db = &sim::CreateDatabase("mail.nsf");
        hDb = sim::ClientDbHandle(*db);
    }
    void TearDown() override {
        // Closes a note left open, for example when an assertion ended a test before the test
        // closed it.
        if (hNote) NSFNoteClose(hNote);
        CleanEngineTest::TearDown();
    }
    // Every record of the note's Body items, walked as a client walks them.
    Walked Walk(NOTEID id) {
        // The handle goes into hNote, so a caller must close it and reset it to 0 before walking
        // another note, or the earlier handle is overwritten.
        EXPECT_EQ(NSFNoteOpen(hDb, id, 0, &hNote), NOERROR);
        Walked w;
        BLOCKID item, value;
        WORD type;
        DWORD len;
        STATUS s = NSFItemInfo(hNote, "Body", 4, &item, &type, &value, &len);
        // Each Body item is walked in turn, continuing after the previous item. The loop stops at
        // the first status other than NOERROR, and records from several items are appended in
        // order.
        while (s == NOERROR) {
            EXPECT_EQ(EnumCompositeBuffer(value, len, Keep, &w), NOERROR);
            s = NSFItemInfoNext(hNote, item, "Body", 4, &item, &type, &value, &len);
        }
        return w;
    }

    sim::Database* db = nullptr;
    DBHANDLE hDb = 0;
    NOTEHANDLE hNote = 0;
};

TEST_F(RichTextRecordsTest, EachElementWritesItsDocumentedRecords) {
    const struct {
        const char* what;
        sim::RichText text;
        std::vector<const char*> records;
    } cases[] = {
        {"URL link",
         sim::RichText().UrlLink("http://a", "x"),
         {"AD FF 15 00 0B 00 09 10 00 00 09 00 68 74 74 70 3A 2F 2F 61 00", "85 FF 09 00 00 00 00 00 78", "AE 02"}},
        {"doclink", sim::RichText().DocLink(2, "c", "s"), {"91 FF 0A 00 02 00 63 00 73 00"}},
        {"doclink carrying its target",
         sim::RichText().DocLinkExport(
             {TIMEDATE{{1, 2}}, UNID{TIMEDATE{{3, 4}}, TIMEDATE{{5, 6}}}, UNID{TIMEDATE{{7, 8}}, TIMEDATE{{9, 10}}}},
             "c"),
         {"92 FF 2F 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 "
          "07 00 00 00 08 00 00 00 09 00 00 00 0A 00 00 00 63 00 00"}},
        {"file hotspot",
         sim::RichText().FileHotspot("ATT1", "a.txt"),
         {"A9 FF 17 00 04 00 09 00 00 00 0B 00 41 54 54 31 00 61 2E 74 78 74 00",
          "85 FF 0D 00 00 00 00 00 61 2E 74 78 74", "AA 02"}},
        {"table",
         sim::RichText().Table({{"a"}}),
         {"DD 06 01 00 FB FF",
          "FB FF 2C 00 00 00 00 00 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
          "00 00 00 00 00 00 00 00 00 00",
          "DE 06 01 00 FB FF", "A3 0E 00 00 00 00 00 00 00 00 00 00 00 00",
          "A4 12 00 00 00 00 00 00 00 00 00 00 00 00 01 01 00 00", "81 02", "85 FF 09 00 00 00 00 00 61",
          "A5 06 00 00 00 00"}},
        {"embedded object",
         sim::RichText().OleBegin("EXT1", "Word").OleEnd(),
         {"A7 FF 1A 00 02 00 01 00 00 00 00 00 04 00 04 00 00 00 45 58 54 31 57 6F 72 64", "A8 FF 08 00 00 00 00 00"}},
        {"picture",
         sim::RichText().Picture(CDIMAGETYPE_GIF, {1, 2, 3}, 4, 5),
         {"99 00 1C 00 00 00 04 00 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 01 00 00",
          "7D 00 1C 00 00 00 01 00 04 00 05 00 03 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00",
          "7C 00 0E 00 00 00 03 00 04 00 01 02 03 00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Walked w = Walk(sim::AddDocument(*db).Rich("Body", c.text).Id());
        NSFNoteClose(hNote);
        hNote = 0;
        ASSERT_EQ(w.records.size(), c.records.size());
        for (size_t i = 0; i < w.records.size(); ++i) {
            const Record expected = Hex(c.records[i]);
            EXPECT_EQ(w.records[i], expected) << "record " << i;
            // A BSIG record's type is its signature's low byte alone.
            const WORD type =
                expected[1] == 0xFF || expected[1] == 0x00 ? WORD(expected[0] | expected[1] << 8) : WORD(expected[0]);
            EXPECT_EQ(w.types[i], type) << "record " << i;
        }
    }
}

// A picture larger than one segment: segments of 10250 bytes, the last one padded to even
// length, that give back the file whole; the header counts them.
TEST_F(RichTextRecordsTest, PictureOverSeveralSegments) {
    // 2 × 10250 + 4501 is 25001 bytes, which must split into segments of 10250, 10250 and 4501.
    // The last segment is odd, so it is padded to 4502. Filling with i × 7 makes the segments
    // differ, so a reordering or lost segment shows in the joined result.
    std::vector<BYTE> file(2 * 10250 + 4501);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<BYTE>(i * 7);
    const Walked w =
        Walk(sim::AddDocument(*db).Rich("Body", sim::RichText().Picture(CDIMAGETYPE_JPEG, file, 640, 480)).Id());
    // Five records in all, with the image header at index 1 and the three segments at 2 to 4.
    ASSERT_EQ(w.records.size(), 5u);
    EXPECT_EQ(w.types[1], SIG_CD_IMAGEHEADER);
    // The header holds the whole file's size at offset 12 and the segment count at offset 16.
    EXPECT_EQ(notesbytes::GetU32(w.records[1].data(), 12), file.size());
    EXPECT_EQ(notesbytes::GetU32(w.records[1].data(), 16), 3u);
    std::vector<BYTE> joined;
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(w.types[i], SIG_CD_IMAGESEGMENT);
        // Each segment holds its data size at offset 6 and its padded size at offset 8, and its
        // data starts at offset 10. Only dataSize bytes are joined, so padding is left out.
        const WORD dataSize = notesbytes::GetU16(w.records[i].data(), 6);
        const WORD segSize = notesbytes::GetU16(w.records[i].data(), 8);
        EXPECT_LE(dataSize, 10250);
        EXPECT_EQ(segSize, dataSize + (dataSize & 1));
        EXPECT_EQ(w.records[i].size(), 10u + segSize);
        joined.insert(joined.end(), w.records[i].begin() + 10, w.records[i].begin() + 10 + dataSize);
    }
    EXPECT_EQ(joined, file);
}

// Stored records are cut at their headers; a length that overruns what is left, or is
// shorter than its header, makes the whole unusable.
TEST(SplitRecords, CutsAtHeadersAndRefusesWhatDoesNotFit) {
    // The sizes 2, 5 and 7 match the length each header carries. The zero byte after the
    // odd-length second record is skipped rather than read as a record.
    const auto whole = sim::SplitRecords({0x81, 0x02, 0x85, 0xFF, 0x05, 0x00, 'x', 0x00, 0x96, 0x00, 0x07, 0, 0, 0, 1});
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 3u);
    EXPECT_EQ((*whole)[1].size(), 5u);
    EXPECT_EQ((*whole)[2].size(), 7u);
    // The header claims 9 bytes but only 5 remain. The next input claims 2 bytes, less than its
    // own 6-byte header. The last input has no length field at all.
    EXPECT_FALSE(sim::SplitRecords({0x85, 0xFF, 0x09, 0x00, 'x'}));
    EXPECT_FALSE(sim::SplitRecords({0x96, 0x00, 0x02, 0, 0, 0}));
    EXPECT_FALSE(sim::SplitRecords({0x85, 0xFF}));
}

TEST_F(RichTextRecordsTest, LinksItemHoldsTheTargetsInOrder) {
    const UNID note{TIMEDATE{{7, 8}}, TIMEDATE{{9, 10}}};
    const NOTEID id = sim::AddDocument(*db).Links({{}, {TIMEDATE{{1, 2}}, {}, note}}).Id();
    ASSERT_EQ(NSFNoteOpen(hDb, id, 0, &hNote), NOERROR);
    BLOCKID item, value;
    WORD type;
    DWORD len;
    ASSERT_EQ(NSFItemInfo(hNote, "$Links", 6, &item, &type, &value, &len), NOERROR);
    EXPECT_EQ(type, TYPE_NOTELINK_LIST);
    // Four bytes of header, then 40 bytes per link for the two links, so 84 bytes.
    ASSERT_EQ(len, 2u + 2 + 2 * 40);
    const BYTE* p = static_cast<const BYTE*>(OSLockObject(value.pool)) + value.block;
    // Offset 2 holds the link count. Links start at offset 4, so the second link starts at 44. Its
    // first DWORD is 1, from TIMEDATE{{1, 2}}, and the DWORD at 44 + 36 is 10, the last value of
    // the note UNID. This shows the links keep the order they were given.
    EXPECT_EQ(notesbytes::GetU16(p, 2), 2);
    EXPECT_EQ(notesbytes::GetU32(p, 4 + 40), 1u);
    EXPECT_EQ(notesbytes::GetU32(p, 4 + 40 + 36), 10u);
    OSUnlockObject(value.pool);
}

}  // namespace
