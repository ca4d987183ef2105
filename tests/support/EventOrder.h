// The order of what reaches the disk and what is deleted, as the file seam and the stand-in see
// it: each write and move counts for the document opened last, each syncfs flushes all that came
// before it. Installed over the seam's current entries (injected faults still fire) for as long as
// an EventRecorder lives.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <notesapi/notesapi.h>

#include "platform/posix/FileOps.h"
#include "sim/Faults.h"

namespace testsupport {

struct EventOrder {
    unsigned clock = 0;
    NOTEID opened = 0;
    std::map<int, NOTEID> writers;         // open files, by descriptor: the document they are for
    std::map<NOTEID, unsigned> lastTouch;  // the last write or move of each document's files
    std::vector<unsigned> flushes;         // when each flush succeeded
    std::map<NOTEID, unsigned> deletions;  // when each document was deleted

    // Whether the document was deleted after a flush that followed its last write and move.
    bool FlushedBeforeDeleted(NOTEID id) const {
        const auto deleted = deletions.find(id);
        const auto touched = lastTouch.find(id);
        if (deleted == deletions.end() || touched == lastTouch.end()) return false;
        return std::any_of(flushes.begin(), flushes.end(),
                           [&](unsigned flush) { return flush > touched->second && flush < deleted->second; });
    }
};

class EventRecorder {
public:
    // `documents` tells which opened notes are documents being archived (null: every note).
    explicit EventRecorder(EventOrder& order, std::function<bool(NOTEID)> documents = nullptr)
        : observer_([&order, documents](const sim::Call& call) {
              if (call.function == "NSFNoteOpen" && (!documents || documents(call.note))) order.opened = call.note;
              if (call.function == "NSFNoteDelete") order.deletions[call.note] = ++order.clock;
          }) {
        Current() = &order;
        Previous() = platform::posix::Ops();
        platform::posix::FileOps& ops = platform::posix::Ops();
        ops.open = [](const char* path, int flags, mode_t mode) {
            const int fd = Previous().open(path, flags, mode);
            if (fd >= 0 && (flags & O_CREAT)) Current()->writers[fd] = Current()->opened;
            return fd;
        };
        ops.write = [](int fd, const void* data, size_t size) {
            if (auto it = Current()->writers.find(fd); it != Current()->writers.end())
                Current()->lastTouch[it->second] = ++Current()->clock;
            return Previous().write(fd, data, size);
        };
        ops.close = [](int fd) {
            Current()->writers.erase(fd);
            return Previous().close(fd);
        };
        ops.renameNew = [](const char* from, const char* to) {
            Current()->lastTouch[Current()->opened] = ++Current()->clock;
            return Previous().renameNew(from, to);
        };
        ops.rename = [](const char* from, const char* to) {
            Current()->lastTouch[Current()->opened] = ++Current()->clock;
            return Previous().rename(from, to);
        };
        ops.syncfs = [](int fd) {
            const int result = Previous().syncfs(fd);
            if (result == 0) Current()->flushes.push_back(++Current()->clock);
            return result;
        };
    }
    ~EventRecorder() { Current() = nullptr; }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

private:
    static EventOrder*& Current() {
        static EventOrder* current = nullptr;
        return current;
    }
    static platform::posix::FileOps& Previous() {
        static platform::posix::FileOps previous{};
        return previous;
    }
    platform::posix::ScopedFileOps restore_;
    sim::ScopedObserver observer_;
};

}  // namespace testsupport
