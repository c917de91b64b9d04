// The effect monitor: the row of icons of what acts on one agent (the effects of skills on it with
// their remaining time and strength, its morale, the value the server keeps for it and, on the
// controlled character, the mission status), or, in the upkeep variant, of the effects the agent
// maintains on others. The in-game view shows the controlled character's; the agent and pet
// command panels show their agents'. New and re-sorted icons pop in with an effect floater.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Panel styles: large icons (smaller pop-in, larger number texts, the measure answers the offered
// size); the upkeep variant; icons made with style bit 0x1000 besides their own.
const uint32_t GM_EFFECT_STYLE_LARGE = 0x1000;
const uint32_t GM_EFFECT_STYLE_UPKEEP = 0x2000;
const uint32_t GM_EFFECT_STYLE_ICON_BIT = 0x4000;

// Panel messages: the agent shown (data: pointer to the agent id, 0 none); the icons' side (data:
// pointer to the float).
const uint32_t GM_EFFECT_MSG_SET_AGENT = 70;
const uint32_t GM_EFFECT_MSG_SET_ICON_SIZE = 71;

// Icon child codes: the mission status, the agent's value, its morale, then one code per skill
// and one per maintained effect; every code below CTL_EFFECT_UPKEEP_TERM is an icon.
const uint32_t CTL_EFFECT_MISSION = 1;
const uint32_t CTL_EFFECT_VALUE = 2;
const uint32_t CTL_EFFECT_MORALE = 3;
const uint32_t CTL_EFFECT_SKILL_FIRST = 4;
const uint32_t CTL_EFFECT_SKILL_TERM = 0x1000004;
const uint32_t CTL_EFFECT_UPKEEP_FIRST = CTL_EFFECT_SKILL_TERM;
const uint32_t CTL_EFFECT_UPKEEP_TERM = 0x2000004;

// The monitor's frame procedure.
uint32_t GmEffectProc(const FrameMsgHdr* hdr, void* data, void* result);
