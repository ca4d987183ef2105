// Archive View/Folder through DTMenuProc: the catalog's names, one run each, the questions,
// the removal of the archived folder and the client's refresh.
#include <filesystem>
#include <set>

#include "support/CommandFixture.h"

namespace {

const std::string kWarning =
    "box WARNING | WARNING: Archiving documents from a view will also remove those documments from "
    "all of the folders they exist in.\n\nDo you wish to continue? | 0x31";
const std::string kFolderQuestion =
    "box Confirm Archive and Remove Folder | Please confirm you wish to archive this folder and remove "
    "it from the mailbox. | 0x21";
const std::string kNotRemoved =
    "box Stowline | The view/folder was not removed, because not all of its documents could be "
    "archived. | 0x00";

const std::string kViewNotRemoved = "box Stowline | A view is never removed; only its documents were archived. | 0x00";

class ArchiveViewFolderTest : public CommandTest {};

// The folder itself and its subfolders (names beginning with its title and a backslash), by
// exact bytes: neither a folder whose name merely begins the same nor another case.
TEST_F(ArchiveViewFolderTest, FolderGoesWithItsSubfolders) {
    ClientWindow();
    Settings({true, false, false, false});
    const NOTEID root = sim::AddFolder(*db, "Projects").Entries({Mail("Root")}).Id();
    sim::AddFolder(*db, "Projects\\2004").Entries({Mail("Old")});
    sim::AddFolder(*db, "Projects\\2005\\Q1").Entries({Mail("Newer")});
    const NOTEID legacy = Mail("Legacy"), dotted = Mail("Dotted"), lower = Mail("Lower"), alias = Mail("Alias");
    sim::AddFolder(*db, "ProjectsOld").Entries({legacy});
    sim::AddFolder(*db, "Projects.old").Entries({dotted});
    sim::AddFolder(*db, "projects").Entries({lower});
    sim::AddView(*db, "Mail|Projects").Entries({alias});
    sim::AddFolder(*db, "Proj").Entries({Mail("Short")});

    Pick(1, root);

    EXPECT_EQ(Pages(),
              (std::set<std::string>{"Projects/Root.htm", "Projects/2004/Old.htm", "Projects/2005/Q1/Newer.htm"}));
    EXPECT_EQ(Trace(), Join({{"find found", "front"}, kF9}));
    for (const NOTEID kept : {legacy, dotted, lower, alias}) EXPECT_FALSE(Deleted(kept));
}

// The refresh after Archive View/Folder: the refresh message where the client takes it, and
// F9 or Escape only to the client's window in front; with another program in front, the
// completion message of the command instead, owned by the client's window.
TEST_F(ArchiveViewFolderTest, RefreshKeysOnlyToTheClientInFront) {
    constexpr std::uintptr_t kOtherProgram = 0x7170;
    const std::string archived =
        "box Stowline | Documents Archived. Hit F9 in Lotus Notes to refresh view display | 0x00";
    const std::string foldersArchived =
        "box Stowline | View Folders Archived. Please close database and open in Lotus Notes to refresh display | 0x00";
    struct Case {
        const char* name;
        bool removeFolder, otherInFront, refreshTaken;
        std::vector<std::string> trace;
    };
    const std::vector<std::string> front = {"find found", "front"};
    const Case cases[] = {
        {"F9 to the client", false, false, false, Join({front, kF9})},
        {"F9 held back", false, true, false, Join({front, {archived}})},
        {"refresh message instead of F9", false, true, true, {"refresh message"}},
        {"Escape to the client", true, false, false, Join({front, kEscape})},
        {"Escape held back", true, true, false, Join({front, {foldersArchived}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        platform::posix::ResetUi();
        Settings({true, false, c.removeFolder, false});
        ClientWindow();
        if (c.otherInFront) platform::posix::HoldForeground(kOtherProgram, true);
        if (c.refreshTaken) platform::posix::AnswerAddinRefresh(kClientWindow);
        const NOTEID folder = sim::AddFolder(*db, "Office").Entries({Mail("Alpha")}).Id();

        Pick(1, folder);

        EXPECT_EQ(Trace(), c.trace);
        for (const auto& box : platform::posix::RecordedBoxes()) EXPECT_EQ(box.window, kClientWindow) << box.text;
    }
}

// A view whose title could not be read matches nothing: the command says so and ends.
TEST_F(ArchiveViewFolderTest, EmptyTitleArchivesNothing) {
    ClientWindow();
    Settings({true, false, true, false});
    const NOTEID one = Mail("One"), two = Mail("Two");
    const NOTEID untitled = sim::AddFolder(*db, "").Entries({one}).Id();
    const NOTEID office = sim::AddFolder(*db, "Office").Entries({two}).Id();

    Pick(1, untitled);

    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"box Stowline | The view/folder has no title; nothing was archived. | 0x00"}));
    EXPECT_EQ(Pages(), std::set<std::string>{});
    EXPECT_FALSE(Deleted(one));
    EXPECT_FALSE(Deleted(two));
    EXPECT_TRUE(ViewExists(untitled));
    EXPECT_TRUE(ViewExists(office));
}

// An item of the view note that cannot be read (its title, or its flags; the read throws or
// fails) ends the command with that one message, followed by the refresh of a failed run.
TEST_F(ArchiveViewFolderTest, UnreadableViewNoteEndsTheCommand) {
    for (const char* item : {"$Title", "$Flags"})
        for (const bool throws : {true, false}) {
            SCOPED_TRACE(std::string(item) + (throws ? " throws" : " fails"));
            TearDown();
            SetUp();
            Settings({true, false, true, false});
            ClientWindow();
            const NOTEID a = Mail("Alpha");
            const NOTEID office = sim::AddView(*db, "Office").Entries({a}).Id();
            if (throws)
                ItemReadThrows(item);
            else
                ItemReadFails(item);

            Pick(1, office);

            const std::string message = throws ? "GetFieldText Error at field " + std::string(item) + ": 0"
                                               : "The field \"" + std::string(item) + "\" could not be read: " +
                                                     "You are not authorized to perform that operation.";
            EXPECT_EQ(Trace(), Join({{"box Stowline | " + message + " | 0x00", "find found", "front"}, kEscape}));
            EXPECT_FALSE(Deleted(a));
            EXPECT_TRUE(ViewExists(office));
            EXPECT_EQ(Pages(), std::set<std::string>{});
        }
}

// A catalog of views and folders cut short may lack a subfolder: archiving the folder would
// leave the subfolder's mail behind and remove the folder, so nothing is archived.
TEST_F(ArchiveViewFolderTest, CatalogNotReadInFullArchivesNothing) {
    Settings({true, false, true, false});
    ClientWindow();
    const NOTEID a = Mail("Alpha"), b = Mail("Beta");
    const NOTEID office = sim::AddFolder(*db, "Office").Entries({a}).Id();
    sim::AddFolder(*db, "Office\\Sub").Entries({b});
    sim::InjectFault("IDScan", 2, ERR_NOACCESS);  // the catalog's scan ends after its first note

    Pick(1, office);

    EXPECT_EQ(Trace(), (std::vector<std::string>{"box Stowline | The views and folders of the database could not "
                                                 "be read; nothing was archived. | 0x00"}));
    EXPECT_FALSE(Deleted(a));
    EXPECT_FALSE(Deleted(b));
    EXPECT_TRUE(ViewExists(office));
    EXPECT_EQ(Pages(), std::set<std::string>{});
}

TEST_F(ArchiveViewFolderTest, QuestionsRemovalAndKeys) {
    struct Case {
        const char* name;
        Flags flags;
        bool folder;
        std::vector<int> answers;
        bool window;
        bool archived, deleted, removed;
        std::vector<std::string> trace;
    };
    const std::vector<std::string> front = {"find found", "front"};
    const std::string kFoldersArchived =
        "box Stowline | View Folders Archived. Please close database and open in Lotus Notes to refresh "
        "display | 0x00";
    const std::string kDocumentsArchived =
        "box Stowline | Documents Archived. Hit F9 in Lotus Notes to refresh view display | 0x00";
    const Case cases[] = {
        // A view is never removed, and the user is told so.
        {"view, deletion on, folder flags on: the warning, and the view stays",
         {true, true, true, true},
         false,
         {1},
         true,
         true,
         true,
         false,
         Join({{kWarning, kViewNotRemoved}, front, kEscape})},
        {"deletion off, folder flags on: only the folder question",
         {false, false, true, true},
         true,
         {1},
         true,
         true,
         false,
         true,
         Join({{kFolderQuestion}, front, kEscape})},
        {"Cancel on the folder question",
         {false, false, true, true},
         true,
         {2},
         true,
         false,
         false,
         false,
         {kFolderQuestion}},
        {"Cancel on the warning", {true, false, true, true}, false, {2}, true, false, false, false, {kWarning}},
        {"both deletions: Escape, no F9",
         {true, false, true, false},
         true,
         {},
         true,
         true,
         true,
         true,
         Join({front, kEscape})},
        {"removal without a client window",
         {false, false, true, false},
         true,
         {},
         false,
         true,
         false,
         true,
         {"find none", kFoldersArchived}},
        {"message deletion only: F9",
         {true, false, false, false},
         true,
         {},
         true,
         true,
         true,
         false,
         Join({front, kF9})},
        {"message deletion only, no window",
         {true, false, false, false},
         true,
         {},
         false,
         true,
         true,
         false,
         {"find none", kDocumentsArchived}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Settings(c.flags);
        if (c.window) ClientWindow();
        const NOTEID a = Mail("Alpha"), b = Mail("Beta");
        const NOTEID shown =
            (c.folder ? sim::AddFolder(*db, "Office") : sim::AddView(*db, "Office")).Entries({a, b}).Id();
        const NOTEID sub = sim::AddFolder(*db, "Office\\Sub").Entries({}).Id();
        platform::posix::ScriptBoxAnswers(c.answers);

        Pick(1, shown);

        EXPECT_EQ(Trace(), c.trace);
        EXPECT_EQ(Pages(), c.archived ? (std::set<std::string>{"Office/Alpha.htm", "Office/Beta.htm"})
                                      : std::set<std::string>{});
        EXPECT_EQ(Deleted(a), c.deleted);
        EXPECT_EQ(Deleted(b), c.deleted);
        EXPECT_EQ(!ViewExists(shown), c.removed);
        EXPECT_EQ(!ViewExists(sub), c.removed) << "an empty subfolder goes with its folder";
    }
}

// The Inbox is archived but never removed; the client is still refreshed.
TEST_F(ArchiveViewFolderTest, InboxIsNotRemoved) {
    Settings({true, false, true, false});
    ClientWindow();
    const NOTEID a = Mail("Alpha");
    const NOTEID inbox = sim::AddFolder(*db, "($Inbox)").Entries({a}).Id();

    Pick(1, inbox);

    EXPECT_EQ(Trace(), Join({{"box Stowline | You can not delete the Inbox view/folder. | 0x00", "find found", "front"},
                             kEscape}));
    EXPECT_TRUE(std::filesystem::exists(Host("Archive/Inbox/Alpha.htm")));
    EXPECT_TRUE(Deleted(a));
    EXPECT_TRUE(ViewExists(inbox));
}

// A folder is removed only when every run succeeded and there was something to archive.
TEST_F(ArchiveViewFolderTest, IncompleteArchiveKeepsTheFolder) {
    Settings({true, false, true, false});
    ClientWindow();
    const NOTEID good = Mail("Good");
    const NOTEID nameless = Mail("");  // its file name is empty: the run stops there
    const NOTEID after = Mail("After");
    const NOTEID work = sim::AddFolder(*db, "Office").Entries({good, nameless, after}).Id();
    const NOTEID sub = sim::AddFolder(*db, "Office\\Sub").Entries({Mail("Sub")}).Id();

    Pick(1, work);

    const ORIGINATORID& oid = db->FindNote(nameless)->oid;
    char unid[33];
    std::snprintf(unid, sizeof unid, "%08X%08X%08X%08X", oid.File.Innards[1], oid.File.Innards[0], oid.Note.Innards[1],
                  oid.Note.Innards[0]);
    const std::string failure =
        "box Error | Archive Error: The file name formula \"Text(\"Subject\")\" gives no name "
        "for the document " +
        std::string(unid) + ". | 0x10";
    EXPECT_EQ(Trace(), Join({{failure, kNotRemoved, "find found", "front"}, kEscape}));
    EXPECT_TRUE(ViewExists(work));
    EXPECT_TRUE(ViewExists(sub));
    EXPECT_TRUE(Deleted(good));
    EXPECT_FALSE(Deleted(nameless));
    EXPECT_FALSE(Deleted(after));
    EXPECT_TRUE(std::filesystem::exists(Host("Archive/Office/Sub/Sub.htm"))) << "later names still run";
}

TEST_F(ArchiveViewFolderTest, NothingFoundNothingRemoved) {
    Settings({false, false, true, false});
    ClientWindow();
    const NOTEID work = sim::AddFolder(*db, "Office").Entries({Mail("Alpha")}).Id();
    sim::InjectFault("NSFDbGetModifiedNoteTable", 1, ERR_NOACCESS);

    Pick(1, work);

    EXPECT_EQ(Trace(), Join({{"box Stowline | View/Folders not found. Possibly could be a private view/folder. "
                              "Try archiving selected documents. | 0x00",
                              kNotRemoved, "find found", "front"},
                             kEscape}));
    EXPECT_TRUE(ViewExists(work));
}

// A folder whose collection cannot be opened archived nothing, though its run reports no
// error: it stays.
TEST_F(ArchiveViewFolderTest, FolderThatCannotBeOpenedIsKept) {
    Settings({false, false, true, false});
    ClientWindow();
    const NOTEID alpha = Mail("Alpha");
    const NOTEID work = sim::AddFolder(*db, "Office").Entries({alpha}).Id();
    sim::InjectFault("NIFOpenCollection", 1, ERR_NOACCESS);

    Pick(1, work);

    EXPECT_EQ(Trace(), Join({{kNotRemoved, "find found", "front"}, kEscape}));
    EXPECT_TRUE(ViewExists(work));
    EXPECT_FALSE(std::filesystem::exists(Host("Archive/Office/Alpha.htm")));
}

TEST_F(ArchiveViewFolderTest, UnopenableViewNoteEndsTheCommand) {
    Settings({true, false, true, false});
    ClientWindow();
    const NOTEID a = Mail("Alpha");
    sim::AddFolder(*db, "Office").Entries({a});

    Pick(1, 0x7FF0);

    EXPECT_EQ(Trace(), (std::vector<std::string>{"box Stowline | Fatal error opening view note. | 0x00"}));
    EXPECT_FALSE(Deleted(a));
    EXPECT_EQ(Pages(), std::set<std::string>{});
}

}  // namespace

namespace {

// A private folder kept in the desktop file: a collection's view and documents come from one
// database, so its documents cannot be read over the mail file. The command says so and
// touches nothing, not even the shared folder that happens to have the same note ID.
TEST_F(ArchiveViewFolderTest, PrivateFolderFromTheDesktopFileIsRefused) {
    Settings({true, false, true, false});
    ClientWindow();
    const NOTEID mine1 = Mail("Mine one"), mine2 = Mail("Mine two"), other = Mail("Other");
    const NOTEID shared = sim::AddFolder(*db, "Shared").Entries({other}).Id();
    Desktop(shared);
    const NOTEID priv = sim::AddFolder(*desktop, "Private").Entries({mine1, mine2}).Id();
    ASSERT_EQ(priv, shared);

    Pick(1, priv, {}, desktopHandle);

    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "box Stowline | This view/folder is kept in your desktop file, not in the database, and "
                           "Notes reads a view's documents only from the file that holds the view. Nothing was "
                           "archived; select its documents and use Archive Selected instead. | 0x00"}));
    EXPECT_EQ(Pages(), std::set<std::string>{});
    for (const NOTEID kept : {mine1, mine2, other}) EXPECT_FALSE(Deleted(kept));
    EXPECT_TRUE(ViewExists(shared));
    EXPECT_FALSE(desktop->FindNote(priv)->deleted);
}

