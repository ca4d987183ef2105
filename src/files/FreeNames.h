// Free names for the files one run creates, found without a look at the disk for each name: the
// first name asked for in a folder reads the folder once, and its taken names are then kept in
// memory, with every name the run takes added. One look per numbered name ("mail (2).htm",
// "mail (3).htm", ...) made 10,000 pages of one name take minutes.
//
// What is kept can age, since another program may write into the folder too. A name it took is
// found out when the file cannot be created or moved there (neither ever replaces a file):
// `Refresh` then reads the folder again. A name it freed is merely passed over.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "files/TakenNames.h"

namespace stowline {

class FreeNames {
public:
    // `path` when nothing is there, else the first free numbered name (NumberedPath). None when
    // the folder could not be read: a name whose existence is not known is never taken for free.
    std::optional<std::string> FirstFree(const std::string& path);
    // This run created `path`, or moved a file to it.
    void Take(const std::string& path);
    // `path` turned out taken though it seemed free: the folder is read again, and `path` counts
    // as taken even if the listing names it otherwise (Windows folds more than ASCII letters).
    void Refresh(const std::string& path);

private:
    TakenNames* Folder(const std::string& folder);         // read once; null when it cannot be read
    std::unordered_map<std::string, TakenNames> folders_;  // by the folder's path, letters folded
};

// The first free name for `path`, from one read of its folder: for a single file.
std::optional<std::string> FirstFreePath(const std::string& path);

}  // namespace stowline
