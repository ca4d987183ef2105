// Field text, names, dates, the universal ID and formulas on documents of the stand-in.
#include "render/FieldText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "notes/FieldReadError.h"
#include "notes/ItemText.h"
#include "notes/NotesDocument.h"
#include "platform/posix/PosixUi.h"
#include "render/DocumentRecord.h"
#include "render/FileNameFormula.h"
#include "sim/Builder.h"
#include "sim/Engine.h"
#include "sim/Faults.h"
#include "sim/Time.h"
#include "support/Rfc822Item.h"
#include "support/StandInFixture.h"

namespace stowline {
namespace {

// A fixture holding one NotesDocument. SetUp clears the recorded message boxes so tests can assert
// that reading showed none. TearDown closes the document before the database fixture tears down
// beneath it.
class DocumentFixture : public sim::ClientDatabaseTest {
protected:
    void SetUp() override {
        sim::ClientDatabaseTest::SetUp();
        platform::posix::ResetUi();
    }
    void TearDown() override {
        document.Close();
        sim::ClientDatabaseTest::TearDown();
    }
    // The flag passed as true and the note's ID come from the builder. ASSERT inside this void
    // helper ends only the helper, not the calling test.
    void Open(const sim::DocumentBuilder& builder) { ASSERT_TRUE(document.Open(handle, builder.Id(), true)); }

