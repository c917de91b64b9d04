// Implements PathDir of path.h: the steered walk over trapezoids, straight through open edges and
// portals, stopping at walls or sliding along them.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/event/event.h"
#include "engine/map/path/path.h"
#include "engine/map/path/pathint.h"

namespace {

// Numbered clockwise from the upper edge. The numbers index edgeOrigin, edgeVector and the two
// tables below, so their order is fixed. EDGE_NONE equals EDGES, which lets the check exit < EDGES
// tell it from a real edge.
const uint32_t EDGE_TOP = 0;
const uint32_t EDGE_RIGHT = 1;
const uint32_t EDGE_BOTTOM = 2;
const uint32_t EDGE_LEFT = 3;
const uint32_t EDGES = 4;
const uint32_t EDGE_NONE = 4;

const uint32_t OPPOSITE_EDGE[EDGES] = {2, 3, 0, 1};
// Indexed by barrier side, then edge. Side 0 goes counter-clockwise (top, left, bottom, right),
// side 1 clockwise. The barrier search uses it both to turn within a trapezoid and to pick the
// first edge to test in a neighbour: going down through the bottom with side 0 gives
// NEXT_EDGE[0][2] = 1, the neighbour's right side.
const uint32_t NEXT_EDGE[2][EDGES] = {{3, 0, 1, 2}, {1, 2, 3, 0}};

// Reaching one of these four limits makes the whole walk fail, and PathDir then reports no points
// at all rather than a partial path.
const uint32_t MAX_TRAPEZOIDS = 500;
const uint32_t MAX_SLIDE_STEPS = 500;
const uint32_t MAX_ROUNDS = 500;
const uint32_t MAX_EDGES = 20;
const float AXIS_MIN = 0.001f;
const float AXIS_MAX = 0.999999f;  // bits 0x3F7FFFEF
// A share of the edge's length, as is TIE when CrossSide uses it on a portal side. CORNER, and TIE
// between exits or heights, are distances in map units.
const float EDGE_SLACK = 0.001f;
const float TIE = 0.01f;
const float CORNER = 0.01f;
const float RECT_MARGIN = 1024.0f;

// A wall, or the closed part of an edge, that stops the walker. p1 to p2 runs clockwise around the
// trapezoid. The side is chosen once from the heading and carried over to each following barrier,
// so a slide keeps going round the same way.
struct PathBarrier {
    uint32_t side;  // 0: toward p2; 1: toward p1
    Vec2 p1;
    Vec2 p2;
    Vec2 vector;
    uint32_t edge;
    uint32_t map;
    PathTrapezoid* trapezoid;
};

// State of one PathDir call. The edge arrays describe the current trapezoid and go stale when it
// changes, so SetupEdges must run before the next straight move. Waypoints fill the caller's array
// from first up to end, with next as the write position.
struct PathWalker {
    PathBarrier barrier;
    float remaining;
    Vec2 direction;
    Vec2 edgeOrigin[EDGES];
    Vec2 edgeVector[EDGES];
    uint32_t lastEdge;
    uint32_t map;
    Vec2 point;
    PathTrapezoid* trapezoid;
    PathData* path;
    PathPosition* first;
    PathPosition* next;
    PathPosition* end;
    const PathPosition* start;
};

// Writes the floats as raw bits, so that a logged walk can be repeated with exactly the same
// input.
void LogWalk(const PathWalker& w) {
    if (EventContextIsPlayback())
        return;
    LogMsg(1, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)", w.path->mapId, PathFloatBits(w.start->x),
           PathFloatBits(w.start->y), w.start->map, PathFloatBits(w.direction.x), PathFloatBits(w.direction.y));
}

// A loop limit reached: reported once per program run.
void LogLimit(const PathWalker& w, uint32_t limit) {
    // One flag serves all the limits, so after the first report a different limit goes unlogged
    // too. During playback the function returns before setting it.
    static bool logged = false;
    if (logged || EventContextIsPlayback())
        return;
    logged = true;
    LogMsg(1, "PathDir: map=%d (0x%x,0x%x,%d) (0x%08x,0x%08x)  value < %d", w.path->mapId, PathFloatBits(w.start->x),
           PathFloatBits(w.start->y), w.start->map, PathFloatBits(w.direction.x), PathFloatBits(w.direction.y), limit);
}

float Length(const Vec2& v) {
    return std::sqrt(PathVec2Dot(v, v));
}

