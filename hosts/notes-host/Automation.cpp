/*
 * Answers this process's dialogs and message boxes from a script. A worker thread polls for
 * enabled, visible #32770 windows and matches them against the next step by window title. It
 * records each dialog to the transcript and carries out the step's actions, such as dump, read,
 * set, click, pick, menu, snap and press. Steps are taken strictly in order. A dialog that is
 * neither the next step's nor the progress window is dismissed once it has waited kUnexpectedWait.
 * StartAutomation fills the script and starts the worker; StopAutomation joins it and records the
 * steps never reached.
 */
#include "Automation.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "Transcript.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// The limit WaitGone uses when polling for a pressed or dismissed dialog to close.
constexpr auto kStepWait = std::chrono::seconds(20);       // a dialog that never comes
// Counted from when this window became the stranger; a different stranger restarts the count.
constexpr auto kUnexpectedWait = std::chrono::seconds(2);  // before an unscripted one is closed
// How long Snap waits for the ".done" file after writing ".ready".
constexpr auto kSnapWait = std::chrono::seconds(30);
// A run's progress window asks nothing: it is left alone unless a step names it.
constexpr const char* kProgressTitle = "Stowline Archiving";

// Written by StartAutomation before the worker starts, and read by StopAutomation only after the
// join, so one thread touches them at a time.
std::vector<DialogStep> steps;
size_t nextStep = 0;
// Atomic because StopAutomation sets it while the worker's loop reads it.
std::atomic<bool> stopping{false};
std::thread worker;

std::string ClassOf(HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string TextOf(HWND w) {
    const int n = GetWindowTextLengthA(w);
    // One extra byte for the terminator GetWindowTextA writes, then cut to the count it copied,
    // which may be shorter if the text changed meanwhile.
    std::string text(n + 1, '\0');
    text.resize(GetWindowTextA(w, text.data(), n + 1));
    return text;
}

BOOL CALLBACK CollectDialog(HWND w, LPARAM p) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    // Only top-level windows of this process with the dialog class qualify; a dialog disabled
    // beneath a modal box it opened is skipped until the box closes.
    if (pid == GetCurrentProcessId() && ClassOf(w) == "#32770" && IsWindowVisible(w) && IsWindowEnabled(w))
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND w, LPARAM p) {
    // EnumChildWindows visits all descendants, so controls nested inside child windows are
    // collected too.
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
    return TRUE;
}

// The enabled, visible dialogs (class #32770) of this process: those a user could answer now.
std::vector<HWND> ActiveDialogs() {
    std::vector<HWND> found;
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> children;
    EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// Waits until the dialog's thread has handled everything sent or posted to it so far.
void Settle(HWND dialog) {
    DWORD_PTR ignored = 0;
    // Times out after five seconds, so a hung dialog thread cannot stall the worker; the result is
    // ignored.
    SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
}

bool IsMessageBox(HWND dialog) {
    for (HWND c : Children(dialog))
        if (ClassOf(c) == "Static" && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return true;
    return false;
}

// A message box's flags as far as they show: its buttons and its icon.
unsigned MessageBoxFlags(HWND box) {
    bool ok = false, cancel = false;
    unsigned icon = 0;
    for (HWND c : Children(box)) {
        const std::string cls = ClassOf(c);
        if (cls == "Button" && IsWindowVisible(c)) {
            const int id = GetDlgCtrlID(c);
            // Buttons are told apart by control ID, not caption, so the result does not depend on
            // the language of the labels.
            ok |= id == IDOK;
            cancel |= id == IDCANCEL;
        } else if (cls == "Static" && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            const HICON shown = reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0));
            // LoadIcon with no instance returns the shared system icon, so handle equality
            // identifies the standard icon; any other icon leaves 0.
            if (shown == LoadIcon(nullptr, IDI_HAND))
                icon = MB_ICONHAND;
            else if (shown == LoadIcon(nullptr, IDI_QUESTION))
                icon = MB_ICONQUESTION;
            else if (shown == LoadIcon(nullptr, IDI_EXCLAMATION))
                icon = MB_ICONEXCLAMATION;
            else if (shown == LoadIcon(nullptr, IDI_ASTERISK))
                icon = MB_ICONASTERISK;
        }
    }
    // Only MB_OK or MB_OKCANCEL can come out: OK and Cancel with the question icon give
    // MB_ICONQUESTION | MB_OKCANCEL, 0x21.
    return icon | (ok && cancel ? MB_OKCANCEL : MB_OK);
}

