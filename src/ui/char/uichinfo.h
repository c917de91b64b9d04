// The info panel of character select: the selected character's name, professions, campaign or
// player-versus-player line, level and last place, from its summary; one line only when the
// summary does not decode.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter is the character's name.
uint32_t UiCharInfoProc(const FrameMsgHdr* hdr, void* data, void* result);

// Messages: the chapter (-1 when not valid), the PvP mark, the professions, the validity (each
// result a uint32), and 75 to show the character named by the data.
const uint32_t UI_CHAR_INFO_MSG_CHAPTER = 70;
const uint32_t UI_CHAR_INFO_MSG_IS_PVP = 71;
const uint32_t UI_CHAR_INFO_MSG_PRIMARY = 72;
const uint32_t UI_CHAR_INFO_MSG_SECONDARY = 73;
const uint32_t UI_CHAR_INFO_MSG_VALID = 74;
const uint32_t UI_CHAR_INFO_MSG_SHOW = 75;

// The place line's text for a summary: the instance text when it has an instance key, else the
// map's name for a map with a record, else 0 (the line stays as it was).
uint32_t UiCharInfoPlaceText(bool hasInstanceKey, uint32_t map);