// Adds the walker's place to the output. A full array drops the point silently and the walk goes
// on, so a long path is cut off at maxCount points and still counts as a success.
void WriteWaypoint(PathWalker* w) {
    if (w->next == w->end)
        return;
    if (w->next > w->first) {
        PathPosition* previous = w->next - 1;
        if (previous->x == w->point.x && previous->y == w->point.y) {
            // A change of map at the same spot keeps the later map.
            if (previous->map != w->map)
                *previous = {w->point.x, w->point.y, w->map, w->trapezoid};
            return;
        }
    }
    *w->next++ = {w->point.x, w->point.y, w->map, w->trapezoid};
}

// Each edge starts where the one before it ends, clockwise with y pointing up, so an intersection
// parameter from 0 to 1 lies on the edge.
void SetupEdges(PathWalker* w) {
    const PathTrapezoid& t = *w->trapezoid;
    w->edgeOrigin[EDGE_TOP] = {t.xLeftTop, t.yTop};
    w->edgeVector[EDGE_TOP] = {t.xRightTop - t.xLeftTop, 0};
    w->edgeOrigin[EDGE_RIGHT] = {t.xRightTop, t.yTop};
    w->edgeVector[EDGE_RIGHT] = {t.xRightBottom - t.xRightTop, t.yBottom - t.yTop};
    w->edgeOrigin[EDGE_BOTTOM] = {t.xRightBottom, t.yBottom};
    w->edgeVector[EDGE_BOTTOM] = {t.xLeftBottom - t.xRightBottom, 0};
    w->edgeOrigin[EDGE_LEFT] = {t.xLeftBottom, t.yBottom};
    w->edgeVector[EDGE_LEFT] = {t.xLeftTop - t.xLeftBottom, t.yTop - t.yBottom};
}

// Leaves the edge arrays alone; a caller that walks straight on afterwards has to call SetupEdges.
void Enter(PathWalker* w, uint32_t map, PathTrapezoid* trapezoid) {
    w->map = map;
    w->trapezoid = trapezoid;
}

// The edges the walker may leave through, in the order they are tested.
uint32_t ExitCandidates(const PathWalker& w, uint32_t edges[3]) {
    // The heading's y is not 0 after OffAxis, so one of the two level edges can be ruled out by
    // its sign. Both sides stay in, as slanted sides can be met from either heading.
    const uint32_t order[3] = {w.direction.y > 0 ? EDGE_TOP : EDGE_BOTTOM, EDGE_LEFT, EDGE_RIGHT};
    uint32_t count = 0;
    for (uint32_t edge : order) {
        // The opposite of the last exit is the edge just entered through. Testing it again could
        // find the same crossing and send the walker back: after leaving by the right side, the
        // new trapezoid's left side is skipped.
        if (w.lastEdge == EDGE_NONE || edge != OPPOSITE_EDGE[w.lastEdge])
            edges[count++] = edge;
    }
    return count;
}

// Of several exits at one distance (a corner), the one running most nearly along the heading.
uint32_t CornerExit(const PathWalker& w, const uint32_t* exits, uint32_t count) {
    const PathTrapezoid& t = *w.trapezoid;
    // Finds the corner nearest to the walker's current point; the edges are then turned to lead
    // away from it, so that their directions can be compared with the heading.
    bool bottom = std::fabs(w.point.y - t.yBottom) <= std::fabs(w.point.y - t.yTop);
    float xLeft = bottom ? t.xLeftBottom : t.xLeftTop;
    float xRight = bottom ? t.xRightBottom : t.xRightTop;
    Vec2 corner = {std::fabs(w.point.x - xLeft) < std::fabs(w.point.x - xRight) ? xLeft : xRight,
                   bottom ? t.yBottom : t.yTop};
    uint32_t exit = EDGE_NONE;
    float best = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t edge = exits[i];
        // Without height, the sides have no direction to compare, which leaves the upper or lower
        // edge.
        if (t.yTop == t.yBottom && (edge == EDGE_LEFT || edge == EDGE_RIGHT))
            continue;
        Vec2 u = w.edgeVector[edge];
        const Vec2& origin = w.edgeOrigin[edge];
        if (!(std::fabs(origin.x - corner.x) <= CORNER && std::fabs(origin.y - corner.y) <= CORNER))
            u = {-u.x, -u.y};
        float scale = MathRsqrtFast(PathVec2Dot(u, u));
        float along = PathVec2Dot({u.x * scale, u.y * scale}, w.direction);
        if (along > best) {
            best = along;
            exit = edge;
        }
    }
    return exit;
}

