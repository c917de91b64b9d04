// Implements the blows taken of avcharview.h: damage and stat changes as they play, shown as
// floating numbers to the player who follows them and to the interface as the player's losses, the
// model's flash and pain sounds, the gain and loss ghosts, and the results of hits.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/random.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avmusic.h"
#include "client/agentview/avsound.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

using IAgentView::ArgFloat;
using IAgentView::EffectChar;

namespace {

const float HIT_FLASH_SECONDS = 0.15f;
// The pain sound's model sound sizes, by how hard the blow was.
const uint32_t PAIN_HEAVY = 4;
const uint32_t PAIN_MEDIUM = 3;
const uint32_t PAIN_LIGHT = 2;
const float PAIN_HEAVY_FROM = -0.5f;
const float PAIN_MEDIUM_FROM = -0.25f;

// The ghosts of a stat's gain and of a health loss.
const uint32_t GHOST_GAIN = 9185;
const uint32_t GHOST_LOSS = 9182;
const uint32_t STAT_GHOST_MODE = CHAR_GHOST_SCALED | CHAR_GHOST_FOLLOW;

// Kinds of a shown delta: the damage flags' heavy bit, and a heal.
const uint32_t DAMAGE_KIND_MASK = 0x1;
const uint32_t DELTA_HEAL = 2;

// Colours of a shown delta: a heal; a loss the player takes or watches; another's loss to the player.
const uint32_t COLOR_HEAL = 0xFF00FFFF;
const uint32_t COLOR_LOSS = 0xFFFF8080;
const uint32_t COLOR_DEALT = 0xFFFFFF00;

// The hit results' texts, results 0..4 and any other; shown in yellow, at size 9 and style 2.
const uint32_t HIT_RESULT_TEXTS[] = {471, 473, 475, 476, 478};
const uint32_t HIT_RESULT_OTHER_TEXT = 480;
const uint32_t HIT_RESULT_COLOR = 0xFFFFFF00;
const uint32_t HIT_RESULT_SIZE = 9;
const uint32_t HIT_RESULT_STYLE = 2;
const uint32_t HIT_RESULT_CONTACT = 0;
const uint32_t CONTACT_HIT = 1;

bool IsControlled(const CCharView* view) {
    return view && (view->m_viewFlags & CHAR_VIEW_CONTROLLED);
}

// The attacker whose action the effect waited for, when it has a view.
CCharView* AttackerOf(const EffectChar* effect) {
    return effect->action ? AvCharViewOf(effect->action->agentId) : nullptr;
}

}  // namespace

void CCharView::StartHitFlash() {
    if (!ManagerIsActive() || (m_viewFlags & CHAR_VIEW_HIT_FLASH))
        return;
    m_viewFlags |= CHAR_VIEW_HIT_FLASH;
    if (m_model)
        ModelEffectAdd(m_model, CHAR_MODEL_EFFECT_HIT_FLASH);
    AddTrigger(CHAR_TRIGGER_HIT_FLASH_END, HIT_FLASH_SECONDS);
}

void CCharView::StopHitFlash() {
    m_viewFlags &= ~CHAR_VIEW_HIT_FLASH;
    if (m_model)
        ModelEffectRemove(m_model, CHAR_MODEL_EFFECT_HIT_FLASH);
}

void CCharView::PlayDamage(const EffectChar* damage) {
    AgentId source = damage->arg[0];
    float amount = ArgFloat(damage->arg[1]);
    uint32_t flags = damage->arg[4];
    if (!(flags & CHAR_DAMAGE_NO_CHANGE)) {
        ASSERT_MSG(amount <= 0, "damage.amount <= 0");
        ShowStatDelta(source, amount, ArgFloat(damage->arg[2]), damage->arg[3], flags & DAMAGE_KIND_MASK);
    }
    StartHitFlash();
    EnterAlert();
    if (amount != 0 && RandomFloat() < -2 * amount) {
        uint32_t size = amount <= PAIN_HEAVY_FROM ? PAIN_HEAVY : amount <= PAIN_MEDIUM_FROM ? PAIN_MEDIUM : PAIN_LIGHT;
        HandleCloseSafe(AvSoundPlayModelSound(m_model, size, m_position, IsControlled(this)));
    }
    ReactToBlow(damage);
}

