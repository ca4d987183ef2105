// The import as an API program sees it: documents, items, folders, duplicates.
#include <gtest/gtest.h>

#include "support/ScratchFolder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include <notesapi/notesapi.h>
#include <notesapi/ods.h>

#include "MailTestSupport.h"
#include "sim/Builder.h"
#include "sim/Lmbcs.h"
#include "sim/Time.h"
#include "support/StandInFixture.h"
#include "sim/mail/Import.h"
#include "sim/mail/MailMessage.h"
#include "sim/mail/MailboxDatabase.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch folder. Members are built in declaration order, so scratch_ must
// stay declared before dir_, which reads its host path.
class MailImport : public sim::CleanEngineTest {
protected:
    // Creates any missing parent folders and writes the bytes in binary mode, so CR LF and bare
    // line feeds stay exactly as a test gives them.
    fs::path Write(const std::string& name, const std::string& bytes) {
        fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Returns live documents only, in the order the database's notes are walked. Tests that index
    // the result expect that order to follow the order of import.
    std::vector<const sim::Note*> Documents(sim::Database& db) {
        std::vector<const sim::Note*> docs;
        for (auto& [id, note] : db.notes)
            if (note.noteClass == NOTE_CLASS_DOCUMENT && !note.deleted) docs.push_back(&note);
        return docs;
    }
    // Item values start with a two-byte type word. A missing item, or one too short to hold that
    // word, reads as empty text.
    std::string Text(const sim::Note& note, const char* item) {
        const sim::Item* found = note.Find(item);
        if (!found || found->value.size() < 2) return {};
        return sim::LmbcsToUtf8(
            std::string_view(reinterpret_cast<const char*>(found->value.data()) + 2, found->value.size() - 2));
    }
    testsupport::ScratchFolder scratch_{"mail-import-"};
    const fs::path dir_ = scratch_.Host();
};

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Builds a minimal message whose body is Hello. An empty id leaves the Message-ID header out
// entirely.
std::string Message(const std::string& id, const std::string& subject,
                    const std::string& date = "Mon, 2 Jan 2023 10:00:00 +0000") {
    std::string m = "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: " + subject + "\nDate: " + date + "\n";
    if (!id.empty()) m += "Message-ID: <" + id + ">\n";
    return m + "\nHello\n";
}

TEST_F(MailImport, ASecondImportAddsNothingAndSharedIdsKeepBothMessages) {
    // The first two messages share a Message-ID but differ in subject, and the third has none. All
    // three are imported once, and a second import of the same file finds each a duplicate. Only
    // one document carries the UNID derived from the shared ID, so the other must have received a
    // different one.
    fs::path box = Write("box.mbox", "From a@b Mon Jan  2 10:00:00 2023\n" + Message("one@x", "first") +
                                         "\nFrom a@b Mon Jan  2 10:00:00 2023\n" + Message("one@x", "other bytes") +
                                         "\nFrom a@b Mon Jan  2 10:00:00 2023\n" + Message("", "no id") + "\n");
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    sim::mail::ImportSummary first = sim::mail::Import(db, {box});
    EXPECT_EQ(first.messages, 3u) << first.Line();
    sim::mail::ImportSummary second = sim::mail::Import(db, {box});
    EXPECT_EQ(second.messages, 0u) << second.Line();
    EXPECT_EQ(second.duplicates, 3u);

    auto docs = Documents(db);
    ASSERT_EQ(docs.size(), 3u);
    UNID derived = sim::mail::UnidForMessageId("one@x");
    EXPECT_EQ(std::count_if(docs.begin(), docs.end(),
                            [&](const sim::Note* n) { return memcmp(&n->oid, &derived, sizeof derived) == 0; }),
              1);
}

TEST_F(MailImport, HeadersBecomeTypedItems) {
    struct Case {
        const char* header;
        const char* item;
        std::string expected;
    };
    // Encoded words in three charsets, and one in a From display name. The To header adds a quoted
    // name holding a comma, which must not split the list.
    const Case cases[] = {
        {"Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=", "Subject", "Grüße"},
        {"Subject: =?UTF-8?B?0J/RgNC40LLQtdGC?=", "Subject", "Привет"},
        {"Subject: =?KOI8-R?B?8NLJ18XU?=", "Subject", "Привет"},
        {"From: =?UTF-8?Q?Jos=C3=A9?= <jose@example.org>", "From", "José <jose@example.org>"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh engine, so exactly one document is present.
        sim::Reset();
        sim::Database& db = sim::CreateDatabase("mail.nsf");
        sim::mail::Import(db, {Write("m.eml", std::string(c.header) + "\nTo: a@x, \"B, C\" <b@x>\nCc: c@x\n\nbody\n")});
        auto docs = Documents(db);
        ASSERT_EQ(docs.size(), 1u) << c.header;
        EXPECT_EQ(Text(*docs[0], c.item), c.expected) << c.header;
        EXPECT_EQ(Text(*docs[0], "Form"), "Memo");
        EXPECT_EQ(docs[0]->Find("SendTo")->Type(), TYPE_TEXT_LIST);
        EXPECT_EQ(docs[0]->Find("DeliveredDate"), nullptr) << "no Received header, so no delivery date";
    }
}

// Never by when it was read: mail without a Received stamp has no delivery date, so its page
// is dated by its own Date, or by nothing that changes from one reading to the next.
TEST_F(MailImport, MailIsDatedByWhatItCarries) {
    fs::path eml =
        Write("dated.eml", "Received: from a by b; Tue, 3 Jan 2023 08:00:00 +0000\n" + Message("dated@x", "dated"));
    fs::path bare = Write("bare.eml", "Subject: no dates\n\nbody\n");
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    sim::mail::Import(db, {eml, bare});
    auto docs = Documents(db);
    ASSERT_EQ(docs.size(), 2u);
    // Reads a time item as Unix seconds after its two-byte type word. It gives -1 when the item is
    // missing, is not a time, or cannot be converted.
    auto seconds = [](const sim::Item* item) -> int64_t {
        if (!item || item->Type() != TYPE_TIME) return -1;
        TIMEDATE when;
        memcpy(&when, item->value.data() + 2, sizeof when);
        int64_t unix = -1;
        return sim::TimeDateToUnix(when, unix) ? unix : -1;
    };
    // The two values differ by 79200 seconds: the 22 hours between the Received stamp and the
    // message's Date, both in UTC.
    EXPECT_EQ(seconds(docs[0]->Find("DeliveredDate")), 1672732800);
    EXPECT_EQ(seconds(docs[0]->Find("PostedDate")), 1672653600);
    // The bare file has no header dates, so it gets neither item rather than a time taken at
    // import.
    EXPECT_EQ(docs[1]->Find("DeliveredDate"), nullptr);
    EXPECT_EQ(docs[1]->Find("PostedDate"), nullptr);
}

TEST_F(MailImport, MaildirFoldersNestAndViewsStayInDateOrder) {
    // Messages are read from cur and new, but not from tmp. The dotted subfolder name nests as
    // Lists\Dev.
    Write("md/cur/2", Message("late@x", "late", "Tue, 3 Jan 2023 10:00:00 +0000"));
    Write("md/new/1", Message("early@x", "early", "Sun, 1 Jan 2023 10:00:00 +0000"));
    Write("md/.Lists.Dev/cur/3", Message("dev@x", "dev", "Mon, 2 Jan 2023 10:00:00 +0000"));
    Write("md/tmp/ignored", Message("tmp@x", "half delivered"));
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    sim::mail::ImportSummary summary = sim::mail::Import(db, {dir_ / "md"});
    EXPECT_EQ(summary.messages, 3u) << summary.Line();

    std::map<std::string, std::vector<std::string>> subjectsByView;
    // Each collection's entries are listed under the title of the view note that owns them.
    for (auto& [viewId, entries] : db.collections) {
        std::string title = Text(*db.FindNote(viewId), "$TITLE");
        for (NOTEID id : entries) subjectsByView[title].push_back(Text(*db.FindNote(id), "Subject"));
    }
    // Entries follow each message's Date, not its file name or subfolder: across all mail the
    // order is early, dev, late.
    EXPECT_EQ(subjectsByView["($Inbox)"], (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(subjectsByView["Lists\\Dev"], (std::vector<std::string>{"dev"}));
    EXPECT_EQ(subjectsByView["($All)"], (std::vector<std::string>{"early", "dev", "late"}));
}

// A "|" in a folder's name would part a Notes folder title from its aliases: the folder keeps
// one title, with the broken bar in its place, and holds all its mail.
TEST_F(MailImport, FolderNameWithABarStaysOneFolder) {
    // Three mails go in a folder whose name holds a bar, and one in the inbox.
    for (int i = 1; i <= 3; ++i)
        Write("md/.A|B/cur/" + std::to_string(i), Message(std::to_string(i) + "@x", "mail " + std::to_string(i)));
    Write("md/cur/0", Message("0@x", "inbox"));
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    sim::mail::Import(db, {dir_ / "md"});
    std::map<std::string, size_t> entriesByFolder;
    for (auto& [viewId, entries] : db.collections)
        entriesByFolder[Text(*db.FindNote(viewId), "$TITLE")] += entries.size();
    // The expected title is A, then U+00A6 in UTF-8, then B: one folder holding all three entries,
    // with ($All) counting all four.
    EXPECT_EQ(entriesByFolder, (std::map<std::string, size_t>{{"($All)", 4},
                                                              {"($Inbox)", 1},
                                                              {"A\xC2\xA6"
                                                               "B",
                                                               3}}));
}

TEST_F(MailImport, FilesWithoutMailAreSkippedByName) {
    // An empty message, prose with no header, and a path that does not exist are each skipped, and
    // each is reported by name.
    fs::path empty = Write("empty.eml", "\n\n");
    fs::path prose = Write("notes.txt", "just some words\nover lines\n");
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    sim::mail::ImportSummary summary = sim::mail::Import(db, {empty, prose, dir_ / "missing.eml"});
    EXPECT_EQ(summary.messages, 0u);
    EXPECT_EQ(summary.skipped, 3u);
    // Problems are reported in the order the paths were given.
    ASSERT_EQ(summary.problems.size(), 3u);
    EXPECT_NE(summary.problems[0].find("empty.eml"), std::string::npos);
    EXPECT_NE(summary.problems[1].find("notes.txt"), std::string::npos);
    EXPECT_NE(summary.Line().find("3 skipped"), std::string::npos);
}

// Address lists are stored as text lists, whose entry count and entry lengths are WORDs: a
// message with more entries, or a longer one, is refused by name rather than stored with
// counts that wrapped round; the mail beside it is imported.
TEST_F(MailImport, AddressListsTooLongForATextListAreRefused) {
    std::string many = "From: a@x\nSubject: many\nTo: ";
    // 65536 addresses is one more than a WORD entry count can hold.
    for (int i = 0; i < 65536; ++i) many += (i ? ", r" : "r") + std::to_string(i) + "@x";
    many += "\n\nbody\n";
    // A 70000-byte display name is longer than a WORD entry length of at most 65535 allows.
    const std::string longName = "From: a@x\nSubject: long\nCc: \"" + std::string(70000, 'n') + "\" <n@x>\n\nbody\n";
    const fs::path files[] = {Write("many.eml", many), Write("long.eml", longName),
                              Write("fine.eml", Message("fine@x", "fine"))};
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    const sim::mail::ImportSummary summary = sim::mail::Import(db, {files[0], files[1], files[2]});
    EXPECT_EQ(summary.messages, 1u);
    EXPECT_EQ(summary.skipped, 2u);
    ASSERT_EQ(summary.problems.size(), 2u);
    EXPECT_NE(summary.problems[0].find("many.eml: not imported: To names 65536 addresses"), std::string::npos)
        << summary.problems[0];
    EXPECT_NE(summary.problems[1].find("long.eml: not imported: Cc holds an address of"), std::string::npos)
        << summary.problems[1];
    ASSERT_EQ(Documents(db).size(), 1u);
    EXPECT_EQ(Text(*Documents(db)[0], "Subject"), "fine");
}

TEST_F(MailImport, BlankLinesBeforeTheHeaderAreNotItsEnd) {
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    // Lines of only whitespace before the first field do not end the header. The prose file, whose
    // first text is no field, is skipped.
    sim::mail::ImportSummary summary = sim::mail::Import(
        db,
        {Write("lead.eml", "   \r\n\t\n" + Message("lead@x", "after blanks")), Write("prose.eml", "\n\njust words\n")});
    EXPECT_EQ(summary.messages, 1u) << summary.Line();
    EXPECT_EQ(summary.skipped, 1u);
    auto docs = Documents(db);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(Text(*docs[0], "Subject"), "after blanks");
    // $MessageID keeps the header's angle brackets.
    EXPECT_EQ(Text(*docs[0], "$MessageID"), "<lead@x>");
}

TEST_F(MailImport, AttachmentNamesLoseAnyFolderPart) {
    fs::path eml =
        Write("m.eml",
              "Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nhi\n"
              "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; "
              "filename=\"..\\\\..\\\\evil.bat\"\nContent-Transfer-Encoding: base64\n\naGk=\n--b--\n");
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    sim::mail::Import(db, {eml});
    auto docs = Documents(db);
    ASSERT_EQ(docs.size(), 1u);
    auto files = mailtest::ExtractAttachments(db.path, docs[0]->id);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "evil.bat");
    EXPECT_EQ(files[0].bytes, "hi");
}

// Content whose sender cut its transfer encoding short keeps every byte a lenient reader
// gives, in attachments and in the body text.
TEST(MailDecoding, ContentEndingShortKeepsItsLastBytes) {
    struct Case {
        const char* encoding;
        const char* encoded;
        const char* decoded;
    };
    const Case cases[] = {
        {"base64", "QUJD", "ABC"},
        {"base64", "QUJDREU=", "ABCDE"},
        {"base64", "QUJDREU", "ABCDE"},        // final padding left out: two bytes pending
        {"base64", "QUJDRA", "ABCD"},          // one byte pending
        {"base64", "QUJD\r\nRA\r\n", "ABCD"},  // split over lines, CR LF ends
        {"base64", "QQ==QUJD", "A"},           // nothing after the padding
        {"quoted-printable", "caf=C3=A9", "caf\xC3\xA9"},
        {"quoted-printable", "soft=\r\nbreak=", "softbreak"},
        {"quoted-printable", "cut off=4", "cut off=4"},  // an escape the end cuts short stays as written
    };
    for (const Case& c : cases) {
        // The same encoded text serves as both a text/plain body and an attachment, so each case
        // passes through both decoding paths.
        std::string part = std::string("Content-Transfer-Encoding: ") + c.encoding + "\n\n" + c.encoded + "\n";
        std::string message =
            "Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n"
            "--b\nContent-Type: text/plain; charset=utf-8\n" +
            part + "--b\nContent-Type: application/octet-stream; name=f.bin\n" + part + "--b--\n";
        std::optional<sim::mail::MailMessage> mail = sim::mail::ParseMailMessage(message);
        ASSERT_TRUE(mail) << c.encoded;
        ASSERT_EQ(mail->attachments.size(), 1u) << c.encoded;
        EXPECT_EQ(AsText(mail->attachments[0].bytes), c.decoded) << c.encoding << " " << c.encoded;
        const std::vector<std::string> body = mailtest::BodyParagraphs(*mail);
        ASSERT_FALSE(body.empty()) << c.encoded;
        EXPECT_EQ(body[0], c.decoded) << c.encoding << " " << c.encoded << " in the body";
    }
}

// Text is read in its charset, whatever bytes it is made of: ASCII bytes are not always ASCII
// text (UTF-7 and ISO-2022-JP spell other characters with them).
TEST(MailDecoding, TextIsReadInItsCharset) {
    struct Case {
        const char* charset;
        const char* bytes;
        const char* text;  // UTF-8
    };
    const Case cases[] = {
        {"us-ascii", "plain text", "plain text"},
        {"UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"iso-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"windows-1252", "\x80 5", "\xE2\x82\xAC 5"},
        {"utf-7", "a+AOk-b",
         "a\xC3\xA9"
         "b"},
        {"iso-2022-jp", "\x1B$B$3$s\x1B(B!", "\xE3\x81\x93\xE3\x82\x93!"},
    };
    for (const Case& c : cases) {
        std::string message =
            std::string("Subject: s\nContent-Type: text/plain; charset=") + c.charset + "\n\n" + c.bytes + "\n";
        std::optional<sim::mail::MailMessage> mail = sim::mail::ParseMailMessage(message);
        ASSERT_TRUE(mail) << c.charset;
        const std::vector<std::string> body = mailtest::BodyParagraphs(*mail);
        ASSERT_FALSE(body.empty()) << c.charset;
        EXPECT_EQ(body[0], c.text) << c.charset;
    }
}

// A boundary line that ends the message without a line break still takes the line break
// before it, whatever its kind: the part it closes keeps no stray CR.
TEST(MailDecoding, ABoundaryEndingTheBytesClosesItsPartWhole) {
    // There are three endings: a closing boundary with no line break, an unclosed boundary, and a
    // closing one with CR LF. The CR LF before each boundary belongs to it, so the part keeps line
    // and a single CR LF.
    for (const char* end : {"--b--", "--b", "--b--\r\n"}) {
        std::string message = std::string(
                                  "Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                                  "--b\r\nContent-Type: text/plain; name=a.txt\r\n\r\nline\r\n\r\n") +
                              end;
        std::optional<sim::mail::MailMessage> mail = sim::mail::ParseMailMessage(message);
        ASSERT_TRUE(mail) << end;
        ASSERT_EQ(mail->attachments.size(), 1u) << end;
        EXPECT_EQ(AsText(mail->attachments[0].bytes), "line\r\n") << end;
    }
}

TEST(HtmlToParagraphs, ShowsTheTextABrowserShows) {
    struct Case {
        const char* html;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"<p>One\n  two</p><p>three</p>", {"One two", "three"}},
        {"<div>a<br>b</div>", {"a", "b"}},
        {"<head><style>p{}</style><title>t</title></head><body><script>x()</script>Hi <b>there</b></body>",
         {"Hi there"}},
        {"<pre>x  y\nz</pre>", {"x  y", "z"}},
        {"<ul><li>1</li><li>2</li></ul>", {"1", "2"}},
    };
    // Block elements, br and list items start paragraphs. Runs of white space collapse outside
    // pre, and head, style and script add no text.
    for (const Case& c : cases) EXPECT_EQ(sim::HtmlToParagraphs(c.html), c.expected) << c.html;
}

}  // namespace

namespace {

// Each item of the note as an open handle shows it: name, type and value.
std::vector<std::string> OpenItems(const std::string& dbPath, NOTEID id, DWORD flags) {
    // Opens the database by path on each call, and closes the note before the database.
    DBHANDLE hDb = NULLHANDLE;
    EXPECT_EQ(NSFDbOpen(dbPath.c_str(), &hDb), NOERROR);
    NOTEHANDLE hNote = NULLHANDLE;
    EXPECT_EQ(NSFNoteOpenExt(hDb, id, flags, &hNote), NOERROR);
    std::vector<std::string> items;
    // The five names are read in this order, each with every item of that name, so a Body stored
    // as several MIME parts gives several entries.
    for (const char* name : {"Subject", "$NoteHasNativeMIME", "MIME_Version", "Body", "$FILE"}) {
        BLOCKID item{}, value{};
        WORD type = 0;
        DWORD length = 0;
        for (STATUS s = NSFItemInfo(hNote, name, static_cast<WORD>(strlen(name)), &item, &type, &value, &length);
             s == NOERROR;
             s = NSFItemInfoNext(hNote, item, name, static_cast<WORD>(strlen(name)), &item, &type, &value, &length)) {
            // The locked value starts with the item's two-byte type word, which is kept in the
            // bytes.
            const char* data = static_cast<const char*>(OSLockObject(value.pool)) + value.block;
            std::string bytes(data, length);
            OSUnlockObject(value.pool);
            // A $FILE's object ID differs between databases; its name and size do not.
            if (type == TYPE_OBJECT) bytes.replace(2 + ods::kFileObjectRrv, 4, 4, '\0');
            // Each entry is the name, the numeric type and the raw value bytes.
            items.push_back(std::string(name) + " " + std::to_string(type) + " " + bytes);
        }
    }
    NSFNoteClose(hNote);
    NSFDbClose(hDb);
    return items;
}

}  // namespace

// Internet mail is stored as its MIME parts, which opening the document turns into rich text;
// a mailbox opened in place gives the same documents.
TEST_F(MailImport, MimePartsAreStoredAndOpenAsRichText) {
    // A mixed message whose first part is an alternative of plain and HTML versions, followed by a
    // base64 PDF attachment. The preamble line comes before the first boundary.
    const std::string mail =
        "From x\nSubject: s\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\npreamble\n"
        "--m\nContent-Type: multipart/alternative; boundary=a\n\n"
        "--a\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
        "caf=E9\nline two\n"
        "--a\nContent-Type: text/html\n\n<p>html</p>\n--a--\n"
        "--m\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\nJVBERg==\n--m--\n";
    fs::path mbox = Write("box.mbox", mail);
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    sim::mail::Import(db, {mbox});
    auto docs = Documents(db);
    ASSERT_EQ(docs.size(), 1u);
    const NOTEID id = docs[0]->id;

    // Stored: prolog, the alternative's prolog, two bodies and its epilog, the attachment's part
    // naming its $FILE, the epilog.
    std::vector<sim::MimePart> parts;
    for (const sim::Item& item : docs[0]->items)
        if (item.Type() == TYPE_MIME_PART) parts.push_back(*sim::DecodeMimePart(item.value));
    ASSERT_EQ(parts.size(), 7u);
    const std::vector<BYTE> types{MIME_PART_PROLOG, MIME_PART_PROLOG, MIME_PART_BODY,  MIME_PART_BODY,
                                  MIME_PART_EPILOG, MIME_PART_BODY,   MIME_PART_EPILOG};
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i].type, types[i]) << i;
    // The prolog keeps only the Content-Type header line; the preamble becomes its body.
    EXPECT_EQ(parts[0].headers, "Content-Type: multipart/mixed; boundary=m\n");
    EXPECT_EQ(parts[0].body, "preamble");
    EXPECT_EQ(parts[2].flags, MIME_PART_HAS_BOUNDARY | MIME_PART_HAS_HEADERS);
    // Stored boundaries use CR LF, even though the message was written with bare line feeds.
    EXPECT_EQ(parts[2].boundary, "\r\n--a\r\n");
    EXPECT_EQ(parts[2].body, "caf=E9\nline two");  // as the message encodes it
    // The attachment part holds only the file's name; its bytes live in a database object.
    EXPECT_EQ(parts[5].flags, MIME_PART_HAS_BOUNDARY | MIME_PART_HAS_HEADERS | MIME_PART_BODY_IN_DBOBJECT);
    EXPECT_EQ(parts[5].body, "a.pdf");
    EXPECT_EQ(parts[6].boundary, "\r\n--m--\r\n");
    EXPECT_EQ(Text(*docs[0], "$NoteHasNativeMIME"), "1");
    EXPECT_EQ(Text(*docs[0], "MIME_Version"), "1.0");

