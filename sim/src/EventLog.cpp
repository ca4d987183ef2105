#include "EventLog.h"

#include <cstdio>
#include <mutex>

namespace sim::detail {

namespace {
std::mutex gLock;
std::string gPath;
}  // namespace

void LogEventsTo(const std::string& path) {
    std::lock_guard<std::mutex> hold(gLock);
    gPath = path;
}

void LogEvent(const std::string& line) {
    std::lock_guard<std::mutex> hold(gLock);
    if (gPath.empty()) return;
    // Opened for each line and closed again, so that the log is whole whenever the process ends.
    if (std::FILE* f = std::fopen(gPath.c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

}  // namespace sim::detail
