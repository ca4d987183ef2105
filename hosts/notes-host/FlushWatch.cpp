#include "FlushWatch.h"

#include <cstring>
#include <string>

#include "StandIn.h"

namespace host {

namespace {

BOOL WINAPI LoggedFlushFileBuffers(HANDLE file) {
    char path[2 * MAX_PATH] = {};
    // The path is read before the flush. The result n is 0 on failure, or at least the buffer size
    // when the path does not fit, so a 600-character path in this 520-byte buffer is logged as
    // "?".
    const DWORD n = GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED);
    const BOOL flushed = FlushFileBuffers(file);
    LogEvent(std::string(flushed ? "flush " : "flush failed ") + (n > 0 && n < sizeof path ? path : "?"));
    // Hands back the real result, so the add-in sees the same outcome it would without the
    // wrapper.
    return flushed;
}

template <typename T>
T* At(HMODULE module, DWORD rva) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

}  // namespace

bool WatchFlushes(HMODULE module) {
    // The import table of the loaded image: for each DLL, the names it imports by
    // (OriginalFirstThunk) beside the addresses the loader bound them to (FirstThunk).
    const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
    const auto* nt = At<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return false;
    bool found = false;
    for (auto* dll = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); dll->Name != 0; ++dll) {
        // Descriptors without OriginalFirstThunk are skipped, since the loader has already
        // overwritten the FirstThunk entries with addresses and no names are left there.
        if (_stricmp(At<char>(module, dll->Name), "kernel32.dll") != 0 || dll->OriginalFirstThunk == 0) continue;
        auto* names = At<IMAGE_THUNK_DATA>(module, dll->OriginalFirstThunk);
        auto* slots = At<IMAGE_THUNK_DATA>(module, dll->FirstThunk);
        // Both arrays advance together: entry i of the names describes slot i.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal has no name to compare, so it is passed over.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "FlushFileBuffers") != 0) continue;
            DWORD protection = 0;
            // The bound slots are normally not writable after loading. The old protection is kept
            // so that the next call can restore it.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&LoggedFlushFileBuffers);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            found = true;
        }
    }
    return found;
}

}  // namespace host
