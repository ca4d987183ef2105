// The one way a file is placed: whole or not at all, never through what another has put at its
// name, and durable when asked. The bytes go to a new temporary file beside it (created new, so
// that nothing already at that name, a link among them, is written through), which is dated
// when asked and then moved to its name in one step. A reader, or a later run, never meets a
// file cut short by a full disk or a crash; with `flushNow` the file and its folder's entry are
// on stable storage before it returns, otherwise the caller flushes a batch (platform::FlushToDisk).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace stowline {

enum class WholeFileResult {
    Written,
    NameUnknown,  // the temporary's name was taken, and whether another is free is not known
    NotCreated,   // no temporary file could be created
    NotWritten,   // writing, flushing, closing or moving it failed; it is gone again
    NameTaken,    // kept existing files: the name was taken before the file could be moved to it
};

struct WholeFile {
    WholeFileResult result = WholeFileResult::NotCreated;
    std::uint64_t bytes = 0;      // on disk, once written
    platform::FileDigest digest;  // of the bytes written, to compare with what is read back
    std::string path;             // where it was placed: the name asked for, or the next one taken
};

struct PlaceOptions {
    std::optional<platform::LocalTime> date;  // dated before it is moved (left undated when it cannot be)
    // Never replace a file at the name: when one is there by the time of the move (another run
    // may have taken the name since it was free), `nextName` gives the next name to try (none:
    // NameTaken).
    bool keepExisting = false;
    std::function<std::optional<std::string>(const std::string& taken)> nextName;
    // Flushed before it is moved, and its folder after: for files no later flush covers.
    bool flushNow = false;
};

// Writes the file through `fill`, which writes every byte into the open temporary (false: a byte
// could not be had or written), then places it at `path`. A temporary of the name `temporary`
// already there (one left behind when a run was cut short, say) is neither written into nor
// removed: the first free name for it is taken instead. The old file at `path`, if any, is left as
// it was unless the result is Written.
WholeFile PlaceFile(const std::string& path, const std::string& temporary,
                    const std::function<bool(platform::TextFile&)>& fill, const PlaceOptions& options = {});

// Text, in text mode (every line feed stored as carriage return and line feed).
WholeFile WriteWholeFile(const std::string& path, const std::string& temporary, const std::string& content,
                         const PlaceOptions& options = {});
// Bytes stored as they are (no line-end translation): pictures taken out of a document.
WholeFile WriteWholeBytes(const std::string& path, const std::string& temporary, const std::string& bytes,
                          const PlaceOptions& options = {});

}  // namespace stowline
