// The add-in's only door to the operating system. Two implementations are chosen at
// build time: win32/ (the real Win32 API) and posix/ (Linux with Windows semantics).
// Paths are Windows paths with backslash separators, in the native 8-bit character set.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// ---- message boxes (flags and results are the Win32 values) ----
enum : unsigned {
    MB_OK_ = 0x00,
    MB_OKCANCEL_ = 0x01,
    MB_ICONSTOP_ = 0x10,
    MB_ICONQUESTION_ = 0x20,
    MB_ICONEXCLAMATION_ = 0x30,
};
enum : int { IDOK_ = 1, IDCANCEL_ = 2 };

// Shows a modal message box owned by `owner` (0: none) and returns the button pressed.
int ShowMessageBox(const std::string& text, const std::string& title, unsigned flags, std::uintptr_t owner = 0);

// ---- the client's main window and key events ----
std::uintptr_t FindTopWindow(const std::string& className);  // 0 when none
bool BringToForeground(std::uintptr_t window);
// The window that has the foreground now (GetForegroundWindow); 0 when none.
std::uintptr_t ForegroundWindow();
// Sends the client's window WM_ADDIN_REFRESH (WM_USER + 400), the documented way for a menu add-in
// to have the client refresh its current view. False when the window did not take it.
bool SendAddinRefresh(std::uintptr_t window);
void SendKeyEvent(std::uint8_t virtualKey, std::uint32_t flags);  // flags: 2 = key up
enum : std::uint32_t { KEYEVENTF_KEYUP_ = 2 };

// ---- menus ----
enum : unsigned { MF_ENABLED_ = 0, MF_GRAYED_ = 1 };
void EnableMenuEntry(std::uintptr_t menu, std::uint16_t commandId, unsigned state);

// ---- registry ----
enum class RegistryRoot { CurrentUser, LocalMachine };
// Reads a string value asking only for read access; "" on any failure or when the value
// does not fit `bufferSize` bytes (terminator included).
std::string ReadRegistryString(RegistryRoot root, const std::string& key, const std::string& value,
                               std::size_t bufferSize = 255);

// ---- profile-string (INI) files, as GetPrivateProfileStringA/WritePrivateProfileStringA ----
// Returns what the Windows call would copy into a buffer of `bufferSize` characters.
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                             std::size_t bufferSize, const std::string& file);
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& file);

// ---- file system ----
enum : std::uint32_t { FILE_ATTRIBUTE_DIRECTORY_ = 0x10, FILE_ATTRIBUTE_REPARSE_POINT_ = 0x400 };
struct FindResult {
    bool found = false;
    std::uint32_t attributes = 0;
    // The search itself failed (a disk or network error, access refused): whether the entry
    // exists is not known. `found` is false then, but the name must not be taken for free.
    bool failed = false;
    std::string reason;  // when `failed`: the operating system's text for the error
};
// A find-first on the unchanged path (wildcards allowed): names the entry itself, a link
// (FILE_ATTRIBUTE_REPARSE_POINT_) as the link, even one that leads nowhere.
FindResult FindFirstEntry(const std::string& path);

// The names of every entry of the folder `path` (links among them; not "." and ".."), in one
// read of the folder, as FindFirstEntry would find them one by one. A folder that is not there
// holds none. False when the folder could not be read: which names it holds is not known.
bool ListFolder(const std::string& path, std::vector<std::string>& names);

// A native file or folder name as the characters the file system stores it as (UTF-8), and
// back: Windows reads native names in its ANSI code page; Linux hosts keep them as
// Windows-1252 would. Back, a character the code page lacks becomes "?".
std::string NativeNameToUtf8(const std::string& native);
std::string Utf8ToNativeName(const std::string& utf8);
// A relative native path as the file system stores it, in UTF-8, for a link to it: as
// NativeNameToUtf8, except that a Linux host stores a name too long for it once mapped under a
// shorter name of its own.
std::string NativePathToStoredUtf8(const std::string& native);

// errno-style codes, the same numbers on Windows and Linux.
enum : int { ENOENT_ = 2, EACCES_ = 13, EEXIST_ = 17, EINVAL_ = 22, ENOSPC_ = 28 };
// Creates one directory; returns 0 or an errno-style code (17 = EEXIST).
int MakeDirectory(const std::string& path);

