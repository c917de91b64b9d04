// The name line of a player in the party windows' entries: the player's coded name in one line of
// text, coloured by its owner (selected, own or plain).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages: the colour (data: pointer to ARGB); the player shown (data: pointer to the player id).
const uint32_t GM_NAME_PROF_MSG_SET_COLOR = 71;
const uint32_t GM_NAME_PROF_MSG_SET_PLAYER = 74;

// The line's class, a one-line text control; a player the character client does not know shows
// no name.
uint32_t GmNameProfProc(const FrameMsgHdr* hdr, void* data, void* result);
