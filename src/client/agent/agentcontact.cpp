// Map obstacles and agent contacts (agentint.h): when a walking agent will next touch an obstacle
// or another agent, and what it does then: a detour sideways, arrival at the agent it heads for,
// or a stop.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "client/agent/agentint.h"
#include "client/agent/agentmap.h"

namespace {

// Caps m_detourCount, which IAgentObstacleCheck and IAgentContactCheck share. Both raise it on
// each attempt, including one that DetourPoint refuses, and stop asking for a point once six
// attempts are counted.
const uint32_t AGENT_MAX_DETOURS = 6;
const float AGENT_MAX_CONTACT_MS = 60000.0f;

// The first agent of `set` above `after`, or 0.
AgentId NextAgent(const TBitArray& set, AgentId after) {
    uint32_t next = after + 1;
    // The search starts in the word that holds `next`, with the bits below it masked off: after 33
    // it starts at word 1 with mask ~0u << 2.
    int found = BitArrayFindNextSet(set, next / 32, ~0u << (next % 32));
    return found < 0 ? 0 : AgentId(found);
}

// `v` scaled to about unit length; a vector too short to measure counts as zero and stays so.
Vec2 Normalized(Vec2 v) {
    // Written as a negated comparison so that NaN also ends up as the zero vector.
    if (!(v.x * v.x + v.y * v.y > 0))
        return {0, 0};
    MathNormalizeFast2(&v);
    return v;
}

float Dot(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}

Vec2 Sub(const Vec2& a, const Vec2& b) {
    return {a.x - b.x, a.y - b.y};
}

bool SamePosition(const Vec2& a, const Vec2& b) {
    return a.x == b.x && a.y == b.y;
}

// CELL_SIZE turns the half-open cell rectangle into its outer edges: {0, 0, 1, 1} becomes 0, 0,
// 2048, 2048.
void RectInWorldUnits(float out[4], const AgentCellRect& rect) {
    out[0] = float(rect.x0) * CELL_SIZE;
    out[1] = float(rect.y0) * CELL_SIZE;
    out[2] = float(rect.x1) * CELL_SIZE;
    out[3] = float(rect.y1) * CELL_SIZE;
}

// Ids come from the cell map, so an agent must exist for each in this world. Scans of contact
// links also demand a visible agent; the scan of observer links does not.
CAgent* CheckedAgent(uint32_t world, AgentId id, bool mustBeVisible) {
    CAgent* other = IAgentFind(world, id);
    ASSERT_MSG(other, "checkPtr");
    ASSERT_MSG(!mustBeVisible || !(other->m_flags & AGENT_FLAG_INVISIBLE),
               "!(checkPtr->m_flags & AGENT_FLAG_INVISIBLE)");
    return other;
}

// B's position at `time`, kept within the world.
Vec2 PositionAt(const CAgent* b, uint32_t time) {
    AgentPoint p;
    IAgentExtrapolate(&p, b, time);
    return p.position;
}

// Gives seconds until the agent's body meets an obstacle, or HUGE_VALF for none. `center` is
// examined only after s has proved finite, and callers should keep to the same order.
float FindObstacle(CAgent* agent, const AgentPoint& from, const Vec2& velocity, AgentPoint* center, float* radius) {
    float rect[4];
    RectInWorldUnits(rect, agent->m_cellRect[LINK_CONTACT]);
    float s = AgentMapFindObstacle(from, velocity, agent->m_boundingRadius, rect, center, radius);
    ASSERT_MSG(s >= 0, "timeToEvent >= 0");
    ASSERT_MSG(s == HUGE_VALF || !SamePosition(agent->m_point.position, center->position),
               "(timeToEvent == (float)HUGE_VAL) || (m_point.position != obstacleCenter)");
    return s;
}

// Milliseconds to a contact `seconds` ahead, at most a minute, at least 1.
uint32_t ContactMs(float seconds) {
    // The cap comes before the conversion, so a huge time cannot overflow the integer. Rounding up
    // keeps the check from falling before the contact: 12.3 ms becomes 13. The minimum of 1 keeps
    // the due time after the present one.
    uint32_t ms = MathCeilToUnsigned(std::min(seconds * 1000.0f, AGENT_MAX_CONTACT_MS));
    return ms ? ms : 1;
}

// A point beside the blocker at `center` that clears it by 10 units, or an invalid point.
AgentPoint DetourPoint(CAgent* agent, const AgentPoint& p, const Vec2& center, float radiusSq) {
    ASSERT_MSG(AgentPointIsValid(agent->m_targetPoint), "m_targetPoint.position != AGENT_INVALID_POSITION");
    if (SamePosition(agent->m_targetPoint.position, p.position))
        return AGENT_INVALID_POINT;
    // A target inside the blocker's reach cannot be gained by walking round it.
    Vec2 toTarget = Sub(agent->m_targetPoint.position, center);
    if (radiusSq > Dot(toTarget, toTarget))
        return AGENT_INVALID_POINT;
    Vec2 u = Sub(agent->m_targetPoint.position, p.position);
    // Signed distance of the blocker's center from the line to the target, positive when the
    // center lies to the right. The division needs the two positions to differ, which the first
    // test ensures.
    float side = ((center.x - p.position.x) * u.y - (center.y - p.position.y) * u.x) / std::sqrt(Dot(u, u));
    float reach = MathSqrt(radiusSq);
    if (!(reach + 1.0f >= side))
        return AGENT_INVALID_POINT;
    // Only the missing clearance is walked. With reach 96 and a center 20 to the left, side is -20
    // and offset 86, so a step to the right ends 106 from the center, measured across the way.
    float offset = reach + 10.0f - std::fabs(side);
    Vec2 v = Normalized(agent->m_velocity);
    // Steps to the side opposite the center, at right angles to the current velocity rather than
    // to the line to the target.
    Vec2 away = side >= 0 ? Vec2{-v.y, v.x} : Vec2{v.y, -v.x};
    AgentPoint q = {{p.position.x + offset * away.x, p.position.y + offset * away.y}, p.plane, 0};
    if (!IAgentPointInWorld(q.position) || !AgentMapIsPointWalkable(q) || !IAgentClearMove(agent, p, q))
        return AGENT_INVALID_POINT;
    Vec2 step = Sub(q.position, p.position);
    AgentPoint path[AGENT_MAP_MAX_PATH_POINTS];
    uint32_t count = 0;
    // The detour point was given the starting plane, so a path that touches another plane rules it
    // out.
    AgentMapFindPath(p, step, 1, AGENT_MAP_MAX_PATH_POINTS, &count, path);
    for (uint32_t i = 0; i < count; ++i) {
        if (path[i].plane != p.plane)
            return AGENT_INVALID_POINT;
    }
    return q;
}

}  // namespace

