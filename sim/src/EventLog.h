// An ordered log of events for a host's tests: the stand-in's deletions, and what the host saw
// the add-in do, in one file, one line each, in the order they happened.
#pragma once

#include <string>

namespace sim::detail {

void LogEventsTo(const std::string& path);  // "" ends the log
void LogEvent(const std::string& line);     // nothing while no log is set

}  // namespace sim::detail
