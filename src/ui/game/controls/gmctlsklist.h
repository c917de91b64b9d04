// The skill list: the scrolling list of skills of the in-game skill windows (skill tomes and
// trainers, deck builders, templates, skill capture). Its owner adds and removes skill entries;
// the list sorts them into collapsible groups by one of eight sort methods, shows each group in
// one of three view modes, remembers per character which groups are open, optionally shows the
// card of the selected skill and reports selection, drag and activation to its owner. Also the
// small menu buttons above its groups (sort method, view mode, sealed-deck filter), which other
// owners use for a rarity filter and an on/off choice too.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// An entry: a skill (non-zero) and its flags.
struct GmCtlSkListEntry {
    uint32_t skillId;
    uint32_t flags;
};
const uint32_t GM_CTL_SK_LIST_ENTRY_DESATURATED = 0x1;
// Notes shown in the detailed view: text 903, else text 904.
const uint32_t GM_CTL_SK_LIST_ENTRY_NOTE_903 = 0x2;
const uint32_t GM_CTL_SK_LIST_ENTRY_NOTE_904 = 0x4;

// The sealed-deck settings a deck's skill list deals by (data: GmDeckSealedSettings): the deal the
// account stores, then the list's choice of every profession.
const uint32_t UI_MSG_SEALED_DECK_SETTINGS = 0x1000018F;
const uint32_t GM_DECK_SEALED_OPTIONS = 5;
struct GmDeckSealedSettings {
    uint32_t seed;  // 0: no sealed deck
    uint32_t options[GM_DECK_SEALED_OPTIONS];
    uint32_t size;
    uint32_t allProfessions;
};
// The deal the account stores (seed, options and size), without every profession.
GmDeckSealedSettings GmCtlSkListStoredSealedDeck();

// Style: no card, and groups and entries without selection art.
const uint32_t GM_CTL_SK_LIST_STYLE_COMPACT = 0x1000;

// View modes: large icons, small icons, detailed rows.
const uint32_t SKILL_LIST_VIEW_LARGE = 0;
const uint32_t SKILL_LIST_VIEW_SMALL = 1;
const uint32_t SKILL_LIST_VIEW_DETAIL = 2;
const uint32_t SKILL_LIST_VIEW_MODES = 3;

// Children by child code.
const uint32_t GM_CTL_SK_LIST_CHILD_GROUPS = 0;
const uint32_t GM_CTL_SK_LIST_CHILD_FILTER_MENU = 1;
const uint32_t GM_CTL_SK_LIST_CHILD_SORT_MENU = 2;
const uint32_t GM_CTL_SK_LIST_CHILD_VIEW_MENU = 3;
const uint32_t GM_CTL_SK_LIST_CHILD_CARD = 4;
const uint32_t GM_CTL_SK_LIST_CHILD_HEADER = 5;

// Messages of the list.
const uint32_t GM_CTL_SK_LIST_MSG_CLEAR = 70;
const uint32_t GM_CTL_SK_LIST_MSG_ADD = 71;             // data: const GmCtlSkListEntry*
const uint32_t GM_CTL_SK_LIST_MSG_REMOVE = 72;          // data: const GmCtlSkListEntry*
const uint32_t GM_CTL_SK_LIST_MSG_IS_EMPTY = 73;        // result: uint32_t
const uint32_t GM_CTL_SK_LIST_MSG_GET_SELECTION = 74;   // result: GmCtlSkListEntry
const uint32_t GM_CTL_SK_LIST_MSG_GET_COPY_COUNT = 75;  // data: const GmCtlSkListEntry*; result: uint32_t
const uint32_t GM_CTL_SK_LIST_MSG_SELECT = 76;          // data: the skill id
const uint32_t GM_CTL_SK_LIST_MSG_SET_AGENT = 77;       // data: the agent, 0 none
const uint32_t GM_CTL_SK_LIST_MSG_SET_OPTIONS = 78;     // data: the option flags
const uint32_t GM_CTL_SK_LIST_MSG_SET_PREF_TYPE = 79;   // data: below GM_CTL_SKILL_LIST_PREF_TYPES, or none
const uint32_t GM_CTL_SK_LIST_MSG_SET_HEADER = 80;      // data: coded text

// Notifications to the owner: the drag image size (value, out: two floats) and whether dragging is
// allowed (value, out: uint32_t), relayed from an entry or the card; the selection changed (value:
// const GmCtlSkListEntry*, zeros when cleared).
const uint32_t GM_CTL_SK_LIST_NOTIFY_DRAG_SIZE = 6;
const uint32_t GM_CTL_SK_LIST_NOTIFY_MAY_DRAG = 7;
const uint32_t GM_CTL_SK_LIST_NOTIFY_SELECTION = 8;

uint32_t GmCtlSkListProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- Menu buttons ---

// Messages set the mode and the choice: rarity filter (data: 0 to 2), on/off (data: flag), sort
// method, view mode, two-way filter (no data: the first choice).
const uint32_t GM_CTL_SK_LIST_MENU_MSG_RARITY = 70;
const uint32_t GM_CTL_SK_LIST_MENU_MSG_ON_OFF = 71;
const uint32_t GM_CTL_SK_LIST_MENU_MSG_SORT = 72;
const uint32_t GM_CTL_SK_LIST_MENU_MSG_VIEW = 73;
const uint32_t GM_CTL_SK_LIST_MENU_MSG_FILTER = 74;
// Notifications to the parent with the value chosen: by the rarity filter, the on/off choice, the
// sort method; by the view mode and the two-way filter.
const uint32_t GM_CTL_SK_LIST_MENU_NOTIFY_RARITY = 6;
const uint32_t GM_CTL_SK_LIST_MENU_NOTIFY_ON_OFF = 7;
const uint32_t GM_CTL_SK_LIST_MENU_NOTIFY_SORT = 8;
const uint32_t GM_CTL_SK_LIST_MENU_NOTIFY_VIEW = 9;

uint32_t GmCtlSkListMenuProc(const FrameMsgHdr* hdr, void* data, void* result);
