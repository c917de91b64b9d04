// The follow cameras of gmcamint.h: the default one and the three variants the walking controller
// chooses (holding while the stick walks, swinging behind while turning around, facing with the
// character while the mouse walks). Each looks at a point on the followed agent and ends in the
// solver.
#include <algorithm>
#include <cmath>

#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclicamera.h"
#include "client/pref/pref.h"
#include "ui/game/gmcamint.h"
#include "ui/game/gmcamsolve.h"

namespace {

// The option that swings the follow cameras behind the character's facing.
const uint32_t PREF_FLAG_CAMERA_BEHIND = 91;
// The character flag of a small character, looked at lower.
const uint32_t CHAR_FLAG_SMALL = 0x2000;
const float EYE_LEVEL_SMALL = 0.33f;
const float OVERHEAD_HEIGHT = 180.0f;
const float OVERHEAD_AHEAD = 150.0f;
const float LOW_HEIGHT = 80.0f;
const float HOLD_DELAY = 1.0f;
// After a minute without clicks, selections or zooming the camera closes in to 275, 5 a second.
const float IDLE_SECONDS = 60.0f;
const float IDLE_DISTANCE = 275.0f;
const float IDLE_SPEED = 5.0f;
// Zoom-out steps in first person that leave it; the count decays by half a step a second.
const float FIRST_PERSON_EXIT = 2.0f;
const float FIRST_PERSON_DECAY = 0.5f;
const float FIRST_PERSON_DISTANCE = 25.0f;
const float RATE_FOLLOW = 6.0f;
const float RATE_LOOK_AT = 3.0f;
const float RATE_HOLD = 0.7f;
const float RATE_HOLD_SNAP = 8.0f;
const float RATE_MOVE = 8.0f;
const float RATE_FACING = 0.8f;

bool TimersAtLeast(const GmCamView& view, float seconds) {
    return view.m_inputTimer >= seconds && view.m_resetTimer >= seconds;
}

Vec2 Heading() {
    Vec2 heading;
    CharCliGetControlledFacing(&heading);
    return heading;
}

uint32_t HoldActive(const GmCamView& view) {
    return PrefGetFlag(PREF_FLAG_CAMERA_BEHIND) && TimersAtLeast(view, HOLD_DELAY) ? 0 : 1;
}

// Looks from the followed agent toward the look-at agent; false when either is gone.
bool LookAt(GmCamView* view, AgentId agent, AgentId lookAt) {
    if (!lookAt || !AvValidate(lookAt) || !AvValidate(agent))
        return false;
    Vec3 from, to;
    AvAgentGetPosition(&from, agent);
    AvAgentGetPosition(&to, lookAt);
    GmCamViewSetTargetYaw(view, std::atan2(to.y - from.y, to.x - from.x));
    return true;
}

// The closing in after a long idle time, before the player ever zoomed.
void IdleZoom(GmCamView* view, float dt) {
    if (view->m_selectionTimer >= IDLE_SECONDS && view->m_clickTimer >= IDLE_SECONDS &&
        view->m_wheelTimer == GM_CAM_UNSET && view->m_targetDistance > IDLE_DISTANCE)
        GmCamViewAddDistance(view, std::max(-IDLE_SPEED * dt, IDLE_DISTANCE - view->m_targetDistance), false);
}

// Ends first person after enough zoom-out steps, else lets the count decay; true when it ended.
bool FirstPersonEnded(float dt) {
    GmCamGlobals* globals = IGmCamGlobals();
    if (globals->firstPerson && globals->firstPersonCounter > FIRST_PERSON_EXIT) {
        globals->firstPerson = 0;
        globals->firstPersonCounter = 0;
        return true;
    }
    if (globals->firstPersonCounter > 0)
        globals->firstPersonCounter = std::max(globals->firstPersonCounter - FIRST_PERSON_DECAY * dt, 0.0f);
    return false;
}

// Counts a zoom-out step while in first person; true when first person took the steps.
bool FirstPersonCounts(int32_t steps) {
    GmCamGlobals* globals = IGmCamGlobals();
    if (!globals->firstPerson)
        return false;
    if (steps < 0)
        globals->firstPersonCounter += float(-steps);
    return true;
}

// What the follow family shares: the effects that move its point and its limits.
class GmCamFollowBase : public GmCamController {
public:
    // Every follow camera resumes where the last one left.
    explicit GmCamFollowBase(GmCamView* view) { GmCamViewTakePersistent(view); }
    void OnEffectAdded(uint32_t skill) override { SetEffect(skill, 1); }
    void OnEffectRemoved(uint32_t skill) override { SetEffect(skill, 0); }
    void OnDetach(GmCamView* view) override { SetLimits(view); }

protected:
    // The start of a frame: false without a valid agent, else the point looked at and the agent's
    // facing; with `firstPerson` enough zoom-out steps end first person first.
    bool Aim(GmCamView* view, float dt, AgentId agent, bool firstPerson, Vec3* point, Vec2* facing) {
        if (!agent || !AvValidate(agent))
            return false;
        if (firstPerson && FirstPersonEnded(dt))
            OnZoomStep(view, -1);
        *point = TargetPoint(agent, EyeLevel(agent), facing);
        return true;
    }
    // The end of a frame: the zoom limits, then the solver.
    int Solve(GmCamView* view, float dt, float rate, const Vec3& point, const Vec2& facing) const {
        SetZoomLimits(view);
        GmCamSolve(view, dt, rate, point, facing, IGmCamGlobals()->fov);
        return 1;
    }
    // The share of the agent's height at which it is looked at.
    virtual float EyeLevel(AgentId) const { return GM_CAM_EYE_LEVEL; }
    // The point looked at on `agent`, and its facing.
    Vec3 TargetPoint(AgentId agent, float eyeLevel, Vec2* facing) const {
        Vec3 point;
        AvAgentGetPosition(&point, agent);
        AvAgentGetFacing(facing, agent);
        if (m_overhead) {
            point.z -= OVERHEAD_HEIGHT;
            point.x += OVERHEAD_AHEAD * facing->x;
            point.y += OVERHEAD_AHEAD * facing->y;
        } else if (m_low) {
            point.z -= LOW_HEIGHT;
        } else {
            point.z -= eyeLevel * AvAgentGetHeight(agent);
        }
        return point;
    }
    // The limits of a frame: one or two units from the head in first person.
    void SetZoomLimits(GmCamView* view) const {
        if (IGmCamGlobals()->firstPerson) {
            view->m_zoomNear = 1;
            view->m_zoomFar = 2;
            return;
        }
        SetLimits(view);
    }
    void SetLimits(GmCamView* view) const {
        view->m_zoomNear = m_overhead ? 400.0f : 25.0f;
        view->m_zoomFar = m_overhead ? 550.0f : 900.0f;
    }
    // Keeps the view looking where it looks now.
    static void HoldLook(GmCamView* view) {
        const float yaw = GmCamViewGetLookYaw(*view);
        view->m_targetYaw = yaw;
        if (view->m_flags & GM_CAM_VIEW_PERSIST)
            view->m_persistentAngle = yaw;
        view->m_yaw = yaw;
    }
    void FacingDetach(GmCamView* view) const {
        HoldLook(view);
        SetLimits(view);
    }