    // Opened: the Body is the alternative's last version, the HTML, as rich text; the
    // attachment extracts as before.
    sim::RichText expected;
    expected.Paragraph("html");
    const sim::Bytes rich = sim::EncodeRichText(expected)[0];
    // Once converted, the note shows five items in the order OpenItems asks for them, so index 3
    // is the single Body.
    const std::vector<std::string> converted = OpenItems(db.path, id, 0);
    ASSERT_EQ(converted.size(), 5u);
    EXPECT_EQ(converted[3], "Body " + std::to_string(TYPE_COMPOSITE) + " " + std::string(rich.begin(), rich.end()));
    // A raw open leaves Body as seven MIME parts: Subject, the two markers, seven parts and $FILE
    // make 11.
    EXPECT_EQ(OpenItems(db.path, id, OPEN_RAW_MIME_PART).size(), 11u);
    auto files = mailtest::ExtractAttachments(db.path, id);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].bytes, "%PDF");

    std::vector<std::string> problems;
    std::string error;
    // Opened in place, with no import, the mailbox must show the same items in both open modes.
    sim::Database* inPlace = sim::mail::OpenMailboxDatabase(mbox, problems, error, "inplace.nsf");
    ASSERT_TRUE(inPlace) << error;
    ASSERT_EQ(inPlace->source->Ids().size(), 1u);
    for (DWORD flags : {DWORD{0}, DWORD{OPEN_RAW_MIME_PART}})
        EXPECT_EQ(OpenItems(inPlace->path, inPlace->source->Ids()[0], flags), OpenItems(db.path, id, flags)) << flags;
}

