// MIME parts as a note stores them, and the rich text opening such a note gives.
#include <gtest/gtest.h>

#include <notesapi/ods.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/Builder.h"
#include "sim/Engine.h"
#include "sim/Lmbcs.h"
#include "sim/Mime.h"
#include "support/Rfc822Item.h"
#include "support/StandInFixture.h"

namespace {

// Builds a MimePart by aggregate initialisation in field order (type, flags, boundary, headers,
// body), moving the three strings into it.
sim::MimePart Part(BYTE type, DWORD flags, std::string boundary, std::string headers, std::string body) {
    return {type, flags, std::move(boundary), std::move(headers), std::move(body)};
}

// Flags for a child body of a multipart: each such part carries its own boundary line ahead of its
// headers.
constexpr DWORD kChild = MIME_PART_HAS_BOUNDARY | MIME_PART_HAS_HEADERS;

// multipart/alternative of a plain and an HTML version, as the import stores it.
std::vector<sim::MimePart> Alternative() {
    // The prolog holds only the multipart's own header; each body part starts with the boundary
    // "\r\n--b\r\n"; the epilog holds only the closing "\r\n--b--\r\n". Tests use this list both
    // as stored input and as the exact result expected from a raw open.
    return {
        Part(MIME_PART_PROLOG, MIME_PART_HAS_HEADERS, "", "Content-Type: multipart/alternative; boundary=b\r\n", ""),
        Part(MIME_PART_BODY, kChild, "\r\n--b\r\n", "Content-Type: text/plain\r\n", "plain one\r\nplain two"),
        Part(MIME_PART_BODY, kChild, "\r\n--b\r\n", "Content-Type: text/html\r\n",
             "<p>html <a href=\"http://x.test/\">link</a></p>"),
        Part(MIME_PART_EPILOG, MIME_PART_HAS_BOUNDARY, "\r\n--b--\r\n", "", "")};
}

TEST(MimePartItem, IsTheCanonicalStructureThenBoundaryHeadersAndBody) {
    const sim::MimePart part = Part(MIME_PART_BODY, kChild, "\r\n--b\r\n", "A: 1\r\n", "xyz");
    const sim::Bytes value = sim::EncodeMimePart(part);
    // The 2 is the leading item type word; 7 is "\r\n--b\r\n", 6 is "A: 1\r\n" and 3 is "xyz", so
    // the variable data is 16 bytes.
    ASSERT_EQ(value.size(), 2 + ods::kMimePartLength + 7 + 6 + 3);
    const BYTE* p = value.data();
    EXPECT_EQ(notesbytes::GetU16(p, 0), TYPE_MIME_PART);
    EXPECT_EQ(notesbytes::GetU16(p + 2, ods::kMimePartVersion), MIME_PART_VERSION);
    EXPECT_EQ(notesbytes::GetU32(p + 2, ods::kMimePartFlags), kChild);
    EXPECT_EQ(p[2 + ods::kMimePartType], MIME_PART_BODY);
    // The byte count covers boundary, headers and body together (7 + 6 + 3 = 16), not the body
    // alone.
    EXPECT_EQ(notesbytes::GetU16(p + 2, ods::kMimePartByteCount), 16);
    EXPECT_EQ(notesbytes::GetU16(p + 2, ods::kMimePartBoundaryLength), 7);
    EXPECT_EQ(notesbytes::GetU16(p + 2, ods::kMimePartHeadersLength), 6);
    // Offset 22 is 2 + kMimePartLength, since the size check above leaves exactly these 16 bytes
    // after it; boundary, headers and body follow each other with no separators.
    EXPECT_EQ(std::string(p + 22, p + value.size()), "\r\n--b\r\nA: 1\r\nxyz");
    // Decoding the encoded value must give back an equal part, so the layout checked above is the
    // one the decoder reads.
    EXPECT_EQ(sim::DecodeMimePart(value), part);

    // What is not a whole part of this version is no part.
    sim::Bytes cut(value.begin(), value.end() - 1), version = value, counts = value;
    // Sets the first byte of the structure, read as its version, to 1, so the version no longer
    // matches MIME_PART_VERSION.
    version[2] = 1;
    // A headers length of 20 with a boundary of 7 claims 27 bytes where the value holds only 16.
    counts[2 + ods::kMimePartHeadersLength] = 20;  // more than the data holds
    // Every malformed value must give an empty result; the last one is only two bytes, too short
    // for any structure after the type word.
    for (const sim::Bytes& bad : {cut, version, counts, sim::Bytes{0x19, 0}}) EXPECT_FALSE(sim::DecodeMimePart(bad));
}

// Each test gets a fresh engine and a new "mail.nsf", opened through a client handle.
class MimeOpenTest : public sim::CleanEngineTest {
protected:
    void SetUp() override {
        CleanEngineTest::SetUp();
        db = &sim::CreateDatabase("mail.nsf");
        hDb = sim::ClientDbHandle(*db);
    }
    // Each part becomes its own Body item, in order, between a Subject item and an After item; the
    // leading type word is cut off because Raw takes the type as a separate argument.
    NOTEID Add(const std::vector<sim::MimePart>& parts) {
        sim::DocumentBuilder doc = sim::AddDocument(*db);
        doc.Text("Subject", "s");
        for (const sim::MimePart& part : parts) {
            const sim::Bytes value = sim::EncodeMimePart(part);
            doc.Raw("Body", TYPE_MIME_PART, sim::Bytes(value.begin() + 2, value.end()));
        }
        doc.Text("After", "a");
        return doc.Id();
    }
    // The open note's items: name, type, and for rich text its paragraphs' text (one string each).
    struct Opened {
        std::vector<std::string> names;
        std::vector<WORD> types;
        std::vector<std::string> paragraphs;
        std::vector<sim::MimePart> parts;
    };
    // With ext false the flags go to NSFNoteOpen, which takes only a WORD, so higher flag bits are
    // lost there. Every Body item is visited in order; 4 is the length of "Body".
    Opened Open(NOTEID id, DWORD flags, bool ext = true) {
        NOTEHANDLE h = 0;
        EXPECT_EQ(ext ? NSFNoteOpenExt(hDb, id, flags, &h) : NSFNoteOpen(hDb, id, static_cast<WORD>(flags), &h),
                  NOERROR);
        Opened out;
        BLOCKID item{}, value{};
        WORD type = 0;
        DWORD length = 0;
        for (STATUS s = NSFItemInfo(h, "Body", 4, &item, &type, &value, &length); s == NOERROR;
             s = NSFItemInfoNext(h, item, "Body", 4, &item, &type, &value, &length)) {
            out.types.push_back(type);
            // The value is located by pool and block offset; the bytes are copied out before the
            // pool is unlocked, and all parsing works on the copy.
            const BYTE* p = static_cast<const BYTE*>(OSLockObject(value.pool)) + value.block;
            const sim::Bytes bytes(p, p + length);
            OSUnlockObject(value.pool);
            // A MIME part item is decoded from the whole value, type word included; one that fails
            // to decode is skipped without being recorded.
            if (type == TYPE_MIME_PART) {
                if (auto part = sim::DecodeMimePart(bytes)) out.parts.push_back(*part);
                continue;
            }
            // Rich text records start after the item's 2-byte type word, and a record is read only
            // while its 4-byte header fits. If the signature's high byte is 0xFF the length is the
            // following WORD, otherwise it is the signature's second byte.
            for (size_t at = 2; at + 4 <= bytes.size();) {
                const WORD sig = notesbytes::GetU16(bytes.data(), at);
                size_t len = (sig & 0xFF00) == 0xFF00 ? notesbytes::GetU16(bytes.data(), at + 2) : bytes[at + 1];
                // Paragraph records are matched on the low byte alone and always treated as 2
                // bytes long; each one starts a new output string.
                if ((sig & 0xFF) == (SIG_CD_PARAGRAPH & 0xFF)) {
                    len = 2;
                    out.paragraphs.emplace_back();
                } else if (sig == SIG_CD_TEXT) {
                    // The text follows the fixed CDTEXT header up to the record's end, is
                    // converted from LMBCS, and is appended to the latest paragraph.
                    out.paragraphs.back() += sim::LmbcsToUtf8(
                        std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at + ods::kCdTextLength),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + len)));
                }
                // Records are padded to an even length: a 7-byte record advances 8 bytes, an
                // 8-byte record advances 8.
                at += len + (len & 1);
            }
        }
        NSFNoteClose(h);
        return out;
    }
    sim::Database* db = nullptr;
    DBHANDLE hDb = 0;
};

