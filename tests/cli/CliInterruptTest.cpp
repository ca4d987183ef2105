// Ctrl-C on the command line: `stowline archive-view` at a real database's pace, sent SIGINT
// once a given number of pages is on disk. The run stops between two documents, reports how
// many it left, and the saved database holds exactly the deletions made: every document gone
// has its complete page, every document kept has none, and the folder stays.
#include <gtest/gtest.h>

#include "sim/Model.h"
#include "sim/dxl/Dxl.h"

#include "support/CliSandbox.h"
#include "support/SavedFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The mbox written in SetUp holds this many mails, all imported into Bulk; the test checks that
// pages written plus documents reported not archived add back up to it.
constexpr int kMails = 200;
// Handed to `--pace` as a string, it slows the run enough that the polling loop can send SIGINT
// partway through, even at 150 pages.
constexpr const char* kPaceMs = "10";  // about two seconds for the whole folder

using testsupport::ReadFile;
using testsupport::Unid;

// The test parameter is the number of pages on disk at which SIGINT is sent.
class CliInterrupt : public ::testing::TestWithParam<int> {
protected:
    // Deletion of archived mail and of the folder is on, with no prompts, so the check that the
    // folder survives shows that the cancel skipped the folder deletion.
    void SetUp() override {
        cli.WriteSettings(
            "[Stowline Settings]\r\nBasePath=C:\\Archive\r\nDetachMethodEvalString=UNID\r\n"
            "TextFileNameEvalString=UNID\r\nDelMsgAfterArc=1\r\nPromptDelMsg=0\r\n"
            "DelViewFoldersAfterArc=1\r\nPromptDelViewFolders=0\r\n");
        // Each mail gets its own Subject and Message-ID numbered from 1, each starting with an
        // mbox "From " line.
        std::ofstream mbox(root / "bulk.mbox", std::ios::binary);
        for (int i = 1; i <= kMails; ++i)
            mbox << "From sender@example.com Mon Mar  1 10:00:00 2004\n"
                 << "From: Sender <sender@example.com>\nTo: rcpt@example.com\n"
                 << "Subject: Bulk " << i << "\nDate: Mon, 1 Mar 2004 10:00:00 +0000\n"
                 << "Message-ID: <bulk" << i << "@example.com>\n\nBody of mail " << i << ".\n\n";
        mbox.close();
        db = root / "mail.dxl";
        // The import goes through Start and Wait like the archive run; on failure, out.txt shows
        // why.
        ASSERT_EQ(Run({"import", "--db", db.string(), "--folder", "Bulk", (root / "bulk.mbox").string()}), 0)
            << ReadFile(root / "out.txt");
    }
    pid_t Start(const std::vector<std::string>& args) { return cli.Start(args); }
    static int Wait(pid_t pid) { return testsupport::CliSandbox::Wait(pid); }
    int Run(const std::vector<std::string>& args) { return Wait(Start(args)); }

    // Stems are universal IDs because TextFileNameEvalString=UNID. The error_code overload yields
    // an empty set instead of throwing while the folder does not exist yet.
    std::set<std::string> Pages() const {
        std::set<std::string> pages;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root / "c/Archive/Bulk", ec))
            if (e.path().extension() == ".htm") pages.insert(e.path().stem().string());
        return pages;
    }

    testsupport::CliSandbox cli;
    const fs::path root = cli.Root();
    fs::path db;
};