std::string MessageBoxText(HWND box) {
    for (HWND c : Children(box))
        if (ClassOf(c) == "Static" && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
            const std::string text = TextOf(c);
            if (!text.empty()) return text;
        }
    return {};
}

std::string ButtonKind(LONG style) {
    // Only the type bits are compared; both radio styles read "radio", and unlisted types read
    // "button".
    switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON: return "push";
        case BS_DEFPUSHBUTTON: return "default-push";
        case BS_CHECKBOX: return "check";
        case BS_AUTOCHECKBOX: return "auto-check";
        case BS_GROUPBOX: return "group";
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return "radio";
        default: return "button";
    }
}

// The innermost group box of the dialog whose frame holds the control.
std::string GroupOf(HWND dialog, HWND control) {
    RECT rc;
    GetWindowRect(control, &rc);
    std::string group;
    // Starting at LONG_MAX lets the first enclosing group win; any smaller one replaces it. A
    // control in a 100x50 group inside a 300x200 group gets the inner one (5000 < 60000).
    LONG smallest = LONG_MAX;
    for (HWND c : Children(dialog)) {
        if (c == control || ClassOf(c) != "Button" || (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX)
            continue;
        RECT g;
        GetWindowRect(c, &g);
        const LONG area = (g.right - g.left) * (g.bottom - g.top);
        // Screen rectangles, edges inclusive: a control touching the group's frame still counts as
        // inside.
        if (rc.left >= g.left && rc.right <= g.right && rc.top >= g.top && rc.bottom <= g.bottom && area < smallest) {
            smallest = area;
            group = TextOf(c);
        }
    }
    return group;
}

void RecordMenu(HMENU menu, const std::string& prefix) {
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[128] = {};
        // By position; text longer than 127 characters is cut.
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(menu, i)) {
            // Submenus get no ID line; their items carry the path, such as "File > Open".
            RecordMenu(sub, prefix + text + " > ");
        } else {
            Record("  menu " + Quote(prefix + text) + " id " + std::to_string(GetMenuItemID(menu, i)));
        }
    }
}

void Dump(HWND dialog) {
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(dialog, GWL_EXSTYLE);
    Record(std::string("  frame") + ((style & WS_SYSMENU) ? " system-menu" : " no-system-menu") +
           ((style & WS_CAPTION) == WS_CAPTION ? " caption" : "") +
           ((exStyle & WS_EX_DLGMODALFRAME) ? " modal-frame" : "") +
           ((exStyle & WS_EX_APPWINDOW) ? " app-window" : ""));
    if (HMENU menu = GetMenu(dialog)) RecordMenu(menu, "");
    for (HWND c : Children(dialog)) {
        const std::string cls = ClassOf(c);
        const LONG cs = GetWindowLongA(c, GWL_STYLE);
        // The low word only, so a control created with ID -1 prints as 65535.
        std::string line = "  control " + std::to_string(GetDlgCtrlID(c) & 0xFFFF) + " ";
        if (cls == "Button") {
            line += ButtonKind(cs);
        } else if (cls == "Edit") {
            line += std::string("edit") + ((cs & ES_AUTOHSCROLL) ? " autoscroll" : "") +
                    // The dialog manager turns an edit's WS_BORDER into a sunken client edge.
                    ((cs & WS_BORDER) || (GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? " border" : "");
        } else {
            line += cls == "Static" ? "static" : cls;
        }
        line += " " + Quote(TextOf(c));
        line += IsWindowVisible(c) ? " visible" : " hidden";
        if (cls == "Button" && ((cs & BS_TYPEMASK) == BS_AUTOCHECKBOX || (cs & BS_TYPEMASK) == BS_CHECKBOX))
            line += SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? " checked" : " unchecked";
        // A group box is never placed inside an enclosing group.
        if (cls != "Button" || (cs & BS_TYPEMASK) != BS_GROUPBOX) {
            const std::string group = GroupOf(dialog, c);
            if (!group.empty()) line += " in " + Quote(group);
        }
        Record(line);
    }
}

HWND ButtonNamed(HWND dialog, const std::string& name) {
    // Any name other than OK or Cancel goes to std::stoi, which throws unless the name starts with
    // a number.
    if (name == "OK") return GetDlgItem(dialog, IDOK);
    if (name == "Cancel") return GetDlgItem(dialog, IDCANCEL);
    return GetDlgItem(dialog, std::stoi(name));
}

std::string ButtonLabel(int id) {
    switch (id) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        default: return std::to_string(id);
    }
}

