// What the start menu's button, popup, entries and icons say to each other (gmstartmenu.h).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmodel.h"

// Popup messages (data: a point in the popup's coordinates): choose the entry under it, hover it.
const uint32_t START_MENU_POPUP_MSG_CHOOSE = 70;
const uint32_t START_MENU_POPUP_MSG_HOVER = 71;
// Popup notifications to the button: an entry dropped outside (value: StartMenuDrop by address,
// the point in the popup's coordinates), an item chosen (value: the item), the popup cancelled.
const uint32_t START_MENU_POPUP_NOTIFY_DROPPED = 6;
const uint32_t START_MENU_POPUP_NOTIFY_CHOSEN = 7;
const uint32_t START_MENU_POPUP_NOTIFY_CANCELLED = 8;

// Entry message: hovered or not (data: the flag).
const uint32_t START_MENU_ENTRY_MSG_HOVER = 70;
// Entry notifications to the popup: dragged out and dropped (value: the lower left corner of the
// dropped icon, a Vec2 by address, in the entry's coordinates), chosen, cancelled.
const uint32_t START_MENU_ENTRY_NOTIFY_DROPPED = 6;
const uint32_t START_MENU_ENTRY_NOTIFY_CHOSEN = 7;
const uint32_t START_MENU_ENTRY_NOTIFY_CANCELLED = 8;

// Drop results of a dragged icon: taken by the start button (the icon goes), placed elsewhere.
const int32_t START_MENU_ICON_DROP_REMOVE = 9;
const int32_t START_MENU_ICON_DROP_PLACE = 10;

// The dragged icon's side, its hotspot at the centre.
const float START_MENU_DRAG_SIDE = 24;

const uint32_t START_BUTTON_FACE_LAYER = 5;
const uint32_t START_MENU_ICON_LAYER = 5;

// Whether the held mouse moved at least the square root of `squared` units from `press`.
bool IGmStartMenuMovedFrom(Vec2 press, const FrameMsgMouse& mouse, float squared);
// Starts dragging `item` from `source` as `operation`, the drag frame showing `*model` (kept by the
// caller until IGmStartMenuDragEnd) when there is one.
void IGmStartMenuDragBegin(uint32_t source, uint32_t operation, uint32_t item, HGrModel* model);
// Ends the drag frame and closes `*model`; answers the lower left corner of the dropped icon,
// whose centre was the hotspot, in the source's coordinates.
Vec2 IGmStartMenuDragEnd(const FrameMsgDragSource& drag, HGrModel* model);
