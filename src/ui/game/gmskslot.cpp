// The skill slot of gmskbar.h: its skill image kept in step with the character client's bar, its
// key hint, tooltip and darkening.
#include <cmath>

#include "base/os/win32/oskeys.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grsolid.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/controls/gmctlskimageeffect.h"
#include "ui/game/gmhint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmskbarint.h"
#include "ui/game/gmskhelpers.h"
#include "ui/game/gmtipskill.h"

namespace {

// Both codes belong to the deck builder exchange: the first brings its agent to the slot, the
// second is broadcast by the slot to ask for that agent.
const uint32_t SK_SLOT_UI_DECK_BUILDER_AGENT = 0x1000018B;
const uint32_t SK_SLOT_UI_DECK_BUILDER_QUERY = 0x1000018C;
const uint32_t SK_SLOT_PREF_FLAG_HIDE_TOOLTIPS = 52;
const uint32_t SK_SLOT_IMAGE_STYLE = 0x2080;
const uint32_t SK_SLOT_DARKENER_STYLE = 0x80;
const int32_t SK_SLOT_DARKENER_DEPTH = 2;
const uint32_t SK_SLOT_DARKENER_COLOR = 0xA0000000;
// Key action of hot key 0. A slot's action is this plus its hot key, so hot key 3 looks for 167.
const uint32_t SK_SLOT_KEY_ACTION_FIRST = 164;
// Marks a recharge without end, both in the client's milliseconds and in the skill table's
// recharge. It has to be tested before any conversion, or it would turn into a large finite time.
const uint32_t SK_SLOT_RECHARGE_ENDLESS = 0x7FFFFFFF;

// The tooltip's anchors and offset along each edge.
struct SkSlotTipAnchor {
    uint32_t anchor;
    uint32_t align;
    Vec2 offset;
};
// Indexed by modeEdge, so the rows must stay in the order of the edge values.
const SkSlotTipAnchor SK_SLOT_TIP_ANCHORS[MODE_EDGES] = {
    {10, 3, {0, 18}},
    {12, 10, {18, 0}},
    {10, 12, {-18, 0}},
    {3, 10, {0, -18}},
};

// A skill of the bar's agent, as the skill messages name it.
struct SkSlotSkillState {
    // The first word of every record that names an agent, which lets SkSlotOnUiMessage compare it
    // before it knows which record follows.
    uint32_t agent;
    uint32_t skill;
    uint32_t copy;
    uint32_t state;
};
// The first three words lie as in SkSlotSkillState, so SkSlotMatches can test a recharge record
// through that type before the two times, in seconds, are read.
struct SkSlotRecharge {
    uint32_t agent;
    uint32_t skill;
    uint32_t copy;
    float remaining;
    float total;
};

// Packs a switch into the message's data pointer itself: null is off, 1 is on. The 1 is no address
// and must not be dereferenced.
const void* SkSlotFlag(uint32_t on) {
    return on ? reinterpret_cast<const void*>(uintptr_t(1)) : nullptr;
}

bool SkSlotInGameMap() {
    return MissionCliGetMap() == MISSION_MAP_GAME;
}

// Clears the cached skill first, so that both early returns leave an empty slot. Ids from
// CONST_SKILLS up are refused here because skillId later goes to ConstSkillGet without another
// test.
void SkSlotReadSkill(GmSkSlot* slot) {
    slot->skillId = slot->skillCopy = 0;
    if (!slot->agent)
        return;
    uint32_t skill = 0, copy = 0;
    CharCliSkillbarGetSlot(slot->agent, slot->hotKey, &skill, &copy);
    if (skill >= CONST_SKILLS) {
        LogMsg(2, "Skill bar: agent %u hot key %u holds skill %u beyond the skill table", slot->agent, slot->hotKey,
               skill);
        return;
    }
    slot->skillId = skill;
    slot->skillCopy = copy;
}

// Sends the current and the needed adrenaline, the latter from the low 16 bits of the table's
// field. An empty slot, or a map that is not a game map, sends null instead.
void SkSlotUpdateAdrenaline(const GmSkSlot* slot) {
    if (!slot->skillId || !SkSlotInGameMap()) {
        IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE, nullptr);
        return;
    }
    GmCtlSkImageRecharge adrenaline = {CharCliSkillbarGetAdrenaline(slot->agent, slot->hotKey),
                                       ConstSkillGet(slot->skillId)->adrenaline & 0xFFFF};
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE, &adrenaline);
}

