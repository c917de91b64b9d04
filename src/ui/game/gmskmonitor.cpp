// The skill monitor and its per-agent monitors of gmskmonitor.h.
#include "ui/game/gmskmonitor.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constskill.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctlskprogress.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmskmonitorint.h"

namespace {

// Agent ids the server may name: the monitors' child codes hold them.
const uint32_t SK_MON_AGENT_LAST = 65535;
// Activations longer than an hour are no skill's: each would keep its bar for as long.
const float SK_MON_SECONDS_MAX = 3600;
const uint32_t SK_MON_AGENT_STYLE = 0x80;
const uint32_t SK_MON_BAR_STYLE = 0x100;
const float SK_MON_FADE_IN_SECONDS = 0.1f;
const float SK_MON_FADE_OUT_SECONDS = 1;
// Counted from the expected end of the activation: a 1.5 second one sets its timer to 6.5 seconds,
// an instant use to 5.
const float SK_MON_BAR_LINGER_SECONDS = 5;
const float SK_MON_TARGET_FADE_SECONDS = 0.1f;
const uint32_t SK_MON_MANUAL_TARGET_WORD = 4;

// `selected` is the agent whose monitor is visible, 0 for none. It may name an agent that has no
// monitor yet, since a monitor is made only at its agent's first skill.
struct SkMonitor {
    uint32_t frameId = 0;
    uint32_t selected = 0;
    int32_t depth = 0;
};

// `nextActivation` is the code of the running activation's bar and moves on when that activation
// ends; `nextInstant` moves on as soon as a bar is made. Both wrap within their own range, so the
// two kinds of bar never share a code.
struct SkAgentMonitor {
    uint32_t frameId = 0;
    uint32_t agent = 0;
    uint32_t nextActivation = CHILD_WARMUP_FIRST;
    uint32_t nextInstant = CHILD_FAST_BOOST_FIRST;
    int32_t depth = 0;
    TArray<uint32_t> bars;  // child codes, some of bars already faded away
};

const uint32_t SK_MON_SKILL_MESSAGES[] = {UI_MSG_SKILL_ACTIVATION_DONE, GM_SK_MON_UI_USED_INSTANTLY,
                                          UI_MSG_SKILL_ACTIVATION_STOPPED, UI_MSG_SKILL_ACTIVATION_STARTED};

bool SkMonIsInstant(uint32_t code) {
    return code >= CHILD_FAST_BOOST_FIRST && code < CHILD_FAST_BOOST_TERM;
}

bool SkMonIsActivation(uint32_t code) {
    return code >= CHILD_WARMUP_FIRST && code < CHILD_WARMUP_TERM;
}

// An id too large for a child code becomes 0, which SkMonAgentMonitor answers with no frame.
uint32_t SkMonAgentOf(uint32_t agent) {
    return agent <= SK_MON_AGENT_LAST ? agent : 0;
}

// --- The skill monitor ---

void SkMonCreate(const FrameMsgHdr* hdr) {
    auto* monitor = GmPanelRecordCreate<SkMonitor>(hdr);
    // The target message reports changes only, so the target already set when the monitor opens is
    // read here.
    monitor->selected = SkMonAgentOf(AvSelectGetManualTarget());
    FrameSetMouseFlags(hdr->frameId, 0, ~0u);
    for (uint32_t msgId : {UI_MSG_AGENT_CHAR_DESTROYED, UI_MSG_TARGET_CHANGED,
                           GM_SK_MON_UI_USED_INSTANTLY, UI_MSG_SKILL_ACTIVATION_STARTED})
        FrameSubscribe(hdr->frameId, msgId);
}

uint32_t SkMonAgentMonitor(const SkMonitor* monitor, uint32_t agent) {
    return agent ? FrameGetChild(monitor->frameId, CHILD_MONITOR_FIRST + agent) : 0;
}

// Makes the agent's monitor at its first started or instantly used skill. The end of an activation
// never makes one, as this frame does not subscribe to those messages.
void SkMonOnSkill(SkMonitor* monitor, uint32_t msgId, void* data) {
    const GmSkMonitorSkill* skill = IGmSkMonitorCheck(msgId, data);
    if (!skill || SkMonAgentMonitor(monitor, skill->agent))
        return;
    // Monitors that exist hear the message themselves.
    uint32_t child = FrameCreate(monitor->frameId, SK_MON_AGENT_STYLE, CHILD_MONITOR_FIRST + skill->agent,
                                 GmSkAgentMonitorProc, reinterpret_cast<void*>(uintptr_t(skill->agent)), nullptr);
    // The new monitor did not exist when this message was sent, so it is handed on; without this
    // the agent's first skill would get no bar.
    FrameSendMessage(child, msgId, data, nullptr);
    // Monitors of other agents are kept too, but invisible, so selecting such an agent later
    // reveals the bars it already has.
    if (skill->agent != monitor->selected)
        FrameSetOpacity(child, 0);
    else
        FrameSetDepth(child, monitor->depth++);
}

void SkMonOnTargetChanged(SkMonitor* monitor, const uint32_t* record) {
    // Must run before `selected` is overwritten below, which is the only record of the monitor now
    // showing.
    if (uint32_t old = SkMonAgentMonitor(monitor, monitor->selected))
        FrameFadeOpacity(old, 1, 0, SK_MON_TARGET_FADE_SECONDS, 0);
    uint32_t target = record[SK_MON_MANUAL_TARGET_WORD];
    if (target > SK_MON_AGENT_LAST) {
        LogMsg(2, "Skill monitor: target %u ignored", target);
        target = 0;
    }
    if (uint32_t shown = SkMonAgentMonitor(monitor, target)) {
        FrameFadeOpacity(shown, 0, 1, SK_MON_TARGET_FADE_SECONDS, 0);
        FrameSetDepth(shown, monitor->depth++);
    }
    // Stored even when the target has no monitor: SkMonOnSkill compares with it to show the
    // monitor once the agent uses a skill.
    monitor->selected = target;
}

// --- A per-agent monitor ---

void SkAgentCreate(const FrameMsgHdr* hdr, void* param) {
    auto* monitor = GmPanelRecordCreate<SkAgentMonitor>(hdr);
    // The agent id travels in the pointer's value itself; it must never be dereferenced.
    monitor->agent = uint32_t(uintptr_t(param));
    ASSERT_MSG(monitor->agent, "m_agentId");
    FrameSetMouseFlags(hdr->frameId, 0, ~0u);
    for (uint32_t msgId : SK_MON_SKILL_MESSAGES)
        FrameSubscribe(hdr->frameId, msgId);
}

// Forgets the bars that have faded away.
void SkAgentPruneBars(SkAgentMonitor* monitor) {
    // Going from the end keeps the indexes still to be visited valid after a deletion.
    for (uint32_t i = monitor->bars.Count(); i-- > 0;) {
        if (!FrameGetChild(monitor->frameId, monitor->bars[i]))
            monitor->bars.DeleteUnordered(i);
    }
}

// Gives the skill a bar under `code` and starts it, or shows it complete at once when `seconds` is
// 0.
void SkAgentAddBar(SkAgentMonitor* monitor, uint32_t code, uint32_t skillId, float seconds) {
    // Codes are reused, so the entry of a vanished bar must go before its code is added again;
    // otherwise the new bar would be listed twice.
    SkAgentPruneBars(monitor);
    uint32_t bar = FrameCreate(monitor->frameId, SK_MON_BAR_STYLE, code, GmCtlSkProgressProc, nullptr, nullptr);
    FrameSendMessage(bar, GM_CTL_SK_PROGRESS_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(skillId)), nullptr);
    if (seconds != 0)
        FrameSendMessage(bar, GM_CTL_SK_PROGRESS_MSG_START, &seconds, nullptr);
    else
        FrameSendMessage(bar, GM_CTL_SK_PROGRESS_MSG_FINISH_COMPLETE, nullptr, nullptr);
    FrameFadeOpacity(bar, 0, 1, SK_MON_FADE_IN_SECONDS, FRAME_FADE_FROM_SOURCE);
    // The timer carries the bar's child code, from which SkAgentOnTimer finds the bar to fade.
    FrameSetTimer(monitor->frameId, code, seconds + SK_MON_BAR_LINGER_SECONDS);
    FrameSetDepth(bar, monitor->depth++);
    monitor->bars.Add(code);
}

