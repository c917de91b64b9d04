// The agent context and its two worlds (agent.h, agentint.h): creation and removal of agents, the
// predicted world's frame step with its rate control, and the API of the owner modules.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "client/agent/agentint.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"

// Keeps the per-context agent tables of two worlds: the synchronized one, which follows the
// server's clock, and the predicted one, whose clock AgentAdvance moves. IAgentCreate puts a copy
// into one world's array, indexed by agent id, and IAgentRemove followed by IAgentDelete takes it
// out again. Commands and position queries act on the predicted copy, while the definition query
// reads the synchronized one. All functions share the context from IAgentContextGet, and stored
// times treat 0 as "no event", so computed times pass through IAgentNonZeroTime.
const Vec2 AGENT_INVALID_POSITION = {HUGE_VALF, HUGE_VALF};

namespace {

// Rates are in 32nds of real time, so 32 is normal speed and 33 about three percent faster. It
// must stay a power of two that matches the mask and the shift by 5 in RateControl.
const uint32_t RATE_DENOM = 32;
// Frame time without a time message after which the predicted world slows, and stops.
const uint32_t LAG_BEGIN_MS = 1250;
const uint32_t LAG_STOP_MS = 3250;
const uint32_t MSG_LAG_BEGAN = 10;
const uint32_t MSG_LAG_ENDED = 11;
const float AGENT_MAX_ROTATION_RATE = 62.831856f;
// The world bounds a map may give: 512 cells of 2048 units on each side of the origin.
const float AGENT_MAX_WORLD_EXTENT = 1048576.0f;
// This is 1/2048, the inverse of the cell size, and turns a coordinate into a cell number.
const float CELL_SCALE = 0.00048828125f;

void* CreateContext() {
    return MemNewObject<AgentContext>(__FILE__, __LINE__);
}

// Agents are deleted directly here, without IAgentRemove or IAgentDelete, so this code posts no
// NOTIFY_DESTROY for what is left.
void DestroyContext(void* value) {
    AgentContext* context = static_cast<AgentContext*>(value);
    // The worlds should have been cleared; whatever is left goes with them.
    for (AgentWorld& world : context->world) {
        for (CAgent*& agent : world.agentArray) {
            MemDeleteObject(agent);
            agent = nullptr;
        }
    }
    IAgentTracksFree(&context->tracks);
    MemDeleteObject(context);
}

// Registers the callbacks from a static object's constructor, during static initialisation, so no
// explicit setup call is needed.
struct ContextSlot {
    ContextSlot() {
        PropRegisterCreate(PROP_SLOT_AGENTS, CreateContext);
        PropRegisterDestroy(PROP_SLOT_AGENTS, DestroyContext);
    }
} s_contextSlot;

// The lag notices go on the game connection, which the game-server client announces.
const bool s_connRegistered = [] {
    GcSetGameConnNotify(AgentSetGameConn);
    return true;
}();

// Bounds are inclusive, so a point exactly on an edge passes. Each side has its own assertion, so
// the message tells which one was crossed.
void AssertInWorld(const Vec2& position) {
    const float* dims = IAgentContextGet()->worldDims;
    ASSERT_MSG(position.x >= dims[0], "pos.x >= worldDims.x0");
    ASSERT_MSG(position.y >= dims[1], "pos.y >= worldDims.y0");
    ASSERT_MSG(position.x <= dims[2], "pos.x <= worldDims.x1");
    ASSERT_MSG(position.y <= dims[3], "pos.y <= worldDims.y1");
}

// The predicted copy of a live agent, as every API call that names one requires.
CAgent* LiveAsync(AgentId agent) {
    TArray<CAgent*>& agents = IAgentContextGet()->world[WORLD_ASYNC].agentArray;
    ASSERT_MSG(agent < agents.Count(), "agent < agentArray.Count()");
    ASSERT_MSG(agents[agent], "asyncPtr");
    return agents[agent];
}

// The message is the bare four-byte id. Without a connection the notice is dropped, not kept for
// later.
void SendLagNotice(uint32_t id) {
    MsgConn* conn = IAgentContextGet()->tracks.conn;
    if (conn)
        MsgSend(conn, sizeof(id), &id);
}

// Turns frame time into the predicted world's step: faster while it trails the server, slower
// while it leads, slowing to a stop when the server's time messages stop coming.
uint32_t RateControl(uint32_t elapsedMs) {
    AgentContext* context = IAgentContextGet();
    AgentTracks& tracks = context->tracks;
    context->msSinceServerTime += elapsedMs;
    uint32_t since = context->msSinceServerTime;
    uint32_t rate;
    // The stop must be tested before the slowdown: the formula below would go under zero for much
    // larger values and wrap, as the arithmetic is unsigned.
    if (since >= LAG_STOP_MS) {
        rate = 0;
    } else if (since >= LAG_BEGIN_MS) {
        // Falls linearly from full speed to a stop over 2000 ms. At 1250 ms, 1250 * 32 - 40000 is
        // 0 and the rate is 32; at 2250 ms it is 32 - 32000 / 2000 = 16, half speed; at 3249 ms it
        // is 1.
        rate = RATE_DENOM - (since * RATE_DENOM - 40000) / 2000;
        ASSERT_MSG(rate <= RATE_DENOM + 1, "rate <= RATE_DENOM + 1");
    } else if (context->clockOffset > 250) {
        rate = RATE_DENOM + 1;
    } else if (context->clockOffset < -50) {
        rate = RATE_DENOM - 1;
    } else {
        rate = RATE_DENOM;
    }
    // The fraction lost by the division is carried to the next frame, or short frames would drift.
    // With 16 ms frames at rate 33, the first total is 528, giving a step of 16 and remainder 16;
    // the next is 544, giving 17 and remainder 0.
    uint64_t total = uint64_t(elapsedMs) * rate + tracks.rateRemainder;
    tracks.rateRemainder = uint32_t(total & (RATE_DENOM - 1));
    uint32_t previous = tracks.previousMsSinceServerTime;
    if (since >= LAG_BEGIN_MS && previous < LAG_BEGIN_MS)
        SendLagNotice(MSG_LAG_BEGAN);
    else if (since < LAG_BEGIN_MS && previous >= LAG_BEGIN_MS)
        SendLagNotice(MSG_LAG_ENDED);
    // Kept so that the notices go out only on the call where the limit is crossed, not on each
    // lagging frame. It must be updated after both comparisons.
    tracks.previousMsSinceServerTime = since;
    return uint32_t(total >> 5);
}

}  // namespace