// Stored as rich text (as a mail file does for a person who prefers it), the Body reads as the
// MIME parts read once converted, and the attachment stays a $FILE.
TEST_F(MailImport, BodiesStoredAsRichTextReadAsConvertedMime) {
    const std::string mail =
        "From x\nSubject: s\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
        "--m\nContent-Type: text/plain; charset=utf-8\n\nline one\nline two\n"
        "--m\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\nJVBERg==\n--m--\n";
    fs::path mbox = Write("box.mbox", mail);
    // The same mailbox is imported twice: once as MIME, and once with bodies stored as rich text.
    sim::Database& mime = sim::CreateDatabase("mime.nsf");
    sim::mail::Import(mime, {mbox});
    sim::Database& rich = sim::CreateDatabase("rich.nsf");
    sim::mail::ImportOptions options;
    options.richTextBodies = true;
    sim::mail::Import(rich, {mbox}, options);
    ASSERT_EQ(Documents(mime).size(), 1u);
    ASSERT_EQ(Documents(rich).size(), 1u);
    const NOTEID mimeId = Documents(mime)[0]->id, richId = Documents(rich)[0]->id;

    EXPECT_EQ(Documents(rich)[0]->Find("$NoteHasNativeMIME"), nullptr);
    for (const sim::Item& item : Documents(rich)[0]->items) EXPECT_NE(item.Type(), TYPE_MIME_PART) << item.name;
    std::vector<std::string> fromMime = OpenItems(mime.path, mimeId, 0);
    // The two MIME marker items are all the rich-text document lacks once converted, so they are
    // dropped before comparing.
    fromMime.erase(std::remove_if(fromMime.begin(), fromMime.end(),
                                  [](const std::string& s) {
                                      return s.rfind("$NoteHasNativeMIME", 0) == 0 || s.rfind("MIME_Version", 0) == 0;
                                  }),
                   fromMime.end());
    EXPECT_EQ(OpenItems(rich.path, richId, 0), fromMime);
    // With no MIME parts stored, the raw open mode changes nothing for the rich-text document.
    EXPECT_EQ(OpenItems(rich.path, richId, OPEN_RAW_MIME_PART), fromMime);
    auto files = mailtest::ExtractAttachments(rich.path, richId);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].bytes, "%PDF");
}

