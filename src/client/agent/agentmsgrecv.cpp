// The handlers of the agent messages (agentmsgrecv.h). Every message applies to the synchronized
// copy; the predicted copy follows the server's movements through the tracks. Flags, speeds, stops
// and team tokens reach both copies; facings and rotations leave the predicted copy of the agent
// the player steers, or steered last, to the player.
#include <cmath>
#include <cstring>

#include "base/rtl/log.h"
#include "client/agent/agentint.h"
#include "client/agent/agentmap.h"
#include "client/agent/agentmsgrecv.h"
#include "engine/net/msg/msg.h"

namespace {

// Limits on what the server may give, so that no duration, cell or product of them overflows.
const float AGENT_MSG_MAX_SPEED = 1000000.0f;
const float AGENT_MSG_MAX_RADIUS = 65536.0f;
// How far a predicted world that leads too far runs on: half the clock's circle less 1 ms.
const uint32_t AGENT_CATCH_UP_MS = 2147483647;

// --- Unpacked records: the id, then one 32-bit slot per field, two per pair of floats ---

struct MsgAgent {
    uint32_t id, agent;
};
struct MsgAgentValue {
    uint32_t id, agent, value;
};
struct MsgCreate {
    uint32_t id, agent, ownerKey, agentDef, flags;
    float x, y;
    uint32_t plane;
    float facingX, facingY;
    uint32_t facingMode;
    float maxSpeed, moveSpeed, boundingRadius;
    uint32_t teamToken;
    float teamRadius;
    uint32_t timeStopMovement, timeStopRotation, timePoint, detourCount;
    float velocityX, velocityY, targetX, targetY;
    uint32_t targetPlane, targetAgent;
    float segmentX, segmentY;
    uint32_t segmentPlane;
};
static_assert(sizeof(MsgCreate) == 116, "agent message 32 is 29 slots");
struct MsgFacing {
    uint32_t id, agent;
    float x, y;
    uint32_t mode;
};
struct MsgFloat {
    uint32_t id, agent;
    float value;
};
struct MsgMove {
    uint32_t id, agent;
    float x, y;
    uint32_t targetPlane, currentPlane, targetAgent;
};
struct MsgMoveSpeed {
    uint32_t id, agent;
    float speed;
    uint32_t facing;
};
struct MsgTeleport {
    uint32_t id, agent;
    float x, y;
    uint32_t plane;
};
struct MsgRotate {
    uint32_t id, agent;
    float angle, rate;
};

template <class T>
const T* As(const void* record) {
    return static_cast<const T*>(record);
}

int Ignore(uint32_t messageId, const char* what, double value) {
    return MsgWarnIgnored(messageId, what, value);
}

bool IsFinite(float value) {
    return std::isfinite(value);
}

// The synchronized copy of a live agent, or null (logged) for an id out of range, an absent agent
// or one being removed.
CAgent* LiveSync(uint32_t messageId, AgentId agent) {
    if (!agent || agent > AGENT_MAX_ID) {
        Ignore(messageId, "agent", agent);
        return nullptr;
    }
    CAgent* sync = IAgentFind(WORLD_SYNC, agent);
    CAgent* async = IAgentFind(WORLD_ASYNC, agent);
    if (!sync || !async || sync->IsDestroying()) {
        LogMsg(2, "Game message %u: agent %u is absent; ignored", messageId, agent);
        return nullptr;
    }
    return sync;
}

// The predicted copy unless the player's steering owns it or owned it last.
CAgent* UncontrolledAsync(AgentId agent) {
    return IAgentTracksIsControlled(agent) ? nullptr : IAgentFind(WORLD_ASYNC, agent);
}

// Whether the server's point may stand in the world: finite, within its bounds, walkable.
bool PointAccepted(uint32_t messageId, const AgentPoint& point) {
    if (!IsFinite(point.position.x) || !IsFinite(point.position.y) || !IAgentPointInWorld(point.position))
        return Ignore(messageId, "point x", point.position.x), false;
    if (!AgentMapIsPointWalkable(point))
        return Ignore(messageId, "unwalkable point x", point.position.x), false;
    return true;
}

bool SpeedAccepted(uint32_t messageId, float speed) {
    if (!(speed >= 0 && speed <= AGENT_MSG_MAX_SPEED))
        return Ignore(messageId, "max speed", speed), false;
    return true;
}

bool MoveSpeedAccepted(uint32_t messageId, float speed) {
    // Written so that a NaN fails it too.
    if (!(speed >= AGENT_MIN_MOVE_SPEED && speed <= AGENT_MAX_MOVE_SPEED))
        return Ignore(messageId, "move speed", speed), false;
    return true;
}

// The creation takes the server's move speed; movement multiplies the full speed by it and the
// tracks hand it on to the predicted copy, which takes 0.01..1 only: a speed outside is brought
// within (a NaN to full speed).
float ClampedMoveSpeed(uint32_t messageId, float speed) {
    if (speed >= AGENT_MIN_MOVE_SPEED && speed <= AGENT_MAX_MOVE_SPEED)
        return speed;
    float clamped = speed < AGENT_MIN_MOVE_SPEED ? AGENT_MIN_MOVE_SPEED : AGENT_MAX_MOVE_SPEED;
    LogMsg(2, "Game message %u: move speed %g taken as %g", messageId, double(speed), double(clamped));
    return clamped;
}

bool FacingModeAccepted(uint32_t messageId, uint32_t mode) {
    if (mode & ~AGENT_FACING_MASK)
        return Ignore(messageId, "facing mode", mode), false;
    return true;
}

int Flushed() {
    IAgentNotifyFlush();
    return 1;
}

bool CreateAccepted(const MsgCreate* msg) {
    const uint32_t id = msg->id;
    AgentContext* context = IAgentContextGet();
    if (!msg->agent || msg->agent > AGENT_MAX_ID)
        return Ignore(id, "agent", msg->agent), false;
    CAgent* existing = IAgentFind(WORLD_SYNC, msg->agent);
    if (existing && !existing->IsDestroying()) {
        LogMsg(2, "Game message %u: agent %u exists already; ignored", id, msg->agent);
        return false;
    }
    if (!msg->agentDef || msg->agentDef >= AGENT_MAX_DEF_COUNT || !context->def[msg->agentDef].classFactoryFunc)
        return Ignore(id, "definition", msg->agentDef), false;
    if (!PointAccepted(id, {{msg->x, msg->y}, msg->plane, 0}))
        return false;
    if (!IsFinite(msg->facingX) || !IsFinite(msg->facingY))
        return Ignore(id, "facing x", msg->facingX), false;
    if (!FacingModeAccepted(id, msg->facingMode) || !SpeedAccepted(id, msg->maxSpeed))
        return false;
    if (!(msg->boundingRadius >= 0 && msg->boundingRadius <= AGENT_MSG_MAX_RADIUS))
        return Ignore(id, "bounding radius", msg->boundingRadius), false;
    if (!(msg->teamRadius >= 0 && msg->teamRadius <= msg->boundingRadius))
        return Ignore(id, "team radius", msg->teamRadius), false;
    if (!msg->timeStopMovement)
        return true;
    if (!(std::fabs(msg->velocityX) <= AGENT_MSG_MAX_SPEED && std::fabs(msg->velocityY) <= AGENT_MSG_MAX_SPEED))
        return Ignore(id, "velocity x", msg->velocityX), false;
    return PointAccepted(id, {{msg->targetX, msg->targetY}, msg->targetPlane, 0}) &&
           PointAccepted(id, {{msg->segmentX, msg->segmentY}, msg->segmentPlane, 0});
}

AgentCreate CreateFrom(const MsgCreate* msg) {
    AgentCreate create = {};
    create.agent = msg->agent;
    create.ownerKey = msg->ownerKey;
    create.agentDef = msg->agentDef;
    create.flags = msg->flags;
    create.point = {{msg->x, msg->y}, msg->plane, 0};
    create.facing = {msg->facingX, msg->facingY};
    create.facingMode = msg->facingMode;
    create.maxSpeed = msg->maxSpeed;
    create.moveSpeed = ClampedMoveSpeed(msg->id, msg->moveSpeed);
    create.boundingRadius = msg->boundingRadius;
    create.teamToken = msg->teamToken;
    create.teamRadius = msg->teamRadius;
    create.timeStopMovement = msg->timeStopMovement;
    create.timeStopRotation = msg->timeStopRotation;
    create.timePoint = msg->timePoint;
    create.detourCount = msg->detourCount;
    create.velocity = {msg->velocityX, msg->velocityY};
    create.targetPoint = {{msg->targetX, msg->targetY}, msg->targetPlane, 0};
    create.targetAgent = msg->targetAgent;
    create.segmentPoint = {{msg->segmentX, msg->segmentY}, msg->segmentPlane, 0};
    return create;
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

int Move(const MsgMove* msg, AgentId targetAgent) {
    CAgent* sync = LiveSync(msg->id, msg->agent);
    AgentPoint target = {{msg->x, msg->y}, msg->targetPlane, 0};
    if (!sync || !PointAccepted(msg->id, target))
        return 1;
    IAgentMoveToPoint(sync, target, targetAgent, msg->currentPlane);
    return Flushed();
}

}  // namespace

int AgentOnTime(const void* record, void*) {
    const MsgAgent* msg = As<MsgAgent>(record);
    uint32_t elapsed = msg->agent;
    if (int32_t(elapsed) < 0)
        return Ignore(msg->id, "elapsed ms", int32_t(elapsed));
    AgentContext* context = IAgentContextGet();
    AgentTimerQueue& syncQueue = context->world[WORLD_SYNC].timerQueue;
    AgentTimerQueue& asyncQueue = context->world[WORLD_ASYNC].timerQueue;
    syncQueue.Advance(elapsed);
    context->msSinceServerTime = 0;
    context->clockOffset = int32_t(syncQueue.GetTime() - asyncQueue.GetTime());
    if (context->clockOffset < -10000) {
        // The predicted world leads by more than 10 s: every pending event of it happens, and the
        // clock runs on so far that the next time message finds it trailing by nearly as much and
        // brings it to the server's clock in one step. Its clock is never reset, so the tracks
        // keep their times and put the predicted copies back on them.
        asyncQueue.Advance(AGENT_CATCH_UP_MS);
        context->clockOffset = 0;
    } else if (context->clockOffset > 1000) {
        asyncQueue.Advance(uint32_t(context->clockOffset));
        context->clockOffset = 0;
    }
    return Flushed();
}

int AgentOnClockReset(const void* record, void*) {
    const MsgAgent* msg = As<MsgAgent>(record);
    // What a notice for agent 0 left undelivered goes before the clocks change.
    IAgentNotifyFlush();
    AgentContext* context = IAgentContextGet();
    context->clockOffset = 0;
    context->msSinceServerTime = 0;
    IAgentWorldResetClock(WORLD_ASYNC, msg->agent);
    IAgentWorldResetClock(WORLD_SYNC, msg->agent);
    return 1;
}

int AgentOnCreate(const void* record, void*) {
    const MsgCreate* msg = As<MsgCreate>(record);
    // A cleared agent of the same id waits for its removal to be delivered: deliver it first.
    IAgentNotifyFlush();
    if (!CreateAccepted(msg))
        return 1;
    AgentCreate create = CreateFrom(msg);
    IAgentCreate(WORLD_SYNC, create);
    IAgentCreate(WORLD_ASYNC, create);
    return Flushed();
}

int AgentOnRemove(const void* record, void*) {
    const MsgAgent* msg = As<MsgAgent>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync)
        return 1;
    IAgentRemove(sync);
    IAgentRemove(IAgentFind(WORLD_ASYNC, msg->agent));
    return Flushed();
}

