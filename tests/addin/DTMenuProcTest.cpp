#include "addin/DTMenuProc.h"

#include "sim/Environment.h"

#include <array>
#include <functional>
#include <cstring>
#include <vector>

#include "addin/AddinStartup.h"
#include "addin/ArchiveCommand.h"
#include "platform/Platform.h"
#include "support/ScratchDrive.h"
#include "support/SettingsFiles.h"
#include "settings/ArchiveSettings.h"

namespace {

using platform::posix::RecordedBoxes;
using platform::posix::UiCall;
using platform::posix::UiRecord;

// Blocks as the client lays them out (notesapi/menublocks.h).
using Block = std::vector<unsigned char>;
std::uint16_t GetU16(const Block& b, std::size_t at) { return menublock::GetU16(b.data(), at); }
Block InitBlock(std::uint16_t startingId, std::uint16_t index) {
    Block b(menublock::kInitSize, 0xCC);
    menublock::PutU16(b.data(), menublock::kInitStartingId, startingId);
    menublock::PutU16(b.data(), menublock::kInitItemNumber, index);
    return b;
}
// A Windows handle that needs every byte the block gives it: 8 on 64-bit, 4 on 32-bit.
constexpr std::uintptr_t kWideHandle =
    sizeof(void*) == 8 ? static_cast<std::uintptr_t>(0x00007FF6ABCD1234ull) : 0xABCD1234u;
Block MenuBlock(std::uintptr_t menu, std::uint32_t context) {
    Block b(menublock::kInitMenuSize, 0);
    menublock::PutHandle(b.data(), menublock::kMenuHandle, menu);
    menublock::PutU32(b.data(), menublock::kMenuContext, context);
    return b;
}
Block CommandBlock(std::uint16_t item) {
    using namespace menublock;
    Block b(kCommandSize, 0);
    PutHandle(b.data(), kCommandWindow, 0x5150);
    PutU16(b.data(), kCommandItemId, item);
    PutU32(b.data(), kCommandContext, kContextView | kCanExport);
    PutU32(b.data(), kCommandDatabase, 0x1111);
    PutU32(b.data(), kCommandViewNoteId, 0x2222);
    PutU32(b.data(), kCommandSelectedNotes, 0x3333);
    return b;
}

struct Dispatched {
    std::vector<std::string> calls;
    const void* block = nullptr;
    std::uintptr_t optionsOwner = 0;
    std::function<void()> duringRun;  // what the client does while a command runs
};
Dispatched* dispatched = nullptr;
void DuringRun() {
    if (auto f = std::move(dispatched->duringRun)) f();
}

class MenuEntry : public ScratchDrive {
protected:
    void SetUp() override {
        ScratchDrive::SetUp();
        setenv("NOTES_INI", Host("notes.ini").c_str(), 1);
        sim::ClearEnvironmentVariables();
        stowline::ShutdownAddin();
        dispatched = &record;
        stowline::Targets() = {
            [](const void* b) { dispatched->calls.push_back("ArchiveSelected"), dispatched->block = b, DuringRun(); },
            [](const void* b) { dispatched->calls.push_back("ArchiveViewFolder"), dispatched->block = b, DuringRun(); },
            [](stowline::ArchiveSettings&, std::uintptr_t owner) {
                dispatched->calls.push_back("Options"), dispatched->optionsOwner = owner, DuringRun();
            },
        };
    }
    void TearDown() override {
        stowline::Targets() = stowline::DefaultTargets();
        stowline::ShutdownAddin();
        unsetenv("NOTES_INI");
        ScratchDrive::TearDown();
    }
    // Records C:\Config as the settings folder, with the given base path.
    void Configure(const std::string& basePath) {
        MakeDir("Config");
        MakeFile("registry.reg", testsupport::RegistryFile("C:\\Config"));
        testsupport::SettingsKeys keys;
        keys.basePath = basePath;
        MakeFile("Config/Stowline.ini", testsupport::SettingsFile(keys));
    }
    NAMRESULT Send(DWORD message, std::vector<unsigned char>& block) { return DTMenuProc(message, block.data()); }
    void SetUpMenu(std::uint16_t startingId) {
        for (std::uint16_t i = 0; i < 3; ++i) {
            auto b = InitBlock(startingId, i);
            Send(0, b);
        }
    }
    Dispatched record;
};

TEST_F(MenuEntry, ItemSetUpWritesTheTableAndKeepsTheFirstStartingId) {
    Configure("C:\\Archive");
    struct Case {
        std::uint16_t startingId, index;
        NAMRESULT result;
        std::uint16_t idOffset;
        const char* text;
    };
    const Case cases[] = {
        {4000, 0, 1, 0, "&Stowline: Archive Selected"},
        {5000, 1, 1, 1, "Stowline: Archive View/Folder"},  // a later starting id is not kept
        {6000, 2, 2, 2, "Stowline: Options/Other"},
    };
    for (const auto& c : cases) {
        auto b = InitBlock(c.startingId, c.index);
        EXPECT_EQ(Send(0, b), c.result) << c.index;
        EXPECT_EQ(GetU16(b, menublock::kInitItemId), c.idOffset) << c.index;
        const std::size_t len = std::strlen(c.text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[6]), len + 1), std::string(c.text, len + 1));
        EXPECT_EQ(b[6 + len + 1], 0xCC) << "written past the text's NUL";
        EXPECT_EQ(GetU16(b, menublock::kInitStartingId), c.startingId) << "the starting id is input only";
    }
    EXPECT_EQ(stowline::StartingMenuId(), 4000);

    // Beyond the table: still the answer to stop, nothing read past the table.
    auto b = InitBlock(7000, 9);
    EXPECT_EQ(Send(0, b), 2);
    // The high 16 bits of the message do not count.
    b = InitBlock(7000, 1);
    EXPECT_EQ(DTMenuProc(0x00010000, b.data()), 1);
    EXPECT_EQ(stowline::StartingMenuId(), 4000);
}