TEST_F(MimeOpenTest, OpeningConvertsTheBodyUnlessRawPartsAreAsked) {
    const NOTEID id = Add(Alternative());
    // NSFNoteOpen has no flag for raw parts: it always converts; NSFNoteOpenExt converts unless asked.
    for (bool ext : {false, true}) {
        // Flags 0 through either call: the only Body item is composite rich text, and its one
        // paragraph is "html link": the HTML version's text with the anchor's text kept and its
        // href dropped.
        Opened converted = Open(id, 0, ext);
        EXPECT_EQ(converted.types, std::vector<WORD>{TYPE_COMPOSITE});
        EXPECT_EQ(converted.paragraphs, std::vector<std::string>{"html link"});
    }
    Opened raw = Open(id, OPEN_RAW_MIME_PART);
    // Raw opening gives one MIME item for each stored part: prolog, two bodies and epilog.
    EXPECT_EQ(raw.types, std::vector<WORD>(4, TYPE_MIME_PART));
    EXPECT_EQ(raw.parts, Alternative());
    // The stored note is not changed by opening it.
    EXPECT_EQ(db->FindNote(id)->Find("Body")->Type(), TYPE_MIME_PART);
}

// Which version of multipart/alternative is shown: by default the last one that holds text
// (RFC 2046's most faithful), or the kind the switch asks for; an empty version or one of a
// kind that is not shown never hides the text of another.
TEST_F(MimeOpenTest, AlternativeGivesTheVersionShown) {
    using sim::MimeAlternative;
    // Wraps the given versions in a prolog and an epilog, one child body for each (type, body)
    // pair, kept in the given order.
    const auto alternative = [](std::vector<std::pair<std::string, std::string>> versions) {
        std::vector<sim::MimePart> parts = {Part(MIME_PART_PROLOG, MIME_PART_HAS_HEADERS, "",
                                                 "Content-Type: multipart/alternative; boundary=b\r\n", "")};
        for (const auto& [type, body] : versions)
            parts.push_back(Part(MIME_PART_BODY, kChild, "\r\n--b\r\n", "Content-Type: " + type + "\r\n", body));
        parts.push_back(Part(MIME_PART_EPILOG, MIME_PART_HAS_BOUNDARY, "\r\n--b--\r\n", "", ""));
        return parts;
    };
    using Lines = std::vector<std::string>;
    const auto plainHtml = alternative({{"text/plain", "plain"}, {"text/html", "<p>html</p>"}});
    const auto htmlPlain = alternative({{"text/html", "<p>html</p>"}, {"text/plain", "plain"}});
    // "<p></p>" in emptyHtml has markup but no text, and so counts as an empty version in the same
    // way as the empty plain body here.
    const auto emptyPlain = alternative({{"text/plain", ""}, {"text/html", "<p>html</p>"}});
    const auto emptyHtml = alternative({{"text/plain", "plain"}, {"text/html", "<p></p>"}});
    const auto pdfLast = alternative({{"text/plain", "plain"}, {"application/pdf", "%PDF"}});
    const struct {
        const char* what;
        MimeAlternative choice;
        std::vector<sim::MimePart> parts;
        Lines paragraphs;
    } cases[] = {
        {"last of plain, HTML", MimeAlternative::LastShown, plainHtml, {"html"}},
        {"last of HTML, plain", MimeAlternative::LastShown, htmlPlain, {"plain"}},
        {"an empty HTML version", MimeAlternative::LastShown, emptyHtml, {"plain"}},
        {"a version that is not shown", MimeAlternative::LastShown, pdfLast, {"plain"}},
        {"plain asked", MimeAlternative::Plain, plainHtml, {"plain"}},
        {"plain asked, plain empty", MimeAlternative::Plain, emptyPlain, {"html"}},
        {"HTML asked", MimeAlternative::Html, htmlPlain, {"html"}},
        {"HTML asked, HTML empty", MimeAlternative::Html, emptyHtml, {"plain"}},
    };
    // The choice is a global switch set before each case; MimeBodyParagraphs converts the parts
    // directly, with no note involved.
    for (const auto& c : cases) {
        sim::SetMimeAlternative(c.choice);
        EXPECT_EQ(sim::MimeBodyParagraphs(c.parts), c.paragraphs) << c.what;
    }
    // With Plain chosen, a full open shows the plain body, split at its CRLF into two paragraphs.
    sim::SetMimeAlternative(MimeAlternative::Plain);
    EXPECT_EQ(Open(Add(Alternative()), 0).paragraphs, (Lines{"plain one", "plain two"}));
}

