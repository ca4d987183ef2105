// One command at a time changes a database file: the command holds an OS lock (flock) on the
// file "<database>.lock" beside it (beside the file it names, when the database is named through a
// link, as the save writes that file) from before it reads the database until after it saves it.
// The lock goes with the process, however it ends; the file only says who held it last.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace stowline::cli {

class DatabaseLock {
public:
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Locks `dbFile` for `command`, waiting a few seconds for another command to finish with
    // it; null after printing why not ("stowline COMMAND: ... is in use by ..."), naming the
    // command that holds it.
    static std::unique_ptr<DatabaseLock> Acquire(const std::string& command, const std::string& dbFile,
                                                 std::ostream& err);

private:
    explicit DatabaseLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace stowline::cli
