// Internet mail's header items (TYPE_RFC822_TEXT) and what opening a note makes of them.
#pragma once

#include "sim/Model.h"

namespace sim::detail {

// Replaces each TYPE_RFC822_TEXT item with its Notes form: "If set, leave TYPE_RFC822_TEXT
// items in native format. Otherwise, convert to TYPE_TEXT/TYPE_TIME" (nsfnote.h,
// OPEN_RAW_RFC822_TEXT). An item whose descriptor does not hold its data stays as it is.
void ConvertRfc822Items(Note& note);

}  // namespace sim::detail
