// The drop menu: a button that opens a menu of entries below it (party member menus, the guild
// roster, the skill list's menus). The menu is made each time it opens and goes when it closes;
// the parent fills it when asked and hears which entry was chosen. Also the menu's default entry
// (an optional icon and a text) and a button skeleton that keeps the open and hover state and
// asks the classes below it to draw its parts.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t UI_CTL_DROP_MENU_CHILD_BUTTON = 0;
const uint32_t UI_CTL_DROP_MENU_CHILD_LIST = 1;

// The drop menu's create parameter (fatal assertion when null).
struct UiCtlDropMenuCreate {
    FrameProc buttonProc;
    void* buttonParam;
};

// An entry's create parameter (fatal assertion when null); the entry does not read its procedure.
struct UiCtlDropMenuEntryCreate {
    FrameProc entryProc;  // null: UiCtlDropMenuEntryProc
    FrameProc iconProc;   // null: no icon
    void* iconParam;
    const wchar_t* codedText;  // null: no text
};

// Message 70 and 71: an entry with `value`, which the parent gets back when it is chosen.
struct UiCtlDropMenuAdd {
    uintptr_t value;
    UiCtlDropMenuEntryCreate entry;
};

// Messages of the drop menu.
const uint32_t UI_CTL_DROP_MENU_MSG_ADD = 70;            // data: UiCtlDropMenuAdd
const uint32_t UI_CTL_DROP_MENU_MSG_ADD_DISABLED = 71;   // data: UiCtlDropMenuAdd
const uint32_t UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR = 72;  // data: its procedure, null for the divider
const uint32_t UI_CTL_DROP_MENU_MSG_GET_BUTTON = 73;     // data: uint32_t* out
const uint32_t UI_CTL_DROP_MENU_MSG_REFILL = 74;
const uint32_t UI_CTL_DROP_MENU_MSG_SET_LABEL = 75;      // data: the label value

// Notifications to the parent: fill the list just opened (messages 70 to 72); an entry was chosen
// (value: the entry's value).
const uint32_t UI_CTL_DROP_MENU_NOTIFY_FILL = 6;
const uint32_t UI_CTL_DROP_MENU_NOTIFY_CHOSEN = 7;

uint32_t UiCtlDropMenuProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlDropMenuEntryProc(const FrameMsgHdr* hdr, void* data, void* result);

// The button skeleton. Style: draws no background part and takes no mouse input.
const uint32_t UI_CTL_DROP_MENU_BUTTON_STYLE_BARE = 0x1000;
const uint32_t UI_CTL_DROP_MENU_BUTTON_MSG_SET_HOVER = 70;  // data: flag
const uint32_t UI_CTL_DROP_MENU_BUTTON_MSG_SET_LABEL = 71;  // data: the label value
const uint32_t UI_CTL_DROP_MENU_BUTTON_MSG_SET_OPEN = 72;   // data: flag
// The parts it asks its class chain to draw (message 1, the part as the first value, the label
// value as the second): background closed and open, hover, label closed and open.
const uint32_t UI_CTL_DROP_MENU_PART_CLOSED = 1;
const uint32_t UI_CTL_DROP_MENU_PART_OPEN = 2;
const uint32_t UI_CTL_DROP_MENU_PART_HOVER = 3;
const uint32_t UI_CTL_DROP_MENU_PART_LABEL_CLOSED = 4;
const uint32_t UI_CTL_DROP_MENU_PART_LABEL_OPEN = 5;
// Notifications of the button: it closed (6) or opened (7) by a press.
uint32_t UiCtlDropMenuButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
