// Files and directories with Windows' semantics on the Linux file system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/TextMode.h"
#include "platform/posix/FileOps.h"
#include "platform/posix/FileText.h"
#include "platform/posix/HostPath.h"

namespace platform {

namespace {

// Only two values come out: the directory attribute, or the normal-file value for anything else
// the stat describes.
std::uint32_t AttributesOf(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY_ : 0x80u;  // FILE_ATTRIBUTE_NORMAL
}

// A symbolic link is an entry of its own, as FindFirstFile reports one: whatever it leads to,
// even nothing. (Looked at directly: the link is what matters, not the seam's view of files.)
bool IsLink(const std::string& hostPath) {
    struct stat st {};
    return ::lstat(hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string Parent(const posix::HostPath& host) {
    if (host.components.size() <= 1) return host.root.empty() ? "." : host.root;
    const auto slash = host.path.rfind('/');
    return slash == 0 ? "/" : host.path.substr(0, slash);
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// A failed stat or opendir that says the entry is not there, rather than that looking failed.
bool IsAbsent(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG; }

int* Fd(void* handle) { return static_cast<int*>(handle); }

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Rejects what mktime would otherwise normalize silently, such as 31 April turning into 1 May.
// Each field must lie in its calendar range, with February's length taken from IsLeap: 2000 is a
// leap year, 1900 is not.
bool IsValidLocalTime(const LocalTime& t) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12) return false;
    const int inMonth = days[t.month - 1] + (t.month == 2 && IsLeap(t.year) ? 1 : 0);
    return t.day >= 1 && t.day <= inMonth && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
           t.second >= 0 && t.second < 60;
}

}  // namespace

// Reports only whether something matches, and its attributes, never the entry's name. Without
// wildcards the answer comes from what resolution already learned, with a stat only where
// resolution did not make one. With wildcards the parent folder is listed and the first matching
// entry decides. Any failure other than absence sets failed and reason.
FindResult FindFirstEntry(const std::string& path) {
    FindResult result;
    posix::Entry entry;
    const auto host = posix::ResolveHostPath(path, /*allowWildcards=*/true, &entry);
    // FindFirstFileA names the entry itself: a root or a path ending in a separator names none.
    if (host.error != winpath::PathError::None || host.parsed.trailingSeparator || host.parsed.IsRoot()) return result;
    auto& ops = posix::Ops();
    const std::string last = host.components.empty() ? "." : host.components.back();
    if (!HasWildcard(last)) {
        // Resolving looked at the entry, or at a folder that holds no name like it, already.
        const auto link = [&] {
            result.found = true;
            result.failed = false;
            result.attributes = FILE_ATTRIBUTE_REPARSE_POINT_;
            return result;
        };
        // Absent was decided from the folder's name index without a stat; only a link at the name
        // is still looked for.
        if (entry.state == posix::Entry::Absent) return IsLink(host.path) ? link() : result;
        struct stat st = entry.st;
        // Listed (found under another case) and an unknown state need a stat. ENOENT and its kin
        // mean not found, though a dangling link is still reported as an entry of its own.
        if (entry.state != posix::Entry::Present && ops.stat(host.path.c_str(), &st) != 0) {
            const bool absent = IsAbsent(errno);
            result.failed = !absent;
            if (result.failed) result.reason = std::strerror(errno);
            return absent && IsLink(host.path) ? link() : result;
        }
        result.found = true;
        result.attributes = AttributesOf(st) | (IsLink(host.path) ? FILE_ATTRIBUTE_REPARSE_POINT_ : 0);
        return result;
    }
    const std::string dir = Parent(host);
    DIR* d = ops.opendir(dir.c_str());
    if (!d) {
        result.failed = !IsAbsent(errno);
        if (result.failed) result.reason = std::strerror(errno);
        return result;
    }
    // Only directly under a root are "." and ".." skipped; in deeper folders they take part in
    // matching.
    const bool atRoot = host.components.size() == 1 && !host.root.empty();
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (atRoot && (name == "." || name == "..")) continue;  // a root has neither
        // Names from readdir are the host's UTF-8 names, matched against the last component as
        // resolution mapped it.
        if (!winpath::WildcardMatch(last, name)) continue;
        struct stat st {};
        const std::string full = dir == "/" ? "/" + name : dir + "/" + name;
        // stat follows links, so a failure here can mean a link whose target is missing, which
        // still counts as found.
        if (ops.stat(full.c_str(), &st) != 0) {
            if (IsLink(full)) {  // a link that leads nowhere
                result.found = true;
                result.attributes = FILE_ATTRIBUTE_REPARSE_POINT_;
                break;
            }
            if (IsAbsent(errno)) continue;  // gone since it was listed
            result.failed = true;
            result.reason = std::strerror(errno);
            break;
        }
        result.found = true;
        result.attributes = AttributesOf(st) | (IsLink(full) ? FILE_ATTRIBUTE_REPARSE_POINT_ : 0);
        break;
    }
    // Reached on every way out of the loop, including a failed stat, so the listing is always
    // closed.
    ops.closedir(d);
    return result;
}

// Returns whether the list is complete. A path no name can have, or a folder that is not there,
// gives an empty list and true. A folder that cannot be opened for another reason, or a read error
// mid-listing, gives false. Names come back converted from UTF-8 to the native code page.
bool ListFolder(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    const auto host = posix::ResolveHostPath(path);
    if (host.error != winpath::PathError::None) return true;  // a name nothing can have
    DIR* d = posix::Ops().opendir(host.path.empty() ? "." : host.path.c_str());
    if (!d) return IsAbsent(errno);
    // readdir returns null both at the end and on an error, and only an error sets errno, so errno
    // is cleared first.
    errno = 0;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(Utf8ToNativeName(name));
    }
    const bool complete = errno == 0;
    posix::Ops().closedir(d);
    return complete;
}

