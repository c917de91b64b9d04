// Inside the skill list: its groups, which hold the entries of one group value under a header, and
// the entries themselves; only the list creates them.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frame.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/uictlgroupheader.h"

// The result pointer of a query message as `T`; a null one is our callers' error, named `name`.
template <class T>
T* GmCtlSkListResult(void* result, const char* name) {
    ASSERT_MSG(result, name);
    return static_cast<T*>(result);
}

// --- Groups ---

// A group's create parameter: its place among the groups, its coded name (empty: no header) and
// the order of its entries.
struct GmCtlSkListGroupCreate {
    uint32_t sortCode;
    const wchar_t* name;
    CtlFrameListSortHandler entryOrder;
};

const uint32_t GM_CTL_SK_LIST_GROUP_CHILD_HEADER = 0;
const uint32_t GM_CTL_SK_LIST_GROUP_CHILD_ENTRIES = 1;

// Entries are items coded skill id + copy index x 65536.
const uint32_t GM_CTL_SK_LIST_COPY_SHIFT = 16;

const uint32_t GM_CTL_SK_LIST_GROUP_MSG_CLEAR_SELECTION = 70;
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_SELECT_FIRST = 71;
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_ADD = 72;             // data: const GmCtlSkListEntry*
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_REMOVE = 73;          // data: the skill id
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_IS_EMPTY = 74;        // result: uint32_t
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_GET_NAME = 75;        // result: wchar_t[UI_CTL_GROUP_HEADER_NAME_CHARS]
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_GET_SELECTION = 76;   // result: GmCtlSkListEntry
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_GET_COPY_COUNT = 77;  // data: the skill id; result: uint32_t
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_GET_ENTRIES = 78;     // data: TArray<GmCtlSkListEntry>*
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_GET_SORT_CODE = 79;   // result: uint32_t
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_SELECT = 80;          // data: the skill id
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_SET_AGENT = 81;       // data: the agent
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_SET_VIEW = 82;        // data: the view mode
const uint32_t GM_CTL_SK_LIST_GROUP_MSG_SET_OPEN = 83;        // data: flag

// Notifications to the list: make me the selected group; the entry selection was cleared; the
// drag size and may-drag questions of an entry (value, out); the header was toggled; the header's
// name was clicked; an entry was selected (value: const GmCtlSkListEntry*).
const uint32_t GM_CTL_SK_LIST_GROUP_NOTIFY_SELECT_ME = CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME;
const uint32_t GM_CTL_SK_LIST_GROUP_NOTIFY_CLEARED = 8;
const uint32_t GM_CTL_SK_LIST_GROUP_NOTIFY_DRAG_SIZE = 9;
const uint32_t GM_CTL_SK_LIST_GROUP_NOTIFY_MAY_DRAG = 10;
const uint32_t GM_CTL_SK_LIST_GROUP_NOTIFY_TOGGLE = 11;
const uint32_t GM_CTL_SK_LIST_GROUP_NOTIFY_SHOW = 12;
const uint32_t GM_CTL_SK_LIST_GROUP_NOTIFY_ENTRY = 13;

uint32_t GmCtlSkListGroupProc(const FrameMsgHdr* hdr, void* data, void* result);

// The grid of the icon views: columns of the item width that fit, the side margins equal.
struct GmCtlSkListGrid {
    uint32_t columns;
    float margin;
};
GmCtlSkListGrid GmCtlSkListGridOf(float width, float itemWidth);

// --- Grouping ---

// Where a skill goes under a sort method: its group's value, the group's place (groups order by
// it, then by name) and the group's coded name, a temporary text.
struct GmCtlSkListGrouping {
    uint32_t value;
    uint32_t sortCode;
    const wchar_t* name;
};
// The grouping of `skillId` under `sortMethod` (below SKILL_LIST_SORT_METHODS) for `agent`'s list.
GmCtlSkListGrouping GmCtlSkListGroupOf(uint32_t sortMethod, uint32_t skillId, uint32_t agent);

// --- Entries ---

// Children by child code.
const uint32_t GM_CTL_SK_LIST_ENTRY_CHILD_SELECTION = 0;
const uint32_t GM_CTL_SK_LIST_ENTRY_CHILD_IMAGE = 1;
const uint32_t GM_CTL_SK_LIST_ENTRY_CHILD_COST = 2;
const uint32_t GM_CTL_SK_LIST_ENTRY_CHILD_ACTIVATION = 3;
const uint32_t GM_CTL_SK_LIST_ENTRY_CHILD_RECHARGE = 4;
const uint32_t GM_CTL_SK_LIST_ENTRY_CHILD_EXTRA = 5;
const uint32_t GM_CTL_SK_LIST_ENTRY_CHILD_NAME = 6;
const uint32_t GM_CTL_SK_LIST_ENTRY_CHILD_NOTE = 7;

const uint32_t GM_CTL_SK_LIST_ENTRY_MSG_GET_NAME = 72;  // result: TArray<wchar_t>
const uint32_t GM_CTL_SK_LIST_ENTRY_MSG_GET_ENTRY = 73;  // result: GmCtlSkListEntry
const uint32_t GM_CTL_SK_LIST_ENTRY_MSG_SET_AGENT = 74;  // data: the agent
const uint32_t GM_CTL_SK_LIST_ENTRY_MSG_SET_VIEW = 75;   // data: the view mode

// Notifications to the group: pressed (select me); the drag size (out: two floats) and may-drag
// (out: uint32_t) questions; the name was decoded and the entry belongs in a new place.
const uint32_t GM_CTL_SK_LIST_ENTRY_NOTIFY_PRESSED = CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME;
const uint32_t GM_CTL_SK_LIST_ENTRY_NOTIFY_DRAG_SIZE = 8;
const uint32_t GM_CTL_SK_LIST_ENTRY_NOTIFY_MAY_DRAG = 9;
const uint32_t GM_CTL_SK_LIST_ENTRY_NOTIFY_RENAMED = 10;

// Create parameter: a GmCtlSkListEntry.
uint32_t GmCtlSkListEntryProc(const FrameMsgHdr* hdr, void* data, void* result);

// The entries' order: by decoded name.
uint32_t GmCtlSkListEntryOrder(uint32_t frameA, uint32_t frameB);
