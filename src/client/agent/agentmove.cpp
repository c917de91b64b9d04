// How one agent copy moves (agentint.h): it stands, or walks one straight segment at constant
// velocity; positions between are computed on demand, and its one timer fires only at segment
// ends, rotation ends and the times of its cell, obstacle and contact checks.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "client/agent/agentint.h"

namespace {

// The largest value MathFloorToUnsigned takes: 2^22 - 1 ms, about 70 minutes.
const float FLOOR_MAX_MS = 4194303.0f;

uint32_t WorldClock(const CAgent* agent) {
    return IAgentWorldTime(agent->m_world);
}

const AgentCellMap& CellMapOf(const CAgent* agent) {
    return IAgentContextGet()->world[agent->m_world].cellMap;
}

// Whether an event time is set and has come by `time`.
bool IsDue(uint32_t event, uint32_t time) {
    // Time 0 stands for "not set", so it must be ruled out before the comparison.
    return event && IAgentTimeNotBefore(time, event);
}

}  // namespace

// Fractions of a millisecond are dropped. Above FLOOR_MAX_MS the plain cast takes over, and it is
// reached only below AGENT_MAX_DELAY_MS, so a huge or infinite duration never goes through an
// out-of-range conversion.
uint32_t IAgentDurationMs(float ms) {
    if (ms <= FLOOR_MAX_MS)
        return MathFloorToUnsigned(ms);
    return ms < float(AGENT_MAX_DELAY_MS) ? uint32_t(ms) : AGENT_MAX_DELAY_MS;
}

// Adds the distance covered since m_timePoint to m_point. Velocity is in units per second and `dt`
// in milliseconds, hence the 0.001: 100 units per second over 250 ms is 25 units. `time` must not
// lie past the end of the segment; callers that may ask later go through IAgentPointAt.
void IAgentExtrapolate(AgentPoint* out, const CAgent* agent, uint32_t time) {
    ASSERT_MSG(AgentPointIsValid(agent->m_point), "m_point.position != AGENT_INVALID_POSITION");
    ASSERT_MSG(!agent->m_timeStopMovement || IAgentTimeNotBefore(agent->m_timeStopMovement, time),
               "!m_timeStopMovement || ((int)(m_timeStopMovement - time) >= 0)");
    float dt = float(int32_t(time - agent->m_timePoint));
    out->position.x = agent->m_point.position.x + (agent->m_velocity.x * 0.001f) * dt;
    out->position.y = agent->m_point.position.y + (agent->m_velocity.y * 0.001f) * dt;
    out->plane = agent->m_point.plane;
    out->extra = 0;
    IAgentClampToWorld(&out->position);
}

// From the stop time on, the answer is the exact segment end, not an extrapolation. The duration
// is rounded down, so extrapolating would usually fall a little short of it.
void IAgentPointAt(AgentPoint* out, const CAgent* agent, uint32_t time) {
    if (agent->IsMoving() && IAgentTimeNotBefore(time, agent->m_timeStopMovement)) {
        *out = agent->m_segmentPoint;
        return;
    }
    IAgentExtrapolate(out, agent, time);
}

// Folds the motion and rotation so far into the stored state and makes now its base time. It must
// run before velocity or rotation changes, or the new values would be applied to time that has
// already passed.
void IAgentSettle(CAgent* agent) {
    uint32_t now = WorldClock(agent);
    if (agent->IsMoving()) {
        IAgentExtrapolate(&agent->m_point, agent, now);
        ASSERT_MSG(IAgentCellPointInside(CellMapOf(agent), agent->m_point), "point inside the cell map");
    }
    if (agent->IsRotating()) {
        agent->m_angle = IAgentAngleAt(agent, now);
        agent->m_facing = {std::cos(agent->m_angle), std::sin(agent->m_angle)};
    }
    agent->m_timePoint = now;
}

