#include "StandIn.h"

#include <windows.h>

namespace host {
namespace {

// Bound by name at run time from the nnotes.dll beside the host, the same module the add-in
// imports from. Types as the stand-in declares them: STATUS 16 bits, handles and note IDs 32.
using LoadFn = std::uint16_t(__stdcall*)(const char*, const char*);
using HandleFn = std::uint32_t(__stdcall*)(const char*);
using TableFn = std::uint32_t(__stdcall*)(const std::uint32_t*, std::uint32_t);
using ReleaseFn = void(__stdcall*)(std::uint32_t);
using FindFn = std::uint32_t(__stdcall*)(const char*, const char*);
using EntriesFn = std::uint32_t(__stdcall*)(const char*, std::uint32_t, std::uint32_t*, std::uint32_t);
using CleanFn = std::uint32_t(__stdcall*)(char*, std::uint32_t);
using PaceFn = void(__stdcall*)(std::uint32_t);

template <typename F>
F Bind(const char* name) {
    // Each function type F gets its own copy of this static, so LoadLibraryA may run once per
    // type; it returns the same module every time and only raises its reference count.
    static HMODULE notes = LoadLibraryA("nnotes.dll");
    return notes ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(notes, name))) : nullptr;
}

}  // namespace

bool LoadDatabase(const std::string& snapshot, const std::string& dbPath) {
    static auto fn = Bind<LoadFn>("SimLoadSnapshot");
    // A STATUS of 0 counts as success; any other status, or a missing export, gives false.
    return fn && fn(snapshot.c_str(), dbPath.c_str()) == 0;
}

bool SaveDatabase(const std::string& dbPath, const std::string& snapshot) {
    static auto fn = Bind<LoadFn>("SimSaveSnapshot");
    return fn && fn(dbPath.c_str(), snapshot.c_str()) == 0;
}

std::uint32_t ClientDatabase(const std::string& dbPath) {
    static auto fn = Bind<HandleFn>("SimClientDbHandle");
    // An unbound export yields 0, the same value the header gives for an unknown database.
    return fn ? fn(dbPath.c_str()) : 0;
}

std::uint32_t ClientIdTable(const std::vector<std::uint32_t>& noteIds) {
    static auto fn = Bind<TableFn>("SimClientIdTable");
    return fn ? fn(noteIds.data(), static_cast<std::uint32_t>(noteIds.size())) : 0;
}

void ReleaseClientHandle(std::uint32_t handle) {
    static auto fn = Bind<ReleaseFn>("SimReleaseClientHandle");
    if (fn) fn(handle);
}

std::uint32_t FindView(const std::string& dbPath, const std::string& title) {
    static auto fn = Bind<FindFn>("SimFindView");
    return fn ? fn(dbPath.c_str(), title.c_str()) : 0;
}

std::vector<std::uint32_t> ViewEntries(const std::string& dbPath, std::uint32_t view) {
    static auto fn = Bind<EntriesFn>("SimViewEntries");
    if (!fn) return {};
    // Two calls are made. The first, with no buffer, returns the entry count, for example 3; the
    // vector is sized to that, and the second call fills the 3 IDs.
    std::vector<std::uint32_t> ids(fn(dbPath.c_str(), view, nullptr, 0));
    fn(dbPath.c_str(), view, ids.data(), static_cast<std::uint32_t>(ids.size()));
    return ids;
}

void SetNoteOpenPace(unsigned milliseconds) {
    static auto fn = Bind<PaceFn>("SimSetNoteOpenPace");
    if (fn) fn(milliseconds);
}

void LogEventsTo(const std::string& path) {
    static auto fn = Bind<void(__stdcall*)(const char*)>("SimLogEventsTo");
    if (fn) fn(path.c_str());
}

void LogEvent(const std::string& line) {
    static auto fn = Bind<void(__stdcall*)(const char*)>("SimLogEvent");
    if (fn) fn(line.c_str());
}

std::string StandInProblems() {
    static auto fn = Bind<CleanFn>("SimCheckClean");
    // A missing export is returned as problem text rather than an empty string, so a "clean" step
    // cannot pass when the check never ran.
    if (!fn) return "the stand-in's SimCheckClean is missing";
    char buffer[8192] = {};
    // A nonzero return means problems were written into the buffer; zero yields the empty string
    // that stands for clean.
    return fn(buffer, sizeof buffer) ? buffer : "";
}

}  // namespace host
