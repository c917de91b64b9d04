// The skill tooltip: a skill's name, its cost and time statistics and its description at the
// level the shower chooses, kept current while attributes, titles or the concise-text preference
// change. Skill bars, skill lists and monitors hang it on their frames with FrameSetTooltip.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Tip flags: the hero may use the skill (show how to stop it), respectively may not (show how to
// allow it); never both.
const uint32_t GM_TIP_SKILL_FLAG_SHOW_DISABLE_AI_HINT = 0x1;
const uint32_t GM_TIP_SKILL_FLAG_SHOW_ENABLE_AI_HINT = 0x2;

// Power types: the values at the agent's attribute level, over all levels, at `level`.
enum GmTipSkillPower : uint32_t {
    GM_TIP_SKILL_POWER_AGENT,
    GM_TIP_SKILL_POWER_RANGE,
    GM_TIP_SKILL_POWER_LEVEL,
    GM_TIP_SKILL_POWERS
};

// The tooltip's create record (20 bytes).
struct TipSkillMsgCreate {
    uint32_t skillId;
    uint32_t tipFlags;
    uint32_t powerType;
    uint32_t agentId;
    uint32_t level;
};

// Child codes: the statistics by the statistic control's type, the description and the name.
const uint32_t GM_TIP_SKILL_CHILD_DESCRIPTION = 11;
const uint32_t GM_TIP_SKILL_CHILD_NAME = 12;

// The tooltip's frame procedure; its create parameter is a TipSkillMsgCreate.
uint32_t GmTipSkillProc(const FrameMsgHdr* hdr, void* data, void* result);
