// Implements the animation playback of avcharview.h: entering an animation, starting its
// sequence at the speed that fits a wanted duration, and choosing the locomotion and idle animations.
#include "agentview/avcharview.h"

#include <cmath>
#include <limits>

#include "agentview/avcharinterim.h"
#include "agentview/avmanager.h"
#include "agentview/avseq.h"
#include "base/rtl/random.h"

// Playback passes through three steps: PlayAnim resolves an animation to a sequence, PlayAnimation
// switches the state bits, and StartSequence records the sequence, its length and its speed. The
// locomotion and idle choosers turn motion, visible status and the alert flag into an animation
// number, which PlayLocomotion starts only if the current animation gives way. EnterAlert and
// LeaveAlert keep the alert flag, its end trigger and the manager's alert count in step.
void CCharView::PlayAnimation(uint32_t animation, uint32_t key, int32_t index, float duration) {
    uint32_t set = 0, clear = 0;
    // Needs the animation being left as well as the one entered, so it must run before m_animation
    // is overwritten. A bit both cleared and set ends up set.
    CharAnimFlags(m_animation, animation, &set, &clear);
    m_animState = (m_animState & ~clear) | set;
    m_animation = animation;
    StartSequence(key, index, duration);
}

void CCharView::PlayAnim(uint32_t animation) {
    uint32_t key = CHAR_ANIM_KEY_NONE, index = 0;
    CharAnimData* data = m_animDataOverride ? m_animDataOverride : m_animData;
    // Without data or a match the index is -1; the animation number and its state bits are still
    // taken over.
    int32_t seqIndex = data && CharAnimResolve(data, m_stance, animation, &key, &index) ? int32_t(index) : -1;
    // Infinity stands for no wanted duration.
    PlayAnimation(animation, key, seqIndex, std::numeric_limits<float>::infinity());
}

void CCharView::StartSequence(uint32_t key, int32_t index, float duration) {
    m_viewFlags |= CHAR_VIEW_NEW_SEQUENCE;
    // Compares with the previous index, so m_seqIndex may only be updated further down. A restart
    // is left out only when the same sequence is asked for again and the once bit is set.
    if (index != m_seqIndex || !(m_animState & CHAR_ANIM_SEQUENCE_ONCE))
        m_viewFlags |= CHAR_VIEW_RESTART_SEQUENCE;
    // Without a model a length of one second stands in.
    m_seqLength = m_model ? AvSeqGetDuration(m_model, index) : 1.0f;
    bool limited = false;
    m_animScale = CharAnimScale(m_seqLength, duration, &limited);
    if (limited) {
        if (const wchar_t* name = AvCharNameText(m_agentId))
            AvWarnAgent(2, name, L"Animation scale limit exceeded");
        else
            AvWarn(2, L"Animation scale limit exceeded");
    }
    m_seqIndex = index;
    m_seqId = key;
}

namespace {

const uint32_t CHAR_ANIM_DEAD = 61;
const uint32_t CHAR_ANIM_TURN_LEFT = 31;
const uint32_t CHAR_ANIM_TURN_RIGHT = 32;
const uint32_t CHAR_ANIM_STANDING = 2;
const uint32_t CHAR_ANIM_STANDING_ALERT = 3;
const uint32_t CHAR_ANIM_FIDGET = 6;
const uint32_t CHAR_ANIM_FIDGET_ALERT = 7;

// The combat stance lasts this long after the last event that entered it.
const float ALERT_SECONDS = 4.0f;

// Visible status bits that choose the idle and locomotion animations.
const uint32_t STATUS_LOCOMOTION_ROW = 0x8;
const uint32_t STATUS_IDLE_STANDING = 0x2000;
const uint32_t STATUS_IDLE_NEUTRAL = 0x4000;
// Class record flag: the combat idles also play out of combat, one time in four.
const uint32_t CLASS_FLAG_RESTLESS = 0x8000;

// cos 22.5 and cos 67.5 degrees: the borders of the eight directions.
const float DIRECTION_AHEAD = 0.92388f;
const float DIRECTION_SIDE = 0.382683f;
// Squared speeds: a player's sprint from 315 units per second, a walk below 150.
const float SPEED_SPRINT_SQUARED = 99225.0f;
// 150 * 150 = 22500; comparing squares needs no root.
const float SPEED_WALK_SQUARED = 22500.0f;

enum LocomotionRow { ROW_STATUS, ROW_SPRINT, ROW_WALK, ROW_ALERT, ROW_RUN, LOCOMOTION_ROWS };

// Rows follow LocomotionRow and columns the result of DirectionOf, so reordering either means
// reordering the table. Columns 3 to 5, the backward directions, are the same in each row.
const uint8_t LOCOMOTION_TABLE[LOCOMOTION_ROWS][8] = {
    {29, 29, 29, 20, 18, 19, 29, 29}, {30, 30, 26, 20, 18, 19, 25, 30}, {17, 17, 17, 20, 18, 19, 17, 17},
    {21, 23, 26, 20, 18, 19, 25, 22}, {24, 28, 26, 20, 18, 19, 25, 27},
};

// The direction 0..7 of the motion relative to the facing: 0 ahead, 4 behind, the side by the
// sign of the cross product.
uint32_t DirectionOf(float dot, float cross) {
    // Expects the cosine of the angle between motion and facing. Facing (1, 0) and moving (0, 1)
    // gives dot 0 and cross -1, hence direction 2, which is animation 26 in ROW_RUN.
    if (dot > DIRECTION_AHEAD)
        return 0;
    if (dot < -DIRECTION_AHEAD)
        return 4;
    bool positive = cross >= 0;
    if (dot > DIRECTION_SIDE)
        return positive ? 7 : 1;
    if (dot > -DIRECTION_SIDE)
        return positive ? 6 : 2;
    return positive ? 5 : 3;
}

}  // namespace

