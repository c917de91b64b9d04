// The key bindings page of the options dialog (in the game only): the player picks one of the
// game's actions, sees the keys that trigger it, captures a key and assigns it, removes keys, or
// goes back to the default bindings or to those the page opened with. Every change is stored in
// the key-map preference at once, which hands it to the frame toolkit's key remapping.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the page.
enum UiOptKeysChild : uint32_t {
    UI_OPT_KEYS_HEADER = 0,
    UI_OPT_KEYS_ACTIONS_LABEL = 1,
    UI_OPT_KEYS_ACTIONS = 2,  // a scroll view whose page lists the actions, by action code
    UI_OPT_KEYS_ACTION_NAME = 3,
    UI_OPT_KEYS_BOUND_LABEL = 4,
    UI_OPT_KEYS_BOUND = 5,  // the keys bound to the selected action, each row's value its key
    UI_OPT_KEYS_CAPTURE_LABEL = 6,
    UI_OPT_KEYS_CAPTURED_ACTION = 7,
    UI_OPT_KEYS_CAPTURE = 8,
    UI_OPT_KEYS_ASSIGN = 9,
    UI_OPT_KEYS_REMOVE = 10,
    UI_OPT_KEYS_DEFAULTS = 11,
    UI_OPT_KEYS_RESTORE = 12,
};

// The page's class (a page frame of the options dialog); it reads no create parameter.
uint32_t DlgKeyProc(const FrameMsgHdr* hdr, void* data, void* result);