// FolderDelete takes the subfolders along. The folder is removed with them only when each
// holds nothing but what the command archived; a subfolder that gained a document during the
// run, or whose name differs from the folder's only in case, keeps everything in place.
TEST_F(ArchiveViewFolderTest, SubfoldersGoOnlyWhenArchivedToo) {
    struct Case {
        const char* what;
        const char* subfolder;
        bool fileLate;
        bool removed;
    };
    const Case cases[] = {{"archived subfolder", "Office\\Sub", false, true},
                          {"document filed into the subfolder", "Office\\Sub", true, false},
                          {"subfolder named in another case", "office\\Sub", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) {  // each case on a fresh client and database
            TearDown();
            SetUp();
        }
        Settings({true, false, true, false});
        ClientWindow();
        const NOTEID a = Mail("Alpha"), b = Mail("Beta");
        const NOTEID office = sim::AddFolder(*db, "Office").Entries({a}).Id();
        const NOTEID sub = sim::AddFolder(*db, c.subfolder).Entries({b}).Id();
        const NOTEID late = Mail("Late");
        bool filed = false;
        sim::ScopedObserver fileLate([&](const sim::Call& call) {
            if (c.fileLate && !filed && call.function == "NSFNoteOpen" && call.note == b) {
                filed = true;
                db->collections[sub].push_back(late);
            }
        });

        Pick(1, office);

        EXPECT_EQ(ViewExists(office), !c.removed);
        EXPECT_EQ(ViewExists(sub), !c.removed);
        EXPECT_FALSE(Deleted(late));
        if (!c.removed)
            EXPECT_EQ(Trace(), Join({{"box Stowline | The view/folder was not removed, because its subfolder " +
                                          std::string(c.subfolder) +
                                          ", which Notes would remove with it, holds documents that were not "
                                          "archived. | 0x00",
                                      "find found", "front"},
                                     kEscape}));
    }
}

