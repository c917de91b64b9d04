// The frame list: a container whose items are child frames made by the caller with any class and
// addressed by their child codes. It stacks the shown items from the top, measures itself from
// them, keeps them in the order of a caller's sort handler, answers questions about neighbours and
// tells its parent of the items' notifications. The selection class pushed over it adds one
// selected item. Product row lists and the auto-complete list build on it. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// Styles: hidden items take part in layout and measure (and showing or hiding one does not relay
// out); the measured width is the widest item's; (selection class) the selection moves to a
// neighbour when its item goes; (selection class) the first item added is selected.
const uint32_t CTL_FRAMELIST_STYLE_ALL_ITEMS = 0x2000;
const uint32_t CTL_FRAMELIST_STYLE_FIT_WIDTH = 0x4000;
const uint32_t CTL_FRAMELIST_STYLE_KEEP_SELECTION = 0x8000;
const uint32_t CTL_FRAMELIST_STYLE_SELECT_FIRST = 0x10000;

// Relations of messages 73, 74 and 79.
const uint32_t CTL_FRAMELIST_NEXT = 0;   // 79: after the sibling
const uint32_t CTL_FRAMELIST_PREV = 1;   // 79: before the sibling
const uint32_t CTL_FRAMELIST_FIRST = 2;  // 79: to the front
const uint32_t CTL_FRAMELIST_LAST = 3;   // 79: to the end

// Messages; results come through the result pointer.
const uint32_t CTL_FRAMELIST_MSG_CLEAR = 70;
const uint32_t CTL_FRAMELIST_MSG_ADD_ITEM = 71;            // data: CtlFrameListAdd; result: frame id
const uint32_t CTL_FRAMELIST_MSG_REMOVE_ITEM = 72;         // data: code
const uint32_t CTL_FRAMELIST_MSG_GET_RELATIVE = 73;        // data: CtlFrameListRelative
const uint32_t CTL_FRAMELIST_MSG_GET_SHOWN_RELATIVE = 74;  // data: CtlFrameListRelative
const uint32_t CTL_FRAMELIST_MSG_GET_ITEM_FRAME = 75;      // data: code; result: uint32_t
const uint32_t CTL_FRAMELIST_MSG_GET_ITEM_RECT = 76;       // data: code; result: MathRect
const uint32_t CTL_FRAMELIST_MSG_IS_EMPTY = 77;            // result: uint32_t
const uint32_t CTL_FRAMELIST_MSG_IS_ITEM_SHOWN = 78;       // data: code; result: uint32_t
const uint32_t CTL_FRAMELIST_MSG_MOVE_ITEM = 79;           // data: CtlFrameListMove
const uint32_t CTL_FRAMELIST_MSG_SORT = 80;
const uint32_t CTL_FRAMELIST_MSG_PLACE_ITEM = 81;           // data: code
const uint32_t CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER = 82;   // data: CtlFrameListLayoutHandler
const uint32_t CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER = 83;  // data: CtlFrameListMeasureHandler
const uint32_t CTL_FRAMELIST_MSG_SET_SORT_HANDLER = 84;     // data: CtlFrameListSortHandler
const uint32_t CTL_FRAMELIST_MSG_SHOW_ITEM = 85;            // data: CtlFrameListShow
// Of the selection class.
const uint32_t CTL_FRAMELIST_MSG_CLEAR_SELECTION = 86;
const uint32_t CTL_FRAMELIST_MSG_GET_SELECTION = 87;  // result: CtlFrameListSelection
const uint32_t CTL_FRAMELIST_MSG_SELECT = 88;         // data: code

// Messages to items: no longer, respectively now, selected.
const uint32_t CTL_FRAMELIST_ITEM_DESELECTED = 70;
const uint32_t CTL_FRAMELIST_ITEM_SELECTED = 71;

