// Tracks and prediction (agentint.h): every movement change of a synchronized copy is recorded
// as time-stamped history, and once a frame each predicted copy is set back onto its track when it
// strays. The player's own agent goes the other way: its predicted copy is recorded, and a server
// movement that does not fit that record resynchronises every predicted copy.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/agent/agentint.h"
#include "client/agent/agentmap.h"

namespace {

// History blocks are reused whole once their newest node is this old.
const uint32_t HISTORY_REUSE_MS = 5001;
// A node is extended instead of a new one taken within this time.
const uint32_t HISTORY_EXTEND_MS = 2500;
// A standing track gets a keep-alive node when its newest is older than this.
const uint32_t HISTORY_KEEPALIVE_MS = 3333;
// How far in time a prediction looks from the predicted clock.
const int32_t TOLERANCE_TIME = 250;
// The distance off its track beyond which a predicted copy is put back on it.
const float TRACK_TOLERANCE = 25.0f;
// How near the player's recorded track the server's point must lie, both in a straight line and by
// path distance, to count as a match.
const float PLAYER_MATCH_DISTANCE = 100.0f;
// When no part of the track matches, the two copies may still be this far apart, provided a path
// joins them.
const float PLAYER_PATH_DISTANCE = 300.0f;

AgentTracks& Tracks() {
    return IAgentContextGet()->tracks;
}

// Answers null for an agent beyond the array. The pointer leads into the array's storage, so it
// should not be kept across IAgentTracksAdd, which can grow the array.
AgentTrackState* StateOf(AgentId agent) {
    AgentTracks& tracks = Tracks();
    return agent < tracks.states.Count() ? &tracks.states[agent] : nullptr;
}

// The comparison is exact, without tolerance: it asks whether a stored point is the same one, not
// whether two points are near each other.
bool SamePosition(const Vec2& a, const Vec2& b) {
    return a.x == b.x && a.y == b.y;
}

bool IsZero(const Vec2& v) {
    return v.x == 0 && v.y == 0;
}

float DistanceSq(const Vec2& a, const Vec2& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool InBlock(const AgentHistoryBlock* block, const AgentHistoryNode* node) {
    return node >= block->nodes && node < block->nodes + AGENT_HISTORY_BLOCK_NODES;
}

// Cuts every link into `block` before it is reused.
void ForgetBlock(AgentHistoryBlock* block) {
    AgentTracks& tracks = Tracks();
    // Agents share the blocks, so a node of one block can continue in another. A link left
    // standing would lead into nodes that are about to be filled for a different agent.
    for (AgentHistoryBlock* b = tracks.newestBlock; b; b = b->older) {
        for (uint32_t i = 0; i < b->count; ++i) {
            if (b->nodes[i].older && InBlock(block, b->nodes[i].older))
                b->nodes[i].older = nullptr;
        }
    }
    for (AgentTrackState& state : tracks.states) {
        if (state.history && InBlock(block, state.history))
            state.history = nullptr;
    }
}

void UnlinkBlock(AgentHistoryBlock* block) {
    AgentTracks& tracks = Tracks();
    // A block without a newer neighbour is the list's newest and one without an older neighbour
    // its oldest, so the list's ends move instead. The block's own links stay stale until
    // PushNewest overwrites them.
    if (block->newer)
        block->newer->older = block->older;
    else
        tracks.newestBlock = block->older;
    if (block->older)
        block->older->newer = block->newer;
    else
        tracks.oldestBlock = block->newer;
}

void PushNewest(AgentHistoryBlock* block) {
    AgentTracks& tracks = Tracks();
    block->newer = nullptr;
    block->older = tracks.newestBlock;
    block->count = 0;
    if (tracks.newestBlock)
        tracks.newestBlock->newer = block;
    tracks.newestBlock = block;
    if (!tracks.oldestBlock)
        tracks.oldestBlock = block;
}

AgentHistoryNode* NewNode(uint32_t time) {
    AgentTracks& tracks = Tracks();
    AgentHistoryBlock* newest = tracks.newestBlock;
    if (!newest || newest->count >= AGENT_HISTORY_BLOCK_NODES) {
        AgentHistoryBlock* oldest = tracks.oldestBlock;
        // Blocks fill in order, so the last node used stands for the age of the whole block. With
        // its last node at 1000, the oldest block is reused from 6001 on; before that a new block
        // is allocated, and the list grows.
        bool reuse = oldest && (!oldest->count || time - oldest->nodes[oldest->count - 1].time >= HISTORY_REUSE_MS);
        if (reuse) {
            // The links must be cut while the block is still in the list and its count is intact,
            // since ForgetBlock walks by both; PushNewest then sets the count to 0.
            ForgetBlock(oldest);
            UnlinkBlock(oldest);
            PushNewest(oldest);
        } else {
            PushNewest(MemNewObject<AgentHistoryBlock>(__FILE__, __LINE__));
        }
        newest = tracks.newestBlock;
    }
    // Only the time and the link are set here. A reused node still holds its former point and
    // movement values until the caller writes them.
    AgentHistoryNode* node = &newest->nodes[newest->count++];
    node->time = time;
    node->older = nullptr;
    return node;
}

void Record(AgentTrackState* state, CAgent* copy) {
    if (!AgentPointIsValid(copy->m_point))
        return;
    uint32_t t = IAgentWorldTime(copy->m_world);
    AgentPoint cur;
    IAgentPointAt(&cur, copy, t);
    // The track's open end is where the current segment leads and when it gets there; for a
    // standing copy it is the present point and time.
    AgentPoint end = copy->IsMoving() ? copy->m_segmentPoint : cur;
    uint32_t endTime = copy->IsMoving() ? copy->m_timeStopMovement : t;
    const AgentHistoryNode* h = state->history;
    bool unchanged = h && int32_t(t - h->time) <= int32_t(HISTORY_EXTEND_MS) && SamePosition(end.position, state->endPoint.position) &&
                     end.plane == state->endPoint.plane && SamePosition(copy->m_velocity, h->velocity) &&
                     copy->m_maxSpeed == h->maxSpeed && copy->m_moveSpeed == h->moveSpeed &&
                     copy->m_facingMode == h->facingMode;
    // An unchanged standing copy only has its end time moved forward. With a node at 1000, a call
    // at 3000 adds nothing and sets the end to 3000; at 3501 the node is 2501 ms old and a new one
    // is taken.
    if (unchanged) {
        if (!copy->IsMoving()) {
            state->endPoint = end;
            state->endTime = endTime;
        }
        return;
    }
    state->endPoint = end;
    state->endTime = endTime;
    AgentHistoryNode* node = NewNode(t);
    node->point = cur;
    node->velocity = copy->m_velocity;
    node->maxSpeed = copy->m_maxSpeed;
    node->moveSpeed = copy->m_moveSpeed;
    node->facingMode = copy->m_facingMode;
    // Taking the node may have reused the block of the state's newest node.
    node->older = state->history;
    state->history = node;
}

AgentPoint PointOnNode(const AgentHistoryNode* node, uint32_t time, const AgentPoint& newer, uint32_t newerTime) {
    ASSERT_MSG(int32_t(time - node->time) >= 0, "(int)(time - history.time) >= 0");
    ASSERT_MSG(!newerTime || int32_t(newerTime - time) >= 0, "!nextTime || ((int)(nextTime - time) >= 0)");
    // The exact end point is returned instead of a computed one, which keeps rounding out of it
    // and gives the end's plane rather than the start's. A newerTime of 0 means that the end has
    // no known time.
    if (newerTime && time == newerTime)
        return newer;
    float dt = float(time - node->time);
    // Velocity is in units per second and dt in milliseconds: 200 units per second over 500 ms
    // moves the point 100 units.
    AgentPoint point = {{node->point.position.x + node->velocity.x * 0.001f * dt,
                         node->point.position.y + node->velocity.y * 0.001f * dt},
                        node->point.plane,
                        0};
    // Rounding may carry a walk that ends on the world's border a little beyond it.
    IAgentClampToWorld(&point.position);
    return point;
}

// `trackPoint` is where the copy should be now and `target` where it should be heading, invalid
// when it should stand. `node` is null when the track has already ended; whenever `target` is
// valid, `node` is set.
struct Prediction {
    const AgentHistoryNode* node;
    AgentPoint trackPoint;
    AgentPoint target;
};

Prediction Predict(AgentTrackState* state, uint32_t t, const AgentPoint& cur, const Vec2& vel) {
    ASSERT_MSG(state->history, "historyState->history");
    Prediction result = {nullptr, AGENT_INVALID_POINT, AGENT_INVALID_POINT};
    // The track ended more than 250 ms ago, so its end is the answer whatever the copy does. With
    // an end time of 1000 this applies from 1251 on.
    if (int32_t(t - state->endTime) > TOLERANCE_TIME) {
        result.trackPoint = AgentPointIsValid(state->endPoint) ? state->endPoint : state->history->point;
        return result;
    }
    AgentPoint newer = state->endPoint;
    uint32_t newerTime = state->endTime;
    AgentHistoryNode* n = state->history;
    // Nodes that begin more than 250 ms after `t` are passed over. `newer` and `newerTime` follow
    // one step behind, because a node's segment ends where the next newer node begins. If even the
    // oldest node lies that far ahead, its start point is used without a target.
    while (int32_t(n->time - t) > TOLERANCE_TIME) {
        if (!n->older) {
            result.node = n;
            result.trackPoint = n->point;
            return result;
        }
        newer = n->point;
        newerTime = n->time;
        n = n->older;
    }
    const float NO_MATCH = TRACK_TOLERANCE * TRACK_TOLERANCE;
    float best = NO_MATCH;
    AgentHistoryNode* chosen = nullptr;
    for (;;) {
        // `t` is clamped into the segment, which gives the segment's moment nearest to `t`.
        uint32_t compareTime = t;
        if (int32_t(t - n->time) < 0)
            compareTime = n->time;
        else if (newerTime && int32_t(t - newerTime) > 0)
            compareTime = newerTime;
        ASSERT_MSG(std::abs(int32_t(compareTime - t)) <= TOLERANCE_TIME,
                   "MathAbs((int)(nearestTime - compareTime)) <= TOLERANCE_TIME");
        // This is the fallback by time alone, kept while no segment has come within 25 units of
        // the copy. The first segment is taken in any case; an older one replaces it only if it
        // does not end before `t`.
        if (best == NO_MATCH && (!chosen || int32_t(compareTime - t) >= 0)) {
            chosen = n;
            result.trackPoint =
                AgentPointIsValid(newer) ? PointOnNode(n, compareTime, newer, newerTime) : n->point;
            result.target = IsZero(n->velocity) ? AGENT_INVALID_POINT : newer;
        }
        if (IsZero(n->velocity)) {
            float d = DistanceSq(cur.position, n->point.position);
            if (d <= best) {
                best = d;
                chosen = n;
                result.trackPoint = n->point;
                result.target = AGENT_INVALID_POINT;
            }
        } else if (AgentPointIsValid(newer)) {
            ASSERT_MSG(newerTime, "checkNextTime");
            float s = 0;
            if (DistanceSq(n->point.position, newer.position) >= 1.0f)
                MathSegmentDistSqParam2(cur.position, n->point.position, newer.position, &s);
            // The projection `s` tells when the track passes the copy. For a segment from t - 100
            // to t + 900 and s = 0.5 this gives +400, cut to +250, so the copy is compared with
            // the point 35% along the segment.
            int32_t offset = int32_t(n->time - t) + int32_t(std::lround(float(newerTime - n->time) * s));
            offset = std::max(-TOLERANCE_TIME, std::min(TOLERANCE_TIME, offset));
            uint32_t tp = t + uint32_t(offset);
            // After the cut the moment may lie outside this segment; PointOnNode would assert on
            // it, so the segment is left out.
            if (int32_t(tp - n->time) >= 0 && int32_t(newerTime - tp) >= 0) {
                AgentPoint p = PointOnNode(n, tp, newer, newerTime);
                float d = DistanceSq(cur.position, p.position);
                if (d <= best) {
                    best = d;
                    chosen = n;
                    result.trackPoint = p;
                    result.target = newer;
                }
            }
        }
        // A standing copy is content with the first match, while a moving one compares every
        // segment in reach. An older segment ends at n->time, so once that lies more than 250 ms
        // back, going on would break the assertion on compareTime.
        if ((IsZero(vel) && best != NO_MATCH) || int32_t(t - n->time) > TOLERANCE_TIME || !n->older)
            break;
        newer = n->point;
        newerTime = n->time;
        n = n->older;
    }
    ASSERT_MSG(chosen, "returnedSegment");
    // Everything before the chosen segment is dropped, so a later prediction cannot put the copy
    // back on a stretch it has passed. The dropped nodes stay in their blocks until those are
    // reused.
    chosen->older = nullptr;
    result.node = chosen;
    return result;
}

// Whether the server's movement of the player's agent S fits the track its predicted copy left.
bool CheckPlayer(AgentTrackState* state, CAgent* sync) {
    ASSERT_MSG(state->clientControlled, "state->clientControlled");
    ASSERT_MSG(sync->GetWorld() == WORLD_SYNC, "source.GetWorld() == WORLD_SYNC");
    // These two cases are accepted without comparison and leave the history as it is.
    if ((sync->IsMoving() && sync->m_facingMode == 9) || !AgentPointIsValid(sync->m_point))
        return true;
    const AgentPoint& q = sync->m_point;
    AgentPoint newer = state->endPoint;
    AgentHistoryNode* oldestMatch = nullptr;
    // The whole track is searched from newest to oldest, each segment running from n->point to
    // `newer`. The server may confirm a place the player left some time ago, so age does not
    // matter here.
    for (AgentHistoryNode* n = state->history; n; newer = n->point, n = n->older) {
        if (!AgentPointIsValid(newer))
            continue;
        AgentPoint nearest = newer;
        float distSq;
        if (SamePosition(n->point.position, newer.position)) {
            distSq = DistanceSq(q.position, newer.position);
        } else {
            float s = 0;
            distSq = MathSegmentDistSqParam2(q.position, n->point.position, newer.position, &s);
            // From 0.99 on, the segment's end itself serves as the nearest point. Below that it is
            // interpolated: s = 0.25 between x = 0 and x = 400 gives x = 100, with the plane still
            // taken from `newer`.
            if (s < 0.99f) {
                nearest.position.x = n->point.position.x + (newer.position.x - n->point.position.x) * s;
                nearest.position.y = n->point.position.y + (newer.position.y - n->point.position.y) * s;
            }
        }
        // The cheap straight-line test comes first and spares the path query for distant segments.
        // The path test then rejects points that are close in a line but not by path.
        if (distSq < PLAYER_MATCH_DISTANCE * PLAYER_MATCH_DISTANCE &&
            AgentMapPathDistance(q, nearest, PLAYER_MATCH_DISTANCE, false) <= PLAYER_MATCH_DISTANCE)
            oldestMatch = n;
    }
    // Later matches overwrite earlier ones, so this is the oldest. History before it is cut off,
    // while all newer movement stays available for the server's next messages.
    if (oldestMatch) {
        oldestMatch->older = nullptr;
        return true;
    }
    CAgent* async = IAgentFind(WORLD_ASYNC, sync->agent);
    ASSERT_MSG(async, "asyncPtr");
    AgentPoint pS, pA;
    IAgentPointAt(&pS, sync, IAgentWorldTime(WORLD_SYNC));
    IAgentPointAt(&pA, async, IAgentWorldTime(WORLD_ASYNC));
    // Off the track, the copies' current positions decide, each taken at its own world's clock.
    // Beyond 300 units no path is sought.
    if (DistanceSq(pS.position, pA.position) > PLAYER_PATH_DISTANCE * PLAYER_PATH_DISTANCE)
        return false;
    AgentPoint path[AGENT_MAP_MAX_PATH_POINTS];
    uint32_t count = 0;
    AgentMapFindPathToPoint(pS, pA, PLAYER_PATH_DISTANCE, AGENT_MAP_MAX_PATH_POINTS, &count, path);
    return count && IAgentClearMove(sync, pS, path[0]);
}

void Resync(CAgent* async, CAgent* sync, bool facing) {
    uint32_t tS = IAgentWorldTime(WORLD_SYNC);
    uint32_t tA = IAgentWorldTime(WORLD_ASYNC);
    if (async->IsMoving())
        IAgentStopMoving(async);
    AgentPoint p;
    // The server copy's position is taken at the predicted clock, not at its own, since that is
    // the time the predicted copy lives in.
    IAgentPointAt(&p, sync, tA);
    ASSERT_MSG(AgentPointIsValid(p), "syncPoint.position != AGENT_INVALID_POSITION");
    IAgentTeleport(async, p);
    bool ahead = IAgentTimeNotBefore(tA, tS);
    // The movement is taken over only if it is still running at the predicted clock; otherwise the
    // copy stays standing where it was put.
    if (sync->IsMoving() && ahead && IAgentTimeNotBefore(sync->m_timeStopMovement, tA)) {
        IAgentSetMovementParams(async, sync->m_moveSpeed, sync->m_facingMode);
        IAgentMoveToPoint(async, sync->m_targetPoint, sync->m_targetAgent, UINT32_MAX);
    }
    if (!facing)
        return;
    if (async->IsMoving() && async->IsInWorld()) {
        // The notification goes out before the reset, because it carries the value that the next
        // line clears.
        IAgentNotifyPost(NOTIFY_ROTATE_STOPPED, async, nullptr, async->m_rotateNotifyValue);
        async->m_rotateNotifyValue = 0;
        IAgentSettle(async);
        async->m_rotationRate = 0;
        async->m_rotationTarget = 0;
        async->m_timeStopRotation = 0;
    }
    bool rotationEnded = sync->IsRotating() && int32_t(sync->m_timeStopRotation - tA) < 0;
    // A rotation that ended before the predicted clock is read at its stop time, so the angle is
    // not carried past its end. One that is still running is read at tA and restarted below with
    // the same target and rate.
    float angle = IAgentAngleAt(sync, rotationEnded ? sync->m_timeStopRotation : tA);
    async->m_angle = angle;
    async->m_facing = {std::cos(angle), std::sin(angle)};
    if (sync->IsRotating() && ahead && IAgentTimeNotBefore(sync->m_timeStopRotation, tA))
        IAgentRotateTo(async, sync->m_rotationTarget, sync->m_rotationRate);
}

}  // namespace

void IAgentTracksAdd(AgentId agent) {
    AgentTracks& tracks = Tracks();
    if (tracks.states.Count() <= agent) {
        uint32_t old = tracks.states.Count();
        tracks.states.SetCount(agent + 1);
        // An all-zero state means no history and no client control, which is what the new entries,
        // including those of skipped ids, must start with.
        tracks.states.ZeroRange(old, agent + 1 - old);
    }
    ++tracks.m_agentCount;
    if (agent == tracks.controlledAgent)
        tracks.controlledAgent = 0;
}

void IAgentTracksRemove(AgentId agent) {
    AgentTracks& tracks = Tracks();
    if (AgentTrackState* state = StateOf(agent))
        *state = {};
    ASSERT_MSG(tracks.m_agentCount, "m_agentCount");
    // The last agent to go takes the shared history with it, and the clock and control values
    // return to their start.
    if (--tracks.m_agentCount)
        return;
    tracks.rateRemainder = 0;
    tracks.controlledAgent = 0;
    tracks.previousMsSinceServerTime = 0;
    IAgentTracksFree(&tracks);
}

void IAgentTracksFree(AgentTracks* tracks) {
    while (AgentHistoryBlock* block = tracks->newestBlock) {
        // The next block is taken out before this one is deleted. The states are cleared too, as
        // their history pointers lead into the freed blocks.
        tracks->newestBlock = block->older;
        MemDeleteObject(block);
    }
    tracks->oldestBlock = nullptr;
    tracks->states.Clear();
}

void IAgentTracksTakeControl(AgentId agent) {
    AgentTrackState* state = StateOf(agent);
    ASSERT(state);
    // A repeated call must not clear the history, which by then is the predicted copy's own
    // record.
    if (state->clientControlled)
        return;
    Tracks().controlledAgent = agent;
    state->clientControlled = 1;
    // The nodes so far came from the server's copy; from now on the predicted copy is recorded,
    // and the two must not mix in one track.
    state->history = nullptr;
}

void IAgentTracksReleaseControl(AgentId agent) {
    AgentTrackState* state = StateOf(agent);
    if (!state || !state->clientControlled)
        return;
    // controlledAgent is left set, so IAgentTracksIsControlled still answers true for this agent
    // and IAgentTracksResyncAll can leave its facing alone.
    state->clientControlled = 0;
    state->history = nullptr;
}

bool IAgentTracksIsControlled(AgentId agent) {
    AgentTrackState* state = StateOf(agent);
    return (state && state->clientControlled) || agent == Tracks().controlledAgent;
}

// Without client control the server's copy is recorded and changes of the predicted one are
// ignored. Under client control the predicted copy is recorded and the server's is only checked
// against it.
void IAgentTracksMovementChanged(CAgent* copy) {
    AgentTrackState* state = StateOf(copy->agent);
    if (!state)
        return;
    if (!state->clientControlled) {
        if (!copy->IsPredicted())
            Record(state, copy);
        return;
    }
    if (copy->IsPredicted()) {
        Record(state, copy);
        return;
    }
    if (CheckPlayer(state, copy))
        return;
    // Releasing clears the player's record first, so the server's movement starts a fresh track.
    // It must be recorded before the resynchronisation, which moves the predicted copies.
    IAgentTracksReleaseControl(copy->agent);
    Record(state, copy);
    IAgentTracksResyncAll();
}

void IAgentTracksUpdate() {
    AgentTracks& tracks = Tracks();
    uint32_t tA = IAgentWorldTime(WORLD_ASYNC);
    for (AgentId id = 1; id < tracks.states.Count(); ++id) {
        AgentTrackState* state = &tracks.states[id];
        if (!state->history)
            continue;
        CAgent* async = IAgentFind(WORLD_ASYNC, id);
        if (!async || async->IsDestroying())
            continue;
        if (!state->clientControlled) {
            AgentPoint cur;
            IAgentPointAt(&cur, async, tA);
            Prediction prediction = Predict(state, tA, cur, async->m_velocity);
            ASSERT_MSG(AgentPointIsValid(prediction.trackPoint), "historyPoint.position != AGENT_INVALID_POSITION");
            bool hasTarget = AgentPointIsValid(prediction.target);
            // The distance is measured by path, so a copy that is near its track in a straight
            // line but far from it by path is also put back.
            float d = AgentMapPathDistance(prediction.trackPoint, cur, TRACK_TOLERANCE, false);
            bool retarget;
            if (d > TRACK_TOLERANCE) {
                IAgentTeleport(async, prediction.trackPoint);
                retarget = hasTarget && !SamePosition(prediction.target.position, prediction.trackPoint.position);
            } else {
                // A copy that is close enough keeps its own position. It gets a new order only if
                // it has not arrived and is not already heading for that target.
                retarget = hasTarget && !SamePosition(prediction.target.position, cur.position) &&
                           !SamePosition(prediction.target.position, async->m_targetPoint.position);
            }
            if (retarget) {
                IAgentSetMovementParams(async, prediction.node->moveSpeed, prediction.node->facingMode);
                IAgentMoveToPoint(async, prediction.target, 0, UINT32_MAX);
            }
            // The state is indexed anew, so nothing below relies on a pointer taken before the
            // movement calls.
            state = &tracks.states[id];
        }
        // Without a fresh node, a long-standing agent's only node would age until its block is
        // reused; its history would then be null, and this loop would skip the agent.
        if (state->history && int32_t(tA - state->history->time) > int32_t(HISTORY_KEEPALIVE_MS)) {
            CAgent* copy = IAgentFind(state->clientControlled ? WORLD_ASYNC : WORLD_SYNC, id);
            ASSERT_MSG(copy, state->clientControlled ? "asyncPtr" : "syncPtr");
            Record(state, copy);
        }
    }
}

void IAgentTracksResyncAll() {
    AgentTracks& tracks = Tracks();
    TArray<CAgent*>& asyncAgents = IAgentContextGet()->world[WORLD_ASYNC].agentArray;
    for (AgentId id = 1; id < asyncAgents.Count(); ++id) {
        CAgent* async = asyncAgents[id];
        if (!async || async->IsDestroying())
            continue;
        // Control is released before Resync, so the changes made to the predicted copy are not
        // recorded as the player's own. For an agent already released this does nothing, and a
        // track just recorded from the server survives.
        IAgentTracksReleaseControl(id);
        CAgent* sync = IAgentFind(WORLD_SYNC, id);
        ASSERT_MSG(sync, "syncPtr");
        // The controlled agent is put back in position and movement but keeps the facing the
        // player gave it.
        Resync(async, sync, id != tracks.controlledAgent);
    }
}
