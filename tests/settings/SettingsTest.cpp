/*
 * Tests where the settings folder is found and how ArchiveSettings loads, saves and validates its
 * Stowline.ini, on a scratch drive with a simulated Notes environment. Each test points NOTES_INI
 * at the scratch drive and clears simulated environment variables and call counts, both before and
 * after it runs. WriteRegistry writes a registry file in which either value can be left out.
 * Failures that the code reports to the user are checked through the message boxes that
 * platform::posix records, and a failed write is forced by swapping the open function for one
 * test's scope.
 */
#include "sim/Environment.h"
#include "sim/Faults.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/posix/FileOps.h"
#include "support/ScratchDrive.h"
#include "settings/ArchiveSettings.h"
#include "files/ExistenceChecks.h"
#include "settings/SettingsLookup.h"
#include "support/SettingsFiles.h"

namespace {

using stowline::ArchiveSettings;

class Settings : public ScratchDrive {
protected:
    void SetUp() override {
        ScratchDrive::SetUp();
        // The last argument 1 overwrites any NOTES_INI already set, so every test sees the scratch
        // drive's notes.ini.
        setenv("NOTES_INI", Host("notes.ini").c_str(), 1);
        ResetNotes();
    }
    void TearDown() override {
        // Clearing again keeps variables and call counts from carrying into the next test, and
        // NOTES_INI is removed from the real process environment.
        ResetNotes();
        unsetenv("NOTES_INI");
        ScratchDrive::TearDown();
    }
    static void ResetNotes() {
        sim::ClearEnvironmentVariables();
        sim::ResetCalls();
    }
    // A null argument is turned into nullopt, so that value is left out of the registry file
    // entirely. An empty string is instead passed on as a present but empty value.
    void WriteRegistry(const char* currentUser, const char* localMachine) {
        const auto given = [](const char* path) { return path ? std::optional<std::string>(path) : std::nullopt; };
        MakeFile("registry.reg", testsupport::RegistryFile(given(currentUser), given(localMachine)));
    }
};

// Expected order: the current-user registry value, then the local-machine value, then
// StowlineSettingsPath from the environment, else an empty result. The environment is asked only
// when neither registry value gives a folder.
TEST_F(Settings, FolderLookupPrecedence) {
    struct Case {
        const char* currentUser;
        const char* localMachine;
        const char* notesIni;
        const char* expected;
        bool notesIniAsked;
    };
    // Third case: the current-user value is empty, so it is skipped in favour of the machine
    // value, and OSGetEnvironmentString is never called.
    const Case cases[] = {
        {"C:\\User", "C:\\Machine", "C:\\Ini", "C:\\User", false},
        {nullptr, "C:\\Machine", "C:\\Ini", "C:\\Machine", false},
        {"", "C:\\Machine", nullptr, "C:\\Machine", false},  // an empty value is not a folder
        {nullptr, nullptr, "C:\\Ini", "C:\\Ini", true},
        {nullptr, nullptr, nullptr, "", true},
    };
    for (const auto& c : cases) {
        // A reset on each pass makes CallCount reflect only this case's lookup and drops the
        // previous case's variable.
        ResetNotes();
        WriteRegistry(c.currentUser, c.localMachine);
        if (c.notesIni) sim::SetEnvironmentVariable("StowlineSettingsPath", c.notesIni);
        EXPECT_EQ(stowline::FindSettingsFolder(), c.expected) << c.expected;
        EXPECT_EQ(sim::CallCount("OSGetEnvironmentString") > 0, c.notesIniAsked) << c.expected;
    }
}

TEST_F(Settings, NotesIniValueOfFullLengthIsKeptWhole) {
    // 3 + 253 characters, so a value of 256 characters must come back uncut.
    const std::string folder = "C:\\" + std::string(253, 'f');  // 256 characters
    sim::SetEnvironmentVariable("StowlineSettingsPath", folder);
    EXPECT_EQ(stowline::FindSettingsFolder(), folder);
}

TEST_F(Settings, SettingsFileJoinedAsPlainText) {
    // The name is appended after one backslash as literal text: a trailing backslash is doubled,
    // and %...% sequences are not expanded.
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\Arch", "D:\\Arch\\Stowline.ini"},
        {"D:\\Arch\\", "D:\\Arch\\\\Stowline.ini"},
        {"D:\\100%\\%TEMP%", "D:\\100%\\%TEMP%\\Stowline.ini"},
    };
    for (const auto& [folder, file] : cases) EXPECT_EQ(stowline::SettingsFilePath(folder), file);
}

