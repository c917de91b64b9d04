// Data sealed to the current Windows user: what a file must keep from other users of the machine
// and from copies taken elsewhere (a record that lets the client rejoin a game server without
// signing in again).
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// `bytes` sealed into `out` (emptied first); false, logged, when Windows refuses.
bool OsSealData(const void* bytes, uint32_t count, TArray<uint8_t>* out);

// The bytes `sealed` holds into `out` (emptied first); false when they were not sealed by this
// user on this machine, or are damaged.
bool OsUnsealData(const void* sealed, uint32_t count, TArray<uint8_t>* out);