// Two subfolders whose names differ only in case are two folders: each is read by its own
// note, so the one that holds a document the command did not archive keeps everything.
TEST_F(ArchiveViewFolderTest, SubfoldersOfOneNameInTwoCasesAreEachRead) {
    Settings({true, false, true, false});
    ClientWindow();
    const NOTEID office = sim::AddFolder(*db, "Office").Entries({Mail("Alpha")}).Id();
    const NOTEID archived = sim::AddFolder(*db, "Office\\Sub").Entries({Mail("Beta")}).Id();
    const NOTEID keep = Mail("Keep");
    const NOTEID other = sim::AddFolder(*db, "office\\sub").Entries({keep}).Id();

    Pick(1, office);

    for (const NOTEID folder : {office, archived, other}) EXPECT_TRUE(ViewExists(folder)) << folder;
    EXPECT_FALSE(Deleted(keep));
}

// Removal goes by the note the client named, never by title: another folder that answers to
// the same name (another case, found first) stays, whatever else it holds.
TEST_F(ArchiveViewFolderTest, OnlyTheNamedFolderIsRemoved) {
    Settings({false, false, true, false});
    ClientWindow();
    const NOTEID keep = Mail("Keep");
    const NOTEID lower = sim::AddFolder(*db, "office").Entries({keep}).Id();
    const NOTEID office = sim::AddFolder(*db, "Office").Entries({Mail("Alpha")}).Id();

    Pick(1, office);

    EXPECT_FALSE(ViewExists(office));
    EXPECT_TRUE(ViewExists(lower));
    EXPECT_EQ(Pages(), std::set<std::string>{"Office/Alpha.htm"});
}

