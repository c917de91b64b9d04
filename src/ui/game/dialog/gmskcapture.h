// The skill capture dialog: after bosses fall, the player may capture one of the skills they
// used, or decline. The in-game view opens it as one of its floating dialogs on the character
// client's offer, which it replaces when a new one comes.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter, as the character client's offer carries it: the bosses (at least one)
// and the skills offered.
struct GmSkillCaptureCreate {
    uint32_t bossCount;
    const uint32_t* bosses;
    uint32_t skillCount;
    const uint32_t* skills;
};

// Children by code.
const uint32_t GM_SK_CAPTURE_CHILD_CAPTURE = 0;
const uint32_t GM_SK_CAPTURE_CHILD_DECLINE = 1;
const uint32_t GM_SK_CAPTURE_CHILD_BOSSES = 2;
const uint32_t GM_SK_CAPTURE_CHILD_SKILLS = 3;
const uint32_t GM_SK_CAPTURE_CHILD_HEADING = 4;
const uint32_t GM_SK_CAPTURE_CHILD_RESULT = 5;

// The dialog's frame class.
uint32_t GmSkillCaptureProc(const FrameMsgHdr* hdr, void* data, void* result);
