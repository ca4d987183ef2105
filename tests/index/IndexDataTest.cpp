// The index's data file: what one run writes, the next run reads back unchanged, whatever
// bytes the mail's fields hold; and the search data's bounds.
#include <gtest/gtest.h>

#include <algorithm>

#include "index/IndexData.h"

namespace stowline {
namespace {

TEST(IndexData, RowsComeBackAsWritten) {
    // File names are native (Windows-1252 here); the other values are UTF-8.
    const std::vector<IndexEntry> entries = {
        {"Plan ~b~& Z\xFCrich.htm", "2004-03-05 09:07:03", "03/05/2004 09:07:03 AM", "\"Eve\" <eve@example.com>",
         "a \\ b \"c\" </script> \u00E4\u00DF \u0434 \U0001F600", 2, "line\x01one\ttab \x7F end"},
        {"empty.htm", "", "", "", "", 0, ""},
    };
    const std::string text = FormatIndexEntries(entries);
    // One row a line, all ASCII: quotes, backslashes and control bytes escaped, every character
    // beyond ASCII as its UTF-16 escapes. No code page the browser may pick changes its meaning.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << text;
    EXPECT_NE(text.find("\"a \\\\ b \\\"c\\\" </script> \\u00E4\\u00DF \\u0434 \\uD83D\\uDE00\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Plan ~b~& Z\\u00FCrich.htm\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"line\\x01one\\x09tab \\x7F end\""), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);

    const auto back = ParseIndexEntries(text);
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].file, entries[i].file);
        EXPECT_EQ(back[i].key, entries[i].key);
        EXPECT_EQ(back[i].date, entries[i].date);
        EXPECT_EQ(back[i].from, entries[i].from);
        EXPECT_EQ(back[i].subject, entries[i].subject);
        EXPECT_EQ(back[i].attachments, entries[i].attachments);
        EXPECT_EQ(back[i].words, entries[i].words);
    }

    const std::vector<IndexFolder> folders = {{"Projects\\Alpha", 12, "2014-03-16 15:11:45", "03/16/2014"}};
    const auto foldersBack = ParseIndexFolders(FormatIndexFolders(folders));
    ASSERT_EQ(foldersBack.size(), 1u);
    EXPECT_EQ(foldersBack[0].path, "Projects\\Alpha");
    EXPECT_EQ(foldersBack[0].pages, 12u);
    EXPECT_EQ(foldersBack[0].newestKey, "2014-03-16 15:11:45");
}

// Rows of earlier runs hold native bytes as they are: they load as the same names and text.
TEST(IndexData, RowsOfEarlierRunsHoldNativeBytes) {
    const std::string text =
        "var stowlineRows = [\r\n[\"Z\xFCrich.htm\",\"k\",\"d\",\"Andr\xE9\",\"caf\xE9 \\\"\x80\\\"\",1,\"w\xDF\"],\r\n];\r\n";
    const auto rows = ParseIndexEntries(text);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, "Z\xFCrich.htm");
    EXPECT_EQ(rows[0].from, "Andr\u00E9");
    EXPECT_EQ(rows[0].subject, "caf\u00E9 \"\u20AC\"");
    EXPECT_EQ(rows[0].words, "w\u00DF");
    // Written again, they are ASCII.
    const std::string again = FormatIndexEntries(rows);
    EXPECT_NE(again.find("[\"Z\\u00FCrich.htm\",\"k\",\"d\",\"Andr\\u00E9\",\"caf\\u00E9 \\\"\\u20AC\\\"\",1,\"w\\u00DF\"],"),
              std::string::npos)
        << again;
}

// A file damaged by hand or cut short: the rows that are whole are kept, the rest passed over.
TEST(IndexData, DamagedLinesArePassedOver) {
    const std::string good = "[\"a.htm\",\"k\",\"d\",\"f\",\"s\",1,\"w\"],";
    const std::string text = "var stowlineRows = [\r\n" + good + "\r\n" +
                             "[\"b.htm\",\"k\",\"d\",\"f\",\"s\",1],\r\n"            // a value short
                             "[\"c.htm\",\"k\",\"d\",\"f\",\"s\",\"1\",\"w\"],\r\n"  // a count as text
                             "[\"d.htm\",\"k\\q\",\"d\",\"f\",\"s\",1,\"w\"],\r\n"   // an unknown escape
                             "[\"e.htm\",\"k\",\"d\",\"f\",\"s\",1,\"w],\r\n"        // an open string
                             "[\"f.htm\",\"k\",\"d\",\"f\",\"s\",1,\"w\"]\r\n"       // no comma: cut short
                             + good + "\r\n];\r\n";
    const auto rows = ParseIndexEntries(text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].file, "a.htm");
    EXPECT_EQ(rows[0].attachments, 1u);
    EXPECT_TRUE(ParseIndexFolders(text).empty());
}

// A data file cut short by a crash, or a row damaged on disk, is told by the line where it is
// torn: reading it as far as it goes would drop its rows from the next index written.
TEST(IndexData, TornDataFilesAreFound) {
    const std::vector<IndexEntry> entries = {{"a.htm", "k", "d", "f", "s", 1, "w"},
                                             {"b.htm", "k", "d", "f", "s", 2, ""}};
    const std::string rows = FormatIndexEntries(entries);
    const std::string folders = FormatIndexFolders({{"Inbox", 2, "k", "d"}});
    const struct {
        const char* what;
        std::string text;
        std::size_t entriesLine, foldersLine;
    } cases[] = {
        {"no file", "", 0, 0},
        {"whole", rows, 0, 3},
        {"whole, CR LF", "// c\r\nvar stowlineRows = [\r\n[\"a.htm\",\"k\",\"d\",\"f\",\"s\",1,\"w\"],\r\n];\r\n", 0,
         3},
        {"whole folders", folders, 3, 0},
        {"cut in a row", rows.substr(0, rows.find("b.htm") + 3), 4, 3},
        {"cut after a row", rows.substr(0, rows.rfind("];")), 5, 3},
        {"a row damaged", rows.substr(0, rows.find("2,")) + "x" + rows.substr(rows.find("2,") + 1), 4, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstTornLineOfEntries(c.text), c.entriesLine) << c.what;
        EXPECT_EQ(FirstTornLineOfFolders(c.text), c.foldersLine) << c.what;
    }
}

TEST(IndexData, LeadingWordsAreDistinctAndBounded) {
    struct Case {
        const char* text;
        std::size_t words, bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"  one\r\n\ttwo  three ", 10, 100, "one two three"},
        {"one two three four", 2, 100, "one two"},
        {"one two three four", 10, 8, "one two"},  // a word that does not fit is left out whole
        // Each word once, in the order of its first use; only new words count against the bounds.
        {"the cat and the hat and the cat sat", 4, 100, "the cat and hat"},
        {"to be or not to be", 10, 12, "to be or not"},
        {"Report report REPORT", 10, 100, "Report report REPORT"},
        {"", 10, 100, ""},
        {"\x01\x02 \x7F", 10, 100, ""},
        {"Gr\xFC\xDF"
         "e caf\xE9",
         10, 100,
         "Gr\xFC\xDF"
         "e caf\xE9"},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingWords(c.text, c.words, c.bytes), c.expected) << c.text;
}

}  // namespace
}  // namespace stowline
