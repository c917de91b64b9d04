// The effect monitor's skill icon (gmeffectint.h): the effects of one skill on the agent, their
// highest level, their remaining time and the blinking before the end.
#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/time.h"
#include "client/agentview/avapi.h"
#include "client/pref/pref.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/controls/gmctlskimageeffect.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmeffectint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmtipskill.h"

namespace {

// Keeps one skill's effects on one agent and draws them as a single icon. Effects come in from the
// panel or from the buff messages and are inserted by level; the last entry supplies the level in
// the tooltip. Time is kept separately as one countdown for the whole icon, which a new effect can
// only lengthen. Time messages are subscribed to only once a countdown is set, and they drive the
// blinking until it runs out. When the last effect goes, the parent is notified and may destroy
// the icon, so nothing may use the record after that.
const uint32_t EFFECT_SKILL_ICON_IMAGE = 0;
const uint32_t EFFECT_SKILL_ICON_FLOATER = 1;
const uint32_t EFFECT_SKILL_ICON_IMAGE_STYLE = 0x1080;
// Levels above this are another form of the effect, shown 100 lower.
const uint32_t EFFECT_SKILL_ICON_LEVEL_FORM = 99;
const uint32_t EFFECT_SKILL_ICON_LEVEL_FORM_STEP = 100;
const float EFFECT_SKILL_ICON_DIM = 0.25f;
// Blinking starts a fifth of the time before the end, within these seconds, and speeds up.
const float EFFECT_SKILL_ICON_BLINK_SHARE = 0.2f;
const float EFFECT_SKILL_ICON_BLINK_LEAD_MIN = 2;
const float EFFECT_SKILL_ICON_BLINK_LEAD_MAX = 4;
const float EFFECT_SKILL_ICON_BLINK_STEP_SHARE = 0.125f;
const float EFFECT_SKILL_ICON_BLINK_STEP_MIN = 0.0625f;
const float EFFECT_SKILL_ICON_BLINK_STEP_MAX = 0.333f;
// The skill whose effect is called out as the agent's own state.
const uint32_t EFFECT_SKILL_ICON_STATE_SKILL = 2854;
const uint32_t EFFECT_SKILL_ICON_CALLOUT_STATE = 8;
const uint32_t EFFECT_SKILL_ICON_SELECT_FLAGS = 6;
const uint32_t EFFECT_SKILL_ICON_SELECT_DOUBLE = 1;

struct EffectSkillIconEffect {
    uint32_t buffId;
    uint32_t sourceAgent;
    uint32_t level;
};

struct EffectSkillIcon {
    uint32_t frameId = 0;
    TArray<EffectSkillIconEffect> effects;  // by level, ascending
    uint32_t agent = 0;
    uint32_t skill = 0;
    uint32_t shownLevel = 0;
    // The largest time given so far and the full scale of the timer bar; it does not shrink when a
    // shorter countdown starts.
    float total = 0;
    // Seconds since the countdown was last set. `end` and `nextBlink` are points on this same
    // clock, so the three have to be set together.
    float elapsed = 0;
    float end = 0;
    float nextBlink = 0;
};

uint32_t EffectSkillIconImage(const EffectSkillIcon* icon) {
    return FrameGetChild(icon->frameId, EFFECT_SKILL_ICON_IMAGE);
}

void EffectSkillIconSetTooltip(const EffectSkillIcon* icon) {
    if (PrefGetFlag(GM_EFFECT_PREF_NO_TOOLTIPS)) {
        FrameClearTooltip(icon->frameId);
        return;
    }
    const TipSkillMsgCreate tip = {icon->skill, 0, GM_TIP_SKILL_POWER_LEVEL, 0, icon->shownLevel};
    FrameSetTooltip(icon->frameId, 0, GmTipSkillProc, &tip, sizeof(tip));
}

void EffectSkillIconUpdateLevel(EffectSkillIcon* icon) {
    // Relies on the ascending order: the last entry's level is taken without a search. An empty
    // list gives 0.
    uint32_t level = icon->effects.Count() ? icon->effects[icon->effects.Count() - 1].level : 0;
    // 99 stays 99, while 112 is shown as 12.
    if (level > EFFECT_SKILL_ICON_LEVEL_FORM)
        level -= EFFECT_SKILL_ICON_LEVEL_FORM_STEP;
    // The tooltip is rebuilt only for a new level. Creation has already set one for level 0, so an
    // effect of level 0 needs none here.
    if (level == icon->shownLevel)
        return;
    icon->shownLevel = level;
    EffectSkillIconSetTooltip(icon);
}

void EffectSkillIconSetDuration(EffectSkillIcon* icon, float seconds) {
    // Only a time longer than what is left counts. With `end` 10 and `elapsed` 4, 6 seconds are
    // left: 5 is ignored, 8 restarts the countdown. On a fresh icon nothing is left, so zero and
    // negative times are refused.
    if (!(seconds > icon->end - icon->elapsed))
        return;
    icon->total = std::max(icon->total, seconds);
    icon->elapsed = 0;
    icon->end = seconds;
    uint32_t image = EffectSkillIconImage(icon);
    // The image may be dim from a blink or from a countdown that ran out.
    FrameSetOpacity(image, 1);
    // 30 seconds give a lead of 6, cut to 4, so blinking starts at 26; 15 seconds give 3 and start
    // at 12; 5 seconds give 1, raised to 2, and start at 3. For 1 second the start would be -1, so
    // it is held at 0 and the icon blinks from the first time message.
    const float lead = std::clamp(EFFECT_SKILL_ICON_BLINK_SHARE * seconds, EFFECT_SKILL_ICON_BLINK_LEAD_MIN,
                                  EFFECT_SKILL_ICON_BLINK_LEAD_MAX);
    icon->nextBlink = std::max(0.0f, seconds - lead);
    GmCtlSkImageTimer timer = {seconds, icon->total};
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_BAR, &timer, nullptr);
    // Needed on each restart, because running out ends the subscription.
    FrameSubscribe(icon->frameId, FRAME_MSG_TIME);
}

