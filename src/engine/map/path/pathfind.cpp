// Implements PathFind of path.h: a best-first search over trapezoids and portals, whose chain of
// crossed edges is pulled tight into corner points by a funnel.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/event/event.h"
#include "engine/map/path/path.h"
#include "engine/map/path/pathint.h"

namespace {

// These weights place a crossing when the line toward the goal does not give one: 0.9 of the point
// nearest P plus 0.1 of the point nearest the goal.
const float NEAR_WEIGHT = 0.9f;
const float FAR_WEIGHT = 0.100000024f;
// Used twice in PathCrossTolerant: against the raw cross product, and against that of the unit
// vectors, where 0.01 is the sine of roughly 0.57 degrees.
const float CROSS_TOLERANCE = 0.01f;
const float CROSS_SLACK = 0.01f;
const float IN_BAND_BONUS = 0.01f;
// Counts passes of BuildPath's loop, not nodes: each corner can send the walk back to an earlier
// node, so one node may be passed several times.
const uint32_t MAX_BUILD_STEPS = 3000;

using OpenList = TPriQueue<PathNode>;

struct Search {
    PathData* path;
    OpenList* open;
    PathPosition goal;  // located
    // A strict limit on g, the distance walked so far. The estimate to the goal does not count
    // against it.
    float maxCost;
};

Vec2 Sub(const Vec2& a, const Vec2& b) {
    return {a.x - b.x, a.y - b.y};
}

Vec2 PointOf(const PathPosition& p) {
    return {p.x, p.y};
}

bool IsZero(const Vec2& v) {
    return v.x == 0 && v.y == 0;
}

// The cross product of a and b, 0 when they are nearly parallel by direction: small vectors are
// judged by their unit forms.
float PathCrossTolerant(const Vec2& a, const Vec2& b) {
    float c = PathVec2Cross(a, b);
    // The zero test must come before the divisions by length below.
    if (IsZero(a) || IsZero(b) || std::fabs(c) < CROSS_TOLERANCE)
        return 0;
    // From 1 upward the angle is not checked. Below that it is: (10, 0) and (10, 0.05) give 0.5,
    // but their unit forms give about 0.005, so the result is 0.
    if (std::fabs(c) >= 1)
        return c;
    float la = std::sqrt(PathVec2Dot(a, a));
    float lb = std::sqrt(PathVec2Dot(b, b));
    if (std::fabs(PathVec2Cross({a.x / la, a.y / la}, {b.x / lb, b.y / lb})) < CROSS_TOLERANCE)
        return 0;
    return c;
}

// Returns the slot itself, so PathSearchPush can fill it and Cleanup can null it. A trapezoid has
// at most one node per search.
PathNode*& NodeOf(PathData* path, const PathTrapezoid* trapezoid) {
    return path->nodeOfTrapezoid[trapezoid->index];
}

bool Open(PathData* path, const PathTrapezoid* trapezoid) {
    PathNode* node = NodeOf(path, trapezoid);
    return !node || !node->closed;
}

// Enters a trapezoid or improves its entry. Callers check Open first, because this clears the
// closed mark without looking at it.
void PathSearchPush(Search* s, PathNode* parent, const PathPosition& position, float g, float f) {
    PathNode*& slot = NodeOf(s->path, position.trapezoid);
    PathNode* node = slot;
    if (!node) {
        node = s->path->nodePool.Count() ? s->path->nodePool.Pop() : MemNewObject<PathNode>(__FILE__, __LINE__);
        node->link.m_priority = 0;
        slot = node;
        // Recorded once, when the node takes its slot, so that Cleanup can find it whether it is
        // still queued or already closed.
        s->path->nodes.Add(node);
    } else {
        // Priorities are negated costs. With f = 12 queued at -12, a new f of 15 gives -15 and is
        // ignored, while 10 gives -10 and replaces the entry; an equal f replaces it too.
        if (-f < node->link.m_priority)
            return;
        // The node leaves the queue before its priority changes, since the queue orders its
        // members by that key.
        if (node->link.IsLinked())
            s->open->Remove(node);
    }
    node->closed = 0;
    node->g = g;
    node->link.m_priority = -f;
    node->parent = parent;
    node->position = position;
    s->open->Add(node);
}

// The estimate from a trapezoid to the goal: the nearer of its upper and lower edges.
float Estimate(const Vec2& goal, const PathTrapezoid& u) {
    // The goal's x is clamped to each edge. For a goal at (5, 10) and an upper edge from x 0 to 8
    // at y 4, the nearest point is (5, 4), 6 away.
    Vec2 lower = {std::fmax(u.xLeftBottom, std::fmin(goal.x, u.xRightBottom)), u.yBottom};
    Vec2 upper = {std::fmax(u.xLeftTop, std::fmin(goal.x, u.xRightTop)), u.yTop};
    Vec2 dl = Sub(goal, lower);
    Vec2 du = Sub(goal, upper);
    float h = std::fmin(MathSqrt(PathVec2Dot(dl, dl)), MathSqrt(PathVec2Dot(du, du)));
    // Favours trapezoids level with the goal by a hair. With the goal right on an edge the
    // estimate becomes -0.01, so it is not always positive.
    if (u.yBottom <= goal.y && goal.y <= u.yTop)
        h -= IN_BAND_BONUS;
    return h;
}

void PathSearchRelax(Search* s, PathNode* n, const PathPosition& crossing) {
    Vec2 step = Sub(PointOf(n->position), PointOf(crossing));
    // The cost is the straight distance between successive entry points, so g depends on where
    // each edge was crossed, not only on which trapezoids were visited.
    float g = n->g + MathSqrt(PathVec2Dot(step, step));
    if (g < s->maxCost)
        PathSearchPush(s, n, crossing, g, g + Estimate(PointOf(s->goal), *crossing.trapezoid));
}

float Clamp(float x, float lo, float hi) {
    return std::fmin(std::fmax(x, lo), hi);
}

// Where the way from P toward the goal crosses the level y between lo and hi.
float PathEdgeCrossing(const Vec2& p, const Vec2& goal, float y, float lo, float hi) {
    // Level travel has no crossing with a horizontal edge, so t is set to -1, which also avoids
    // dividing by zero.
    float t = p.y == goal.y ? -1.0f : (y - p.y) * MathRecipFast(goal.y - p.y);
    // From (0, 0) toward (10, 20), level 5 gives t = 0.25 and x = 2.5; an edge from 3 to 8 moves
    // that to 3.
    if (t >= 0)
        return Clamp(p.x + t * (goal.x - p.x), lo, hi);
    // The edge lies behind the heading, so the way must bend. With P at x 0, the goal at x 10 and
    // an edge from 2 to 8, the result is about 0.9 * 2 + 0.1 * 8 = 2.6.
    return NEAR_WEIGHT * Clamp(p.x, lo, hi) + Clamp(goal.x, lo, hi) * FAR_WEIGHT;
}

void ExpandLevel(Search* s, PathNode* n, PathTrapezoid* u, bool above) {
    const PathTrapezoid& t = *n->position.trapezoid;
    // The passage is only the part shared by T's edge and U's facing edge, so lo is the larger
    // left end and hi the smaller right end.
    float lo = above ? std::fmax(t.xLeftTop, u->xLeftBottom) : std::fmax(t.xLeftBottom, u->xLeftTop);
    float hi = above ? std::fmin(t.xRightTop, u->xRightBottom) : std::fmin(t.xRightBottom, u->xRightTop);
    float y = above ? u->yBottom : u->yTop;
    float x = PathEdgeCrossing(PointOf(n->position), PointOf(s->goal), y, lo, hi);
    PathSearchRelax(s, n, {x, y, n->position.map, u});
}

// The shared part of T's side and U's facing side through a portal, upper end first.
void PortalOverlap(const PathTrapezoid& t, const PathTrapezoid& u, bool right, Vec2* upper, Vec2* lower) {
    *upper = u.yTop <= t.yTop ? Vec2{right ? u.xLeftTop : u.xRightTop, u.yTop}
                              : Vec2{right ? t.xRightTop : t.xLeftTop, t.yTop};
    *lower = t.yBottom <= u.yBottom ? Vec2{right ? u.xLeftBottom : u.xRightBottom, u.yBottom}
                                    : Vec2{right ? t.xRightBottom : t.xLeftBottom, t.yBottom};
}

Vec2 PathPortalCrossing(const Vec2& p, const Vec2& goal, const Vec2& a, const Vec2& b) {
    Vec2 d = Sub(b, a);
    float s, u;
    // The parameter s runs along the portal from a (0) to b (1). A hit beyond b is held at b; one
    // before a, or no hit, goes on to the projections.
    if (MathIntersectLines2(a, d, p, Sub(goal, p), &s, &u) && s >= 0) {
        s = std::fmin(s, 1.0f);
        return {a.x + s * d.x, a.y + s * d.y};
    }
    // Projects both points onto the portal. With a = (0, 10), b = (0, 0), P = (3, 8) and the goal
    // (9, -5), the line meets at s = -0.45; the projections are 0.2 and 1, so s = 0.28 and y =
    // 7.2.
    float recip = MathRecipFast(PathVec2Dot(d, d));
    float sa = Clamp(PathVec2Dot(Sub(p, a), d) * recip, 0, 1);
    float sb = Clamp(PathVec2Dot(Sub(goal, a), d) * recip, 0, 1);
    s = NEAR_WEIGHT * sa + (1 - NEAR_WEIGHT) * sb;
    return {a.x + s * d.x, a.y + s * d.y};
}

void ExpandPortal(Search* s, PathNode* n, uint16_t index, bool right) {
    PathData* path = s->path;
    const PathMap& map = path->staticData->map[n->position.map];
    ASSERT_MSG(index < map.portalCount, "index < pathMap.portalCount");
    const PathPortal& portal = map.portals[index];
    if (portal.flags & PATH_PORTAL_NO_SEARCH)
        return;
    ASSERT_MSG(portal.otherMap < path->mapFlags.Count(), "index < m_count");
    // A portal leads nowhere while its other map is disabled or it has no pair. The flags are read
    // on each search, so disabling a map needs no change to the static data.
    if ((path->mapFlags[portal.otherMap] & PATH_MAP_DISABLED) || !portal.pair)
        return;
    const PathPortal& pair = *portal.pair;
    const PathTrapezoid& t = *n->position.trapezoid;
    // The pair lists trapezoids along the whole portal, so each must be tested for sharing some
    // height with T.
    for (uint32_t i = 0; i < pair.trapezoidCount; ++i) {
        PathTrapezoid* u = pair.trapezoids[i];
        if (!Open(path, u))
            continue;
        Vec2 upper, lower;
        PortalOverlap(t, *u, right, &upper, &lower);
        // Only a real gap is skipped; sides that meet at a single height still count as connected.
        if (lower.y > upper.y)
            continue;
        Vec2 c = PathPortalCrossing(PointOf(n->position), PointOf(s->goal), upper, lower);
        PathSearchRelax(s, n, {c.x, c.y, pair.map, u});
    }
}

void Expand(Search* s, PathNode* n) {
    const PathTrapezoid& t = *n->position.trapezoid;
    // The order matters: ExpandLevel is told "above" for the first two entries.
    PathTrapezoid* const levels[4] = {t.above[0], t.above[1], t.below[0], t.below[1]};
    for (uint32_t i = 0; i < 4; ++i) {
        if (levels[i] && Open(s->path, levels[i]))
            ExpandLevel(s, n, levels[i], i < 2);
    }
    if (t.portalLeft != PATH_NO_PORTAL)
        ExpandPortal(s, n, t.portalLeft, false);
    if (t.portalRight != PATH_NO_PORTAL)
        ExpandPortal(s, n, t.portalRight, true);
}

// One side of the funnel, or its apex.
struct FunnelPoint {
    Vec2 point;
    uint32_t map;
    PathTrapezoid* trapezoid;
    // How many entries path->crossings held when this point was taken. TurnAt cuts the list back
    // to it, dropping crossings that lie past the corner.
    uint32_t crossingCount;
    // Zero means the side is not set yet. PathCrossTolerant then returns 0, so the next edge's end
    // is accepted.
    Vec2 direction;  // from the apex
};

struct PathFunnel {
    PathData* path;
    FunnelPoint left;
    FunnelPoint right;
    FunnelPoint apex;
    uint32_t currentMap;
    // The last point offered, kept even when the buffer is full, so duplicates are judged against
    // the walk and not the array.
    Vec2 lastPoint;
    uint32_t lastMap;
    PathPosition start;
    PathPosition end;
    PathPosition* first;
    PathPosition* next;
    PathPosition* stop;
    // The walk's cursor. Once BuildPath has turned the chain round, its parent is the next node
    // toward the end.
    PathNode* node;
    PathNode* endNode;
};

void FunnelWrite(PathFunnel* f, const Vec2& p, uint32_t map, PathTrapezoid* trapezoid) {
    if (p.x == f->lastPoint.x && p.y == f->lastPoint.y && map == f->lastMap)
        return;
    f->lastPoint = p;
    f->lastMap = map;
    // A full buffer cuts the path short without an error; the caller gets its first maxCount
    // points.
    if (f->next == f->stop)
        return;
    // A change of layer at the same spot keeps only the later map.
    if (f->next > f->first && f->next[-1].x == p.x && f->next[-1].y == p.y)
        --f->next;
    *f->next++ = {p.x, p.y, map, trapezoid};
}

// Writes the pending portal crossings where the line from the apex to `p` passes them, then `p`.
void Emit(PathFunnel* f, const FunnelPoint& p) {
    TArray<PathCrossing>& crossings = f->path->crossings;
    for (uint32_t i = 0; i < crossings.Count() && f->next != f->stop; ++i) {
        const PathCrossing& c = crossings[i];
        // The portal's upper end is the fallback, used when the portal has no extent, the lines do
        // not meet, or they meet too far above it.
        Vec2 at = c.point;
        float s, u;
        if (!IsZero(c.vector) &&
            MathIntersectLines2(c.point, c.vector, f->apex.point, Sub(p.point, f->apex.point), &s, &u)) {
            // Within the slack s is not clamped, so a point may lie up to 1% of the portal's
            // length beyond its end.
            if (s >= -CROSS_SLACK && s <= 1 + CROSS_SLACK)
                at = {c.point.x + s * c.vector.x, c.point.y + s * c.vector.y};
            else if (s > 1 + CROSS_SLACK)
                at = {c.point.x + c.vector.x, c.point.y + c.vector.y};
        }
        FunnelWrite(f, at, c.map, c.trapezoid);
    }
    crossings.Clear();
    FunnelWrite(f, p.point, p.map, p.trapezoid);
}

// Makes `corner` the new apex: the crossings before it are written, and the funnel reopens there.
void TurnAt(PathFunnel* f, const FunnelPoint& corner) {
    f->path->crossings.SetCount(corner.crossingCount);
    FunnelPoint apex = corner;
    // The apex may move only after this call, because Emit intersects the portals with the line
    // from the old apex.
    Emit(f, apex);
    f->apex = apex;
    f->left.direction = {0, 0};
    f->right.direction = {0, 0};
    // The walk may have gone through further portals since the corner was taken, so the map goes
    // back to the corner's own.
    f->currentMap = apex.map;
}

FunnelPoint Candidate(PathFunnel* f, const Vec2& p, PathTrapezoid* u) {
    // Step adds a portal's crossing and sets currentMap before calling Advance, so the count
    // includes that crossing and the map is the one being entered.
    return {p, f->currentMap, u, f->path->crossings.Count(), Sub(p, f->apex.point)};
}

void Collapse(PathFunnel* f, const FunnelPoint& cl, const FunnelPoint& cr) {
    FunnelPoint corner;
    // The left side held while the right swung across it, so the left is the corner. With apex (0,
    // 0), left (1, 4) and right (3, 4), a next edge from (-6, 6) to (-2, 6) turns at (1, 4).
    if (f->left.point.x == cl.point.x && f->left.point.y == cl.point.y) {
        corner = f->left;
        f->right = f->left;
        // Goes back to the trapezoid entered at the corner, so the edges after it are tested again
        // from the new apex.
        f->node = NodeOf(f->path, f->left.trapezoid);
    } else if (f->right.point.x != cr.point.x || f->right.point.y != cr.point.y) {
        Vec2 dl = Sub(cl.point, f->apex.point);
        Vec2 dr = Sub(cr.point, f->apex.point);
        corner = PathVec2Dot(dl, dl) < PathVec2Dot(dr, dr) ? f->left : f->right;
    } else {
        corner = f->right;
        f->left = f->right;
        f->node = NodeOf(f->path, f->right.trapezoid);
    }
    TurnAt(f, corner);
}

void Advance(PathFunnel* f, const Vec2& l, const Vec2& r, PathTrapezoid* u) {
    // An end that would widen the funnel is refused and the old side kept. From apex (0, 0) with
    // sides (-2, 4) and (2, 4), the edge (-1, 8) to (5, 8) moves the left to (-1, 8) but keeps the
    // right at (2, 4).
    FunnelPoint cl = PathCrossTolerant(Sub(l, f->apex.point), f->left.direction) < 0 ? f->left : Candidate(f, l, u);
    FunnelPoint cr = PathCrossTolerant(Sub(r, f->apex.point), f->right.direction) > 0 ? f->right : Candidate(f, r, u);
    // A positive cross product means the sides have passed each other and no straight line fits.
    // Without a left direction there is no funnel to collapse yet.
    if (!IsZero(f->left.direction) && PathCrossTolerant(cl.direction, cr.direction) > 0) {
        Collapse(f, cl, cr);
        return;
    }
    f->left = cl;
    f->right = cr;
    f->node = f->node->parent;
}

// The end in sight: true once it is written, false when a side of the funnel became a corner first.
bool Finish(PathFunnel* f) {
    Vec2 g = Sub(PointOf(f->end), f->apex.point);
    bool leftCorner = PathCrossTolerant(g, f->left.direction) < 0;
    // The end lies outside one side, so the path must bend there first. The walk resumes from that
    // corner, and BuildPath calls Finish again when it next reaches the end.
    if (leftCorner || PathCrossTolerant(g, f->right.direction) > 0) {
        FunnelPoint corner = leftCorner ? f->left : f->right;
        f->left = corner;
        f->right = corner;
        f->node = NodeOf(f->path, corner.trapezoid);
        TurnAt(f, corner);
        return false;
    }
    Emit(f, {PointOf(f->end), f->end.map, f->end.trapezoid, 0, {0, 0}});
    return true;
}

// The portal of T's side in the current map whose pair lists U, or null.
const PathPortal* PortalTo(PathFunnel* f, uint16_t index, const PathTrapezoid* u) {
    if (index == PATH_NO_PORTAL)
        return nullptr;
    const TArray<PathMap>& maps = f->path->staticData->map;
    ASSERT_MSG(f->currentMap < maps.Count(), "m_map < m_path.staticData->map.Count()");
    const PathMap& map = maps[f->currentMap];
    ASSERT_MSG(index < map.portalCount, "index < pathMap.portalCount");
    const PathPortal& portal = map.portals[index];
    if (!portal.pair)
        return nullptr;
    for (uint32_t i = 0; i < portal.pair->trapezoidCount; ++i) {
        if (portal.pair->trapezoids[i] == u)
            return &portal;
    }
    return nullptr;
}

// One step along the chain: false when the chain breaks.
bool Step(PathFunnel* f) {
    const PathTrapezoid& t = *f->node->position.trapezoid;
    PathTrapezoid* u = f->node->parent->position.trapezoid;
    if (u == t.above[0] || u == t.above[1]) {
        Advance(f, {std::fmax(u->xLeftBottom, t.xLeftTop), t.yTop}, {std::fmin(u->xRightBottom, t.xRightTop), t.yTop},
                u);
        return true;
    }
    // Going down, the traveller's left is the larger x, so the ends are swapped compared with
    // going up.
    if (u == t.below[0] || u == t.below[1]) {
        Advance(f, {std::fmin(u->xRightTop, t.xRightBottom), t.yBottom},
                {std::fmax(u->xLeftTop, t.xLeftBottom), t.yBottom}, u);
        return true;
    }
    for (bool right : {true, false}) {
        const PathPortal* portal = PortalTo(f, right ? t.portalRight : t.portalLeft, u);
        if (!portal)
            continue;
        Vec2 upper, lower;
        PortalOverlap(t, *u, right, &upper, &lower);
        // Set before the crossing and the candidates are made, as both record the map being
        // entered.
        f->currentMap = portal->otherMap;
        f->path->crossings.Add({upper, Sub(lower, upper), f->currentMap, u});
        // Walking right the upper end lies on the traveller's left.
        if (right)
            Advance(f, upper, lower, u);
        else
            Advance(f, lower, upper, u);
        return true;
    }
    if (!EventContextIsPlayback())
        LogMsg(1, "Next pathing trapezoid not found");
    // BuildPath then stops and returns the points written so far, without the end.
    return false;
}

void LogBuildLimit(const PathFunnel& f) {
    if (EventContextIsPlayback())
        return;
    LogMsg(1, "PathFind: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x,%d)", f.path->mapId, PathFloatBits(f.start.x),
           PathFloatBits(f.start.y), f.start.map, PathFloatBits(f.end.x), PathFloatBits(f.end.y), f.end.map);
}

// Pulls the chain from the start's node to `endNode` tight and writes its corners up to `end`.
uint32_t BuildPath(PathData* path, PathNode* endNode, const PathPosition& start, const PathPosition& end,
                   uint32_t maxCount, PathPosition* pathArray) {
    ASSERT_MSG(endNode, "ptr");
    // Reverses the parent links in place: start <- A <- end becomes start -> A -> end, leaving the
    // end's parent null. The links no longer serve the search, so this must come after it.
    PathNode* toward = nullptr;
    for (PathNode* n = endNode; n;) {
        PathNode* parent = n->parent;
        n->parent = toward;
        toward = n;
        n = parent;
    }
    PathFunnel f = {};
    f.path = path;
    f.apex = {PointOf(start), start.map, start.trapezoid, 0, {0, 0}};
    f.left = f.apex;
    f.right = f.apex;
    f.currentMap = start.map;
    // Infinity matches no real point, so the first write is never taken for a duplicate.
    f.lastPoint = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    f.lastMap = 0xFFFFFFFF;
    f.start = start;
    f.end = end;
    f.first = f.next = pathArray;
    f.stop = pathArray + maxCount;
    f.node = NodeOf(path, start.trapezoid);
    f.endNode = NodeOf(path, end.trapezoid);
    path->crossings.Clear();
    for (uint32_t steps = 0;; ++steps) {
        if (steps == MAX_BUILD_STEPS) {
            // A chain this long is a broken one: keep what was written.
            LogBuildLimit(f);
            break;
        }
        // Either the chain has run out or the end's node is reached; what remains is the straight
        // leg to the end point.
        if (!f.node->parent || f.node == f.endNode) {
            if (Finish(&f))
                break;
            continue;
        }
        if (!Step(&f))
            break;
    }
    path->crossings.Clear();
    return uint32_t(f.next - f.first);
}

void Cleanup(PathData* path, OpenList* open) {
    // The queue is emptied before its nodes go back to the pool, as some are still linked in it.
    open->Clear();
    for (PathNode* node : path->nodes) {
        // Leaves the whole table null between searches, which is why PathFind zeroes it only when
        // its size changes.
        NodeOf(path, node->position.trapezoid) = nullptr;
        node->link.m_priority = 0;
        path->nodePool.Add(node);
    }
    path->nodes.Clear();
}

void WalkStraight(PathData* path, const PathPosition& start, const PathPosition& goal, float maxCost, uint32_t maxCount,
                  uint32_t* pathCount, PathPosition* pathArray) {
    Vec2 d = {goal.x - start.x, goal.y - start.y};
    float lengthSq = PathVec2Dot(d, d);
    if (lengthSq == 0) {
        // The goal's point on a layer the search cannot reach: no heading to walk.
        *pathCount = 0;
        return;
    }
    // Scales the heading to about unit length; PathDir gets the distance limit separately, as
    // maxCost.
    float scale = MathRsqrtFast(lengthSq);
    PathDir(path, start, {d.x * scale, d.y * scale}, maxCost, 1, maxCount, pathCount, pathArray);
}

}  // namespace