// Joins two units: the client counts milliseconds, the skill table seconds. With 2500 ms left of a
// recharge of 8 the image gets 2.5 of 8; with 12000 ms left the total is raised to 12, so
// remaining never exceeds it. With 0 ms null is sent, not a timer of zeros.
void SkSlotSendRecharge(const GmSkSlot* slot) {
    uint32_t ms = slot->skillId ? CharCliSkillbarGetRecharge(slot->agent, slot->hotKey) : 0;
    GmCtlSkImageTimer timer = {0, 0};
    if (ms == SK_SLOT_RECHARGE_ENDLESS) {
        timer = {INFINITY, INFINITY};
    } else if (ms) {
        uint32_t recharge = ConstSkillGet(slot->skillId)->recharge;
        timer.remaining = float(ms) / 1000;
        // An endless table recharge is no usable total, so the time left stands in for it.
        timer.total = recharge == SK_SLOT_RECHARGE_ENDLESS ? timer.remaining : std::fmax(timer.remaining, float(recharge));
    }
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_COUNTDOWN, ms ? &timer : nullptr);
}

// The server's recharge times: a time that is no number or below 0 shows no recharge, and the
// whole time is never shorter than what is left of it.
void SkSlotSendServerRecharge(const GmSkSlot* slot, float remaining, float total) {
    // The negated form matters: NaN fails every comparison, so `remaining < 0` would let it
    // through. Infinity passes, and the image gets infinite times from SkSlotSendRecharge too. A
    // remaining of 6 with a total of 4 is sent as 6 of 6.
    if (!(remaining >= 0) || !(total >= 0)) {
        LogMsg(2, "Skill bar: agent %u hot key %u recharge %f of %f ignored", slot->agent, slot->hotKey, remaining,
               total);
        IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_COUNTDOWN, nullptr);
        return;
    }
    GmCtlSkImageTimer timer = {remaining, std::fmax(total, remaining)};
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_COUNTDOWN, &timer);
}

bool SkSlotIsHero(const GmSkSlot* slot) {
    return slot->agent && CharCliHeroFindAgent(slot->agent);
}

// The slot's force style overrides the preference that hides tooltips. For a hero the flags are
// chosen from the disabled state at the time of the call, so a change of that state has to run
// this again.
void SkSlotUpdateTooltip(const GmSkSlot* slot) {
    bool hidden = PrefGetFlag(SK_SLOT_PREF_FLAG_HIDE_TOOLTIPS) &&
                  !FrameTestStyles(slot->frameId, SKILL_BAR_STYLE_FORCE_TOOLTIP);
    if (!slot->skillId || hidden) {
        FrameClearTooltip(slot->frameId);
        return;
    }
    uint32_t tipFlags = 0;
    if (SkSlotIsHero(slot))
        tipFlags = CharCliSkillbarIsDisabled(slot->agent, slot->hotKey) ? GM_TIP_SKILL_FLAG_SHOW_ENABLE_AI_HINT
                                                                        : GM_TIP_SKILL_FLAG_SHOW_DISABLE_AI_HINT;
    TipSkillMsgCreate create = {slot->skillId, tipFlags, GM_TIP_SKILL_POWER_AGENT, slot->agent, 0};
    FrameSetTooltip(slot->frameId, 0, GmTipSkillProc, &create, sizeof(create));
}

void SkSlotUpdateTipAnchor(const GmSkSlot* slot) {
    // SkSlotCreate gets here before any GM_SK_SLOT_MSG_SET_MODE has been handled, so the range is
    // tested without an assertion, and the edge is a valid index below.
    if (slot->modeEdge >= MODE_EDGES || slot->modeType >= MODE_TYPES)
        return;
    const SkSlotTipAnchor& anchor = SK_SLOT_TIP_ANCHORS[slot->modeEdge];
    FrameUpdateTooltip(slot->frameId, anchor.anchor, anchor.align, anchor.offset);
}

// KEYS stands for "no key" and is what the image gets when the slot is not usable, its agent is
// not the controlled one or no key has the action. If several keys have it, the lowest wins, as
// the loop stops at the first match.
void SkSlotUpdateKeyHint(const GmSkSlot* slot) {
    uint32_t key = KEYS;
    if (FrameTestStyles(slot->frameId, SKILL_BAR_STYLE_USABLE) && slot->agent &&
        slot->agent == CharCliAgentGetControlled()) {
        uint32_t table[KEYS];
        FrameGetKeyRemap(KEYS, table);
        for (uint32_t i = 0; i < KEYS && key == KEYS; ++i) {
            if (table[i] == SK_SLOT_KEY_ACTION_FIRST + slot->hotKey)
                key = i;
        }
    }
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_KEY, reinterpret_cast<const void*>(uintptr_t(key)));
}

