// What the skill monitor's and the warm-up bar's files share: the skill messages they read and
// the check every one of them gets where it enters.
#pragma once

#include <cstdint>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avselect.h"

const uint32_t GM_SK_MON_UI_USED_INSTANTLY = 0x10000025;

// {agent, skill id} and, for an activation that starts, its seconds.
struct GmSkMonitorSkill {
    uint32_t agent;
    uint32_t skillId;
    float seconds;
};

// The message's record when the server's agent, skill and seconds can be shown; else logged and
// null. Started activations carry seconds, the other messages none.
const GmSkMonitorSkill* IGmSkMonitorCheck(uint32_t msgId, const void* data);