// Begins a straight walk from where the agent is now to `end`. It does not set the timer: the
// callers run their checks and then call IAgentReschedule.
void IAgentStartSegment(CAgent* agent, const AgentPoint& end, bool detour, bool setFacing) {
    ASSERT_MSG(AgentPointIsValid(end), "segmentPoint.position != AGENT_INVALID_POSITION");
    ASSERT_MSG(AgentPointIsValid(agent->m_point), "m_point.position != AGENT_INVALID_POSITION");
    IAgentSettle(agent);
    uint32_t t = agent->m_timePoint;
    if (!(agent->m_flags & AGENT_FLAG_PERSISTENT_ROTATION)) {
        agent->m_rotationRate = 0;
        agent->m_rotationTarget = 0;
        agent->m_timeStopRotation = 0;
    }
    if (detour) {
        agent->m_flags |= INTERNAL_FLAG_DETOUR;
    } else {
        // Only a direct segment clears the detour count, so consecutive detours do not reset it.
        agent->m_flags &= ~INTERNAL_FLAG_DETOUR;
        agent->m_detourCount = 0;
    }
    Vec2 d = {end.position.x - agent->m_point.position.x, end.position.y - agent->m_point.position.y};
    float distSq = d.x * d.x + d.y * d.y;
    // Within one unit the agent is put on the end at once, but a stop time 1 ms ahead is still
    // set, so that the arrival itself is handled in OnTimer. m_segmentPoint is not written on this
    // path.
    if (distSq <= 1.0f) {
        agent->m_point = end;
        agent->m_velocity = {0, 0};
        agent->m_timeStopMovement = IAgentNonZeroTime(t + 1);
        return;
    }
    float speed = agent->m_moveSpeed * agent->m_maxSpeed;
    // A zero full speed cannot cover any distance: the agent stops where it stands.
    if (!(speed > 0)) {
        // The notice carries m_moveNotifyValue, so it is posted before the value is cleared.
        if (agent->IsPredicted()) {
            IAgentNotifyPost(NOTIFY_MOVE_STOPPED, agent, nullptr, agent->m_moveNotifyValue);
            agent->m_moveNotifyValue = 0;
        }
        // This drops m_targetPoint too, so a later IAgentSetMaxSpeed finds no target and does not
        // resume the walk.
        IAgentStopAt(agent, agent->m_point);
        return;
    }
    agent->m_segmentPoint = end;
    float dist = std::sqrt(distSq);
    // 100 units at 300 units per second take 333.3 ms, stored as 333. The stop time is kept off 0,
    // which would mean that no stop is set.
    agent->m_timeStopMovement = IAgentNonZeroTime(t + IAgentDurationMs(dist * 1000.0f / speed));
    Vec2 direction = {d.x / dist, d.y / dist};
    agent->m_velocity = {direction.x * speed, direction.y * speed};
    if (setFacing)
        IAgentSetFacing(agent, direction, agent->m_facingMode);
    IAgentTracksMovementChanged(agent);
}

// `point` may refer to the agent's own m_point or m_targetPoint. Settling first brings m_point up
// to date, and m_point is assigned before m_targetPoint is invalidated; another order would store
// a stale or invalid position. m_timeRadiusEvent is left as it is.
void IAgentStopAt(CAgent* agent, const AgentPoint& point) {
    ASSERT_MSG(AgentPointIsValid(point), "point.position != AGENT_INVALID_POSITION");
    IAgentSettle(agent);
    agent->m_velocity = {0, 0};
    agent->m_point = point;
    agent->m_segmentPoint = AGENT_INVALID_POINT;
    agent->m_targetPoint = AGENT_INVALID_POINT;
    agent->m_targetAgent = 0;
    agent->m_timeCellEvent = 0;
    agent->m_timeObstacleEvent = 0;
    agent->m_timeStopMovement = 0;
    IAgentTracksMovementChanged(agent);
}

// Also called with the agent's own m_point, to file a standing agent anew. Cells, contacts and
// observers are brought up to date in that order, and the timer is set last from the resulting
// event times.
void IAgentTeleport(CAgent* agent, const AgentPoint& point) {
    uint32_t t = WorldClock(agent);
    if (agent->IsMoving()) {
        IAgentStopAt(agent, point);
    } else {
        agent->m_point = point;
        IAgentTracksMovementChanged(agent);
    }
    IAgentCellRecompute(agent, t, agent->m_point);
    agent->m_timeObstacleEvent = 0;
    IAgentContactCheck(agent, t, agent->m_point, true, true);
    IAgentObserverUpdate(agent, t, agent->m_point, true, true);
    IAgentReschedule(agent, t);
}

void IAgentMoveToPoint(CAgent* agent, const AgentPoint& target, AgentId targetAgent, uint32_t currentPlane) {
    ASSERT_MSG(agent->IsInWorld(), "m_flags & INTERNAL_FLAG_IN_WORLD");
    agent->m_flags &= ~INTERNAL_FLAG_MOVEMENT_STALE;
    // UINT32_MAX means that the caller has no plane to give and the current one stays.
    if (currentPlane != UINT32_MAX)
        agent->m_point.plane = currentPlane;
    // Set before the segment starts because the short-distance path there leaves it alone, while
    // the arrival in OnTimer needs it valid.
    agent->m_segmentPoint = target;
    agent->m_targetAgent = targetAgent;
    agent->m_targetPoint = target;
    IAgentStartSegment(agent, target, false, true);
    // Starting the segment has settled the agent, so m_timePoint is the current world time.
    uint32_t t = agent->m_timePoint;
    IAgentCellRecompute(agent, t, agent->m_point);
    IAgentObstacleCheck(agent, t, agent->m_point);
    IAgentContactCheck(agent, t, agent->m_point, true, false);
    IAgentObserverUpdate(agent, t, agent->m_point, true, false);
    IAgentReschedule(agent, t);
}

