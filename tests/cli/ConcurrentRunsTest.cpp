// Two archive runs at once, as two users' clients (or two command lines) may start them: real
// processes, started together, again and again. Whatever the interleaving, every deleted mail
// keeps its page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/CliSandbox.h"

namespace {

namespace fs = std::filesystem;

std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// A database file of `count` mails, all with one subject (so with one page name), each body
// holding its own token, filed in the folder Work (or in the folders named, a share each).
std::string Database(const std::string& name, int count, const std::vector<std::string>& folders = {"Work"},
                     bool attached = false) {
    std::string dxl =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<database xmlns=\"http://www.lotus.com/dxl\" version=\"9.0\" "
        "replicaid=\"85258EC9001D4368\" title=\"" + name + "\">\n";
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
        char id[16], unid[40];
        std::snprintf(id, sizeof id, "%X", 0x900 + 4 * i);
        std::snprintf(unid, sizeof unid, "%08X%024X", 0x0D31AA1Cu, static_cast<unsigned>(i + 1));
        dxl += " <note class=\"document\"><noteinfo noteid=\"" + std::string(id) + "\" unid=\"" + unid +
               "\" sequence=\"1\"><created><datetime>20261210T101500,00+01</datetime></created></noteinfo>"
               "<item name=\"Form\"><text>Memo</text></item>"
               "<item name=\"Subject\" summary=\"true\"><text>Same</text></item>"
               "<item name=\"Body\"><richtext><pardef id=\"1\"/><par def=\"1\">token " +
               name + "-" + std::to_string(i) + "</par></richtext></item>" +
               (attached ? "<item name=\"$FILE\" summary=\"true\"><object><file hosttype=\"msdos\" name=\"token.txt\">"
                           "<created><datetime>20261210T101500,00+01</datetime></created>"
                           "<modified><datetime>20261210T101500,00+01</datetime></modified><filedata>" +
                               Base64("token " + name + "-" + std::to_string(i)) + "</filedata></file></object></item>"
                         : std::string()) +
               "</note>\n";
        entries.push_back("<entry id=\"" + std::string(id) + "\"/>");
    }
    for (std::size_t f = 0; f < folders.size(); ++f) {
        std::string listed;
        for (std::size_t i = f; i < entries.size(); i += folders.size()) listed += entries[i];
        char id[16], unid[40];
        std::snprintf(id, sizeof id, "%X", 0x8F2 + 4 * static_cast<unsigned>(f));
        std::snprintf(unid, sizeof unid, "85258EC9001D436885258EC9%08X", static_cast<unsigned>(f + 1));
        dxl += " <folder name=\"" + folders[f] + "\"><noteinfo noteid=\"" + id + "\" unid=\"" + unid +
               "\" sequence=\"1\"/><item name=\"$TITLE\"><text>" + folders[f] +
               "</text></item><item name=\"$Flags\"><text>F</text></item><entries xmlns=\"urn:stowline:dxl\">" +
               listed + "</entries></folder>\n";
    }
    return dxl + "</database>\n";
}

// Archiving into C:\Archive, deleting what is archived or not, pages (and attachment folders)
// named by `names`, without a question.
void Settings(const testsupport::CliSandbox& cli, bool deleting, const std::string& names,
              const std::string& more = "") {
    cli.WriteSettings("[Stowline Settings]\r\nBasePath=C:\\Archive\r\nDelMsgAfterArc=" + std::to_string(deleting) +
                      "\r\nPromptDelMsg=0\r\nDelViewFoldersAfterArc=0\r\nPromptDelViewFolders=0\r\n"
                      "DetachMethodEvalString=" + names + "\r\nTextFileNameEvalString=" + names + "\r\n" + more);
}

// Two databases archived at once into one folder, deletion armed, pages named by the one
// subject: no run's page takes the place of the other's.
TEST(ConcurrentRuns, TwoArmedRunsIntoOneFolderKeepEveryPage) {
    constexpr int kMails = 300, kRepeats = 20;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        SCOPED_TRACE("repetition " + std::to_string(repeat + 1));
        testsupport::CliSandbox cli;
        Settings(cli, true, "Text(\"Subject\")");
        std::set<std::string> tokens;
        std::vector<pid_t> runs;
        for (const char* name : {"one", "two"}) {
            std::ofstream(cli.Root() / (std::string(name) + ".dxl"), std::ios::binary) << Database(name, kMails);
            for (int i = 0; i < kMails; ++i) tokens.insert("token " + std::string(name) + "-" + std::to_string(i));
        }
        for (const char* name : {"one", "two"})
            runs.push_back(cli.Start({"archive-view", "--db", (cli.Root() / (std::string(name) + ".dxl")).string(),
                                      "--view", "Work", "--answer", "ok"}));
        for (pid_t run : runs) EXPECT_EQ(testsupport::CliSandbox::Wait(run), 0) << cli.Output();

        // Every mail was deleted, so every token must be on a page of its own.
        for (const char* name : {"one", "two"})
            EXPECT_EQ(testsupport::ReadFile(cli.Root() / (std::string(name) + ".dxl")).find("<note class=\"document\""),
                      std::string::npos)
                << name << " still holds mail";
        std::multiset<std::string> onPages;
        for (const auto& e : fs::directory_iterator(cli.Drive() / "Archive" / "Work")) {
            if (e.path().extension() != ".htm") continue;
            const std::string page = testsupport::ReadFile(e.path());
            const auto at = page.find("token ");
            if (at != std::string::npos) onPages.insert(page.substr(at, page.find('<', at) - at));
        }
        EXPECT_EQ(std::set<std::string>(onPages.begin(), onPages.end()), tokens);
        EXPECT_EQ(onPages.size(), tokens.size());
        if (HasFailure()) break;
    }
}

