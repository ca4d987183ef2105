// Two archive runs at once, as two users' clients (or two command lines) may start them: real
// processes, started together, again and again. Whatever the interleaving, every deleted mail
// keeps its page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/CliSandbox.h"

namespace {

namespace fs = std::filesystem;

// A database file of `count` mails, all with one subject (so with one page name), each body
// holding its own token, filed in the folder Work.
std::string Database(const std::string& name, int count) {
    std::string dxl =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<database xmlns=\"http://www.lotus.com/dxl\" version=\"9.0\" "
        "replicaid=\"85258EC9001D4368\" title=\"" + name + "\">\n";
    std::string entries;
    for (int i = 0; i < count; ++i) {
        char id[16], unid[40];
        std::snprintf(id, sizeof id, "%X", 0x900 + 4 * i);
        std::snprintf(unid, sizeof unid, "%08X%024X", 0x0D31AA1Cu, static_cast<unsigned>(i + 1));
        dxl += " <note class=\"document\"><noteinfo noteid=\"" + std::string(id) + "\" unid=\"" + unid +
               "\" sequence=\"1\"><created><datetime>20261210T101500,00+01</datetime></created></noteinfo>"
               "<item name=\"Form\"><text>Memo</text></item>"
               "<item name=\"Subject\" summary=\"true\"><text>Same</text></item>"
               "<item name=\"Body\"><richtext><pardef id=\"1\"/><par def=\"1\">token " +
               name + "-" + std::to_string(i) + "</par></richtext></item></note>\n";
        entries += "<entry id=\"" + std::string(id) + "\"/>";
    }
    dxl += " <folder name=\"Work\"><noteinfo noteid=\"8FE\" unid=\"85258EC9001D436885258EC9001DA036\" "
           "sequence=\"1\"/><item name=\"$TITLE\"><text>Work</text></item><item name=\"$Flags\"><text>F</text></item>"
           "<entries xmlns=\"urn:stowline:dxl\">" + entries + "</entries></folder>\n</database>\n";
    return dxl;
}

// Two databases archived at once into one folder, deletion armed, pages named by the one
// subject: no run's page takes the place of the other's.
TEST(ConcurrentRuns, TwoArmedRunsIntoOneFolderKeepEveryPage) {
    constexpr int kMails = 300, kRepeats = 20;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        SCOPED_TRACE("repetition " + std::to_string(repeat + 1));
        testsupport::CliSandbox cli;
        cli.WriteSettings(
            "[Stowline Settings]\r\nBasePath=C:\\Archive\r\nDelMsgAfterArc=1\r\nPromptDelMsg=0\r\n"
            "DelViewFoldersAfterArc=0\r\nPromptDelViewFolders=0\r\nDetachMethodEvalString=Text(\"Subject\")\r\n"
            "TextFileNameEvalString=Text(\"Subject\")\r\n");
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
        for (const auto& e : fs::directory_iterator(cli.Drive() / "Archive/Work")) {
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

}  // namespace