// Only records the parameters; a walk under way keeps its old velocity. The stale flag marks that
// gap until IAgentMoveToPoint applies them, or OnTimer does so at its next firing.
void IAgentSetMovementParams(CAgent* agent, float moveSpeed, uint32_t facing) {
    ASSERT_MSG(moveSpeed >= AGENT_MIN_MOVE_SPEED, "moveSpeed >= AGENT_MIN_MOVE_SPEED");
    ASSERT_MSG(moveSpeed <= AGENT_MAX_MOVE_SPEED, "moveSpeed <= AGENT_MAX_MOVE_SPEED");
    ASSERT_MSG(!(facing & ~AGENT_FACING_MASK), "!(facing & ~AGENT_FACING_MASK)");
    ASSERT_MSG(agent->IsInWorld(), "m_flags & INTERNAL_FLAG_IN_WORLD");
    agent->m_facingMode = facing;
    agent->m_moveSpeed = moveSpeed;
    agent->m_flags |= INTERNAL_FLAG_MOVEMENT_STALE;
}

void IAgentSetMaxSpeed(CAgent* agent, float maxSpeed) {
    ASSERT_MSG(maxSpeed >= 0, "maxSpeed >= 0");
    // The distance walked so far is fixed at the old speed before the new one takes effect; the
    // walk then restarts from there toward the same target.
    IAgentSettle(agent);
    agent->m_maxSpeed = maxSpeed;
    if (agent->IsInWorld() && AgentPointIsValid(agent->m_targetPoint))
        IAgentMoveToPoint(agent, agent->m_targetPoint, agent->m_targetAgent, UINT32_MAX);
}

void IAgentSetFlags(CAgent* agent, uint32_t flags) {
    ASSERT_MSG(agent->IsInWorld(), "m_flags & INTERNAL_FLAG_IN_WORLD");
    uint32_t old = agent->m_flags;
    // Internal bits come from the old flags, so a caller can neither set nor clear them. Only a
    // change of visibility needs more work.
    agent->m_flags = (flags & ~AGENT_INTERNAL_FLAGS) | (old & AGENT_INTERNAL_FLAGS);
    if (!((old ^ agent->m_flags) & AGENT_FLAG_INVISIBLE))
        return;
    if (!agent->IsMoving()) {
        IAgentTeleport(agent, agent->m_point);
        return;
    }
    // A walking agent walks on: only its cells are filed anew where it is now.
    uint32_t t = WorldClock(agent);
    AgentPoint p;
    IAgentPointAt(&p, agent, t);
    IAgentCellRecompute(agent, t, p);
    IAgentContactCheck(agent, t, p, true, true);
    IAgentObserverUpdate(agent, t, p, true, true);
    IAgentReschedule(agent, t);
}

// Stops the agent where it is now. A predicted agent posts the notice even if it was already
// standing.
void IAgentStopMoving(CAgent* agent) {
    if (!agent->IsInWorld())
        return;
    if (agent->IsPredicted()) {
        IAgentNotifyPost(NOTIFY_MOVE_STOPPED, agent, nullptr, agent->m_moveNotifyValue);
        agent->m_moveNotifyValue = 0;
    }
    IAgentSettle(agent);
    IAgentStopAt(agent, agent->m_point);
    ASSERT_MSG(agent->m_timePoint == WorldClock(agent),
               "time == context->world[m_world].timerQueue.GetTime()");
    IAgentObserverUpdate(agent, agent->m_timePoint, agent->m_point, true, false);
}

