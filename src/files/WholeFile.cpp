#include "files/WholeFile.h"

#include "files/FreeNames.h"

namespace stowline {

namespace {
WholeFile WriteWhole(const std::string& path, const std::string& temporary, const std::string& content,
                     const std::optional<platform::LocalTime>& date, bool binary, bool keepExisting) {
    platform::TextFile file;
    std::string written = temporary;
    // Creating fails when the name is taken: the first free name is looked for only then.
    if (!file.Create(written)) {
        const std::optional<std::string> free = FirstFreePath(temporary);
        if (!free) return {WholeFileResult::NameUnknown};
        written = *free;
        if (!file.Create(written)) return {WholeFileResult::NotCreated};
    }
    const bool wrote = binary ? file.WriteBytes(content) : file.Write(content);
    if (wrote && date) file.SetModificationTime(*date);
    if (!file.Close() || !wrote) {
        platform::RemoveFile(written);
        return {WholeFileResult::NotWritten};
    }
    if (keepExisting) {
        const int moved = platform::MoveFileNew(written, path);
        if (moved != 0) {
            platform::RemoveFile(written);
            return {moved == platform::EEXIST_ ? WholeFileResult::NameTaken : WholeFileResult::NotWritten};
        }
    } else if (!platform::MoveFileOver(written, path)) {
        platform::RemoveFile(written);
        return {WholeFileResult::NotWritten};
    }
    return {WholeFileResult::Written, file.BytesOnDisk()};
}
}  // namespace

WholeFile WriteWholeFile(const std::string& path, const std::string& temporary, const std::string& content,
                         const std::optional<platform::LocalTime>& date, bool keepExisting) {
    return WriteWhole(path, temporary, content, date, false, keepExisting);
}

WholeFile WriteWholeBytes(const std::string& path, const std::string& temporary, const std::string& bytes,
                          const std::optional<platform::LocalTime>& date, bool keepExisting) {
    return WriteWhole(path, temporary, bytes, date, true, keepExisting);
}

}  // namespace stowline