// Symmetric in a and b. With bodies of 20 and a definition radius of 56, agents of one definition
// keep 96 apart and agents of different definitions 40. Team mates with team radii 10 and 15 come
// as close as 20, unless one of them heads for the other.
float IAgentCombinedRadius(const CAgent* a, const CAgent* b) {
    if (a->agentDef != b->agentDef)
        return a->m_boundingRadius + b->m_boundingRadius;
    bool mates = a->m_teamToken && a->m_teamToken == b->m_teamToken && a->m_targetAgent != b->agent &&
                 b->m_targetAgent != a->agent;
    if (mates)
        return 2 * std::min(a->m_teamRadius, b->m_teamRadius);
    return a->m_boundingRadius + b->m_boundingRadius + IAgentContextGet()->def[a->agentDef].radius;
}

// Solves v*s*s + 2*c*s + (d - r) = 0, where d is the squared distance, v the squared relative
// speed, c the dot product of relative position and velocity, and r the squared reach. At 500
// units, closing at 200 per second with reach 96, these are 250000, 40000, -100000 and 9216, and s
// is 2.02, which is (500 - 96) / 200.
float IAgentTimeToContact(float d, float v, float c, float r) {
    if (v == 0)
        return HUGE_VALF;
    float e = d - r;
    // Agents that already touch must be handled by the caller, as both scans here do.
    ASSERT_MSG(e >= 0, "c >= 0");
    float disc = c * c - v * e;
    // A path that merely grazes the reach counts as no contact.
    if (disc <= 0)
        return HUGE_VALF;
    // The smaller root is the moment of entering the reach. It is negative when the agents are
    // separating, which a forced scan lets through to here.
    float s = (-c - std::sqrt(disc)) / v;
    return s >= 0 ? s : HUGE_VALF;
}

