// Whether a path names an existing directory or file, by a directory search on the exact path
// (wildcards are honoured): a drive root, a share root and any path ending in a separator name
// no entry and answer absent. A search that fails (a disk or network error, access refused)
// answers neither: whether the entry is there is not known, and taking it for absent would let
// a caller write over it or drop what it holds.
#pragma once

#include <string>

namespace stowline {

struct LookUp {
    enum Answer { Absent, Present, Failed };
    Answer answer = Absent;
    std::string reason;  // when Failed: the operating system's text for the error

    bool IsPresent() const { return answer == Present; }
    bool IsAbsent() const { return answer == Absent; }
    bool IsFailed() const { return answer == Failed; }
};

// Present only for an entry of that kind: a file where a directory is asked for (or the other
// way round) answers absent.
LookUp LookUpDirectory(const std::string& path);
LookUp LookUpFile(const std::string& path);

}  // namespace stowline