namespace {

// A year of two or three digits reads as RFC 5322 (4.3) says: 00 to 49 are 2000 to 2049, 50 to
// 99 and three digits add 1900; in the whole message and in the header alone alike.
TEST(MailDates, ShortYearsReadAsTheStandardSays) {
    // -31536000 is 365 days before the epoch. A three-digit 099 adds 1900, giving 1999, which is
    // 915148800.
    const struct {
        const char* date;
        int64_t seconds;
    } cases[] = {
        {"Wed, 1 Jan 69 00:00:00 +0000", -31536000},      // 1969
        {"Fri, 1 Jan 49 00:00:00 +0000", 2493072000},     // 2049
        {"1 Jan 099 00:00:00 +0000", 915148800},          // 1999
        {"Mon, 01 Jan 2024 00:00:00 +0000", 1704067200},  // four digits as they are
    };
    for (const auto& c : cases) {
        const std::string message = std::string("Subject: s\nDate: ") + c.date + "\n\nbody\n";
        const auto mail = sim::mail::ParseMailMessage(message);
        ASSERT_TRUE(mail && mail->postedDate) << c.date;
        EXPECT_EQ(mail->postedDate->unixSeconds, c.seconds) << c.date;
        // The parser that reads the header alone must give the same instant as the full parse.
        const auto header = sim::mail::ParseMailHeader(message);
        ASSERT_TRUE(header && header->postedDate) << c.date;
        EXPECT_EQ(header->postedDate->unixSeconds, c.seconds) << c.date;
    }
}

// A header that no empty line closes ends at the first line that is no field: that line starts
// the body, and no text is dropped.
TEST(MailDecoding, HeaderNotClosedByAnEmptyLineLeavesTheBodyItsText) {
    const struct {
        const char* name;
        std::string message;
        std::vector<std::string> body;
    } cases[] = {
        {"the body right after the last field",
         "Subject: s\nFrom: a@b\nHello there\nsecond line\n",
         {"Hello there", "second line"}},
        {"a line of blanks between", "Subject: s\r\nFrom: a@b\r\n   \r\nHello there\r\n", {"Hello there"}},
        {"a closed header, as before", "Subject: s\n\nHello there\n", {"Hello there"}},
    };
    for (const auto& c : cases) {
        // Each case must keep the subject from the header and leave every line after the last
        // field to the body.
        const auto mail = sim::mail::ParseMailMessage(c.message);
        ASSERT_TRUE(mail) << c.name;
        EXPECT_EQ(mail->subject, "s") << c.name;
        EXPECT_EQ(mailtest::BodyParagraphs(*mail), c.body) << c.name;
    }
}

}  // namespace
