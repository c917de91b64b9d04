// The start menu: the start button of the heads-up display, the popup list of the game's main
// windows it opens, and the floating item icons the player drags out of that list and places
// anywhere on the screen. The in-game view creates the button and the icons, opens an item's
// window when the item is chosen and keeps the icons' places through these operations.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

const uint32_t START_MENU_ITEMS = 17;
// The item of an empty hover, and the action key of an item without a bound key.
const uint32_t START_MENU_ITEM_NONE = START_MENU_ITEMS;
const uint32_t START_MENU_NO_KEY = 117;

// Drag-and-drop operations: an entry dragged out of the popup, a floating icon (data: the item).
const uint32_t START_MENU_DRAG_ENTRY = 9;
const uint32_t START_MENU_DRAG_ICON = 10;

// Notifications of the start button to its parent: an entry was dropped outside the popup (value:
// a StartMenuDrop by address, the point in the parent's coordinates), an available item was chosen
// (value: the item).
const uint32_t START_MENU_NOTIFY_DROPPED = 9;
const uint32_t START_MENU_NOTIFY_CHOSEN = 10;
// Notifications of a floating icon to its parent: dropped on the start button (value: the item);
// hovered or left (value: the flag); dragged to a new place (value: a StartMenuDrop by address).
const uint32_t START_MENU_ICON_NOTIFY_REMOVED = 9;
const uint32_t START_MENU_ICON_NOTIFY_HOVER = 10;
const uint32_t START_MENU_ICON_NOTIFY_MOVED = 11;
struct StartMenuDrop {
    uint32_t item;
    Vec2 point;
};

// Messages: the button opens or closes its popup; an icon answers its drag model (result: an
// HGrModel the caller closes) and takes a highlight value (data: the value).
const uint32_t START_BUTTON_MSG_TOGGLE = 81;
const uint32_t START_MENU_ICON_MSG_DRAG_MODEL = 81;
const uint32_t START_MENU_ICON_MSG_HIGHLIGHT = 82;
// Icon style: no tooltip (the entries' icons, whose entry names the item), and the hand cursor.
const uint32_t START_MENU_ICON_STYLE_NO_TIP = 0x800000;
const uint32_t START_MENU_ICON_STYLE_HAND = 0x1000000;

// --- The items ---

// The window preference that keeps item `item`'s floating icon (35 to 50).
uint32_t GmStartMenuGetWindowPref(uint32_t item);
// The item's coded name, valid until the next text is encoded.
const wchar_t* GmStartMenuGetItemName(uint32_t item);
// Whether the item is shown in the popup, respectively may be chosen where the player is now.
uint32_t GmStartMenuIsItemVisible(uint32_t item);
uint32_t GmStartMenuIsItemAvailable(uint32_t item);
// Visible and available; the party search also needs a party.
uint32_t GmStartMenuIsItemEnabled(uint32_t item);
// The item's key action into `*action` and the first key bound to it into `*key`
// (START_MENU_NO_KEY when none); returns the key.
uint32_t GmStartMenuGetItemKey(uint32_t item, uint32_t* action, uint32_t* key);
// The item of the `*occurrence`-th row (from 0) with key action `action`, advancing the occurrence
// past it; START_MENU_ITEM_NONE when there is none.
uint32_t GmStartMenuFindItemByAction(uint32_t action, uint32_t* occurrence);

// --- Floating icons ---

// Whether the player keeps a floating icon of the item (its window preference lacks flag 0x2).
uint32_t GmStartMenuHasFloatingIcon(uint32_t item);
// The item's icon as child `code` of `parent`, replacing one there, placed from its preference.
uint32_t GmStartMenuCreateFloatingIcon(uint32_t item, uint32_t parent, uint32_t code);
// A new icon at `point` of `parent`, anchored to the nearest edges or centre, its place stored.
uint32_t GmStartMenuSaveFloatingIcon(uint32_t item, uint32_t parent, uint32_t code, Vec2 point);
// Destroys the icon and stores that the item has none.
void GmStartMenuRemoveFloatingIcon(uint32_t item, uint32_t parent, uint32_t code);

// --- The frames ---

// Opens or closes the button's popup.
void GmStartMenuToggle(uint32_t button);
uint32_t GmStartButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
// The popup (its parent is the button) and an entry of it; an entry's and an icon's create
// parameter is the item itself, as a pointer-sized value.
uint32_t GmStartMenuPopupProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmStartMenuEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmStartMenuIconProc(const FrameMsgHdr* hdr, void* data, void* result);
