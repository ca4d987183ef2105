/*
 * Byte-wise helpers make names the file system keeps: two cleaners replace refused bytes with '~'
 * and trim blanks, one guards dot-only and device names, and two derive shortened or numbered
 * names.
 */
#include "files/FileNames.h"

#include <cstring>
#include <optional>

#include "platform/Platform.h"
#include "platform/WindowsPath.h"

namespace stowline {

namespace {
bool InSet(const std::string& set, char c) { return c != '\0' && set.find(c) != std::string::npos; }
}  // namespace

std::string ReplaceInvalidChars(const std::string& text, const std::string& set) {
    std::string out = text;
    for (char& c : out) {
        // Taken as a signed byte, both the control bytes and the bytes from 0x80 up are below 0x20.
        if (InSet(set, c) || static_cast<signed char>(c) < 0x20) c = kReplacementChar;
    }
    // Text that is all blanks, or empty, gives an empty name; otherwise "  a b " keeps "a b".
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

std::string GuardSpecialName(std::string name) {
    if (!name.empty() && name.find_first_not_of('.') == std::string::npos) name.assign(name.size(), kReplacementChar);
    // A file "written" to a device name never reaches the disk.
    if (platform::winpath::IsReservedDeviceName(name)) name.insert(name.begin(), kReplacementChar);
    return name;
}

void MakeValidFileName(std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // Compared unsigned, bytes from 0x80 up are kept here, unlike in ReplaceInvalidChars.
        if (u < 0x20 || InSet(kInvalidFileNameChars, c)) c = kReplacementChar;
    }
    const auto last = out.find_last_not_of(' ');
    out.erase(last == std::string::npos ? 0 : last + 1);
    // Leading blanks become '~' rather than being cut, so "  a" gives "~~a".
    for (char& c : out) {
        if (c != ' ') break;
        c = kReplacementChar;
    }
    out = GuardSpecialName(std::move(out));
    if (!out.empty()) text = out;
}

std::string ShortenedName(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    const std::size_t dot = name.rfind('.');
    // An extension counts only when its dot is not first and at most 16 bytes follow it: with
    // limit 8, "report.final.pdf" keeps ".pdf" and becomes "repo.pdf".
    std::string extension = dot != std::string::npos && dot > 0 && name.size() - dot <= 17 ? name.substr(dot) : "";
    if (extension.size() >= limit) extension.clear();
    std::string stem = name.substr(0, limit - extension.size());
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();  // Windows drops them
    // A stem cut to nothing becomes "~", so the result never begins with the extension's dot.
    return (stem.empty() ? std::string("~") : stem) + extension;
}

std::string NumberedPath(const std::string& path, unsigned long number) {
    if (number <= 1) return path;
    const auto nameStart = path.rfind('\\') == std::string::npos ? 0 : path.rfind('\\') + 1;
    auto dot = path.rfind('.');
    // A dot before the last backslash, or leading the name, means no extension: "C:\a.b\c" with 2
    // gives "C:\a.b\c (2)".
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    return path.substr(0, dot) + " (" + std::to_string(number) + ")" + path.substr(dot);
}

}  // namespace stowline