uint32_t CCharView::GetLocomotionAnimation() const {
    float squared = m_motion.x * m_motion.x + m_motion.y * m_motion.y;
    // Standing still is settled first, as the division by speed below would otherwise be by zero.
    if (squared == 0) {
        if (m_flags & VIEW_FLAG_TURNING_LEFT)
            return CHAR_ANIM_TURN_LEFT;
        if (m_flags & VIEW_FLAG_TURNING_RIGHT)
            return CHAR_ANIM_TURN_RIGHT;
        return CHAR_ANIM_NONE;
    }
    float speed = std::sqrt(squared);
    float dot = (m_motion.x * m_facing.x + m_motion.y * m_facing.y) / speed;
    float cross = m_motion.x * m_facing.y - m_motion.y * m_facing.x;
    // The order of the tests is the precedence: an alerted character at speed 100 walks, and an
    // alerted player at 320 sprints. At exactly 150 the walk no longer applies.
    LocomotionRow row = ROW_RUN;
    if (m_dataVisible.TestStatus(STATUS_LOCOMOTION_ROW))
        row = ROW_STATUS;
    else if (m_playerId && squared >= SPEED_SPRINT_SQUARED)
        row = ROW_SPRINT;
    else if (squared < SPEED_WALK_SQUARED)
        row = ROW_WALK;
    else if (m_viewFlags & CHAR_VIEW_ALERT)
        row = ROW_ALERT;
    return LOCOMOTION_TABLE[row][DirectionOf(dot, cross)];
}

uint32_t CCharView::GetDefaultIdle() const {
    if (m_viewFlags & CHAR_VIEW_SHOWN_DEAD)
        return CHAR_ANIM_DEAD;
    if (m_dataVisible.TestStatus(STATUS_IDLE_NEUTRAL))
        return 0;
    if (m_dataVisible.TestStatus(STATUS_IDLE_STANDING))
        return 1;
    // Five of eight draws give the fidget 7, the other three the stance 3. The draws are random,
    // so repeated calls can differ with nothing changed.
    if ((m_viewFlags & CHAR_VIEW_ALERT) || ((ClassFlags() & CLASS_FLAG_RESTLESS) && (RandomGet() & 3) == 3))
        return (RandomGet() & 7) < 5 ? 7 : 3;
    return 2;
}

uint32_t CCharView::GetStandAnimation() const {
    if (m_viewFlags & CHAR_VIEW_SHOWN_DEAD)
        return CHAR_ANIM_DEAD;
    uint32_t locomotion = GetLocomotionAnimation();
    return locomotion == CHAR_ANIM_NONE ? GetDefaultIdle() : locomotion;
}

void CCharView::PlayLocomotion() {
    uint32_t locomotion = GetLocomotionAnimation();
    // With no motion or turn, the idle takes over only if the current animation's state allows it.
    if (locomotion == CHAR_ANIM_NONE) {
        if (m_animState & CHAR_ANIM_LOCOMOTION_MAY_OVERRIDE)
            PlayAnim(GetDefaultIdle());
        return;
    }
    // An animation number beyond the table counts as priority 0, which also avoids looking it up.
    uint32_t current = m_animation < CHAR_ANIMATIONS ? CharAnimGetInfo(m_animation)->priority : 0;
    // Equal priority is enough to replace, so walk and run can alternate; the animation already
    // playing is not started again.
    if (locomotion != m_animation && CharAnimGetInfo(locomotion)->priority >= current)
        PlayAnim(locomotion);
}

void CCharView::EnterAlert() {
    if (m_viewFlags & CHAR_VIEW_ALERT) {
        // The old end trigger is removed before a new one is added below, so each event restarts
        // the full four seconds.
        CancelUnfiredTrigger(CHAR_TRIGGER_ALERT_END);
    } else {
        // Counted only on entry, not on renewal, to pair with the single release in LeaveAlert.
        if (m_viewFlags & CHAR_VIEW_PARTY_MEMBER)
            ManagerAlertAddRef();
        if (m_animation == CHAR_ANIM_STANDING || m_animation == CHAR_ANIM_FIDGET)
            PlayAnim(CHAR_ANIM_STANDING_ALERT);
        m_viewFlags |= CHAR_VIEW_ALERT;
    }
    AddTrigger(CHAR_TRIGGER_ALERT_END, ALERT_SECONDS);
}

void CCharView::LeaveAlert(bool fromTrigger) {
    if (!(m_viewFlags & CHAR_VIEW_ALERT))
        return;
    m_viewFlags &= ~CHAR_VIEW_ALERT;
    // When the end trigger itself makes the call, there is nothing left to cancel.
    if (!fromTrigger)
        CancelUnfiredTrigger(CHAR_TRIGGER_ALERT_END);
    if (m_viewFlags & CHAR_VIEW_PARTY_MEMBER)
        ManagerAlertRelease();
    if (m_animation == CHAR_ANIM_STANDING_ALERT || m_animation == CHAR_ANIM_FIDGET_ALERT)
        PlayAnim(CHAR_ANIM_STANDING);
}

// Cancels at most one trigger and returns at once, so the walk never continues from a cancelled
// entry. Triggers that have fired are passed over.
void CCharView::CancelUnfiredTrigger(uint32_t kind) {
    for (IAgentView::CTrigger* trigger = m_triggerList.Head(); trigger; trigger = m_triggerList.Next(trigger)) {
        if (trigger->type == kind && !trigger->fired) {
            TriggerCancel(trigger);
            return;
        }
    }
}