// The point where the ray leaves through `edge` at ray parameter t, and the length walked to it.
Vec2 ExitPoint(const PathWalker& w, uint32_t edge, float t, float* length) {
    const PathTrapezoid& tr = *w.trapezoid;
    // Here t is used as a distance, which holds because the heading has unit length.
    Vec2 p = {w.point.x + t * w.direction.x, w.point.y + t * w.direction.y};
    bool clamped = false;
    switch (edge) {
    case EDGE_TOP:
    case EDGE_BOTTOM: {
        float xLeft = edge == EDGE_TOP ? tr.xLeftTop : tr.xLeftBottom;
        float xRight = edge == EDGE_TOP ? tr.xRightTop : tr.xRightBottom;
        // Rounding, or the slack allowed on the edge, can put the point just past an end. It is
        // pulled back onto the edge, and y is set to the edge's exact height so that errors don't
        // add up from one trapezoid to the next.
        float x = std::fmin(std::fmax(p.x, xLeft), xRight);
        clamped = x != p.x;
        p = {x, edge == EDGE_TOP ? tr.yTop : tr.yBottom};
        break;
    }
    case EDGE_RIGHT:
    case EDGE_LEFT: {
        bool right = edge == EDGE_RIGHT;
        if (p.y > tr.yTop) {
            p = {right ? tr.xRightTop : tr.xLeftTop, tr.yTop};
            clamped = true;
        } else if (p.y < tr.yBottom) {
            p = {right ? tr.xRightBottom : tr.xLeftBottom, tr.yBottom};
            clamped = true;
        }
        break;
    }
    default:
        ASSERT_FAIL("No valid case for switch variable '*edge'");
    }
    *length = clamped ? Length({p.x - w.point.x, p.y - w.point.y}) : std::fmax(t, 0.0f);
    return p;
}

// Moves the walker to where it leaves the current trapezoid, or by what remains; false when no
// edge lets it out.
bool MoveToExit(PathWalker* w, uint32_t* exitEdge) {
    uint32_t candidates[3];
    uint32_t candidateCount = ExitCandidates(*w, candidates);
    uint32_t exits[3];
    uint32_t exitCount = 0;
    float best = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < candidateCount; ++i) {
        uint32_t edge = candidates[i];
        float s, t;
        if (!MathIntersectLines2(w->edgeOrigin[edge], w->edgeVector[edge], w->point, w->direction, &s, &t))
            continue;
        // The farthest crossing that lies on an edge is the exit; crossings behind the walker have
        // a negative t. In a square from 0 to 10, from (5,5) along (0.6,0.8), the top is met at t
        // = 6.25 with s = 0.875, while both sides give s = -0.167 and are dropped.
        if (s < -EDGE_SLACK || s > 1 + EDGE_SLACK || t < best - TIE)
            continue;
        // A clearly farther crossing discards the ones collected so far; one within TIE of the
        // best joins them, and CornerExit decides later.
        if (t > best + TIE) {
            exitCount = 0;
            best = t;
        }
        exits[exitCount++] = edge;
    }
    if (exitCount == 0) {
        // The ray slips past every edge by rounding: leave through the edge it misses least.
        float bestMiss = std::numeric_limits<float>::infinity();
        for (uint32_t i = 0; i < candidateCount; ++i) {
            uint32_t edge = candidates[i];
            float s, t;
            if (!MathIntersectLines2(w->edgeOrigin[edge], w->edgeVector[edge], w->point, w->direction, &s, &t))
                continue;
            // The miss is a share of the edge's length, so the same distance weighs more on a
            // short edge. With equal misses the edge tested first wins.
            float miss = s < -EDGE_SLACK ? -s : s > 1 + EDGE_SLACK ? s - 1 : 0.0f;
            if (miss < bestMiss) {
                bestMiss = miss;
                best = t;
                exits[0] = edge;
                exitCount = 1;
            }
        }
    }
    uint32_t exit = exitCount > 1 ? CornerExit(*w, exits, exitCount) : exitCount ? exits[0] : EDGE_NONE;
    if (exit == EDGE_NONE)
        return false;
    ASSERT_MSG(exit < EDGES, "edge < EDGES");
    // Remembered for the next trapezoid, where ExitCandidates leaves out the edge opposite to it.
    w->lastEdge = exit;
    *exitEdge = exit;
    float length;
    Vec2 p = ExitPoint(*w, exit, best, &length);
    // If the distance runs out exactly on the edge, remaining becomes 0 and StraightStretch ends
    // there without crossing it.
    if (length <= w->remaining) {
        w->point = p;
        w->remaining -= length;
    } else {
        w->point = {w->point.x + w->remaining * w->direction.x, w->point.y + w->remaining * w->direction.y};
        w->remaining = 0;
    }
    return true;
}

