// Writing a document's file attachments, as its survey found them, into a folder.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace stowline {

class FreeNames;
class NotesDocument;
struct AttachmentSurvey;

// A file the run placed: where, and what it wrote there, to compare with what is read back.
struct WrittenFile {
    std::string path;  // native
    std::uint64_t bytes = 0;
    platform::FileDigest digest;
};

// One attachment on disk: its name in the document and the file written.
struct WrittenAttachment {
    std::string name;  // the attachment's name as the document holds it, UTF-8
    std::string path;  // where it was written, native
    std::uint64_t bytes = 0;
    platform::FileDigest digest;
};

// What an extraction wrote, in the survey's order, and a line for each file it could not write
// ("Unable to extract file '<name>' to path '<folder>' for reason <why>").
struct ExtractedAttachments {
    std::vector<WrittenAttachment> written;
    std::vector<std::string> failures;
};

// Writes every file of `survey` (taken of `document`'s open note) into `folder`, under its
// own name where the file system takes it as it stands and under the cleaned name otherwise;
// with the document's `keepExistingFiles` never over an existing file. `names` are the run's free
// names (files/FreeNames.h), which learn the names written.
ExtractedAttachments ExtractAttachments(NotesDocument& document, const AttachmentSurvey& survey,
                                        const std::string& folder, FreeNames& names);

}  // namespace stowline
