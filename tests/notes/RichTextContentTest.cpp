// What a rich-text body holds besides its text, read from the records Notes stores: pictures,
// links, tables, attachment icons, and what a page cannot carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <notesapi/ods.h>

#include "notes/RichTextContent.h"
#include "sim/Builder.h"
#include "sim/Engine.h"
#include "support/CdRecords.h"
#include "support/StandInFixture.h"

namespace stowline {
namespace {

using sim::Bytes;
using namespace cdrecords;

// The pieces as one line: T(text) P(picture) L(url)...E T[ C1 ] for tables, O(popup) B(label).
std::string Shape(const RichContent& content) {
    // Builds the shape by looking up each picture piece by its index into content.pictures and
    // printing the extension and raw bytes. A GIF header declaring 7 bytes in two segments "GIF"
    // and "89a!" therefore shows as "P(gif:GIF89a!)".
    std::string shape;
    for (const RichPiece& piece : content.pieces) {
        switch (piece.kind) {
            case RichPiece::Kind::Text: shape += "T(" + piece.text + ")"; break;
            case RichPiece::Kind::Picture:
                shape += "P(" + content.pictures[piece.picture].extension + ":" +
                         content.pictures[piece.picture].bytes + ")";
                break;
            // Prints text followed by attachment; the expected shapes show a URL link filling one
            // of them and a file hotspot the other, so whichever the reader filled appears alone.
            case RichPiece::Kind::LinkBegin: shape += "L(" + piece.text + piece.attachment + ")"; break;
            case RichPiece::Kind::LinkEnd: shape += "E"; break;
            case RichPiece::Kind::TableBegin: shape += "["; break;
            // The expected shapes print C1 for Cell(0, 0) and Cell(0, 1) and C2 for Cell(1, 0):
            // the first argument is the row, shown counting from one.
            case RichPiece::Kind::Cell: shape += "C" + std::to_string(piece.row); break;
            case RichPiece::Kind::TableEnd: shape += "]"; break;
            case RichPiece::Kind::Popup: shape += "O(" + piece.text + ")"; break;
            case RichPiece::Kind::Label: shape += "B(" + piece.text + ")"; break;
        }
    }
    return shape;
}

// Adds Read, which opens the built document in the fixture's database and returns what
// ReadRichContent makes of its "Body" item.
class RichTextContentTest : public sim::ClientDatabaseTest {
protected:
    RichContent Read(const sim::DocumentBuilder& builder) {
        NOTEHANDLE note = NULLHANDLE;
        EXPECT_EQ(NSFNoteOpen(handle, builder.Id(), 0, &note), NOERROR);
        RichContent content = ReadRichContent(note, "Body");
        // The note is closed as soon as the read returns, so each call opens its document afresh
        // instead of keeping a handle between cases.
        NSFNoteClose(note);
        return content;
    }
};

// Each case sits between a "before" run and an "after" run, so the expected shape shows where a
// piece landed. A record that yields no piece lets the two runs merge into one text piece, as in
// "T(beforeafter)". When a case drops something, uncarried holds exactly one sentence saying what,
// and it stays empty when everything was carried.
TEST_F(RichTextContentTest, ReadsWhatTheRecordsHold) {
    // records are raw CD records appended to the body in order, shape is the expected Shape()
    // line, and uncarried is the exact description expected, empty when nothing was dropped.
    const struct {
        const char* name;
        std::vector<Bytes> records;
        std::string shape;
        std::string uncarried;
    } cases[] = {
        {"text and layout alone",
         {Wsig(SIG_CD_PABDEFINITION, Bytes(40, 0)), Bsig(SIG_CD_PARAGRAPH, {})},
         "T(before\nafter)",
         ""},
        {"a GIF in two segments, where it stood",
         {Graphic(), ImageHeader(CDIMAGETYPE_GIF, 7, 2), ImageSegment("GIF"), ImageSegment("89a!")},
         "T(before)P(gif:GIF89a!)T(after)",
         ""},
        {"a PNG",
         {Graphic(), ImageHeader(CDIMAGETYPE_PNG, 4, 1), ImageSegment("\x89PNG")},
         "T(before)P(png:\x89PNG)T(after)",
         ""},
        {"a picture cut short",
         {Graphic(), ImageHeader(CDIMAGETYPE_JPEG, 10, 2), ImageSegment("JFIF")},
         "T(beforeafter)",
         "a picture whose data is incomplete"},
        {"a segment longer than its picture",
         {Graphic(), ImageHeader(CDIMAGETYPE_JPEG, 2, 1), ImageSegment("JFIF")},
         "T(beforeafter)",
         "a picture whose data is incomplete"},
        {"a Notes bitmap", {Graphic(), BitmapHeader()}, "T(beforeafter)", "a picture in the Notes bitmap format"},
        {"a URL link",
         {UrlBegin("https://example.com/a?b=1"), Wsig(SIG_CD_TEXT, {0, 0, 0, 0, 'x'}), HotspotEnd()},
         "T(before)L(https://example.com/a?b=1)T(x)ET(after)",
         ""},
        {"an attachment's icon with its bitmap",
         {HotspotBegin(HOTSPOTREC_TYPE_FILE, HOTSPOTREC_RUNFLAG_BEGIN, std::string("ATT1\0plan.txt\0", 14)), Graphic(),
          BitmapHeader(), HotspotEnd()},
         "T(before)L(plan.txt)ET(after)",
         ""},
        {"a table of two rows",
         {Bsig(SIG_CD_TABLEBEGIN, Bytes(30, 0)), Cell(0, 0), Wsig(SIG_CD_TEXT, {0, 0, 0, 0, 'a'}), Cell(0, 1),
          Wsig(SIG_CD_TEXT, {0, 0, 0, 0, 'b'}), Cell(1, 0), Wsig(SIG_CD_TEXT, {0, 0, 0, 0, 'c'}),
          Bsig(SIG_CD_TABLEEND, {0, 0})},
         "T(before)[C1T(a)C1T(b)C2T(c)]T(after)",
         ""},
        {"a text popup",
         {HotspotBegin(HOTSPOTREC_TYPE_POPUP, 0, std::string("shown\0", 6)), Text("x"), HotspotEnd()},
         "T(beforex)O(shown)T(after)",
         ""},
        {"a mouse-over popup, signed (its data shorter than the record)",
         {HotspotBegin(HOTSPOTREC_TYPE_MOUSEOVER, HOTSPOTREC_RUNFLAG_SIGNED, std::string("I am text popup\0", 16),
                       std::string(40, '\x30')),
          Text("x"), HotspotEnd()},
         "T(beforex)O(I am text popup)T(after)",
         ""},
        {"a popup whose text a formula computes",
         {HotspotBegin(HOTSPOTREC_TYPE_POPUP, HOTSPOTREC_RUNFLAG_FORMULA, "@Now"), Text("x"), HotspotEnd()},
         "T(beforexafter)",
         "a popup whose text a formula computes"},
        {"a button",
         {HotspotBegin(HOTSPOTREC_TYPE_BUTTON, 0, "@Command([Save])"), Text("x"), HotspotEnd()},
         "T(beforexafter)",
         ""},
        {"a hotspot of a type the page does not know",
         {HotspotBegin(HOTSPOTREC_TYPE_EMBEDDEDVIEW, 0, "All"), HotspotEnd()},
         "T(beforeafter)",
         "a hotspot the page cannot show (type 19)"},
        {"a hotspot record too short to read",
         {Wsig(SIG_CD_V4HOTSPOTBEGIN, {1, 0}), HotspotEnd()},
         "T(beforeafter)",
         "a hotspot that could not be read"},
        {"tab labels of a tabbed table",
         {Bsig(SIG_CD_TABLEBEGIN, Bytes(30, 0)), Cell(0, 0), Text("a"), TableLabel("tab 1"), Cell(1, 0), Text("b"),
          TableLabel(std::string(128, 'L')), Bsig(SIG_CD_TABLEEND, {0, 0})},
         "T(before)[C1T(a)B(tab 1)C2T(b)B(" + std::string(128, 'L') + ")]T(after)",
         ""},
        {"a PNG stored the Notes 9 way",
         {Graphic(), ImageHeader(CDIMAGETYPE_BMP, 0, 0), ImageHeader2(CDIMAGETYPE_PNG, 5, 1), ImageSegment("\x89PNG!")},
         "T(before)P(png:\x89PNG!)T(after)",
         ""},
        {"a Notes 9 PNG cut short",
         {Graphic(), ImageHeader(CDIMAGETYPE_BMP, 0, 0), ImageHeader2(CDIMAGETYPE_PNG, 9, 1), ImageSegment("\x89PNG!")},
         "T(beforeafter)",
         "a picture whose data is incomplete"},
        {"a BMP-typed header of no length alone",
         {Graphic(), ImageHeader(CDIMAGETYPE_BMP, 0, 0)},
         "T(beforeafter)",
         "a picture whose data is incomplete"},
        {"a picture from an image resource",
         {Graphic(), ImageHeader(CDIMAGETYPE_GIF, 0, 0), Wsig(SIG_CD_HREF, Bytes(22 + 8 + 5, 0))},
         "T(beforeafter)",
         "a picture from an image resource of the database"},
        {"a record nobody reads",
         {Wsig(171 | WORDRECORDLENGTH, Bytes(20, 0))},
         "T(beforeafter)",
         "rich text the page cannot show (record 0xFFAB)"},
    };
    // Every case builds a fresh document, so nothing read from one case can leak into the next.
    for (const auto& c : cases) {
        // Names the case in any failure below, since every case checks the same two expectations.
        SCOPED_TRACE(c.name);
        sim::RichText body;
        body.Run("before");
        // The records are written as given, between the two text runs, with no checking by the
        // builder; malformed records reach the reader unchanged.
        for (const Bytes& record : c.records) body.Record(record);
        body.Run("after");
        const RichContent content = Read(sim::AddDocument(*db).Rich("Body", body));
        // Comparing the whole shape checks the order of pieces as well as their kinds, so a
        // picture moved after the "after" run fails here.
        EXPECT_EQ(Shape(content), c.shape);
        EXPECT_EQ(content.uncarried, c.uncarried);
    }
}

// A picture's segments may fall into the next item when Notes splits a long body.
TEST_F(RichTextContentTest, PictureAcrossItems) {
    // The header declares 6000 bytes in 2 segments, and the two segments of 3000 bytes each add up
    // to exactly that.
    sim::RichText body;
    body.Record(Graphic()).Record(ImageHeader(CDIMAGETYPE_GIF, 6000, 2));
    body.Record(ImageSegment(std::string(3000, 'a'))).Record(ImageSegment(std::string(3000, 'b')));
    // The third argument limits each item's size. At 3100 the two 3000-byte segments cannot share
    // one item, so the second segment lands in the next "Body" item and the reader must join them
    // across the boundary.
    const RichContent content = Read(sim::AddDocument(*db).Rich("Body", body, 3100));
    // ASSERT stops the test before pictures[0] is read from an empty vector.
    ASSERT_EQ(content.pictures.size(), 1u);
    EXPECT_EQ(content.pictures[0].bytes, std::string(3000, 'a') + std::string(3000, 'b'));
    // Nothing is reported as dropped, because the joined 6000 bytes meet the declared length.
    EXPECT_EQ(content.uncarried, "");
}

TEST_F(RichTextContentTest, DocumentLinksLeadToNotesUrls) {
    // A NOTELINK: the replica ID, the view's UNID, the note's UNID.
    Bytes link;
    // Ten 32-bit words in order: two for the replica ID, four for the view's UNID and four for the
    // note's UNID.
    for (unsigned long v : {0x11111111ul, 0x22222222ul, 1ul, 2ul, 3ul, 4ul, 5ul, 6ul, 7ul, 8ul}) Put32(link, v);
    Bytes exported = link;
    // CD_LINKEXPORT2 carries the NOTELINK itself followed by its display text "Minutes".
    Append(exported, std::string("Minutes\0", 8));
    Bytes linkId;
    // A CDLINK2 refers to entry 0 of $Links and carries an empty text; the expected shape shows
    // such a link as "Link".
    Put16(linkId, 0);
    Append(linkId, std::string("\0", 1));
    Bytes links;  // $Links: a LIST of one NOTELINK
    // The list's count of 1 precedes the single NOTELINK.
    Put16(links, 1);
    links.insert(links.end(), link.begin(), link.end());
    // Within each pair of words the second is printed first. Replica words 0x11111111 and
    // 0x22222222 give "2222222211111111", and view words 1, 2, 3, 4 give 00000002 00000001 then
    // 00000004 00000003.
    const std::string url =
        "notes:///2222222211111111/00000002000000010000000400000003/00000006000000050000000800000007";
    const RichContent content = Read(
        sim::AddDocument(*db)
            .Rich("Body", sim::RichText().Record(Wsig(SIG_CD_LINKEXPORT2, exported)).Record(Wsig(SIG_CD_LINK2, linkId)))
            .Raw("$Links", TYPE_NOTELINK_LIST, links));
    EXPECT_EQ(content.uncarried, "");
    // Both kinds of record lead to the same URL: the exported link carries its NOTELINK inline,
    // while CDLINK2 finds it through $Links.
    EXPECT_EQ(Shape(content), "L(" + url + ")T(Minutes)EL(" + url + ")T(Link)E");

    // A CDLINK2 whose entry the note does not hold.
    const RichContent dangling =
        Read(sim::AddDocument(*db).Rich("Body", sim::RichText().Record(Wsig(SIG_CD_LINK2, linkId))));
    EXPECT_EQ(dangling.uncarried, "a document link whose target the document does not hold");
}

// A body Notes left as MIME parts holds what no rich-text walk sees.
TEST_F(RichTextContentTest, BodyLeftAsMimeIsNotCarried) {
    // Thirty zero bytes typed as a MIME part are enough; the check only needs the item's type to
    // be seen.
    const RichContent content = Read(sim::AddDocument(*db).Raw("Body", TYPE_MIME_PART, Bytes(30, 0)));
    EXPECT_EQ(content.uncarried, "a body stored as MIME parts that Notes did not convert to rich text");
}

// Either success code of a walk to the end reads the same.
TEST_F(RichTextContentTest, WalkEndStatusEitherWay) {
    // The walk's end status is set before each read so the same document shape is tried under both
    // codes.
    for (const STATUS end : {STATUS(NOERROR), STATUS(ERR_ODS_ENUM_COMPLETE)}) {
        sim::SetCompositeWalkEndStatus(end);
        const RichContent content = Read(sim::AddDocument(*db).Rich(
            "Body", sim::RichText().Run("x").Record(UrlBegin("http://a")).Record(HotspotEnd())));
        EXPECT_EQ(content.uncarried, "");
        EXPECT_EQ(Shape(content), "T(x)L(http://a)E");
    }
}

}  // namespace
}  // namespace stowline
