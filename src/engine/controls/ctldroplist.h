// The drop list: shows the selected one of a list of coded texts and, when opened, a list control
// under (or over) it from which the player picks another item with the mouse, the arrow keys or by
// typing its first letters. Items carry a caller value and an enabled flag and may be kept sorted
// by a caller function. Skins answer the popup's description and draw the selected text.
// Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t CTL_DROPLIST_INDEX_NULL = 0xFFFFFFFF;

// Style: the popup's rows are laid out on one line each.
const uint32_t CTL_DROPLIST_STYLE_ONE_LINE = 0x2000;

// Messages.
const uint32_t CTL_DROPLIST_MSG_ADD_ITEM = 70;           // data: CtlDropListAdd
const uint32_t CTL_DROPLIST_MSG_ADD_DISABLED_ITEM = 71;  // data: CtlDropListAdd
const uint32_t CTL_DROPLIST_MSG_CLEAR = 72;
const uint32_t CTL_DROPLIST_MSG_CLOSE = 73;
const uint32_t CTL_DROPLIST_MSG_GET_COUNT = 74;       // data: uint32_t* out
const uint32_t CTL_DROPLIST_MSG_GET_POPUP = 75;       // asked of itself: data CtlDropListPopup, zeroed
const uint32_t CTL_DROPLIST_MSG_GET_SELECTION = 76;   // data: uint32_t* out
const uint32_t CTL_DROPLIST_MSG_GET_ITEM_TEXT = 77;   // data: CtlDropListItemText
const uint32_t CTL_DROPLIST_MSG_GET_ITEM_VALUE = 78;  // data: CtlDropListItemValue
const uint32_t CTL_DROPLIST_MSG_OPEN = 79;
const uint32_t CTL_DROPLIST_MSG_SET_DROP_HEIGHT = 80;  // data: const float*
const uint32_t CTL_DROPLIST_MSG_SET_SELECTION = 81;    // data: the index, -1 = the last item
const uint32_t CTL_DROPLIST_MSG_SET_SORT_FUNC = 82;    // data: CtlDropListSortFunc
const uint32_t CTL_DROPLIST_MSG_SET_ITEM_VALUE = 83;   // data: CtlDropListItemValue
const uint32_t CTL_DROPLIST_MSG_DRAW_TEXT = 84;        // to itself: FrameTextMessage of the selected text

// Notifications: the player changed the selection (value: the index); the popup closed; the player
// opened it.
const uint32_t CTL_DROPLIST_NOTIFY_SELECTED = 6;
const uint32_t CTL_DROPLIST_NOTIFY_CLOSED = 7;
const uint32_t CTL_DROPLIST_NOTIFY_OPENED = 8;

struct CtlDropListAdd {
    const wchar_t* text;  // coded
    uint32_t value;
};

struct CtlDropListItemText {
    uint32_t index;
    uint32_t chars;
    wchar_t* buffer;
};

struct CtlDropListItemValue {
    uint32_t index;  // -1: the last item, for message 83
    uint32_t value;  // out for message 78
};

// A skin's answer to message 75: the popup's class (null: CtlDropListPopupProc) and placement.
struct CtlDropListPopup {
    FrameProc listProc;
    float leftInset;
    float rightExtension;
    float belowOffset;
    float aboveOffset;
};

// Nonzero when item a goes before item b; texts are the decoded ones.
typedef uint32_t (*CtlDropListSortFunc)(const wchar_t* textA, uint32_t valueA, const wchar_t* textB, uint32_t valueB);

// The drop list's class; its create parameter is a run of zero-terminated coded texts ended by an
// empty one (enabled items of value 0, the first selected), or null.
uint32_t CtlDropListProc(const FrameMsgHdr* hdr, void* data, void* result);
// The default popup: a list control on a black background.
uint32_t CtlDropListPopupProc(const FrameMsgHdr* hdr, void* data, void* result);
// Pushed on every popup: the row under a pointer without buttons becomes the list's selection.
uint32_t CtlDropListHoverProc(const FrameMsgHdr* hdr, void* data, void* result);

// Appends an item and asks for its text ("text" when null).
void CtlDropListAddItem(uint32_t frameId, const wchar_t* codedText, uint32_t value);
void CtlDropListAddDisabledItem(uint32_t frameId, const wchar_t* codedText, uint32_t value);
// Closes the popup and removes every item; no selection.
void CtlDropListClear(uint32_t frameId);

void CtlDropListOpen(uint32_t frameId);
void CtlDropListClose(uint32_t frameId);
// Whether the popup is open.
bool CtlDropListIsOpen(uint32_t frameId);

uint32_t CtlDropListGetCount(uint32_t frameId);
uint32_t CtlDropListGetSelection(uint32_t frameId);
// Selects the item (-1: the last) without notification.
void CtlDropListSetSelection(uint32_t frameId, uint32_t index);
// Copies the item's decoded text into `buffer` of `chars` characters; empty while it is pending.
void CtlDropListGetItemText(uint32_t frameId, uint32_t index, uint32_t chars, wchar_t* buffer);
uint32_t CtlDropListGetItemValue(uint32_t frameId, uint32_t index);
void CtlDropListSetItemValue(uint32_t frameId, uint32_t index, uint32_t value);
// The largest height the popup may take.
void CtlDropListSetDropHeight(uint32_t frameId, float height);
// Keeps the items in the function's order (null: as they are); setting one sorts at once. The
// selection keeps its index.
void CtlDropListSetSortFunc(uint32_t frameId, CtlDropListSortFunc sortFunc);