// Creates the context on first use if the property slot is still empty, so callers need no setup
// before asking for it.
AgentContext* IAgentContextGet() {
    AgentContext* context = static_cast<AgentContext*>(PropGet(PROP_SLOT_AGENTS));
    if (!context) {
        context = static_cast<AgentContext*>(CreateContext());
        PropSet(PROP_SLOT_AGENTS, context);
    }
    return context;
}

// A point is invalid only when both coordinates are positive infinity; one infinite coordinate
// alone still counts as valid.
bool AgentPointIsValid(const AgentPoint& point) {
    return point.position.x != HUGE_VALF || point.position.y != HUGE_VALF;
}

// Gives null both for an id beyond the array and for an empty slot. A copy marked as destroying is
// still found until IAgentDelete clears its slot.
CAgent* IAgentFind(uint32_t world, AgentId agent) {
    TArray<CAgent*>& agents = IAgentContextGet()->world[world].agentArray;
    return agent < agents.Count() ? agents[agent] : nullptr;
}

// Counts copies, not ids: an agent present in both worlds counts twice, and copies that are being
// destroyed are included.
uint32_t AgentGetLiveCount() {
    uint32_t count = 0;
    for (const AgentWorld& world : IAgentContextGet()->world) {
        for (uint32_t i = 0; i < world.agentArray.Count(); ++i)
            count += world.agentArray[i] != nullptr;
    }
    return count;
}

