// The w9x implementation of executive sockets: Windows Sockets 1.1 with asynchronous select to a
// hidden window, "IoSelectWindow", on the "W9xSock" thread. For the slot table and the
// executive's teardown only.
#pragma once

#include <cstdint>

struct ExeApi;

// Fills the socket slots of `api`.
void W9xSocketApiFill(ExeApi* api);

// Stops the socket thread, waiting up to `timeoutMs` for it; a later connect starts it again.
void W9xSocketDestroy(uint32_t timeoutMs);