TEST_F(MenuEntry, ContextWordEnablesOrGreysBothArchiveItems) {
    Configure("C:\\Archive");
    SetUpMenu(4000);
    // Enabled is the platform's state 0, greyed 1.
    const std::pair<std::uint32_t, unsigned> cases[] = {
        {9, 0u}, {8, 1u}, {1, 1u}, {10, 1u}, {0, 1u}, {0x0F, 1u}, {0x19, 0u},
    };
    for (const auto& [context, state] : cases) {
        platform::posix::ResetUi();
        auto b = MenuBlock(kWideHandle, context);
        EXPECT_EQ(Send(1, b), 0);
        const auto& r = UiRecord();
        ASSERT_EQ(r.size(), 2u) << context;  // the Options item is never touched
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(r[i].call, UiCall::EnableMenu);
            EXPECT_EQ(r[i].menu, kWideHandle);
            EXPECT_EQ(r[i].id, 4000 + i);
            EXPECT_EQ(r[i].flags, state) << "context " << context;
        }
    }
}

TEST_F(MenuEntry, InvalidSettingsStopTheArchiveAndOpenTheOptions) {
    MakeDir("Archive");
    struct Case {
        const char* basePath;
        std::uint16_t item;
        const char* reason;  // nullptr: valid
        const char* ran;
    };
    const Case cases[] = {
        {"", 0, "Archive Base Path has not been specified.", "Options"},
        {"", 1, "Archive Base Path has not been specified.", "Options"},
        {"C:\\Missing", 0, "Archive Base Path can not be found.", "Options"},
        {"C:\\Archive\\", 1, "Archive Base Path can not be found.", "Options"},
        {"C:\\Archive", 0, nullptr, "ArchiveSelected"},
        {"C:\\Archive", 1, nullptr, "ArchiveViewFolder"},
        {"", 2, nullptr, "Options"},  // Options opens without validation
    };
    for (const auto& c : cases) {
        stowline::ShutdownAddin();
        platform::posix::ResetUi();
        record = {};
        Configure(c.basePath);
        SetUpMenu(100);
        auto b = CommandBlock(c.item);
        EXPECT_EQ(Send(2, b), 0);
        EXPECT_EQ(record.calls, std::vector<std::string>{c.ran}) << c.basePath << " item " << c.item;
        const auto boxes = RecordedBoxes();
        if (c.reason) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, std::string("Please supply valid settings before continuing\n\n") + c.reason);
            EXPECT_EQ(boxes[0].title, "Provide Settings");
            EXPECT_EQ(boxes[0].flags, 0x30u);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        if (c.item < 2 && !c.reason) {
            EXPECT_EQ(record.block, b.data()) << "the block is handed on whole";
        }
    }
}