// Passes `barMsgId` to the running activation's bar. With no bar at the current code nothing
// happens and the code stays.
void SkAgentEndActivation(SkAgentMonitor* monitor, uint32_t barMsgId) {
    uint32_t bar = FrameGetChild(monitor->frameId, monitor->nextActivation);
    if (!bar)
        return;
    FrameSendMessage(bar, barMsgId, nullptr, nullptr);
    // Moving on lets go of the bar: it stays visible until its timer fires, while later messages
    // go to the next code.
    monitor->nextActivation = GmSkMonitorNextCode(monitor->nextActivation, CHILD_WARMUP_FIRST, CHILD_WARMUP_TERM);
}

void SkAgentOnSkill(SkAgentMonitor* monitor, uint32_t msgId, const void* data) {
    const GmSkMonitorSkill* skill = IGmSkMonitorCheck(msgId, data);
    // Each agent's monitor hears the messages of all agents and keeps only its own.
    if (!skill || skill->agent != monitor->agent)
        return;
    switch (msgId) {
    case UI_MSG_SKILL_ACTIVATION_STARTED:
        // The last activation's end was not reported, or the codes have wrapped onto a bar still
        // there; the new bar takes the following code and the old one fades by its own timer.
        if (FrameGetChild(monitor->frameId, monitor->nextActivation))
            monitor->nextActivation =
                GmSkMonitorNextCode(monitor->nextActivation, CHILD_WARMUP_FIRST, CHILD_WARMUP_TERM);
        SkAgentAddBar(monitor, monitor->nextActivation, skill->skillId, skill->seconds);
        break;
    case GM_SK_MON_UI_USED_INSTANTLY:
        SkAgentAddBar(monitor, monitor->nextInstant, skill->skillId, 0);
        // No later message refers to an instant bar, so its code is given up at once.
        monitor->nextInstant = GmSkMonitorNextCode(monitor->nextInstant, CHILD_FAST_BOOST_FIRST, CHILD_FAST_BOOST_TERM);
        break;
    case UI_MSG_SKILL_ACTIVATION_DONE: SkAgentEndActivation(monitor, GM_CTL_SK_PROGRESS_MSG_FINISH); break;
    default: SkAgentEndActivation(monitor, GM_CTL_SK_PROGRESS_MSG_INTERRUPT); break;
    }
    if (monitor->agent == AvSelectGetTarget())
        HelpGuideAddSkill(skill->skillId);
}