void SetBarrier(PathWalker* w, const Vec2& p1, const Vec2& p2, uint32_t edge) {
    PathBarrier& b = w->barrier;
    b.p1 = p1;
    b.p2 = p2;
    b.vector = {p2.x - p1.x, p2.y - p1.y};
    // The slide goes toward the end the heading leans to. A heading square to the wall gives 0 and
    // takes side 1, toward p1.
    b.side = PathVec2Dot(w->direction, b.vector) > 0 ? 0 : 1;
    b.edge = edge;
    b.map = w->map;
    b.trapezoid = w->trapezoid;
}

// Neighbours should meet at the same height. A mismatch is only logged; the walk goes on.
void CheckLevel(const PathWalker& w, float a, float b) {
    if (std::fabs(a - b) >= TIE)
        LogWalk(w);
}

// Leaving through the upper (top) or lower edge: the neighbour the point crosses into, or null
// with the barrier set where the edge is closed.
PathTrapezoid* CrossLevel(PathWalker* w, bool top) {
    const PathTrapezoid& t = *w->trapezoid;
    PathTrapezoid* a = top ? t.above[0] : t.below[0];
    PathTrapezoid* b = top ? t.above[1] : t.below[1];
    float y = top ? t.yTop : t.yBottom;
    float xLeft = top ? t.xLeftTop : t.xLeftBottom;
    float xRight = top ? t.xRightTop : t.xRightBottom;
    uint32_t edge = top ? EDGE_TOP : EDGE_BOTTOM;
    // Barriers run clockwise: left to right on the upper edge, right to left on the lower.
    auto block = [&](float x0, float x1) {
        if (top)
            SetBarrier(w, {x0, y}, {x1, y}, edge);
        else
            SetBarrier(w, {x1, y}, {x0, y}, edge);
        return nullptr;
    };
    if (!a)
        return block(xLeft, xRight);
    CheckLevel(*w, y, top ? a->yBottom : a->yTop);
    float x = w->point.x;
    // The part of this edge shared with the first neighbour, and below with the second; what
    // neither covers is wall. With an edge from 0 to 10 and neighbours spanning -5 to 4 and 6 to
    // 12, x = 3 enters the first, x = 8 the second, and x = 5 is blocked by a barrier from 4 to 6.
    float lo1 = std::fmax(xLeft, top ? a->xLeftBottom : a->xLeftTop);
    float hi1 = std::fmin(xRight, top ? a->xRightBottom : a->xRightTop);
    if (x < lo1)
        return block(xLeft, lo1);
    if (!b)
        return x > hi1 ? block(hi1, xRight) : a;
    float lo2 = std::fmax(xLeft, top ? b->xLeftBottom : b->xLeftTop);
    float hi2 = std::fmin(xRight, top ? b->xRightBottom : b->xRightTop);
    if (x > hi2)
        return block(hi2, xRight);
    // Exactly where the two neighbours touch, both would accept the point, so the heading picks
    // the one that lies ahead.
    if (x == hi1 && x == lo2)
        return w->direction.x > 0 ? b : a;
    if (x <= hi1)
        return a;
    if (x >= lo2)
        return b;
    return block(hi1, lo2);
}

bool MapEnabled(const PathData* path, uint32_t map) {
    return !(path->mapFlags[map] & PATH_MAP_DISABLED);
}

// The portal of the current map's trapezoid side, when it leads into an enabled map with a pair;
// a portal without a pair is a wall.
const PathPortal* OpenPortal(const PathData* path, uint32_t map, uint16_t index) {
    if (index == PATH_NO_PORTAL)
        return nullptr;
    const PathMap& pathMap = path->staticData->map[map];
    ASSERT_MSG(index < pathMap.portalCount, "m_trapezoid->portalLeft < pathMap.portalCount");
    const PathPortal& portal = pathMap.portals[index];
    // The flag is read at each crossing, so disabling a map closes the portals into it without
    // changing the portal data.
    if (!MapEnabled(path, portal.otherMap) || !portal.pair)
        return nullptr;
    return &portal;
}