uint32_t IAgentWorldTime(uint32_t world) {
    return IAgentContextGet()->world[world].timerQueue.GetTime();
}

bool IAgentPointInWorld(const Vec2& position) {
    const float* dims = IAgentContextGet()->worldDims;
    return position.x >= dims[0] && position.y >= dims[1] && position.x <= dims[2] && position.y <= dims[3];
}

// Relies on the low bounds not exceeding the high ones, which AgentSetWorldBounds ensures.
void IAgentClampToWorld(Vec2* position) {
    const float* dims = IAgentContextGet()->worldDims;
    position->x = std::min(std::max(position->x, dims[0]), dims[2]);
    position->y = std::min(std::max(position->y, dims[1]), dims[3]);
}

CAgent::~CAgent() = default;

CAgent* IAgentCreate(uint32_t world, const AgentCreate& create) {
    AgentContext* context = IAgentContextGet();
    AgentWorld& target = context->world[world];
    uint32_t t = target.timerQueue.GetTime();
    // The server's times are on the synchronized clock; the predicted copy keeps its own.
    uint32_t shift = world == WORLD_ASYNC ? t - context->world[WORLD_SYNC].timerQueue.GetTime() : 0;
    // Zero means no movement and must stay zero, so only a set time is shifted. With the
    // synchronized clock at 10000 and the predicted one at 10400, the shift is 400 and a stop at
    // 10300 becomes 10700.
    uint32_t stopMovement = create.timeStopMovement ? IAgentNonZeroTime(create.timeStopMovement + shift) : 0;
    uint32_t stopRotation = create.timeStopRotation ? IAgentNonZeroTime(create.timeStopRotation + shift) : 0;
    // A movement or rotation that ended before the copy arrives ends at once.
    if (stopMovement && !IAgentTimeNotBefore(stopMovement, t))
        stopMovement = IAgentNonZeroTime(t);
    if (stopRotation && !IAgentTimeNotBefore(stopRotation, t))
        stopRotation = IAgentNonZeroTime(t);

    CAgent* agent = MemNewObject<CAgent>(__FILE__, __LINE__, create.agent);
    agent->agentDef = create.agentDef;
    // Internal flags in the caller's value are dropped; the in-world and detour flags are set
    // further down from the state actually built.
    agent->m_flags = create.flags & ~AGENT_INTERNAL_FLAGS;
    agent->m_world = world;
    agent->m_timePoint = create.timePoint + shift;
    agent->m_maxSpeed = create.maxSpeed;
    agent->m_moveSpeed = create.moveSpeed;
    // The position stays invalid until the agent enters the world below, so the class factory runs
    // and NOTIFY_CREATE is posted before the copy has a place.
    agent->m_point = {AGENT_INVALID_POSITION, 0, 0};
    agent->m_segmentPoint = {AGENT_INVALID_POSITION, 0, 0};
    agent->m_targetPoint = {AGENT_INVALID_POSITION, 0, 0};
    agent->m_angle = HUGE_VALF;
    agent->m_facing = create.facing;
    agent->m_facingMode = create.facingMode;
    agent->m_boundingRadius = create.boundingRadius;
    agent->m_teamToken = create.teamToken;
    agent->m_teamRadius = create.teamRadius;
    ASSERT_MSG(agent->m_teamRadius <= agent->m_boundingRadius, "m_teamRadius <= m_boundingRadius");

    // The array grows to hold the id, and the new slots must be zeroed because null marks a free
    // id. With 3 slots and agent 7, it grows to 8 and clears 5 slots from index 3.
    if (target.agentArray.Count() <= create.agent) {
        uint32_t old = target.agentArray.Count();
        target.agentArray.SetCount(create.agent + 1);
        target.agentArray.ZeroRange(old, create.agent + 1 - old);
    }
    ASSERT_MSG(!target.agentArray[create.agent], "!array[agent]");
    target.agentArray[create.agent] = agent;
    IAgentTracksAdd(create.agent);

    // Only the synchronized copy runs the class factory and posts the creation, so an agent with a
    // copy in each world is announced once.
    if (world == WORLD_SYNC) {
        const AgentDef& def = context->def[create.agentDef];
        ASSERT_MSG(create.agentDef < AGENT_MAX_DEF_COUNT, "agentDef < arrsize(context->def)");
        ASSERT_MSG(def.classFactoryFunc, "context->def[agentDef].classFactoryFunc");
        AgentNotifyFunc func = nullptr;
        void* data = nullptr;
        float radii[3] = {0, 0, 0};
        uint32_t masks[3] = {0, 0, 0};
        def.classFactoryFunc(create.agent, create.ownerKey, 0, &func, &data, radii, masks);
        ASSERT_MSG(!radii[0] && !radii[1] && !radii[2], "context->contextType.IsServer() || !visibilityRadius[0]");
        IAgentNotifyRegister(create.agent, func, data);
        IAgentNotifyPost(NOTIFY_CREATE, agent, nullptr, 0);
    }

    // From here on the copy counts as in the world; flag, point and movement must be filled in
    // before its present position is computed and entered in the cells.
    agent->m_flags |= INTERNAL_FLAG_IN_WORLD;
    agent->m_point = create.point;
    if (stopMovement) {
        agent->m_detourCount = create.detourCount;
        agent->m_velocity = create.velocity;
        agent->m_segmentPoint = create.segmentPoint;
        agent->m_targetPoint = create.targetPoint;
        agent->m_targetAgent = create.targetAgent;
        agent->m_timeStopMovement = stopMovement;
        // The copy is on a detour when its current segment ends somewhere other than its target,
        // in position or plane. A segment to (1500, 1000) with a target of (2000, 1000) sets the
        // flag.
        bool detour = !(create.segmentPoint.position.x == create.targetPoint.position.x &&
                        create.segmentPoint.position.y == create.targetPoint.position.y &&
                        create.segmentPoint.plane == create.targetPoint.plane);
        if (detour)
            agent->m_flags |= INTERNAL_FLAG_DETOUR;
    }
    agent->m_timeStopRotation = stopRotation;

    AgentPoint p;
    // The given point belongs to m_timePoint, which may be earlier than now, so the cells and
    // observers get the position worked out for t.
    IAgentPointAt(&p, agent, t);
    IAgentCellRecompute(agent, t, p);
    // Both events are made due at the present time. They are set before IAgentReschedule, which
    // comes last.
    agent->m_timeObstacleEvent = IAgentNonZeroTime(t);
    agent->m_timeRadiusEvent = IAgentNonZeroTime(t);
    IAgentObserverUpdate(agent, t, p, true, false);
    IAgentReschedule(agent, t);
    return agent;
}