// The darkener child exists just while `darkened` is 1. The early return on an unchanged state
// keeps creation and destruction paired, which the two assertions check. The deck agent counts
// only as zero or not zero.
void SkSlotSetDarkened(GmSkSlot* slot, uint32_t deckAgent) {
    uint32_t darkened = FrameTestStyles(slot->frameId, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON) && deckAgent ? 1 : 0;
    if (darkened == slot->darkened)
        return;
    slot->darkened = darkened;
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, SkSlotFlag(darkened));
    uint32_t darkener = FrameGetChild(slot->frameId, GM_SK_SLOT_CHILD_DARKENER);
    if (!darkened) {
        ASSERT_MSG(darkener, "darkenerFrameId");
        FrameDestroy(darkener);
        return;
    }
    ASSERT_MSG(!darkener, "!darkenerFrameId");
    darkener = FrameCreate(slot->frameId, SK_SLOT_DARKENER_STYLE, GM_SK_SLOT_CHILD_DARKENER, CtlImgProc, nullptr, nullptr);
    FrameSetMouseFlags(darkener, 0, ~0u);
    FrameSetDepth(darkener, SK_SLOT_DARKENER_DEPTH);
    HGrMaterial material = GrMaterialCreateSolidDefault(SK_SLOT_DARKENER_COLOR);
    CtlImgSetImage(darkener, material, Vec2{1, 1}, Vec2{1, 1}, Vec2{0, 0});
    HandleCloseSafe(material);
}

// The broadcast carries the address of a local for a listener to fill in; without an answer the
// agent stays 0, which means no darkening.
uint32_t SkSlotQueryDeckAgent() {
    uint32_t agent = 0;
    FrameBroadcast(SK_SLOT_UI_DECK_BUILDER_QUERY, &agent, 0);
    return agent;
}

// The agent is stored first because every later step reads it from the slot, and the skill is read
// before the refresh because the refresh sends the cached id. Setting the same agent again does
// nothing.
void SkSlotSetAgent(GmSkSlot* slot, uint32_t agent) {
    if (agent == slot->agent)
        return;
    slot->agent = agent;
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_AGENT, reinterpret_cast<const void*>(uintptr_t(agent)));
    SkSlotReadSkill(slot);
    IGmSkSlotRefresh(slot);
    SkSlotUpdateKeyHint(slot);
    SkSlotSetDarkened(slot, SkSlotQueryDeckAgent());
}

void SkSlotSetMode(GmSkSlot* slot, const GmSkSlotMode& mode) {
    ASSERT_MSG(mode.modeEdge < MODE_EDGES, "msg.modeEdge < MODE_EDGES");
    ASSERT_MSG(mode.modeType < MODE_TYPES, "msg.modeType < MODE_TYPES");
    if (mode.modeEdge == slot->modeEdge && mode.modeType == slot->modeType)
        return;
    slot->modeEdge = mode.modeEdge;
    slot->modeType = mode.modeType;
    SkSlotUpdateTipAnchor(slot);
}

// Only a new, nonzero skill flashes the image: 5 to 7 does, while 7 to 0 or 7 to 7 with another
// copy does not. The refresh runs in every case.
void SkSlotOnSkillbarChanged(GmSkSlot* slot) {
    uint32_t old = slot->skillId;
    SkSlotReadSkill(slot);
    if (slot->skillId && slot->skillId != old && SkSlotInGameMap())
        IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_CAPTURE, nullptr);
    IGmSkSlotRefresh(slot);
}

// Brings the cache up to date before comparing, so a message is judged against the skill the
// client holds now. The image may therefore be refreshed even when the answer is false. An empty
// slot matches nothing, not even skill 0.
bool SkSlotMatches(GmSkSlot* slot, const SkSlotSkillState& state) {
    IGmSkSlotCheck(slot);
    return slot->skillId && state.skill == slot->skillId && state.copy == slot->skillCopy;
}

// SkSlotCreate subscribes the slot to each entry, so a new case in SkSlotOnUiMessage needs its
// code here too.
const uint32_t SK_SLOT_UI_MESSAGES[] = {
    UI_MSG_SKILL_ADRENALINE_GAINED,   UI_MSG_SKILL_ADRENALINE_CHANGED,
    UI_MSG_SKILLBAR_DISABLED_CHANGED, UI_MSG_SKILL_PENDING_CHANGED,
    UI_MSG_SKILLBAR_ACTIVE_CHANGED,   UI_MSG_SKILL_RECHARGE_CHANGED,
    UI_MSG_SKILLBAR_CHANGED,          PREF_MSG_FLAG_CHANGED,
    SK_SLOT_UI_DECK_BUILDER_AGENT,    UI_MSG_HINT_TARGET,
};

