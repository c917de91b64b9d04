// For the tests of the OS input queue and of what feeds it: reading the queue back.
#pragma once

#include <vector>

#include "base/os/win32/osinput.h"

// Everything queued so far, translated.
inline std::vector<OsMsg> OsInputTestDrain() {
    std::vector<OsMsg> messages;
    OsMsg msg = {};
    while (OsInputNext(&msg))
        messages.push_back(msg);
    return messages;
}
