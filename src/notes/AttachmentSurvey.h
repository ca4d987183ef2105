// One walk over a document's $FILE items: which of them are files and under what names, for
// the extraction and for the check that no attachment went unseen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <notesapi/notesapi.h>

namespace stowline {

struct AttachmentItem {
    BLOCKID item{};
    bool embeddedObject = false;  // an embedded object's storage (an OLE host type), not an attachment
    bool damaged = false;    // the value does not hold a whole FILEOBJECT and name
    std::string storedName;  // LMBCS, as the document stores it
    std::string name;        // native, for the file's name
    std::string shownName;   // UTF-8, every character kept, for the page
};

struct AttachmentSurvey {
    // Every $FILE item met, in the note's order: attachments and embedded objects alike are
    // extracted as files.
    std::vector<AttachmentItem> items;
    std::size_t files = 0;  // the items (damaged ones included)
    // The walk reached the end of the $FILE items. A lookup failing for any other reason
    // than "no such item" may hide attachments: it proves nothing about their number.
    bool complete = false;
};

AttachmentSurvey SurveyAttachments(NOTEHANDLE note);

}  // namespace stowline