// Returns 0 or one of the underscore-suffixed codes mapped from the host errno, with anything
// unlisted becoming EINVAL_; a root always exists.
int MakeDirectory(const std::string& path) {
    const auto host = posix::ResolveHostPath(path);
    if (host.error != winpath::PathError::None) return EINVAL_;
    if (host.parsed.IsRoot()) return EEXIST_;
    if (posix::Ops().mkdir(host.path.c_str(), 0777) == 0) {
        // Gives the new folder an index of its own and may remember its path, so the files made in
        // it next skip a listing.
        posix::NoteCreatedDirectory(host.path);
        return 0;
    }
    switch (errno) {
        case EEXIST: return EEXIST_;
        case ENOENT:
        case ENOTDIR: return ENOENT_;
        case EACCES:
        case EPERM:
        case EROFS: return EACCES_;
        case ENOSPC:
        case EDQUOT: return ENOSPC_;
        default: return EINVAL_;
    }
}

TextFile::~TextFile() { Close(); }

bool TextFile::Open(const std::string& path) { return OpenWith(path, O_TRUNC); }

bool TextFile::Create(const std::string& path) { return OpenWith(path, O_EXCL); }

// how is O_TRUNC (open or create, emptying an existing file) or O_EXCL (create only, failing when
// the name is taken). Any file already open is closed first. written_ restarts at zero even when
// the open fails, while the hash restarts only on success.
bool TextFile::OpenWith(const std::string& path, int how) {
    Close();
    written_ = 0;
    const auto host = posix::ResolveHostPath(path);
    if (host.error != winpath::PathError::None || host.parsed.trailingSeparator || host.components.empty())
        return false;
    const int fd = posix::Ops().open(host.path.c_str(), O_WRONLY | O_CREAT | how | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) posix::NoteForeignChange(host.path);  // a name another process took
        return false;
    }
    // Recorded in the folder's index even when the file already existed, since the index counts
    // repeated names.
    posix::NoteCreated(host.path);
    handle_ = new int(fd);
    hash_.emplace();
    return true;
}

bool TextFile::Write(const std::string& text) { return WriteStored(ToTextMode(text)); }

bool TextFile::WriteBytes(const std::string& bytes) { return WriteStored(bytes); }

bool TextFile::WriteBytes(const void* data, std::size_t size) {
    return WriteStored(static_cast<const char*>(data), size);
}

bool TextFile::WriteStored(const std::string& out) { return WriteStored(out.data(), out.size()); }