TEST_F(MenuEntry, OtherMessagesAndItemsChangeNothing) {
    Configure("C:\\Archive");
    SetUpMenu(300);
    for (DWORD message : {2u, 3u, 4u, 0xFFFFu}) {
        auto b = CommandBlock(3);
        EXPECT_EQ(Send(message, b), 0) << message;
    }
    EXPECT_TRUE(record.calls.empty());
    EXPECT_TRUE(UiRecord().empty());
    EXPECT_EQ(stowline::StartingMenuId(), 300);
    EXPECT_NE(stowline::TheSettings(), nullptr);
}

TEST_F(MenuEntry, WithoutASettingsFolderEveryPickRepeatsTheMessage) {
    // No registry file and no notes.ini variable.
    SetUpMenu(500);
    auto boxes = RecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);  // start-up tells once, and the host goes on
    EXPECT_EQ(boxes[0].text, "Unable to obtain configuration path. A reinstall of Stowline may be required");
    EXPECT_EQ(boxes[0].title, "Stowline");
    EXPECT_EQ(boxes[0].flags, 0u);
    auto last = InitBlock(500, 2);
    EXPECT_EQ(Send(0, last), 2);
    EXPECT_EQ(GetU16(last, menublock::kInitItemId), 2);

    for (std::uint16_t item : {0, 1, 2}) {
        platform::posix::ResetUi();
        auto b = CommandBlock(item);
        EXPECT_EQ(Send(2, b), 0);
        boxes = RecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u) << item;
        EXPECT_EQ(boxes[0].text, "Unable to obtain configuration path. A reinstall of Stowline may be required");
        EXPECT_EQ(boxes[0].title, "Stowline");
    }
    EXPECT_TRUE(record.calls.empty());
}

TEST_F(MenuEntry, SettingsFolderFromNotesIni) {
    MakeDir("Ini");
    MakeFile("Ini/Stowline.ini", "[Stowline Settings]\r\nBasePath=C:\\Ini\r\nPromptDelMsg=1\r\n");
    sim::SetEnvironmentVariable("StowlineSettingsPath", "C:\\Ini");
    ASSERT_TRUE(stowline::StartAddin());
    ASSERT_NE(stowline::TheSettings(), nullptr);
    EXPECT_EQ(stowline::TheSettings()->settingsFile.Path(), "C:\\Ini\\Stowline.ini");
    EXPECT_EQ(stowline::TheSettings()->BasePath, "C:\\Ini");
    EXPECT_TRUE(stowline::TheSettings()->PromptDelMsg);
}

TEST_F(MenuEntry, AnExceptionInACommandStaysInside) {
    Configure("C:\\Archive");
    MakeDir("Archive");
    SetUpMenu(100);
    stowline::Targets().archiveSelected = [](const void*) { throw std::runtime_error("boom"); };
    auto b = CommandBlock(0);
    EXPECT_EQ(Send(2, b), 0);
    const auto boxes = RecordedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Stowline");
    EXPECT_NE(boxes[0].text.find("boom"), std::string::npos);
}