// Text is decoded as browsers decode it: the Latin-1 and ASCII labels as windows-1252, text
// without a charset as UTF-8 when it is UTF-8 and as windows-1252 otherwise, and a byte that
// is no text in its charset as U+FFFD, never dropped.
TEST_F(MimeOpenTest, CharsetsDecodeAsBrowsersDecodeThem) {
    // Examples: 0x92 under iso-8859-1 gives U+2019 because the label reads as windows-1252;
    // "caf\xE9 \x85" is not valid UTF-8, so 0x85 becomes U+2026; in "a\xFFb\xC3" both the invalid
    // byte and the cut-off lead byte give U+FFFD; a lone shift_jis lead byte 0x82 does the same.
    const struct {
        const char* contentType;
        std::string body;
        std::string text;
    } cases[] = {
        {"text/plain; charset=iso-8859-1", "it\x92s \x80 caf\xE9", "it\u2019s \u20AC caf\u00E9"},
        {"text/plain; charset=US-ASCII", "\x93q\x94", "\u201Cq\u201D"},
        {"text/plain; charset=latin1", "\x81", "\u0081"},
        {"text/plain", "caf\xC3\xA9", "caf\u00E9"},
        {"text/plain", "caf\xE9 \x85", "caf\u00E9 \u2026"},
        {"text/plain; charset=utf-8", "a\xFF" "b\xC3", "a\uFFFDb\uFFFD"},
        {"text/plain; charset=koi8-r", "\xD0\xD2\xC9", "\u043F\u0440\u0438"},
        {"text/plain; charset=shift_jis", "a\x82", "a\uFFFD"},
        {"text/html; charset=iso-8859-1", "<p>\x96</p>", "\u2013"},
    };
    for (const auto& c : cases) {
        // A single body part with headers and no boundary, i.e. a message that is not multipart.
        const std::vector<sim::MimePart> parts = {Part(MIME_PART_BODY, MIME_PART_HAS_HEADERS, "",
                                                       std::string("Content-Type: ") + c.contentType + "\r\n", c.body)};
        EXPECT_EQ(sim::MimeBodyParagraphs(parts), std::vector<std::string>{c.text}) << c.contentType;
    }
}

