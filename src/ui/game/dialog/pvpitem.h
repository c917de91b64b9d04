// PvP equipment creation: a player-versus-player character does not collect equipment, it creates
// it. The window lets the player pick the character (the player's own or a hero), a category page,
// a PvP item, up to three upgrades the account has unlocked and a dye colour, and asks the item
// client to create the item, equipped in its slot or not. The in-game view opens it as one of its
// floating dialogs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t PVP_ITEM_PAGES = 8;
const uint32_t PVP_ITEM_UPGRADES = 3;
// An item type, respectively a profession, that stands for any.
const uint32_t PVP_ITEM_ANY_TYPE = 46;
const uint32_t PVP_ITEM_ANY_PROFESSION = 11;
// The equip slot of an item created into no slot.
const uint32_t PVP_ITEM_NO_SLOT = 9;

// Children of the window by code.
const uint32_t PVP_ITEM_CHILD_ROSTER = 0;
const uint32_t PVP_ITEM_CHILD_CREATE = 1;
const uint32_t PVP_ITEM_CHILD_EQUIP = 2;  // check button: equip the item made
const uint32_t PVP_ITEM_CHILD_PAGES = 3;
const uint32_t PVP_ITEM_CHILD_NOTICE = 4;
const uint32_t PVP_ITEM_CHILD_SLOT_NOTICE = 6;  // the slot holds a created item
const uint32_t PVP_ITEM_CHILD_CONFIRM = 7;      // the slot holds an ordinary item

// Children of a category page by code.
const uint32_t PVP_ITEM_PAGE_CHILD_COLORS = 0;
const uint32_t PVP_ITEM_PAGE_CHILD_HEADING = 2;
const uint32_t PVP_ITEM_PAGE_CHILD_UPGRADES_C = 3;  // upgrades of kind 0x4000000
const uint32_t PVP_ITEM_PAGE_CHILD_ITEMS = 4;
const uint32_t PVP_ITEM_PAGE_CHILD_UPGRADES_A = 5;  // upgrades of kind 0x10000
const uint32_t PVP_ITEM_PAGE_CHILD_UPGRADES_B = 6;  // upgrades of kind 0x100000

// Messages of a page; each data points to the record named.
const uint32_t PVP_ITEM_PAGE_MSG_REFRESH = 70;
const uint32_t PVP_ITEM_PAGE_MSG_GET_REQUEST = 71;  // result: PvpItemRequest
const uint32_t PVP_ITEM_PAGE_MSG_SET_AGENT = 72;    // agent id
const uint32_t PVP_ITEM_PAGE_MSG_SET_COLOR = 73;    // colour index of the picker
// A page tells the window of a new selection (6) or a colour picked (7, value: the colour index).
const uint32_t PVP_ITEM_PAGE_NOTIFY_SELECTION = 6;
const uint32_t PVP_ITEM_PAGE_NOTIFY_COLOR = 7;

// Messages of a list.
const uint32_t PVP_ITEM_LIST_MSG_GET_SELECTED = 70;  // result: int32_t code, -1 for none
const uint32_t PVP_ITEM_LIST_MSG_HAS_ENTRIES = 71;   // result: uint32_t
const uint32_t PVP_ITEM_LIST_MSG_SELECT = 72;        // int32_t code, without telling the page
const uint32_t PVP_ITEM_LIST_MSG_RETARGET = 73;      // PvpItemListTarget
const uint32_t PVP_ITEM_LIST_MSG_REFRESH = 74;
// A list tells its page the player chose an entry.
const uint32_t PVP_ITEM_LIST_NOTIFY_CHOSEN = 6;

// Messages of a list entry.
const uint32_t PVP_ITEM_ENTRY_MSG_GET_INDEX = 70;      // result: uint32_t record index
const uint32_t PVP_ITEM_ENTRY_MSG_SET_HIGHLIGHT = 71;  // data: flag; a locked upgrade stays plain
const uint32_t PVP_ITEM_ENTRY_MSG_REFRESH = 72;
// An entry pressed tells its list: 6 with the main button, 7 with another (value: record index).
// Its texts decoded the first time, it tells its list 8.
const uint32_t PVP_ITEM_ENTRY_NOTIFY_PRESSED = 6;
const uint32_t PVP_ITEM_ENTRY_NOTIFY_PRESSED_OTHER = 7;
const uint32_t PVP_ITEM_ENTRY_NOTIFY_DECODED = 8;

// Kinds of a list: PvP items, or upgrades of one kind mask.
const uint32_t PVP_ITEM_LIST_ITEMS = 0;
const uint32_t PVP_ITEM_LIST_UPGRADES = 1;

// The create request of a page: the item index, the upgrade indices of the three upgrade lists in
// their order (0 none) and the dye colour id.
struct PvpItemRequest {
    uint32_t item;
    uint32_t upgrades[PVP_ITEM_UPGRADES];
    uint32_t color;
};

struct PvpItemPageCreate {
    uint32_t agent;
    uint32_t page;
};

struct PvpItemListCreate {
    uint32_t kind;
    uint32_t mask;  // the list mask of an item list, the upgrade kind mask of an upgrade list
};

struct PvpItemListTarget {
    uint32_t agent;
    uint32_t page;
    uint32_t itemType;    // PVP_ITEM_ANY_TYPE for any
    uint32_t profession;  // below PVP_ITEM_ANY_PROFESSION; an agent without one gets an empty list
    uint32_t slot;        // below the equip slots
};

struct PvpItemEntryCreate {
    uint32_t kind;
    uint32_t index;
    uint32_t agent;
    uint32_t slot;
};

// The rules of the window's lists.
// Whether item type `type` belongs to category page `page`.
bool PvpItemTypeInCategory(uint32_t page, uint32_t type);
// The equip slot of category page `page`.
uint32_t PvpItemCategorySlot(uint32_t page);
// Whether an upgrade for item type `targetType` fits an item of `itemType` (PVP_ITEM_ANY_TYPE: all).
bool PvpItemUpgradeFits(uint32_t itemType, uint32_t targetType);
// Whether the account has yet to unlock upgrade `unlock` (below the unlock count).
bool PvpItemIsLocked(uint32_t unlock);
// The primary profession of the controlled character, or of one of the player's heroes; else (and
// for a value the tables do not know) PVP_ITEM_ANY_PROFESSION, which shows nothing.
uint32_t GmAgentGetPrimaryProfession(uint32_t agent);

uint32_t PvpItemCreateProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PvpItemCategoryProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PvpItemListProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PvpItemListEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
