// MIME parts as a note stores them, and the rich text opening such a note gives.
#include <gtest/gtest.h>

#include <notesapi/ods.h>

#include <string>
#include <vector>

#include "sim/Builder.h"
#include "sim/Engine.h"
#include "sim/Lmbcs.h"
#include "sim/Mime.h"
#include "support/StandInFixture.h"

namespace {

sim::MimePart Part(BYTE type, DWORD flags, std::string boundary, std::string headers, std::string body) {
    return {type, flags, std::move(boundary), std::move(headers), std::move(body)};
}

constexpr DWORD kChild = MIME_PART_HAS_BOUNDARY | MIME_PART_HAS_HEADERS;

// multipart/alternative of a plain and an HTML version, as the import stores it.
std::vector<sim::MimePart> Alternative() {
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
    ASSERT_EQ(value.size(), 2 + ods::kMimePartLength + 7 + 6 + 3);
    const BYTE* p = value.data();
    EXPECT_EQ(notesbytes::GetU16(p, 0), TYPE_MIME_PART);
    EXPECT_EQ(notesbytes::GetU16(p + 2, ods::kMimePartVersion), MIME_PART_VERSION);
    EXPECT_EQ(notesbytes::GetU32(p + 2, ods::kMimePartFlags), kChild);
    EXPECT_EQ(p[2 + ods::kMimePartType], MIME_PART_BODY);
    EXPECT_EQ(notesbytes::GetU16(p + 2, ods::kMimePartByteCount), 16);
    EXPECT_EQ(notesbytes::GetU16(p + 2, ods::kMimePartBoundaryLength), 7);
    EXPECT_EQ(notesbytes::GetU16(p + 2, ods::kMimePartHeadersLength), 6);
    EXPECT_EQ(std::string(p + 22, p + value.size()), "\r\n--b\r\nA: 1\r\nxyz");
    EXPECT_EQ(sim::DecodeMimePart(value), part);

    // What is not a whole part of this version is no part.
    sim::Bytes cut(value.begin(), value.end() - 1), version = value, counts = value;
    version[2] = 1;
    counts[2 + ods::kMimePartHeadersLength] = 20;  // more than the data holds
    for (const sim::Bytes& bad : {cut, version, counts, sim::Bytes{0x19, 0}}) EXPECT_FALSE(sim::DecodeMimePart(bad));
}

class MimeOpenTest : public sim::CleanEngineTest {
protected:
    void SetUp() override {
        CleanEngineTest::SetUp();
        db = &sim::CreateDatabase("mail.nsf");
        hDb = sim::ClientDbHandle(*db);
    }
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
            const BYTE* p = static_cast<const BYTE*>(OSLockObject(value.pool)) + value.block;
            const sim::Bytes bytes(p, p + length);
            OSUnlockObject(value.pool);
            if (type == TYPE_MIME_PART) {
                if (auto part = sim::DecodeMimePart(bytes)) out.parts.push_back(*part);
                continue;
            }
            for (size_t at = 2; at + 4 <= bytes.size();) {
                const WORD sig = notesbytes::GetU16(bytes.data(), at);
                size_t len = (sig & 0xFF00) == 0xFF00 ? notesbytes::GetU16(bytes.data(), at + 2) : bytes[at + 1];
                if ((sig & 0xFF) == (SIG_CD_PARAGRAPH & 0xFF)) {
                    len = 2;
                    out.paragraphs.emplace_back();
                } else if (sig == SIG_CD_TEXT) {
                    out.paragraphs.back() += sim::LmbcsToUtf8(
                        std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at + ods::kCdTextLength),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + len)));
                }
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
        Opened converted = Open(id, 0, ext);
        EXPECT_EQ(converted.types, std::vector<WORD>{TYPE_COMPOSITE});
        EXPECT_EQ(converted.paragraphs, (std::vector<std::string>{"plain one", "plain two"}));
    }
    Opened raw = Open(id, OPEN_RAW_MIME_PART);
    EXPECT_EQ(raw.types, std::vector<WORD>(4, TYPE_MIME_PART));
    EXPECT_EQ(raw.parts, Alternative());
    // The stored note is not changed by opening it.
    EXPECT_EQ(db->FindNote(id)->Find("Body")->Type(), TYPE_MIME_PART);
}

TEST_F(MimeOpenTest, TheSwitchesChooseWhatTheDocumentationLeavesOpen) {
    const NOTEID id = Add(Alternative());
    sim::SetMimeAlternativePrefersHtml(true);
    EXPECT_EQ(Open(id, 0).paragraphs, std::vector<std::string>{"html link"});
    sim::SetMimeAlternativePrefersHtml(false);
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
    const std::string longText(150000, 'x');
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
    bad[2] = 1;  // another MIME_PART version
    sim::DocumentBuilder doc = sim::AddDocument(*db);
    doc.Raw("Body", TYPE_MIME_PART, sim::Bytes(bad.begin() + 2, bad.end()));
    EXPECT_EQ(Open(doc.Id(), 0).types, std::vector<WORD>{TYPE_MIME_PART});
}

}  // namespace
