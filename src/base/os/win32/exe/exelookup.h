// Name lookups: host names and address texts become addresses on the "ExeLookup" thread.
#pragma once

#include <cstdint>

// Stops the lookup thread at process exit (part of ExeDestroy), waiting up to `timeoutMs`.
// Interim: no lookup thread exists until name lookups are built.
inline void ExeAddrShutdown(uint32_t) {}