// Clicks without waiting for the handler: it may open a modal box of its own.
void Click(HWND button) { SendNotifyMessageA(button, BM_CLICK, 0, 0); }

bool WaitGone(HWND dialog) {
    const auto until = Clock::now() + kStepWait;
    while (Clock::now() < until) {
        // Gone, hidden or disabled all count, since each takes the dialog out of the user's reach.
        if (!IsWindow(dialog) || !IsWindowVisible(dialog) || !IsWindowEnabled(dialog)) return true;
        Sleep(20);
    }
    return false;
}

void Snap(const std::string& name) {
    { std::ofstream ready(name + ".ready"); }
    const auto until = Clock::now() + kSnapWait;
    while (Clock::now() < until) {
        if (GetFileAttributesA((name + ".done").c_str()) != INVALID_FILE_ATTRIBUTES) {
            Record("  snapshot " + name);
            return;
        }
        Sleep(50);
    }
    // After kSnapWait the run goes on; the missing snapshot is only recorded.
    Record("  snapshot " + name + " not taken");
}

// Boxes and dialogs are owned by the client's window, or by a dialog it owns, so that each is
// modal to the client; anything else is said.
std::string OwnerNote(HWND dialog) {
    // The client is found by its window class; walking the owner chain accepts a box owned through
    // any depth of dialogs the client owns.
    const HWND client = FindWindowA("NOTES", nullptr);
    const HWND owner = GetWindow(dialog, GW_OWNER);
    for (HWND w = owner; w; w = GetWindow(w, GW_OWNER))
        if (w == client) return "";
    return owner ? " (owned by " + Quote(TextOf(owner)) + ")" : " (no owner)";
}

void RecordOpened(HWND dialog) {
    if (IsMessageBox(dialog)) {
        Record("box " + Quote(TextOf(dialog)) + " flags " + Hex(MessageBoxFlags(dialog)) + " " +
               Quote(MessageBoxText(dialog)) + OwnerNote(dialog));
    } else {
        Record("dialog " + Quote(TextOf(dialog)) + OwnerNote(dialog));
    }
}

void Run(HWND dialog, const DialogStep& step) {
    RecordOpened(dialog);
    for (const Tokens& action : step.actions) {
        // The first token is the verb; a known verb with the wrong number of tokens falls through
        // to "unknown action".
        const std::string& verb = action[0];
        if (verb == "dump") {
            Settle(dialog);
            Dump(dialog);
        } else if (verb == "read" && action.size() == 2) {
            Settle(dialog);
            // Read after settling, so text the dialog's own handlers set is seen.
            Record("  read " + action[1] + " " + Quote(TextOf(GetDlgItem(dialog, std::stoi(action[1])))));
        } else if (verb == "set" && action.size() == 3) {
            SetDlgItemTextA(dialog, std::stoi(action[1]), action[2].c_str());
            Record("  set " + action[1] + " " + Quote(action[2]));
        } else if (verb == "click" && action.size() == 2) {
            Click(ButtonNamed(dialog, action[1]));
            Settle(dialog);
            Record("  click " + action[1]);
        } else if ((verb == "pick" || verb == "menu") && action.size() == 2) {
            // To the client's window, whose thread gets it when it next takes its messages.
            // A pick is posted: the add-in may answer it with a box, which this thread must
            // then answer. The menu is sent, so that its states are recorded before what follows.
            Record("  " + verb + " " + action[1]);
            const HWND client = FindWindowA("NOTES", nullptr);
            // Base 0 accepts "0x" hex as well as decimal.
            const auto n = static_cast<WPARAM>(std::stoul(action[1], nullptr, 0));
            DWORD_PTR ignored = 0;
            if (verb == "pick")
                PostMessageA(client, WM_APP + 1, n, 0);
            else
                SendMessageTimeoutA(client, WM_APP + 2, n, 0, SMTO_NORMAL, 10000, &ignored);
        } else if (verb == "snap" && action.size() == 2) {
            Settle(dialog);
            Snap(action[1]);
        } else if (verb == "press" && action.size() == 2) {
            HWND button = ButtonNamed(dialog, action[1]);
            // When no such button exists, the requested name is recorded and the dialog is sent
            // WM_CLOSE instead.
            Record("  press " + (button ? ButtonLabel(GetDlgCtrlID(button)) : action[1] + " (no such button)"));
            if (button)
                Click(button);
            else
                PostMessageA(dialog, WM_CLOSE, 0, 0);
            if (!WaitGone(dialog)) Record("  still open after the press");
            // A press ends the step; any actions listed after it are not run.
            return;
        } else {
            Record("  unknown action " + verb);
        }
    }
    // A step without a press leaves the dialog to the next step of the same title.
}

