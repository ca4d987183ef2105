// Views and folders: design lookup, paged reads with category rows, folder removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/Builder.h"
#include "sim/Status.h"
#include "support/StandInFixture.h"

namespace {

class CollectionsTest : public sim::CleanEngineTest {
protected:
    void SetUp() override {
        CleanEngineTest::SetUp();
        db = &sim::CreateDatabase("mail.nsf");
        hDb = sim::ClientDbHandle(*db);
    }
    HCOLLECTION OpenCollection(NOTEID view) {
        HCOLLECTION hc = 0;
        EXPECT_EQ(NIFOpenCollection(hDb, hDb, view, 0, 0, &hc, nullptr, nullptr, nullptr, nullptr), NOERROR);
        return hc;
    }
    // The client's loop: skip 1 from the position each time, until SIGNAL_MORE_TO_DO ends.
    std::vector<std::vector<NOTEID>> ReadAll(HCOLLECTION hc) {
        std::vector<std::vector<NOTEID>> batches;
        COLLECTIONPOSITION pos{};
        WORD signal = SIGNAL_MORE_TO_DO;
        while (signal & SIGNAL_MORE_TO_DO) {
            DHANDLE buffer = 0;
            DWORD n = 0;
            if (NIFReadEntries(hc, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 0xFFFFFFFF, READ_MASK_NOTEID, &buffer,
                               nullptr, nullptr, &n, &signal) != NOERROR)
                break;
            std::vector<NOTEID> batch(n);
            if (buffer) {
                std::memcpy(batch.data(), OSLockObject(buffer), n * 4);
                OSUnlockObject(buffer);
                OSMemFree(buffer);
            }
            batches.push_back(batch);
        }
        return batches;
    }
    sim::Database* db = nullptr;
    DBHANDLE hDb = 0;
};

TEST_F(CollectionsTest, FindsViewsAndFoldersByNameOrAlias) {
    const NOTEID inbox = sim::AddFolder(*db, "Inbox|($Inbox)").Id();
    const NOTEID all = sim::AddView(*db, "All Documents | ($All)").Id();
    const struct {
        const char* name;
        STATUS status;
        NOTEID id;
    } cases[] = {{"($inbox)", NOERROR, inbox},
                 {"INBOX", NOERROR, inbox},
                 {"($All)", NOERROR, all},
                 {"All Documents", NOERROR, all},
                 {"Inbox|($Inbox)", ERR_NOT_FOUND, 0},
                 {"Sent", ERR_NOT_FOUND, 0}};
    for (const auto& c : cases) {
        NOTEID got = 0;
        EXPECT_EQ(NIFFindDesignNote(hDb, c.name, NOTE_CLASS_VIEW, &got), c.status) << c.name;
        EXPECT_EQ(got, c.id) << c.name;
    }
}

TEST_F(CollectionsTest, CollectionHandleIsSixteenBits) {
    const NOTEID view = sim::AddView(*db, "All").Id();
    BYTE out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(NIFOpenCollection(hDb, hDb, view, 0, 0, reinterpret_cast<HCOLLECTION*>(out), nullptr, nullptr, nullptr,
                                nullptr),
              NOERROR);
    EXPECT_EQ(out[2], 0xEE);
    EXPECT_EQ(out[3], 0xEE);
    HCOLLECTION hc;
    std::memcpy(&hc, out, 2);
    EXPECT_EQ(NIFCloseCollection(hc), NOERROR);
}

TEST_F(CollectionsTest, PagedReadsEndingOnCategoryRows) {
    const NOTEID a = sim::AddDocument(*db).Id(), b = sim::AddDocument(*db).Id(), c = sim::AddDocument(*db).Id();
    auto view = sim::AddView(*db, "By Category");
    view.Category().Entry(a).Category().Category().Entry(b).Entry(a).Category().Entry(c);
    const sim::Collection expected = view.Get();
    sim::SetReadEntriesBatchSize(3);  // the first batch ends on two category rows
    const HCOLLECTION hc = OpenCollection(view.Id());
    const auto batches = ReadAll(hc);
    NIFCloseCollection(hc);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 3u);
    EXPECT_TRUE(batches[0][2] & NOTEID_CATEGORY);
    std::vector<NOTEID> all;
    for (const auto& batch : batches) all.insert(all.end(), batch.begin(), batch.end());
    EXPECT_EQ(sim::Collection(all), expected);  // no gap, no duplicate
}

