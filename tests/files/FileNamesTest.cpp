// The names and folders the archive makes: a folder path made where missing, names cleaned
// for the file system, and the first free name beside an existing file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "files/ExistenceChecks.h"
#include "files/FileNames.h"
#include "files/FolderPath.h"
#include "files/FreeNames.h"
#include "files/TakenNames.h"
#include "platform/posix/FileOps.h"
#include "support/ScratchFolder.h"

namespace {

using ArchiveFolder = testsupport::ScratchFolder;
using stowline::CreateFolderPath;
using stowline::kInvalidFileNameChars;

TEST(CreateFolderPath, ExistingFolderIsReturnedAndNothingCreated) {
    ArchiveFolder archive;
    archive.Write("X\\keep.txt", "x");
    const auto before = archive.Tree();
    EXPECT_EQ(CreateFolderPath(archive.Win("X")), archive.Win("X"));
    EXPECT_EQ(archive.Tree(), before);
}

TEST(CreateFolderPath, CreatesTheMissingTailOutermostFirst) {
    ArchiveFolder archive;
    archive.Write("X\\keep.txt", "x");
    EXPECT_EQ(CreateFolderPath(archive.Win("X\\Y\\Z")), archive.Win("X\\Y\\Z"));
    EXPECT_TRUE(archive.IsDirectory("X\\Y\\Z"));
}

// The empty component before a doubled or trailing backslash names the folder that exists.
TEST(CreateFolderPath, EmptyComponentsCountAsTheExistingFolder) {
    ArchiveFolder archive;
    EXPECT_EQ(CreateFolderPath(archive.Win() + "\\"), archive.Win() + "\\");
    EXPECT_EQ(CreateFolderPath(archive.Win() + "\\\\Inbox"), archive.Win() + "\\\\Inbox");
    EXPECT_TRUE(archive.IsDirectory("Inbox"));
}

TEST(CreateFolderPath, RebuildsThePathFromStrippedComponents) {
    ArchiveFolder archive;
    EXPECT_EQ(CreateFolderPath(archive.Win() + " \\ Inbox \\Sub "), archive.Win("Inbox\\Sub"));
    EXPECT_TRUE(archive.IsDirectory("Inbox\\Sub"));
    // Only the last folder missing, its name to strip: made stripped all the same.
    EXPECT_EQ(CreateFolderPath(archive.Win() + "\\Inbox\\ Next"), archive.Win("Inbox\\Next"));
    EXPECT_TRUE(archive.IsDirectory("Inbox\\Next"));
    EXPECT_EQ(archive.Tree().count("Inbox/ Next"), 0u);
}

TEST(CreateFolderPath, FileInTheWayGivesEmptyResult) {
    ArchiveFolder archive;
    archive.Write("X\\Y", "a file, not a folder");
    EXPECT_EQ(CreateFolderPath(archive.Win("X\\Y\\Z")), std::nullopt);
    EXPECT_TRUE(archive.IsFile("X\\Y"));
}

// No folder to write into: the leading part ("C:" when every existence check fails) would
// put the files at the root of the drive.
TEST(CreateFolderPath, NoExistingLeadingPartCreatesNothingAndGivesEmptyResult) {
    EXPECT_EQ(CreateFolderPath("no-such-top\\A\\B"), std::nullopt);
    EXPECT_EQ(CreateFolderPath("plainname"), std::nullopt);
}

TEST(ReplaceInvalidChars, CleansOneNameByteByByte) {
    const struct {
        std::string in;
        std::string expected;
    } cases[] = {
        {"  Re: a/b?  ", "Re~ a~b~"},
        {"tab\there", "tab~here"},
        {"Gr\xFC\xDF"
         "e",
         "Gr~~e"},
        {"a\\b*c\"d<e>f|g", "a~b~c~d~e~f~g"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stowline::ReplaceInvalidChars(c.in, kInvalidFileNameChars), c.expected) << c.in;
}

TEST(MakeValidFileName, CleansAnAttachmentNameKeepingLetters) {
    const struct {
        std::string in;
        std::string expected;
    } cases[] = {
        {"  report:one.doc  ", "~~report~one.doc"},
        {"Gr\xFC\xDF"
         "e.txt",
         "Gr\xFC\xDF"
         "e.txt"},
        {"a:b.txt", "a~b.txt"},
        {"..\\..\\evil.exe", "..~..~evil.exe"},
        {"C:evil.exe", "C~evil.exe"},
        {"..", "~~"},
        {".", "~"},
        {"CON", "~CON"},  // device names would swallow the file
        {"nul.txt", "~nul.txt"},
        {"com1.log", "~com1.log"},
        {"Console.txt", "Console.txt"},
        {"   ", "   "},  // would come out empty: left as it was
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        stowline::MakeValidFileName(text);
        EXPECT_EQ(text, c.expected) << c.in;
    }
}

TEST(FirstFreePath, NumbersBeforeTheExtensionOfTheLastName) {
    ArchiveFolder archive;
    archive.Write("a.b\\mail.htm", "1");
    archive.Write("a.b\\mail (2).htm", "2");
    archive.Write("a.b\\README", "1");
    archive.Write("a.b\\.profile", "1");
    archive.Write("a.b\\taken (2)\\x", "folder in the way");
    archive.Write("a.b\\taken", "1");
    EXPECT_EQ(stowline::FirstFreePath(archive.Win("a.b\\new.htm")), archive.Win("a.b\\new.htm"));
    EXPECT_EQ(stowline::FirstFreePath(archive.Win("a.b\\mail.htm")), archive.Win("a.b\\mail (3).htm"));
    EXPECT_EQ(stowline::FirstFreePath(archive.Win("a.b\\README")), archive.Win("a.b\\README (2)"));
    EXPECT_EQ(stowline::FirstFreePath(archive.Win("a.b\\.profile")), archive.Win("a.b\\.profile (2)"));
    EXPECT_EQ(stowline::FirstFreePath(archive.Win("a.b\\taken")), archive.Win("a.b\\taken (3)"));
}

TEST(TakenNames, NumbersPastEveryNameTakenWhateverItsCase) {
    stowline::TakenNames taken;
    taken.Add("Mail.htm");
    taken.Add("MAIL (2).HTM");
    taken.Add("mail (4).htm");
    const struct {
        const char* wanted;
        const char* free;
        const char* take;  // then taken, or nothing
    } steps[] = {
        {"other.htm", "other.htm", nullptr},
        {"mail.htm", "mail (3).htm", "mail (3).htm"},
        {"MAIL.htm", "MAIL (5).htm", nullptr},  // asked again before it is taken: the same number
        {"mail.htm", "mail (5).htm", "Mail (5).htm"},
        {"mail.htm", "mail (6).htm", nullptr},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(taken.FirstFree(step.wanted), step.free) << step.wanted;
        if (step.take) taken.Add(step.take);
    }
    EXPECT_TRUE(taken.Has("MAIL (5).htm"));
    EXPECT_FALSE(taken.Has("mail (6).htm"));
}

// A run's free names cost one read of each folder, however many names are taken in it: a look
// per numbered name made 10,000 pages of one name take minutes.
TEST(FreeNames, EachFolderIsReadOnceAndTheNamesTakenAreKept) {
    ArchiveFolder archive;
    archive.Write("Inbox\\mail.htm", "1");
    archive.Write("Inbox\\mail (2).htm", "2");
    archive.Write("Inbox\\link.htm", "3");
    stowline::FreeNames names;
    ASSERT_EQ(names.FirstFree(archive.Win("Inbox\\mail.htm")), archive.Win("Inbox\\mail (3).htm"));
    platform::posix::ResetFileFaults();
    for (int n = 3; n < 203; ++n) {
        const std::optional<std::string> free = names.FirstFree(archive.Win("Inbox\\mail.htm"));
        ASSERT_EQ(free, archive.Win("Inbox\\mail (" + std::to_string(n) + ").htm"));
        names.Take(*free);
    }
    EXPECT_EQ(names.FirstFree(archive.Win("Inbox\\LINK.htm")), archive.Win("Inbox\\LINK (2).htm"));
    EXPECT_EQ(names.FirstFree(archive.Win("Inbox\\new.htm")), archive.Win("Inbox\\new.htm"));
    EXPECT_EQ(platform::posix::FileCallCounts(), (std::map<std::string, unsigned>{})) << "no look at the disk";
}

// A name that another program took after the folder was read is found out when the file cannot
// be put there; the folder is then read again, and nothing it holds is offered.
TEST(FreeNames, NameTakenSinceTheReadIsPassedOverOnceRefreshed) {
    ArchiveFolder archive;
    stowline::FreeNames names;
    ASSERT_EQ(names.FirstFree(archive.Win("Inbox\\mail.htm")), archive.Win("Inbox\\mail.htm"));
    archive.Write("Inbox\\mail.htm", "another run's");
    archive.Write("Inbox\\mail (2).htm", "another run's");
    EXPECT_EQ(names.FirstFree(archive.Win("Inbox\\mail.htm")), archive.Win("Inbox\\mail.htm")) << "as read";
    names.Refresh(archive.Win("Inbox\\mail.htm"));
    EXPECT_EQ(names.FirstFree(archive.Win("Inbox\\mail.htm")), archive.Win("Inbox\\mail (3).htm"));
}

// A look-up answers present, absent or failed, with the system's reason; a failed one is never
// taken for absent, so no folder is made below a folder that could not be looked up.
TEST(LookUp, FailedSearchIsNeitherPresentNorAbsent) {
    ArchiveFolder archive;
    archive.Write("X\\keep.txt", "x");
    EXPECT_TRUE(stowline::LookUpFile(archive.Win("X\\keep.txt")).IsPresent());
    EXPECT_TRUE(stowline::LookUpFile(archive.Win("X\\gone.txt")).IsAbsent());
    EXPECT_TRUE(stowline::LookUpDirectory(archive.Win("X")).IsPresent());
    EXPECT_TRUE(stowline::LookUpFile(archive.Win("X")).IsAbsent());
    EXPECT_TRUE(stowline::LookUpDirectory(archive.Win("X\\keep.txt")).IsAbsent());
    {
        platform::posix::ScopedFileOps restore;
        platform::posix::InjectFileFault("stat", 1, EIO, /*fromThenOn=*/true);
        for (const auto& found :
             {stowline::LookUpFile(archive.Win("X\\keep.txt")), stowline::LookUpDirectory(archive.Win("X"))}) {
            EXPECT_TRUE(found.IsFailed());
            EXPECT_EQ(found.reason, std::strerror(EIO));
        }
        EXPECT_EQ(CreateFolderPath(archive.Win("X\\Y\\Z")), std::nullopt);
        platform::posix::ResetFileFaults();
    }
    EXPECT_FALSE(archive.IsDirectory("X\\Y"));
}

// A folder that cannot be read gives no name: one only seeming free may be another's file.
TEST(FreeNames, UnreadableFolderGivesNoName) {
    ArchiveFolder archive;
    archive.Write("Inbox\\mail.htm", "1");
    platform::posix::ScopedFileOps restore;
    platform::posix::InjectFileFault("opendir", 1, EIO, /*fromThenOn=*/true);
    stowline::FreeNames names;
    EXPECT_EQ(names.FirstFree(archive.Win("Inbox\\mail.htm")), std::nullopt);
    EXPECT_EQ(stowline::FirstFreePath(archive.Win("Inbox\\new.htm")), std::nullopt);
    platform::posix::ResetFileFaults();
}

}  // namespace
