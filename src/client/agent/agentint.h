// The agent engine's inner layer: the agent record, the worlds, the cell maps, the notification
// queue and the tracks, shared by the engine's files.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/bitarray.h"
#include "client/agent/agent.h"

const uint32_t WORLD_SYNC = 0;
const uint32_t WORLD_ASYNC = 1;
const uint32_t AGENT_WORLDS = 2;

// Engine flag bits of an agent; the server's bits are 0 to 7 and bits 16 to 21 survive a flags message.
const uint32_t INTERNAL_FLAG_DESTROYING = 0x10000;
const uint32_t INTERNAL_FLAG_IN_WORLD = 0x20000;
const uint32_t INTERNAL_FLAG_DETOUR = 0x40000;
const uint32_t INTERNAL_FLAG_MOVEMENT_STALE = 0x80000;
const uint32_t AGENT_INTERNAL_FLAGS = 0x3F0000;

// The longest wait of an agent's timer, and of any duration the engine schedules.
const uint32_t AGENT_MAX_DELAY_MS = 536870911;

// The spacing radius of every definition.
const float AGENT_DEF_RADIUS = 56.0f;

const float AGENT_PI = 3.1415927f;
const float AGENT_TWO_PI = 6.2831854820251465f;

// --- Cell map ---

const float CELL_SIZE = 2048.0f;
const uint32_t LINKS = 2;
const uint32_t LINK_CONTACT = 0;
const uint32_t LINK_OBSERVER = 1;

// A rectangle of cells, half-open: columns x0..x1-1, rows y0..y1-1. Coordinates are 16-bit, so
// grids far beyond 262144 units keep their cells apart; a rectangle without cells is empty.
struct AgentCellRect {
    int16_t x0, y0, x1, y1;
};

bool AgentCellRectIsEmpty(const AgentCellRect& rect);
bool AgentCellRectEquals(const AgentCellRect& a, const AgentCellRect& b);

struct AgentCellMap {
    TArray<TBitArray> cells[LINKS];
    AgentCellRect m_dims = {0, 0, 0, 0};
};

// --- The agent ---

class CAgent : public AgentTimer {
public:
    explicit CAgent(AgentId id) : AgentTimer(id), agent(id) {}
    ~CAgent() override;

    void OnTimer(uint32_t time) override;

    bool IsMoving() const { return m_timeStopMovement != 0; }
    bool IsRotating() const { return m_timeStopRotation != 0; }
    bool IsInWorld() const { return (m_flags & INTERNAL_FLAG_IN_WORLD) != 0; }
    bool IsDestroying() const { return (m_flags & INTERNAL_FLAG_DESTROYING) != 0; }
    bool IsPredicted() const { return m_world == WORLD_ASYNC; }
    uint32_t GetWorld() const { return m_world; }

    AgentId agent;
    uint32_t agentDef = 0;
    uint32_t m_flags = 0;
    uint32_t m_world = WORLD_SYNC;
    uint32_t m_timeCellEvent = 0;
    uint32_t m_timeObstacleEvent = 0;
    uint32_t m_timeRadiusEvent = 0;
    uint32_t m_timeStopMovement = 0;
    uint32_t m_timeStopRotation = 0;
    uint32_t m_moveNotifyValue = 0;
    uint32_t m_rotateNotifyValue = 0;
    uint32_t m_timePoint = 0;
    float m_maxSpeed = 0;
    float m_moveSpeed = AGENT_MAX_MOVE_SPEED;
    uint32_t m_detourCount = 0;
    AgentPoint m_point = {};
    AgentPoint m_segmentPoint = {};
    AgentId m_targetAgent = 0;
    AgentPoint m_targetPoint = {};
    Vec2 m_velocity = {0, 0};
    float m_angle = 0;
    Vec2 m_facing = {1, 0};
    uint32_t m_facingMode = 0;
    float m_rotationRate = 0;
    float m_rotationTarget = 0;
    float m_boundingRadius = 0;
    uint32_t m_teamToken = 0;
    float m_teamRadius = 0;
    AgentCellRect m_cellRect[LINKS] = {};
};

// --- Notifications ---

struct AgentNotifyEntry {
    AgentNotifyFunc func;
    void* data;
};

struct AgentNotifyQueued {
    AgentNotifyFunc func;
    AgentNotify record;
};