void CCharView::PlayStatChange(const EffectChar* change) {
    AgentId source = change->arg[0];
    uint32_t stat = change->arg[1];
    float amount = ArgFloat(change->arg[2]);
    float delta = ArgFloat(change->arg[3]);
    uint32_t flags = change->arg[5];
    uint32_t ghostFlags = IsControlled(this) || IsControlled(AvCharViewOf(source)) ? GHOST_FLAG_MODEL_LIGHT : 0;
    if (stat == AV_CHAR_STAT_ENERGY) {
        if (!(flags & CHAR_STAT_CHANGE_NO_DELTA))
            m_dataVisible.stat[AV_CHAR_STAT_ENERGY].Add(delta);
        SpawnGhostByFileId(GHOST_GAIN, 0, STAT_GHOST_MODE, ghostFlags);
        return;
    }
    uint32_t kind = 0;
    if (amount > 0) {
        kind = DELTA_HEAL;
        SpawnGhostByFileId(GHOST_GAIN, 0, STAT_GHOST_MODE, ghostFlags);
    } else if (amount < 0) {
        EnterAlert();
        StartHitFlash();
        SpawnGhostByFileId(GHOST_LOSS, 0, STAT_GHOST_MODE, ghostFlags);
    }
    if (!(flags & CHAR_STAT_CHANGE_NO_DELTA))
        ShowStatDelta(source, amount, delta, change->arg[4], kind);
}

void CCharView::ShowStatDelta(AgentId source, float amount, float delta, uint32_t skill, uint32_t kind) {
    bool observer = IsControlled(this) && MissionCliIsObserver();
    const CCharView* sourceView = source ? AvCharViewOf(source) : nullptr;
    bool own = (m_viewFlags & CHAR_VIEW_OWN_PLAYER) || (sourceView && (sourceView->m_viewFlags & CHAR_VIEW_OWN_PLAYER));
    if (own || observer) {
        int32_t points = int32_t(std::lround(float(m_dataVisible.stat[AV_CHAR_STAT_HEALTH].max) * amount));
        uint32_t color = kind == DELTA_HEAL ? COLOR_HEAL
                         : observer || m_relation != CHAR_RELATION_HOSTILE ? COLOR_LOSS
                                                                           : COLOR_DEALT;
        bool positive = points >= 1 || (points == 0 && kind == DELTA_HEAL);
        if ((color == COLOR_LOSS || observer) && !positive) {
            uint32_t taken[2] = {uint32_t(-points), skill};
            FrameBroadcast(UI_MSG_DAMAGE_TAKEN, taken, 0);
        }
        if (!m_alpha) {
            if (!observer && color == COLOR_LOSS) {
                uint32_t flash[2] = {color, 1};
                FrameBroadcast(UI_MSG_DAMAGE_FLASH, flash, 0);
            }
        } else if (skill) {
            PostFloatSkillNumber(skill, points, source, kind);
        } else {
            PostFloatNumber(points, source, kind);
        }
    }
    // Shown or not, the visible health takes the change, which the pending health then confirms.
    if (!m_dataVisible.TestStatus(CHAR_STATUS_DEAD))
        m_dataVisible.stat[AV_CHAR_STAT_HEALTH].Add(delta);
}

void CCharView::PlayHitResult(const EffectChar* hit) {
    AgentId target = hit->arg[0];
    uint32_t result = hit->arg[1];
    EnterAlert();
    if (CCharView* attacker = AttackerOf(hit)) {
        attacker->EnterAlert();
        AvSoundPlayScriptedHit(attacker->m_soundClass, StruckItemSoundFlags(), int32_t(result), m_position,
                               IsControlled(this) || IsControlled(attacker));
        if (result == HIT_RESULT_CONTACT)
            SpawnContactGhost(target, CONTACT_HIT);
    }
    if (target != ManagerGetControlledAgent())
        return;
    uint32_t text = result < sizeof(HIT_RESULT_TEXTS) / sizeof(HIT_RESULT_TEXTS[0]) ? HIT_RESULT_TEXTS[result]
                                                                                      : HIT_RESULT_OTHER_TEXT;
    PostFloatMessage(TextEncode(text), HIT_RESULT_COLOR, HIT_RESULT_SIZE, HIT_RESULT_STYLE);
}

void CCharView::ReactToBlow(const EffectChar* damage) {
    CCharView* attacker = AttackerOf(damage);
    if (!attacker)
        return;
    attacker->EnterAlert();
    if (((attacker->m_viewFlags ^ m_viewFlags) & CHAR_VIEW_PARTY_MEMBER) != 0)
        AvMusicResetBattleTimer();
    uint32_t flags = damage->arg[4];
    if (flags & CHAR_DAMAGE_REACTED)
        return;
    uint32_t argument = 0;
    if (damage->action->code == ACTION_HOLD_HIT_NOTIFY)
        flags |= CHAR_HIT_SILENT;
    if (damage->action->code == ACTION_WAIT_KEY) {
        flags |= CHAR_HIT_KEY_ACTION;
        argument = damage->action->arg[1];
    }
    attacker->HitReaction(this, flags, argument);
}