void PathFind(PathData* path, const PathPosition& start, const PathPosition& goal, float maxCost, uint32_t maxCount,
              uint32_t* pathCount, PathPosition* pathArray) {
    ASSERT_MSG(pathCount, "pathCount");
    ASSERT_MSG(pathArray, "pathArray");
    ASSERT_MSG(maxCount, "maxCount");
    *pathCount = 0;
    PathTrapezoid* s = FindBufferTrapezoid(path, start);
    if (!s)
        return;
    PathPosition goalPos;
    PathTrapezoid* g = PathLocate(path, goal, &goalPos);
    // Both points share one trapezoid, so a straight line joins them and the goal is the whole
    // path. maxCost is not applied here.
    if (s == g) {
        pathArray[0] = goalPos;
        *pathCount = 1;
        return;
    }
    // A different trapezoid total means other static data, so the table is resized and cleared
    // before any node is looked up.
    if (path->nodeOfTrapezoid.Count() != path->staticData->trapezoidTotal) {
        path->nodeOfTrapezoid.SetCount(path->staticData->trapezoidTotal);
        path->nodeOfTrapezoid.ZeroRange(0, path->nodeOfTrapezoid.Count());
    }
    OpenList open(&PathNode::link);
    Search search = {path, &open, goalPos, maxCost};
    PathPosition startPos = {start.x, start.y, start.map, s};
    PathSearchPush(&search, nullptr, startPos, 0, 0);
    PathTrapezoid* best = nullptr;
    uint32_t bestMap = 0;
    float bestDistance = std::numeric_limits<float>::infinity();
    bool built = false;
    while (PathNode* n = open.Top()) {
        open.Remove(n);
        // Marked before Expand runs, so a neighbour cannot lead back into this trapezoid.
        n->closed = 1;
        PathTrapezoid* t = n->position.trapezoid;
        if (t == g) {
            *pathCount = BuildPath(path, n, startPos, goalPos, maxCount, pathArray);
            built = true;
            break;
        }
        // Measured in the plane without regard to map, so the closest trapezoid may lie on another
        // layer than the goal. On a tie the one expanded first stays.
        float q = PathTrapDistanceSq(PointOf(goalPos), *t);
        if (q < bestDistance) {
            bestDistance = q;
            best = t;
            bestMap = n->position.map;
        }
        Expand(&search, n);
    }
    if (!built) {
        // The goal was not reached, but its point lies within an expanded trapezoid of some layer:
        // the path ends at the same x and y on that trapezoid's map.
        if (best && PathTrapContains(PointOf(goalPos), *best)) {
            PathPosition end = {goalPos.x, goalPos.y, bestMap, best};
            *pathCount = BuildPath(path, NodeOf(path, best), startPos, end, maxCount, pathArray);
        } else {
            WalkStraight(path, start, goal, maxCost, maxCount, pathCount, pathArray);
        }
    }
    // Must follow BuildPath, which looks nodes up through the table. The early returns above need
    // no cleanup because no node has been pushed by then.
    Cleanup(path, &open);
}