// Two databases archived at once, deletion armed, with one attachment folder for all their
// mails (each holding an attachment of one name): no run writes into the other's temporary file
// or moves it in as its own, so every page links the attachment of its own mail.
TEST(ConcurrentRuns, TwoArmedRunsSharingAnAttachmentFolderKeepEachMailsFile) {
    constexpr int kMails = 100, kRepeats = 3;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        SCOPED_TRACE("repetition " + std::to_string(repeat + 1));
        testsupport::CliSandbox cli;
        Settings(cli, true, "Text(\"Subject\")");
        std::vector<pid_t> runs;
        for (const char* name : {"one", "two"})
            std::ofstream(cli.Root() / (std::string(name) + ".dxl"), std::ios::binary)
                << Database(name, kMails, {"Work"}, /*attached=*/true);
        for (const char* name : {"one", "two"})
            runs.push_back(cli.Start({"archive-view", "--db", (cli.Root() / (std::string(name) + ".dxl")).string(),
                                      "--view", "Work", "--answer", "ok"}));
        for (pid_t run : runs) EXPECT_EQ(testsupport::CliSandbox::Wait(run), 0) << cli.Output();

        const fs::path folder = cli.Drive() / "Archive" / "Work";
        std::size_t pages = 0;
        std::set<std::string> files;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.path().extension() != ".htm") continue;
            ++pages;
            const std::string page = testsupport::ReadFile(e.path());
            std::smatch body;
            ASSERT_TRUE(std::regex_search(page, body, std::regex("token (one|two)-[0-9]+"))) << e.path();
            const std::string token = body.str();
            const auto href = page.find("<a href=\"_Attachments~\\Same\\");
            ASSERT_NE(href, std::string::npos) << e.path();
            const auto start = page.find('\\', page.find('\\', href) + 1) + 1;
            const std::string file = page.substr(start, page.find('"', start) - start);
            EXPECT_TRUE(files.insert(file).second) << file << " is linked from two pages";
            EXPECT_EQ(testsupport::ReadFile(folder / "_Attachments~" / "Same" / file), token) << e.path();
        }
        EXPECT_EQ(pages, 2u * kMails);
        if (HasFailure()) break;
    }
}

// The tokens of the pages below `folder`.
std::multiset<std::string> PageTokens(const fs::path& folder) {
    std::multiset<std::string> tokens;
    if (!fs::exists(folder)) return tokens;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().extension() != ".htm" || e.path().filename() == "index.htm") continue;
        const std::string page = testsupport::ReadFile(e.path());
        const auto at = page.find("token ");
        if (at != std::string::npos) tokens.insert(page.substr(at, page.find('<', at) - at));
    }
    return tokens;
}

// Two runs into one folder with the index kept: the index lists every page both wrote.
TEST(ConcurrentRuns, TwoIndexedRunsIntoOneFolderLoseNoRow) {
    constexpr int kMails = 300, kRepeats = 20;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        SCOPED_TRACE("repetition " + std::to_string(repeat + 1));
        testsupport::CliSandbox cli;
        Settings(cli, false, "Text(\"Subject\") + \" \" + UNID", "WriteIndex=1\r\n");
        std::vector<pid_t> runs;
        for (const char* name : {"one", "two"}) {
            const fs::path db = cli.Root() / (std::string(name) + ".dxl");
            std::string dxl = Database(name, kMails);
            // The two databases' mails must not share universal IDs (pages are named by them).
            for (auto at = dxl.find("unid=\"0D31AA1C"); at != std::string::npos; at = dxl.find("unid=\"0D31AA1C", at + 1))
                dxl[at + 6] = name[1] == 'n' ? '1' : '2';
            std::ofstream(db, std::ios::binary) << dxl;
            runs.push_back(cli.Start({"archive-view", "--db", db.string(), "--view", "Work", "--answer", "ok"}));
        }
        for (pid_t run : runs) EXPECT_EQ(testsupport::CliSandbox::Wait(run), 0) << cli.Output();
        const fs::path work = cli.Drive() / "Archive" / "Work";
        std::size_t pages = 0;
        for (const auto& e : fs::directory_iterator(work))
            pages += e.path().extension() == ".htm" && e.path().filename() != "index.htm";
        const std::string index = testsupport::ReadFile(work / "index.js");
        std::size_t rows = 0;
        for (auto at = index.find("\n[\""); at != std::string::npos; at = index.find("\n[\"", at + 1)) ++rows;
        EXPECT_EQ(pages, 2u * kMails);
        EXPECT_EQ(rows, pages);
        EXPECT_FALSE(fs::exists(cli.Drive() / "Archive" / "index.lock"));
        if (HasFailure()) break;
    }
}