// What cannot be converted whole is not converted at all: the Body stays MIME, so the mail
// is kept. HTML nested deeper than libxml2's default 256 levels, or with a text node past its
// default 10,000,000 bytes, converts whole; MIME nested deeper than the parser goes does not.
TEST_F(MimeOpenTest, LimitsFailTheConversionRatherThanLoseText) {
    // One text/html body part holding the given document as its whole body.
    const auto html = [](const std::string& document) {
        return std::vector<sim::MimePart>{
            Part(MIME_PART_BODY, MIME_PART_HAS_HEADERS, "", "Content-Type: text/html\r\n", document)};
    };
    std::string deep;
    // 300 nested blockquotes go past the 256 levels; the innermost text must still come out as the
    // one paragraph.
    for (int i = 0; i < 300; ++i) deep += "<blockquote>";
    deep += "original";
    EXPECT_EQ(sim::MimeBodyParagraphs(html(deep)), std::vector<std::string>{"original"});
    std::string deeper;
    for (int i = 0; i < 100000; ++i) deeper += "<span>";
    deeper += "still there";
    EXPECT_EQ(sim::MimeBodyParagraphs(html(deeper)), std::vector<std::string>{"still there"});
    // One byte past 10,000,000, inside a single paragraph.
    const std::string huge(10000001, 'x');
    EXPECT_EQ(sim::MimeBodyParagraphs(html("<p>" + huge + "</p>")), std::vector<std::string>{huge});

    // Multiparts 2,000 deep, the body going on in further items as the import stores it.
    const int levels = 2000;
    // Each line opens the enclosing level's boundary b(i-1) and declares a multipart with boundary
    // b(i); the last line opens b1999 with a text/plain part, so there are 2000 multipart levels,
    // b0 included.
    std::string nested;
    for (int i = 1; i < levels; ++i)
        nested += "--b" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) +
                  "\r\n\r\n";
    nested += "--b" + std::to_string(levels - 1) + "\r\nContent-Type: text/plain\r\n\r\ninnermost\r\n";
    std::vector<sim::MimePart> parts = {
        Part(MIME_PART_BODY, MIME_PART_HAS_HEADERS, "", "Content-Type: multipart/mixed; boundary=b0\r\n", "")};
    // The body goes on in 60000-byte continuation items that have no boundary and no headers
    // (flags 0).
    for (size_t at = 0; at < nested.size(); at += 60000)
        parts.push_back(Part(MIME_PART_BODY, 0, "", "", nested.substr(at, 60000)));
    // Conversion gives an empty result instead of partial text.
    EXPECT_FALSE(sim::MimeBodyParagraphs(parts));
    // After the failed conversion the open note keeps every stored part as a MIME item, one for
    // each part.
    EXPECT_EQ(Open(Add(parts), 0).types, std::vector<WORD>(parts.size(), TYPE_MIME_PART));
}

