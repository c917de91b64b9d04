// Character select, child 1 of the pre-game screen: the account's characters as a row of cards in
// the player's order, the selected one's details, and Play, Create, Delete, Rename, Edit account
// and Log out. It never changes the scene itself: it tells the pre-game screen which characters
// exist, which one is selected and what the player asked for.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t UiCharSelectProc(const FrameMsgHdr* hdr, void* data, void* result);

// Notifications to the pre-game screen.
const uint32_t UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT = 6;
const uint32_t UI_CHAR_SELECT_NOTIFY_ENTRY = 7;       // value: {record, model} or {0, 0}
const uint32_t UI_CHAR_SELECT_NOTIFY_CREATE = 8;      // value: the slot
const uint32_t UI_CHAR_SELECT_NOTIFY_REBUILD = 9;
const uint32_t UI_CHAR_SELECT_NOTIFY_DELETED = 10;    // value: the name
const uint32_t UI_CHAR_SELECT_NOTIFY_LOGOUT = 11;
const uint32_t UI_CHAR_SELECT_NOTIFY_RENAMED = 13;    // value: {old[20], new[20]}
const uint32_t UI_CHAR_SELECT_NOTIFY_PLAY = 14;       // value: UiCharPlayRecord*
const uint32_t UI_CHAR_SELECT_NOTIFY_SELECTED = 15;   // value: the name or null
