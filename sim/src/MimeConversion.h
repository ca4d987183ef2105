// Opening a note whose Body is MIME: the rich text Notes makes of the parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Mime.h"

namespace sim::detail {

// Replaces the note's TYPE_MIME_PART Body items with TYPE_COMPOSITE ones (or puts these before
// them, as the switch says); false, and the note unchanged, when the parts cannot be converted.
bool ConvertMimeBody(Note& note);

// The parts' entity as one MIME text: each part's boundary, headers, blank line and body (a
// part of neither boundary nor headers after the first continues the body before it), with the
// content of a part kept in a file left out (no text is made of such a part).
std::string MimeEntityText(const std::vector<MimePart>& parts);

// The body paragraphs of a MIME entity's text (UTF-8), or nothing when it holds no entity or
// cannot be read whole. Built with GMime where the engine has it; elsewhere nothing.
std::optional<std::vector<std::string>> EntityParagraphs(std::string_view entity, MimeAlternative alternative);

}  // namespace sim::detail