TEST_F(MimeOpenTest, TheSwitchesChooseWhatTheDocumentationLeavesOpen) {
    // With the switch on, opening gives the converted composite first and then all four original
    // parts.
    const NOTEID id = Add(Alternative());
    sim::SetMimeConversionKeepsParts(true);
    Opened both = Open(id, 0);
    EXPECT_EQ(both.types,
              (std::vector<WORD>{TYPE_COMPOSITE, TYPE_MIME_PART, TYPE_MIME_PART, TYPE_MIME_PART, TYPE_MIME_PART}));
    EXPECT_EQ(both.parts, Alternative());
}

TEST_F(MimeOpenTest, BodiesOfEveryShapeBecomeTheirText) {
    struct Case {
        const char* what;
        std::vector<sim::MimePart> parts;
        std::vector<std::string> paragraphs;
    };
    // Split 65000 + 65000 + 20000, the last piece followed by "\r\nend", so the line is rebuilt
    // across three items before being split at CRLF.
    const std::string longText(150000, 'x');
    // HTML example: 0xE9 under iso-8859-1 becomes UTF-8 "\xC3\xA9", "&amp;" becomes "&" and each
    // div is its own paragraph. In the quoted-printable case "=C3=A9" decodes to é and "=\r\n"
    // joins the two lines.
    const Case cases[] = {
        {"a message without headers is plain text",
         {Part(MIME_PART_BODY, 0, "", "", "one\r\ntwo\r\n")},
         {"one", "two"}},
        {"HTML only",
         {Part(MIME_PART_BODY, MIME_PART_HAS_HEADERS, "", "Content-Type: text/html; charset=iso-8859-1\r\n",
               "<div>caf\xE9</div><div>b&amp;c</div>")},
         {"caf\xC3\xA9", "b&c"}},
        {"quoted-printable",
         {Part(MIME_PART_BODY, MIME_PART_HAS_HEADERS, "",
               "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n",
               "caf=C3=A9 =\r\nsoft")},
         {"caf\xC3\xA9 soft"}},
        {"an attachment's part gives no text",
         {Part(MIME_PART_PROLOG, MIME_PART_HAS_HEADERS, "", "Content-Type: multipart/mixed; boundary=m\r\n", ""),
          Part(MIME_PART_BODY, kChild, "\r\n--m\r\n", "Content-Type: text/plain\r\n", "text"),
          Part(MIME_PART_BODY, kChild | MIME_PART_BODY_IN_DBOBJECT, "\r\n--m\r\n",
               "Content-Type: application/pdf; name=a.pdf\r\n", "a.pdf"),
          Part(MIME_PART_EPILOG, MIME_PART_HAS_BOUNDARY, "\r\n--m--\r\n", "", "")},
         {"text"}},
        {"a body that goes on in the items after it",
         {Part(MIME_PART_BODY, MIME_PART_HAS_HEADERS, "", "Content-Type: text/plain\r\n", longText.substr(0, 65000)),
          Part(MIME_PART_BODY, 0, "", "", longText.substr(65000, 65000)),
          Part(MIME_PART_BODY, 0, "", "", longText.substr(130000) + "\r\nend")},
         {longText, "end"}},
    };
    // Each case is checked through a full default open, which must leave no MIME items, and
    // through the direct conversion, and both must agree.
    for (const Case& c : cases) {
        Opened opened = Open(Add(c.parts), 0);
        EXPECT_EQ(opened.paragraphs, c.paragraphs) << c.what;
        EXPECT_TRUE(opened.parts.empty()) << c.what;
        EXPECT_EQ(sim::MimeBodyParagraphs(c.parts), c.paragraphs) << c.what;
    }
}