    uint32_t m_overhead = 0;
    uint32_t m_low = 0;

private:
    void SetEffect(uint32_t skill, uint32_t on) {
        if (skill == GM_CAM_SKILL_OVERHEAD)
            m_overhead = on;
        else if (skill == GM_CAM_SKILL_LOW)
            m_low = on;
    }
};

class GmCamFollow : public GmCamFollowBase {
public:
    GmCamFollow(GmCamView* view, AgentId lookAt) : GmCamFollowBase(view), m_lookAt(lookAt) {
        if (TimersAtLeast(*view, GM_CAM_STEER_DELAY)) {
            const Vec2 heading = Heading();
            GmCamViewSetTargetYaw(view, std::atan2(heading.y, heading.x));
        }
    }
    int Update(GmCamView* view, float dt, AgentId agent) override {
        Vec3 point;
        Vec2 facing;
        if (!Aim(view, dt, agent, true, &point, &facing))
            return 0;
        float rate = RATE_FOLLOW;
        if (LookAt(view, agent, m_lookAt))
            rate = RATE_LOOK_AT;
        else
            SwingBehind(view, facing);
        return Solve(view, dt, rate, point, facing);
    }
    void OnInput(GmCamView* view, uint32_t flags, float a, float b) override {
        GmCamInputSteering(view, flags, a, b, true);
    }
    void OnZoomStep(GmCamView* view, int32_t steps) override {
        if (FirstPersonCounts(steps))
            return;
        view->m_inputYaw = view->m_targetYaw;
        GmCamZoomStepStandard(view, steps);
        GmCamHeadAlongYaw(*view);
        if (view->m_targetDistance == FIRST_PERSON_DISTANCE)
            IGmCamGlobals()->firstPerson = 1;
    }

private:
    float EyeLevel(AgentId agent) const override {
        return AvCharGetFlags(agent) & CHAR_FLAG_SMALL ? EYE_LEVEL_SMALL : GM_CAM_EYE_LEVEL;
    }
    // Behind the character once it heads where the camera looks, or always with the option.
    void SwingBehind(GmCamView* view, const Vec2& facing) {
        const bool walking = GmCamWalkIsLatest(*view);
        const bool aligned = GmCamHeadingAligned(*view);
        m_behind = walking ? (m_behind || aligned) : aligned;
        const bool option = PrefGetFlag(PREF_FLAG_CAMERA_BEHIND) != 0;
        if (!option && !(walking && m_behind))
            return;
        CharCliSetFacing(&facing);
        if (option || CharCliMovedRecently())
            GmCamViewSetYawFromDirection(view, facing);
    }

