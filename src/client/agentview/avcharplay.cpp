// Implements the animation playback of avcharview.h: entering an animation, starting its
// sequence at the speed that fits a wanted duration and scheduling its end, choosing the
// locomotion and idle animations, and the seated, scripted and faded presentations.
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rtl/random.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avmapinfo.h"
#include "client/agentview/avmusic.h"
#include "client/agentview/avseq.h"
#include "client/cinematic/cinematiccli.h"
#include "client/mission/missioncli.h"
#include "engine/text/text.h"

// Turns a character's motion, stance and status into the animation its model plays and the events
// timed along it. The choosers return an animation number; PlayAnim resolves it to a key and
// index, PlayAnimation updates the state masks, and StartSequence works out the speed and raises
// the view flags. The model itself starts only in BeginSequence, which reads those flags and
// schedules the footfalls and the end, so of several starts before it the last one counts. The
// alert stance and the idle timer run on triggers of their own, while bone sequences and the fade
// leave m_animation alone.
void CCharView::PlayAnimation(uint32_t animation, uint32_t key, int32_t index, float duration) {
    ASSERT_MSG(animation < CHAR_ANIMATIONS, "animation < CHAR_ANIMATIONS");
    uint32_t set = 0, clear = 0;
    // The masks depend on both the animation being left and the one entered, so this must run
    // before m_animation is overwritten.
    CharAnimFlags(m_animation, animation, &set, &clear);
    uint32_t before = m_animState;
    m_animState = (m_animState & ~clear) | set;
    // Comparing the bit before and after reports music only when it changes; going from one music
    // animation to another sends no second event.
    if (m_playerId && ((before ^ m_animState) & CHAR_ANIM_AGENT_MUSIC)) {
        if (m_animState & CHAR_ANIM_AGENT_MUSIC)
            AvMusicEvent(m_agentId, m_position, key);
        else
            AvMusicForgetAgent(m_agentId);
    }
    m_animation = animation;
    StartSequence(key, index, duration);
}

bool CCharView::ResolveAnimation(uint32_t animation, uint32_t* key, int32_t* index) const {
    uint32_t found = 0;
    CharAnimData* data = ActiveAnimData();
    // On failure the outputs still hold usable "no sequence" values, because PlayAnim ignores the
    // result and enters the animation regardless.
    if (!data || !CharAnimResolve(data, m_stance, animation, key, &found)) {
        *key = CHAR_ANIM_KEY_NONE;
        *index = -1;
        return false;
    }
    *index = int32_t(found);
    return true;
}

void CCharView::PlayAnim(uint32_t animation) {
    uint32_t key = 0;
    int32_t index = -1;
    ResolveAnimation(animation, &key, &index);
    // An infinite duration asks for no particular length; a one-second sequence then runs at scale
    // 1.
    PlayAnimation(animation, key, index, std::numeric_limits<float>::infinity());
}

