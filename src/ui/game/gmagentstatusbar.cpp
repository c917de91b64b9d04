// IGmAgentStatusRefreshEnergy and IGmAgentStatusRefreshHealth of gmagentstatusint.h: how a status
// bar's stat bars show a stat record, its cap, regeneration pips and number.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctlprogress.h"
#include "engine/text/text.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmagentstatusint.h"
#include "ui/uictlprogressstat.h"

namespace {

const uint32_t STATUS_BAR_NUMBER_TEXT = 4;
const uint32_t STATUS_BAR_SKIN_DISABLED = 2;
const uint32_t STATUS_BAR_SKIN_ENERGY = 3;
const uint32_t STATUS_BAR_SKIN_UNKNOWN = 8;
const uint32_t STATUS_BAR_SKIN_TEAM = 5;
const uint32_t STATUS_BAR_SKIN_EMPTY = 9;
const uint32_t STATUS_BAR_COLOR_DEFAULT = 8;
const uint32_t STATUS_BAR_COLOR_NO_VIEW = 7;
// Energy rate times maximum, divided by this, gives the arrows: 0.033 x 30 / 0.33 = 3.
const float STATUS_BAR_ENERGY_PIP_DIVISOR = 0.33f;
const float STATUS_BAR_HEALTH_PIP_DIVISOR = 2.0f;
// Applies to the number only, so a living agent with a sliver of health reads 1 and not 0,
// although the bar itself may be empty.
const float STATUS_BAR_HEALTH_MINIMUM = 1;
// View flags of a health record that choose its skin and shrink its bar.
const uint32_t STATUS_BAR_VIEW_FLAG_SKIN_7 = 0x40;
const uint32_t STATUS_BAR_VIEW_FLAG_SKIN_0 = 0x01;
const uint32_t STATUS_BAR_VIEW_FLAG_SKIN_1 = 0x400;
const uint32_t STATUS_BAR_VIEW_FLAG_SCALED = 0x20;
const float STATUS_BAR_CAP_SCALE = 0.8f;

// What differs between the energy and the health bar, so that StatusBarUpdate can serve both.
struct StatusBarLook {
    uint32_t skin;
    uint32_t color;
    float pipDivisor;
    float minimum;
    float capScale;  // 0: none
};

// The value is carried in the data pointer itself; the receiver must not read through it.
void StatusBarSend(uint32_t bar, uint32_t msgId, uintptr_t value) {
    FrameSendMessage(bar, msgId, reinterpret_cast<void*>(value), nullptr);
}

uint32_t StatusBarRound(float value) {
    return uint32_t(std::lround(value));
}

// Resets everything StatusBarUpdate sets, so that nothing of an earlier agent stays behind. The
// cap goes to the full length, which leaves no part of the bar marked as lost.
void StatusBarEmpty(uint32_t bar, uint32_t skin) {
    StatusBarSend(bar, CTLPROGRESS_MSG_SET_CURRENT, 0);
    StatusBarSend(bar, CTLPROGRESS_MSG_SET_TEXT, 0);
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_LOST, AGENT_STATUS_PROGRESS_FULL);
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS, 0);
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, skin);
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_COLOR, STATUS_BAR_COLOR_DEFAULT);
}

void StatusBarUpdate(uint32_t bar, uint32_t style, const AvCharStatInfo& stat, const StatusBarLook& look) {
    ASSERT_MSG(bar, "progressFrame");
    // Limiting the fraction to the cap is what makes the assertion below hold: both values are
    // then scaled and rounded in the same way, so their order is kept.
    const float shown = std::min(stat.fraction, stat.value);
    const wchar_t* text = nullptr;
    int32_t pips = 0;
    // Other styles keep a null text and 0 pips, and sending those below removes a number or arrows
    // shown before.
    if (style & AGENT_STATUS_STYLE_BARS_ONLY) {
        // Points past 32 bits or arrows past 16 bits are no stat's: a maximum from the server
        // could ask for them.
        const double points = std::floor(std::max(double(look.minimum), double(shown) * stat.max) + 0.001);
        // Death overrides the minimum, so a dead agent reads 0. The limit is applied while the
        // value is still a double, because converting one that does not fit the integer type is
        // undefined.
        const uint32_t number = (stat.status & CHAR_STATUS_DEAD) ? 0 : uint32_t(std::min(points, 4294967295.0));
        text = TextEncodeArgs(STATUS_BAR_NUMBER_TEXT, TEXT_PARAM_NUM1, number, TEXT_PARAM_END);
        // The sign of the rate survives, so a loss gives negative arrows: -0.01 x 1000 / 2 = -5.
        const double arrows = std::round(double(stat.rate) * stat.max / look.pipDivisor);
        pips = int32_t(std::clamp(arrows, -32767.0, 32767.0));
    }
    uint32_t current, capPosition;
    if (look.capScale == 0) {
        current = StatusBarRound(shown * AGENT_STATUS_PROGRESS_FULL);
        capPosition = StatusBarRound(stat.value * AGENT_STATUS_PROGRESS_FULL);
        ASSERT_MSG(current <= capPosition, "progressCurr <= progressLowMax");
    } else {
        // With a scale the mark sits at the scaled end whatever the record's cap is. A fraction of
        // 0.8 under a cap of 0.5 fills 0.5 x 0.8 x 2048 = 819 of 1638.
        current = StatusBarRound(shown * look.capScale * AGENT_STATUS_PROGRESS_FULL);
        capPosition = StatusBarRound(look.capScale * AGENT_STATUS_PROGRESS_FULL);
    }
    StatusBarSend(bar, CTLPROGRESS_MSG_SET_CURRENT, current);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_TEXT, const_cast<wchar_t*>(text), nullptr);
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_LOST, capPosition);
    // Going through uint32_t keeps a negative count as its 32-bit pattern instead of widening the
    // sign to pointer size.
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS, uintptr_t(uint32_t(pips)));
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_COLOR, look.color);
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, look.skin);
}