void IAgentWorldResetClock(uint32_t world, uint32_t time) {
    AgentContext* context = IAgentContextGet();
    AgentWorld& target = context->world[world];
    // Unsigned wraparound makes this work backwards too. Moving from 5000 to 200 gives a shift
    // equal to -4800, so an event at 5300 lands on 500 and stays 300 ms ahead.
    uint32_t shift = time - target.timerQueue.GetTime();
    target.timerQueue.ResetClock(time);
    for (CAgent* agent : target.agentArray) {
        if (!agent)
            continue;
        agent->m_timePoint += shift;
        for (uint32_t* event : {&agent->m_timeStopMovement, &agent->m_timeStopRotation, &agent->m_timeCellEvent,
                                &agent->m_timeObstacleEvent, &agent->m_timeRadiusEvent}) {
            // Zero means no event and is left alone; a pending event that would land exactly on 0
            // becomes 1, or it would be lost.
            if (*event)
                *event = IAgentNonZeroTime(*event + shift);
        }
    }
    // Recorded history keeps times of the old clock, which predictions could not order: tracks
    // start again from the next movement change.
    for (AgentTrackState& state : context->tracks.states)
        state.history = nullptr;
}

// Takes the agent out of the world and marks it, but does not free it; that is left to
// IAgentDelete. A second call returns at once, so NOTIFY_DESTROY is not posted twice.
void IAgentRemove(CAgent* agent) {
    if (agent->IsDestroying())
        return;
    uint32_t t = IAgentWorldTime(agent->m_world);
    AgentPoint p = agent->m_point;
    // An invalid position is passed on unchanged, as there is no path to evaluate for it.
    if (AgentPointIsValid(p))
        IAgentPointAt(&p, agent, t);
    // The flag is cleared before the teleport, which therefore runs on an agent no longer in the
    // world, at the place it had reached.
    agent->m_flags &= ~INTERNAL_FLAG_IN_WORLD;
    IAgentTeleport(agent, p);
    if (agent->m_world == WORLD_SYNC)
        IAgentNotifyPost(NOTIFY_DESTROY, agent, nullptr, 0);
    agent->m_flags |= INTERNAL_FLAG_DESTROYING;
}