TEST_F(MimeOpenTest, ABodyThatCannotBeConvertedStaysMime) {
    std::vector<sim::MimePart> parts = Alternative();
    sim::Bytes bad = sim::EncodeMimePart(parts[1]);
    // Byte 2 is the first byte after the type word, as in the decoding test above.
    bad[2] = 1;  // another MIME_PART version
    sim::DocumentBuilder doc = sim::AddDocument(*db);
    // The document has only this one Body item, so it cannot be converted whole.
    doc.Raw("Body", TYPE_MIME_PART, sim::Bytes(bad.begin() + 2, bad.end()));
    EXPECT_EQ(Open(doc.Id(), 0).types, std::vector<WORD>{TYPE_MIME_PART});
}

}  // namespace

namespace {

using testsupport::Rfc822Value;

// Header items are converted to text, text lists and times on open, unless
// OPEN_RAW_RFC822_TEXT asks for them as they are; one whose descriptor does not hold its data
// stays as it is.
TEST_F(MimeOpenTest, HeaderItemsBecomeTextAndTimeUnlessRawIsAsked) {
    const TIMEDATE when{{123456, 0x00250000 | 2459000}};
    sim::Bytes time(8);
    std::memcpy(time.data(), &when, 8);
    const sim::Bytes from = {'a', '@', 'x'};
    // A text list of two one-byte entries: count 2, lengths 1 and 1, then "b" and "c".
    const sim::Bytes list = {2, 0, 1, 0, 1, 0, 'b', 'c'};
    sim::Bytes broken = Rfc822Value(2, from, "Subject", "s");
    // Dropping the last byte leaves the value one byte short of what it describes.
    broken.pop_back();
    sim::DocumentBuilder doc = sim::AddDocument(*db);
    doc.Raw("PostedDate", TYPE_RFC822_TEXT, Rfc822Value(1, time, "Date", "Mon, 1 Jan 2024 00:00:00 +0000"));
    doc.Raw("From", TYPE_RFC822_TEXT, Rfc822Value(0, from, "From", "a@x"));
    doc.Raw("SendTo", TYPE_RFC822_TEXT, Rfc822Value(0x10, list, "To", "b, c"));
    doc.Raw("Subject", TYPE_RFC822_TEXT, broken);
    const NOTEID id = doc.Id();

    // Returns the item's type and its value without the leading 2-byte type word, which makes it
    // comparable with the native data built above.
    const auto item = [this](NOTEHANDLE h, const char* name) {
        BLOCKID b{}, value{};
        WORD type = 0;
        DWORD length = 0;
        EXPECT_EQ(NSFItemInfo(h, name, static_cast<WORD>(std::strlen(name)), &b, &type, &value, &length), NOERROR);
        const BYTE* p = static_cast<const BYTE*>(OSLockObject(value.pool)) + value.block;
        sim::Bytes bytes(p, p + length);
        OSUnlockObject(value.pool);
        return std::make_pair(type, sim::Bytes(bytes.begin() + 2, bytes.end()));
    };
    NOTEHANDLE h = 0;
    ASSERT_EQ(NSFNoteOpen(hDb, id, 0, &h), NOERROR);
    // After the default open, each converted item's type and data equal the native value stored
    // inside the RFC822 item.
    EXPECT_EQ(item(h, "PostedDate"), std::make_pair(WORD(TYPE_TIME), time));
    EXPECT_EQ(item(h, "From"), std::make_pair(WORD(TYPE_TEXT), from));
    EXPECT_EQ(item(h, "SendTo"), std::make_pair(WORD(TYPE_TEXT_LIST), list));
    EXPECT_EQ(item(h, "Subject").first, TYPE_RFC822_TEXT);
    TIMEDATE got{};
    // NSFItemGetTime reads the converted item as a time, and it must give the same 8 bytes as the
    // TIMEDATE stored.
    EXPECT_TRUE(NSFItemGetTime(h, "PostedDate", &got));
    EXPECT_EQ(std::memcmp(&got, &when, 8), 0);
    NSFNoteClose(h);

    // With OPEN_RAW_RFC822_TEXT none of the items that converted above is converted.
    ASSERT_EQ(NSFNoteOpenExt(hDb, id, OPEN_RAW_RFC822_TEXT, &h), NOERROR);
    for (const char* name : {"PostedDate", "From", "SendTo"}) EXPECT_EQ(item(h, name).first, TYPE_RFC822_TEXT) << name;
    NSFNoteClose(h);
}

}  // namespace
