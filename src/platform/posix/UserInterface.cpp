/*
 * Stands in for the Windows user interface on posix. Every call appends a UiEvent to one
 * process-wide record held by State(), which tests and the command line read back. Message boxes
 * and the folder browser take their answer first from queued scripted answers, then from the
 * terminal when asking is switched on and stdin is a terminal, and otherwise from a fixed default.
 * Window lookups, the foreground and the add-in refresh answer from windows registered beforehand,
 * so these must be set up before the code that uses them runs.
 */
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <iostream>
#include <map>

#include "platform/Platform.h"
#include "platform/WindowsPath.h"
#include "platform/posix/PosixDialog.h"
#include "platform/posix/PosixUi.h"
#include "platform/Text.h"

namespace platform {

namespace posix {
namespace {

// Shared by every call below through State(). answers and folders are queues consumed from the
// front, one entry per box or browser shown.
struct UiState {
    std::vector<UiEvent> record;
    std::deque<int> answers;
    std::deque<std::optional<std::string>> folders;
    std::map<std::string, std::uintptr_t> windows;
    std::function<void(const UiEvent&)> observer;
    bool askOnTerminal = false;
    std::uintptr_t foreground = 0;
    std::uintptr_t heldBy = 0;
    bool heldReportsSuccess = false;
    std::uintptr_t refreshWindow = 0;
};

// A function-local static built on first use, so every caller shares the one state without any
// setup call.
UiState& State() {
    static UiState state;
    return state;
}

// Only an OK/Cancel box reads the reply; any other box still waits for a line and then answers OK.
// A reply starting with o, O, y or Y is OK, and anything else, including an empty line, is Cancel.
// End of input gives Cancel or OK by the box kind.
int AskOnTerminal(const UiEvent& box) {
    const bool cancel = (box.flags & 0x0F) == MB_OKCANCEL_;
    std::cerr << text::Cp1252ToUtf8(box.title) << ": " << text::Cp1252ToUtf8(box.text) << "\n"
              << (cancel ? "[O]K or [C]ancel? " : "[O]K ") << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return cancel ? IDCANCEL_ : IDOK_;
    if (!cancel) return IDOK_;
    return (!line.empty() && (line[0] == 'o' || line[0] == 'O' || line[0] == 'y' || line[0] == 'Y')) ? IDOK_
                                                                                                     : IDCANCEL_;
}

}  // namespace

// Keeps the observer across the reset, unlike every other part of the state, so an observer
// survives a reset.
void ResetUi() {
    auto observer = std::move(State().observer);
    State() = UiState{};
    State().observer = std::move(observer);
}
const std::vector<UiEvent>& UiRecord() { return State().record; }
std::vector<UiEvent> RecordedBoxes() {
    std::vector<UiEvent> boxes;
    for (const auto& e : State().record)
        if (e.call == UiCall::MessageBox) boxes.push_back(e);
    return boxes;
}
void ScriptBoxAnswers(const std::vector<int>& answers) {
    State().answers.insert(State().answers.end(), answers.begin(), answers.end());
}
void ScriptFolder(std::optional<std::string> folder) { State().folders.push_back(std::move(folder)); }
void SetAskOnTerminal(bool ask) { State().askOnTerminal = ask; }
// A later call with the same class name replaces the earlier handle.
void AddTopWindow(const std::string& className, std::uintptr_t handle) { State().windows[className] = handle; }
// Passing 0 releases the hold but leaves the foreground window where the hold put it.
void HoldForeground(std::uintptr_t other, bool reportSuccess) {
    State().heldBy = other;
    State().heldReportsSuccess = reportSuccess;
    if (other) State().foreground = other;
}
void AnswerAddinRefresh(std::uintptr_t window) { State().refreshWindow = window; }
void SetBoxObserver(std::function<void(const UiEvent&)> observer) { State().observer = std::move(observer); }

}  // namespace posix

using posix::State;
using posix::UiCall;
using posix::UiEvent;

// The observer sees the box before it is answered, so its answer is still 0.
int ShowMessageBox(const std::string& text, const std::string& title, unsigned flags, std::uintptr_t owner) {
    UiEvent box{UiCall::MessageBox, text, title, flags};
    box.window = owner;
    const bool hasCancel = (flags & 0x0F) == MB_OKCANCEL_;
    auto& s = State();
    if (s.observer) s.observer(box);
    // A scripted answer is consumed even by a one-button box, whose answer is then forced to OK
    // below. For example, answers {2} and an MB_OK box record 1 and leave the queue empty.
    if (!s.answers.empty()) {
        box.answer = s.answers.front();
        s.answers.pop_front();
    } else if (s.askOnTerminal && isatty(STDIN_FILENO)) {
        box.answer = posix::AskOnTerminal(box);
    } else {
        box.answer = hasCancel ? IDCANCEL_ : IDOK_;
    }
    if (!hasCancel) box.answer = IDOK_;  // a box with one button can only answer OK
    s.record.push_back(box);
    return box.answer;
}

std::uintptr_t FindTopWindow(const std::string& className) {
    auto& s = State();
    UiEvent e{UiCall::FindWindow, className};
    const auto it = s.windows.find(className);
    e.window = it == s.windows.end() ? 0 : it->second;
    s.record.push_back(e);
    return e.window;
}

// Window 0 always fails and is still recorded. While a foreground is held, the switch never
// happens and only the reported result changes.
bool BringToForeground(std::uintptr_t window) {
    auto& s = State();
    UiEvent e{UiCall::Foreground};
    e.window = window;
    if (window == 0) {
        e.answer = 0;
    } else if (s.heldBy) {
        e.answer = s.heldReportsSuccess;
    } else {
        s.foreground = window;
        e.answer = 1;
    }
    s.record.push_back(e);
    return e.answer != 0;
}

std::uintptr_t ForegroundWindow() { return State().foreground; }

bool SendAddinRefresh(std::uintptr_t window) {
    auto& s = State();
    UiEvent e{UiCall::AddinRefresh};
    e.window = window;
    // Only the one window set by AnswerAddinRefresh takes the message; with none set (0), every
    // send fails.
    e.answer = window != 0 && window == s.refreshWindow;
    s.record.push_back(e);
    return e.answer != 0;
}

void SendKeyEvent(std::uint8_t virtualKey, std::uint32_t flags) {
    UiEvent e{UiCall::KeyEvent};
    e.key = virtualKey;
    e.flags = flags;
    State().record.push_back(e);
}

void EnableMenuEntry(std::uintptr_t menu, std::uint16_t commandId, unsigned state) {
    UiEvent e{UiCall::EnableMenu};
    e.menu = menu;
    e.id = commandId;
    e.flags = state;
    State().record.push_back(e);
}

// A scripted nullopt is consumed and means Cancel. On Cancel, `path` is left unchanged and the
// event keeps answer 0 and no text.
bool BrowseForFolder(std::uintptr_t owner, std::string& path) {
    auto& s = State();
    UiEvent e{UiCall::BrowseFolder};
    e.window = owner;
    std::optional<std::string> chosen;
    if (!s.folders.empty()) {
        chosen = s.folders.front();
        s.folders.pop_front();
    } else if (s.askOnTerminal && isatty(STDIN_FILENO)) {
        std::cerr << "Folder (empty to cancel): " << std::flush;
        std::string line;
        // The terminal speaks UTF-8; paths travel in the native character set.
        if (std::getline(std::cin, line) && !line.empty()) chosen = text::Utf8ToCp1252(line);
    }
    if (chosen) {
        path = *chosen;
        e.text = *chosen;
        e.answer = 1;
    }
    s.record.push_back(e);
    return chosen.has_value();
}

void OpenHelpContents(std::uintptr_t owner) {
    UiEvent e{UiCall::Help};
    e.window = owner;
    State().record.push_back(e);
}

// std::_Exit runs no atexit handlers or static destructors and does not flush stdio, hence the
// flush of every C stream first.
void EndProcess(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace platform
