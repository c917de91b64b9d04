// The storage menu: a small drop-down of template actions (load, save, manage, template code)
// that the deck builder and the equipment inventory embed for one character and template type.
// Choosing an action asks the in-game view to open that template dialog; an action whose dialog
// is already open is shown disabled.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t TEMPLATES_STORAGE_MENU_CHILD_DROP = 0;

// Messages, their value in the data pointer itself: the character the actions are for (0 for
// none); the template type (ACCOUNT_TEMPLATE_TYPES for none). A change refills an open drop-down.
const uint32_t TEMPLATES_STORAGE_MENU_MSG_SET_AGENT = 70;
const uint32_t TEMPLATES_STORAGE_MENU_MSG_SET_TYPE = 71;

// The actions, as the values of the drop-down's entries.
enum TemplatesStorageAction : uint32_t {
    TEMPLATES_STORAGE_CODE = 0,
    TEMPLATES_STORAGE_LOAD = 1,
    TEMPLATES_STORAGE_MANAGE = 2,
    TEMPLATES_STORAGE_SAVE = 3,
};

// The menu's class; it reads no create parameter and starts with no agent and no type.
uint32_t TemplatesStorageMenuProc(const FrameMsgHdr* hdr, void* data, void* result);
