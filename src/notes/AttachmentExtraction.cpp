#include "notes/AttachmentExtraction.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "files/FileNames.h"
#include "files/FreeNames.h"
#include "files/TakenNames.h"
#include "files/WholeFile.h"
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

// Takes each piece NSFNoteExtractWithCallback hands over into the open temporary file.
struct Sink {
    platform::TextFile* file;
    bool writeFailed = false;
};

// Any error returned ends the extraction; the sink says it was the write's.
constexpr STATUS kWriteFailed = 1;

STATUS LNCALLBACK WritePiece(const BYTE* bytes, DWORD length, void* param) {
    Sink* sink = static_cast<Sink*>(param);
    if (sink->file->WriteBytes(bytes, length)) return NOERROR;
    sink->writeFailed = true;
    return kWriteFailed;
}

// Extracts one file; `written` is where it went, never under one of `taken` (the names the
// document's earlier files were written under). `names`: the run's free names, for the
// temporary files and, where files on disk are kept, for the files. Returns why it failed,
// nothing on success.
std::optional<std::string> ExtractFile(NotesDocument& document, const AttachmentItem& file, const std::string& folder,
                                       TakenNames& taken, FreeNames& names, WrittenFile& written) {
    const auto extractAs = [&](const std::string& nativeTarget) -> std::optional<std::string> {
        std::string target = folder + "\\" + nativeTarget;
        if (document.keepExistingFiles) {
            // Every file on disk is kept, the document's own earlier ones among them.
            const std::optional<std::string> free = names.FirstFree(target);
            if (!free) return "the folder could not be searched for a free name";
            target = *free;
        } else {
            // Files of an earlier archive may be replaced, but two files of one document never
            // share a name.
            target = folder + "\\" + taken.FirstFree(nativeTarget);
        }
        // The add-in writes the bytes Notes hands it into a temporary file it created new, and
        // moves that to the file's name: nothing already at either name, a link among them, is
        // written through. The temporary is gone again before the next name is asked for, so it
        // is not kept as taken.
        const std::string wantedTemporary = folder + "\\" + TemporaryName(target.substr(folder.size() + 1));
        const std::optional<std::string> temporary = names.FirstFree(wantedTemporary);
        if (!temporary) return "the folder could not be searched for a free name";
        STATUS status = NOERROR;
        bool writeFailed = false;
        PlaceOptions options;
        options.keepExisting = document.keepExistingFiles;
        // A name another run takes between the look and the move is passed over for the next.
        unsigned attempts = 0;
        options.nextName = [&](const std::string& takenName) -> std::optional<std::string> {
            if (++attempts == kNameAttempts) return std::nullopt;
            names.Refresh(takenName);
            return names.FirstFree(takenName);
        };
        const WholeFile placed = PlaceFile(
            target, *temporary,
            [&](platform::TextFile& out) {
                Sink sink{&out};
                status = NSFNoteExtractWithCallback(document.note, file.item, nullptr, 0, WritePiece, &sink);
                writeFailed = sink.writeFailed;
                return status == NOERROR;
            },
            options);
        switch (placed.result) {
            case WholeFileResult::Written:
                written = {placed.path, placed.bytes, placed.digest};
                names.Take(placed.path);
                return std::nullopt;
            case WholeFileResult::NameUnknown: return "the folder could not be searched for a free name";
            case WholeFileResult::NotCreated: return "the file could not be created";
            case WholeFileResult::NameTaken: return "the file could not be moved to a free name";
            case WholeFileResult::NotWritten: break;
        }
        if (status != NOERROR && !writeFailed) return NotesErrorText(status);
        return "the file could not be written";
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
        WrittenFile written;
        const std::optional<std::string> failure =
            file.damaged ? NotesErrorText(ERR_DATATYPE) : ExtractFile(document, file, folder, taken, names, written);
        if (!written.path.empty()) taken.Add(written.path.substr(folder.size() + 1));
        if (failure)
            extracted.failures.push_back("Unable to extract file '" + file.name + "' to path '" + folder + "'" +
                                         " for reason " + *failure);
        if (!written.path.empty())
            extracted.written.push_back({file.shownName, written.path, written.bytes, written.digest});
    }
    return extracted;
}

}  // namespace stowline
