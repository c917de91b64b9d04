// Implements the effect queue of avcharview.h: effects queued behind the open action wait for it;
// played, they bring the visible data in step with the pending data and show what happened to the
// character: auras, floating texts, ghosts and what the interface hears of it.
#include <cstring>

#include "base/rtl/file.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmapinfo.h"
#include "client/agentview/avselect.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmisc.h"
#include "engine/frame/frame.h"
#include "engine/map/mapquery.h"
#include "engine/text/text.h"

using IAgentView::ActionChar;
using IAgentView::ArgFloat;
using IAgentView::EffectChar;

namespace {

// The animations that enter and leave the seated and the two idle stances.
const uint32_t ANIM_SIT_DOWN = 14;
const uint32_t ANIM_STAND_UP = 16;
const uint32_t ANIM_ENTER_STANDING = 10;
const uint32_t ANIM_LEAVE_STANDING = 11;
const uint32_t ANIM_ENTER_NEUTRAL = 8;
const uint32_t ANIM_LEAVE_NEUTRAL = 9;

// The camera's shake at a character: its amount and seconds.
const float SHAKE_AMOUNT = 16.0f;
const float SHAKE_SECONDS = 0.25f;

// Floating texts of a value, and the colour of the second by its kind (others white).
const uint32_t FLOAT_VALUE_TEXT = 1149;
const uint32_t FLOAT_VALUE_COLOR = 0xFF00FF00;
const uint32_t FLOAT_KIND_VALUE_TEXT = 1150;
const uint32_t FLOAT_KIND_COLORS[] = {0xFF0000FF, 0xFFFF0000, 0xFFFADC46, 0xFF7D6E96};
const uint32_t FLOAT_KIND_OTHER_COLOR = 0xFFFFFFFF;

// The level-up ghost, which follows the controlled character.
const uint32_t GHOST_LEVEL_UP = 9190;

// A point effect's ground is looked for this far around its point.
const float POINT_GROUND_RADIUS = 5.0f;

// An effect can sit in two lists, its view's queue and its action's list, and must leave both
// before its memory goes.
void FreeEffect(EffectChar* effect) {
    effect->queueLink.Unlink();
    effect->effectLink.Unlink();
    EffectCharFree(effect);
}

const wchar_t* ValueText(uint32_t text, uint32_t value) {
    return TextEncodeArgs(text, TEXT_PARAM_NUM1, value, TEXT_PARAM_END);
}

}  // namespace

// The returned effect has zeroed arguments for the caller to fill in. It always joins this view's
// queue; if an action is open, it is also tied to that action, which may belong to another
// character. Without a view for the open agent or a matching action it stays untied and does not
// wait.
EffectChar* CCharView::QueueEffect(int32_t code) {
    EffectChar* effect = EffectCharCreate();
    effect->code = code;
    effect->agentId = m_agentId;
    effect->action = nullptr;
    std::memset(effect->arg, 0, sizeof(effect->arg));
    m_effectQueue.Link(effect);
    AgentId openAgent = 0;
    int32_t openCode = 0;
    AvCharGetOpenAction(&openAgent, &openCode);
    CCharView* owner = openAgent ? AvCharViewOf(openAgent) : nullptr;
    if (!owner)
        return effect;
    // The search runs from the tail, so of two queued actions with the same code the one nearer
    // the tail gets the effect.
    for (ActionChar* action = owner->m_actionQueue.Tail(); action; action = owner->m_actionQueue.Prev(action)) {
        if (action->code == openCode) {
            effect->action = action;
            action->effects.Link(effect);
            break;
        }
    }
    return effect;
}

