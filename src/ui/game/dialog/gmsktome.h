// The skill tome dialog: a tome item teaches one skill of its profession that the account has
// unlocked; the player picks it here. The in-game view opens it as one of its floating dialogs
// when the item client offers a tome, titled with the tome's name.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter, as the item client's offer carries it.
struct GmSkillTomeCreate {
    uint32_t tomeItemId;  // not 0
    uint32_t profession;  // below CHAR_PROFESSIONS
    uint32_t elite;       // the tome teaches elite skills only, else only others
};

// Children by code.
const uint32_t GM_SK_TOME_CHILD_USE = 0;
const uint32_t GM_SK_TOME_CHILD_CANCEL = 1;
const uint32_t GM_SK_TOME_CHILD_SKILLS = 2;
const uint32_t GM_SK_TOME_CHILD_EXPLANATION = 3;

// The dialog's frame class.
uint32_t GmSkillTomeProc(const FrameMsgHdr* hdr, void* data, void* result);
