// What an add-in flushes to the disk, as the host sees it: each FlushFileBuffers the add-in
// calls is logged with the file's path in the stand-in's event log, in order with the
// deletions the stand-in logs there, so that a test can see what was on the disk before
// which mail was deleted.
#pragma once

#include <windows.h>

namespace host {

// Routes `module`'s own imports of kernel32's FlushFileBuffers through the log; false when it
// imports none.
bool WatchFlushes(HMODULE module);

}  // namespace host