void SkAgentOnTimer(const SkAgentMonitor* monitor, uint32_t code) {
    ASSERT_MSG(SkMonIsInstant(code) || SkMonIsActivation(code),
               "(CHILD_FAST_BOOST_FIRST <= code && code < CHILD_FAST_BOOST_TERM) || (CHILD_WARMUP_FIRST <= code && "
               "code < CHILD_WARMUP_TERM)");
    uint32_t bar = FrameGetChild(monitor->frameId, code);
    ASSERT_MSG(bar, "childFrameId");
    // The bar is destroyed once faded; its code stays in `bars` until the next prune.
    if (bar)
        FrameFadeOpacity(bar, 1, 0, SK_MON_FADE_OUT_SECONDS, FRAME_FADE_DESTROY);
}

void SkAgentLayout(SkAgentMonitor* monitor, const FrameMsgLayout& layout) {
    float side = std::min(layout.clientWidth, layout.clientHeight);
    Vec2 size = {layout.clientWidth, layout.clientHeight};
    // After this each listed code has a living frame, which the loop relies on.
    SkAgentPruneBars(monitor);
    for (uint32_t code : monitor->bars) {
        uint32_t bar = FrameGetChild(monitor->frameId, code);
        ASSERT_MSG(SkMonIsInstant(code) || SkMonIsActivation(code), "childCode");
        // Instant bars are shifted by half the shorter side: in a 200 by 40 client area they sit
        // at (20, -20), activation bars at (0, 0), all of them 200 by 40.
        Vec2 position = SkMonIsInstant(code) ? Vec2{side / 2, -side / 2} : Vec2{0, 0};
        FrameSetRect(bar, position, size);
    }
}