// A hint that points at this slot of the controlled character's bar: the image flashes.
void SkSlotOnHintTarget(const GmSkSlot* slot, uint32_t target) {
    if (target == GM_HINT_TARGET_SKILL_FIRST + slot->hotKey && slot->agent &&
        slot->agent == CharCliAgentGetControlled())
        IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_CAPTURE, nullptr);
}

// UI messages: true when handled. Every one but the preference and deck builder names an agent
// first and concerns only the slot's.
bool SkSlotOnUiMessage(GmSkSlot* slot, uint32_t msgId, const void* data) {
    switch (msgId) {
    case PREF_MSG_FLAG_CHANGED:
        if (static_cast<const PrefChange*>(data)->pref == SK_SLOT_PREF_FLAG_HIDE_TOOLTIPS)
            SkSlotUpdateTooltip(slot);
        return true;
    // The agent travels in the pointer value itself, so null is a valid message here and lifts the
    // darkening.
    case SK_SLOT_UI_DECK_BUILDER_AGENT: SkSlotSetDarkened(slot, uint32_t(uintptr_t(data))); return true;
    case UI_MSG_HINT_TARGET:
        SkSlotOnHintTarget(slot, *static_cast<const uint32_t*>(data));
        return true;
    case UI_MSG_SKILL_ADRENALINE_GAINED:
    case UI_MSG_SKILL_ADRENALINE_CHANGED:
    case UI_MSG_SKILLBAR_DISABLED_CHANGED:
    case UI_MSG_SKILL_PENDING_CHANGED:
    case UI_MSG_SKILLBAR_ACTIVE_CHANGED:
    case UI_MSG_SKILL_RECHARGE_CHANGED:
    case UI_MSG_SKILLBAR_CHANGED: break;
    default: return false;
    }
    // Messages without data or for another agent still count as handled, so GmSkSlotProc returns 0
    // and passes them no further.
    if (!data || !slot->agent || *static_cast<const uint32_t*>(data) != slot->agent)
        return true;
    const auto& state = *static_cast<const SkSlotSkillState*>(data);
    switch (msgId) {
    case UI_MSG_SKILL_ADRENALINE_GAINED: {
        // The second word of this record is a float amount, not a skill id, so it is not read
        // through `state`.
        float amount = static_cast<const float*>(data)[1];
        IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE_TIMER, &amount);
        break;
    }
    case UI_MSG_SKILL_ADRENALINE_CHANGED:
        // The needed adrenaline comes from the cached skill id, so that is checked against the
        // client first.
        IGmSkSlotCheck(slot);
        SkSlotUpdateAdrenaline(slot);
        break;
    case UI_MSG_SKILLBAR_DISABLED_CHANGED:
        // {agent, hot key, disabled}
        if (state.skill == slot->hotKey) {
            IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_ACTIVATION, SkSlotFlag(state.copy));
            SkSlotUpdateTooltip(slot);
        }
        break;
    case UI_MSG_SKILL_PENDING_CHANGED:
        if (SkSlotMatches(slot, state))
            IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW, SkSlotFlag(state.state));
        break;
    case UI_MSG_SKILLBAR_ACTIVE_CHANGED:
        if (SkSlotMatches(slot, state))
            IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK, SkSlotFlag(state.state));
        break;
    case UI_MSG_SKILL_RECHARGE_CHANGED:
        if (SkSlotMatches(slot, state)) {
            const auto& recharge = *static_cast<const SkSlotRecharge*>(data);
            SkSlotSendServerRecharge(slot, recharge.remaining, recharge.total);
        }
        break;
    // Only UI_MSG_SKILLBAR_CHANGED can arrive here; the first switch has already returned for
    // every other code.
    default: SkSlotOnSkillbarChanged(slot); break;
    }
    return true;
}

// The image child must exist before the refresh and the key hint, as both send their messages to
// it. The create parameter is the hot key, held in the pointer value.
void SkSlotCreate(const FrameMsgHdr* hdr, void* param) {
    auto* slot = GmPanelRecordCreate<GmSkSlot>(hdr);
    slot->hotKey = uint32_t(uintptr_t(param));
    uint32_t image = FrameCreate(hdr->frameId, SK_SLOT_IMAGE_STYLE, GM_SK_SLOT_CHILD_IMAGE, GmCtlSkImageProc, nullptr,
                                 nullptr);
    FrameSetMouseFlags(image, 0, ~0u);
    FrameSetDepth(image, 0);
    IGmSkSlotRefresh(slot);
    SkSlotUpdateTipAnchor(slot);
    SkSlotUpdateKeyHint(slot);
    FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0);
    FrameSubscribe(hdr->frameId, FRAME_MSG_KEY_REMAP);
    // Only deck builder buttons subscribe to the pointer's moves, which drive the hover display in
    // GmSkSlotProc.
    if (hdr->style & SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON)
        FrameSubscribe(hdr->frameId, FRAME_MSG_POINTED);
    for (uint32_t msgId : SK_SLOT_UI_MESSAGES)
        FrameSubscribe(hdr->frameId, msgId);
}

