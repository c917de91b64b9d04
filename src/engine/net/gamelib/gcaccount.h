// The account as the game-server client answers for it: its type and its values.
#pragma once

#include <cstdint>

// The account's login type. Interim: 0, a type without pages or graphs of its own.
uint32_t GcGetAccountType();

// The account value under `key` that the accepted login listed (key 1: the character slots beyond
// the first two); 0 for a key it did not list.
uint32_t GcGetAccountValue(uint32_t key);
