// The whole mail corpus imported as the client stores Internet mail, archived with deletion
// armed, then checked by a reader of its own: every deleted document's page holds each text line
// its body held, and its attachment folder each picture, attachment and embedded object, byte for
// byte. The reader walks the notes through the C API and the stand-in's stored objects, never
// through the add-in's code.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <notesapi/bytes.h>
#include <notesapi/ods.h>

#include "MailTestSupport.h"
#include "export/ExportJob.h"
#include "export/RunExport.h"
#include "platform/Text.h"
#include "sim/Engine.h"
#include "sim/Faults.h"
#include "sim/mail/Import.h"
#include "support/EventOrder.h"
#include "support/ScratchFolder.h"
#include "support/StandInFixture.h"

namespace {

namespace fs = std::filesystem;

// What a note holds, as the checker reads it.
struct Held {
    std::vector<std::string> lines;     // UTF-8, one per paragraph
    std::vector<std::string> pictures;  // the image files' bytes
    std::vector<std::string> files;     // attachments and embedded objects
};

struct Walk {
    // Bytes of the paragraph being gathered from text records. They move into lines at each
    // paragraph record and are otherwise carried across Body items.
    std::string line;  // LMBCS
    std::vector<std::string> lines;
    std::vector<std::string> pictures;
    bool picture = false;  // segments go to the last picture
};

// Called by EnumCompositeBuffer for each record of one Body item. Text records add to the current
// line, and a paragraph record closes it. An image header opens a new picture, and later segments
// go into it only while no other record type comes between, since any other type clears picture.
// Returning NOERROR keeps the enumeration going.
STATUS LNCALLBACK Collect(char* record, WORD type, DWORD length, void* context) {
    auto& walk = *static_cast<Walk*>(context);
    using notesbytes::GetU16;
    // A text record's characters follow its fixed header, so a record no longer than that header
    // holds no text and is passed over.
    if (type == SIG_CD_TEXT && length > ods::kCdTextLength) {
        walk.line.append(record + ods::kCdTextLength, length - ods::kCdTextLength);
    } else if (type == SIG_CD_PARAGRAPH) {
        // Moving and then clearing leaves line empty and usable for the next paragraph.
        walk.lines.push_back(std::move(walk.line));
        walk.line.clear();
    } else if (type == SIG_CD_IMAGEHEADER) {
        walk.pictures.emplace_back();
        walk.picture = true;
    } else if (type == SIG_CD_IMAGESEGMENT && walk.picture && length >= ods::kCdImageSegmentLength) {
        // The declared data size is capped by what the record holds. With 10 bytes after the
        // segment header and a data size of 12, only 10 bytes are appended, so a short record
        // cannot read past its end.
        const DWORD size = std::min<DWORD>(GetU16(record, ods::kCdImageSegmentDataSize),
                                           length - static_cast<DWORD>(ods::kCdImageSegmentLength));
        walk.pictures.back().append(record + ods::kCdImageSegmentLength, size);
    } else if (type != SIG_CD_IMAGESEGMENT) {
        walk.picture = false;
    }
    return NOERROR;
}

std::string Utf8(const std::string& lmbcs) {
    // Allows three UTF-8 bytes per LMBCS byte plus two, capped at the most a WORD length can name.
    // A 100-byte string gets a 302-byte buffer.
    std::string utf8(std::min<std::size_t>(lmbcs.size() * 3 + 2, 0xFFFF), '\0');
    std::string text = lmbcs;
    // NUL bytes become line feeds, so ReadHeld splits on them as it does on any line break.
    std::replace(text.begin(), text.end(), '\0', '\n');
    const WORD n = OSTranslate(OS_TRANSLATE_LMBCS_TO_UTF8, text.data(), static_cast<WORD>(text.size()), utf8.data(),
                               static_cast<WORD>(utf8.size()));
    // The buffer is cut to the count OSTranslate reports having written.
    utf8.resize(n);
    return utf8;
}

// Reads the document through the C API while it still exists, before the export deletes it. Every
// Body item is walked in turn: composite ones record by record, plain text ones whole. The files
// come instead from the engine's stored objects of the note.
Held ReadHeld(DBHANDLE db, const sim::Note& stored, NOTEID id) {
    Held held;
    NOTEHANDLE note = NULLHANDLE;
    EXPECT_EQ(NSFNoteOpen(db, id, 0, &note), NOERROR);
    Walk walk;
    BLOCKID item{}, value{};
    WORD type = 0;
    DWORD length = 0;
    for (STATUS s = NSFItemInfo(note, "Body", 4, &item, &type, &value, &length); s == NOERROR;
         s = NSFItemInfoNext(note, item, "Body", 4, &item, &type, &value, &length)) {
        if (type == TYPE_COMPOSITE) {
            EnumCompositeBuffer(value, length, Collect, &walk);
        } else if (type == TYPE_TEXT) {
            const char* base = static_cast<const char*>(OSLockObject(value.pool)) + value.block;
            // An item value begins with its two-byte type word, so the text starts after it.
            walk.lines.emplace_back(base + 2, length - 2);
            OSUnlockObject(value.pool);
        }
    }
    // The text after the last paragraph record has no record to close it, so it is added here,
    // even when empty.
    walk.lines.push_back(walk.line);
    NSFNoteClose(note);
    for (const std::string& lmbcs : walk.lines) {
        std::string text = Utf8(lmbcs);
        // The <= bound lets the piece after the last line feed through. An empty piece there, or
        // anywhere, is dropped below.
        for (std::size_t from = 0; from <= text.size();) {
            std::size_t eol = text.find('\n', from);
            if (eol == std::string::npos) eol = text.size();
            std::string line = text.substr(from, eol - from);
            // Carriage returns inside a line count as spaces, and blanks at both ends are trimmed,
            // so a line is matched by its visible words alone. A line of only blanks trims to
            // empty.
            std::replace(line.begin(), line.end(), '\r', ' ');
            line.erase(0, line.find_first_not_of(" \t\r"));
            line.erase(line.find_last_not_of(" \t\r") + 1);
            if (!line.empty()) held.lines.push_back(line);
            from = eol + 1;
        }
    }
    held.pictures = walk.pictures;
    // Every stored object counts, images and attachments alike. Each is compared whole, byte for
    // byte, against the files written.
    for (const auto& [rrv, object] : stored.objects) held.files.emplace_back(object.bytes().begin(), object.bytes().end());
    return held;
}

// The page's text as a reader sees it: tags gone, entities decoded, line breaks as line feeds.
// The text a browser shows of a page (UTF-8): tags dropped, entities and references decoded.
std::string PageText(std::string page) {
    std::string text;
    for (std::size_t at = 0; at < page.size(); ++at) {
        if (page[at] == '\r') {  // a line end of the file; a carriage return alone shows as a space
            if (at + 1 == page.size() || page[at + 1] != '\n') text += ' ';
            continue;
        }
        // A tag is skipped up to its closing bracket. Only <br> and a cell opening with attributes
        // become line breaks. A tag that never closes swallows the rest of the page.
        if (page[at] == '<') {
            const std::size_t end = page.find('>', at);
            if (page.compare(at, 4, "<br>") == 0 || page.compare(at, 4, "<td ") == 0) text += '\n';
            at = end == std::string::npos ? page.size() : end;
            continue;
        }
        if (page[at] == '&') {
            static const std::map<std::string, char32_t> entities = {
                {"&amp;", '&'},   {"&lt;", '<'},    {"&gt;", '>'},    {"&quot;", '"'},   {"&auml;", 0xE4},
                {"&Auml;", 0xC4}, {"&ouml;", 0xF6}, {"&Ouml;", 0xD6}, {"&uuml;", 0xFC}, {"&Uuml;", 0xDC},
                {"&szlig;", 0xDF}, {"&sect;", 0xA7}};
            bool decoded = false;
            // A matching named entity appends its character as UTF-8 and moves past the entity;
            // the loop's increment then steps over the final semicolon.
            for (const auto& [entity, c] : entities)
                if (page.compare(at, entity.size(), entity) == 0) {
                    platform::text::AppendUtf8(text, c);
                    at += entity.size() - 1;
                    decoded = true;
                    break;
                }
            const std::size_t semicolon = page.find(';', at);
            // Only hex references are read, with at most 10 characters from the ampersand to the
            // semicolon. In &#xE9; the semicolon sits 5 on, so E9 is parsed and U+00E9 is appended
            // as UTF-8.
            if (!decoded && page.compare(at, 3, "&#x") == 0 && semicolon != std::string::npos && semicolon - at <= 10) {
                platform::text::AppendUtf8(text, static_cast<char32_t>(std::stoul(page.substr(at + 3, semicolon - at - 3), nullptr, 16)));
                at = semicolon;
                decoded = true;
            }
            if (decoded) continue;
        }
        // A line feed of the file shows as a space, like the lone carriage return above. Any other
        // byte is kept as it is, an ampersand nothing decoded included.
        text += page[at] == '\n' ? ' ' : page[at];
    }
    return text;
}

// Imports the corpus, reads what each live document holds, archives them all with deletion armed,
// then checks each deleted document against its page and attachment folder, and the order of
// flushes and deletions.
TEST(CorpusCarry, NoDeletedDocumentLacksWhatItHeld) {
    sim::Reset();
    sim::Database& db = sim::CreateDatabase("corpus.nsf");
    for (const char* set : {"apache-spamassassin", "enmime", "james-mime4j", "mailgun-flanker", "mikel-mail", "mimekit",
                            "php-mime-mail-parser", "stalwart-mail-parser"})
        sim::mail::Import(db, mailtest::MailboxesOf(set));

    const DBHANDLE handle = sim::ClientDbHandle(db);
    std::vector<NOTEID> ids;
    std::map<NOTEID, Held> held;
    std::map<NOTEID, std::string> unids;
    // Only live documents are archived and checked. Each is read now, because the export deletes
    // them.
    for (const auto& [id, note] : db.notes) {
        if (note.deleted || note.noteClass != NOTE_CLASS_DOCUMENT) continue;
        ids.push_back(id);
        held[id] = ReadHeld(handle, note, id);
        char unid[33];
        const ORIGINATORID& u = note.oid;  // its File and Note are the universal ID
        // Each half of the ID is printed with its second word first, giving the 32 hex digits the
        // page and folder names are looked up by below.
        std::snprintf(unid, sizeof unid, "%08X%08X%08X%08X", unsigned(u.File.Innards[1]), unsigned(u.File.Innards[0]),
                      unsigned(u.Note.Innards[1]), unsigned(u.Note.Innards[0]));
        unids[id] = unid;
    }
    // Keeps an empty or partly found corpus from passing with nothing checked.
    ASSERT_GT(ids.size(), 500u);

    testsupport::ScratchFolder archive{"stowline-corpus-"};
    // The selection is a client ID table of every checked document; it is released at the end.
    const DHANDLE selection = sim::ClientIdTable(ids);
    stowline::ExportJob job;
    job.DatabaseHandle = handle;
    job.SourceMode = stowline::kSourceSelection;
    job.SelectedNotes = selection;
    job.BasePath = archive.Win();
    job.ViewName = "($Inbox)";
    job.ExcludedFolders.Add("($Inbox)", "Inbox");
    job.TextFileNameEvalString = "UNID";
    job.DetachMethodEvalString = "UNID";
    job.DelMsgAfterArc = true;
    job.DeleteGuard = stowline::kDeleteGuardArmed;
    testsupport::EventOrder order;
    {
        // The recorder is scoped to the export call alone, so the order checked below covers
        // RunExport only.
        testsupport::EventRecorder recorder(order);
        stowline::RunExport(job);
    }

    std::size_t deleted = 0, lines = 0, pictures = 0, files = 0;
    std::vector<std::string> findings;
    for (NOTEID id : ids) {
        const sim::Note* note = db.FindNote(id);
        // Documents the export kept are not checked. A document counts as deleted whether the
        // database no longer finds it or finds it marked deleted.
        if (note && !note->deleted) continue;
        ++deleted;
        const fs::path page = archive.Host("Inbox\\" + unids[id] + ".htm");
        const std::string text = PageText(mailtest::ReadAll(page));
        for (const std::string& line : held[id].lines) {
            ++lines;
            // A line passes if it appears anywhere in the page text, as a substring. A miss
            // records the document's ID and the line.
            if (text.find(line) == std::string::npos) findings.push_back(unids[id] + ": the line \"" + line + "\"");
        }
        std::vector<std::string> written;
        const fs::path folder = archive.Host("Inbox\\_Attachments~\\" + unids[id]);
        // With no attachment folder, written stays empty, so every picture or file the document
        // held is reported missing.
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder)) written.push_back(mailtest::ReadAll(entry.path()));
        const auto find = [&](const std::vector<std::string>& wanted, const char* what, std::size_t& count) {
            for (const std::string& bytes : wanted) {
                ++count;
                // Each wanted item needs only one written file with equal bytes, so two identical
                // pictures are both satisfied by a single file.
                if (std::find(written.begin(), written.end(), bytes) == written.end())
                    findings.push_back(unids[id] + ": " + what + " of " + std::to_string(bytes.size()) + " bytes");
            }
        };
        find(held[id].pictures, "a picture", pictures);
        find(held[id].files, "an attachment or object", files);
    }
    std::cout << "| documents | deleted | kept | text lines checked | pictures | attachments and objects |\n"
              << "| " << ids.size() << " | " << deleted << " | " << ids.size() - deleted << " | " << lines << " | "
              << pictures << " | " << files << " |\n"
              << "Kept: " << job.ErrorText << "\n";
    EXPECT_GT(deleted, 0u);
    // Only the first 20 findings become separate failures; the check at the end reports the count
    // of all of them.
    for (std::size_t i = 0; i < findings.size() && i < 20; ++i) ADD_FAILURE() << "deleted, lacking " << findings[i];

    // Every deleted document's files were written and moved into place, then flushed, and only
    // then was it deleted.
    EXPECT_EQ(order.deletions.size(), deleted);
    std::size_t flushedFirst = 0;
    for (const auto& [id, when] : order.deletions) {
        (void)when;
        const bool flushed = order.FlushedBeforeDeleted(id);
        EXPECT_TRUE(flushed) << "document " << unids[id] << " was deleted before its files were flushed";
        // flushedFirst counts the deletions that came after a flush of their files, for the
        // summary line.
        flushedFirst += flushed;
    }
    std::cout << order.deletions.size() << " deletions, each after a flush of its files: " << flushedFirst << "; "
              << order.flushes.size() << " flushes\n";
    EXPECT_TRUE(findings.empty()) << findings.size() << " things missing from deleted documents' archives";
    // The ID table is released before the engine is reset.
    sim::ReleaseClientHandle(selection);
    sim::Reset();
}

}  // namespace
