// Implements the skills of avcharview.h: weapon skills struck like attacks, activations timed so
// that their sequence's hit event closes the activation, the ghosts and model loads a skill asks
// for, and the body-type sequence.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/log.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avseq.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/model/mdlpreload.h"

using IAgentView::ActionChar;

namespace {

const uint32_t SKILL_TYPE_WEAPON = 14;
const uint32_t SKILL_TYPE_STANCE = 22;
const uint32_t SKILL_TYPE_SIGNET = 27;
const uint32_t SKILL_FLAG_CHANNELED = 0x100;
const uint32_t EFFECT_NONE = 2077;
// Effects of a weapon skill, and of a signet of a short and of a long activation.
const uint32_t EFFECT_WEAPON_SKILL = 620;
const uint32_t EFFECT_SIGNET_SHORT = 1587;
const uint32_t EFFECT_SIGNET_LONG = 1588;
const float SIGNET_LONG_FROM = 1.5f;
// Class record flags of the characters that show a signet's ghost beside players.
const uint32_t CLASS_FLAG_SIGNET_GHOST = 0x10 | 0x20;

const uint32_t ANIM_SKILL_STRIKE = 45;
const uint32_t ANIM_EMOTE = 12;
// Activation animations (self, other) and ready poses by activation time.
const float ACTIVATION_QUICK = 0.667f;
const float ACTIVATION_MEDIUM = 1.5f;
const uint32_t ANIM_ACTIVATE_QUICK = 52;
const uint32_t ANIM_ACTIVATE_MEDIUM[2] = {50, 51};
const uint32_t ANIM_ACTIVATE_LONG[2] = {48, 49};
const uint32_t SKILL_ANIM_READY[2] = {36, 37};
const uint32_t ANIM_CHANNEL = 47, ANIM_CHANNEL_READY = 39;
const uint32_t ANIM_STANCE = 46, ANIM_STANCE_READY = 38;
// Activations shorter than this, and holds no longer than it, play at once.
const float ACTIVATION_AT_ONCE = 0.1f;

// Body-type sequence keys by profession 0..10 (0 for the others): with appearance value 6 of 1,
// and otherwise.
const uint32_t BODY_KEYS[11][2] = {
    {0x3730E023, 0x3730E023}, {0x3730E013, 0x3730E023}, {0x3730E013, 0x3730E013}, {0x4EF90442, 0x51A96BA6},
    {0x352AB742, 0x3730E013}, {0x4FA342D5, 0x352AB742}, {0x51A96BB6, 0x3730E013}, {0x3730E015, 0x352AB742},
    {0x3730E015, 0x3730E015}, {0xD18C4B39, 0xD18C4B3A}, {0xD559E6F2, 0xD559E6F2}};
const uint32_t BODY_GHOSTS[2] = {352171, 352174};

const ConstSkill* SkillOf(uint32_t skillId) {
    if (skillId >= CONST_SKILLS) {
        LogMsg(2, "Skill %u out of range; not shown", skillId);
        return nullptr;
    }
    return ConstSkillGet(skillId);
}

void PostSkillTiming(AgentId agent, uint32_t skillId, float hitTime, float duration) {
    uint32_t message[4] = {agent, skillId, 0, 0};
    std::memcpy(&message[2], &hitTime, sizeof(float));
    std::memcpy(&message[3], &duration, sizeof(float));
    FrameBroadcast(UI_MSG_SKILL_ACTIVATION_STARTED, message, 0);
}

// The activation animation and ready pose of `skill` taking `seconds`, aimed at another agent or not.
void ActivationAnimations(const ConstSkill* skill, float seconds, bool other, uint32_t* activation, uint32_t* ready) {
    if (skill->flags & SKILL_FLAG_CHANNELED) {
        bool stance = skill->type == SKILL_TYPE_STANCE;
        *activation = stance ? ANIM_STANCE : ANIM_CHANNEL;
        *ready = stance ? ANIM_STANCE_READY : ANIM_CHANNEL_READY;
        return;
    }
    *activation = seconds <= ACTIVATION_QUICK    ? ANIM_ACTIVATE_QUICK
                  : seconds <= ACTIVATION_MEDIUM ? ANIM_ACTIVATE_MEDIUM[other]
                                                 : ANIM_ACTIVATE_LONG[other];
    *ready = SKILL_ANIM_READY[other];
}

}  // namespace

bool CCharView::SpawnSkillGhosts(uint32_t skillId) {
    const ConstSkill* skill = SkillOf(skillId);
    if (!skill)
        return false;
    // The skill records name no cast model: only the signet and weapon ghosts show.
    bool signetShown = m_playerId || (ClassFlags() & CLASS_FLAG_SIGNET_GHOST);
    if (skill->type == SKILL_TYPE_SIGNET && signetShown) {
        uint32_t effect = skill->activation < SIGNET_LONG_FROM ? EFFECT_SIGNET_SHORT : EFFECT_SIGNET_LONG;
        SpawnGhostByFileId(CharEffectFileId(effect), 0, CHAR_GHOST_LINKED);
    }
    if (skill->type == SKILL_TYPE_WEAPON)
        SpawnGhostByFileId(CharEffectFileId(EFFECT_WEAPON_SKILL), 0, CHAR_GHOST_LINKED);
    return true;
}