// The order is the precedence when several flags are set: 0x41 gives skin 7, not 0.
uint32_t StatusBarHealthSkin(uint32_t viewFlags) {
    if (viewFlags & STATUS_BAR_VIEW_FLAG_SKIN_7)
        return 7;
    if (viewFlags & STATUS_BAR_VIEW_FLAG_SKIN_0)
        return 0;
    if (viewFlags & STATUS_BAR_VIEW_FLAG_SKIN_1)
        return 1;
    return 5;
}

uint32_t StatusBarTeamColor(AgentId agent) {
    if (!AvValidate(agent))
        return STATUS_BAR_COLOR_NO_VIEW;
    const uint32_t color = AvCharGetTeamColor(agent);
    // The colour indexes what the bar can draw, so a value beyond that is logged and shown like an
    // agent without a view.
    if (color > UI_CTL_PROGRESS_STAT_COLOR_IDS) {
        LogMsg(2, "GmAgentStatus: agent %u has team colour %u, which no bar shows", agent, color);
        return STATUS_BAR_COLOR_NO_VIEW;
    }
    return color;
}

}  // namespace

// Changes only the look; fill, number and arrows stay as they were.
void IGmAgentStatusShowUnset(uint32_t bar) {
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_COLOR, STATUS_BAR_COLOR_DEFAULT);
    StatusBarSend(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, STATUS_BAR_SKIN_EMPTY);
}

void IGmAgentStatusRefreshEnergy(uint32_t bar, const AgentStatusBarOwner& owner) {
    ASSERT_MSG(bar, "energyFrame");
    // Tested before the agent, so a disabled bar is empty even when the agent's record is known.
    if (owner.flags & AGENT_STATUS_FLAG_DISABLED) {
        StatusBarEmpty(bar, STATUS_BAR_SKIN_DISABLED);
        return;
    }
    if (!AvIsAgent(owner.agent)) {
        StatusBarEmpty(bar, STATUS_BAR_SKIN_UNKNOWN);
        return;
    }
    AvCharStatInfo energy;
    AvCharGetEnergyStat(owner.agent, &energy);
    // A minimum of 0 lets energy read 0, and a scale of 0 places the mark at the record's own cap.
    StatusBarUpdate(bar, owner.style, energy,
                    {STATUS_BAR_SKIN_ENERGY, STATUS_BAR_COLOR_DEFAULT, STATUS_BAR_ENERGY_PIP_DIVISOR, 0, 0});
}

void IGmAgentStatusRefreshHealth(uint32_t bar, const AgentStatusBarOwner& owner) {
    ASSERT_MSG(bar, "healthFrame");
    if (owner.flags & AGENT_STATUS_FLAG_DISABLED) {
        StatusBarEmpty(bar, STATUS_BAR_SKIN_DISABLED);
        return;
    }
    StatusBarLook look = {STATUS_BAR_SKIN_TEAM, STATUS_BAR_COLOR_DEFAULT, STATUS_BAR_HEALTH_PIP_DIVISOR,
                          STATUS_BAR_HEALTH_MINIMUM, 0};
    if (AvIsAgent(owner.agent)) {
        AvCharStatInfo health;
        AvCharGetHealthStat(owner.agent, &health);
        // With team colours the skin stays at its default and the view flags are not consulted, so
        // the bar is not shrunk either.
        if (owner.style & AGENT_STATUS_STYLE_TEAM_COLOR) {
            look.color = StatusBarTeamColor(owner.agent);
        } else {
            look.skin = StatusBarHealthSkin(health.status);
            if (health.status & STATUS_BAR_VIEW_FLAG_SCALED)
                look.capScale = STATUS_BAR_CAP_SCALE;
        }
        StatusBarUpdate(bar, owner.style, health, look);
        return;
    }
    if (owner.style & AGENT_STATUS_STYLE_FULL_WHEN_UNKNOWN) {
        // A made-up full record sent down the usual path, so the bar fills to 2048 and keeps skin
        // 5 instead of the skin for unknown agents.
        StatusBarUpdate(bar, owner.style, AvCharStatInfo{1, 1, 0, 1, 0}, look);
        return;
    }
    StatusBarEmpty(bar, STATUS_BAR_SKIN_UNKNOWN);
}