// The folder is read again just before its removal: a document filed into it while the
// command ran, which it did not archive, keeps the folder.
TEST_F(ArchiveViewFolderTest, DocumentFiledDuringTheRunKeepsTheFolder) {
    Settings({true, false, true, false});
    ClientWindow();
    const NOTEID a = Mail("Alpha"), b = Mail("Beta");
    const NOTEID office = sim::AddFolder(*db, "Office").Entries({a, b}).Id();
    const NOTEID late = Mail("Late");
    bool filed = false;
    sim::ScopedObserver fileLate([&](const sim::Call& call) {
        if (call.function == "NSFNoteOpen" && call.note == b && !filed) {
            filed = true;
            db->collections[office].push_back(late);
        }
    });

    Pick(1, office);

    EXPECT_TRUE(ViewExists(office));
    EXPECT_FALSE(Deleted(late));
    EXPECT_EQ(Trace(), Join({{kNotRemoved, "find found", "front"}, kEscape}));
}

// The folder's index changes under the walk (another user's change reaches it between two
// reads of entries; the run's own deletions shift the positions): the walk reads the folder
// again from its start, every document is archived once, and the folder goes.
TEST_F(ArchiveViewFolderTest, IndexChangedUnderTheWalk) {
    for (const bool fromThenOn : {false, true}) {
        SCOPED_TRACE(fromThenOn ? "before every read from the second on" : "before the second read");
        TearDown();
        SetUp();
        Settings({true, false, true, false});
        ClientWindow();
        std::vector<NOTEID> docs;
        for (int i = 0; i < 10; ++i) docs.push_back(Mail("Mail " + std::to_string(i)));
        const NOTEID office = sim::AddFolder(*db, "Office").Entries(docs).Id();
        sim::SetReadEntriesBatchSize(3);
        // Reads 1 to 4 are the progress count's, before anything is deleted; read 6 is the
        // walk's second, after two documents were deleted.
        sim::SetIndexUpdateAtRead(6, fromThenOn);

        Pick(1, office);

        EXPECT_EQ(Pages().size(), docs.size());
        for (NOTEID id : docs) EXPECT_TRUE(Deleted(id));
        EXPECT_FALSE(ViewExists(office));
        EXPECT_EQ(Trace(), Join({{"find found", "front"}, kEscape}));
    }
}

