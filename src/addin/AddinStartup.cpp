/*
 * Keeps the add-in's process-wide state in one function-local static: whether start-up has run,
 * the client window that owns every box, and the loaded settings. StartAddin runs the start-up
 * once until ShutdownAddin clears it. ClientWindowScope sets the owner window and restores the
 * previous one when it is destroyed, so nested scopes unwind in order.
 */
#include "addin/AddinStartup.h"

#include <memory>

#include "platform/Platform.h"
#include "settings/SettingsLookup.h"

namespace stowline {

namespace {
struct AddinState {
    bool started = false;
    std::uintptr_t clientWindow = 0;
    std::unique_ptr<ArchiveSettings> settings;
};
AddinState& State() {
    static AddinState state;
    return state;
}
}  // namespace

bool StartAddin() {
    auto& state = State();
    if (state.started) return state.settings != nullptr;
    // Set before the search, so a failed start-up stays failed: later calls answer false without
    // searching or showing the box again.
    state.started = true;
    const std::string folder = FindSettingsFolder();
    if (folder.empty()) {
        ShowClientBox(kNoConfigurationMessage, kAppName, platform::MB_OK_);
        return false;
    }
    state.settings = std::make_unique<ArchiveSettings>(SettingsFilePath(folder), true);
    return true;
}

std::uintptr_t ClientWindow() { return State().clientWindow; }
ClientWindowScope::ClientWindowScope(std::uintptr_t window) : previous_(State().clientWindow) {
    State().clientWindow = window;
}
ClientWindowScope::~ClientWindowScope() { State().clientWindow = previous_; }

int ShowClientBox(const std::string& text, const std::string& title, unsigned flags) {
    return platform::ShowMessageBox(text, title, flags, ClientWindow());
}

ArchiveSettings* TheSettings() { return State().settings.get(); }

void ShutdownAddin() {
    State().settings.reset();
    State().started = false;
}

}  // namespace stowline