// Leaving through a side: true when the point passes a portal into a trapezoid of the other map.
bool CrossSide(PathWalker* w, bool right) {
    const PathTrapezoid& t = *w->trapezoid;
    const PathPortal* portal = OpenPortal(w->path, w->map, right ? t.portalRight : t.portalLeft);
    if (portal) {
        const PathPortal& pair = *portal->pair;
        for (uint32_t i = 0; i < pair.trapezoidCount; ++i) {
            PathTrapezoid* u = pair.trapezoids[i];
            // Onto U's side facing the portal: its left side from below, its right side from above.
            Vec2 origin = right ? Vec2{u->xLeftBottom, u->yBottom} : Vec2{u->xRightTop, u->yTop};
            Vec2 v = right ? Vec2{u->xLeftTop - u->xLeftBottom, u->yTop - u->yBottom}
                           : Vec2{u->xRightBottom - u->xRightTop, u->yBottom - u->yTop};
            // Where the point falls along U's side, as a share of its length. For a side from
            // (10,0) to (10,20) and the point (10,5) this is 5 * 20 / 400 = 0.25, so U is entered.
            // The first match in the pair's order is taken; with no match the side is treated as a
            // wall.
            float s = PathVec2Dot({w->point.x - origin.x, w->point.y - origin.y}, v) / PathVec2Dot(v, v);
            if (s >= -TIE && s <= 1 + TIE) {
                Enter(w, pair.map, u);
                // Map changes are recorded even in the middle of a straight line, while plain
                // steps between neighbours of one map write nothing.
                WriteWaypoint(w);
                return true;
            }
        }
    }
    if (right)
        SetBarrier(w, {t.xRightTop, t.yTop}, {t.xRightBottom, t.yBottom}, EDGE_RIGHT);
    else
        SetBarrier(w, {t.xLeftBottom, t.yBottom}, {t.xLeftTop, t.yTop}, EDGE_LEFT);
    return false;
}

// Handles the exit edge: true when the walker went on into another trapezoid.
bool HandleExit(PathWalker* w, uint32_t edge) {
    if (!w->trapezoid) {
        LogWalk(*w);
        ASSERT_MSG(w->trapezoid, "trapezoid");
    }
    switch (edge) {
    case EDGE_TOP:
    case EDGE_BOTTOM: {
        PathTrapezoid* next = CrossLevel(w, edge == EDGE_TOP);
        if (next)
            w->trapezoid = next;
        return next != nullptr;
    }
    case EDGE_RIGHT:
    case EDGE_LEFT:
        return CrossSide(w, edge == EDGE_RIGHT);
    default:
        ASSERT_FAIL("edge != EDGE_NONE");
        return false;
    }
}

// Walks straight until the distance is used up or a wall is met. True with remaining above 0 means
// the walker was stopped and w->barrier describes the wall; Walk relies on this to start a slide.
bool StraightStretch(PathWalker* w) {
    // A new stretch starts with no entry edge, so each edge ahead may be an exit.
    w->lastEdge = EDGE_NONE;
    uint32_t steps = 0;
    for (;;) {
        if (steps++ == MAX_TRAPEZOIDS) {
            LogLimit(*w, MAX_TRAPEZOIDS);
            return false;
        }
        uint32_t edge;
        if (!MoveToExit(w, &edge))
            return false;
        if (w->remaining == 0)
            break;
        if (!HandleExit(w, edge)) {
            WriteWaypoint(w);
            return true;
        }
        SetupEdges(w);
    }
    const float* r = w->path->rect;
    // An end point more than RECT_MARGIN outside the path's rectangle is left out, but the walk
    // still succeeds with the waypoints written before it. The upper bounds are exclusive.
    if (w->point.x >= r[0] - RECT_MARGIN && w->point.x < r[2] + RECT_MARGIN && w->point.y >= r[1] - RECT_MARGIN &&
        w->point.y < r[3] + RECT_MARGIN)
        WriteWaypoint(w);
    return true;
}

// Moves to the barrier's end on the chosen side, or as far as the remaining distance allows.
// Writes no waypoint; Slide decides whether the spot is worth one.
void SlideAlong(PathWalker* w) {
    const PathBarrier& b = w->barrier;
    const Vec2& target = b.side == 0 ? b.p2 : b.p1;
    // Level edges change x alone, which keeps y exactly at the edge's height.
    if (b.edge == EDGE_TOP || b.edge == EDGE_BOTTOM) {
        float dx = std::fabs(target.x - w->point.x);
        if (dx <= w->remaining) {
            w->point.x = target.x;
            w->remaining -= dx;
        } else {
            w->point.x += target.x > w->point.x ? w->remaining : -w->remaining;
            w->remaining = 0;
        }
        return;
    }
    Vec2 d = {target.x - w->point.x, target.y - w->point.y};
    float length = Length(d);
    if (length <= w->remaining) {
        w->point = target;
        w->remaining -= length;
    } else {
        // Length is above remaining here and so not 0. From (0,0) toward (3,4) with 2 left, the
        // scale is 2 / 5 = 0.4 and the walker stops at (1.2,1.6).
        float scale = w->remaining / length;
        w->point = {w->point.x + d.x * scale, w->point.y + d.y * scale};
        w->remaining = 0;
    }
}

