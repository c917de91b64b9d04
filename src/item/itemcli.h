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

// Item flag: the item is a composite item, its file id a composite id.
const uint32_t ITEM_FLAG_COMPOSITE = 4;

// The 16-byte data record of an item: its model or composite file id, type, material, colour
// word and flags (ITEM_FLAG_*).
struct ItemCliData {
    uint32_t fileId;
    uint8_t type;
    uint8_t material;
    uint16_t color;
    uint32_t value;
    uint32_t flags;
};

// The data record of item `itemId` into `*data`. Interim: no item is known, the record is zeroed.
void ItemCliGetData(uint32_t itemId, ItemCliData* data);

// The item equipped in `slot` of the local player's inventory, 0 for none. Interim: no item is
// known, 0.
uint32_t ItemCliGetEquippedItem(uint32_t slot);
