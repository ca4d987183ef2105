/*
 * Takes an exclusive flock on "<database>.lock", placed beside the file a symlink resolves to. It
 * polls for up to kWait and then gives up, naming the holder read from the lock file. Once locked,
 * it writes this command and process ID into the file, so the next command can name who holds it.
 * The DatabaseLock owns the descriptor, and its destructor closes it, which releases the lock.
 */
#include "DatabaseLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace stowline::cli {

namespace fs = std::filesystem;

namespace {
// Five seconds of retries 20 ms apart: about 250 attempts before the in-use message.
constexpr auto kWait = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(20);

std::string HolderOf(int fd) {
    char text[256] = {};
    // pread at offset 0 leaves the file position alone; at most 255 bytes of the holder's line are
    // read.
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
    return holder.empty() ? "another command" : holder;
}
}  // namespace

DatabaseLock::~DatabaseLock() { ::close(fd_); }  // closing lets the lock go

std::unique_ptr<DatabaseLock> DatabaseLock::Acquire(const std::string& command, const std::string& dbFile,
                                                    std::ostream& err) {
    // The save writes the file a link names (sim/dxl SaveDatabase), so the lock is taken beside
    // that file: a command naming the database through a link must meet one naming it directly.
    std::error_code ec;
    const fs::path file = dbFile;
    std::string target = dbFile;
    // Only a link is resolved; canonical follows the whole chain, so a dangling link fails here
    // rather than locking beside nothing.
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        target = fs::canonical(file, ec).string();
        if (ec) {
            err << "stowline " << command << ": " << dbFile << ": the link names no file\n";
            return nullptr;
        }
    }
    const std::string path = target + ".lock";
    // O_NOFOLLOW refuses a lock path that is itself a link; O_CLOEXEC keeps the descriptor from
    // surviving an exec.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        err << "stowline " << command << ": " << path << ": cannot be opened to lock the database (" << std::strerror(errno)
            << ")\n";
        return nullptr;
    }
    const auto until = std::chrono::steady_clock::now() + kWait;
    // Non-blocking, so the wait can be bounded; EWOULDBLOCK (held elsewhere) and EINTR retry, and
    // any other error gives up at once.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            err << "stowline " << command << ": " << path << ": cannot be locked (" << std::strerror(errno) << ")\n";
            ::close(fd);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= until) {
            err << "stowline " << command << ": " << dbFile << " is in use by " << HolderOf(fd)
                << "; try again when it has finished\n";
            ::close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(kPoll);
    }
    // Written only once the lock is held; truncating first drops any longer line left by the
    // previous holder.
    const std::string holder = "stowline " + command + " (process " + std::to_string(::getpid()) + ")\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.data(), holder.size(), 0) < 0) {
        // Only the holder's name is lost; the lock holds.
    }
    // The constructor is private, so Acquire is the only way to obtain a lock.
    return std::unique_ptr<DatabaseLock>(new DatabaseLock(fd));
}

}  // namespace stowline::cli
