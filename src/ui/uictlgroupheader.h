// The header of a collapsible group in lists and panels (guild rosters, friend lists, skill
// groups): an expand check and the group's name, laid out by the form "UiCtlGroupHeader"; and the
// small bullet image in front of a list line.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Styles: the name takes no mouse input; the group cannot be opened by the player (the check is
// hidden and the name disabled).
const uint32_t UI_CTL_GROUP_HEADER_STYLE_NAME_INERT = 0x2000;
const uint32_t UI_CTL_GROUP_HEADER_STYLE_FIXED = 0x1000;

const uint32_t UI_CTL_GROUP_HEADER_CHILD_CHECK = 0;
const uint32_t UI_CTL_GROUP_HEADER_CHILD_NAME = 1;

// Messages.
const uint32_t UI_CTL_GROUP_HEADER_MSG_IS_OPEN = 70;   // data: uint32_t* out
const uint32_t UI_CTL_GROUP_HEADER_MSG_GET_NAME = 71;  // data: wchar_t[UI_CTL_GROUP_HEADER_NAME_CHARS]
const uint32_t UI_CTL_GROUP_HEADER_MSG_SET_OPEN = 72;  // data: flag
const uint32_t UI_CTL_GROUP_HEADER_MSG_SET_NAME = 73;  // data: the coded name
const uint32_t UI_CTL_GROUP_HEADER_NAME_CHARS = 256;

// Notifications to the parent: the group was opened (value 1) or closed (value 0) by the player;
// the name passed on its notification 8 with its value.
const uint32_t UI_CTL_GROUP_HEADER_NOTIFY_OPEN = 6;
const uint32_t UI_CTL_GROUP_HEADER_NOTIFY_NAME = 7;

// The header's class; its create parameter is the group's coded name.
uint32_t UiCtlGroupHeaderProc(const FrameMsgHdr* hdr, void* data, void* result);

// The bullet's class over the engine image-list control. Message 74 shows the set (nonzero) or
// the unset image.
const uint32_t UI_CTL_BULLET_MSG_SET_STATE = 74;
uint32_t UiCtlBulletProc(const FrameMsgHdr* hdr, void* data, void* result);