struct AgentNotifyQueue {
    uint32_t current = 0;
    TArray<AgentNotifyEntry> registration{21};
    TArray<AgentNotifyQueued> queue[2] = {TArray<AgentNotifyQueued>(7), TArray<AgentNotifyQueued>(7)};
};

// --- Tracks ---

struct AgentHistoryNode {
    uint32_t time;
    AgentHistoryNode* older;
    AgentPoint point;
    Vec2 velocity;
    float maxSpeed;
    float moveSpeed;
    uint32_t facingMode;
};

const uint32_t AGENT_HISTORY_BLOCK_NODES = 256;

struct AgentHistoryBlock {
    AgentHistoryBlock* newer;  // toward the newest block; null for it
    AgentHistoryBlock* older;
    uint32_t count;
    AgentHistoryNode nodes[AGENT_HISTORY_BLOCK_NODES];
};

struct AgentTrackState {
    uint32_t clientControlled;
    AgentHistoryNode* history;
    AgentPoint endPoint;
    uint32_t endTime;
};

struct AgentTracks {
    uint32_t m_agentCount = 0;
    uint32_t rateRemainder = 0;
    AgentHistoryBlock* newestBlock = nullptr;
    AgentHistoryBlock* oldestBlock = nullptr;
    AgentId controlledAgent = 0;
    uint32_t previousMsSinceServerTime = 0;
    MsgConn* conn = nullptr;
    TArray<AgentTrackState> states{9};
};

// --- Worlds and the context ---

struct AgentWorld {
    TArray<CAgent*> agentArray{64};
    AgentCellMap cellMap;
    AgentTimerQueue timerQueue;
};

struct AgentDef {
    AgentClassFactoryFunc classFactoryFunc;
    float radius;
};

// The contact scans collect their agent sets locally: a scan can lead, through a stop and the
// tracks' resynchronisation, to scans of other agents before it ends.
struct AgentContext {
    AgentDef def[AGENT_MAX_DEF_COUNT] = {};
    AgentNotifyQueue notifyQueue;
    AgentWorld world[AGENT_WORLDS];
    float worldDims[4] = {0, 0, 0, 0};
    int32_t clockOffset = 0;
    uint32_t msSinceServerTime = 0;
    uint32_t suppressSyncLog = 0;
    AgentTracks tracks;
};

// The context of the current property context, made on first use.
AgentContext* IAgentContextGet();

// The copy of `agent` in `world`, null when there is none (ids beyond the array included).
CAgent* IAgentFind(uint32_t world, AgentId agent);

uint32_t IAgentWorldTime(uint32_t world);
// Whether time a is not before time b.
inline bool IAgentTimeNotBefore(uint32_t a, uint32_t b) {
    return int32_t(a - b) >= 0;
}

// Whether the point lies within the world's bounds (x0 <= x <= x1, y0 <= y <= y1); NaN does not.
bool IAgentPointInWorld(const Vec2& position);
void IAgentClampToWorld(Vec2* position);

// What a create message gives of a new agent, checked by its handler.
struct AgentCreate {
    AgentId agent;
    uint32_t ownerKey;
    uint32_t agentDef;
    uint32_t flags;
    AgentPoint point;
    Vec2 facing;
    uint32_t facingMode;
    float maxSpeed;
    float moveSpeed;
    float boundingRadius;
    uint32_t teamToken;
    float teamRadius;
    uint32_t timeStopMovement;
    uint32_t timeStopRotation;
    uint32_t timePoint;
    uint32_t detourCount;
    Vec2 velocity;
    AgentPoint targetPoint;
    AgentId targetAgent;
    AgentPoint segmentPoint;
};

// Creation, removal and deletion of one copy (agentworld.cpp).
CAgent* IAgentCreate(uint32_t world, const AgentCreate& create);
// Sets `world`'s clock to `time`; its timers and its agents' stored times keep their distance to it.
void IAgentWorldResetClock(uint32_t world, uint32_t time);
void IAgentRemove(CAgent* agent);
void IAgentDelete(CAgent* agent);

// Notifications (agentnotify.cpp).
void IAgentNotifyRegister(AgentId agent, AgentNotifyFunc func, void* data);
void IAgentNotifyUnregister(AgentId agent);
void IAgentNotifyPost(uint32_t code, const CAgent* target, const CAgent* other, uint32_t value);
void IAgentNotifyFlush();
const AgentNotifyEntry* IAgentNotifyEntry(AgentId agent);