// Arrival is handled first because it changes the point that the later checks use. Cells,
// obstacles, contacts and observers follow, each step also triggered by results of earlier ones.
void CAgent::OnTimer(uint32_t t) {
    // A speed message without the movement that should follow it: the movement goes on with the
    // new parameters from here, instead of the timer firing on a half-changed agent.
    if (m_flags & INTERNAL_FLAG_MOVEMENT_STALE) {
        if (IsMoving() && AgentPointIsValid(m_targetPoint)) {
            // IAgentMoveToPoint runs the checks and sets the timer itself, so nothing is left to
            // do in this firing.
            IAgentMoveToPoint(this, m_targetPoint, m_targetAgent, UINT32_MAX);
            return;
        }
        m_flags &= ~INTERNAL_FLAG_MOVEMENT_STALE;
    }
    // Only the server's clock reset brings a firing at time 0. It names none of the agent's times,
    // which land on 1 instead, so the timer is only set again for them.
    if (!t) {
        IAgentReschedule(this, t);
        return;
    }
    uint32_t stop = m_timeStopMovement;
    AgentPoint p;
    IAgentPointAt(&p, this, t);
    // Exact equality works because IAgentReschedule never rounds the stop time; the check events
    // are rounded and need IsDue.
    bool arrival = stop && t == stop;
    if (arrival) {
        ASSERT_MSG(AgentPointIsValid(p), "point.position != AGENT_INVALID_POSITION");
        ASSERT_MSG(AgentPointIsValid(m_segmentPoint), "m_segmentPoint.position != AGENT_INVALID_POSITION");
        ASSERT_MSG(AgentPointIsValid(m_targetPoint), "m_targetPoint.position != AGENT_INVALID_POSITION");
        // A detour's end is not the goal: the walk goes on to m_targetPoint, leaving the facing
        // alone. Otherwise this is the final arrival.
        if (m_flags & INTERNAL_FLAG_DETOUR) {
            IAgentStartSegment(this, m_targetPoint, false, false);
        } else {
            float dx = m_targetPoint.position.x - p.position.x;
            float dy = m_targetPoint.position.y - p.position.y;
            ASSERT_MSG(dx * dx + dy * dy <= 1.0f, "MathMagnitudeSq(m_targetPoint.position - point.position) <= SQ(1.0f)");
            IAgentStopAt(this, m_targetPoint);
            if (IsPredicted()) {
                IAgentNotifyPost(NOTIFY_MOVE_DONE, this, nullptr, m_moveNotifyValue);
                m_moveNotifyValue = 0;
            }
        }
        // Either branch may have moved m_point, so the checks below must use the new position.
        p = m_point;
    }
    if (m_timeStopRotation && t == m_timeStopRotation)
        IAgentRotationEnd(this, t);
    int cells = 0;
    if (IsDue(m_timeCellEvent, t) || arrival)
        cells = IAgentCellRecompute(this, t, p);
    int obstacle = 0;
    if (IsDue(m_timeObstacleEvent, t) || arrival || cells)
        obstacle = IAgentObstacleCheck(this, t, p);
    bool radiusDue = IsDue(m_timeRadiusEvent, t);
    if (radiusDue || arrival || cells || obstacle) {
        // False only when a cell change alone led here.
        bool recalculate = radiusDue || arrival || obstacle;
        obstacle |= IAgentContactCheck(this, t, p, recalculate, false);
    }
    if (arrival)
        IAgentObserverUpdate(this, t, p, true, false);
    else if (cells)
        IAgentObserverUpdate(this, t, p, obstacle != 0, false);
    else if (obstacle)
        IAgentObserverUpdate(this, t, p, true, false);
    IAgentReschedule(this, t);
}

// Sets the one timer to the earliest pending time, at most AGENT_MAX_DELAY_MS ahead. A firing at
// that cap finds nothing due and simply sets the timer again.
void IAgentReschedule(CAgent* agent, uint32_t t) {
    uint32_t delay = AGENT_MAX_DELAY_MS;
    bool any = false;
    if (agent->m_timeStopMovement) {
        any = true;
        if (agent->m_timeStopMovement - t <= AGENT_MAX_DELAY_MS)
            delay = agent->m_timeStopMovement - t;
    }
    if (agent->m_timeStopRotation) {
        any = true;
        delay = std::min(delay, agent->m_timeStopRotation - t);
    }
    for (uint32_t event : {agent->m_timeCellEvent, agent->m_timeObstacleEvent, agent->m_timeRadiusEvent}) {
        if (!event)
            continue;
        any = true;
        // Check times are rounded up to the end of their 64 ms block, so nearby checks share one
        // firing: an event at 1000 fires at 1023.
        delay = std::min(delay, (event | 63) - t);
    }
    // With nothing pending the agent leaves the queue, if it is in it.
    if (!any) {
        if (agent->IsLinked())
            agent->GetQueue()->RemoveAt(agent->GetHeapIndex());
        return;
    }
    IAgentContextGet()->world[agent->m_world].timerQueue.Set(agent, t + delay);
}
