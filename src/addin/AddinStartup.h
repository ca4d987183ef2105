// The library's start-up and shutdown: locating and loading the one process-wide
// ArchiveSettings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/AppName.h"
#include "settings/ArchiveSettings.h"

namespace stowline {

inline constexpr const char* kNoConfigurationMessage =
    "Unable to obtain configuration path. A reinstall of Stowline may be required";

// Runs the start-up once per process (later calls answer the first result): finds the settings
// folder and loads the settings. Without a recorded folder it shows kNoConfigurationMessage
// and answers false; the host keeps running and the add-in stays without settings.
bool StartAddin();

// The process-wide settings; null before start-up and when it failed.
ArchiveSettings* TheSettings();

// The client's window of the command being handled (hNotesWnd of its block; 0 outside a
// command): the owner of every box and dialog the add-in shows, so that each is modal to the
// client. Set by DTMenuProc for the length of a command.
std::uintptr_t ClientWindow();
class ClientWindowScope {
public:
    explicit ClientWindowScope(std::uintptr_t window);
    ~ClientWindowScope();
    ClientWindowScope(const ClientWindowScope&) = delete;
    ClientWindowScope& operator=(const ClientWindowScope&) = delete;

private:
    std::uintptr_t previous_;
};

// A message box owned by the client's window; the button pressed.
int ShowClientBox(const std::string& text, const std::string& title, unsigned flags);

// Deletes the settings; the next StartAddin runs the start-up again.
void ShutdownAddin();

}  // namespace stowline