bool NearCorner(const Vec2& p, float x, float y) {
    return std::fabs(p.x - x) <= CORNER && std::fabs(p.y - y) <= CORNER;
}

// The edge that meets the barrier at the end the slide has reached, where the search for the next
// wall begins.
uint32_t FirstEdge(const PathBarrier& b) {
    const PathTrapezoid& t = *b.trapezoid;
    switch (b.edge) {
    case EDGE_TOP:
        return b.side == 0 ? EDGE_RIGHT : EDGE_LEFT;
    case EDGE_BOTTOM:
        return b.side == 0 ? EDGE_LEFT : EDGE_RIGHT;
    case EDGE_RIGHT:
        // Where the trapezoid closes to a point with no neighbour beyond it, the level edge has no
        // length and the search goes straight to the other side. The cases below do the same for
        // the other ends.
        if (b.side == 0)
            return !t.below[0] && t.xRightBottom == t.xLeftBottom ? EDGE_LEFT : EDGE_BOTTOM;
        return !t.above[0] && t.xRightTop == t.xLeftTop ? EDGE_LEFT : EDGE_TOP;
    default:
        if (b.side == 1)
            return !t.below[0] && t.xRightBottom == t.xLeftBottom ? EDGE_RIGHT : EDGE_BOTTOM;
        return !t.above[0] && t.xRightTop == t.xLeftTop ? EDGE_RIGHT : EDGE_TOP;
    }
}

// Fills in the place of the barrier; side, edge, map and trapezoid are already those the search
// arrived at.
void Found(PathBarrier* b, const Vec2& p1, const Vec2& p2) {
    b->p1 = p1;
    b->p2 = p2;
    b->vector = {p2.x - p1.x, p2.y - p1.y};
}

// One step of the barrier search on the upper or lower edge: true when the barrier was found,
// else the search moves into a neighbour.
bool LevelBarrier(PathBarrier* b, const Vec2& p, bool top) {
    const PathTrapezoid& t = *b->trapezoid;
    PathTrapezoid* a = top ? t.above[0] : t.below[0];
    PathTrapezoid* second = top ? t.above[1] : t.below[1];
    float y = top ? t.yTop : t.yBottom;
    float xLeft = top ? t.xLeftTop : t.xLeftBottom;
    float xRight = top ? t.xRightTop : t.xRightBottom;
    // The side that moves toward smaller x: 1 on the upper edge, 0 on the lower (clockwise).
    uint32_t leftward = top ? 1 : 0;
    auto found = [&](float x0, float x1) {
        if (top)
            Found(b, {x0, y}, {x1, y});
        else
            Found(b, {x1, y}, {x0, y});
        return true;
    };
    if (!a)
        return found(xLeft, xRight);
    float x = p.x;
    float lo1 = std::fmax(xLeft, top ? a->xLeftBottom : a->xLeftTop);
    float hi1 = std::fmin(xRight, top ? a->xRightBottom : a->xRightTop);
    // A point exactly at the end of an opening could belong to the wall or the opening, so the
    // direction of the slide decides: moving left at lo1 meets the wall, moving right enters the
    // neighbour. The test xLeft < lo1 keeps a wall without length from being found.
    if (x < lo1 || (x == lo1 && b->side == leftward && xLeft < lo1))
        return found(xLeft, lo1);
    PathTrapezoid* into = a;
    if (!second) {
        if (x > hi1 || (x == hi1 && b->side != leftward && hi1 < xRight))
            return found(hi1, xRight);
    } else {
        float lo2 = std::fmax(xLeft, top ? second->xLeftBottom : second->xLeftTop);
        float hi2 = std::fmin(xRight, top ? second->xRightBottom : second->xRightTop);
        if (x > hi2 || (x == hi2 && b->side != leftward && hi2 < xRight))
            return found(hi2, xRight);
        // The gap between the neighbours counts as wall when the slide heads into it. If they
        // touch, hi1 equals lo2, and the two conditions on the side exclude each other, so no gap
        // is reported.
        if ((x > hi1 || (x == hi1 && b->side != leftward)) && (x < lo2 || (x == lo2 && b->side == leftward)))
            return found(hi1, lo2);
        if (!(x < hi1 || (x == hi1 && b->side == leftward)))
            into = second;
    }
    b->trapezoid = into;
    // Takes the neighbour's edge that continues the wall. On an upper edge from 0 to 10 that opens
    // at 4, a slide to the right ends at x = 4, enters the neighbour above, and goes on at
    // NEXT_EDGE[0][0], its left side.
    b->edge = NEXT_EDGE[b->side][b->edge];
    return false;
}

