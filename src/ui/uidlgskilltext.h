// The offer of concise skill descriptions: after sign-in, while the offer preference is set, one
// skill's description is shown in its concise and in its full form, and the player picks the form
// skill descriptions use from then on. Either way the offer is not made again. It tells its
// parent 6 for the concise form and 7 for the full one, then closes.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Flag preferences: the offer is made; skill descriptions are concise.
const uint32_t UI_PREF_FLAG_OFFER_CONCISE_SKILLS = 37;
const uint32_t UI_PREF_FLAG_CONCISE_SKILLS = 50;

// Children.
const uint32_t UI_SKILL_TEXT_CONCISE = 0;
const uint32_t UI_SKILL_TEXT_FULL = 1;
const uint32_t UI_SKILL_TEXT_QUESTION = 2;
const uint32_t UI_SKILL_TEXT_CONCISE_EXAMPLE = 3;
const uint32_t UI_SKILL_TEXT_FULL_EXAMPLE = 4;

uint32_t ActDlgConciseSkillTextOfferProc(const FrameMsgHdr* hdr, void* data, void* result);