// IAgentRemove must have run first, as the assertions demand. The pointer is dead afterwards.
void IAgentDelete(CAgent* agent) {
    ASSERT_MSG(agent->IsDestroying(), "m_flags & INTERNAL_FLAG_DESTROYING");
    ASSERT_MSG(!agent->IsInWorld(), "!(m_flags & INTERNAL_FLAG_IN_WORLD)");
    AgentContext* context = IAgentContextGet();
    TArray<CAgent*>& agents = context->world[agent->m_world].agentArray;
    ASSERT_MSG(agent->agent < agents.Count() && agents[agent->agent] == agent,
               "context->world[m_world].agentArray[agent] == this");
    IAgentNotifyUnregister(agent->agent);
    // The slot is cleared before the memory goes, so lookups by id no longer reach the agent and
    // the id can be used again in this world.
    agents[agent->agent] = nullptr;
    IAgentTracksRemove(agent->agent);
    MemDeleteObject(agent);
}

// --- Definitions, connection, bounds ---

void AgentRegisterDef(uint32_t agentDef, AgentClassFactoryFunc func) {
    // Definition 0 is refused because AgentGetDef reports 0 for an agent it cannot find.
    ASSERT_MSG(agentDef, "agentDef");
    ASSERT_MSG(agentDef < AGENT_MAX_DEF_COUNT, "agentDef < AGENT_MAX_DEF_COUNT");
    AgentDef& def = IAgentContextGet()->def[agentDef];
    def.classFactoryFunc = func;
    def.radius = AGENT_DEF_RADIUS;
}

void AgentSetGameConn(MsgConn* conn) {
    IAgentContextGet()->tracks.conn = conn;
}

void AgentSuppressSyncLog() {
    IAgentContextGet()->suppressSyncLog = 1;
}