void CCharView::StartSequence(uint32_t key, int32_t index, float duration) {
    m_viewFlags |= CHAR_VIEW_NEW_SEQUENCE;
    // A different index, or a state without the once bit, restarts the model. The same index with
    // that bit set raises only the new-sequence flag, which renews the triggers. The comparison
    // needs the old m_seqIndex, so the index is stored last.
    if (index != m_seqIndex || !(m_animState & CHAR_ANIM_SEQUENCE_ONCE))
        m_viewFlags |= CHAR_VIEW_RESTART_SEQUENCE;
    // Without a model the sequence counts as one second long, so its end can still be scheduled.
    m_seqLength = m_model ? AvSeqGetDuration(m_model, index) : 1.0f;
    bool limited = false;
    m_animScale = CharAnimScale(m_seqLength, duration, &limited);
    if (limited) {
        const wchar_t* name = GetNameText();
        if (name && TextValidateCoded(name))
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
const uint32_t CHAR_ANIM_FIDGET = 6;
const uint32_t CHAR_ANIM_FIDGET_ALERT = 7;

// The combat stance lasts this long after the last event that entered it.
const float ALERT_SECONDS = 4.0f;

// Visible status bits that choose the idle and locomotion animations.
const uint32_t STATUS_LOCOMOTION_ROW = 0x8;
// Class record flag: the combat idles also play out of combat, one time in four.
const uint32_t CLASS_FLAG_RESTLESS = 0x8000;

// cos 22.5 and cos 67.5 degrees: the borders of the eight directions.
const float DIRECTION_AHEAD = 0.92388f;
const float DIRECTION_SIDE = 0.382683f;
// Squared speeds: a player's sprint from 315 units per second, a walk below 150.
const float SPEED_SPRINT_SQUARED = 99225.0f;
const float SPEED_WALK_SQUARED = 22500.0f;

// The values index the rows of LOCOMOTION_TABLE, so both must keep the same order.
enum LocomotionRow { ROW_STATUS, ROW_SPRINT, ROW_WALK, ROW_ALERT, ROW_RUN, LOCOMOTION_ROWS };

// Columns are the results of DirectionOf. Columns 3 to 5, the backward ones, are the same in all
// rows, so speed and stance matter only ahead and to the sides.
const uint8_t LOCOMOTION_TABLE[LOCOMOTION_ROWS][8] = {
    {29, 29, 29, 20, 18, 19, 29, 29}, {30, 30, 26, 20, 18, 19, 25, 30}, {17, 17, 17, 20, 18, 19, 17, 17},
    {21, 23, 26, 20, 18, 19, 25, 22}, {24, 28, 26, 20, 18, 19, 25, 27},
};

// The direction 0..7 of the motion relative to the facing: 0 ahead, 4 behind, the side by the
// sign of the cross product.
uint32_t DirectionOf(float dot, float cross) {
    if (dot > DIRECTION_AHEAD)
        return 0;
    if (dot < -DIRECTION_AHEAD)
        return 4;
    // A cross product of exactly 0 counts as positive, which settles the side without a further
    // case.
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
    // Leaving here on zero motion also keeps the division by speed below from dividing by zero.
    if (squared == 0) {
        if (m_flags & VIEW_FLAG_TURNING_LEFT)
            return CHAR_ANIM_TURN_LEFT;
        if (m_flags & VIEW_FLAG_TURNING_RIGHT)
            return CHAR_ANIM_TURN_RIGHT;
        return CHAR_ANIM_NONE;
    }
    float speed = std::sqrt(squared);
    // This is the cosine of the angle only while m_facing has unit length. Motion (200, 100) with
    // facing (1, 0) gives 200 / 223.6 = 0.894 and a cross product of -100: direction 1, animation
    // 28 in the run row.
    float dot = (m_motion.x * m_facing.x + m_motion.y * m_facing.y) / speed;
    float cross = m_motion.x * m_facing.y - m_motion.y * m_facing.x;
    // The first match wins: status, sprint, walk, alert, then run. An alerted character at speed
    // 149 therefore walks, while at exactly 150 it takes the alert row.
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
    // The restless draw happens only out of the alert stance. The second draw gives 7 for five of
    // eight values and 3 for the rest, so repeated calls can differ.
    if ((m_viewFlags & CHAR_VIEW_ALERT) || ((ClassFlags() & CLASS_FLAG_RESTLESS) && (RandomGet() & 3) == 3))
        return (RandomGet() & 7) < 5 ? 7 : 3;
    return 2;
}

uint32_t CCharView::GetStandAnimation() const {
    // Death is tested before motion, so a dead character with motion left over still gets the dead
    // animation.
    if (m_viewFlags & CHAR_VIEW_SHOWN_DEAD)
        return CHAR_ANIM_DEAD;
    uint32_t locomotion = GetLocomotionAnimation();
    return locomotion == CHAR_ANIM_NONE ? GetDefaultIdle() : locomotion;
}

void CCharView::PlayLocomotion() {
    uint32_t locomotion = GetLocomotionAnimation();
    if (locomotion == CHAR_ANIM_NONE) {
        // Stopping replaces only an animation whose state permits it; others play on.
        if (m_animState & CHAR_ANIM_LOCOMOTION_MAY_OVERRIDE) {
            // A player's idle variations count from the moment it stopped.
            if (m_playerId)
                ArmIdleTimer();
            PlayAnim(GetDefaultIdle());
            PlayWaterSequence(false);
        }
        return;
    }
    // An animation number outside the table counts as priority 0, so it does not hold back
    // locomotion.
    uint32_t current = m_animation < CHAR_ANIMATIONS ? CharAnimGetInfo(m_animation)->priority : 0;
    // Equal priority is enough to take over, but the animation already playing is left alone, so
    // repeated calls do not restart its cycle.
    if (locomotion != m_animation && CharAnimGetInfo(locomotion)->priority >= current) {
        PlayAnim(locomotion);
        PlayWaterSequence(true);
    }
}

void CCharView::EnterAlert() {
    if (m_viewFlags & CHAR_VIEW_ALERT) {
        // The old end trigger goes before the new one is added, so the four seconds count from the
        // latest call: entered at 0 and again at 3.5, the stance ends at 7.5.
        CancelFirstTrigger(CHAR_TRIGGER_ALERT_END);
    } else {
        // Taken only on entry, not on renewal, to pair with the single release in LeaveAlert.
        if (m_viewFlags & CHAR_VIEW_PARTY_MEMBER)
            ManagerAlertAddRef();
        // Only standing and fidgeting switch at once; another animation continues, and later
        // choices see the alert flag.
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
    // When the end trigger itself is the caller, there is none left to cancel.
    if (!fromTrigger)
        CancelFirstTrigger(CHAR_TRIGGER_ALERT_END);
    if (m_viewFlags & CHAR_VIEW_PARTY_MEMBER)
        ManagerAlertRelease();
    if (m_animation == CHAR_ANIM_STANDING_ALERT || m_animation == CHAR_ANIM_FIDGET_ALERT)
        PlayAnim(CHAR_ANIM_STANDING);
}

namespace {

// Sequence events that mark the footfalls of feet 0 and 1.
const uint32_t FOOT_EVENTS[2] = {2, 6};
// Playback flags: the sequence loops; the model is not drawn (skip the work of drawing poses).
const uint32_t PLAYBACK_LOOPS = 0x4;
const uint32_t PLAYBACK_NOT_DRAWN = 0x2;

const uint32_t CHAR_ANIM_SEATED = 16;
const uint32_t CHAR_ANIM_SCRIPT_ONCE = 59;
const uint32_t CHAR_ANIM_SCRIPT_LOOP = 60;
const uint32_t SCRIPT_PRIORITY_MAX = 768;
const uint32_t SEAT_KEYS[5] = {0xB0C99972, 0xD5AA4667, 0x592F606E, 0x3597DD74, 0x34EEBC0B};

// Idle variation delays: base and random spread in seconds.
const float IDLE_DELAY = 5.0f;
const float IDLE_SPREAD = 10.0f;
const float IDLE_SPREAD_PLAYER = 15.0f;
const float IDLE_DELAY_RARE = 60.0f;
const float IDLE_SPREAD_RARE = 340.0f;
const uint32_t CLASS_FLAG_RARE_IDLE = 0x200;

// Cut-scene sequences on deformer bones: weight 1, flags of a looping or a single play.
const uint32_t SCRIPT_SEQ_LOOP = 4;
const uint32_t SCRIPT_SEQ_ONCE = 12;

}  // namespace

void CCharView::BeginSequence() {
    uint32_t playback = m_animation < CHAR_ANIMATIONS ? CharAnimGetInfo(m_animation)->playback : 0;
    // With index -1 or no model nothing starts here, but the block below still schedules the end.
    if ((m_viewFlags & CHAR_VIEW_RESTART_SEQUENCE) && m_seqIndex != -1 && m_model) {
        uint32_t flags = playback | ((m_flags & VIEW_FLAG_DRAWN) ? 0 : PLAYBACK_NOT_DRAWN);
        ModelSeqStartIndex(m_model, uint32_t(m_seqIndex), flags);
    }
    if (m_viewFlags & CHAR_VIEW_NEW_SEQUENCE) {
        m_animState = playback & PLAYBACK_LOOPS ? m_animState & ~CHAR_ANIM_SEQUENCE_ONCE
                                                : m_animState | CHAR_ANIM_SEQUENCE_ONCE;
        // Triggers of the previous sequence would otherwise fire in the middle of the new one.
        if (m_animState & CHAR_ANIM_END_PENDING)
            CancelTriggers(CHAR_TRIGGER_SEQUENCE_END);
        if (m_animState & CHAR_ANIM_FOOTSTEP_PENDING)
            CancelTriggers(CHAR_TRIGGER_FOOTSTEP);
        bool gameMap = AvMapGetKind() == MISSION_MAP_GAME;
        // On a game map the steps of party members are scheduled, on other maps only those of the
        // own player.
        bool stepsHeard = gameMap ? (m_viewFlags & CHAR_VIEW_PARTY_MEMBER) != 0 : (m_viewFlags & CHAR_VIEW_OWN_PLAYER) != 0;
        if (stepsHeard && m_model) {
            for (uint32_t foot = 0; foot < 2; ++foot) {
                float moment = AvSeqGetEventTime(m_model, m_seqIndex, FOOT_EVENTS[foot]);
                // A moment that is not finite schedules no footfall. Dividing by the scale turns
                // sequence time into real time: 0.4 seconds at scale 2 comes after 0.2.
                if (std::isfinite(moment))
                    AddTrigger(CHAR_TRIGGER_FOOTSTEP, moment / m_animScale, foot);
            }
        }
        // Looping sequences get an end trigger too, after one pass. It carries the animation
        // number it was scheduled for.
        AddTrigger(CHAR_TRIGGER_SEQUENCE_END, m_seqLength / m_animScale, m_animation);
    }
    m_viewFlags &= ~(CHAR_VIEW_RESTART_SEQUENCE | CHAR_VIEW_NEW_SEQUENCE);
}

void CCharView::ArmIdleTimer() {
    // Cancelling comes before the cinematic test, so a running cinematic also removes a timer
    // already pending.
    CancelFirstTrigger(CHAR_TRIGGER_IDLE);
    if (CinematicCliIsRunning())
        return;
    // With RandomFloat at 0.5 the delay is 12.5 seconds for a player, 230 for a rare-idle class
    // and 10 for others.
    float delay;
    if (m_playerId)
        delay = IDLE_DELAY + IDLE_SPREAD_PLAYER * RandomFloat();
    else if (ClassFlags() & CLASS_FLAG_RARE_IDLE)
        delay = IDLE_DELAY_RARE + IDLE_SPREAD_RARE * RandomFloat();
    else
        delay = IDLE_DELAY + IDLE_SPREAD * RandomFloat();
    AddTrigger(CHAR_TRIGGER_IDLE, delay);
}

void CCharView::PlaySeated(bool on) {
    if (!on) {
        if (!(m_viewFlags & CHAR_VIEW_SEATED))
            PlayAnim(CHAR_ANIM_SEATED);
        return;
    }
    m_viewFlags |= CHAR_VIEW_SEATED;
    uint8_t seat = m_dataVisible.seat;
    // Seats past the table are data the server chose: they sit as seat 0 does.
    int32_t index = seat && seat <= 5 && m_model ? AvSeqPick(m_model, SEAT_KEYS[seat - 1], 0) : -1;
    if (index < 0) {
        PlayAnim(CHAR_ANIM_SEATED);
        return;
    }
    // Set directly, without PlayAnimation, so the state masks and the music are left as they were.
    m_animation = CHAR_ANIM_SEATED;
    // A non-negative index implies a seat from 1 to 5, which keeps this lookup inside the table.
    StartSequence(SEAT_KEYS[seat - 1], index, std::numeric_limits<float>::infinity());
}

bool CCharView::PlayScriptSequence(uint32_t key, bool loop, uint32_t variant) {
    // Priority 768 itself still gives way to a script. Both refusals come before any change, so on
    // false the current animation continues.
    if (m_animation < CHAR_ANIMATIONS && CharAnimGetInfo(m_animation)->priority > SCRIPT_PRIORITY_MAX)
        return false;
    int32_t index = m_model ? AvSeqPick(m_model, key, variant) : -1;
    if (index < 0)
        return false;
    PlayAnimation(loop ? CHAR_ANIM_SCRIPT_LOOP : CHAR_ANIM_SCRIPT_ONCE, key, index,
                  std::numeric_limits<float>::infinity());
    return true;
}

void CCharView::EndScriptLoop() {
    // A script animation played once is not cut short here.
    if (m_animation == CHAR_ANIM_SCRIPT_LOOP)
        PlayAnim(GetStandAnimation());
}

void CCharView::ScriptSeqPlay(uint32_t key, bool loop) {
    // Plays on the model directly: m_animation, the sequence fields and the triggers stay
    // unchanged.
    if (m_model)
        ModelSeqPlay(m_model, key, 1.0f, loop ? SCRIPT_SEQ_LOOP : SCRIPT_SEQ_ONCE);
}

void CCharView::ScriptSeqStop(uint32_t key) {
    if (m_model)
        ModelSeqStop(m_model, key);
}

void CCharView::ScriptSeqSetPhase(uint32_t key, float phase) {
    if (m_model)
        ModelSeqSetPhase(m_model, key, phase);
}

void CCharView::SetFade(float target, uint32_t milliseconds) {
    m_fadeTarget = target;
    // Zero milliseconds jumps to the target and avoids dividing by zero below.
    if (!milliseconds) {
        m_fade = target;
        m_fadeRate = 0;
    } else {
        // The rate is per second and starts from the current fade, so a new call midway causes no
        // jump. From 1 to 0 in 500 milliseconds it is -2.
        m_fadeRate = (target - m_fade) / (float(milliseconds) / 1000.0f);
    }
    ApplyFade();
}

void CCharView::ApplyFade() {
    // The conversion truncates: a fade of 0.5 gives 127, and only a fade of 1 or more reaches 255
    // and turns keep-alpha off.
    uint8_t alpha = uint8_t(std::clamp(m_fade, 0.0f, 1.0f) * 255);
    SetAlpha(alpha);
    SetKeepAlpha(alpha < 255);
}
