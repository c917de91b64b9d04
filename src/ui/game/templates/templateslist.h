// The template list: a folder browser over the account's stored templates of one type, whose
// rows show whether each template can be applied to a target character. The load, save and
// manage dialogs build on it; it holds no template data and rebuilds its rows from the account
// client on every folder change, reload and load completion.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t TEMPLATES_LIST_CHILD_ROWS = 0;
const uint32_t TEMPLATES_LIST_CHILD_HEADER = 1;
const uint32_t TEMPLATES_LIST_CHILD_WAIT = 2;  // while the type's templates load
// A row's children: its name, its icon (an image-list control showing TEMPLATES_ROW_ICON_*) and
// the highlight behind both while the row is hovered or selected.
const uint32_t TEMPLATES_ROW_CHILD_NAME = 0;
const uint32_t TEMPLATES_ROW_CHILD_ICON = 1;
const uint32_t TEMPLATES_ROW_CHILD_HIGHLIGHT = 2;
const uint32_t TEMPLATES_ROW_ICON_FOLDER = 0;
const uint32_t TEMPLATES_ROW_ICON_PARENT = 1;
const uint32_t TEMPLATES_ROW_ICON_TEMPLATE = 2;

// What a selection names: a template, or a folder (id 0: the parent row, or nothing).
struct TemplatesListSelection {
    uint32_t id;
    uint32_t isTemplate;
};

// Messages: the current folder path into a TEMPLATES_PATH_CHARS buffer (result); the selection
// (result: TemplatesListSelection, {0, 1} for none); enter the selected folder; reload; select
// (data: TemplatesListSelection; a template or folder with an id, the parent row with id 0 away
// from the top, else the selection is cleared); the target character (data: the agent in the
// pointer itself); the type (data: the type in the pointer, at most ACCOUNT_TEMPLATE_TYPES).
const uint32_t TEMPLATES_LIST_MSG_GET_PATH = 70;
const uint32_t TEMPLATES_LIST_MSG_GET_SELECTION = 71;
const uint32_t TEMPLATES_LIST_MSG_OPEN_SELECTED = 72;
const uint32_t TEMPLATES_LIST_MSG_RELOAD = 73;
const uint32_t TEMPLATES_LIST_MSG_SELECT = 74;
const uint32_t TEMPLATES_LIST_MSG_SET_TARGET = 75;
const uint32_t TEMPLATES_LIST_MSG_SET_TYPE = 76;

// Notifications to the parent: the folder changed or a template row lost the selection (value:
// its id); a template row was activated (value: its id); a row was selected (value: pointer to
// a TemplatesListSelection).
const uint32_t TEMPLATES_LIST_NOTIFY_CLEARED = 6;
const uint32_t TEMPLATES_LIST_NOTIFY_ACTIVATED = 7;
const uint32_t TEMPLATES_LIST_NOTIFY_SELECTED = 8;

// The list's class; it reads no create parameter and starts at the top with no type and no target.
uint32_t TemplatesListProc(const FrameMsgHdr* hdr, void* data, void* result);
