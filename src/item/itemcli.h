// The item client: the local copy of the player's items, bags and gold, kept from the game server's
// item messages (itemmsg.h).
//
// Interim: the item client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// The basic (backpack) bag slots of an inventory.
const uint32_t ITEM_BAG_SLOT_BASIC_FIRST = 0;
const uint32_t ITEM_BAG_SLOT_BASIC_LAST = 4;

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void ItemCliReceive(const void* record);

// The game connection ended: every item record is forgotten. Interim: logs its call at debug level.
void ItemCliReset();

// The item client may now post its file-arrival messages. Interim: logs its call at debug level.
void ItemCliEnableFileNotify();