// Cell map (agentcell.cpp).
void IAgentCellSetDims(AgentCellMap* map, const AgentCellRect& dims);
bool IAgentCellPointInside(const AgentCellMap& map, const AgentPoint& point);
AgentCellRect IAgentCellRectOf(const Vec2& position, float radius);
void IAgentCellCollect(const AgentCellMap& map, uint32_t link, AgentCellRect rect, TBitArray* out);
int IAgentCellRecompute(CAgent* agent, uint32_t time, const AgentPoint& point);
void IAgentCellRemoveAll(AgentCellMap* map, CAgent* agent);

// Facing and rotation (agentfacing.cpp).
void IAgentSetFacing(CAgent* agent, const Vec2& direction, uint32_t mode);
float IAgentCachedAngle(CAgent* agent);
float IAgentAngleAt(CAgent* agent, uint32_t time);
void IAgentFacingAt(Vec2* out, CAgent* agent, uint32_t time);
void IAgentRotateTo(CAgent* agent, float angle, float rate);
void IAgentStopRotating(CAgent* agent);
void IAgentRotationEnd(CAgent* agent, uint32_t time);
float IAgentWrapAngle(float delta);
// The slowest rotation rate: at it a turn of pi takes 100 s, well within the duration's range.
const float AGENT_MIN_ROTATION_RATE = 0.03141593f;
// A rotation rate within 0.0314..62.8 rad/s, which bounds every rotation at 100 s.
float IAgentClampRotationRate(float rate);

// Movement (agentmove.cpp).
// The whole milliseconds of a duration reckoned in single precision, floored; one beyond the range
// of the engine's floor waits the longest delay at most.
uint32_t IAgentDurationMs(float ms);
void IAgentExtrapolate(AgentPoint* out, const CAgent* agent, uint32_t time);
void IAgentPointAt(AgentPoint* out, const CAgent* agent, uint32_t time);
void IAgentSettle(CAgent* agent);
void IAgentStartSegment(CAgent* agent, const AgentPoint& end, bool detour, bool setFacing);
void IAgentStopAt(CAgent* agent, const AgentPoint& point);
void IAgentTeleport(CAgent* agent, const AgentPoint& point);
void IAgentMoveToPoint(CAgent* agent, const AgentPoint& target, AgentId targetAgent, uint32_t currentPlane);
void IAgentSetMovementParams(CAgent* agent, float moveSpeed, uint32_t facing);
void IAgentSetMaxSpeed(CAgent* agent, float maxSpeed);
void IAgentSetFlags(CAgent* agent, uint32_t flags);
void IAgentStopMoving(CAgent* agent);
void IAgentReschedule(CAgent* agent, uint32_t time);

// Obstacles and contacts (agentcontact.cpp).
float IAgentCombinedRadius(const CAgent* a, const CAgent* b);
float IAgentTimeToContact(float d, float v, float c, float r);
int IAgentClearMove(CAgent* agent, const AgentPoint& from, const AgentPoint& to);
int IAgentObstacleCheck(CAgent* agent, uint32_t time, const AgentPoint& point);
int IAgentContactCheck(CAgent* agent, uint32_t time, const AgentPoint& point, bool recalculate, bool force);
void IAgentObserverUpdate(CAgent* agent, uint32_t time, const AgentPoint& point, bool recalculate, bool force);

// Tracks (agenttrack.cpp).
void IAgentTracksAdd(AgentId agent);
void IAgentTracksRemove(AgentId agent);
void IAgentTracksTakeControl(AgentId agent);
void IAgentTracksReleaseControl(AgentId agent);
bool IAgentTracksIsControlled(AgentId agent);
void IAgentTracksMovementChanged(CAgent* agent);
void IAgentTracksUpdate();
void IAgentTracksResyncAll();
void IAgentTracksFree(AgentTracks* tracks);

// `time`, or 1 for 0: a time that marks something as set.
uint32_t IAgentNonZeroTime(uint32_t time);

// A track point that is no point: the position of an empty track.
const AgentPoint AGENT_INVALID_POINT = {{HUGE_VALF, HUGE_VALF}, 0, 0};
