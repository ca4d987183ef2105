// Turning formula results and attachment names into names the file system accepts.
#pragma once

#include <optional>
#include <string>

namespace stowline {

// The characters no file or folder name may hold, in this order.
inline constexpr const char* kInvalidFileNameChars = "\\/:*?\"<>|";
inline constexpr char kReplacementChar = '~';

// A cleaned copy of `text` for use as one file or folder name, byte by byte: every byte of
// `set`, every control byte and every byte from 0x80 up becomes '~'; leading and trailing
// blanks are removed.
std::string ReplaceInvalidChars(const std::string& text, const std::string& set);

// `name` as a name Windows keeps for a file or folder of its own: a name made only of dots
// (".", "..") would name the folder itself or its parent and gets a '~' for each dot; a device
// name (CON, nul.txt, COM1, ...) gets a '~' in front. Any other name is returned as it is.
std::string GuardSpecialName(std::string name);

// Cleans an attachment file name in place, keeping non-ASCII letters: characters of the
// invalid set and control characters become '~', trailing blanks are cut, each leading blank
// becomes '~', a name made only of dots becomes as many '~', and a device name (CON, nul.txt,
// COM1, ...) gets a '~' in front. A name that would come out
// empty is left as it was.
void MakeValidFileName(std::string& text);

// `name` cut to at most `limit` bytes, its extension (up to 16 bytes after the last dot) kept:
// for a name the file system refuses for its length. A name that fits is returned as it is.
std::string ShortenedName(const std::string& name, std::size_t limit);

// The `number`th name tried for `path` where an existing file must not be replaced: the path
// itself for 1, else "name (2).ext", "name (3).ext", ... The number goes before the extension of
// the last component; a name without one (or whose only dot leads it) gets it at its end.
std::string NumberedPath(const std::string& path, unsigned long number);

}  // namespace stowline
