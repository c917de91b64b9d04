// The character action menu: a button that drops a menu of up to CHAR_ACTIONS actions for a named
// character and tells its parent which one the player chose. The friends list embeds it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t CHAR_ACTIONS = 6;
const uint32_t CHAR_ACTION_NAME_CHARS = 20;

// The menu is child 0 of the button; its entries carry their action as child code.
const uint32_t CHAR_ACTION_CHILD_MENU = 0;
// To the parent, with the chosen action as value.
const uint32_t CHAR_ACTION_NOTIFY_CHOSEN = 9;
// The button's style bits beside the base button's, and the one it adds when it offers nothing.
const uint32_t CHAR_ACTION_STYLE = 0x38000;
const uint32_t CHAR_ACTION_STYLE_EMPTY = 0x2;

struct GmCharActionCreate {
    uint32_t actionMask;  // bit n offers action n; bits from CHAR_ACTIONS on are ignored
    const wchar_t* name;  // the character's name, cut to CHAR_ACTION_NAME_CHARS
};

// The button; its create parameter is a GmCharActionCreate. A left press opens the menu, or
// closes it when open; choosing an entry notifies CHAR_ACTION_NOTIFY_CHOSEN {action}.
uint32_t GmCharActionProc(const FrameMsgHdr* hdr, void* data, void* result);