// An open collection reads as it was when opened, while the views it came from, two of which
// share one list, lose the deleted documents.
TEST_F(CollectionsTest, OpenCollectionKeepsItsEntriesWhileViewsChange) {
    const NOTEID a = sim::AddDocument(*db).Id(), b = sim::AddDocument(*db).Id(), c = sim::AddDocument(*db).Id();
    const NOTEID all = sim::AddView(*db, "All").Entry(a).Entry(b).Entry(c).Id();
    const NOTEID same = sim::AddFolder(*db, "Same").Id();
    const NOTEID other = sim::AddFolder(*db, "Other").Entry(c).Id();
    db->collections[same] = db->collections[all];
    const HCOLLECTION hc = OpenCollection(same);
    ASSERT_EQ(NSFNoteDelete(hDb, b, 0), NOERROR);
    ASSERT_EQ(NSFNoteDelete(hDb, c, 0), NOERROR);
    EXPECT_EQ(ReadAll(hc).front(), (std::vector<NOTEID>{a, b, c}));
    NIFCloseCollection(hc);
    EXPECT_EQ(db->collections[all], (sim::Collection{a}));
    EXPECT_EQ(db->collections[same], (sim::Collection{a}));
    EXPECT_TRUE(db->collections[other].empty());
    const HCOLLECTION again = OpenCollection(all);
    EXPECT_EQ(ReadAll(again).front(), (std::vector<NOTEID>{a}));
    NIFCloseCollection(again);
}

TEST_F(CollectionsTest, EmptyViewGivesNoBuffer) {
    const HCOLLECTION hc = OpenCollection(sim::AddView(*db, "Empty").Id());
    COLLECTIONPOSITION pos{};
    DHANDLE buffer = 0x1234;
    DWORD n = 9;
    WORD signal = 0xFFFF;
    ASSERT_EQ(NIFReadEntries(hc, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 0xFFFFFFFF, READ_MASK_NOTEID, &buffer, nullptr,
                             nullptr, &n, &signal),
              NOERROR);
    EXPECT_EQ(buffer, NULLHANDLE);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(signal & SIGNAL_MORE_TO_DO, 0);
    NIFCloseCollection(hc);
}

TEST_F(CollectionsTest, FolderDeleteRemovesTheFolderButNotViews) {
    const NOTEID doc = sim::AddDocument(*db).Id();
    const NOTEID folder = sim::AddFolder(*db, "Projects").Entry(doc).Id();
    const NOTEID view = sim::AddView(*db, "All").Entry(doc).Id();
    EXPECT_EQ(FolderDelete(hDb, hDb, view, 0), sim::ERR_SIM_NOT_A_VIEW);
    EXPECT_EQ(FolderDelete(hDb, 0, folder, 0), NOERROR);
    NOTEID got = 0;
    EXPECT_EQ(NIFFindDesignNote(hDb, "Projects", NOTE_CLASS_VIEW, &got), ERR_NOT_FOUND);
    EXPECT_TRUE(db->notes.at(folder).deleted);
    EXPECT_FALSE(db->notes.at(doc).deleted);
}

// Subfolders go with their folder, at any depth and in any case of the name; a folder whose
// name merely begins the same, the parent and views stay.
TEST_F(CollectionsTest, FolderDeleteTakesTheSubfoldersAlong) {
    const NOTEID parent = sim::AddFolder(*db, "Work").Id();
    const NOTEID folder = sim::AddFolder(*db, "Work\\Projects").Id();
    const NOTEID sub = sim::AddFolder(*db, "Work\\Projects\\2004").Id();
    const NOTEID deeper = sim::AddFolder(*db, "work\\projects\\2004\\Q1").Id();
    const NOTEID similar = sim::AddFolder(*db, "Work\\ProjectsOld").Id();
    const NOTEID view = sim::AddView(*db, "Work\\Projects\\By date").Id();
    EXPECT_EQ(FolderDelete(hDb, 0, folder, 0), NOERROR);
    for (const NOTEID gone : {folder, sub, deeper}) EXPECT_TRUE(db->notes.at(gone).deleted) << gone;
    for (const NOTEID kept : {parent, similar, view}) EXPECT_FALSE(db->notes.at(kept).deleted) << kept;
}