void CCharView::PreloadSkill(uint32_t skillId) {
    const ConstSkill* skill = SkillOf(skillId);
    if (!skill)
        return;
    for (uint32_t effect : skill->effect) {
        uint32_t fileId = effect == EFFECT_NONE ? 0 : CharEffectFileId(effect);
        if (!fileId)
            continue;
        wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
        FileMakeIdName(fileId, name);
        ModelPreload(name);
    }
}

void CCharView::PlaySkill(ActionChar* action) {
    uint32_t skillId = action->arg[2];
    bool flagged = action->arg[3] != 0;
    const ConstSkill* skill = SkillOf(skillId);
    if (!skill) {
        FinishAction(action);
        return;
    }
    m_skillId = uint16_t(skillId);
    float t = skill->activation;
    PreloadSkill(skillId);
    SpawnSkillGhosts(skillId);
    float hitTime = t, duration = t;
    if (skill->type == SKILL_TYPE_WEAPON) {
        // The skill records name no base keys nor streak class: the attack's sequence, no streak,
        // the default projectile.
        uint32_t key = 0;
        int32_t index = -1;
        ResolveAnimation(flagged ? CHAR_ANIM_ATTACK_FLAGGED : CHAR_ANIM_ATTACK, &key, &index);
        float interval = StrikeInterval(t > 0 ? t : m_attackInterval, index, flagged);
        CharStrike strike =
            PlayStrike(ANIM_SKILL_STRIKE, key, index, flagged, interval, 0, PROJECTILE_DEFAULT, &action->arg[1]);
        m_streakClass = uint8_t(action->arg[1]);
        if (CCharView* target = AvCharViewOf(action->arg[0]))
            target->EnterAlert();
        hitTime = strike.hitTime;
        duration = strike.duration;
    }
    PostSkillTiming(m_agentId, skillId, hitTime, duration);
    FinishAction(action);
}

void CCharView::PlaySkillActivate(ActionChar* action) {
    AgentId target = action->arg[0];
    uint32_t skillId = action->arg[1];
    const ConstSkill* skill = SkillOf(skillId);
    if (!skill) {
        FinishAction(action);
        return;
    }
    m_skillId = uint16_t(skillId);
    PreloadSkill(skillId);
    float t = skill->activation;
    float override = AvCharTakeSkillDurationOverride();
    if (std::isfinite(override) && override >= 0)
        t = override;
    SpawnSkillGhosts(skillId);
    if (t < ACTIVATION_AT_ONCE) {
        AddTrigger(CHAR_TRIGGER_HIT_POINT, t);
        PostSkillTiming(m_agentId, skillId, t, t);
        FinishAction(action);
        return;
    }
    bool other = target && target != m_agentId;
    uint32_t activation = 0, ready = 0;
    ActivationAnimations(skill, t, other, &activation, &ready);
    uint32_t key = 0;
    int32_t index = -1;
    ResolveAnimation(activation, &key, &index);
    float h = m_model && index >= 0 ? AvSeqGetEventTime(m_model, index, EVENT_HIT) : 0.0f;
    if (!std::isfinite(h))
        h = 0;
    float w = t - h;
    if (w <= ACTIVATION_AT_ONCE) {
        float length = m_model && index >= 0 ? AvSeqGetDuration(m_model, index) : 1.0f;
        PlayAnimation(activation, key, index, length * t / h);
    } else {
        PlayAnim(ready);
        uint32_t held = ((m_animDataOverride ? 0x100u : 0u) | activation) << 16 | (uint32_t(index) & 0xFFFF);
        AddTrigger(CHAR_TRIGGER_OFF_FOLLOW_UP, w, key, held);
    }
    AddTrigger(CHAR_TRIGGER_HIT_POINT, t);
    PostSkillTiming(m_agentId, skillId, w + h, t);
    FinishAction(action);
}

void CCharView::PlayBodySequence(ActionChar* action) {
    uint32_t profession = Profession();
    bool bodyType = RecordAppearanceBodyType() == 1;
    uint32_t key = BODY_KEYS[profession <= 10 ? profession : 0][bodyType ? 0 : 1];
    int32_t index = m_model ? AvSeqPick(m_model, key, 0) : -1;
    if (index >= 0)
        PlayAnimation(ANIM_EMOTE, key, index, std::numeric_limits<float>::infinity());
    if (action->arg[1])
        SpawnGhostByFileId(BODY_GHOSTS[std::clamp(action->arg[1], 1u, 2u) - 1], 0, CHAR_GHOST_LINKED);
    FinishAction(action);
}
