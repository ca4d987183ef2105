/*
 * Routes every file call of the posix seam through a counting wrapper that can fail it on demand.
 * Ops() hands out a mutable table first filled with kChecked, whose entries call Fails before
 * making the real call. InjectFileFault records a fault at an absolute call number, and Fails
 * compares each new count against the recorded faults. ResetFileFaults zeroes the counts and drops
 * the faults. Counts and faults live in one shared state, so a fault has to be injected before the
 * calls it targets.
 */
#include "platform/posix/FileOps.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <vector>

namespace platform::posix {

namespace {
// Plain functions with the table's signatures, so that entries can point at them; RealRenameNew
// fails with EEXIST rather than replace an existing target.
int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RealStat(const char* path, struct stat* st) { return ::stat(path, st); }
int RealFstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int RealRenameNew(const char* from, const char* to) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); }

// The counted operations, whose order must match kNames, which gives each the name that
// InjectFileFault and FileCallCounts use. kCreate has no FileOps entry of its own: it is an open
// with O_CREAT.
enum Op {
    kOpen,
    kCreate,
    kWrite,
    kRead,
    kClose,
    kMkdir,
    kStat,
    kFutimens,
    kOpendir,
    kClosedir,
    kRename,
    kUnlink,
    kRenameNew,
    kFsync,
    kSyncfs,
    kFstat,
    kOps
};
constexpr const char* kNames[kOps] = {"open",   "create", "write",     "read",    "close",
                                      "mkdir",  "stat",   "futimens",  "opendir", "closedir",
                                      "rename", "unlink", "renamenew", "fsync",   "syncfs", "fstat"};

// nth is an absolute call number (the count at injection plus the offset asked for), so it only
// ever hits a call made after the injection.
struct Fault {
    Op op;
    unsigned nth;
    int error;
    bool fromThenOn;
};

// Counted by operation (the calls may come from several threads); a handful of faults at most,
// injected by a test before the calls it fails.
struct FaultState {
    std::atomic<unsigned> counts[kOps] = {};
    std::vector<Fault> faults;
} state;

// Counts the call; true, with errno set, when it is to fail.
bool Fails(Op op) {
    // Counts are 1-based and taken before the check, so a failed call is counted too. Example: a
    // fault with nth 7 fails the 7th call, and with fromThenOn every later one as well; the first
    // matching fault sets errno.
    const unsigned n = state.counts[op].fetch_add(1, std::memory_order_relaxed) + 1;
    for (const Fault& f : state.faults) {
        if (f.op == op && (n == f.nth || (f.fromThenOn && n > f.nth))) {
            errno = f.error;
            return true;
        }
    }
    return false;
}

// The real calls behind the fault check.
const FileOps kChecked{
    [](const char* path, int flags, mode_t mode) -> int {
        return Fails((flags & O_CREAT) ? kCreate : kOpen) ? -1 : RealOpen(path, flags, mode);
    },
    [](int fd, const void* data, size_t size) -> ssize_t { return Fails(kWrite) ? -1 : ::write(fd, data, size); },
    [](int fd, void* data, size_t size) -> ssize_t { return Fails(kRead) ? -1 : ::read(fd, data, size); },
    [](int fd) -> int {
        // An injected close failure still releases the descriptor, then restores the injected
        // errno that the real close may have overwritten.
        if (!Fails(kClose)) return ::close(fd);
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    },
    [](const char* path, mode_t mode) -> int { return Fails(kMkdir) ? -1 : ::mkdir(path, mode); },
    [](const char* path, struct stat* st) -> int { return Fails(kStat) ? -1 : RealStat(path, st); },
    [](int fd, const struct timespec times[2]) -> int { return Fails(kFutimens) ? -1 : ::futimens(fd, times); },
    [](const char* path) -> DIR* { return Fails(kOpendir) ? nullptr : ::opendir(path); },
    [](DIR* dir) -> int {
        if (!Fails(kClosedir)) return ::closedir(dir);
        const int error = errno;
        ::closedir(dir);
        errno = error;
        return -1;
    },
    [](const char* from, const char* to) -> int { return Fails(kRename) ? -1 : ::rename(from, to); },
    [](const char* path) -> int { return Fails(kUnlink) ? -1 : ::unlink(path); },
    [](const char* from, const char* to) -> int { return Fails(kRenameNew) ? -1 : RealRenameNew(from, to); },
    [](int fd) -> int { return Fails(kFsync) ? -1 : ::fsync(fd); },
    [](int fd) -> int { return Fails(kSyncfs) ? -1 : ::syncfs(fd); },
    [](int fd, struct stat* st) -> int { return Fails(kFstat) ? -1 : RealFstat(fd, st); },
};
}  // namespace

const FileOps& RealFileOps() {
    static const FileOps real{RealOpen,  ::write,    ::read,   ::close,  ::mkdir,       RealStat, ::futimens,
                              ::opendir, ::closedir, ::rename, ::unlink, RealRenameNew, ::fsync,  ::syncfs, RealFstat};
    return real;
}

FileOps& Ops() {
    // A copy made on first use: tests may overwrite its entries, and ScopedFileOps copies the
    // whole table back.
    static FileOps ops = kChecked;
    return ops;
}

void InjectFileFault(const std::string& operation, unsigned nth, int error, bool fromThenOn) {
    // Example: with 5 writes counted, InjectFileFault("write", 2, ENOSPC) records 7, so the second
    // write from now fails. An unknown name records nothing.
    for (int op = 0; op < kOps; ++op)
        if (operation == kNames[op])
            state.faults.push_back({static_cast<Op>(op), state.counts[op] + nth, error, fromThenOn});
}

void ResetFileFaults() {
    for (auto& count : state.counts) count = 0;
    state.faults.clear();
}

std::map<std::string, unsigned> FileCallCounts() {
    std::map<std::string, unsigned> counts;
    for (int op = 0; op < kOps; ++op)
        if (state.counts[op]) counts[kNames[op]] = state.counts[op];
    return counts;
}

}  // namespace platform::posix