// The tokens of the mails a database file holds.
std::set<std::string> HeldTokens(const fs::path& dxl) {
    std::set<std::string> tokens;
    const std::string text = testsupport::ReadFile(dxl);
    for (auto at = text.find("token "); at != std::string::npos; at = text.find("token ", at + 1))
        tokens.insert(text.substr(at, text.find('<', at) - at));
    return tokens;
}

// Two armed runs on one database, on two of its folders: each run's deletions stay done (a save
// never undoes the other's), and every mail gone from the database has its page. A run may
// also be refused while the other holds the database; then it changed nothing.
TEST(ConcurrentRuns, TwoArmedRunsOnOneDatabaseKeepEachOthersDeletions) {
    constexpr int kMails = 300, kRepeats = 20;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        SCOPED_TRACE("repetition " + std::to_string(repeat + 1));
        testsupport::CliSandbox cli;
        Settings(cli, true, "UNID");
        const fs::path db = cli.Root() / "mail.dxl";
        std::ofstream(db, std::ios::binary) << Database("mail", kMails, {"A", "B"});
        const std::set<std::string> before = HeldTokens(db);
        std::vector<pid_t> runs;
        // Each note opened takes a millisecond longer, as on a real database: the runs overlap
        // instead of one ending before the other has read the file.
        for (const char* folder : {"A", "B"})
            runs.push_back(cli.Start(
                {"archive-view", "--db", db.string(), "--view", folder, "--answer", "ok", "--pace", "1"}));
        std::vector<int> status;
        for (pid_t run : runs) status.push_back(testsupport::CliSandbox::Wait(run));
        const std::set<std::string> after = HeldTokens(db);
        const std::multiset<std::string> pages = PageTokens(cli.Drive() / "Archive");
        for (const std::string& token : before) {
            if (!after.count(token)) {
                EXPECT_EQ(pages.count(token), 1u) << token << " was deleted without its page";
            }
        }
        // A run that ended well has deleted all of its folder's mail, for good.
        for (int f = 0; f < 2; ++f) {
            if (status[f] != 0) continue;
            for (int i = f; i < kMails; i += 2)
                EXPECT_FALSE(after.count("token mail-" + std::to_string(i))) << "folder " << "AB"[f] << " run undone";
        }
        EXPECT_TRUE(status[0] == 0 || status[1] == 0) << cli.Output();
        if (HasFailure()) break;
    }
}

// An import into a database while an archive run on it deletes: the imported mail stays in
// the database, and the run's deletions stay done (or one of them is refused and changed
// nothing). The import names the database by its own name, or through a link to it, which the
// save writes through.
TEST(ConcurrentRuns, ImportWhileAnArchiveRunDeletesLosesNothing) {
    constexpr int kMails = 300, kRepeats = 20;
    for (int repeat = 0; repeat < 2 * kRepeats; ++repeat) {
        const bool byLink = repeat % 2 == 1;
        SCOPED_TRACE("repetition " + std::to_string(repeat / 2 + 1) + (byLink ? ", import through a link" : ""));
        testsupport::CliSandbox cli;
        Settings(cli, true, "UNID");
        const fs::path db = cli.Root() / "mail.dxl";
        std::ofstream(db, std::ios::binary) << Database("mail", kMails);
        const fs::path alias = cli.Root() / "alias.dxl";
        fs::create_symlink(db.filename(), alias);
        const fs::path mbox = cli.Root() / "new.mbox";
        {
            std::ofstream out(mbox, std::ios::binary);
            for (int i = 0; i < 50; ++i)
                out << "From a@b Mon Jan  1 00:00:00 2024\nSubject: token imported-" << i << "\nMessage-ID: <i" << i
                    << "@x>\n\nimported\n\n";
        }
        const pid_t archive =
            cli.Start({"archive-view", "--db", db.string(), "--view", "Work", "--answer", "ok", "--pace", "1"});
        const pid_t import = cli.Start({"import", "--db", (byLink ? alias : db).string(), mbox.string()});
        const int archived = testsupport::CliSandbox::Wait(archive);
        const int imported = testsupport::CliSandbox::Wait(import);
        const std::set<std::string> after = HeldTokens(db);
        if (imported == 0) {
            for (int i = 0; i < 50; ++i)
                EXPECT_TRUE(after.count("token imported-" + std::to_string(i))) << "imported mail lost";
        }
        if (archived == 0) {
            for (int i = 0; i < kMails; ++i)
                EXPECT_FALSE(after.count("token mail-" + std::to_string(i))) << "the run's deletion undone";
        }
        EXPECT_TRUE(archived == 0 || imported == 0) << cli.Output();
        if (HasFailure()) break;
    }
}

}  // namespace
