// The skill placement dialog: a skill the character just acquired may go into one of the eight
// slots of the skill bar at once. The in-game view opens it as one of its floating dialogs on
// the character client's offer; whatever the player does, the server hears the answer once.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter, as the character client's offer carries it.
struct GmSkillPlaceCreate {
    uint32_t skillId;  // below CONST_SKILLS
    uint32_t teacher;  // the agent the skill came from
    uint32_t owned;    // the character owns the skill now, rather than later
};

// Children by code; the slots' icons follow the skill's own icon, one per hot key.
const uint32_t GM_SK_PLACE_CHILD_TITLE = 0;
const uint32_t GM_SK_PLACE_CHILD_LEARNED = 1;
const uint32_t GM_SK_PLACE_CHILD_INFO = 2;
const uint32_t GM_SK_PLACE_CHILD_NO_ROOM = 3;
const uint32_t GM_SK_PLACE_CHILD_LATER = 4;
const uint32_t GM_SK_PLACE_CHILD_EQUIP = 5;
const uint32_t GM_SK_PLACE_CHILD_CANCEL = 6;
const uint32_t GM_SK_PLACE_CHILD_ICON_BORDER = 7;
const uint32_t GM_SK_PLACE_CHILD_ICON = 8;
const uint32_t GM_SK_PLACE_CHILD_SLOT_FIRST = 9;
const uint32_t GM_SK_PLACE_SLOTS = 8;

// The answer that places the skill in no slot.
const uint32_t GM_SK_PLACE_NO_SLOT = 0xFFFFFFFF;

// The dialog's frame class.
uint32_t GmSkillPlaceProc(const FrameMsgHdr* hdr, void* data, void* result);

// A slot's icon: the skill image of the skill in that slot, with the skill's tooltip, drawn
// larger and raised while the pointer is over it. Its skill is set with the image's message.
uint32_t GmSkillPlaceSlotProc(const FrameMsgHdr* hdr, void* data, void* result);