// Plays one effect into the visible data and frees it, so the caller must not touch the effect
// afterwards. A code without a case is just freed.
void CCharView::PlayEffect(EffectChar* effect) {
    const uint32_t* arg = effect->arg;
    // An index out of range falls back to health, which keeps the stat cases inside the array. In
    // other cases arg[0] has another meaning and this value goes unused.
    uint32_t stat = arg[0] < AV_CHAR_STATS ? arg[0] : AV_CHAR_STAT_HEALTH;
    bool dead = m_dataVisible.TestStatus(CHAR_STATUS_DEAD);
    switch (effect->code) {
    case CHAR_EFFECT_AURA:
        PlayAura(arg[0], arg[1] != 0);
        break;
    case CHAR_EFFECT_SHAKE: {
        struct {
            float amount;
            float seconds;
            uint32_t agent;
        } shake = {SHAKE_AMOUNT, SHAKE_SECONDS, m_agentId};
        FrameBroadcast(UI_MSG_CAMERA_FACE_AGENT, &shake, 0);
        break;
    }
    case CHAR_EFFECT_DAMAGE:
        PlayDamage(effect);
        break;
    case CHAR_EFFECT_STAT_CHANGE:
        PlayStatChange(effect);
        break;
    case CHAR_EFFECT_UI_MARK: {
        m_uiMark = uint8_t(arg[0]);
        uint32_t message[2] = {m_agentId, arg[0]};
        FrameBroadcast(UI_MSG_AGENT_UI_MARK, message, 0);
        break;
    }
    case CHAR_EFFECT_FLOAT_VALUE:
        PostFloatText(0, ValueText(FLOAT_VALUE_TEXT, arg[0]), FLOAT_VALUE_COLOR, 0, 0);
        break;
    case CHAR_EFFECT_FLOAT_KIND_VALUE: {
        uint32_t kinds = sizeof(FLOAT_KIND_COLORS) / sizeof(FLOAT_KIND_COLORS[0]);
        // Kinds past the end of the table take the other colour, so kind 4 shows white.
        uint32_t color = arg[0] < kinds ? FLOAT_KIND_COLORS[arg[0]] : FLOAT_KIND_OTHER_COLOR;
        PostFloatText(0, ValueText(FLOAT_KIND_VALUE_TEXT, arg[1]), color, 0, 0);
        break;
    }
    case CHAR_EFFECT_LEVEL: {
        m_dataVisible.level = uint8_t(arg[0]);
        SpawnGhostByFileId(GHOST_LEVEL_UP, 0,
                           (m_viewFlags & CHAR_VIEW_CONTROLLED) ? CHAR_GHOST_LINKED | CHAR_GHOST_FOLLOW
                                                               : CHAR_GHOST_LINKED);
        uint32_t message[2] = {m_agentId, arg[0]};
        FrameBroadcast(UI_MSG_AGENT_LEVEL, message, 0);
        break;
    }
    case CHAR_EFFECT_HIT_RESULT:
        PlayHitResult(effect);
        break;
    case CHAR_EFFECT_RELATION:
        // The relation is stored before the target is refreshed and the bar coloured, so that both
        // work from the new one.
        m_relation = uint8_t(arg[0]);
        SelectRefreshAgent(m_agentId);
        m_healthBar.SetColor(GetNameColor(false));
        break;
    case CHAR_EFFECT_AT_AGENT:
        SpawnGhostByFileId(CharEffectFileId(arg[1]), arg[0], CHAR_GHOST_LINKED);
        break;
    case CHAR_EFFECT_AT_POINT:
        PlayAtPoint(arg);
        break;
    case CHAR_EFFECT_FLOAT_NUMBER:
        PostFloatNumber(int32_t(arg[1]), 0, arg[0]);
        break;
    case CHAR_EFFECT_STAT_VALUE:
        m_dataVisible.stat[stat].value = ArgFloat(arg[1]);
        m_dataVisible.stat[stat].rate = ArgFloat(arg[2]);
        break;
    case CHAR_EFFECT_STAT_MAX:
        // A dead character's fractions are left alone. SetMax would keep the missing points
        // instead: an empty stat going from 100 to 200 would gain 100 points and show half full.
        if (dead)
            m_dataVisible.stat[stat].max = arg[1];
        else
            m_dataVisible.stat[stat].SetMax(arg[1]);
        // With value2 at 1, the shown fraction on this kind of map follows value alone.
        if (AvMapGetKind() == MISSION_MAP_OUTPOST)
            m_dataVisible.stat[stat].value2 = 1;
        break;
    case CHAR_EFFECT_STAT_RATE2:
        m_dataVisible.stat[stat].rate2 = ArgFloat(arg[1]);
        break;
    case CHAR_EFFECT_ENERGY_DELTA:
        m_dataVisible.stat[AV_CHAR_STAT_ENERGY].Add(ArgFloat(arg[1]));
        break;
    case CHAR_EFFECT_STATUS_NOW:
    case CHAR_EFFECT_STATUS: {
        uint32_t status = arg[0];
        uint32_t visible = m_dataVisible.status;
        if (status == visible)
            break;
        // Bits outside the reported mask still change the visible status below but send no
        // message.
        uint32_t changed = (visible ^ status) & AV_CHAR_STATUS_REPORTED;
        if (((visible ^ status) & CHAR_STATUS_MARKED) && m_model) {
            if (status & CHAR_STATUS_MARKED)
                ModelEffectAdd(m_model, CHAR_MODEL_EFFECT_MARKED);
            else
                ModelEffectRemove(m_model, CHAR_MODEL_EFFECT_MARKED);
        }
        // Called while m_dataVisible still holds the old status word; the new one is stored just
        // after.
        if ((visible ^ status) & CHAR_STATUS_DEAD)
            OnStatusChanged(status);
        m_dataVisible.status = status;
        // Runs once the new word is stored, so the functions it calls find the visible status up
        // to date.
        ShowStatusChange(visible, status);
        if (changed) {
            uint32_t message[3] = {m_agentId, status & AV_CHAR_STATUS_REPORTED, changed};
            FrameBroadcast(UI_MSG_AGENT_EFFECTS_CHANGED, message, 0);
        }
        break;
    }
    case CHAR_EFFECT_CAST_TIME:
        PlayCastTime(ArgFloat(arg[0]));
        break;
    default:
        break;
    }
    // arg points into the effect, so it can be freed only after the switch is done.
    FreeEffect(effect);
}

