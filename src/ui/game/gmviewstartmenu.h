// The in-game view's part of the start menu: what choosing an item does (a window toggled, a
// question asked, a message published), the floating icons the player drags out of the menu, moves
// and drops back, and the observer's question before leaving. Called by the view's notifications.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Control codes: the start button, the first item's floating icon (the item's code is this plus
// the item) and the observer's question before leaving.
const uint32_t GM_VIEW_CHILD_START_MENU = 110;
const uint32_t GM_VIEW_CHILD_START_MENU_ICON = 114;
const uint32_t GM_VIEW_CHILD_LEAVE_OBSERVER = 87;

// Published when the observer confirmed leaving.
const uint32_t UI_MSG_LEAVE_OBSERVER = 0x10000178;

// Makes anew the floating icon of every item the menu enables and the player keeps an icon of, and
// removes the icons of the other items (at creation, and when the player's flags changed).
void GmViewCreateStartMenuIcons(uint32_t view);
// Carries out start-menu item `item`'s action, when the menu enables the item.
void GmViewStartMenuAction(uint32_t view, uint32_t item);
// Asks the observer whether to leave (a second question replaces the first).
void GmViewAskLeaveObserver(uint32_t view);
// The start button's, the floating icons' and the leave question's notifications; whether it was
// one of them.
bool GmViewStartMenuNotify(uint32_t view, const FrameNotifyRecord& notify);
