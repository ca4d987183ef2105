/*
 * Both look-ups run one search on the exact path and differ only in the kind of entry they accept.
 */
#include "files/ExistenceChecks.h"

#include "platform/Platform.h"

namespace stowline {

namespace {
LookUp LookUpEntry(const std::string& path, bool directory) {
    auto entry = platform::FindFirstEntry(path);
    // Failed always carries a reason: a stock text stands in when the system gives none.
    if (entry.failed) return {LookUp::Failed, entry.reason.empty() ? "the search failed" : std::move(entry.reason)};
    const bool isDirectory = (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY_) != 0;
    return {entry.found && isDirectory == directory ? LookUp::Present : LookUp::Absent, {}};
}
}  // namespace

LookUp LookUpDirectory(const std::string& path) { return LookUpEntry(path, true); }

LookUp LookUpFile(const std::string& path) { return LookUpEntry(path, false); }

}  // namespace stowline
