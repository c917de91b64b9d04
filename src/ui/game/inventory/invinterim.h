// What the inventory windows need of modules whose own work has not landed yet. Each is interim:
// it does the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Whether `itemId` can take a dye: it exists with its details, its data flags lack 0x200, it is no
// dye itself and the controlled character carries it. Interim until the dye dialog lands.
bool GmDyeCanDyeItem(uint32_t itemId);

// Whether the item carries the item client's mark. Interim: the item client keeps no mark yet, so
// no item carries one.
bool ItemCliIsMarked(uint32_t itemId);