// Notifications: an item's notification (value: a copy of its FrameNotifyRecord); deselected and
// selected (value: the code). Items ask: 7 select me; 6 (the selected item) I am going.
const uint32_t CTL_FRAMELIST_NOTIFY_ITEM = 6;
const uint32_t CTL_FRAMELIST_NOTIFY_DESELECTED = 7;
const uint32_t CTL_FRAMELIST_NOTIFY_SELECTED = 8;
const uint32_t CTL_FRAMELIST_ITEM_NOTIFY_GOING = 6;
const uint32_t CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME = 7;

// The handlers get the shown items (every item with CTL_FRAMELIST_STYLE_ALL_ITEMS) in child order.
typedef void (*CtlFrameListLayoutHandler)(const TArray<uint32_t>& items, const FrameMsgLayout& layout);
typedef void (*CtlFrameListMeasureHandler)(const TArray<uint32_t>& items, FrameMsgMeasure* measure);
// Nonzero when item frame a belongs after item frame b.
typedef uint32_t (*CtlFrameListSortHandler)(uint32_t frameA, uint32_t frameB);

struct CtlFrameListAdd {
    uint32_t style;
    uint32_t code;
    FrameProc proc;
    void* param;
};

struct CtlFrameListRelative {
    uint32_t relation;
    uint32_t code;
    uint32_t* frameId;  // out, may be null
    uint32_t* outCode;  // out, may be null
};

struct CtlFrameListMove {
    uint32_t code;
    uint32_t relation;
    uint32_t siblingCode;
};

struct CtlFrameListShow {
    uint32_t code;
    uint32_t show;
};

struct CtlFrameListSelection {
    uint32_t hasSelection;
    uint32_t code;
};

// The list's class (it reads no create parameter) and the selection class to push over it.
uint32_t CtlFrameListProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CtlFrameListSelectProc(const FrameMsgHdr* hdr, void* data, void* result);

// Makes an item of `proc` with child code `code`, put in place by the sort handler; answers it.
uint32_t CtlFrameListAddItem(uint32_t frameId, uint32_t style, uint32_t code, FrameProc proc, void* param);
void CtlFrameListRemoveItem(uint32_t frameId, uint32_t code);
void CtlFrameListClear(uint32_t frameId);
// The item by `relation` to the item `code` (first and last ignore it): frame id and code, 0 and
// 0 when there is none; the shown form skips hidden items.
void CtlFrameListGetItemRelative(uint32_t frameId, uint32_t relation, uint32_t code, uint32_t* itemId,
                                 uint32_t* itemCode);
void CtlFrameListGetShownItemRelative(uint32_t frameId, uint32_t relation, uint32_t code, uint32_t* itemId,
                                      uint32_t* itemCode);
uint32_t CtlFrameListGetItemFrameId(uint32_t frameId, uint32_t code);  // 0 when absent
// The item's rectangle in root coordinates.
MathRect CtlFrameListGetItemRect(uint32_t frameId, uint32_t code);
bool CtlFrameListIsEmpty(uint32_t frameId);
bool CtlFrameListIsItemShown(uint32_t frameId, uint32_t code);
void CtlFrameListMoveItem(uint32_t frameId, uint32_t code, uint32_t relation, uint32_t siblingCode);
void CtlFrameListShowItem(uint32_t frameId, uint32_t code, bool show);
// Sorts every item by the sort handler, keeping the order of items it does not tell apart.
void CtlFrameListSort(uint32_t frameId);
void CtlFrameListSetLayoutHandler(uint32_t frameId, CtlFrameListLayoutHandler handler);
void CtlFrameListSetMeasureHandler(uint32_t frameId, CtlFrameListMeasureHandler handler);
// A handler sorts at once.
void CtlFrameListSetSortHandler(uint32_t frameId, CtlFrameListSortHandler handler);

// Of the selection class.
void CtlFrameListClearSelection(uint32_t frameId);
CtlFrameListSelection CtlFrameListGetSelection(uint32_t frameId);
// Selects the item, which must exist and be shown.
void CtlFrameListSelect(uint32_t frameId, uint32_t code);