void SkAgentOnNotify(const SkAgentMonitor* monitor, const FrameNotifyRecord& note) {
    if (note.notifyId != GM_CTL_SK_PROGRESS_NOTIFY_CHILD || note.value != 0)
        return;
    if (!(SkMonIsInstant(note.childCode) || SkMonIsActivation(note.childCode)) || !GmChatIsCalloutKeyDown())
        return;
    uint32_t skill = 0;
    // The monitor stores only child codes, so the bar itself is asked which skill it shows.
    FrameSendMessage(note.childId, GM_CTL_SK_PROGRESS_MSG_GET_SKILL, nullptr, &skill);
    CharCliSkillMonitorRequest(monitor->agent, skill);
}

}  // namespace

// Returns `data` itself when its values are in range, else null. The ids index the skill table and
// child codes, so handlers call this before using them.
const GmSkMonitorSkill* IGmSkMonitorCheck(uint32_t msgId, const void* data) {
    const auto* skill = static_cast<const GmSkMonitorSkill*>(data);
    bool started = msgId == UI_MSG_SKILL_ACTIVATION_STARTED;
    // `seconds` is checked for a start only; 0 and 3600 both pass, while a NaN fails the
    // comparisons and is refused.
    if (skill && skill->agent && skill->agent <= SK_MON_AGENT_LAST && skill->skillId &&
        skill->skillId < CONST_SKILLS && (!started || (skill->seconds >= 0 && skill->seconds <= SK_MON_SECONDS_MAX)))
        return skill;
    if (skill)
        LogMsg(2, "Skill monitor: message 0x%08x of agent %u, skill %u ignored", msgId, skill->agent, skill->skillId);
    return nullptr;
}

// Steps through [first, term) in a ring: with first 10 and term 13 the codes run 10, 11, 12, 10.
uint32_t GmSkMonitorNextCode(uint32_t code, uint32_t first, uint32_t term) {
    return code + 1 < term ? code + 1 : first;
}

uint32_t GmSkMonitorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        SkMonCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    auto* monitor = GmPanelRecordGet<SkMonitor>(hdr);
    if (!monitor)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is gone after this, so `monitor` must not be touched on the way to
        // FrameDefProc.
        GmPanelRecordDestroy<SkMonitor>(hdr);
        break;
    case GM_SK_MON_UI_USED_INSTANTLY:
    case UI_MSG_SKILL_ACTIVATION_STARTED: SkMonOnSkill(monitor, hdr->msgId, data); return 0;
    case UI_MSG_TARGET_CHANGED: SkMonOnTargetChanged(monitor, static_cast<const uint32_t*>(data)); return 0;
    case UI_MSG_AGENT_CHAR_DESTROYED:
        // `selected` is left alone, so a new monitor for the same id is visible at once if that id
        // is still the target.
        if (uint32_t child = SkMonAgentMonitor(monitor, SkMonAgentOf(*static_cast<const uint32_t*>(data))))
            FrameDestroy(child);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t GmSkAgentMonitorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // On creation `data` points to the parameter given to FrameCreate, here the agent id.
        SkAgentCreate(hdr, *static_cast<void**>(data));
        return FrameDefProc(hdr, data, result);
    }
    auto* monitor = GmPanelRecordGet<SkAgentMonitor>(hdr);
    if (!monitor)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<SkAgentMonitor>(hdr);
        break;
    case FRAME_MSG_LAYOUT: SkAgentLayout(monitor, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_TIMER: SkAgentOnTimer(monitor, static_cast<const FrameMsgTimer*>(data)->code); return 0;
    case FRAME_MSG_NOTIFY: SkAgentOnNotify(monitor, *static_cast<const FrameNotifyRecord*>(data)); break;
    case UI_MSG_SKILL_ACTIVATION_DONE:
    case GM_SK_MON_UI_USED_INSTANTLY:
    case UI_MSG_SKILL_ACTIVATION_STOPPED:
    case UI_MSG_SKILL_ACTIVATION_STARTED: SkAgentOnSkill(monitor, hdr->msgId, data); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