// One step of the barrier search on a side: true when the side is the barrier.
bool SideBarrier(const PathData* path, PathBarrier* b, const Vec2& p, bool right) {
    const PathTrapezoid& t = *b->trapezoid;
    float xTop = right ? t.xRightTop : t.xLeftTop;
    float xBottom = right ? t.xRightBottom : t.xLeftBottom;
    // A side that doesn't touch the point at either end can't continue the wall, so the search
    // turns to the next edge of the same trapezoid.
    if (!NearCorner(p, xTop, t.yTop) && !NearCorner(p, xBottom, t.yBottom)) {
        b->edge = NEXT_EDGE[b->side][b->edge];
        return false;
    }
    ASSERT_MSG(b->map < path->staticData->map.Count(), "barrier->map < m_path.staticData->map.Count()");
    const PathPortal* portal = OpenPortal(path, b->map, right ? t.portalRight : t.portalLeft);
    if (portal) {
        const PathPortal& pair = *portal->pair;
        // Side 0 on the left, side 1 on the right prefers a trapezoid reaching below the point.
        bool preferBelow = b->side == (right ? 1u : 0u);
        PathTrapezoid* chosen = nullptr;
        for (uint32_t i = 0; i < pair.trapezoidCount; ++i) {
            PathTrapezoid* u = pair.trapezoids[i];
            // Trapezoids that start above the point can't hold it. If all of them do, the side is
            // the barrier although its portal is open.
            if (u->yBottom > p.y)
                continue;
            if (!preferBelow) {
                chosen = u;
                break;
            }
            if (u->yBottom < p.y) {
                chosen = u;
                break;
            }
            chosen = u;  // level with the point: the last such one, unless one lies below
        }
        if (chosen) {
            // The edge is kept, so the next step tests the same side of the trapezoid behind the
            // portal and turns on from there.
            b->trapezoid = chosen;
            b->map = pair.map;
            return false;
        }
    }
    if (right)
        Found(b, {t.xRightTop, t.yTop}, {t.xRightBottom, t.yBottom});
    else
        Found(b, {t.xLeftBottom, t.yBottom}, {t.xLeftTop, t.yTop});
    return true;
}

// Goes round the end of the current barrier, edge by edge and through neighbours and portals,
// until a wall is found. The walker stays as it is; next starts as a copy of its barrier and so
// keeps the side. When this returns false, next is only partly updated and must not be used.
bool FindNextBarrier(PathWalker* w, PathBarrier* next) {
    *next = w->barrier;
    next->edge = FirstEdge(*next);
    for (uint32_t steps = 0;; ++steps) {
        if (steps == MAX_EDGES) {
            LogLimit(*w, MAX_EDGES);
            return false;
        }
        bool found;
        switch (next->edge) {
        case EDGE_TOP:
        case EDGE_BOTTOM:
            found = LevelBarrier(next, w->point, next->edge == EDGE_TOP);
            break;
        case EDGE_RIGHT:
        case EDGE_LEFT:
            found = SideBarrier(w->path, next, w->point, next->edge == EDGE_RIGHT);
            break;
        default:
            ASSERT_FAIL("No valid case for switch variable 'nextBarrier->edge'");
            return false;
        }
        if (found)
            return true;
    }
}

// Moves the walker into the barrier's trapezoid without setting up its edges, which sliding
// doesn't need.
void TakeBarrierPlace(PathWalker* w, const PathBarrier& b) {
    Enter(w, b.map, b.trapezoid);
    WriteWaypoint(w);
}