void EffectSkillIconOnTime(EffectSkillIcon* icon, float seconds) {
    icon->elapsed += seconds;
    uint32_t image = EffectSkillIconImage(icon);
    if (icon->end < icon->elapsed) {
        // The effect stays, dimmed, until the server removes it.
        FrameSetOpacity(image, EFFECT_SKILL_ICON_DIM);
        // Nothing changes any more until a new duration subscribes again.
        FrameUnsubscribe(icon->frameId, FRAME_MSG_TIME);
        return;
    }
    if (icon->elapsed < icon->nextBlink)
        return;
    // Flips between the two opacities: 1 is above the dim value and becomes 0.25, and 0.25 is not
    // above itself and becomes 1.
    FrameSetOpacity(image, FrameGetOpacity(image) > EFFECT_SKILL_ICON_DIM ? EFFECT_SKILL_ICON_DIM : 1);
    // The step is an eighth of the time between this blink and the end. With 4 seconds left that
    // is 0.5, cut to 0.333; with 1 second left 0.125; with 0.4 left 0.05, raised to 0.0625.
    const float step = std::clamp((icon->end - icon->nextBlink) * EFFECT_SKILL_ICON_BLINK_STEP_SHARE,
                                  EFFECT_SKILL_ICON_BLINK_STEP_MIN, EFFECT_SKILL_ICON_BLINK_STEP_MAX);
    // Advances from the planned blink, not from `elapsed`, so a late time message does not shift
    // the rhythm. Each message flips the image at most once.
    icon->nextBlink += step;
}

