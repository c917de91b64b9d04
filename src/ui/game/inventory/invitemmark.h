// The item client's mark on an item, which the inventory windows show.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Whether the item carries the item client's mark. Interim: the item client keeps no mark yet, so
// no item carries one.
bool ItemCliIsMarked(uint32_t itemId);