// Loops because write may store only part of the data: EINTR retries, while zero or another error
// stops. The hash and written_ take only the bytes actually written, so after a partial failure
// they describe what is on disk. Example: of 10 bytes, a full disk lets 4 through, so written_
// rises by 4 and the result is false.
bool TextFile::WriteStored(const char* data, std::size_t size) {
    if (!handle_) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = posix::Ops().write(*Fd(handle_), data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (hash_) hash_->Update(data, done);
    written_ += done;
    return done == size;
}

bool TextFile::Flush() {
    if (!handle_) return false;
    return posix::Ops().fsync(*Fd(handle_)) == 0;
}

bool TextFile::SetModificationTime(const LocalTime& when) {
    if (!handle_ || !IsValidLocalTime(when)) return false;
    std::tm tm{};
    tm.tm_year = when.year - 1900;
    tm.tm_mon = when.month - 1;
    tm.tm_mday = when.day;
    tm.tm_hour = when.hour;
    tm.tm_min = when.minute;
    tm.tm_sec = when.second;
    tm.tm_isdst = -1;  // the zone's rules decide, as on Windows
    // mktime reads the fields as local time; -1 is its failure result.
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    // UTIME_OMIT leaves the access time as it is; only the modification time changes, to whole
    // seconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    return posix::Ops().futimens(*Fd(handle_), times) == 0;
}

// handle_ is cleared before the close, so the object counts as closed even when close reports
// failure, and a second Close returns true.
bool TextFile::Close() {
    if (!handle_) return true;
    int* fd = Fd(handle_);
    handle_ = nullptr;
    const bool ok = posix::Ops().close(*fd) == 0;
    delete fd;
    return ok;
}

bool MoveFileOver(const std::string& from, const std::string& to) {
    const auto source = posix::ResolveHostPath(from);
    const auto target = posix::ResolveHostPath(to);
    if (source.error != winpath::PathError::None || target.error != winpath::PathError::None ||
        source.components.empty() || target.components.empty())
        return false;
    // rename replaces an existing target; MoveFileNew is the variant that refuses to.
    if (posix::Ops().rename(source.path.c_str(), target.path.c_str()) != 0) return false;
    posix::NoteMoved(source.path, target.path);
    return true;
}

LockFile::~LockFile() {
    if (!handle_) return;
    // Removed while still held: a process waiting on it finds the file gone and makes a new one.
    ::unlink(path_.c_str());
    ::close(*Fd(handle_));
    delete Fd(handle_);
}

// Fails at once for an unusable path or when this object already holds a lock. Otherwise it tries
// to open and lock the file every 10 ms until waitMs has passed, at least once even with waitMs 0.
// It calls the host directly rather than through Ops, so injected faults never touch locking.
bool LockFile::Acquire(const std::string& path, unsigned waitMs) {
    const auto host = posix::ResolveHostPath(path);
    if (host.error != winpath::PathError::None || host.components.empty() || handle_) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int fd = ::open(host.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return false;
        // LOCK_NB returns at once when the lock is held; the loop does the waiting.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The file locked must still be the one of that name (its holder removes it).
            struct stat held {}, named {};
            // A waiter can lock a file its holder has just unlinked. Comparing device and inode
            // with what the name now points at rejects that orphan, and the next try opens the new
            // file.
            if (::fstat(fd, &held) == 0 && ::lstat(host.path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                held.st_dev == named.st_dev) {
                handle_ = new int(fd);
                path_ = host.path;
                // What the last holder wrote is seen as it is now.
                posix::ForgetAllFolders();
                return true;
            }
        }
        ::close(fd);
        // The descriptor is closed before any retry, whether the lock was held by another or
        // stale.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Returns 0, EINVAL_ for a path that cannot be used, EEXIST_ when the target is taken, or
// otherwise the host's errno unchanged.
int MoveFileNew(const std::string& from, const std::string& to) {
    const auto source = posix::ResolveHostPath(from);
    const auto target = posix::ResolveHostPath(to);
    if (source.error != winpath::PathError::None || target.error != winpath::PathError::None ||
        source.components.empty() || target.components.empty())
        return EINVAL_;
    if (posix::Ops().renameNew(source.path.c_str(), target.path.c_str()) != 0) {
        if (errno != EEXIST) return errno;
        // Resolution treated the target as free on the strength of the index, so that folder's
        // index is dropped.
        posix::NoteForeignChange(target.path);
        return EEXIST_;
    }
    posix::NoteMoved(source.path, target.path);
    return 0;
}

bool RemoveFile(const std::string& path) {
    const auto host = posix::ResolveHostPath(path);
    if (host.error != winpath::PathError::None || host.components.empty()) return false;
    if (posix::Ops().unlink(host.path.c_str()) != 0) return false;
    posix::NoteRemoved(host.path);
    return true;
}

// Uses what resolution learned to avoid a second stat: Absent answers without one, Present reuses
// its stat, and Listed or unknown stat again. A directory has no size here.
std::optional<std::uint64_t> FileSize(const std::string& path) {
    posix::Entry entry;
    const auto host = posix::ResolveHostPath(path, false, &entry);
    if (host.error != winpath::PathError::None || host.components.empty()) return std::nullopt;
    if (entry.state == posix::Entry::Absent) return std::nullopt;
    struct stat st = entry.st;
    if (entry.state != posix::Entry::Present && posix::Ops().stat(host.path.c_str(), &st) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool ReadFileBytes(const std::string& path, std::string& content, std::string* reason) {
    content.clear();
    const auto host = posix::ResolveHostPath(path);
    if (host.error != winpath::PathError::None || host.parsed.trailingSeparator || host.components.empty()) {
        // A path that can name no file is reported as not found.
        if (reason) *reason = std::strerror(ENOENT);
        return false;
    }
    if (posix::ReadWholeFile(host.path, content)) return true;
    if (reason) *reason = std::strerror(errno);
    return false;
}

std::string NativeNameToUtf8(const std::string& native) { return text::Cp1252ToUtf8(native); }
std::string Utf8ToNativeName(const std::string& utf8) { return text::Utf8ToCp1252(utf8); }

// Size and SHA-256 of what a regular file holds now; nullopt when the path is unusable, the name
// is no regular file, or a read fails. fstat checks the type of the very file that was opened.
std::optional<FileDigest> ReadBack(const std::string& path) {
    const auto host = posix::ResolveHostPath(path);
    if (host.error != winpath::PathError::None || host.components.empty()) return std::nullopt;
    // Not through a link, and never waiting on a pipe that someone put at the name.
    const int fd = posix::Ops().open(host.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    bool whole = posix::Ops().fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    FileDigest digest;
    Sha256 hash;
    // 64 KiB per thread, kept between calls, so reading back many files allocates it once.
    static thread_local std::vector<char> buffer(1 << 16);
    while (whole) {
        const ssize_t n = posix::Ops().read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) whole = false;
        if (n <= 0) break;
        hash.Update(buffer.data(), static_cast<std::size_t>(n));
        digest.size += static_cast<std::uint64_t>(n);
    }
    posix::Ops().close(fd);
    if (!whole) return std::nullopt;
    digest.sha256 = hash.Final();
    return digest;
}

// Flushes by file system rather than by file. Each file's folder is taken from its spelling, the
// spellings are sorted and deduplicated, each is resolved, and syncfs runs once per device.
// Example: files "C:\a\x" and "C:\a\y" plus folder "C:\a" leave one folder to resolve. Any failure
// to resolve, stat, open or sync returns false.
bool FlushToDisk(const std::vector<std::string>& files, const std::vector<std::string>& folders) {
    // The folders to open: those given and those of the files, each resolved once.
    std::vector<std::string> native = folders;
    for (const std::string& file : files) {
        const auto separator = file.find_last_of("\\/");
        // A name without a separator lies in the working folder.
        native.push_back(separator == std::string::npos ? "." : file.substr(0, separator));
    }
    std::sort(native.begin(), native.end());
    native.erase(std::unique(native.begin(), native.end()), native.end());
    std::vector<std::string> hostFolders;
    for (const std::string& folder : native) {
        const auto host = posix::ResolveHostPath(folder);
        if (host.error != winpath::PathError::None) return false;
        hostFolders.push_back(host.path.empty() ? "." : host.path);
    }
    // One commit for each file system: syncfs writes every dirty file and folder of it.
    std::vector<dev_t> flushed;
    for (const std::string& folder : hostFolders) {
        struct stat st {};
        if (posix::Ops().stat(folder.c_str(), &st) != 0) return false;
        // Folders on a device already flushed are skipped, since syncfs covered the whole file
        // system.
        if (std::find(flushed.begin(), flushed.end(), st.st_dev) != flushed.end()) continue;
        const int fd = posix::Ops().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool ok = posix::Ops().syncfs(fd) == 0;
        posix::Ops().close(fd);
        if (!ok) return false;
        flushed.push_back(st.st_dev);
    }
    return true;
}

// Maps each component through HostName and keeps each separator as given, so the path is spelled
// as the host stores it. Example: "a\b.txt" becomes HostName("a"), a backslash, then
// HostName("b.txt").
std::string NativePathToStoredUtf8(const std::string& native) {
    std::string stored;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = native.find_first_of("\\/", start);
        // When no separator follows, end is npos and substr takes the rest.
        stored += posix::HostName(std::string_view(native).substr(start, end - start));
        if (end == std::string::npos) return stored;
        stored += native[end];
        start = end + 1;
    }
}

}  // namespace platform
