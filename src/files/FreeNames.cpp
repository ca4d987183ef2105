/*
 * Names are cached per folder: FirstFree lists a folder on first use, Take adds a name only to a
 * folder already read, and Refresh drops and rereads that folder's cache.
 */
#include "files/FreeNames.h"

#include <vector>

#include "platform/Platform.h"

namespace stowline {

namespace {
// `path` split at its last separator into its folder and its name.
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    const auto separator = path.rfind('\\');
    // A bare name is looked for in the current folder, ".".
    if (separator == std::string::npos) return {".", path};
    return {path.substr(0, separator), path.substr(separator + 1)};
}

// Only ASCII letters are folded, so "C:\Mail" and "c:\mail" share one cache entry.
std::string Key(std::string folder) {
    for (char& c : folder)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folder;
}
}  // namespace

TakenNames* FreeNames::Folder(const std::string& folder) {
    const std::string key = Key(folder);
    if (auto it = folders_.find(key); it != folders_.end()) return &it->second;
    std::vector<std::string> names;
    // An unreadable folder is not cached, so the next request tries the listing again.
    if (!platform::ListFolder(folder, names)) return nullptr;
    TakenNames& taken = folders_[key];
    for (const std::string& name : names) taken.Add(name);
    return &taken;
}

std::optional<std::string> FreeNames::FirstFree(const std::string& path) {
    const auto [folder, name] = FolderAndName(path);
    TakenNames* taken = Folder(folder);
    if (!taken) return std::nullopt;
    const std::string free = taken->FirstFree(name);
    // The folder part is kept exactly as given; only the name at its end is swapped.
    return free == name ? path : path.substr(0, path.size() - name.size()) + free;
}

void FreeNames::Take(const std::string& path) {
    const auto [folder, name] = FolderAndName(path);
    // A folder not yet read is left alone: reading it later lists what is there then.
    if (auto it = folders_.find(Key(folder)); it != folders_.end()) it->second.Add(name);
}

void FreeNames::Refresh(const std::string& path) {
    const auto [folder, name] = FolderAndName(path);
    folders_.erase(Key(folder));
    if (TakenNames* taken = Folder(folder)) taken->Add(name);
}

std::optional<std::string> FirstFreePath(const std::string& path) { return FreeNames().FirstFree(path); }

}  // namespace stowline
