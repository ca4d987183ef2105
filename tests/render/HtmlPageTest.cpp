/*
 * Checks how a mail document is rendered as an HTML page. HtmlEscape is run against a table of
 * inputs. The HtmlPage fixture builds documents in the simulated client database, opens them,
 * extracts their attachments into a scratch folder and compares GetHtmlPage's output. The full
 * test fixes the exact markup: a bordered table of label and value rows, a <br>, then a borderless
 * table holding the body, with attachment links relative to the page's folder. The empty-document
 * test checks only that each cell is still present and empty, and that the page still ends with
 * its closing tag.
 */
#include "render/HtmlPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "files/FreeNames.h"
#include "notes/AttachmentExtraction.h"
#include "notes/AttachmentSurvey.h"
#include "notes/NotesDocument.h"
#include "render/DocumentRecord.h"
#include "sim/Builder.h"
#include "sim/Engine.h"
#include "sim/Time.h"
#include "support/StandInFixture.h"
#include "support/ScratchFolder.h"

namespace stowline {
namespace {

// Markup and the German letters by name, every other character beyond ASCII by number: the page
// is ASCII, and means the same characters in any code page.
TEST(HtmlEscape, NamesMarkupAndGermanLettersAndNumbersEveryOtherCharacter) {
    // Each case pairs an input with its exact escaped form. An existing entity such as "&auml;" is
    // escaped again rather than passed through. Tab and other control bytes stay as they are, and
    // the embedded NUL survives because the string is built with an explicit length of 3.
    const struct {
        std::string text, escaped;
    } cases[] = {
        {"<b>&\"", "&lt;b&gt;&amp;&quot;"},
        {"&auml;", "&amp;auml;"},
        {"one < two & three", "one &lt; two &amp; three"},
        {"\u00E4\u00C4\u00F6\u00D6\u00FC\u00DC\u00DF\u00A7", "&auml;&Auml;&ouml;&Ouml;&uuml;&Uuml;&szlig;&sect;"},
        {"caf\u00E9 it's\t\x01", "caf&#xE9; it's\t\x01"},
        {"\u0434\u03A9 \u20AC \u201Cq\u201D", "&#x434;&#x3A9; &#x20AC; &#x201C;q&#x201D;"},
        {"\u6F22\u5B57 \U0001F600", "&#x6F22;&#x5B57; &#x1F600;"},
        // A byte that starts no character (the text is never so, but the page stays ASCII).
        {"a\xE4" "b\xF0\x9F", "a&#xFFFD;b&#xFFFD;&#xFFFD;"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // HtmlEscape rewrites its argument in place, so each case is copied first and the original
        // is streamed to name a failing input.
        HtmlEscape(text);
        EXPECT_EQ(text, c.escaped) << c.text;
    }
}

// The fixture takes the database and handle from ClientDatabaseTest and gives each test a scratch
// folder, whose Windows path becomes the page's folder.
class HtmlPage : public sim::ClientDatabaseTest {
protected:
    void SetUp() override {
        sim::ClientDatabaseTest::SetUp();
        // The Report subfolder is created on the host side before any test, so the extraction path
        // handed to ExtractAttachments names an existing folder.
        std::filesystem::create_directories(scratch.Host("_Attachments~\\Report"));
        directory = scratch.Win();
    }
    void TearDown() override {
        // The document is closed first, while the database it was opened from still exists in the
        // base fixture.
        document.Close();
        sim::ClientDatabaseTest::TearDown();
    }
    testsupport::ScratchFolder scratch{"stowline-page-"};
    std::string directory;  // the HTML file's folder as a Windows path
    NotesDocument document;
};

TEST_F(HtmlPage, EveryCellFilled) {
    NOTEID id = sim::AddDocument(*db)
                    .Text("From", "CN=Ann Lee/O=Corp")
                    .TextList("SendTo", {"CN=Bob Day/OU=Sales/O=Corp", "carl@example.com"})
                    .Text("CopyTo", "Dora")
                    .TextList("BlindCopyTo", {"CN=Eve/O=Corp"})
                    .Text("Subject", "<b>&\" Plan")
                    .Time("DeliveredDate", sim::TimeDateFromLocal(2004, 3, 5, 9, 7, 3))
                    .Rich("Body", sim::RichText().Run("Hello ä é").Paragraph("Bye").Paragraph(""))
                    .Attachment("plan.pdf", sim::Bytes{'%', 'P'})
                    .Attachment("notes.txt", sim::Bytes{'n'})
                    .Id();
    ASSERT_TRUE(document.Open(handle, id, true));
    FreeNames names;
    // Only the written list is kept. Its entries, in attachment order, become the links in the
    // Attachments cell.
    const std::vector<WrittenAttachment> written =
        ExtractAttachments(document, SurveyAttachments(document.note), directory + "\\_Attachments~\\Report", names)
            .written;
    ASSERT_EQ(written.size(), 2u);

    // The separator closes one value cell and row and opens the next label cell, so the expected
    // text below reads label, "<td>", value, separator, and so on.
    const std::string label = "</td></tr>\n<tr><td valign=top><font color=\"#003366\">";
    // Traced from the builder: the CN=, OU= and O= prefixes are dropped from names, list items are
    // joined with ", ", and the delivered time prints as month/day/year with a 12-hour clock and
    // AM. The subject is escaped in both the title and its cell. In the body, ä becomes &auml;, é
    // becomes &#xE9;, and the trailing empty paragraph leaves no further <br>.
    const std::string expected =
        "<html>\n<head>\n<title>&lt;b&gt;&amp;&quot; Plan</title>\n</head>\n<body>\n"
        "<table width=100% border=1 cellpadding=3 cellspacing=0 style=\"border-collapse: collapse\">\n"
        "<tr><td valign=top><font color=\"#003366\">From<td>Ann Lee/Corp" +
        label + "Time<td>03/05/2004 09:07:03 AM" + label + "To<td>Bob Day/Sales/Corp, carl@example.com" + label +
        "CC<td>Dora" + label + "BCC<td>Eve/Corp" + label + "Subject<td>&lt;b&gt;&amp;&quot; Plan" + label +
        "Attachments<td><a href=\"_Attachments~\\Report\\plan.pdf\">plan.pdf</a>, "
        "<a href=\"_Attachments~\\Report\\notes.txt\">notes.txt</a>"
        "</td></tr>\n</table>\n<br>\n"
        "<table width=100% border=0 cellpadding=3 cellspacing=0 style=\"border-collapse: collapse\">\n"
        "<tr><td valign=top colspan=2>Hello &auml; &#xE9;<br>\nBye<br>\n"
        "</td></tr>\n</table>\n</body>\n</html>\n";
    // The expected hrefs lack the directory passed here, so each link is relative to that folder.
    EXPECT_EQ(GetHtmlPage(ReadDocumentRecord(document), directory, written), expected);
}

TEST_F(HtmlPage, EmptyDocumentGivesEmptyCells) {
    ASSERT_TRUE(document.Open(handle, sim::AddDocument(*db).Id(), true));
    // With no folder and no attachments, the Attachments cell and the body cell still appear,
    // empty.
    const std::string page = GetHtmlPage(ReadDocumentRecord(document), "", {});
    EXPECT_NE(page.find("<title></title>"), std::string::npos);
    EXPECT_NE(page.find("Attachments<td></td></tr>"), std::string::npos);
    EXPECT_NE(page.find("colspan=2></td></tr>"), std::string::npos);
    // The last 8 characters are taken, which assumes the page is at least that long; the markup
    // around the empty cells ensures it.
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

}  // namespace
}  // namespace stowline
