// The agent engine: the movement simulation of every agent of the current map (characters,
// gadgets, items on the ground, cinematic actors), kept twice. The synchronized world follows the
// game server's agent messages (agentmsg.h) and moves only with the server's time message; the
// predicted world runs ahead on the client's frame time, is what the client shows, and is where
// the player's own commands move the controlled agent. The owner modules register one definition
// each and learn about their agents through notifications; the agent views read the predicted
// world and advance it once per frame with AgentAdvance.
//
// Positions are world units, velocities units per second, times 32-bit wrapping milliseconds (0
// meaning none), angles radians in -pi..pi, +infinity meaning none. Queries read the predicted
// world at its clock. Every precondition on our own callers' arguments is a fatal assertion.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/agent/agenttimer.h"

struct MsgConn;

// An agent's index in both worlds: 1..AGENT_MAX_ID, 0 never valid.
typedef uint32_t AgentId;
const AgentId AGENT_MAX_ID = 65535;

// Where an agent stands.
struct AgentPoint {
    Vec2 position;
    uint32_t plane;  // the map plane (level)
    uint32_t extra;  // map hint word carried with the point; 0 when the engine builds a point
};

// No position: a point is valid when x or y differs from +infinity.
extern const Vec2 AGENT_INVALID_POSITION;
bool AgentPointIsValid(const AgentPoint& point);

// The range of an agent's movement speed, a fraction of its full speed.
const float AGENT_MIN_MOVE_SPEED = 0.01f;
const float AGENT_MAX_MOVE_SPEED = 1.0f;

// Facing modes 0..15 (agentfacing.cpp interprets 1..8).
const uint32_t AGENT_FACING_MASK = 0xF;

// Server flag bits of an agent.
const uint32_t AGENT_FLAG_COLLIDE = 0x1;
const uint32_t AGENT_FLAG_INVISIBLE = 0x2;
const uint32_t AGENT_FLAG_PERSISTENT_ROTATION = 0x4;
const uint32_t AGENT_FLAG_IGNORE_BLOCKED_TARGET = 0x8;

// The definitions: one per owner module.
const uint32_t KV_AGENTDEF_CHAR = 1;
const uint32_t KV_AGENTDEF_GADGET = 2;
const uint32_t AGENT_MAX_DEF_COUNT = 9;

// Notification codes.
enum AgentNotifyCode : uint32_t {
    NOTIFY_CREATE = 0,
    NOTIFY_DESTROY = 1,
    NOTIFY_SERVER = 2,
    NOTIFY_TEAM = 3,
    NOTIFY_MOVE_STOPPED = 4,
    NOTIFY_MOVE_DONE = 5,
    NOTIFY_ROTATE_STOPPED = 6,
    NOTIFY_ROTATE_DONE = 7,
    NOTIFY_CODES
};

// What an owner's notification callback receives; valid during the call only.
struct AgentNotify {
    uint32_t code;
    AgentId targetAgent;
    uint32_t targetDef;
    void* targetData;
    AgentId otherAgent;  // 0 when none
    uint32_t otherDef;
    void* otherData;
    uint32_t value;
};

typedef void (*AgentNotifyFunc)(const AgentNotify* notify);

// An owner's create callback, run once per agent when its synchronized copy is created. It must
// set a non-null `*func` and may set `*data` (its record for the agent); the visibility radii and
// masks arrive zero-filled and must stay zero.
typedef void (*AgentClassFactoryFunc)(AgentId agent, uint32_t ownerKey, uintptr_t serverData, AgentNotifyFunc* func,
                                      void** data, float visibilityRadius[3], uint32_t visibilityMask[3]);

// --- Definitions, connection, bounds ---

// Sets definition `agentDef` (1..8) to `func` with the spacing radius 56.
void AgentRegisterDef(uint32_t agentDef, AgentClassFactoryFunc func);

// The game connection on which the lag notices go; null when there is none. The agent layer
// registers it with the game-server client at start-up, which calls it when the connection is
// ready and with null when it closes.
void AgentSetGameConn(MsgConn* conn);

// The world's bounds (x0, y0, x1, y1), widened by 1024 on each side, and the cell grids over them.
void AgentSetWorldBounds(const float rect[4]);

// Stops the position-check message from logging mismatches (the map's paths differ from the server's).
void AgentSuppressSyncLog();

// --- Frame step and clearing ---

// Advances the predicted world by `elapsedMs` of frame time, scaled by the rate control; may send
// the lag notices.
void AgentAdvance(uint32_t elapsedMs);

// Removes every agent of both worlds; with `process` set the removals are delivered and the
// agents deleted before it returns, else they wait for the next delivery.
void AgentClear(uint32_t process);

// --- Queries of the predicted world ---

// 1 when the agent exists in the predicted world and is not being removed; never asserts.
int AgentValidate(AgentId agent);
// The agents of both worlds, those being removed included: what a run must leave none of once
// the server has removed them.
uint32_t AgentGetLiveCount();

// 1 with the definition and the owner's data of an agent of the synchronized world, else 0 with both 0.
int AgentGetDef(AgentId agent, uint32_t* agentDef, void** data);

void AgentGetPoint(AgentPoint* out, AgentId agent);
void AgentGetPosition(Vec2* out, AgentId agent);
void AgentGetRotation(Vec2* out, AgentId agent);
void AgentGetVelocity(Vec2* out, AgentId agent);
uint32_t AgentGetTeamToken(AgentId agent);

// --- Commands on the predicted copy (the character client steering the controlled agent) ---

// Moves the agent toward `target` at `moveSpeed` (0.01..1) of its full speed, facing by `facing`
// (0..15); takes client control. `notifyValue` comes back with notification 4 or 5.
void AgentMoveToPoint(AgentId agent, const AgentPoint* target, float moveSpeed, uint32_t facing, uint32_t notifyValue);

// Turns the agent to `targetAngle` (-pi..pi, or +-infinity for an endless turn) at `rotationRate`
// rad/s (> 0, clamped into 0.0314..62.8); `notifyValue` comes back with notification 6 or 7.
void AgentRotateTo(AgentId agent, float targetAngle, float rotationRate, uint32_t notifyValue);

// Takes client control and sets the facing from `direction` and `facing` (0..15).
void AgentSetFacing(AgentId agent, const Vec2* direction, uint32_t facing);

void AgentStopMoving(AgentId agent, uint32_t notifyValue);
void AgentStopRotating(AgentId agent, uint32_t notifyValue);

// Gives the agent back to the server's tracks.
void AgentReleaseControl(AgentId agent);

// Resynchronises every predicted copy from its synchronized copy.
void AgentResyncAll();