    NotesDocument document;
};

// The file part is the words {0x1, 0xABC} and the note part {0x0, 0xF}; each pair prints its
// second word first, which gives the text below.
const UNID kUnid{{{0x00000001u, 0x00000ABCu}}, {{0x00000000u, 0x0000000Fu}}};
const std::string kUnidText = "00000ABC000000010000000F00000000";

// what labels the case, build adds the items, field is the name read, and separator joins list
// entries in the result.
struct FieldCase {
    const char* what;
    std::function<void(sim::DocumentBuilder&)> build;
    std::string field;
    char separator;
    std::string expected;
};

class FieldText : public DocumentFixture, public ::testing::WithParamInterface<FieldCase> {};

// Besides the text, checks that reading a field never recorded a message box.
TEST_P(FieldText, ReadsAsTheAddInShowsIt) {
    const FieldCase& c = GetParam();
    sim::DocumentBuilder builder = sim::AddDocument(*db);
    c.build(builder);
    Open(builder);
    EXPECT_EQ(document.GetFieldText(c.field, c.separator), c.expected) << c.what;
    EXPECT_TRUE(platform::posix::RecordedBoxes().empty());
}

// A fixed local time used by the signature cases, shown in their expected text as 03/05/2004
// 09:07:03 AM.
TIMEDATE March5() { return sim::TimeDateFromLocal(2004, 3, 5, 9, 7, 3); }

// The text case expects native single bytes 0xFC 0xDF. The literal is split after \xDF because a
// hex escape takes every hex digit that follows, and 'e' would join it.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldText,
    ::testing::Values(FieldCase{"absent", [](auto&) {}, "Subject", ';', ""},
                      FieldCase{"text, translated", [](auto& b) { b.Text("Subject", "Grüße"); }, "Subject", ';',
                                "Gr\xFC\xDF"
                                "e"},
                      // Notes stores a text's line ends as NULs: every line reaches the page.
                      FieldCase{"text with NUL line ends",
                                [](auto& b) { b.Text("Body", std::string("first\0second\0\0fourth", 20)); }, "Body",
                                ';', "first\nsecond\n\nfourth"},
                      FieldCase{"text list entries with NUL line ends",
                                [](auto& b) {
                                    // A NUL inside an entry becomes a line end while the separator
                                    // still falls between entries, giving "a\nb;c\n".
                                    b.TextList("Body", {std::string("a\0b", 3), std::string("c\0", 2)});
                                },
                                "Body", ';', "a\nb;c\n"},
                      FieldCase{"text list with an empty entry",
                                [](auto& b) {
                                    // The empty entry adds no separator, so the result is
                                    // "Alice;Bob", not "Alice;;Bob".
                                    b.TextList("SendTo", {"Alice", "", "Bob"});
                                },
                                "SendTo", ';', "Alice;Bob"},
                      FieldCase{
                          "rich text in two items, paragraph ends and a NUL in a run",
                          [](auto& b) {
                              // The limit of 24 splits the body over items. The paragraph adds
                              // "\n" before "second", the next run follows with no break, and its
                              // NUL becomes "\n".
                              b.Rich("Body",
                                     sim::RichText().Run("first run").Paragraph("second").Run(std::string("a\0b", 3)),
                                     24);
                          },
                          "Body", ';', "first run\nseconda\nb"},
                      FieldCase{"number list",
                                [](auto& b) {
                                    // Numbers are joined with the case's ',' and print without
                                    // trailing zeros: 1 as "1" and 2.5 as "2.5".
                                    b.Numbers("Sizes", {1, 2.5});
                                },
                                "Sizes", ',', "1,2.5"},
                      FieldCase{"note reference", [](auto& b) { b.NoteRefs("$Ref", {kUnid}); }, "$Ref", ';', kUnidText},
                      FieldCase{"verified signature", [](auto& b) { b.Signature("CN=Ann Lee/O=Corp", March5()); },
                                "$Signature", ';', "Signed by CN=Ann Lee/O=Corp on 03/05/2004 09:07:03 AM"},
                      FieldCase{"signature of a section",
                                [](auto& b) {
                                    // The options put the signature in the item $Sig_Approval, and
                                    // the same "Signed by" text is expected from that field.
                                    b.Signature("CN=Bo Orr/O=Corp", March5(), {"$Sig_Approval", true});
                                },
                                "$Sig_Approval", ';', "Signed by CN=Bo Orr/O=Corp on 03/05/2004 09:07:03 AM"},
                      FieldCase{"signature that does not verify",
                                [](auto& b) {
                                    sim::SignatureOptions bad;
                                    bad.verifies = false;
                                    // A signature that fails verification reads as empty text,
                                    // with no box and no error.
                                    b.Signature("CN=Ann Lee/O=Corp", March5(), bad);
                                },
                                "$Signature", ';', ""},
                      FieldCase{"signature whose time cannot be converted",
                                [](auto& b) { b.Signature("CN=Ann Lee/O=Corp", sim::kUnconvertibleTime); },
                                "$Signature", ';', "Signed by CN=Ann Lee/O=Corp"}));

// A value past 64 KB is read whole, whatever its type's way of reading: a subject of 138,897
// bytes came back as its first 65,534.
TEST_F(DocumentFixture, ValuesPast64KbAreReadWhole) {
    std::string text;
    // Words are appended until the text reaches at least 138,897 bytes, then it is cut to exactly
    // that length, well past what a 16-bit length can hold.
    for (int i = 0; text.size() < 138897; ++i) text += "word" + std::to_string(i) + ' ';
    text.resize(138897);
    const struct {
        const char* what;
        std::function<void(sim::DocumentBuilder&)> build;
    } cases[] = {
        {"text", [&](auto& b) { b.Text("Subject", text); }},
        {"rich text in one item", [&](auto& b) { b.Rich("Subject", sim::RichText().Run(text), 1 << 20); }},
    };
    for (const auto& c : cases) {
        sim::DocumentBuilder builder = sim::AddDocument(*db);
        c.build(builder);
        Open(builder);
        // Reads through the free function in UTF-8. The text is plain ASCII, so its bytes should
        // equal what was stored.
        const std::string read = GetFieldText(document.note, "Subject", ';', TextForm::Utf8);
        EXPECT_EQ(read.size(), text.size()) << c.what;
        // EXPECT_TRUE on the comparison avoids printing two 138,897-byte strings when they differ.
        EXPECT_TRUE(read == text) << c.what;
        // Closed before the next case opens another document into the same object.
        document.Close();
    }
}

// A value that Notes converts to text into a buffer it fills is not known to be whole: the
// field is unreadable (the mail is then kept), never read as far as the buffer went.
TEST_F(DocumentFixture, ConversionThatFillsItsBufferIsUnreadable) {
    // 20,000 entries of "1234.5" joined by separators make 20,000 × 6 + 19,999 = 139,999
    // characters.
    Open(sim::AddDocument(*db).Numbers("Sizes", std::vector<NUMBER>(20000, 1234.5)));
    try {
        const std::string text = document.GetFieldText("Sizes", ';');
        ADD_FAILURE() << "read as " << text.size() << " bytes";
    } catch (const FieldReadError& error) {
        EXPECT_EQ(std::string(error.what()), "The field \"Sizes\" could not be read.");
        // Not fatal, unlike an exception thrown during the read: the run goes on and only this
        // mail is kept.
        EXPECT_FALSE(error.fatal);
    }
}

// Notes may end a complete walk of rich text with either of its two success codes.
TEST_F(DocumentFixture, RichTextReadsTheSameWhicheverSuccessTheWalkGives) {
    for (const STATUS end : {STATUS(NOERROR), STATUS(ERR_ODS_ENUM_COMPLETE)}) {
        sim::SetCompositeWalkEndStatus(end);
        Open(sim::AddDocument(*db).Rich("Body", sim::RichText().Run("first").Paragraph("second")));
        // The status is streamed into the message so a failure names which ending broke the read.
        EXPECT_EQ(document.GetFieldText("Body", ';'), "first\nsecond") << "walk ends with " << end;
    }
}

TEST_F(DocumentFixture, RichTextReallyIsSplitOverItems) {
    sim::DocumentBuilder builder = sim::AddDocument(*db);
    builder.Rich("Body", sim::RichText().Run("first run").Paragraph("second").Run(std::string("a\0b", 3)), 24);
    int items = 0;
    // NamesEqual's result is added as 0 or 1, counting every item named "Body" that the builder
    // wrote.
    for (const sim::Item& item : builder.Get().items) items += sim::NamesEqual(item.name, "Body");
    // Confirms that a limit of 24 really splits the body, so the earlier case tests joining across
    // items.
    EXPECT_GE(items, 2);
}

TEST_F(DocumentFixture, ExceptionWhileReadingAFieldIsFatalAndStopsTheRead) {
    // Each case names a function, which of its calls throws, and the message expected when it
    // does.
    const struct {
        const char* function;
        unsigned throwOnCall;
        std::string message;
    } cases[] = {
        {"OSLockObject", 1, "GetFieldText Error at field SendTo: 200"},  // the list's value
        {"OSTranslate", 2, "GetFieldText Error at field SendTo: 330"},   // its second entry
    };
    Open(sim::AddDocument(*db).TextList("SendTo", {"Alice", "Bob"}));
    // One call of the text-list read throws, as memory exhaustion inside it would.
    unsigned calls = 0;
    const char* throwIn = nullptr;
    unsigned throwOnCall = 0;
    // The observer sees every simulated API call, counts calls to the chosen function, and throws
    // std::bad_alloc on the chosen one; it stays in force until the scope ends.
    sim::ScopedObserver throwing([&](const sim::Call& call) {
        if (throwIn != nullptr && call.function == throwIn && ++calls == throwOnCall) throw std::bad_alloc();
    });
    for (const auto& c : cases) {
        platform::posix::ResetUi();
        // The count and target are reset per case, so each case's call number counts from the
        // start of its own read.
        calls = 0;
        throwIn = c.function;
        throwOnCall = c.throwOnCall;
        try {
            document.GetFieldText("SendTo", ';');
            ADD_FAILURE() << "no error for call " << c.throwOnCall << " of " << c.function;
        } catch (const FieldReadError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            // fatal is true here, unlike an unreadable value, so the caller stops the whole run.
            EXPECT_TRUE(error.fatal) << "the run stops on it";
        }
        // The commands show it (tests/commands); reading a field shows nothing.
        EXPECT_TRUE(platform::posix::RecordedBoxes().empty());
    }
    // A null target disarms the observer. The full list then reads again from the same open
    // document, showing the failed reads left it usable.
    throwIn = nullptr;
    EXPECT_EQ(document.GetFieldText("SendTo", ';'), "Alice;Bob");  // nothing else was lost
}

// A text list is read from its value: one whose lengths or texts run past the value's end is
// not read as far as it goes, it is a field that could not be read (the mail is then kept).
TEST_F(DocumentFixture, TextListThatItsValueDoesNotHoldIsUnreadable) {
    const struct {
        const char* what;
        sim::Bytes value;  // after the type word
    } cases[] = {
        {"no room for the header", {3}},
        {"fewer lengths than entries", {3, 0, 1, 0}},
        {"a text longer than the rest", {2, 0, 1, 0, 4, 0, 'a', 'b', 'c'}},
    };
    for (const auto& c : cases) {
        // The bytes go into the item as given after its type, marked summary, so the reader meets
        // the bad lengths in the raw value.
        Open(sim::AddDocument(*db).Raw("SendTo", TYPE_TEXT_LIST, c.value, sim::ITEM_SUMMARY));
        try {
            const std::string text = document.GetFieldText("SendTo", ';');
            ADD_FAILURE() << c.what << ": read as \"" << text << "\"";
        } catch (const FieldReadError& error) {
            EXPECT_EQ(std::string(error.what()), "The field \"SendTo\" could not be read.") << c.what;
            EXPECT_FALSE(error.fatal) << c.what;
        }
        // Closed before the next case reopens the shared document.
        document.Close();
    }
}

// Only names starting with upper-case "CN=" are shortened. "OU=", "O=" and "C=" prefixes are
// stripped, while "L=" stays. Lower-case "cn=", plain names, addresses, a bare "CN" and the empty
// string all come back unchanged.
TEST(AbbreviateName, ShortFormOfCanonicalNamesOnly) {
    const struct {
        std::string name, expected;
    } cases[] = {
        {"CN=Ann Lee/OU=Sales/O=Corp", "Ann Lee/Sales/Corp"},
        {"CN=Ann Lee/OU=Sales/OU=East/O=Corp/C=DE", "Ann Lee/Sales/East/Corp/DE"},
        {"CN=Ann Lee/L=Berlin/O=Corp", "Ann Lee/L=Berlin/Corp"},
        {"cn=Ann Lee/O=Corp", "cn=Ann Lee/O=Corp"},
        {"Ann Lee/Corp", "Ann Lee/Corp"},
        {"ann@example.com", "ann@example.com"},
        {"CN", "CN"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AbbreviateName(c.name), c.expected) << c.name;
}

// Each entry is abbreviated before joining with the given separator; a field the note lacks gives
// an empty string.
TEST_F(DocumentFixture, FieldNamesAreAbbreviatedAndJoined) {
    Open(sim::AddDocument(*db)
             .TextList("SendTo", {"CN=Ann Lee/OU=Sales/O=Corp", "Bob"})
             .Text("From", "CN=Ann Lee/O=Corp"));
    EXPECT_EQ(GetFieldNames(document.note, "SendTo", ", "), "Ann Lee/Sales/Corp, Bob");
    EXPECT_EQ(GetFieldNames(document.note, "From", ", "), "Ann Lee/Corp");
    EXPECT_EQ(GetFieldNames(document.note, "CopyTo", ", "), "");
}

// The document's time is DeliveredDate when present, else PostedDate, else the creation time kept
// in the originator ID.
TEST_F(DocumentFixture, DocumentTimeComesFromDeliveredPostedOrCreation) {
    const TIMEDATE delivered = sim::TimeDateFromLocal(2004, 3, 5, 9, 7, 3);
    const TIMEDATE posted = sim::TimeDateFromLocal(2003, 12, 31, 23, 59, 58);
    const TIMEDATE created = sim::TimeDateFromLocal(2001, 7, 4, 0, 0, 1);
    const struct {
        bool hasDelivered, hasPosted;
        std::string formatted, text;
    } cases[] = {
        {true, true, "2004-03-05_0907_03", "03/05/2004 09:07:03 AM"},
        {false, true, "2003-12-31_2359_58", "12/31/2003 11:59:58 PM"},
        {false, false, "2001-07-04_0000_01", "07/04/2001 12:00:01 AM"},
    };
    for (const auto& c : cases) {
        // oid.Note carries the creation time used when neither date item is present.
        ORIGINATORID oid{};
        oid.File = kUnid.File;
        oid.Note = created;
        sim::DocumentBuilder builder = sim::AddDocument(*db).Originator(oid);
        if (c.hasDelivered) builder.Time("DeliveredDate", delivered);
        if (c.hasPosted) builder.Time("PostedDate", posted);
        Open(builder);
        const DocumentRecord record = ReadDocumentRecord(document);
        // In the pattern, y, m and d are year, month and day, and h, n and s are hour, minute and
        // second. For example, 2004-03-05 09:07:03 formats as "2004-03-05_0907_03".
        EXPECT_EQ(record.FormatTime("y-m-d_hn_s"), c.formatted);
        // dateText uses a 12-hour clock: 23:59:58 shows as 11:59:58 PM, and 00:00:01 as 12:00:01
        // AM.
        EXPECT_EQ(record.dateText, c.text);
        auto date = record.Date();
        ASSERT_TRUE(date.has_value());
        char shown[32];
        // Builds the same pattern from the fields of Date(), so the structured date must agree
        // with FormatTime.
        std::snprintf(shown, sizeof shown, "%04d-%02d-%02d_%02d%02d_%02d", date->year, date->month, date->day,
                      date->hour, date->minute, date->second);
        EXPECT_EQ(shown, c.formatted);
    }
    // The document still holds the last case, with only a creation time. Upper-case 'Y', ':' and
    // ',' pass through the pattern unchanged, while 'y', 'm' and 'd' are replaced.
    EXPECT_EQ(ReadDocumentRecord(document).FormatTime("Y: y, m/d"), "Y: 2001, 07/04");
}

// Internet mail keeps its headers as TYPE_RFC822_TEXT items; opened as the add-in opens a
// note, they read as the text, names and date they hold.
TEST_F(DocumentFixture, InternetMailHeaderItemsReadAsTheirFields) {
    using namespace testsupport;
    const TIMEDATE posted = sim::TimeDateFromLocal(2003, 12, 31, 23, 59, 58);
    ORIGINATORID oid{};
    oid.Note = sim::TimeDateFromLocal(2001, 7, 4, 0, 0, 1);
    Open(sim::AddDocument(*db)
             .Originator(oid)
             .Raw("From", TYPE_RFC822_TEXT,
                  Rfc822Value(kRfc822Address, Rfc822Bytes("Ann <ann@x.test>"), "From", "Ann <ann@x.test>"))
             .Raw("SendTo", TYPE_RFC822_TEXT,
                  Rfc822Value(kRfc822Address | kRfc822TextList,
                              {2, 0, 5, 0, 5, 0, 'b', '@', 'x', '.', 't', 'c', '@', 'x', '.', 't'}, "To",
                              "b@x.t, c@x.t"))
             .Raw("Subject", TYPE_RFC822_TEXT, Rfc822Value(kRfc822Text, Rfc822Bytes("Hello"), "Subject", "Hello"))
             .Raw("PostedDate", TYPE_RFC822_TEXT,
                  Rfc822Value(kRfc822Date, Rfc822Time(posted), "Date", "Wed, 31 Dec 2003 23:59:58 +0000")));
    EXPECT_EQ(document.GetFieldText("Subject", ';'), "Hello");
    EXPECT_EQ(GetFieldNames(document.note, "From", ", "), "Ann <ann@x.test>");
    EXPECT_EQ(GetFieldNames(document.note, "SendTo", ", "), "b@x.t, c@x.t");
    // With no DeliveredDate, the time comes from the RFC 822 PostedDate item.
    EXPECT_EQ(ReadDocumentRecord(document).FormatTime("y-m-d_hn_s"), "2003-12-31_2359_58");
}

TEST_F(DocumentFixture, UnconvertibleTimeGivesTheFailureTexts) {
    Open(sim::AddDocument(*db).Time("DeliveredDate", sim::kUnconvertibleTime));
    const DocumentRecord record = ReadDocumentRecord(document);
    // An unconvertible time is not a read failure: readFailure stays empty while every view of the
    // date comes back empty or as the failure text.
    EXPECT_EQ(record.readFailure, "");
    EXPECT_EQ(record.dateText, "");
    EXPECT_EQ(record.FormatTime("y"), "(Failed to Get Time)");
    EXPECT_FALSE(record.Date().has_value());
    EXPECT_EQ(record.SortKey(), "");
}

TEST_F(DocumentFixture, UniversalIdIsAlways32UpperCaseDigits) {
    // UNID{} gives 32 zeros, and the third value checks that digits above 9 come out upper case:
    // 0xdeadbeef appears as DEADBEEF.
    const UNID unids[] = {kUnid, UNID{}, UNID{{{0xFFFFFFFFu, 0xABCDEF01u}}, {{0x10u, 0xdeadbeefu}}}};
    const std::string expected[] = {kUnidText, std::string(32, '0'), "ABCDEF01FFFFFFFFDEADBEEF00000010"};
    for (int i = 0; i < 3; ++i) {
        // Each ID is opened into the same document object without closing the previous one.
        Open(sim::AddDocument(*db).Unid(unids[i]));
        EXPECT_EQ(GetUNID(document.note), expected[i]);
    }
}

TEST_F(DocumentFixture, FormulasOnADocument) {
    const std::string subject = "Quarterly figures for the northern sales team";  // 45 characters
    ASSERT_EQ(subject.size(), 45u);
    // Left cuts the 45-character subject to its first 30, followed by a space and the 32-digit
    // universal ID.
    const std::string standard = "Left(Text(\"Subject\"),30) + \" \" + UNID";
    Open(sim::AddDocument(*db).Unid(kUnid).Text("Subject", subject).Time("DeliveredDate", March5()));
    const DocumentRecord record = ReadDocumentRecord(document);
    // Evaluates a formula, expects it to raise no error, and returns its value.
    const auto value = [&](const std::string& formula) {
        const FormulaValue name = EvaluateString(document, record, formula);
        EXPECT_EQ(name.error, "") << formula;
        return name.value;
    };
    EXPECT_EQ(value(standard), subject.substr(0, 30) + " " + kUnidText);
    EXPECT_EQ(value("MTime"), "2004-03-05_0907_03");
    EXPECT_EQ(value("MTime(\"y.m.d\")"), "2004.03.05");
    // An empty formula evaluates to an empty string, not an error.
    EXPECT_EQ(value(""), "");
    const FormulaValue invalid = EvaluateString(document, record, "Left(\"abc\",");
    EXPECT_EQ(invalid.value, "");
    // A formula that does not parse gives an empty value and an error text that repeats the
    // formula.
    EXPECT_EQ(invalid.error, "Invalid Evaluate String Error: Left(\"abc\",");

    Open(sim::AddDocument(*db).Unid(kUnid));
    // Without a Subject, Text("Subject") is empty, so the standard formula leaves only the space
    // and the ID.
    EXPECT_EQ(EvaluateString(document, ReadDocumentRecord(document), standard).value, " " + kUnidText);
}

}  // namespace
}  // namespace stowline