// Climbs the parents from `frame`, so the slot itself and frames nested at any depth count as
// inside; frame 0 does not.
bool SkSlotIsInside(uint32_t slotFrame, uint32_t frame) {
    for (; frame; frame = FrameGetParent(frame)) {
        if (frame == slotFrame)
            return true;
    }
    return false;
}

}  // namespace

void IGmSkSlotImage(const GmSkSlot* slot, uint32_t msgId, const void* data) {
    FrameSendMessage(FrameGetChild(slot->frameId, GM_SK_SLOT_CHILD_IMAGE), msgId, const_cast<void*>(data), nullptr);
}

// Returns true when the cache was stale, and by then the image is refreshed already.
// SkSlotOnSkillbarChanged reads the skill directly instead, since there a change is expected and
// needs no log line.
bool IGmSkSlotCheck(GmSkSlot* slot) {
    uint32_t skill = slot->skillId, copy = slot->skillCopy;
    SkSlotReadSkill(slot);
    if (skill == slot->skillId && copy == slot->skillCopy)
        return false;
    LogMsg(1, "Skill bar: agent %u hot key %u changed without notice", slot->agent, slot->hotKey);
    IGmSkSlotRefresh(slot);
    return true;
}

// Sends the state of the cached skill without reading it again, so the cache must be current. For
// an empty slot `holds` turns the flags off and keeps the client from being asked about them. Key
// hint and darkening are not covered and have their own updates.
void IGmSkSlotRefresh(const GmSkSlot* slot) {
    bool holds = slot->skillId != 0;
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<const void*>(uintptr_t(slot->skillId)));
    SkSlotUpdateAdrenaline(slot);
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_ACTIVATION,
                   SkSlotFlag(holds && CharCliSkillbarIsDisabled(slot->agent, slot->hotKey)));
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW,
                   SkSlotFlag(holds && CharCliSkillbarIsPending(slot->agent, slot->hotKey)));
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK,
                   SkSlotFlag(holds && CharCliSkillbarIsActive(slot->agent, slot->hotKey)));
    SkSlotSendRecharge(slot);
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_UNUSABLE, SkSlotFlag(!GmSkIsUsable(slot->skillId)));
    IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SET_IDLE_HIGHLIGHT,
                   SkSlotFlag(FrameTestStyles(slot->frameId, SKILL_BAR_STYLE_USABLE) && holds && SkSlotInGameMap()));
    SkSlotUpdateTooltip(slot);
}

// Creation comes first, since no record exists before it, and without a record everything goes to
// the default procedure. After that UI messages, then input, then the slot's own messages get
// their turn, and the first handler that accepts one ends the search.
uint32_t GmSkSlotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        SkSlotCreate(hdr, *static_cast<void**>(data));
        return FrameDefProc(hdr, data, result);
    }
    auto* slot = GmPanelRecordGet<GmSkSlot>(hdr);
    if (!slot)
        return FrameDefProc(hdr, data, result);
    if (SkSlotOnUiMessage(slot, hdr->msgId, data))
        return 0;
    if (IGmSkSlotOnInput(slot, hdr, data, result))
        return 0;
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is gone after this call, so `slot` must not be used again; the message still
        // goes on to FrameDefProc.
        GmPanelRecordDestroy<GmSkSlot>(hdr);
        break;
    case FRAME_MSG_KEY_REMAP: SkSlotUpdateKeyHint(slot); break;
    case FRAME_MSG_POINTED: {
        const auto& pointed = *static_cast<const FrameMsgPointed*>(data);
        IGmSkSlotImage(slot, GM_CTL_SKILL_IMAGE_MSG_SHOW_HOVER, SkSlotFlag(SkSlotIsInside(slot->frameId, pointed.newId)));
        break;
    }
    // The agent comes as the pointer value, while the mode below comes as a pointer to a record.
    case GM_SK_SLOT_MSG_SET_AGENT: SkSlotSetAgent(slot, uint32_t(uintptr_t(data))); return 0;
    case GM_SK_SLOT_MSG_SET_MODE: SkSlotSetMode(slot, *static_cast<const GmSkSlotMode*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