TEST_F(Settings, LoadReadsKeysAndBooleans) {
    // A value counts as true when it reads as a nonzero leading integer, with leading spaces
    // skipped: "1abc", "10" and " 1" are true, while words such as "yes" and "true" are false.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},    {"1abc", true}, {"10", true},    {" 1", true}, {"0", false},
        {"yes", false}, {"Y", false},   {"true", false}, {"", false},
    };
    for (const auto& [stored, expected] : cases) {
        MakeFile("Stowline.ini", std::string("[Stowline Settings]\r\nBasePath=C:\\Arch\r\n") + "DelMsgAfterArc=" +
                                     stored + "\r\nPromptDelMsg=" + stored + "\r\nDelViewFoldersAfterArc=" + stored +
                                     "\r\nPromptDelViewFolders=" + stored + "\r\nWriteIndex=" + stored + "\r\n");
        const ArchiveSettings s("C:\\Stowline.ini", true);
        EXPECT_EQ(s.BasePath, "C:\\Arch");
        EXPECT_EQ(s.DelMsgAfterArc, expected) << stored;
        EXPECT_EQ(s.PromptDelMsg, expected) << stored;
        EXPECT_EQ(s.DelViewFoldersAfterArc, expected) << stored;
        EXPECT_EQ(s.PromptDelViewFolders, expected) << stored;
        EXPECT_EQ(s.WriteIndex, expected) << stored;
        // Formulas absent from the file stay empty after loading; only a successful Save fills
        // them in.
        EXPECT_EQ(s.DetachMethodEvalString, "");  // empty formulas stay empty on load
    }
}

TEST_F(Settings, LongValueIsCutTo19999Characters) {
    // 25000 characters are stored and 19999 are read back.
    MakeFile("Stowline.ini", "[Stowline Settings]\r\nTextFileNameEvalString=" + std::string(25000, 'x') + "\r\n");
    const ArchiveSettings s("C:\\Stowline.ini", true);
    EXPECT_EQ(s.TextFileNameEvalString, std::string(19999, 'x'));
}

TEST_F(Settings, MissingFileLoadsEmpty) {
    ArchiveSettings s("C:\\nowhere\\Stowline.ini", true);
    EXPECT_EQ(s.BasePath, "");
    EXPECT_FALSE(s.DelMsgAfterArc);
    std::string reason = "stale";
    // Validate overwrites the stale reason rather than appending to it.
    EXPECT_FALSE(s.Validate(reason));
    EXPECT_EQ(reason, "Archive Base Path has not been specified.");
}