// Tests the start of a move, not its whole length: it returns 0 if another agent is already within
// reach and less than about 60 degrees off the heading, or if an obstacle is met at once.
int IAgentClearMove(CAgent* agent, const AgentPoint& from, const AgentPoint& to) {
    const AgentCellMap& map = IAgentContextGet()->world[agent->m_world].cellMap;
    TBitArray near(64);
    IAgentCellCollect(map, LINK_CONTACT, agent->m_cellRect[LINK_CONTACT], &near);
    uint32_t now = IAgentWorldTime(agent->m_world);
    Vec2 ahead = Normalized(Sub(to.position, from.position));
    for (AgentId id = NextAgent(near, 0); id; id = NextAgent(near, id)) {
        if (id == agent->agent)
            continue;
        CAgent* b = CheckedAgent(agent->m_world, id, true);
        Vec2 pB = PositionAt(b, now);
        Vec2 toB = Sub(pB, from.position);
        float reach = IAgentCombinedRadius(agent, b);
        if (Dot(ahead, Normalized(toB)) > 0.5f && Dot(toB, toB) <= reach * reach)
            return 0;
    }
    float speed = agent->m_moveSpeed * agent->m_maxSpeed;
    Vec2 velocity = {ahead.x * speed, ahead.y * speed};
    AgentPoint center;
    float radius;
    // Half a millisecond is also where IAgentObstacleCheck's rounding turns from 0 to 1, so a move
    // accepted here is not taken there for an immediate hit.
    return FindObstacle(agent, from, velocity, &center, &radius) >= 0.0005f ? 1 : 0;
}

// Searches from `point` until the next obstacle is at least a millisecond off or there is none,
// stopping or detouring the agent at each immediate one. Returns 1 if an immediate obstacle was
// met, and leaves the time of the next one in m_timeObstacleEvent, 0 for none.
int IAgentObstacleCheck(CAgent* agent, uint32_t time, const AgentPoint& point) {
    if ((agent->m_velocity.x == 0 && agent->m_velocity.y == 0) || !(agent->m_flags & AGENT_FLAG_COLLIDE)) {
        agent->m_timeObstacleEvent = 0;
        return 0;
    }
    int result = 0;
    bool none = true;
    uint32_t ms = 0;
    for (;;) {
        AgentPoint center;
        float radius = 0;
        float s = FindObstacle(agent, point, agent->m_velocity, &center, &radius);
        // The limit is about AGENT_MAX_DELAY_MS in seconds. HUGE_VALF exceeds it, so it never
        // reaches the integer conversion below.
        none = !(s <= 536870.9375f);
        ms = none ? 0 : uint32_t(std::lround(double(s) * 1000.0));
        if (none || ms != 0)
            break;
        result = 1;
        float reach = agent->m_boundingRadius + radius;
        Vec2 toTarget = Sub(agent->m_targetPoint.position, center.position);
        // The target lies within reach of the obstacle, so walking on cannot arrive; the agent
        // stops unless its flag says otherwise.
        if (!(agent->m_flags & AGENT_FLAG_IGNORE_BLOCKED_TARGET) && Dot(toTarget, toTarget) < reach * reach) {
            // Only the predicted copy reports, so the two worlds do not both announce one stop.
            // The value is cleared once it has been posted.
            if (agent->IsPredicted()) {
                IAgentNotifyPost(NOTIFY_MOVE_STOPPED, agent, nullptr, agent->m_moveNotifyValue);
                agent->m_moveNotifyValue = 0;
            }
            IAgentStopAt(agent, point);
            continue;
        }
        uint32_t taken = agent->m_detourCount++;
        AgentPoint detour =
            taken < AGENT_MAX_DETOURS ? DetourPoint(agent, point, center.position, reach * reach) : AGENT_INVALID_POINT;
        if (!AgentPointIsValid(detour)) {
            agent->m_timeObstacleEvent = 0;
            return result;
        }
        IAgentStartSegment(agent, detour, true, false);
        IAgentCellRecompute(agent, time, point);
    }
    agent->m_timeObstacleEvent = none ? 0 : IAgentNonZeroTime(time + ms);
    return result;
}