void EffectSkillIconAddEffect(EffectSkillIcon* icon, const CharCliBuffTarget& record) {
    ASSERT_MSG(record.skill == icon->skill, "targetBuff.skill == m_skillId");
    // Finds the first entry that is not below the new level, so a new effect goes in front of
    // those of equal level.
    uint32_t at = 0;
    while (at < icon->effects.Count() && icon->effects[at].level < record.value)
        ++at;
    // Grows the list by one empty entry, then shifts the tail up to open the place. Adding level 5
    // to levels 3 and 8 gives place 1: one entry, the 8, moves from 1 to 2, and the 5 is written
    // to 1.
    icon->effects.Add({});
    icon->effects.Move(at + 1, at, icon->effects.Count() - 1 - at);
    icon->effects[at] = {record.buffId, record.sourceAgent, record.value};
    if (record.duration > 0) {
        // The record tells when the effect began, so the time already spent is taken off: 20
        // seconds that began 5000 ms ago leave 15. The milliseconds are subtracted before the
        // conversion, as a float would round large clock values. An effect already past its time
        // is still listed, but does not touch the countdown.
        float remaining = record.duration - float(TimeGetMs() - record.startTime) / 1000;
        if (remaining > 0)
            EffectSkillIconSetDuration(icon, remaining);
    }
    EffectSkillIconUpdateLevel(icon);
    FrameNotify(icon->frameId, GM_EFFECT_NOTIFY_ACTIVATE, 0, nullptr);
}

// `index` is written only on a match; a null result leaves it as it was.
EffectSkillIconEffect* EffectSkillIconFind(EffectSkillIcon* icon, uint32_t buffId, uint32_t* index) {
    for (uint32_t i = 0; i < icon->effects.Count(); ++i) {
        if (icon->effects[i].buffId == buffId) {
            *index = i;
            return &icon->effects[i];
        }
    }
    return nullptr;
}

void EffectSkillIconExtend(EffectSkillIcon* icon, const GmEffectExtended& extended) {
    uint32_t index = 0;
    // This message is not checked for agent or skill, so the buff id alone decides whether it
    // concerns this icon.
    EffectSkillIconEffect* effect = EffectSkillIconFind(icon, extended.buffId, &index);
    if (!effect)
        return;
    effect->level = extended.level;
    EffectSkillIconSetDuration(icon, extended.duration);
    EffectSkillIconUpdateLevel(icon);
    FrameNotify(icon->frameId, GM_EFFECT_NOTIFY_ACTIVATE, 0, nullptr);
}

// The last thing the handler does: the panel destroys the icon when its last effect went.
void EffectSkillIconRemoveEffect(EffectSkillIcon* icon, uint32_t buffId) {
    uint32_t index = 0;
    if (!EffectSkillIconFind(icon, buffId, &index))
        return;
    // The ordered delete keeps the remaining entries sorted by level for the lookup that follows.
    icon->effects.DeleteOrdered(index);
    EffectSkillIconUpdateLevel(icon);
    if (!icon->effects.Count())
        FrameNotify(icon->frameId, GM_EFFECT_NOTIFY_REMOVE, 0, nullptr);
}

void EffectSkillIconMouseDown(const EffectSkillIcon* icon, const FrameMsgMouse& mouse) {
    if (!GmEffectIsClick(mouse))
        return;
    // Goes from the last entry down and selects the first source that still validates. Testing
    // before the decrement keeps the unsigned index from wrapping on an empty list.
    for (uint32_t i = icon->effects.Count(); i-- > 0;) {
        if (AvValidate(icon->effects[i].sourceAgent)) {
            // The first word is 6 for a single click and 7 when the double click bit is set; the
            // second is the agent.
            uint32_t select[2] = {
                EFFECT_SKILL_ICON_SELECT_FLAGS | (mouse.doubleClick & EFFECT_SKILL_ICON_SELECT_DOUBLE),
                icon->effects[i].sourceAgent};
            FrameBroadcast(UI_MSG_SELECT_AGENT, select, 0);
            break;
        }
    }
    // The callout is independent of the selection: it is sent even if no source was valid.
    if (!GmChatIsCalloutKeyDown())
        return;
    if (icon->skill == EFFECT_SKILL_ICON_STATE_SKILL)
        CharCliPanelNotice(EFFECT_SKILL_ICON_CALLOUT_STATE, icon->agent);
    else
        CharCliEffectsRequestB(icon->agent, icon->skill);
}