int AgentOnNotice(const void* record, void*) {
    const MsgAgentValue* msg = As<MsgAgentValue>(record);
    if (!msg->agent) {
        AgentClear(0);
        return 1;
    }
    CAgent* sync = IAgentFind(WORLD_SYNC, msg->agent);
    if (!sync)
        return 1;
    IAgentNotifyPost(NOTIFY_SERVER, sync, sync, msg->value);
    return Flushed();
}

int AgentOnPositionCheck(const void* record, void*) {
    const MsgAgentValue* msg = As<MsgAgentValue>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync)
        return 1;
    uint32_t value = Bits(sync->m_velocity.y) ^ Bits(sync->m_velocity.x) ^ sync->m_point.plane ^
                     Bits(sync->m_point.position.y) ^ Bits(sync->m_point.position.x);
    if (value != msg->value && !IAgentContextGet()->suppressSyncLog)
        LogMsg(2, "Agent %u position out of sync with server", msg->agent);
    return 1;
}

int AgentOnOwnerKey(const void* record, void*) {
    const MsgAgentValue* msg = As<MsgAgentValue>(record);
    if (!LiveSync(msg->id, msg->agent))
        return 1;
    return Flushed();
}

int AgentOnFacing(const void* record, void*) {
    const MsgFacing* msg = As<MsgFacing>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync || !FacingModeAccepted(msg->id, msg->mode))
        return 1;
    // The turned modes normalise the direction: its squared length must be a positive number.
    float lengthSq = msg->x * msg->x + msg->y * msg->y;
    if (!IsFinite(msg->x) || !IsFinite(msg->y) || !(lengthSq > 0 && IsFinite(lengthSq)))
        return Ignore(msg->id, "direction x", msg->x);
    Vec2 direction = {msg->x, msg->y};
    IAgentSetFacing(sync, direction, msg->mode);
    if (CAgent* async = UncontrolledAsync(msg->agent))
        IAgentSetFacing(async, direction, msg->mode);
    return Flushed();
}

