#include "files/WholeFile.h"

#include "files/FreeNames.h"

namespace stowline {

namespace {
// How often a temporary name found free may turn out taken (by another run) before giving up.
constexpr unsigned kTemporaryAttempts = 100;

std::string FolderOf(const std::string& path) {
    const auto separator = path.rfind('\\');
    return separator == std::string::npos ? "." : path.substr(0, separator);
}
}  // namespace

WholeFile PlaceFile(const std::string& path, const std::string& temporary,
                    const std::function<bool(platform::TextFile&)>& fill, const PlaceOptions& options) {
    platform::TextFile file;
    std::string written = temporary;
    // Creating fails when the name is taken: the first free name is looked for only then, and
    // looked for again when another run takes it first.
    unsigned sameName = 0;
    for (unsigned attempt = 0; !file.Create(written); ++attempt) {
        if (attempt == kTemporaryAttempts) return {WholeFileResult::NotCreated};
        const std::optional<std::string> free = FirstFreePath(temporary);
        if (!free) return {WholeFileResult::NameUnknown};
        // Free again: another run's temporary came and went, or creating fails for another
        // reason than a taken name, which a few more tries tell.
        if (*free == written && ++sameName == 3) return {WholeFileResult::NotCreated};
        written = *free;
    }
    bool wrote = fill(file);
    if (wrote && options.date) file.SetModificationTime(*options.date);
    if (wrote && options.flushNow) wrote = file.Flush();
    WholeFile placed{WholeFileResult::Written, file.BytesOnDisk(), file.Digest(), path};
    if (!file.Close() || !wrote) {
        platform::RemoveFile(written);
        return {WholeFileResult::NotWritten};
    }
    if (options.keepExisting) {
        for (;;) {
            const int moved = platform::MoveFileNew(written, placed.path);
            if (moved == 0) break;
            std::optional<std::string> next;
            if (moved == platform::EEXIST_ && options.nextName) next = options.nextName(placed.path);
            if (!next) {
                platform::RemoveFile(written);
                return {moved == platform::EEXIST_ ? WholeFileResult::NameTaken : WholeFileResult::NotWritten};
            }
            placed.path = *next;
        }
    } else if (!platform::MoveFileOver(written, path)) {
        platform::RemoveFile(written);
        return {WholeFileResult::NotWritten};
    }
    // The entry the move made is in its folder: flushed, the file is there after a crash too.
    if (options.flushNow && !platform::FlushToDisk({}, {FolderOf(placed.path)})) return {WholeFileResult::NotWritten};
    return placed;
}

WholeFile WriteWholeFile(const std::string& path, const std::string& temporary, const std::string& content,
                         const PlaceOptions& options) {
    return PlaceFile(
        path, temporary, [&content](platform::TextFile& file) { return file.Write(content); }, options);
}

WholeFile WriteWholeBytes(const std::string& path, const std::string& temporary, const std::string& bytes,
                          const PlaceOptions& options) {
    return PlaceFile(
        path, temporary, [&bytes](platform::TextFile& file) { return file.WriteBytes(bytes); }, options);
}

}  // namespace stowline
