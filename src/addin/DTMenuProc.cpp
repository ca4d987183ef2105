#include "addin/DTMenuProc.h"

#include <cstring>
#include <exception>
#include <string>

#include "addin/AddinStartup.h"
#include "addin/ArchiveSelected.h"
#include "addin/ArchiveViewFolder.h"
#include "platform/Platform.h"
#include "settings/OptionsDialog.h"

namespace stowline {

namespace {

struct MenuItem {
    WORD idOffset;
    const char* text;
};
constexpr MenuItem kMenuItems[] = {
    {0, "&Stowline: Archive Selected"},
    {1, "Stowline: Archive View/Folder"},
    {2, "Stowline: Options/Other"},
};
constexpr WORD kItemCount = sizeof kMenuItems / sizeof kMenuItems[0];

WORD startingMenuId = 0;

// A command is being handled: its run pumps the client's messages between documents, and its
// boxes run modal loops, so the client may call again before it has returned.
bool commandRunning = false;

constexpr const char* kBusyText =
    "Stowline is still busy with the command you started. Please wait until it has finished.";
constexpr const char* kNotInViewText =
    "Stowline archives from a view or folder. Please open one, select the documents and try again.";

NAMRESULT SetUpItem(void* b) {
    const WORD index = menublock::GetU16(b, menublock::kInitItemNumber);
    if (index == 0) startingMenuId = menublock::GetU16(b, menublock::kInitStartingId);
    // An index past the table (a client that does not stop at the answer 2) gets the last row
    // again rather than anything read beyond the table.
    const MenuItem& item = kMenuItems[index < kItemCount ? index : kItemCount - 1];
    menublock::PutU16(b, menublock::kInitItemId, item.idOffset);
    std::memcpy(static_cast<unsigned char*>(b) + menublock::kInitItemText, item.text, std::strlen(item.text) + 1);
    return index + 1 < kItemCount ? kInitContinue : kInitStop;
}

void EnableItems(const void* b) {
    const std::uintptr_t menu = menublock::GetHandle(b, menublock::kMenuHandle);
    if (commandRunning) {
        // No item can start while a command runs, the Options neither.
        for (WORD i = 0; i < kItemCount; ++i)
            platform::EnableMenuEntry(menu, static_cast<WORD>(startingMenuId + i), platform::MF_GRAYED_);
        return;
    }
    const DWORD context = menublock::GetU32(b, menublock::kMenuContext);
    // The archive items need a view that can export.
    const bool enabled =
        (context & menublock::kCanExport) != 0 && (context & menublock::kContextMask) == menublock::kContextView;
    const unsigned state = enabled ? platform::MF_ENABLED_ : platform::MF_GRAYED_;
    platform::EnableMenuEntry(menu, static_cast<WORD>(startingMenuId + 0), state);
    platform::EnableMenuEntry(menu, static_cast<WORD>(startingMenuId + 1), state);
}

// Before an archive command: settings that cannot serve it send the user to the Options.
bool SettingsAllowArchive(ArchiveSettings& settings) {
    std::string reason;
    if (settings.Validate(reason)) return true;
    ShowClientBox("Please supply valid settings before continuing\n\n" + reason, "Provide Settings",
                  platform::MB_ICONEXCLAMATION_ | platform::MB_OK_);
    Targets().options(settings, ClientWindow());
    return false;
}

// The context field of NAM_CONTEXT_DATA, its low three bits (addinmen.h: NAM_IN_DESK 0, NAM_IN_VIEW 1,
// NAM_IN_VIEW_DESIGN 2, NAM_IN_EDIT_RO 3, NAM_IN_EDIT_RW 4, NAM_IN_EDIT_DESIGN 5; HCL C API
// reference, Menu Add-In Programs). Only in a view does the union that follows hold VIEWIXDATA:
// elsewhere the same bytes are the editor's EDITIXDATA or nothing at all.
bool IsViewContext(const void* b) {
    return (menublock::GetU32(b, menublock::kCommandContext) & menublock::kContextMask) == menublock::kContextView;
}

class RunningCommand {
public:
    RunningCommand() { commandRunning = true; }
    ~RunningCommand() { commandRunning = false; }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;
};

void RunCommand(const void* b) {
    const WORD item = menublock::GetU16(b, menublock::kCommandItemId);
    if (item > 2) return;
    if (commandRunning) {
        ShowClientBox(kBusyText, kAppName, platform::MB_ICONEXCLAMATION_ | platform::MB_OK_);
        return;
    }
    // The archive items read the view's data from the block: nothing of it is read elsewhere.
    if (item != 2 && !IsViewContext(b)) {
        ShowClientBox(kNotInViewText, kAppName, platform::MB_OK_);
        return;
    }
    const RunningCommand running;
    ArchiveSettings* settings = TheSettings();
    if (!settings) {
        // Start-up found no settings folder: every item answers with the same message.
        ShowClientBox(kNoConfigurationMessage, kAppName, platform::MB_OK_);
        return;
    }
    switch (item) {
        case 0:
            if (SettingsAllowArchive(*settings)) Targets().archiveSelected(b);
            break;
        case 1:
            if (SettingsAllowArchive(*settings)) Targets().archiveViewFolder(b);
            break;
        case 2: Targets().options(*settings, ClientWindow()); break;
    }
}

}  // namespace

WORD StartingMenuId() { return startingMenuId; }

const MenuTargets& DefaultTargets() {
    static const MenuTargets targets{ArchiveSelected, ArchiveViewFolder, ShowOptionsDialog};
    return targets;
}

MenuTargets& Targets() {
    static MenuTargets targets = DefaultTargets();
    return targets;
}

}  // namespace stowline

extern "C" NAMRESULT LNCALLBACK DTMenuProc(DWORD message, void* block) {
    using namespace stowline;
    const WORD code = static_cast<WORD>(message & 0xFFFF);
    // Everything shown for a command is owned by the client's window of its block.
    const ClientWindowScope owner(code == menublock::kCommand && block
                                      ? menublock::GetHandle(block, menublock::kCommandWindow)
                                      : ClientWindow());
    try {
        StartAddin();  // once, before the first message is handled
        if (!block && code <= menublock::kCommand) return code == menublock::kInit ? kInitStop : 0;
        switch (code) {
            case menublock::kInit: return SetUpItem(block);
            case menublock::kInitMenu: EnableItems(block); return 0;
            case menublock::kCommand: RunCommand(block); return 0;
            default: return 0;
        }
    } catch (const std::exception& e) {
        try {
            ShowClientBox(std::string("The command stopped on an unexpected error: ") + e.what(), kAppName,
                          platform::MB_ICONSTOP_ | platform::MB_OK_);
        } catch (...) {
        }
    } catch (...) {
        try {
            ShowClientBox("The command stopped on an unexpected error.", kAppName,
                          platform::MB_ICONSTOP_ | platform::MB_OK_);
        } catch (...) {
        }
    }
    return code == menublock::kInit ? kInitStop : 0;
}
