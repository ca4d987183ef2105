// Notes and databases: deletion stubs, modified-note tables, ID tables, sealing, signatures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/Builder.h"
#include "sim/Environment.h"
#include "sim/Status.h"
#include "sim/Time.h"
#include "support/StandInFixture.h"

namespace {

// Each test gets a fresh engine with a new mail.nsf, plus the client handle that every NSF call
// below uses.
class NotesTest : public sim::CleanEngineTest {
protected:
    void SetUp() override {
        CleanEngineTest::SetUp();
        db = &sim::CreateDatabase("mail.nsf");
        hDb = sim::ClientDbHandle(*db);
    }
    // Runs NSFDbGetModifiedNoteTable from the given time constant and returns the IDs in the order
    // IDScan gives them. The first scan passes TRUE and later scans pass FALSE. A failing call
    // returns an empty vector, so an error looks the same as "nothing modified". The table is
    // destroyed before returning.
    std::vector<DWORD> Modified(WORD mask, WORD constant) {
        TIMEDATE since, until;
        TimeConstant(constant, &since);
        DHANDLE table = 0;
        std::vector<DWORD> ids;
        if (NSFDbGetModifiedNoteTable(hDb, mask, since, &until, &table) != NOERROR) return ids;
        DWORD id = 0;
        for (BOOL more = IDScan(table, TRUE, &id); more; more = IDScan(table, FALSE, &id)) ids.push_back(id);
        // Checks that the count the table reports matches the IDs the scan actually yielded.
        EXPECT_EQ(IDEntries(table), ids.size());
        IDDestroyTable(table);
        return ids;
    }
    sim::Database* db = nullptr;
    DBHANDLE hDb = 0;
};

TEST_F(NotesTest, DeletionLeavesAStubListedOnlyUnderWildcard) {
    const NOTEID a = sim::AddDocument(*db).Id();
    const NOTEID b = sim::AddDocument(*db).Id();
    const NOTEID view = sim::AddView(*db, "All").Entries({a, b}).Id();
    ASSERT_EQ(NSFNoteDelete(hDb, a, 0), NOERROR);

    // With TIMEDATE_WILDCARD the deleted note shows up as a stub, its ID with RRV_DELETED set,
    // after the live note b. From TIMEDATE_MINIMUM only b is listed.
    EXPECT_EQ(Modified(NOTE_CLASS_DOCUMENT, TIMEDATE_WILDCARD), (std::vector<DWORD>{b, DWORD(a | RRV_DELETED)}));
    EXPECT_EQ(Modified(NOTE_CLASS_DOCUMENT, TIMEDATE_MINIMUM), (std::vector<DWORD>{b}));
    // Asking for views instead of documents shows the class mask filters: only the view note comes
    // back.
    EXPECT_EQ(Modified(NOTE_CLASS_VIEW, TIMEDATE_MINIMUM), (std::vector<DWORD>{view}));
    EXPECT_EQ(db->collections.at(view), (sim::Collection{b}));  // gone from the view

    NOTEHANDLE h = 0;
    // The deleted ID is refused as deleted. The stub form of the ID (flag set) and ID 0 are
    // refused as invalid. A second delete reports the note already deleted.
    EXPECT_EQ(NSFNoteOpen(hDb, a, 0, &h), ERR_NOTE_DELETED);
    EXPECT_EQ(NSFNoteOpen(hDb, a | RRV_DELETED, 0, &h), ERR_INVALID_NOTE);
    EXPECT_EQ(NSFNoteOpen(hDb, 0, 0, &h), ERR_INVALID_NOTE);
    EXPECT_EQ(NSFNoteDelete(hDb, a, 0), ERR_NOTE_DELETED);
}

TEST_F(NotesTest, IdScanNeedsTheLastIdBack) {
    const DHANDLE table = sim::ClientIdTable({0x80000010, 0x8F6, 0x900});
    DWORD id = 0;
    // The scan returns IDs in ascending unsigned order, 0x8F6, 0x900, then 0x80000010, not in the
    // order they were given.
    ASSERT_TRUE(IDScan(table, TRUE, &id));
    EXPECT_EQ(id, 0x8F6u);
    ASSERT_TRUE(IDScan(table, FALSE, &id));
    EXPECT_EQ(id, 0x900u);
    ASSERT_TRUE(IDScan(table, FALSE, &id));
    EXPECT_EQ(id, 0x80000010u);
    // Masking the returned ID in place sends the scan back.
    id &= ~RRV_DELETED;
    ASSERT_TRUE(IDScan(table, FALSE, &id));
    EXPECT_EQ(id, 0x8F6u);
    // Putting the last ID back makes the next scan report no more entries. This shows the scan
    // resumes from whatever value id holds.
    id = 0x80000010;
    EXPECT_FALSE(IDScan(table, FALSE, &id));
}

TEST_F(NotesTest, SealedNoteDecryptsOnlyWithTheKey) {
    sim::SetTimeZone(5, sim::DstRule::US);
    sim::RichText body;
    body.Paragraph("secret");
    const NOTEID id = sim::AddDocument(*db).Text("Subject", "s").Rich("Body", body).Seal("Team Key").Id();
    // The note is sealed with "Team Key". No keys and a wrong key both fail with ERR_SIM_NO_KEY,
    // while "team key" succeeds, so key names match regardless of case.
    const struct {
        std::vector<std::string> keys;
        STATUS status;
    } cases[] = {{{}, sim::ERR_SIM_NO_KEY}, {{"other"}, sim::ERR_SIM_NO_KEY}, {{"team key"}, NOERROR}};
    for (const auto& c : cases) {
        sim::SetUserKeys(c.keys);
        NOTEHANDLE h = 0;
        ASSERT_EQ(NSFNoteOpen(hDb, id, 0, &h), NOERROR);
        // Both flags start at 7, so a call that fails to write them cannot pass as FALSE or TRUE.
        BOOL isSigned = 7, sealed = 7;
        EXPECT_TRUE(NSFNoteIsSignedOrSealed(h, &isSigned, &sealed));
        EXPECT_EQ(isSigned, FALSE);
        EXPECT_EQ(sealed, TRUE);
        ENCRYPTION_KEY key{};
        EXPECT_EQ(NSFNoteDecrypt(h, 0, &key), c.status);
        BLOCKID item, value;
        DWORD len;
        // The Body value is locked, copied into a string and unlocked. The plain word "secret"
        // should appear only when decryption succeeded, so a failed decrypt must leave the body
        // unreadable.
        ASSERT_EQ(NSFItemInfo(h, "Body", 4, &item, nullptr, &value, &len), NOERROR);
        const char* p = static_cast<const char*>(OSLockObject(value.pool)) + value.block;
        const bool readable = std::string(p, len).find("secret") != std::string::npos;
        OSUnlockObject(value.pool);
        EXPECT_EQ(readable, c.status == NOERROR);
        NSFNoteClose(h);
    }
}

// A note sealed with an AES key: no ENCRYPTION_KEY can describe it, so asking for one fails and
// nothing is decrypted; decrypting the attachments in place needs none.
TEST_F(NotesTest, AesSealedNoteGivesNoAttachmentKey) {
    sim::SetUserKeys({"Team"});
    sim::SetSealedWithAes(true);
    sim::AttachmentOptions sealed;
    sealed.encrypted = true;
    const NOTEID id = sim::AddDocument(*db).Attachment("a.txt", {'a'}, sealed).Seal("Team").Id();
    // askKey decides whether an ENCRYPTION_KEY pointer is passed. Any request for a key fails
    // whatever the flags, and only in-place attachment decryption without a key succeeds.
    const struct {
        WORD flags;
        bool askKey;
        STATUS status;
    } cases[] = {{0, true, ERR_BSAFE_UNSUPPORTED_CRYPTO_OP},
                 {DECRYPT_ATTACHMENTS_IN_PLACE, true, ERR_BSAFE_UNSUPPORTED_CRYPTO_OP},
                 {DECRYPT_ATTACHMENTS_IN_PLACE, false, NOERROR}};
    for (const auto& c : cases) {
        NOTEHANDLE h = 0;
        ASSERT_EQ(NSFNoteOpen(hDb, id, 0, &h), NOERROR);
        ENCRYPTION_KEY key{};
        EXPECT_EQ(NSFNoteDecrypt(h, c.flags, c.askKey ? &key : nullptr), c.status);
        NSFNoteClose(h);
    }
}

TEST_F(NotesTest, UnsealedNoteRefusesDecryption) {
    NOTEHANDLE h = 0;
    ASSERT_EQ(NSFNoteOpen(hDb, sim::AddDocument(*db).Id(), 0, &h), NOERROR);
    // Null out-pointers are accepted here, and an unsealed, unsigned note reports FALSE.
    EXPECT_FALSE(NSFNoteIsSignedOrSealed(h, nullptr, nullptr));
    EXPECT_EQ(NSFNoteDecrypt(h, 0, nullptr), ERR_NOTE_NOT_SEALED);
    NSFNoteClose(h);
}

// NSFNoteVerifySignature as documented: NULL for the note's own signature, $Sig_<section> for a
// section's, on a note opened with OPEN_EXPAND.
TEST_F(NotesTest, Signatures) {
    const TIMEDATE when = sim::TimeDateFromUnix(1078495623);
    const NOTEID good = sim::AddDocument(*db).Signature("CN=Ann Lee/O=Corp", when).Id();
    // The second and third notes carry a signature item given by name and a flag. Per the case
    // table, the one flagged false does not verify, and the "$Sig_Approval" one is a section
    // signature only.
    const NOTEID bad = sim::AddDocument(*db).Signature("CN=Ann Lee/O=Corp", when, {"$Signature", false}).Id();
    const NOTEID section = sim::AddDocument(*db).Signature("CN=Ann Lee/O=Corp", when, {"$Sig_Approval", true}).Id();
    const NOTEID none = sim::AddDocument(*db).Id();
    const struct {
        const char* name;
        NOTEID id;
        WORD openFlags;
        const char* item;
        STATUS status;
    } cases[] = {
        {"the note's signature", good, OPEN_EXPAND, nullptr, NOERROR},
        {"a section's signature", section, OPEN_EXPAND, "$Sig_Approval", NOERROR},
        {"a note opened without OPEN_EXPAND", good, 0, nullptr, sim::ERR_SIM_BAD_SIGNATURE},
        {"the note's signature asked for by name", good, OPEN_EXPAND, "$Signature", sim::ERR_SIM_BAD_ARGUMENT},
        {"a section the note has no signature for", good, OPEN_EXPAND, "$Sig_Other", ERR_NOTE_NOT_SIGNED},
        {"a signature that does not verify", bad, OPEN_EXPAND, nullptr, sim::ERR_SIM_BAD_SIGNATURE},
        {"no signature", none, OPEN_EXPAND, nullptr, ERR_NOTE_NOT_SIGNED},
        {"only a section's signature", section, OPEN_EXPAND, nullptr, ERR_NOTE_NOT_SIGNED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NOTEHANDLE h = 0;
        ASSERT_EQ(NSFNoteOpen(hDb, c.id, c.openFlags, &h), NOERROR);
        // signer and got are pre-filled. They are only checked when verification succeeds, so
        // failures are free to leave them alone.
        char signer[MAXUSERNAME] = "untouched";
        TIMEDATE got{};
        std::string item = c.item ? c.item : "";
        // A null item name asks for the note's own signature, and any named item selects a
        // section. Naming "$Signature" explicitly is rejected as a bad argument rather than
        // treated as the note's signature.
        EXPECT_EQ(NSFNoteVerifySignature(h, c.item ? item.data() : nullptr, &got, signer, nullptr), c.status);
        if (c.status == NOERROR) {
            EXPECT_STREQ(signer, "CN=Ann Lee/O=Corp");
            // The first 8 bytes of the returned TIMEDATE must equal the signing time given to the
            // builder.
            EXPECT_EQ(std::memcmp(&got, &when, 8), 0);
        }
        NSFNoteClose(h);
    }
}

// OPEN_EXPAND promotes text, numbers and times to lists and ranges of one entry.
TEST_F(NotesTest, OpenExpandPromotesItemsToLists) {
    const TIMEDATE when = sim::TimeDateFromUnix(1078495623);
    const NOTEID id = sim::AddDocument(*db).Text("Subject", "Hi").Number("Size", 2.5).Time("Sent", when).Id();
    NOTEHANDLE h = 0;
    ASSERT_EQ(NSFNoteOpen(hDb, id, OPEN_EXPAND, &h), NOERROR);
    // Returns a copy of an item's value bytes, copied out between OSLockObject and OSUnlockObject
    // so the bytes can be checked after unlock.
    const auto value = [&](const char* name) {
        BLOCKID item{}, v{};
        WORD type = 0;
        DWORD length = 0;
        EXPECT_EQ(NSFItemInfo(h, name, WORD(std::strlen(name)), &item, &type, &v, &length), NOERROR);
        const char* base = static_cast<const char*>(OSLockObject(v.pool)) + v.block;
        std::string bytes(base, length);
        OSUnlockObject(v.pool);
        return bytes;
    };
    EXPECT_EQ(value("Subject"), std::string("\x01\x05\x01\x00\x02\x00Hi", 8));
    const std::string size = value("Size");
    // An expanded number is a 6-byte list header followed by one double. The double is copied out
    // with memcpy because the offset of 6 need not be aligned for a double.
    ASSERT_EQ(size.size(), 6u + sizeof(double));
    EXPECT_EQ(size.substr(0, 6), std::string("\x01\x03\x01\x00\x00\x00", 6));
    double number = 0;
    std::memcpy(&number, size.data() + 6, sizeof number);
    EXPECT_EQ(number, 2.5);
    const std::string sent = value("Sent");
    // An expanded time likewise is the 6-byte header plus one 8-byte TIMEDATE.
    ASSERT_EQ(sent.size(), 6u + 8u);
    EXPECT_EQ(sent.substr(0, 6), std::string("\x01\x04\x01\x00\x00\x00", 6));
    EXPECT_EQ(std::memcmp(sent.data() + 6, &when, 8), 0);
    NSFNoteClose(h);
}

TEST_F(NotesTest, EnvironmentFromNotesIniAndOverrides) {
    const std::string ini = ::testing::TempDir() + "sim_notes.ini";
    FILE* f = std::fopen(ini.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Writes a small notes.ini with CRLF line ends. It has one real setting and one key with an
    // empty value.
    std::fputs("[Notes]\r\nStowlineSettingsPath=C:\\Stowline\r\nEmpty=\r\n", f);
    std::fclose(f);
    setenv("NOTES_INI", ini.c_str(), 1);
    char buf[MAXENVVALUE + 1];
    // Lookup ignores case: the lower-case name finds StowlineSettingsPath.
    EXPECT_TRUE(OSGetEnvironmentString("stowlinesettingspath", buf, MAXENVVALUE));
    EXPECT_STREQ(buf, "C:\\Stowline");
    // A key present with an empty value still counts as found and yields an empty string, while an
    // absent key returns FALSE.
    EXPECT_TRUE(OSGetEnvironmentString("Empty", buf, MAXENVVALUE));
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(OSGetEnvironmentString("Missing", buf, MAXENVVALUE));
    // A value set through the simulator replaces the ini's value for the same name, matched
    // regardless of case.
    sim::SetEnvironmentVariable("StowlineSettingsPath", "D:\\Other");
    EXPECT_TRUE(OSGetEnvironmentString("STOWLINESETTINGSPATH", buf, 4));
    // With a limit of 4, only 4 characters are copied and the buffer is still terminated.
    EXPECT_STREQ(buf, "D:\\O");  // cut at the limit
    unsetenv("NOTES_INI");
}

}  // namespace