// Save fills the empty formulas and writes every key, with booleans as 1 or 0. Reading the file
// back shows the values survive the round trip and that no message box appeared.
TEST_F(Settings, SaveFillsEmptyFormulasAndWritesEveryKey) {
    MakeFile("Stowline.ini", "");
    ArchiveSettings s("C:\\Stowline.ini", true);
    s.BasePath = "C:\\Arch";
    s.DelMsgAfterArc = true;
    s.PromptDelViewFolders = true;
    s.WriteIndex = true;
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(s.DetachMethodEvalString, stowline::kStandardFormula);
    EXPECT_EQ(s.TextFileNameEvalString, "Left(Text(\"Subject\"),30) + \" \" + UNID");
    // Key order: BasePath, the two formulas, then the five booleans in alphabetical order, each
    // line ending in CRLF.
    EXPECT_EQ(Read("Stowline.ini"),
              "[Stowline Settings]\r\n"
              "BasePath=C:\\Arch\r\n"
              "DetachMethodEvalString=Left(Text(\"Subject\"),30) + \" \" + UNID\r\n"
              "TextFileNameEvalString=Left(Text(\"Subject\"),30) + \" \" + UNID\r\n"
              "DelMsgAfterArc=1\r\n"
              "DelViewFoldersAfterArc=0\r\n"
              "PromptDelMsg=0\r\n"
              "PromptDelViewFolders=1\r\n"
              "WriteIndex=1\r\n");
    const ArchiveSettings back("C:\\Stowline.ini", true);
    EXPECT_EQ(back.TextFileNameEvalString, stowline::kStandardFormula);
    EXPECT_TRUE(back.DelMsgAfterArc);
    EXPECT_TRUE(back.PromptDelViewFolders);
    EXPECT_TRUE(back.WriteIndex);
    EXPECT_TRUE(platform::posix::RecordedBoxes().empty());
}

// With no file present, Save returns false, creates no file, leaves the formulas unfilled and
// shows one message box. Its text joins both sentences with no space between them.
TEST_F(Settings, SaveWithoutTheFileTellsAndCreatesNothing) {
    ArchiveSettings s("C:\\Stowline.ini", false);
    s.BasePath = "C:\\Arch";
    EXPECT_FALSE(s.Save());
    EXPECT_FALSE(std::filesystem::exists(Host("Stowline.ini")));
    EXPECT_EQ(s.TextFileNameEvalString, "");
    const auto boxes = platform::posix::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Was unable to save settings.File 'C:\\Stowline.ini' was not found.");
    EXPECT_EQ(boxes[0].title, "File Error");
    EXPECT_EQ(boxes[0].flags, 0x10u);
}

TEST_F(Settings, SaveReportsAWriteThatFailed) {
    MakeFile("Stowline.ini", "");
    ArchiveSettings s("C:\\Stowline.ini", false);
    // ScopedFileOps puts the real file operations back when the test ends.
    platform::posix::ScopedFileOps restore;
    platform::posix::Ops().open = [](const char* p, int flags, mode_t mode) -> int {
        // Only opens for writing fail, with EACCES. Reads still reach the real file, so the
        // failure happens at the write step.
        if (flags & O_WRONLY) return errno = EACCES, -1;
        return platform::posix::RealFileOps().open(p, flags, mode);
    };
    EXPECT_FALSE(s.Save());
    const auto boxes = platform::posix::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "File Error");
    EXPECT_EQ(boxes[0].flags, 0x10u);
}

// Validate needs a non-empty BasePath that names an existing folder. A drive root, a trailing
// backslash, a missing path and a plain file all fail with the same reason, and success clears the
// reason to "".
TEST_F(Settings, ValidateTheBasePath) {
    MakeDir("Archive");
    MakeFile("file.txt");
    struct Case {
        const char* basePath;
        bool valid;
        const char* reason;
    };
    const Case cases[] = {
        {"", false, "Archive Base Path has not been specified."},
        {"C:\\", false, "Archive Base Path can not be found."},
        {"C:\\Archive\\", false, "Archive Base Path can not be found."},
        {"C:\\Missing", false, "Archive Base Path can not be found."},
        {"C:\\file.txt", false, "Archive Base Path can not be found."},
        {"C:\\Archive", true, ""},
    };
    for (const auto& c : cases) {
        ArchiveSettings s("C:\\Stowline.ini", false);
        s.BasePath = c.basePath;
        std::string reason = "left over";
        EXPECT_EQ(s.Validate(reason), c.valid) << c.basePath;
        EXPECT_EQ(reason, c.reason) << c.basePath;
    }
    // LookUpFile reports the plain file as present and the folder as absent.
    EXPECT_TRUE(stowline::LookUpFile("C:\\file.txt").IsPresent());
    EXPECT_TRUE(stowline::LookUpFile("C:\\Archive").IsAbsent());
}

}  // namespace