// The index-update switch: the read it comes before takes the index as stored now, keeps the
// position's number (so an entry moved past it is skipped, as on a real index) and signals
// SIGNAL_INDEX_MODIFIED once; a later read signals again only for a later change.
TEST_F(CollectionsTest, IndexUpdatedUnderAnOpenCollectionSignalsOnce) {
    std::vector<NOTEID> docs;
    for (int i = 0; i < 6; ++i) docs.push_back(sim::AddDocument(*db).Id());
    const NOTEID folder = sim::AddFolder(*db, "Projects").Entries(docs).Id();
    sim::SetReadEntriesBatchSize(2);
    for (const bool fromThenOn : {false, true}) {
        SCOPED_TRACE(fromThenOn ? "from then on" : "once");
        db->collections[folder] = sim::Collection(docs);
        sim::SetIndexUpdateAtRead(2, fromThenOn);
        const HCOLLECTION hc = OpenCollection(folder);
        COLLECTIONPOSITION pos{};
        std::vector<NOTEID> read;
        std::vector<WORD> signals;
        WORD signal = SIGNAL_MORE_TO_DO;
        for (int reads = 0; (signal & SIGNAL_MORE_TO_DO) && reads < 10; ++reads) {
            // Another user takes the first two documents out of the folder before each read.
            if (reads == 1 || reads == 2) db->collections[folder].Edit().erase(db->collections[folder].Edit().begin());
            DHANDLE buffer = 0;
            DWORD n = 0;
            ASSERT_EQ(NIFReadEntries(hc, &pos, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, 0xFFFFFFFF, READ_MASK_NOTEID, &buffer,
                                     nullptr, nullptr, &n, &signal),
                      NOERROR);
            const NOTEID* ids = static_cast<const NOTEID*>(OSLockObject(buffer));
            read.insert(read.end(), ids, ids + n);
            OSUnlockObject(buffer);
            OSMemFree(buffer);
            signals.push_back(signal & SIGNAL_ANY_CONFLICT);
        }
        NIFCloseCollection(hc);
        if (!fromThenOn) {
            // Read 2 sees one document gone: position 2 is now docs[3]; read 3 sees no new change.
            EXPECT_EQ(read, (std::vector<NOTEID>{docs[0], docs[1], docs[3], docs[4], docs[5]}));
            EXPECT_EQ(signals, (std::vector<WORD>{0, SIGNAL_INDEX_MODIFIED, 0}));
        } else {
            // Read 3 sees the second removal too: position 4 is past the end of four entries.
            EXPECT_EQ(read, (std::vector<NOTEID>{docs[0], docs[1], docs[3], docs[4]}));
            EXPECT_EQ(signals, (std::vector<WORD>{0, SIGNAL_INDEX_MODIFIED, SIGNAL_INDEX_MODIFIED}))
                << "a second change is a second detection";
        }
    }
}

// A private view kept in another file (the desktop file): its note and index come from the
// view's file, and every entry names a document of the data file.
TEST_F(CollectionsTest, ViewNoteFromOneFileDocumentsFromAnother) {
    sim::Database& desktop = sim::CreateDatabase("desktop8.ndk");
    const DBHANDLE hDesktop = sim::ClientDbHandle(desktop);
    const NOTEID a = sim::AddDocument(*db).Id(), b = sim::AddDocument(*db).Id();
    const NOTEID shared = sim::AddFolder(*db, "Shared").Entry(a).Id();
    desktop.nextNoteId = shared;  // the same note ID in both files
    const NOTEID mine = sim::AddFolder(desktop, "Mine").Entry(b).Entry(a).Id();
    ASSERT_EQ(mine, shared);
    HCOLLECTION hc = 0;
    ASSERT_EQ(NIFOpenCollection(hDesktop, hDb, mine, 0, 0, &hc, nullptr, nullptr, nullptr, nullptr), NOERROR);
    EXPECT_EQ(ReadAll(hc).front(), (std::vector<NOTEID>{b, a}));
    NIFCloseCollection(hc);
    ASSERT_EQ(NIFOpenCollection(hDb, hDb, shared, 0, 0, &hc, nullptr, nullptr, nullptr, nullptr), NOERROR);
    EXPECT_EQ(ReadAll(hc).front(), (std::vector<NOTEID>{a}));
    NIFCloseCollection(hc);
    sim::ReleaseClientHandle(hDesktop);
}