// The parameter: pages on disk when SIGINT is sent.
TEST_P(CliInterrupt, StopsBetweenDocumentsAndSavesTheDeletions) {
    sim::Database before;
    std::string error;
    ASSERT_TRUE(sim::dxl::ReadDatabase(db.string(), before, error)) << error;

    const pid_t pid = Start({"archive-view", "--db", db.string(), "--view", "Bulk", "--pace", kPaceMs});
    // The wait has a 30-second limit. If the count is never reached, the signal is still sent, and
    // pagesAtSignal records the count actually seen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Pages().size() < static_cast<std::size_t>(GetParam()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::size_t pagesAtSignal = Pages().size();
    kill(pid, SIGINT);
    const int status = Wait(pid);
    const std::string out = ReadFile(root / "out.txt");

    EXPECT_EQ(status, 1) << out;  // the error box was shown
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(out, m, std::regex("Archiving was cancelled; (\\d+) document\\(s\\) were not archived\\.")))
        << out;
    // m[1] is the number captured from the cancel message.
    const int notArchived = std::stoi(m[1]);
    const std::set<std::string> pages = Pages();
    // Every mail either has a page or is counted as not archived, for example 57 pages and 143
    // left out of 200.
    EXPECT_EQ(static_cast<int>(pages.size()) + notArchived, kMails);
    // The run may finish the document it is on after the signal, so the count may grow but never
    // shrink.
    EXPECT_GE(pages.size(), pagesAtSignal);
    EXPECT_NE(out.find("The view/folder was not removed"), std::string::npos) << out;

    sim::Database after;
    ASSERT_TRUE(sim::dxl::ReadDatabase(db.string(), after, error)) << "the saved database reads back: " << error;
    int kept = 0;
    for (const auto& [id, note] : before.notes) {
        // View notes and notes already deleted before the run are not mail to check.
        if (note.deleted || (note.noteClass & NOTE_CLASS_VIEW)) continue;
        const std::string unid = Unid(note);
        const bool gone = !after.notes.count(id) || after.notes.at(id).deleted;
        EXPECT_EQ(gone, pages.count(unid) == 1) << unid << ": deleted exactly when archived";
        if (!gone) ++kept;
        if (pages.count(unid)) {
            const std::string page = ReadFile(root / "c/Archive/Bulk" / (unid + ".htm"));
            // The 9 bytes are "</html>\r\n"; a page cut off by the signal would end otherwise.
            EXPECT_TRUE(page.size() > 9 && page.compare(page.size() - 9, 9, "</html>\r\n") == 0)
                << unid << " is complete";
        }
    }
    EXPECT_EQ(kept, notArchived);
    bool folderKept = false;
    // The folder is found by its $TITLE, read from the third byte of the value on, as
    // FolderEntries does in the other test.
    for (const auto& [id, note] : after.notes) {
        const sim::Item* t = note.Find("$TITLE");
        if (!note.deleted && t && std::string(t->value.begin() + 2, t->value.end()) == "Bulk") folderKept = true;
    }
    EXPECT_TRUE(folderKept);
    std::cout << "SIGINT at " << GetParam() << " page(s) on disk (saw " << pagesAtSignal << "): " << pages.size()
              << " archived and deleted, " << notArchived << " reported not archived, " << kept << " kept\n";
}

// The points run from the first page to three quarters of the 200 mails.
INSTANTIATE_TEST_SUITE_P(Points, CliInterrupt, ::testing::Values(1, 50, 100, 150));

}  // namespace

namespace {

// Ctrl-C while the database file is being saved: the save ends first, the command says so, and
// nothing is left beside the file (the temporary it was written to is in place as the file).
TEST(CliInterruptDuringSave, TheSaveEndsFirstAndLeavesNothingBehind) {
    testsupport::CliSandbox cli;
    const fs::path mbox = cli.Root() / "many.mbox";
    {
        std::ofstream out(mbox, std::ios::binary);
        // Twenty thousand mails make the save of the database file last long enough for the
        // polling below to see it.
        for (int i = 0; i < 20000; ++i)
            out << "From a@b Mon Jan  1 00:00:00 2024\nSubject: mail " << i << "\nMessage-ID: <m" << i
                << "@x>\n\nsome text of the mail, long enough to take a moment to write out\n\n";
    }
    const fs::path db = cli.Root() / "mail.dxl";
    // Any file beside the database whose name starts with "mail.dxl.", except a .lock file, counts
    // as the save's temporary.
    const auto temporary = [&] {
        for (const auto& e : fs::directory_iterator(cli.Root()))
            if (e.path().filename().string().rfind("mail.dxl.", 0) == 0 && e.path().extension() != ".lock")
                return true;
        return false;
    };
    const pid_t run = cli.Start({"import", "--db", db.string(), mbox.string()});
    bool seen = false;
    // The loop polls up to 200000 times, 200 µs apart, so the total wait is bounded at about 40
    // seconds plus the cost of each directory scan.
    for (int polls = 0; polls < 200000 && !seen; ++polls) {
        seen = temporary();
        if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(seen) << "the save was never seen under way";
    kill(run, SIGINT);
    // An exit status of 130 is expected here, unlike the 1 of a cancelled archive run.
    EXPECT_EQ(testsupport::CliSandbox::Wait(run), 130) << cli.Output();
    EXPECT_NE(cli.Output().find("interrupted while the database was saved; it was saved first"), std::string::npos)
        << cli.Output();
    EXPECT_FALSE(temporary());
    sim::Database saved;
    std::string error;
    ASSERT_TRUE(sim::dxl::ReadDatabase(db.string(), saved, error)) << error;
    std::size_t documents = 0;
    // The bool adds 0 or 1, counting live documents only; all 20000 show that the save completed
    // before the process stopped.
    for (const auto& [id, note] : saved.notes) documents += note.noteClass == NOTE_CLASS_DOCUMENT && !note.deleted;
    EXPECT_EQ(documents, 20000u);
}

}  // namespace