int AgentOnFlags(const void* record, void*) {
    const MsgAgentValue* msg = As<MsgAgentValue>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync)
        return 1;
    IAgentSetFlags(sync, msg->value);
    IAgentSetFlags(IAgentFind(WORLD_ASYNC, msg->agent), msg->value);
    return Flushed();
}

int AgentOnMaxSpeed(const void* record, void*) {
    const MsgFloat* msg = As<MsgFloat>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync || !SpeedAccepted(msg->id, msg->value))
        return 1;
    IAgentSetMaxSpeed(sync, msg->value);
    IAgentSetMaxSpeed(IAgentFind(WORLD_ASYNC, msg->agent), msg->value);
    return Flushed();
}

int AgentOnStop(const void* record, void*) {
    const MsgAgent* msg = As<MsgAgent>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync)
        return 1;
    IAgentStopMoving(sync);
    IAgentStopMoving(IAgentFind(WORLD_ASYNC, msg->agent));
    return Flushed();
}

int AgentOnMoveToPoint(const void* record, void*) {
    return Move(As<MsgMove>(record), 0);
}

int AgentOnMoveToAgent(const void* record, void*) {
    const MsgMove* msg = As<MsgMove>(record);
    return Move(msg, msg->targetAgent);
}

int AgentOnMoveSpeed(const void* record, void*) {
    const MsgMoveSpeed* msg = As<MsgMoveSpeed>(record);
    if (!MoveSpeedAccepted(msg->id, msg->speed) || !FacingModeAccepted(msg->id, msg->facing))
        return 1;
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync)
        return 1;
    IAgentSetMovementParams(sync, msg->speed, msg->facing);
    return Flushed();
}

