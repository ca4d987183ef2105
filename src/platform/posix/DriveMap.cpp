#include "platform/posix/DriveMap.h"
#include "platform/Text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::posix {

namespace {
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }

// FNV-1a over the name with ASCII letters folded: Windows finds "A.txt" under "a.txt".
std::uint64_t FoldedNameHash(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(AsciiUpper(c));
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The length of the longest prefix of `utf8` of at most `limit` bytes that ends between two
// characters.
std::size_t CharacterPrefix(std::string_view utf8, std::size_t limit) {
    if (utf8.size() <= limit) return utf8.size();
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return end;
}
}  // namespace

std::string HostName(std::string_view nativeName) {
    std::string host = text::Cp1252ToUtf8(nativeName);
    if (host.size() <= kHostNameMax) return host;
    // The extension as the add-in keeps it when it shortens a native name: a short one.
    const std::size_t dot = nativeName.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0 && nativeName.size() - dot <= 17;
    const std::string extension = hasExtension ? text::Cp1252ToUtf8(nativeName.substr(dot)) : std::string();
    const std::string stem = hasExtension ? text::Cp1252ToUtf8(nativeName.substr(0, dot)) : host;
    char mark[20];
    std::snprintf(mark, sizeof mark, "~%016llx", static_cast<unsigned long long>(FoldedNameHash(nativeName)));
    const std::size_t room = kHostNameMax - extension.size() - std::strlen(mark);
    return stem.substr(0, CharacterPrefix(stem, room)) + mark + extension;
}

std::string EnvironmentDriveRoot(char drive) {
    drive = AsciiUpper(drive);
    if (!IsDriveLetter(drive)) return {};
    const std::string var = std::string("STOWLINE_DRIVE_") + drive;
    if (const char* value = std::getenv(var.c_str()); value && *value) {
        std::string root = value;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        return root;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return std::string(home) + "/.local/share/stowline/drive_" + static_cast<char>(drive - 'A' + 'a');
}

HostPath MapToHostPath(std::string_view windowsPath, const DriveRoots& roots, bool allowWildcards) {
    HostPath host;
    host.parsed = winpath::ParseWindowsPath(windowsPath, allowWildcards);
    host.error = host.parsed.error;
    if (host.error != winpath::PathError::None) return host;
    if (host.parsed.drive) {
        host.root = roots ? roots(host.parsed.drive) : std::string();
        if (host.root.empty()) {
            host.error = winpath::PathError::Unsupported;
            return host;
        }
    } else if (host.parsed.rooted) {
        host.root = "/";
    }
    for (const auto& c : host.parsed.components) host.components.push_back(HostName(c));
    host.path = host.root;
    for (const auto& c : host.components) {
        if (!host.path.empty() && host.path.back() != '/') host.path += '/';
        host.path += c;
    }
    if (host.path.empty()) host.path = ".";
    return host;
}

}  // namespace platform::posix
