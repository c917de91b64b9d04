// The warning the graphics core logs when it refuses a call, for the modules that check their
// callers' arguments.
#pragma once

#include "base/rtl/log.h"

// Logs that `operation` refused its call for `reason`. Returns false, so that a check can return
// its result.
inline bool IGrWarn(const char* operation, const char* reason) {
    LogMsg(2, "%s(): %s", operation, reason);
    return false;
}
