// The hero unlock page: the heroes the vendor offers with their costs in reward points, the
// chosen hero's figure and description, and the unlock of one hero at a time for the account.
// The server sends the heroes after the offer; the first one is chosen at once.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum VnUnlockHeroChild : uint32_t {
    VN_UNLOCK_HERO_CHILD_HELP = 0,
    VN_UNLOCK_HERO_CHILD_BALANCE = 1,
    VN_UNLOCK_HERO_CHILD_COST = 2,
    VN_UNLOCK_HERO_CHILD_LIST = 3,
    VN_UNLOCK_HERO_CHILD_UNLOCK = 4,
    VN_UNLOCK_HERO_CHILD_CANCEL = 5,
    VN_UNLOCK_HERO_CHILD_ERROR = 6,
};

// A hero as the server lists it (UI_MSG_VENDOR_UNLOCK_HERO_LIST sends rows of 30 words): its id,
// its profession, the two files of its figure and whether the account has it already.
const uint32_t VN_HERO_RECORD_WORDS = 30;
const uint32_t VN_HERO_RECORD_ID = 0, VN_HERO_RECORD_PROFESSION = 3, VN_HERO_RECORD_MODEL = 5,
               VN_HERO_RECORD_GEOMETRY = 6, VN_HERO_RECORD_FLAGS = 8;
const uint32_t VN_HERO_RECORD_UNLOCKED = 0x2;  // of the flags' first byte
struct VnUnlockHeroList {
    uint32_t word;
    uint32_t count;
    const uint32_t* records;
};

// What the list keeps of a hero.
struct VnHeroDefinition {
    uint32_t heroId;
    uint32_t profession;
    uint32_t geometryFile;
    uint32_t modelFile;
    uint32_t cost;
    uint32_t flags;
};
const uint32_t VN_HERO_FLAG_UNLOCKED = 0x2;

// The dialogue answer that unlocks a hero: this plus the hero id.
const uint32_t VN_ANSWER_UNLOCK_HERO = 0xE000000;

// Colours of a cost: of a hero unlocked, one affordable, one not.
const uint32_t VN_HERO_COLOR_UNLOCKED = 0xFFA0A0A0;
const uint32_t VN_HERO_COLOR_COST = 0xFFF0F0F0;
const uint32_t VN_HERO_COLOR_WARNING = 0xFFFC423B;
// The cost colour of a hero of `cost` points, unlocked or not.
uint32_t VnUnlockHeroCostColor(uint32_t cost, bool unlocked);

uint32_t VnUnlockHeroProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- The hero list ---

// Children: the detail panel and the scrolling list of heroes, keyed by hero id.
const uint32_t VN_HERO_LIST_CHILD_DETAIL = 0;
const uint32_t VN_HERO_LIST_CHILD_VIEW = 1;
// Messages: adds a hero (data: its record); a hero's definition (data: the hero id; result:
// VnHeroDefinition); marks a hero unlocked (data: the hero id).
const uint32_t VN_HERO_LIST_MSG_ADD = 70;
const uint32_t VN_HERO_LIST_MSG_GET_DEFINITION = 71;
const uint32_t VN_HERO_LIST_MSG_MARK_UNLOCKED = 72;
// Notifications to the page: a hero was double-clicked; the choice changed (value: the hero id,
// 0 for none).
const uint32_t VN_HERO_LIST_NOTIFY_ACTIVATED = 6;
const uint32_t VN_HERO_LIST_NOTIFY_CHOSEN = 7;
uint32_t VnUnlockHeroListProc(const FrameMsgHdr* hdr, void* data, void* result);

// A hero's row. Children: the name, the cost and the selection highlight. Messages: the
// definition (result: VnHeroDefinition); marks it unlocked.
const uint32_t VN_HERO_ENTRY_CHILD_NAME = 0;
const uint32_t VN_HERO_ENTRY_CHILD_COST = 2;
const uint32_t VN_HERO_ENTRY_CHILD_SELECTION = 3;
const uint32_t VN_HERO_ENTRY_MSG_GET_DEFINITION = 72;
const uint32_t VN_HERO_ENTRY_MSG_MARK_UNLOCKED = 73;
// What a row tells the list: choose me; I was double-clicked.
const uint32_t VN_HERO_ENTRY_NOTIFY_SELECT = 7;
const uint32_t VN_HERO_ENTRY_NOTIFY_DOUBLE_CLICKED = 8;
const uint32_t VN_HERO_NAME_COLOR = 0xFFF0F0F0;
const uint32_t VN_HERO_NAME_COLOR_SELECTED = 0xFFFFEAB8;
uint32_t VnUnlockHeroEntryProc(const FrameMsgHdr* hdr, void* data, void* result);

// The chosen hero's panel: its figure, name, profession and description, hidden without a hero.
// Messages: clears it; shows a hero (data: const VnHeroDefinition*).
const uint32_t VN_HERO_DETAIL_CHILD_DOLL = 0;
const uint32_t VN_HERO_DETAIL_CHILD_NAME = 1;
const uint32_t VN_HERO_DETAIL_CHILD_PROFESSION = 2;
const uint32_t VN_HERO_DETAIL_CHILD_DESCRIPTION = 3;
const uint32_t VN_HERO_DETAIL_MSG_CLEAR = 70;
const uint32_t VN_HERO_DETAIL_MSG_SHOW = 71;
uint32_t VnUnlockHeroDetailProc(const FrameMsgHdr* hdr, void* data, void* result);
