// The rich text of real exports, each item a mail's Body, archived with deletion armed: a mail
// that goes has every word and picture of its Body on its page, and one that stays is counted.
#include <gtest/gtest.h>

#include <notesapi/bytes.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SimMail.h"
#include "export/RunExport.h"
#include "notes/RichTextContent.h"
#include "sim/dxl/Dxl.h"

namespace fs = std::filesystem;

namespace {

using sim::Bytes;

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Body {
    std::string label;          // the file and the item it came from
    std::vector<Bytes> values;  // TYPE_COMPOSITE values, type word first
};

// Every rich-text item of every note of `file`, each a body of its own; a file whose rich text
// is given as <richtext> of a design note is read as a document's.
std::vector<Body> BodiesOf(const std::string& file) {
    std::string xml = FileText(fs::path(STOWLINE_DATA_DIR) / "dxl-richtext/domino-jnx" / file);
    if (const size_t begin = xml.find("<richtext>"); begin != std::string::npos) {
        const size_t end = xml.find("</richtext>");
        xml = "<document xmlns='http://www.lotus.com/dxl' form='Memo'><item name='Body'>" +
              xml.substr(begin, end + 11 - begin) + "</item></document>";
    }
    sim::Database db;
    std::string error;
    EXPECT_TRUE(sim::dxl::ParseDatabase(xml, db, error)) << file << ": " << error;
    std::vector<Body> bodies;
    for (const auto& [id, note] : db.notes) {
        std::map<std::string, Body> byName;
        for (const sim::Item& item : note.items) {
            if (item.Type() != TYPE_COMPOSITE) continue;
            Body& body = byName[item.name];
            body.label = file + " " + item.name;
            body.values.push_back(item.value);
        }
        for (auto& [name, body] : byName) bodies.push_back(std::move(body));
    }
    return bodies;
}

// The words of text a reader of the body sees: text runs, table labels and popups' text.
std::set<std::string> WordsOf(const Body& body) {
    std::string text;
    for (const Bytes& value : body.values) {
        const auto records = sim::SplitRecords(Bytes(value.begin() + 2, value.end()));
        if (!records) continue;
        for (const Bytes& r : *records) {
            const WORD signature = r[1] == 0xFF || r[1] == 0 ? notesbytes::GetU16(r.data(), 0) : r[0];
            if (signature == SIG_CD_TEXT && r.size() > 8) text += " " + std::string(r.begin() + 8, r.end());
            if (signature == SIG_CD_TABLELABEL && r.size() > 4) text += " " + std::string(r.begin() + 4, r.end());
            if ((signature == SIG_CD_V4HOTSPOTBEGIN || signature == SIG_CD_HOTSPOTBEGIN) && r.size() >= 12) {
                const WORD type = notesbytes::GetU16(r.data(), 4);
                const WORD length = notesbytes::GetU16(r.data(), 10);
                if ((type == HOTSPOTREC_TYPE_POPUP || type == HOTSPOTREC_TYPE_MOUSEOVER) &&
                    !(notesbytes::GetU32(r.data(), 6) & HOTSPOTREC_RUNFLAG_FORMULA) && r.size() >= 12u + length)
                    text += " " + std::string(r.begin() + 12, r.begin() + 12 + length);
            }
        }
    }
    std::set<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            word += c;
        } else {
            if (!word.empty()) words.insert(word);
            word.clear();
        }
    }
    return words;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

size_t PicturesOf(const Body& body) {
    size_t n = 0;
    for (const Bytes& value : body.values)
        if (const auto records = sim::SplitRecords(Bytes(value.begin() + 2, value.end())))
            for (const Bytes& r : *records) n += notesbytes::GetU16(r.data(), 0) == SIG_CD_GRAPHIC;
    return n;
}

std::string PageText(const std::string& page) {
    std::string text;
    bool tag = false;
    for (char c : page) {
        if (c == '<') tag = true;
        if (!tag) text += c;
        if (c == '>') {
            tag = false;
            text += ' ';
        }
    }
    return text;
}

class RealBodiesArchive : public exporttest::MailRunTest {};

TEST_F(RealBodiesArchive, NoMailGoesWithoutAWordOrPictureOfItsBody) {
    std::vector<Body> bodies;
    for (const char* file :
         {"testCrasherDxl/dxl.xml", "testDbDesign/page-navigationheader.xml", "testDbDesignRichText/hotspot.xml",
          "testDbDesignForms/doc-span.xml", "testDbDesignForms/form-testls.xml", "testDbDesignForms/form-othertype.xml",
          "testDbDesign/imageres-untitled2.xml", "testRichTextNavigator/imageresource.xml"})
        for (Body& body : BodiesOf(file)) bodies.push_back(std::move(body));
    std::vector<NOTEID> ids;
    for (size_t i = 0; i < bodies.size(); ++i) {
        sim::DocumentBuilder mail = Mail("real" + std::to_string(i));
        for (const Bytes& value : bodies[i].values)
            mail.Raw("Body", TYPE_COMPOSITE, Bytes(value.begin() + 2, value.end()));
        ids.push_back(mail.Id());
    }
    Select(ids);
    Arm();
    stowline::RunExport(job);

    size_t kept = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(bodies[i].label);
        const std::string page = archive.Read("Inbox\\real" + std::to_string(i) + ".htm");
        ASSERT_FALSE(page.empty());
        if (!Deleted(ids[i])) {
            ++kept;
            NOTEHANDLE note = NULLHANDLE;
            ASSERT_EQ(NSFNoteOpen(handle, ids[i], 0, &note), NOERROR);
            const std::string why = stowline::ReadRichContent(note, "Body").uncarried;
            NSFNoteClose(note);
            EXPECT_FALSE(why.empty());  // a mail is kept only for what its page cannot carry
            std::cout << "kept: " << bodies[i].label << ": " << why << "\n";
            continue;
        }
        const std::string text = PageText(page);
        for (const std::string& word : WordsOf(bodies[i])) EXPECT_NE(text.find(word), std::string::npos) << word;
        EXPECT_EQ(Count(page, "<img "), PicturesOf(bodies[i])) << page;
    }
    std::cout << kept << " of " << bodies.size() << " bodies kept: " << job.ErrorText << "\n";
    EXPECT_LT(kept, bodies.size());  // a run that deletes nothing proves nothing
}

}  // namespace