    AgentId m_lookAt;
    bool m_behind = true;
};

class GmCamFollowFacing : public GmCamFollowBase {
public:
    explicit GmCamFollowFacing(GmCamView* view) : GmCamFollowBase(view) {}
    int Update(GmCamView* view, float dt, AgentId agent) override {
        Vec3 point;
        Vec2 facing;
        if (!Aim(view, dt, agent, false, &point, &facing))
            return 0;
        if (TimersAtLeast(*view, GM_CAM_STEER_DELAY))
            GmCamViewSetYawFromDirection(view, facing);
        IdleZoom(view, dt);
        return Solve(view, dt, RATE_FACING, point, facing);
    }
    void OnDetach(GmCamView* view) override { FacingDetach(view); }
    void OnInput(GmCamView*, uint32_t, float, float) override {}
    void OnZoomStep(GmCamView*, int32_t) override {}
};

class GmCamFollowHold : public GmCamFollowFacing {
public:
    GmCamFollowHold(GmCamView* view, AgentId lookAt)
        : GmCamFollowFacing(view), m_lookAt(lookAt), m_hold(HoldActive(*view)) {}
    int Update(GmCamView* view, float dt, AgentId agent) override {
        Vec3 point;
        Vec2 facing;
        if (!Aim(view, dt, agent, false, &point, &facing))
            return 0;
        float rate = RATE_HOLD;
        if (LookAt(view, agent, m_lookAt)) {
            rate = RATE_LOOK_AT;
        } else {
            const uint32_t hold = HoldActive(*view);
            if (hold) {
                if (!m_hold)
                    HoldLook(view);
                rate = RATE_HOLD_SNAP;
            } else {
                GmCamViewSetYawFromDirection(view, facing);
            }
            m_hold = hold;
        }
        return Solve(view, dt, rate, point, facing);
    }
    void OnInput(GmCamView* view, uint32_t, float a, float b) override {
        if (m_lookAt)
            return;
        const float turn = GM_CAM_TURN_PER_DRAG * IGmCamGlobals()->rotateSpeed;
        GmCamViewAddYaw(view, a * turn, false);
        if (b != 0)
            GmCamViewAddPitch(view, b * turn, false);
    }

private:
    AgentId m_lookAt;
    uint32_t m_hold;
};

class GmCamFollowMove : public GmCamFollowBase {
public:
    explicit GmCamFollowMove(GmCamView* view) : GmCamFollowBase(view) {}
    int Update(GmCamView* view, float dt, AgentId agent) override {
        Vec3 point;
        Vec2 facing;
        if (!Aim(view, dt, agent, true, &point, &facing))
            return 0;
        const Vec2 heading = Heading();
        if (TimersAtLeast(*view, GM_CAM_STEER_DELAY) && !(view->m_flags & GM_CAM_VIEW_FREE_LOOK))
            GmCamViewSetYawFromDirection(view, heading);
        IdleZoom(view, dt);
        return Solve(view, dt, RATE_MOVE, point, heading);
    }
    void OnInput(GmCamView* view, uint32_t flags, float a, float b) override {
        GmCamInputSteering(view, flags, a, b, false);
    }
    void OnZoomStep(GmCamView* view, int32_t steps) override {
        if (!FirstPersonCounts(steps))
            GmCamZoomStepStandard(view, steps);
    }
};

}  // namespace

GmCamController* GmCamCreateFollow(GmCamView* view, AgentId lookAt) {
    return MemNewObject<GmCamFollow>(__FILE__, __LINE__, view, lookAt);
}

GmCamController* GmCamCreateFollowHold(GmCamView* view, AgentId lookAt) {
    return MemNewObject<GmCamFollowHold>(__FILE__, __LINE__, view, lookAt);
}

GmCamController* GmCamCreateFollowMove(GmCamView* view) {
    return MemNewObject<GmCamFollowMove>(__FILE__, __LINE__, view);
}

GmCamController* GmCamCreateFollowFacing(GmCamView* view) {
    return MemNewObject<GmCamFollowFacing>(__FILE__, __LINE__, view);
}