// While a command runs (its run pumps the client's messages, its boxes run modal loops), the
// client may pick again or open the menu: every item is greyed, every pick is refused with a
// box owned by the window of the refused pick, and nothing starts a second run.
TEST_F(MenuEntry, ASecondPickOrMenuDuringACommandStartsNothing) {
    Configure("C:\\Archive");
    MakeDir("Archive");
    SetUpMenu(100);
    constexpr std::uintptr_t kOtherWindow = 0x6160;
    for (std::uint16_t first : {0, 1, 2}) {
        platform::posix::ResetUi();
        record.calls.clear();
        std::vector<platform::posix::UiEvent> seen;
        record.duringRun = [&seen] {
            auto menu = MenuBlock(kWideHandle, menublock::kContextView | menublock::kCanExport);
            DTMenuProc(menublock::kInitMenu, menu.data());
            for (std::uint16_t item : {0, 1, 2}) {
                auto again = CommandBlock(item);
                menublock::PutHandle(again.data(), menublock::kCommandWindow, kOtherWindow);
                EXPECT_EQ(DTMenuProc(menublock::kCommand, again.data()), 0);
            }
            seen = UiRecord();
        };
        auto b = CommandBlock(first);
        EXPECT_EQ(Send(2, b), 0);
        EXPECT_EQ(record.calls.size(), 1u) << "first pick " << first;
        ASSERT_EQ(seen.size(), 6u) << first;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(seen[i].call, UiCall::EnableMenu);
            EXPECT_EQ(seen[i].id, 100 + i);
            EXPECT_EQ(seen[i].flags, platform::MF_GRAYED_) << "item " << i << " during the run";
        }
        for (std::size_t i = 3; i < 6; ++i) {
            EXPECT_EQ(seen[i].call, UiCall::MessageBox);
            EXPECT_EQ(seen[i].text,
                      "Stowline is still busy with the command you started. Please wait until it has finished.");
            EXPECT_EQ(seen[i].title, "Stowline");
            EXPECT_EQ(seen[i].window, kOtherWindow);
        }
    }
    // Once the command has returned, the items and picks work again.
    platform::posix::ResetUi();
    auto menu = MenuBlock(kWideHandle, menublock::kContextView | menublock::kCanExport);
    Send(1, menu);
    ASSERT_EQ(UiRecord().size(), 2u);
    EXPECT_EQ(UiRecord()[0].flags, platform::MF_ENABLED_);
    record.calls.clear();
    auto b = CommandBlock(1);
    Send(2, b);
    EXPECT_EQ(record.calls, std::vector<std::string>{"ArchiveViewFolder"});
}

// The archive items read the view's data only from a block of a view: any other context (the
// union then holds an editor's data, or nothing) is refused with one box and nothing is run.
// The Options open anywhere.
TEST_F(MenuEntry, ArchiveItemsOutsideAViewAreRefused) {
    Configure("C:\\Archive");
    MakeDir("Archive");
    SetUpMenu(100);
    // NAM_IN_DESK, NAM_IN_VIEW_DESIGN, NAM_IN_EDIT_RO, NAM_IN_EDIT_RW, NAM_IN_EDIT_DESIGN, with
    // and without the export bit.
    for (std::uint32_t context : {0u, 2u, 3u, 4u, 5u, 8u, 0x0Bu, 0x0Cu, 0x1Cu}) {
        for (std::uint16_t item : {0, 1, 2}) {
            platform::posix::ResetUi();
            record.calls.clear();
            auto b = CommandBlock(item);
            std::fill(b.begin() + menublock::kCommandContext + 4, b.end(), 0xCC);  // not a view's data
            menublock::PutU32(b.data(), menublock::kCommandContext, context);
            EXPECT_EQ(Send(2, b), 0);
            const auto boxes = RecordedBoxes();
            if (item == 2) {
                EXPECT_EQ(record.calls, std::vector<std::string>{"Options"});
                EXPECT_TRUE(boxes.empty());
                continue;
            }
            EXPECT_TRUE(record.calls.empty()) << "context " << context << " item " << item;
            ASSERT_EQ(boxes.size(), 1u) << context;
            EXPECT_EQ(boxes[0].text,
                      "Stowline archives from a view or folder. Please open one, select the documents and try again.");
            EXPECT_EQ(boxes[0].title, "Stowline");
            EXPECT_EQ(boxes[0].window, 0x5150u);
        }
    }
}