// Sets the bounds and rebuilds both worlds' cell maps around them. The map's rectangle gets a
// margin of 1024 units, half a cell, on each side.
void AgentSetWorldBounds(const float rect[4]) {
    AgentContext* context = IAgentContextGet();
    float dims[4] = {rect[0] - 1024.0f, rect[1] - 1024.0f, rect[2] + 1024.0f, rect[3] + 1024.0f};
    // The map's rectangle comes from its file: the grid stays within a stated size.
    for (float& d : dims) {
        // Written as a negated comparison so that NaN is caught too; it becomes 0, while an
        // infinite or oversized value is cut to the limit with its sign kept.
        if (!(std::fabs(d) <= AGENT_MAX_WORLD_EXTENT)) {
            LogMsg(2, "Agent world bounds beyond %.0f units are cut", double(AGENT_MAX_WORLD_EXTENT));
            d = std::isnan(d) ? 0.0f : std::copysign(AGENT_MAX_WORLD_EXTENT, d);
        }
    }
    // An inverted rectangle collapses to zero size, so the low bound never exceeds the high one.
    dims[2] = std::max(dims[2], dims[0]);
    dims[3] = std::max(dims[3], dims[1]);
    std::copy(dims, dims + 4, context->worldDims);
    AgentCellRect cells;
    // The far cell is one past the cell holding the edge. A map from 0 to 4096 has bounds -1024
    // and 5120, giving cells -1 and 3. The extent limit keeps the values between -512 and 513,
    // within int16_t.
    cells.x0 = int16_t(MathFloorToInt(dims[0] * CELL_SCALE));
    cells.y0 = int16_t(MathFloorToInt(dims[1] * CELL_SCALE));
    cells.x1 = int16_t(MathFloorToInt(dims[2] * CELL_SCALE) + 1);
    cells.y1 = int16_t(MathFloorToInt(dims[3] * CELL_SCALE) + 1);
    for (uint32_t w = 0; w < AGENT_WORLDS; ++w) {
        AgentWorld& world = context->world[w];
        // Agents leave the cells before the grid changes its dimensions and are entered again
        // afterwards, as their old cells belong to the old grid.
        for (CAgent* agent : world.agentArray) {
            if (agent)
                IAgentCellRemoveAll(&world.cellMap, agent);
        }
        IAgentCellSetDims(&world.cellMap, cells);
        for (CAgent* agent : world.agentArray) {
            if (!agent || !agent->IsInWorld())
                continue;
            uint32_t t = world.timerQueue.GetTime();
            IAgentClampToWorld(&agent->m_point.position);
            AgentPoint p;
            IAgentPointAt(&p, agent, t);
            IAgentCellRecompute(agent, t, p);
        }
    }
}

// --- Frame step and clearing ---

void AgentAdvance(uint32_t elapsedMs) {
    // Zero is allowed: the tracks are still updated, and the step is 0 because the carried
    // remainder is below 32. The synchronized clock is not moved here.
    ASSERT_MSG(int32_t(elapsedMs) >= 0, "(int)elapsedMs >= 0");
    uint32_t step = RateControl(elapsedMs);
    IAgentTracksUpdate();
    IAgentContextGet()->world[WORLD_ASYNC].timerQueue.Advance(step);
}

// Agents are only marked and taken out of their worlds here, not freed. With process set, a
// zero-length step runs before and after the removal without moving the predicted clock.
void AgentClear(uint32_t process) {
    if (process)
        AgentAdvance(0);
    AgentContext* context = IAgentContextGet();
    for (AgentWorld& world : context->world) {
        for (uint32_t id = world.agentArray.Count(); id-- > 0;) {
            CAgent* agent = world.agentArray[id];
            if (agent && !agent->IsDestroying())
                IAgentRemove(agent);
        }
    }
    if (process)
        AgentAdvance(0);
}

// --- Queries ---

int AgentValidate(AgentId agent) {
    CAgent* copy = IAgentFind(WORLD_ASYNC, agent);
    return copy && !copy->IsDestroying();
}

// Both outputs are written even on failure, as 0 and null. Data may also be null on success, when
// the agent has no notification entry.
int AgentGetDef(AgentId agent, uint32_t* agentDef, void** data) {
    CAgent* copy = IAgentFind(WORLD_SYNC, agent);
    const AgentNotifyEntry* entry = copy ? IAgentNotifyEntry(agent) : nullptr;
    *agentDef = copy ? copy->agentDef : 0;
    *data = entry ? entry->data : nullptr;
    return copy ? 1 : 0;
}

// The position is worked out for the predicted world's present time, not read from the stored
// m_point, which is where the current movement began.
void AgentGetPoint(AgentPoint* out, AgentId agent) {
    IAgentPointAt(out, LiveAsync(agent), IAgentWorldTime(WORLD_ASYNC));
    AssertInWorld(out->position);
}

void AgentGetPosition(Vec2* out, AgentId agent) {
    AgentPoint point;
    AgentGetPoint(&point, agent);
    *out = point.position;
}

void AgentGetRotation(Vec2* out, AgentId agent) {
    IAgentFacingAt(out, LiveAsync(agent), IAgentWorldTime(WORLD_ASYNC));
}