void EffectSkillIconCreate(const FrameMsgHdr* hdr, const GmEffectSkillIconCreate* create) {
    ASSERT_MSG(create, "msg.createParam");
    auto* icon = GmPanelRecordCreate<EffectSkillIcon>(hdr);
    // The assertion reports a missing parameter, and the zeros here keep the code from reading
    // through null if it continues.
    icon->agent = create ? create->agent : 0;
    icon->skill = create ? create->skill : 0;
    ASSERT_MSG(icon->agent, "m_agentId");
    ASSERT_MSG(icon->skill, "m_skillId");
    uint32_t image = FrameCreate(hdr->frameId, EFFECT_SKILL_ICON_IMAGE_STYLE, EFFECT_SKILL_ICON_IMAGE, GmCtlSkImageProc,
                                 nullptr, nullptr);
    FrameSetMouseFlags(image, 0, ~0u);
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(icon->skill)), nullptr);
    EffectSkillIconSetTooltip(icon);
    // The time message is left out here, since an icon without a running countdown has no use for
    // it.
    for (uint32_t msgId :
         {UI_MSG_BUFF_TARGET_ADDED, UI_MSG_BUFF_TARGET_EXTENDED, UI_MSG_BUFF_TARGET_REMOVED, PREF_MSG_FLAG_CHANGED})
        FrameSubscribe(hdr->frameId, msgId);
}

void EffectSkillIconOnTargetAdded(EffectSkillIcon* icon, const CharCliBuffMessage<CharCliBuffTarget>& message) {
    // The message can be about another agent or skill; this test is what upholds the assertion in
    // the add function.
    if (message.agent == icon->agent && message.record->skill == icon->skill)
        EffectSkillIconAddEffect(icon, *message.record);
}

}  // namespace

uint32_t GmEffectSkillIconProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // For this message `data` points to a pointer to the parameters, hence the extra
        // dereference.
        EffectSkillIconCreate(hdr, *static_cast<const GmEffectSkillIconCreate* const*>(data));
        return FrameDefProc(hdr, data, result);
    }
    auto* icon = GmPanelRecordGet<EffectSkillIcon>(hdr);
    if (!icon)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        GmPanelRecordDestroy<EffectSkillIcon>(hdr);
        break;
    case FRAME_MSG_TIME:
        EffectSkillIconOnTime(icon, static_cast<const FrameMsgTime*>(data)->smoothed);
        break;
    case FRAME_MSG_MOUSE_DOWN:
        EffectSkillIconMouseDown(icon, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        GmEffectEndPopIn(*static_cast<const FrameNotifyRecord*>(data), EFFECT_SKILL_ICON_FLOATER,
                         EffectSkillIconImage(icon));
        break;
    case GM_EFFECT_ICON_MSG_POP_IN:
        GmEffectPopInSkillImage(hdr->frameId, EffectSkillIconImage(icon), EFFECT_SKILL_ICON_FLOATER, 1);
        return 0;
    case GM_EFFECT_ICON_MSG_ORIENT:
        GmEffectTooltipSides(hdr->frameId, uint32_t(uintptr_t(data)));
        return 0;
    // Comes without the agent and skill test of the buff message, so the sender must pass a record
    // of this icon's skill.
    case GM_EFFECT_ICON_MSG_ADD_EFFECT:
        EffectSkillIconAddEffect(icon, *static_cast<const CharCliBuffTarget*>(data));
        return 0;
    case UI_MSG_BUFF_TARGET_ADDED:
        EffectSkillIconOnTargetAdded(icon, *static_cast<const CharCliBuffMessage<CharCliBuffTarget>*>(data));
        return 0;
    case UI_MSG_BUFF_TARGET_EXTENDED:
        EffectSkillIconExtend(icon, *static_cast<const GmEffectExtended*>(data));
        return 0;
    case UI_MSG_BUFF_TARGET_REMOVED:
        // The buff id is carried by value in the `result` argument, not in `data`. The icon may be
        // gone after this call, so the handler returns at once.
        EffectSkillIconRemoveEffect(icon, uint32_t(uintptr_t(result)));
        return 0;
    case PREF_MSG_FLAG_CHANGED:
        if (static_cast<const PrefChange*>(data)->pref == GM_EFFECT_PREF_NO_TOOLTIPS)
            EffectSkillIconSetTooltip(icon);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