// A view that keeps changing with no new document coming of it: the run cannot be sure it
// saw every entry, says how many documents it may have missed, and the folder stays.
TEST_F(ArchiveViewFolderTest, ViewThatKeepsChangingIsReported) {
    Settings({true, false, true, false});
    ClientWindow();
    std::vector<NOTEID> docs;
    for (int i = 0; i < 6; ++i) docs.push_back(Mail("Mail " + std::to_string(i)));
    const NOTEID office = sim::AddFolder(*db, "Office").Entries(docs).Id();
    sim::SetReadEntriesBatchSize(2);
    // Before every read another user turns the folder's order round.
    sim::ScopedObserver reorder([&](const sim::Call& call) {
        if (call.function != "NIFReadEntries") return;
        auto& ids = db->collections[office].Edit();
        std::reverse(ids.begin(), ids.end());
    });
    sim::SetIndexUpdateAtRead(1, true);

    Pick(1, office);

    EXPECT_TRUE(ViewExists(office));
    const auto trace = Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.front().find("The view changed during the run; "), std::string::npos) << trace.front();
    EXPECT_NE(trace.front().find(" documents may not have been archived."), std::string::npos) << trace.front();
    std::size_t left = 0;
    for (NOTEID id : docs) left += Deleted(id) ? 0 : 1;
    EXPECT_NE(trace.front().find("; " + std::to_string(left) + " documents may"), std::string::npos)
        << "the count is what the folder still holds: " << left;
}

}  // namespace