// Finds the agent's next contact with another agent and acts on those it touches now. Returns 1 if
// that stopped or diverted it. m_timeRadiusEvent receives the earliest coming contact, or 0.
int IAgentContactCheck(CAgent* agent, uint32_t time, const AgentPoint& point, bool recalculate, bool force) {
    ASSERT_MSG(recalculate || !agent->m_timeRadiusEvent || int32_t(agent->m_timeRadiusEvent - time) > 0,
               "recalcAll || !m_timeRadiusEvent || ((int)(m_timeRadiusEvent - time) > 0)");
    const AgentCellMap& map = IAgentContextGet()->world[agent->m_world].cellMap;
    // Without recalculation the pending event is the time to beat: due at 1250 when `time` is
    // 1000, it leaves 250 ms, and only a sooner contact replaces it. The assertion above keeps
    // this subtraction from wrapping.
    uint32_t best = (agent->m_timeRadiusEvent && !recalculate) ? agent->m_timeRadiusEvent - time : AGENT_MAX_DELAY_MS;
    float bestSeconds = float(best) * 0.001f;
    int result = 0;
    TBitArray near(64);
    IAgentCellCollect(map, LINK_CONTACT, agent->m_cellRect[LINK_OBSERVER], &near);
    for (AgentId id = NextAgent(near, 0); id; id = NextAgent(near, id)) {
        if (id == agent->agent)
            continue;
        CAgent* b = CheckedAgent(agent->m_world, id, true);
        Vec2 pB = PositionAt(b, time);
        Vec2 rel = Sub(pB, point.position);
        Vec2 relVelocity = Sub(b->m_velocity, agent->m_velocity);
        float d = Dot(rel, rel);
        float v = Dot(relVelocity, relVelocity);
        float c = Dot(rel, relVelocity);
        // A positive c means the two are drawing apart.
        if (!(c <= 0 || force))
            continue;
        bool collide = (agent->m_flags & AGENT_FLAG_COLLIDE) && (b->m_flags & AGENT_FLAG_COLLIDE);
        if (!agent->IsMoving() || !collide || SamePosition(pB, point.position))
            continue;
        // Ignores agents about 60 degrees or more off the heading, so one directly beside the way,
        // with a dot product of 0, neither stops nor diverts the walker.
        if (!(Dot(Normalized(agent->m_velocity), Normalized(rel)) > 0.5f))
            continue;
        float reach = IAgentCombinedRadius(b, agent);
        float r = reach * reach;
        if (r < d) {
            float s = IAgentTimeToContact(d, v, c, r);
            if (s < bestSeconds) {
                bestSeconds = s;
                best = ContactMs(s);
            }
            continue;
        }
        // A touches B now.
        uint32_t code = NOTIFY_MOVE_DONE;
        const CAgent* other = b;
        if (agent->m_targetAgent != b->agent) {
            other = nullptr;
            code = NOTIFY_MOVE_STOPPED;
            if (!SamePosition(agent->m_point.position, agent->m_targetPoint.position)) {
                uint32_t taken = agent->m_detourCount++;
                AgentPoint detour = taken < AGENT_MAX_DETOURS ? DetourPoint(agent, point, pB, r) : AGENT_INVALID_POINT;
                if (AgentPointIsValid(detour)) {
                    IAgentStartSegment(agent, detour, true, false);
                    IAgentObstacleCheck(agent, time, point);
                    IAgentCellRecompute(agent, time, point);
                    result = 1;
                    // The detour changed velocity and cells, so the set is collected anew and id 0
                    // restarts the scan at its first agent.
                    IAgentCellCollect(map, LINK_CONTACT, agent->m_cellRect[LINK_OBSERVER], &near);
                    id = 0;
                    continue;
                }
            }
        }
        if (agent->IsPredicted()) {
            IAgentNotifyPost(code, agent, other, agent->m_moveNotifyValue);
            agent->m_moveNotifyValue = 0;
        }
        IAgentStopAt(agent, point);
        result = 1;
        IAgentCellCollect(map, LINK_CONTACT, agent->m_cellRect[LINK_OBSERVER], &near);
        id = 0;
    }
    agent->m_timeRadiusEvent = best == AGENT_MAX_DELAY_MS ? 0 : IAgentNonZeroTime(time + best);
    return result;
}

