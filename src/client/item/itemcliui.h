// The UI messages the item client posts; every payload word is 32 bits. The windows that follow
// items subscribe to these names rather than to their own copies of the numbers.
#pragma once

#include <cstdint>

// Bags and inventories (owner is the inventory's owner id).
const uint32_t UI_MSG_ITEM_BAG_ADDED = 0x100000E1;              // {owner, bag slot, bag item or 0}
const uint32_t UI_MSG_ITEM_BAG_COMPACTED = 0x100000E2;          // {owner, bag slot}
const uint32_t UI_MSG_ITEM_BAG_SLOTS_SWAPPED = 0x100000E3;      // {owner, slot, slot}
const uint32_t UI_MSG_ITEM_BAG_REMOVED = 0x100000E4;            // {owner, bag slot}
const uint32_t UI_MSG_ITEM_BAG_RESIZED = 0x100000E5;            // {owner, bag slot, capacity}
const uint32_t UI_MSG_ITEM_EQUIP_SET_CHANGED = 0x100000E7;      // {owner, set}
const uint32_t UI_MSG_ITEM_REQUEST_REFUSED = 0x100000E8;        // {0, value}
const uint32_t UI_MSG_ITEM_EQUIP_SET_UPDATED = 0x100000E9;      // {owner, set}
const uint32_t UI_MSG_ITEM_GOLD_CHANGED = 0x100000EA;           // {owner, gold}
const uint32_t UI_MSG_ITEM_STORAGE_GOLD_CHANGED = 0x100000EB;   // {owner, storage gold}
const uint32_t UI_MSG_ITEM_SLOT_ADDED = 0x100000EC;             // {owner, item, bag slot, slot}
const uint32_t UI_MSG_ITEM_EQUIP_SLOT_ADDED = 0x100000ED;       // {owner, item, equipment slot, active}
const uint32_t UI_MSG_ITEM_EQUIP_SET_MASK_CHANGED = 0x100000EE; // {owner, item, weapon-set mask}
const uint32_t UI_MSG_ITEM_SLOT_REMOVED = 0x100000EF;           // {owner, item, bag slot, slot}
const uint32_t UI_MSG_ITEM_EQUIP_SLOT_REMOVED = 0x100000F0;     // {owner, item, equipment slot}
const uint32_t UI_MSG_ITEM_EQUIP_SPEC_CHANGED = 0x100000F8;     // {owner}

// Item records.
const uint32_t UI_MSG_ITEM_CONFIRMED = 0x100000F5;  // {item}
const uint32_t UI_MSG_ITEM_CREATED = 0x100000F6;    // {item}
const uint32_t UI_MSG_ITEM_DELETED = 0x100000F7;    // {item}
const uint32_t UI_MSG_ITEM_UNCHANGED = 0x100000F9;  // {item}: replaced by a record of the same id
const uint32_t UI_MSG_ITEM_CHANGED = 0x10000104;    // {item}
const uint32_t UI_MSG_ITEM_FILES_ARRIVED = 0x10000105;  // {item}
const uint32_t UI_MSG_ITEM_MARKET_LIST_CHANGED = 0x100000F3;  // {list index}

// Books, offers, tools and upgrades.
const uint32_t UI_MSG_ITEM_BOOK_CLOSE = 0x100000F1;      // {file id}
const uint32_t UI_MSG_ITEM_BOOK_OPEN = 0x100000F2;       // {value, value}
const uint32_t UI_MSG_ITEM_TOOL_PROMPT = 0x100000FB;     // {item, value, three words}
const uint32_t UI_MSG_ITEM_TOOL_END = 0x100000FC;
const uint32_t UI_MSG_ITEM_TOOL_NOTICE = 0x100000FD;
const uint32_t UI_MSG_ITEM_TOOL_CANCEL = 0x100000FE;
const uint32_t UI_MSG_ITEM_TOOL_RESULT = 0x100000FF;     // {value}
const uint32_t UI_MSG_ITEM_OFFER = 0x10000101;           // {item, value, value}
const uint32_t UI_MSG_ITEM_UPGRADE_PROMPT = 0x10000106;  // {item, value, three words}
const uint32_t UI_MSG_ITEM_UPGRADE_OFFER = 0x10000107;   // {value, value}
const uint32_t UI_MSG_ITEM_UPGRADE_END = 0x10000108;
const uint32_t UI_MSG_ITEM_UPGRADE_NOTICE = 0x10000109;
const uint32_t UI_MSG_ITEM_UPGRADE_RESULT = 0x1000010A;  // {value}