// A dialog the script did not ask for: recorded and dismissed so the run cannot hang.
void Dismiss(HWND dialog) {
    Record("unexpected:");
    RecordOpened(dialog);
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    // Cancel is preferred when visible, so an unexpected question is declined; otherwise OK, and
    // with neither button WM_CLOSE.
    HWND button = cancel && IsWindowVisible(cancel) ? cancel : GetDlgItem(dialog, IDOK);
    Record("  press " + ButtonLabel(button ? GetDlgCtrlID(button) : 0));
    if (button)
        Click(button);
    else
        PostMessageA(dialog, WM_CLOSE, 0, 0);
    // The result is ignored: a box that stays is found again and, after the wait, dismissed again.
    WaitGone(dialog);
}

void Work() {
    std::set<HWND> handled;  // dialogs left open by a step without a press
    auto waitingSince = Clock::now();
    HWND lastStranger = nullptr;
    while (!stopping) {
        const auto dialogs = ActiveDialogs();
        HWND match = nullptr, stranger = nullptr;
        for (HWND d : dialogs) {
            // Title is checked before handled, so a dialog left open by an earlier step can match
            // a later step of the same title. With several candidates, the last one enumerated is
            // taken.
            if (nextStep < steps.size() && TextOf(d) == steps[nextStep].title)
                match = d;
            else if (!handled.count(d) && TextOf(d) != kProgressTitle)
                stranger = d;
        }
        if (match) {
            // nextStep advances before the step runs, so each step is used once even if its dialog
            // stays open.
            const DialogStep& step = steps[nextStep++];
            Run(match, step);
            // Kept in handled only if the step left it open and enabled, so it is not treated as a
            // stranger.
            if (IsWindow(match) && IsWindowEnabled(match)) handled.insert(match);
            waitingSince = Clock::now();
            continue;
        }
        // The wait restarts whenever a different stranger, or none, is found, so each stranger
        // gets the full kUnexpectedWait from its own first sighting.
        if (stranger != lastStranger) {
            lastStranger = stranger;
            waitingSince = Clock::now();
        }
        if (stranger && Clock::now() - waitingSince > kUnexpectedWait) {
            Dismiss(stranger);
            // Cleared, so even the same handle seen again starts a fresh wait.
            lastStranger = nullptr;
        }
        Sleep(30);
    }
}

}  // namespace

void StartAutomation(const std::vector<DialogStep>& script) {
    // The script and position are reset before the thread starts, so the worker sees them without
    // locking.
    steps = script;
    nextStep = 0;
    stopping = false;
    worker = std::thread(Work);
}

bool StopAutomation() {
    stopping = true;
    // Joined first, so the step list is no longer read by the worker when it is checked.
    if (worker.joinable()) worker.join();
    for (size_t i = nextStep; i < steps.size(); ++i) Record("dialog never shown: " + Quote(steps[i].title));
    // True only if every step met its dialog.
    return nextStep == steps.size();
}

}  // namespace host