// The aura number is the link object's key, so switching one aura off leaves the others attached.
void CCharView::PlayAura(uint32_t aura, bool on) {
    if (!on) {
        DetachLinkObject(LINK_KIND_AURA_PROP, int32_t(aura));
        return;
    }
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(ConstAuraGet(aura)->fileId, name);
    AttachLinkObject(LINK_KIND_AURA_PROP, int32_t(aura), name, BodyRadius() * CHAR_SCALE_PER_RADIUS, 0);
}

void CCharView::PlayAtPoint(const uint32_t* arg) {
    uint32_t fileId = CharEffectFileId(arg[1]);
    if (!fileId)
        return;
    // The plane, the scale and the ghost's flags share the fifth word.
    uint32_t plane = arg[4] & 0xFFFF;
    // The shift binds before the mask. A fifth word of 0x02030001 means plane 1, scale 3 and ghost
    // flags 2.
    float scale = float(arg[4] >> 16 & 0xFF);
    uint32_t ghostFlags = arg[4] >> 24;
    float x = ArgFloat(arg[2]), y = ArgFloat(arg[3]);
    // The message brings no height, so the ghost is put at the altitude the map gives for that
    // plane.
    Vec3 point = {x, y, MapGetAltitude({x, y, plane, nullptr}, POINT_GROUND_RADIUS)};
    SpawnGhostAt(fileId, point, ghostFlags, scale);
}

// Only bits that differ between the two words act, so a state that merely continues does not
// replay its animation or attach its model twice.
void CCharView::ShowStatusChange(uint32_t before, uint32_t after) {
    uint32_t changed = before ^ after;
    if (changed & STATUS_SEATED) {
        // Sitting down always plays its animation, but standing up is skipped while the view
        // itself is still flagged as seated.
        if (after & STATUS_SEATED)
            PlayAnim(ANIM_SIT_DOWN);
        else if (!(m_viewFlags & CHAR_VIEW_SEATED))
            PlayAnim(ANIM_STAND_UP);
    }
    if (changed & STATUS_IDLE_STANDING)
        PlayAnim(after & STATUS_IDLE_STANDING ? ANIM_ENTER_STANDING : ANIM_LEAVE_STANDING);
    if (changed & STATUS_IDLE_NEUTRAL)
        PlayAnim(after & STATUS_IDLE_NEUTRAL ? ANIM_ENTER_NEUTRAL : ANIM_LEAVE_NEUTRAL);
    if (changed & STATUS_HELD_OVERRIDES)
        ShowHeldItems();
    if (changed & STATUS_STOWED)
        ShowStowedItem();
    if (changed & CHAR_STATUS_LINKED) {
        if (after & CHAR_STATUS_LINKED)
            AttachLinkObjectId(LINK_KIND_STATUS, 0, CHAR_STATUS_LINK_FILE, 0);
        else
            DetachLinkObject(LINK_KIND_STATUS, 0);
    }
}

void CCharView::PlayDueEffects() {
    while (EffectChar* effect = m_effectQueue.Head()) {
        // The first effect tied to an action stops the loop. Untied effects behind it wait as
        // well, which keeps the effects in queue order.
        if (effect->action)
            break;
        PlayEffect(effect);
    }
    if (!m_charData)
        return;
    // Takes the smaller pending value on each call, even while tied effects still wait, so the
    // visible value2 does not lag behind them. The other visible fields change only as effects
    // play.
    for (uint32_t stat = 0; stat < AV_CHAR_STATS; ++stat) {
        const CharStat& pending = m_charData->stat[stat];
        m_dataVisible.stat[stat].value2 = pending.value < pending.value2 ? pending.value : pending.value2;
    }
}

// Ignores ties to actions, so waiting effects play too. The loop ends because PlayEffect unlinks
// the head each time.
void CCharView::PlayAllEffects() {
    while (EffectChar* effect = m_effectQueue.Head())
        PlayEffect(effect);
}

// Drops the queue without playing it: the visible data and the interface learn nothing of these
// effects.
void CCharView::FreeEffects() {
    while (EffectChar* effect = m_effectQueue.Head())
        FreeEffect(effect);
}