// Removing entries one note at a time, with reads, edits and copies in between, leaves every
// collection what taking the note out of its list would give, and copies made earlier as they
// were: compared, step by step, with plain lists under a fixed sequence of operations.
TEST(CollectionTest, RemovalsMatchPlainListsThroughReadsEditsAndCopies) {
    std::vector<NOTEID> plain;
    for (NOTEID i = 0; i < 300; ++i) plain.push_back(4 * (1 + (i * 7) % 97));  // each ID about three times
    plain.push_back(NOTEID_CATEGORY | 1);
    sim::Collection live(plain);
    std::vector<std::pair<sim::Collection, std::vector<NOTEID>>> copies;
    uint32_t seed = 12345;
    const auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 400; ++step) {
        const uint32_t op = next(10);
        if (op < 6) {  // remove a note, listed or not
            const NOTEID id = 4 * (1 + next(110));
            const bool listed = std::find(plain.begin(), plain.end(), id) != plain.end();
            plain.erase(std::remove(plain.begin(), plain.end(), id), plain.end());
            EXPECT_EQ(live.Remove(id), listed) << "step " << step;
        } else if (op == 6) {  // read one entry
            if (!plain.empty()) {
                const size_t at = next(static_cast<uint32_t>(plain.size()));
                EXPECT_EQ(live[at], plain[at]) << "step " << step;
            }
        } else if (op == 7) {
            copies.emplace_back(live, plain);
        } else if (op == 8) {
            const NOTEID id = 4 * (1 + next(110));
            live.push_back(id);
            plain.push_back(id);
        } else {
            EXPECT_EQ(std::vector<NOTEID>(live.begin(), live.end()), plain) << "step " << step;
        }
        ASSERT_EQ(live.size(), plain.size()) << "step " << step;
    }
    EXPECT_EQ(std::vector<NOTEID>(live.begin(), live.end()), plain);
    EXPECT_FALSE(live.Remove(NOTEID_CATEGORY | 2));
    EXPECT_TRUE(live.Remove(NOTEID_CATEGORY | 1));
    for (const auto& [copy, then] : copies) EXPECT_EQ(std::vector<NOTEID>(copy.begin(), copy.end()), then);
}

// Deleting every document of a view one by one, reading the stored view between deletions,
// leaves each view exactly what is left of it, duplicates and category rows kept in place.
TEST_F(CollectionsTest, DeletionsBetweenReadsKeepEveryViewInOrder) {
    std::vector<NOTEID> docs;
    for (int i = 0; i < 6; ++i) docs.push_back(sim::AddDocument(*db).Id());
    auto byCategory = sim::AddView(*db, "By Category");
    byCategory.Category().Entry(docs[0]).Entry(docs[1]).Category().Entry(docs[0]).Entry(docs[2]);
    const NOTEID all = sim::AddView(*db, "All").Entries(docs).Id();
    const NOTEID same = sim::AddFolder(*db, "Same").Id();
    db->collections[same] = db->collections[all];  // shares the list
    std::vector<NOTEID> expectAll = docs, expectCategory(byCategory.Get().begin(), byCategory.Get().end());
    for (size_t i : {2u, 0u, 5u, 1u}) {
        ASSERT_EQ(NSFNoteDelete(hDb, docs[i], 0), NOERROR);
        std::erase(expectAll, docs[i]);
        std::erase(expectCategory, docs[i]);
        const HCOLLECTION hc = OpenCollection(byCategory.Id());
        EXPECT_EQ(ReadAll(hc).front(), expectCategory) << "after deleting " << i;
        NIFCloseCollection(hc);
        EXPECT_EQ(db->collections[all], sim::Collection(expectAll)) << "after deleting " << i;
        EXPECT_EQ(db->collections[same], sim::Collection(expectAll)) << "after deleting " << i;
    }
}

}  // namespace
