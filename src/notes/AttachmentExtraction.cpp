#include "notes/AttachmentExtraction.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "files/FileNames.h"
#include "files/FreeNames.h"
#include "files/TakenNames.h"
#include "notes/AttachmentSurvey.h"
#include "notes/NotesDocument.h"
#include "notes/NotesText.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace stowline {

namespace {
// A name is never used as it stands when it would leave the folder (a separator, a drive or
// stream colon, only dots), when it names a device, or when it lost characters in the
// translation to native text ('?' stands for them): the file would be written where, or under
// a name, that the page's link and the deletion check cannot reach.
bool UnusableAsItStands(const std::string& name) {
    if (name.find_first_of("\\/:?") != std::string::npos) return true;
    if (platform::winpath::IsReservedDeviceName(name)) return true;  // the write would go to a device
    return !name.empty() && name.find_first_not_of('.') == std::string::npos;
}

// How often a name found free may turn out taken (by another run) before the file is given up.
constexpr unsigned kNameAttempts = 100;

// The name a file is written under before it is moved to its own: as long as that name, so that
// a name that fits the path limit never fails for it.
std::string TemporaryName(const std::string& name) {
    std::string temporary(std::max<std::size_t>(name.size(), 3), '~');
    temporary.replace(temporary.size() - 2, 2, "tm");
    if (platform::text::EqualsNoCase(temporary, name)) temporary.front() = '_';  // never the name itself
    return temporary;
}

// The longest name a file of `folder` may have: a name of 255 characters, a path of 259.
std::size_t LongestName(const std::string& folder) {
    constexpr std::size_t kMaxComponent = 255, kMaxPath = 259;
    return std::min(kMaxComponent, kMaxPath > folder.size() + 1 ? kMaxPath - folder.size() - 1 : std::size_t{1});
}

// Extracts one file; `writtenName` is the name written below `folder`, never one of `taken`
// (the names the document's earlier files were written under). `names`: the run's free names,
// for the temporary files and, where files on disk are kept, for the files. Returns why it
// failed, nothing on success.
std::optional<std::string> ExtractFile(NotesDocument& document, const AttachmentItem& file, const std::string& folder,
                                       TakenNames& taken, FreeNames& names, std::string& writtenName) {
    const auto extractAs = [&](const std::string& nativeTarget) -> std::optional<std::string> {
        std::string target = nativeTarget;
        const auto nameIn = [&folder](const std::string& path) {
            return path.substr(std::min(path.size(), folder.size() + 1));
        };
        if (document.keepExistingFiles) {
            // Every file on disk is kept, the document's own earlier ones among them.
            const std::optional<std::string> free = names.FirstFree(folder + "\\" + nativeTarget);
            if (!free) return "the folder could not be searched for a free name";
            target = nameIn(*free);
        } else {
            // Files of an earlier archive may be replaced, but two files of one document never
            // share a name.
            target = taken.FirstFree(nativeTarget);
        }
        // Notes writes the file under a free temporary name, and it is then moved to its own: an
        // entry at the temporary name (a link among them) is passed over, and a link at the
        // file's name is replaced, never written through. The temporary is gone again before the
        // next name is asked for, so it is not kept as taken.
        const std::optional<std::string> temporary = names.FirstFree(folder + "\\" + TemporaryName(target));
        if (!temporary) return "the folder could not be searched for a free name";
        const STATUS result = NSFNoteExtractFile(document.note, file.item, ToNotesText(*temporary).c_str(), nullptr);
        if (result != NOERROR) {
            platform::RemoveFile(*temporary);
            return NotesErrorText(result);
        }
        if (!document.keepExistingFiles) {
            if (!platform::MoveFileOver(*temporary, folder + "\\" + target)) {
                platform::RemoveFile(*temporary);
                return "the file could not be moved to its name";
            }
            writtenName = target;
            names.Take(folder + "\\" + target);
            return std::nullopt;
        }
        // A name another run takes between the look and the move is passed over for the next.
        for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
            const int moved = platform::MoveFileNew(*temporary, folder + "\\" + target);
            if (moved == 0) {
                writtenName = target;
                names.Take(folder + "\\" + target);
                return std::nullopt;
            }
            if (moved != platform::EEXIST_) break;
            names.Refresh(folder + "\\" + target);
            const std::optional<std::string> free = names.FirstFree(folder + "\\" + target);
            if (!free) break;
            target = nameIn(*free);
        }
        platform::RemoveFile(*temporary);
        return "the file could not be moved to a free name";
    };
    // The name is cleaned as native text: the group bytes of LMBCS are control bytes and
    // would be cleaned away. A name too long for the file system is shortened.
    std::string cleaned = file.name;
    MakeValidFileName(cleaned);
    cleaned = ShortenedName(cleaned, LongestName(folder));
    if (!extractAs(UnusableAsItStands(file.name) ? cleaned : file.name)) return std::nullopt;
    // Retry once under a name the file system accepts.
    return extractAs(cleaned);
}
}  // namespace

ExtractedAttachments ExtractAttachments(NotesDocument& document, const AttachmentSurvey& survey,
                                        const std::string& folder, FreeNames& names) {
    ExtractedAttachments extracted;
    TakenNames taken;
    for (const AttachmentItem& file : survey.items) {
        std::string writtenName;
        const std::optional<std::string> failure = file.damaged
                                                       ? NotesErrorText(ERR_DATATYPE)
                                                       : ExtractFile(document, file, folder, taken, names, writtenName);
        if (!writtenName.empty()) taken.Add(writtenName);
        if (failure)
            extracted.failures.push_back("Unable to extract file '" + file.name + "' to path '" + folder + "'" +
                                         " for reason " + *failure);
        if (!writtenName.empty()) extracted.written.push_back({file.shownName, folder + "\\" + writtenName});
    }
    return extracted;
}

}  // namespace stowline