void AgentGetVelocity(Vec2* out, AgentId agent) {
    *out = LiveAsync(agent)->m_velocity;
}

uint32_t AgentGetTeamToken(AgentId agent) {
    return LiveAsync(agent)->m_teamToken;
}

// --- Commands on the predicted copy ---

void AgentMoveToPoint(AgentId agent, const AgentPoint* target, float moveSpeed, uint32_t facing, uint32_t notifyValue) {
    ASSERT_MSG(AgentPointIsValid(*target), "targetPoint.position != AGENT_INVALID_POSITION");
    ASSERT_MSG(moveSpeed >= AGENT_MIN_MOVE_SPEED, "moveSpeed >= AGENT_MIN_MOVE_SPEED");
    ASSERT_MSG(moveSpeed <= AGENT_MAX_MOVE_SPEED, "moveSpeed <= AGENT_MAX_MOVE_SPEED");
    facing &= AGENT_FACING_MASK;
    AssertInWorld(target->position);
    CAgent* copy = LiveAsync(agent);
    // Control is taken only after the checks and before the movement changes. The notify value is
    // in place before IAgentMoveToPoint starts the new move.
    IAgentTracksTakeControl(agent);
    if (copy->m_moveSpeed != moveSpeed || copy->m_facingMode != facing)
        IAgentSetMovementParams(copy, moveSpeed, facing);
    copy->m_moveNotifyValue = notifyValue;
    IAgentMoveToPoint(copy, *target, 0, UINT32_MAX);
}

void AgentRotateTo(AgentId agent, float targetAngle, float rotationRate, uint32_t notifyValue) {
    // An infinite angle of either sign is accepted as a target; any other must lie within -PI to
    // PI. Unlike moving and setting the facing, this does not call IAgentTracksTakeControl.
    bool infinite = std::isinf(targetAngle);
    ASSERT_MSG(infinite || targetAngle >= -AGENT_PI, "infinity || (targetAngle >= -PI)");
    ASSERT_MSG(infinite || targetAngle <= AGENT_PI, "infinity || (targetAngle <= PI)");
    ASSERT_MSG(rotationRate > 0, "rotationRate > 0");
    CAgent* copy = LiveAsync(agent);
    copy->m_rotateNotifyValue = notifyValue;
    IAgentRotateTo(copy, targetAngle, IAgentClampRotationRate(rotationRate));
}

float IAgentClampRotationRate(float rate) {
    return std::max(std::min(rate, AGENT_MAX_ROTATION_RATE), AGENT_MIN_ROTATION_RATE);
}

void AgentSetFacing(AgentId agent, const Vec2* direction, uint32_t facing) {
    // Stray facing bits are an error here, whereas AgentMoveToPoint masks them off.
    ASSERT_MSG(!(facing & ~AGENT_FACING_MASK), "!(facing & ~AGENT_FACING_MASK)");
    CAgent* copy = LiveAsync(agent);
    IAgentTracksTakeControl(agent);
    IAgentSetFacing(copy, *direction, facing);
}

void AgentStopMoving(AgentId agent, uint32_t notifyValue) {
    CAgent* copy = LiveAsync(agent);
    copy->m_moveNotifyValue = notifyValue;
    IAgentStopMoving(copy);
}

void AgentStopRotating(AgentId agent, uint32_t notifyValue) {
    CAgent* copy = LiveAsync(agent);
    copy->m_rotateNotifyValue = notifyValue;
    IAgentStopRotating(copy);
}

void AgentReleaseControl(AgentId agent) {
    // Called only for its assertions that the agent exists; the result is not needed.
    LiveAsync(agent);
    IAgentTracksReleaseControl(agent);
}

void AgentResyncAll() {
    IAgentTracksResyncAll();
}

// Zero is reserved for "no event", and a wrapping 32-bit clock can reach it, so such a time is
// moved one millisecond later.
uint32_t IAgentNonZeroTime(uint32_t time) {
    return time ? time : 1;
}