// Broken-down local time, as the add-in's document dates are given.
struct LocalTime {
    int year, month, day, hour, minute, second;
};

// ---- what is on disk ----
// The length and SHA-256 of a file's bytes.
struct FileDigest {
    std::uint64_t size = 0;
    std::array<std::uint8_t, 32> sha256{};
    bool operator==(const FileDigest&) const = default;
};

// SHA-256 over bytes given in pieces: nettle on Linux, Windows' own CNG (bcrypt.dll) there.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Update(const void* data, std::size_t size);
    std::array<std::uint8_t, 32> Final();  // once; the object is spent then

private:
    void* state_;
};

// The regular file `path` read back whole from the disk: its length and SHA-256. None when it is
// not a regular file (a link is not followed, and a folder, a device or a pipe is no such file)
// or cannot be read to its end.
std::optional<FileDigest> ReadBack(const std::string& path);

// Brings what was written to the files `files`, and the names that the folders `folders` hold,
// to stable storage before it returns: the flush a deletion waits for. Linux: one syncfs for
// each file system they lie on, which commits every file and folder written there in one journal
// commit (an fsync of each would commit once for each file). Windows: FlushFileBuffers on each
// file; the names were moved into place with MOVEFILE_WRITE_THROUGH, which returns only once the
// move is on the disk. False when any flush failed: what was written may not be on the disk.
bool FlushToDisk(const std::vector<std::string>& files, const std::vector<std::string>& folders);

// A file opened for writing in text mode: every "\n" is stored as "\r\n".
class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    bool Open(const std::string& path);    // create or truncate
    bool Create(const std::string& path);  // a new file: false when the name is taken
    bool Write(const std::string& text);
    bool WriteBytes(const std::string& bytes);  // stored as they are: pictures and other binary files
    bool WriteBytes(const void* data, std::size_t size);
    // Dates the file once it is written (local time, DST as the platform decides); the
    // modification time only. Through the open file, since its name may be about to change.
    bool SetModificationTime(const LocalTime& when);
    // Brings what was written to stable storage (fsync, FlushFileBuffers).
    bool Flush();
    bool Close();  // false when flushing or closing failed
    bool IsOpen() const { return handle_ != nullptr; }
    std::uint64_t BytesOnDisk() const { return written_; }  // bytes written, CRLF counted
    // The length and SHA-256 of every byte written since it was opened; once, after the last write.
    FileDigest Digest();

private:
    bool OpenWith(const std::string& path, int how);  // the platform's creation mode
    bool WriteStored(const std::string& out);
    bool WriteStored(const char* data, std::size_t size);
    void* handle_ = nullptr;
    std::uint64_t written_ = 0;
    std::optional<Sha256> hash_;
};

// A lock file one process at a time holds, for work two runs must not interleave: taken by
// creating the file `path` and locking it (posix flock; Windows: opened for no one else), and
// removed when let go. A crash lets go of it too: no file left behind stops a later run.
class LockFile {
public:
    LockFile() = default;
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    // Waits up to `waitMs` for the lock; false when another holds it all that time, or the file
    // cannot be made.
    bool Acquire(const std::string& path, unsigned waitMs);

private:
    void* handle_ = nullptr;
    std::string path_;
};

// Moves a file to `to` in one step, replacing a file of that name; false leaves both as they were.
bool MoveFileOver(const std::string& from, const std::string& to);
// Moves `from` to `to` only if nothing is there: 0, EEXIST_ when the name is taken (another
// process may have taken it since it was seen free), another errno-style code on failure.
int MoveFileNew(const std::string& from, const std::string& to);
// Deletes one file.
bool RemoveFile(const std::string& path);

// Size of a file in bytes; none when it cannot be read (or is a folder).
std::optional<std::uint64_t> FileSize(const std::string& path);

// The bytes of a whole file, as stored (no line-end translation). False when it cannot be read,
// with the operating system's text for the error in `reason` when one is given.
bool ReadFileBytes(const std::string& path, std::string& content, std::string* reason = nullptr);

// ---- folder browser, help ----
// Shows the folder browser owned by `owner`; returns true and the chosen path when the
// user picked a file-system folder.
bool BrowseForFolder(std::uintptr_t owner, std::string& path);
void OpenHelpContents(std::uintptr_t owner);

// ---- process ----
[[noreturn]] void EndProcess(int code);

}  // namespace platform