// Everything shown for a pick is modal to the client: each box and the Options dialog is owned
// by the window of the pick's block, whichever way the pick ends.
TEST_F(MenuEntry, BoxesAndTheOptionsAreOwnedByThePicksWindow) {
    struct Case {
        const char* basePath;  // nullptr: no settings folder
        std::uint16_t item;
        bool throws;
        std::size_t boxes;
        bool options;
    };
    const Case cases[] = {
        {nullptr, 0, false, 2, false},      // no settings folder: start-up, then the pick, say so
        {"", 1, false, 1, true},            // invalid settings, then the Options
        {"C:\\Archive", 2, false, 0, true},  // the Options
        {"C:\\Archive", 0, true, 1, false},  // the catch-all
    };
    MakeDir("Archive");
    for (const auto& c : cases) {
        stowline::ShutdownAddin();
        platform::posix::ResetUi();
        record = {};
        if (c.basePath) Configure(c.basePath);
        if (c.throws) stowline::Targets().archiveSelected = [](const void*) { throw std::runtime_error("boom"); };
        auto b = CommandBlock(c.item);
        menublock::PutHandle(b.data(), menublock::kCommandWindow, kWideHandle);
        Send(2, b);
        const auto boxes = RecordedBoxes();
        ASSERT_EQ(boxes.size(), c.boxes) << c.item;
        for (const auto& box : boxes) EXPECT_EQ(box.window, kWideHandle) << box.text;
        if (c.options) EXPECT_EQ(record.optionsOwner, kWideHandle);
        stowline::Targets().archiveSelected = stowline::DefaultTargets().archiveSelected;
    }
}

// The command block of this build's client (64-bit on the Linux build): every field the
// commands read, at its place, the window handle at its full width, in a block whose other
// bytes are all set.
TEST(CommandBlock, FieldsAreReadWhereTheClientPutsThem) {
    using namespace menublock;
    Block b(kCommandSize, 0xCC);
    PutHandle(b.data(), kCommandWindow, kWideHandle);
    PutU32(b.data(), kCommandDatabase, 0x01020304);
    PutU32(b.data(), kCommandViewNoteId, 0x05060708);
    PutU32(b.data(), kCommandSelectedNotes, 0x090A0B0C);
    PutU32(b.data(), kCommandViewFile, 0x0D0E0F10);
    PutU32(b.data(), kCommandViewFlags, 0xCCCCCC00 | kViewIsPrivate);
    const stowline::CommandBlockFields fields = stowline::ReadCommandBlock(b.data());
    EXPECT_EQ(fields.window, kWideHandle);
    EXPECT_EQ(fields.database, 0x01020304u);
    EXPECT_EQ(fields.viewFile, 0x0D0E0F10u);
    EXPECT_TRUE(fields.privateView);
    EXPECT_EQ(fields.viewNoteId, 0x05060708u);
    EXPECT_EQ(fields.selectedNotes, 0x090A0B0Cu);
}

// A block without the view's file: a shared view's note is in the database itself; a private
// view's note ID names nothing there, so the commands get no view note.
TEST(CommandBlock, ViewFileMissing) {
    using namespace menublock;
    for (const bool isPrivate : {false, true}) {
        Block b(kCommandSize, 0);
        PutU32(b.data(), kCommandDatabase, 0x0102);
        PutU32(b.data(), kCommandViewNoteId, 0x0506);
        PutU32(b.data(), kCommandViewFlags, isPrivate ? kViewIsPrivate : 0);
        const stowline::CommandBlockFields fields = stowline::ReadCommandBlock(b.data());
        EXPECT_EQ(fields.viewFile, 0x0102u);
        EXPECT_EQ(fields.viewNoteId, isPrivate ? 0u : 0x0506u);
    }
}

}  // namespace
