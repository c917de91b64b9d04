// What the inventory windows need of modules whose own work has not landed yet. Each is interim:
// it does the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Whether the item carries the item client's mark. Interim: the item client keeps no mark yet, so
// no item carries one.
bool ItemCliIsMarked(uint32_t itemId);