int AgentOnTeleport(const void* record, void*) {
    const MsgTeleport* msg = As<MsgTeleport>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    AgentPoint point = {{msg->x, msg->y}, msg->plane, 0};
    if (!sync || !PointAccepted(msg->id, point))
        return 1;
    IAgentTracksReleaseControl(msg->agent);
    IAgentTeleport(sync, point);
    IAgentTeleport(IAgentFind(WORLD_ASYNC, msg->agent), point);
    return Flushed();
}

int AgentOnStopRotation(const void* record, void*) {
    const MsgAgent* msg = As<MsgAgent>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync)
        return 1;
    IAgentStopRotating(sync);
    if (CAgent* async = UncontrolledAsync(msg->agent))
        IAgentStopRotating(async);
    return Flushed();
}

int AgentOnRotate(const void* record, void*) {
    const MsgRotate* msg = As<MsgRotate>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync)
        return 1;
    // The target becomes the facing when the turn ends and the rate times it: neither may be NaN.
    // A rate below the slowest (0 or negative among them) would make the turn's duration negative
    // or past what a duration holds, so it is raised to the slowest; any other rate and any angle,
    // an endless one too, are the server's.
    if (std::isnan(msg->angle))
        return Ignore(msg->id, "target angle", msg->angle);
    if (std::isnan(msg->rate))
        return Ignore(msg->id, "rotation rate", msg->rate);
    float rate = msg->rate;
    if (rate < AGENT_MIN_ROTATION_RATE) {
        LogMsg(2, "Game message %u: rotation rate %g taken as %g", msg->id, double(rate),
               double(AGENT_MIN_ROTATION_RATE));
        rate = AGENT_MIN_ROTATION_RATE;
    }
    IAgentRotateTo(sync, msg->angle, rate);
    if (CAgent* async = UncontrolledAsync(msg->agent))
        IAgentRotateTo(async, msg->angle, rate);
    return Flushed();
}

int AgentOnTeamToken(const void* record, void*) {
    const MsgAgentValue* msg = As<MsgAgentValue>(record);
    CAgent* sync = LiveSync(msg->id, msg->agent);
    if (!sync)
        return 1;
    sync->m_teamToken = msg->value;
    CAgent* async = IAgentFind(WORLD_ASYNC, msg->agent);
    async->m_teamToken = msg->value;
    IAgentNotifyPost(NOTIFY_TEAM, async, nullptr, msg->value);
    return Flushed();
}
