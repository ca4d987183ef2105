/*
 * Implements the platform file layer on Win32 with the ANSI code-page API: looking up and listing
 * entries, making folders, writing text files that count and hash what they write, moving,
 * removing, reading back and flushing files, and converting names between the code page and UTF-8.
 * Failures become the platform's errno-like codes, or the system's message text through ErrorText.
 * A TextFile must be opened with Open or Create before its writes succeed, and each open resets
 * its count and hash. LockFile holds an unshared, delete-on-close file as a cross-process lock for
 * as long as the object holds its handle.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/TextMode.h"

namespace platform {

namespace {
HANDLE AsHandle(void* h) { return static_cast<HANDLE>(h); }

// A find-first that failed because nothing has that name, or nothing can have it, rather than
// because looking failed.
bool NamesNothing(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_NO_MORE_FILES:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE: return true;
        default: return false;
    }
}

// The system's text for an error code, without its line end.
std::string ErrorText(DWORD error) {
    // FormatMessageA returns 0 on failure, which leaves the text empty and falls back to "error
    // N". Trailing line ends, spaces and periods are trimmed, so "Access is denied.\r\n" becomes
    // "Access is denied".
    char buffer[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                   buffer, sizeof buffer, nullptr);
    std::string text(buffer, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(error) : text;
}
}  // namespace

// Reports only whether something matches: the handle is closed at once, so for a wildcard the
// attributes are those of the first match. found and failed both false means nothing has that
// name.
FindResult FindFirstEntry(const std::string& path) {
    FindResult result;
    WIN32_FIND_DATAA data{};
    const HANDLE find = FindFirstFileA(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        result.failed = !NamesNothing(error);
        if (result.failed) result.reason = ErrorText(error);
        return result;
    }
    FindClose(find);
    result.found = true;
    result.attributes = data.dwFileAttributes;
    return result;
}

bool ListFolder(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAA data{};
    // A missing or impossible folder returns true with no names; any other failure to open returns
    // false.
    const HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return NamesNothing(GetLastError());  // no folder: it holds nothing
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &data));
    // FindNextFileA stopped either at the end or on an error. Only the end makes the list
    // complete; otherwise `names` holds what was read before the error.
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return complete;
}

int MakeDirectory(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return 0;
    // Maps the Win32 error to the platform's errno-like codes; any error not listed becomes
    // EINVAL_.
    switch (GetLastError()) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST_;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND: return ENOENT_;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT: return EACCES_;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC_;
        default: return EINVAL_;
    }
}

TextFile::~TextFile() { Close(); }

// Open replaces any existing file with an empty one, while Create fails if the path exists.
bool TextFile::Open(const std::string& path) { return OpenWith(path, CREATE_ALWAYS); }

bool TextFile::Create(const std::string& path) { return OpenWith(path, CREATE_NEW); }

bool TextFile::OpenWith(const std::string& path, int how) {
    // Closes a file still open, so one TextFile can be reused. The fresh Sha256 makes the digest
    // cover only what this open writes. Others may read the file while it is open but not write to
    // it.
    Close();
    written_ = 0;
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, static_cast<DWORD>(how),
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    hash_.emplace();
    return true;
}

bool TextFile::Write(const std::string& text) { return WriteStored(ToTextMode(text)); }

bool TextFile::WriteBytes(const std::string& bytes) { return WriteStored(bytes); }

bool TextFile::WriteBytes(const void* data, std::size_t size) {
    return WriteStored(static_cast<const char*>(data), size);
}

bool TextFile::WriteStored(const std::string& out) { return WriteStored(out.data(), out.size()); }

bool TextFile::WriteStored(const char* data, std::size_t size) {
    if (!handle_) return false;
    std::size_t done = 0;
    while (done < size) {
        DWORD n = 0;
        // At most 1 MiB goes to each WriteFile, so the count fits a DWORD; 2.5 MiB goes as 1 MiB,
        // 1 MiB and 0.5 MiB. A failed or empty write ends the loop early.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
        if (!WriteFile(AsHandle(handle_), data + done, chunk, &n, nullptr) || n == 0) break;
        done += n;
    }
    // Only the bytes WriteFile reported as written are hashed and counted, so after a short write
    // the digest and written_ describe exactly those bytes.
    if (hash_) hash_->Update(data, done);
    written_ += done;
    return done == size;
}

bool TextFile::Flush() { return handle_ && FlushFileBuffers(AsHandle(handle_)) != FALSE; }

bool TextFile::SetModificationTime(const LocalTime& when) {
    if (!handle_) return false;
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(when.year);
    local.wMonth = static_cast<WORD>(when.month);
    local.wDay = static_cast<WORD>(when.day);
    local.wHour = static_cast<WORD>(when.hour);
    local.wMinute = static_cast<WORD>(when.minute);
    local.wSecond = static_cast<WORD>(when.second);
    SYSTEMTIME utc{};
    FILETIME ft{};
    // The local time is read in the current time zone (nullptr) and set only as the last-write
    // time; creation and access times stay as they are.
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &ft)) return false;
    // A time set on a handle stays: writing or closing through it does not move it again.
    return SetFileTime(AsHandle(handle_), nullptr, nullptr, &ft) != FALSE;
}

bool TextFile::Close() {
    // handle_ is cleared before closing, so a second Close returns true; written_ and hash_ are
    // kept.
    if (!handle_) return true;
    const HANDLE h = AsHandle(handle_);
    handle_ = nullptr;
    return CloseHandle(h) != FALSE;
}

bool MoveFileOver(const std::string& from, const std::string& to) {
    // Replaces an existing target. Write-through makes the call return only once the move is on
    // disk.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

LockFile::~LockFile() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));  // deleted on close
}

bool LockFile::Acquire(const std::string& path, unsigned waitMs) {
    // If this object already holds a lock, the call fails rather than taking a second one.
    if (handle_) return false;
    const DWORD start = GetTickCount();
    for (;;) {
        // Shared with no one: a second opener fails until it is closed, when it is deleted.
        const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            path_ = path;
            return true;
        }
        const DWORD error = GetLastError();
        // Only a file that another holder keeps open (sharing violation or access denied) is
        // waited for, with a retry every 10 ms; any other error fails at once. The unsigned tick
        // difference stays correct across the counter wrapping, and a waitMs of 0 means a single
        // try.
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || GetTickCount() - start >= waitMs)
            return false;
        Sleep(10);
    }
}

int MoveFileNew(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING, an existing target fails as EEXIST_, unlike MoveFileOver.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    switch (GetLastError()) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST_;
        case ERROR_ACCESS_DENIED: return EACCES_;
        case ERROR_DISK_FULL: return ENOSPC_;
        default: return EINVAL_;
    }
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

std::optional<std::uint64_t> FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    // For example, high 1 and low 5 give 4294967301 bytes.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool ReadFileBytes(const std::string& path, std::string& content, std::string* reason) {
    content.clear();
    // Shares both reading and writing, so a file another process holds open for writing can still
    // be read. On a read error, `content` keeps the bytes read before it.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (reason) *reason = ErrorText(GetLastError());
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            if (reason) *reason = ErrorText(GetLastError());
            ok = false;
            break;
        }
        if (n == 0) break;
        content.append(buffer, n);
    }
    CloseHandle(h);
    return ok;
}

std::optional<FileDigest> ReadBack(const std::string& path) {
    // The entry itself, never what a link or junction leads to.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    // Only a regular disk file is hashed. A folder, link, junction, pipe or device yields nullopt,
    // as does any failed read.
    bool whole = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                 (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    FileDigest digest;
    Sha256 hash;
    std::vector<char> buffer(1 << 16);
    while (whole) {
        DWORD n = 0;
        if (!ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) whole = false;
        if (!whole || n == 0) break;
        hash.Update(buffer.data(), n);
        digest.size += n;
    }
    CloseHandle(h);
    if (!whole) return std::nullopt;
    digest.sha256 = hash.Final();
    return digest;
}

bool FlushToDisk(const std::vector<std::string>& files, const std::vector<std::string>&) {
    for (const std::string& file : files) {
        // FlushFileBuffers needs write access, hence GENERIC_WRITE on a file that is only being
        // reopened. The first file that cannot be opened or flushed ends the loop with false.
        const HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool flushed = FlushFileBuffers(h) != FALSE;
        CloseHandle(h);
        if (!flushed) return false;
    }
    return true;
}

namespace {
// Converts through UTF-16, and each MultiByteToWideChar or WideCharToMultiByte pair first measures
// and then fills. Empty input or a failed conversion gives an empty string.
std::string Converted(const std::string& text, UINT from, UINT to, DWORD toFlags) {
    if (text.empty()) return {};
    const int units = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    const int bytes = WideCharToMultiByte(to, toFlags, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(to, toFlags, wide.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}
}  // namespace

std::string NativeNameToUtf8(const std::string& native) { return Converted(native, CP_ACP, CP_UTF8, 0); }
// Uses the same conversion as for a single name.
std::string NativePathToStoredUtf8(const std::string& native) { return NativeNameToUtf8(native); }
// No best fit: a letter the code page lacks is "?", never a look-alike that names another file.
std::string Utf8ToNativeName(const std::string& utf8) {
    return Converted(utf8, CP_UTF8, CP_ACP, WC_NO_BEST_FIT_CHARS);
}

}  // namespace platform
