// The skill warm-up bar of gmskmonitor.h: the controlled character's own long activations.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/controls/gmctlskprogress.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmskmonitor.h"
#include "ui/game/gmskmonitorint.h"

namespace {

// Shorter activations end before a bar would be worth reading.
const float SK_WARMUP_MIN_SECONDS = 1.5f;
// The progress control without icon, tooltip or interruption marks.
const uint32_t SK_WARMUP_BAR_STYLE = 0x1080;
const float SK_WARMUP_FADE_IN_SECONDS = 1;
const float SK_WARMUP_DONE_FADE_SECONDS = 1;
const float SK_WARMUP_STOPPED_FADE_SECONDS = 2;
const float SK_WARMUP_MIN_HEIGHT = 20;
const float SK_WARMUP_HEIGHT_OF_WIDTH = 0.08f;

// The current bar is the child at `code`; earlier bars may still be fading out under earlier
// codes. `code` moves on both when a bar starts and when it ends, and `depth` goes up by one with
// each bar created.
struct SkWarmup {
    uint32_t frameId = 0;
    uint32_t code = CHILD_FAST_BOOST_FIRST;
    int32_t depth = 0;
};

uint32_t SkWarmupNextCode(uint32_t code) {
    return GmSkMonitorNextCode(code, CHILD_FAST_BOOST_FIRST, CHILD_FAST_BOOST_TERM);
}

void SkWarmupCreate(const FrameMsgHdr* hdr) {
    GmPanelRecordCreate<SkWarmup>(hdr);
    // Clears the frame's mouse flags, so the bar takes no mouse input.
    FrameSetMouseFlags(hdr->frameId, 0, ~0u);
    for (uint32_t msgId : {UI_MSG_SKILL_ACTIVATION_DONE, UI_MSG_SKILL_ACTIVATION_STOPPED,
                           UI_MSG_SKILL_ACTIVATION_STARTED})
        FrameSubscribe(hdr->frameId, msgId);
}

// An activation that is too short leaves `code` alone. Its end message then finds no child there,
// because the previous end already moved `code` on.
void SkWarmupStart(SkWarmup* warmup, const GmSkMonitorSkill& skill) {
    if (skill.seconds < SK_WARMUP_MIN_SECONDS)
        return;
    warmup->code = SkWarmupNextCode(warmup->code);
    uint32_t bar = FrameCreate(warmup->frameId, SK_WARMUP_BAR_STYLE, warmup->code, GmCtlSkProgressProc, nullptr,
                               nullptr);
    FrameSendMessage(bar, GM_CTL_SK_PROGRESS_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(skill.skillId)), nullptr);
    float seconds = skill.seconds;
    FrameSendMessage(bar, GM_CTL_SK_PROGRESS_MSG_START, &seconds, nullptr);
    FrameSetDepth(bar, warmup->depth++);
    FrameFadeOpacity(bar, 0, 1, SK_WARMUP_FADE_IN_SECONDS, FRAME_FADE_FROM_SOURCE);
}

// Finding no bar is normal, as when the activation was too short for one. The fade destroys the
// bar when it is over, and moving `code` on at once keeps a second end message from restarting the
// fade.
void SkWarmupEnd(SkWarmup* warmup, uint32_t barMsgId, float fadeSeconds) {
    uint32_t bar = FrameGetChild(warmup->frameId, warmup->code);
    if (!bar)
        return;
    FrameSendMessage(bar, barMsgId, nullptr, nullptr);
    FrameFadeOpacity(bar, 1, 0, fadeSeconds, FRAME_FADE_FROM_SOURCE | FRAME_FADE_DESTROY);
    warmup->code = SkWarmupNextCode(warmup->code);
}

void SkWarmupOnSkill(SkWarmup* warmup, uint32_t msgId, const void* data) {
    const GmSkMonitorSkill* skill = IGmSkMonitorCheck(msgId, data);
    // Only the controlled character's activations count; a null record, or one for another agent,
    // is dropped.
    if (!skill || skill->agent != CharCliAgentGetControlled())
        return;
    switch (msgId) {
    case UI_MSG_SKILL_ACTIVATION_STARTED: SkWarmupStart(warmup, *skill); break;
    case UI_MSG_SKILL_ACTIVATION_DONE:
        SkWarmupEnd(warmup, GM_CTL_SK_PROGRESS_MSG_FINISH, SK_WARMUP_DONE_FADE_SECONDS);
        break;
    // Of the three messages that lead here, this leaves UI_MSG_SKILL_ACTIVATION_STOPPED.
    default: SkWarmupEnd(warmup, GM_CTL_SK_PROGRESS_MSG_INTERRUPT, SK_WARMUP_STOPPED_FADE_SECONDS); break;
    }
}

}  // namespace

uint32_t GmSkWarmupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation is handled apart, since there is no record to fetch before it.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        SkWarmupCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    auto* warmup = GmPanelRecordGet<SkWarmup>(hdr);
    if (!warmup)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<SkWarmup>(hdr);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Goes by the notifying child rather than by `code`, so it also reaches a bar that is no
        // longer the current one.
        if (note.notifyId == GM_CTL_SK_PROGRESS_NOTIFY_ARRIVED)
            FrameFadeOpacity(note.childId, 1, 0, SK_WARMUP_DONE_FADE_SECONDS, FRAME_FADE_FROM_SOURCE | FRAME_FADE_DESTROY);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        // The height is 8% of the width, limited by the space available but not below 20, and that
        // minimum wins even over the space. A width of 400 gives 32; a width of 200 gives 16,
        // raised to 20.
        float height = std::min(measure.availHeight, SK_WARMUP_HEIGHT_OF_WIDTH * measure.availWidth);
        *measure.result = Vec2{measure.availWidth, std::max(SK_WARMUP_MIN_HEIGHT, height)};
        return 0;
    }
    case UI_MSG_SKILL_ACTIVATION_DONE:
    case UI_MSG_SKILL_ACTIVATION_STOPPED:
    case UI_MSG_SKILL_ACTIVATION_STARTED: SkWarmupOnSkill(warmup, hdr->msgId, data); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
