// An agent's facing and its rotations (agentint.h): a unit vector with a cached angle, set at once
// from a direction of motion and a facing mode, or turned toward a target angle at a rate.
#include <cmath>

#include "base/rtl/assertion.h"
#include "client/agent/agentint.h"

namespace {

Vec2 Right(const Vec2& v) {
    return {v.y, -v.x};
}

Vec2 Left(const Vec2& v) {
    return {-v.y, v.x};
}

// Has no test for length, so the vector must not be zero; the sums built below are zero only if
// the direction is.
Vec2 NormalizedUnchecked(Vec2 v) {
    MathNormalizeFast2(&v);
    return v;
}

bool IsInfinite(float angle) {
    return std::isinf(angle);
}

}  // namespace

// Corrects by one turn at most: 3.5 becomes about -2.78. An infinite delta stays infinite with its
// sign, which endless rotations rely on.
float IAgentWrapAngle(float delta) {
    if (delta > AGENT_PI)
        return delta - AGENT_TWO_PI;
    if (delta < -AGENT_PI)
        return delta + AGENT_TWO_PI;
    return delta;
}

// `v` should be of unit length, as modes 1, 4, 7 and 8 use it without scaling. For (1, 0), mode 2
// faces about (0.89, -0.45), some 27 degrees to the right, and mode 5 faces 135 degrees to the
// right. Mode 0 and unlisted modes keep the old facing.
void IAgentSetFacing(CAgent* agent, const Vec2& v, uint32_t mode) {
    ASSERT_MSG(!(mode & ~AGENT_FACING_MASK), "!(facing & ~AGENT_FACING_MASK)");
    Vec2 facing;
    switch (mode) {
    case 1:
        facing = v;
        break;
    case 2:
        facing = NormalizedUnchecked({2 * v.x + Right(v).x, 2 * v.y + Right(v).y});
        break;
    case 3:
        facing = NormalizedUnchecked({2 * v.x + Left(v).x, 2 * v.y + Left(v).y});
        break;
    case 4:
        facing = {-v.x, -v.y};
        break;
    case 5:
        facing = NormalizedUnchecked({-v.x + Right(v).x, -v.y + Right(v).y});
        break;
    case 6:
        facing = NormalizedUnchecked({-v.x + Left(v).x, -v.y + Left(v).y});
        break;
    case 7:
        facing = Right(v);
        break;
    case 8:
        facing = Left(v);
        break;
    default:
        return;
    }
    agent->m_facing = facing;
    // HUGE_VALF marks the angle as unknown, and IAgentCachedAngle works it out from m_facing when
    // next asked.
    agent->m_angle = HUGE_VALF;
}

float IAgentCachedAngle(CAgent* agent) {
    if (agent->m_angle == HUGE_VALF)
        agent->m_angle = std::atan2(agent->m_facing.y, agent->m_facing.x);
    return agent->m_angle;
}

// Turns from the angle at m_timePoint along the shorter way, without halting at the target. From 3
// toward -3 the delta wraps to about 0.28, so at 1 rad/s the angle after 200 ms is 3.2, returned
// as about -3.08.
float IAgentAngleAt(CAgent* agent, uint32_t time) {
    float a = IAgentCachedAngle(agent);
    if (!agent->IsRotating())
        return a;
    float delta = IAgentWrapAngle(agent->m_rotationTarget - a);
    float rate = delta >= 0 ? agent->m_rotationRate : -agent->m_rotationRate;
    float turned = float(int32_t(time - agent->m_timePoint)) * (rate * 0.001f);
    float sum = a + turned;
    return IAgentWrapAngle(std::fmod(sum, AGENT_TWO_PI));
}

void IAgentFacingAt(Vec2* out, CAgent* agent, uint32_t time) {
    if (!agent->IsRotating()) {
        *out = agent->m_facing;
        return;
    }
    // Holds the time at the planned stop, since IAgentAngleAt would turn past the target.
    uint32_t at = int32_t(agent->m_timeStopRotation - time) < 0 ? agent->m_timeStopRotation : time;
    float angle = IAgentAngleAt(agent, at);
    *out = {std::cos(angle), std::sin(angle)};
}

// `rate` must be positive, as it divides the angle. An infinite `angle` means turning without a
// target, its sign choosing the direction.
void IAgentRotateTo(CAgent* agent, float angle, float rate) {
    ASSERT_MSG(agent->IsInWorld(), "m_flags & INTERNAL_FLAG_IN_WORLD");
    if (agent->IsMoving() && !(agent->m_flags & AGENT_FLAG_PERSISTENT_ROTATION))
        return;
    agent->m_rotationTarget = angle;
    agent->m_rotationRate = rate;
    IAgentSettle(agent);
    // Read after settling, because the duration counts from the point the agent was settled at.
    uint32_t t = agent->m_timePoint;
    uint32_t stop;
    if (IsInfinite(angle)) {
        stop = t + AGENT_MAX_DELAY_MS;
    } else {
        float delta = IAgentWrapAngle(angle - IAgentCachedAngle(agent));
        stop = t + IAgentDurationMs(std::fabs(delta) * 1000.0f / rate);
    }
    // 0 would mean not rotating.
    agent->m_timeStopRotation = stop ? stop : 1;
    IAgentReschedule(agent, t);
}

void IAgentStopRotating(CAgent* agent) {
    if (!agent->IsInWorld())
        return;
    if (agent->IsPredicted()) {
        IAgentNotifyPost(NOTIFY_ROTATE_STOPPED, agent, nullptr, agent->m_rotateNotifyValue);
        agent->m_rotateNotifyValue = 0;
    }
    IAgentSettle(agent);
    agent->m_rotationRate = 0;
    agent->m_rotationTarget = 0;
    agent->m_timeStopRotation = 0;
}

void IAgentRotationEnd(CAgent* agent, uint32_t time) {
    // Taken before the stop time is cleared, because IAgentAngleAt treats an agent without one as
    // standing still. A finite target is used as it is, so the millisecond rounding of the
    // duration leaves no error in the final facing.
    float final = IsInfinite(agent->m_rotationTarget) ? IAgentAngleAt(agent, time) : agent->m_rotationTarget;
    agent->m_timeStopRotation = 0;
    IAgentSettle(agent);
    agent->m_angle = final;
    agent->m_facing = {std::cos(final), std::sin(final)};
    agent->m_rotationRate = 0;
    agent->m_rotationTarget = 0;
    if (agent->IsPredicted()) {
        IAgentNotifyPost(NOTIFY_ROTATE_DONE, agent, nullptr, agent->m_rotateNotifyValue);
        agent->m_rotateNotifyValue = 0;
    }
}