// Slides along the current barrier and the walls after it; true on success, with the walker
// either stopped or free to walk straight again.
bool Slide(PathWalker* w) {
    SlideAlong(w);
    for (uint32_t steps = 0;; ++steps) {
        if (steps == MAX_SLIDE_STEPS) {
            LogLimit(*w, MAX_SLIDE_STEPS);
            return false;
        }
        if (w->remaining == 0) {
            WriteWaypoint(w);
            return true;
        }
        PathBarrier next;
        if (!FindNextBarrier(w, &next))
            return false;
        // A wall without length has no direction to test, so it becomes the current barrier and
        // the search goes on from it.
        for (uint32_t zero = 0; next.vector.x == 0 && next.vector.y == 0; ++zero) {
            if (!next.trapezoid) {
                WriteWaypoint(w);
                w->remaining = 0;
                return true;
            }
            if (zero == MAX_SLIDE_STEPS) {
                LogLimit(*w, MAX_SLIDE_STEPS);
                return false;
            }
            w->barrier = next;
            if (!FindNextBarrier(w, &next))
                return false;
        }
        float lengthSq = PathVec2Dot(next.vector, next.vector);
        // Walls shorter than 0.01 skip the tests of direction, which would hardly mean anything,
        // and are simply followed.
        if (lengthSq >= 0.0001f) {
            float length = std::sqrt(lengthSq);
            Vec2 u = {next.vector.x / length, next.vector.y / length};
            // Walls run clockwise, so open space lies to the right of u. On an upper wall u is
            // (1,0); the heading (0.6,-0.8) gives -0.8 and leads away from it.
            bool turnsAway = PathVec2Cross(u, w->direction) < 0;
            float along = next.side == 1 ? -PathVec2Dot(u, w->direction) : PathVec2Dot(u, w->direction);
            // The heading presses against the next wall, but following it would lead backward, so
            // the walker is caught in a corner and the rest of the distance is dropped. Sliding
            // right with heading (0.8,0.6) into a right side running (0,-1), along is -0.6.
            if (!turnsAway && along < 0) {
                TakeBarrierPlace(w, next);
                w->remaining = 0;
                return true;
            }
            // Walking straight resumes here, from the next barrier's trapezoid. Of the ways Slide
            // returns true, this one alone can leave distance to go, which is why the edges are
            // set up.
            if (turnsAway || next.map != w->map) {
                TakeBarrierPlace(w, next);
                SetupEdges(w);
                return true;
            }
        }
        // Only a bend in the wall needs a waypoint; walls in one line are passed without one.
        if (PathVec2Cross(next.vector, w->barrier.vector) != 0)
            TakeBarrierPlace(w, next);
        w->barrier = next;
        SlideAlong(w);
    }
}

// Any mode but 0 stops at the first wall; mode 0 alternates straight stretches and slides.
bool Walk(PathWalker* w, uint32_t mode) {
    if (mode != 0)
        return StraightStretch(w);
    PathTrapezoid* previous = nullptr;
    for (uint32_t round = 0;; ++round) {
        if (round == MAX_ROUNDS) {
            LogLimit(*w, MAX_ROUNDS);
            return false;
        }
        if (!StraightStretch(w))
            return false;
        // Being stopped again in the trapezoid where the last slide began means no progress, so
        // the walk ends there as a success with distance unused. Without this the walker could go
        // back and forth until MAX_ROUNDS made it fail.
        if (w->remaining == 0 || w->trapezoid == previous)
            return true;
        previous = w->trapezoid;
        if (!Slide(w))
            return false;
        if (w->remaining == 0)
            return true;
    }
}

// Keeps the heading off the axes, so the walker never runs exactly along an edge.
Vec2 OffAxis(const Vec2& d) {
    // The sign of the small component is lost: a y of -0.0005 becomes +0.001. A zero heading turns
    // into (-0.999999, 0.001), so the walk always has a direction.
    if (std::fabs(d.y) < AXIS_MIN)
        return {d.x > 0 ? AXIS_MAX : -AXIS_MAX, AXIS_MIN};
    if (std::fabs(d.x) < AXIS_MIN)
        return {AXIS_MIN, d.y > 0 ? AXIS_MAX : -AXIS_MAX};
    return d;
}

}  // namespace

void PathDir(PathData* path, const PathPosition& start, const Vec2& direction, float distance, uint32_t mode,
             uint32_t maxCount, uint32_t* pathCount, PathPosition* pathArray) {
    ASSERT_MSG(pathCount, "pathCount");
    ASSERT_MSG(pathArray, "pathArray");
    PathWalker w = {};
    w.path = path;
    w.start = &start;
    w.first = w.next = pathArray;
    w.end = pathArray + maxCount;
    PathPosition located;
    // The walk begins at the position PathLocate fills in; start itself serves only the log lines.
    w.trapezoid = PathLocate(path, start, &located);
    w.point = {located.x, located.y};
    w.map = located.map;
    w.remaining = distance;
    w.direction = OffAxis(direction);
    *pathCount = 0;
    if (!w.trapezoid)
        return;
    SetupEdges(&w);
    // The count stays 0 when the walk fails, even though waypoints may already be in the array, so
    // callers must go by the count. The starting position is not written as a point of its own.
    if (Walk(&w, mode))
        *pathCount = uint32_t(w.next - w.first);
}