// The counterpart of IAgentContactCheck: looks for moving agents whose observed cells cover this
// one and brings their contact timers forward. It neither stops nor turns them; their own check
// does that when the timer fires.
void IAgentObserverUpdate(CAgent* agent, uint32_t time, const AgentPoint& point, bool recalculate, bool force) {
    if ((agent->m_flags & AGENT_FLAG_INVISIBLE) && !recalculate)
        return;
    if (!AgentPointIsValid(point))
        return;
    const AgentCellMap& map = IAgentContextGet()->world[agent->m_world].cellMap;
    TBitArray near(64);
    IAgentCellCollect(map, LINK_OBSERVER, agent->m_cellRect[LINK_CONTACT], &near);
    for (AgentId id = NextAgent(near, 0); id; id = NextAgent(near, id)) {
        if (id == agent->agent)
            continue;
        CAgent* b = CheckedAgent(agent->m_world, id, false);
        if (!b->IsMoving())
            continue;
        Vec2 pB = PositionAt(b, time);
        Vec2 rel = Sub(point.position, pB);
        Vec2 relVelocity = Sub(agent->m_velocity, b->m_velocity);
        float d = Dot(rel, rel);
        float v = Dot(relVelocity, relVelocity);
        float c = Dot(rel, relVelocity);
        bool collide = (agent->m_flags & AGENT_FLAG_COLLIDE) && (b->m_flags & AGENT_FLAG_COLLIDE);
        if (!(c <= 0 || force) || !collide || SamePosition(pB, point.position))
            continue;
        float reach = IAgentCombinedRadius(agent, b);
        float r = reach * reach;
        // Agents already touching get 0, which ContactMs makes 1 ms, so the contact is handled by
        // b's timer and not inside this scan.
        float s = r >= d ? 0.0f : IAgentTimeToContact(d, v, c, r);
        if (s == HUGE_VALF)
            continue;
        // Events are only moved earlier. With b due at 1500 and `time` 1000, a contact 0.25 s
        // ahead moves it to 1250, while one 0.6 s ahead changes nothing.
        bool sooner = !b->m_timeRadiusEvent || s < float(int32_t(b->m_timeRadiusEvent - time)) * 0.001f;
        if (!sooner)
            continue;
        b->m_timeRadiusEvent = IAgentNonZeroTime(time + ContactMs(s));
        IAgentReschedule(b, time);
    }
}
