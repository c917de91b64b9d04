// Implements the point location of path.h: exact and banded walks of a path map's query graph.
#include <cmath>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/path/path.h"

namespace {

// Finds the trapezoid of a path map that holds a point by walking the map's query graph from the
// root with an explicit stack: x nodes split by a line, y nodes by height, and sink nodes name a
// trapezoid. The exact walk goes first. If it finds nothing, the banded walk follows both sides of
// splits near the point and picks the nearest trapezoid less than 50 units away, and the point is
// moved onto its boundary. Both walks borrow the path's own stack, so lookups on one path must not
// overlap.
const uint32_t MAX_POPS = 49999;
const float BAND = 50.0f;
const float BAND_SQ = BAND * BAND;
const float INSET = 0.01f;

// Null for a map index out of range, which both walks answer with no trapezoid.
const PathMap* MapOf(const PathData* path, const PathPosition& position) {
    const TArray<PathMap>& maps = path->staticData->map;
    return position.map < maps.Count() ? &maps[position.map] : nullptr;
}

void PushChildren(TArray<PathQueryNode*>* stack, PathQueryNode* first, PathQueryNode* second) {
    // The child pushed last is taken first.
    stack->Add(first);
    // The banded walk passes null for a side that is out of reach.
    if (second)
        stack->Add(second);
}

float RecipSq(float lengthSq) {
    return 1.0f / lengthSq;
}

// The point of horizontal edge left..right nearest to p.
Vec2 NearestOnEdge(const Vec2& p, const Vec2& left, const Vec2& right) {
    if (left.x == right.x && left.y == right.y)
        return left;
    // Clamps x between the ends: for an edge from 2 to 5, a p.x of 7 gives 5.
    return {std::fmin(std::fmax(p.x, left.x), right.x), left.y};
}

// The projection of p onto segment a..b, its y kept between the ends.
Vec2 NearestOnSide(const Vec2& p, const Vec2& a, const Vec2& b) {
    Vec2 d = {b.x - a.x, b.y - a.y};
    float lengthSq = d.x * d.x + d.y * d.y;
    // A side of zero length would divide by zero; t = 0 picks its end a.
    float t = lengthSq > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / lengthSq : 0.0f;
    Vec2 q = t <= 0 ? a : t >= 1 ? b : Vec2{a.x + t * d.x, a.y + t * d.y};
    // Rounding in the interpolation may carry y slightly past an end.
    q.y = std::fmin(std::fmax(q.y, std::fmin(a.y, b.y)), std::fmax(a.y, b.y));
    return q;
}

void TakeIfNearer(const Vec2& p, const Vec2& candidate, float* bestSq, Vec2* best) {
    float dx = candidate.x - p.x;
    float dy = candidate.y - p.y;
    float distanceSq = dx * dx + dy * dy;
    // Strict, so the first of equally near candidates stays.
    if (distanceSq < *bestSq) {
        *bestSq = distanceSq;
        *best = candidate;
    }
}

// The point of the trapezoid's boundary nearest to p, 0.01 inside its side walls.
Vec2 NearestOnBoundary(const Vec2& p, const PathTrapezoid& t) {
    float bestSq = std::numeric_limits<float>::infinity();
    Vec2 best = p;
    Vec2 topLeft = {t.xLeftTop, t.yTop};
    Vec2 topRight = {t.xRightTop, t.yTop};
    Vec2 bottomLeft = {t.xLeftBottom, t.yBottom};
    Vec2 bottomRight = {t.xRightBottom, t.yBottom};
    TakeIfNearer(p, NearestOnEdge(p, topLeft, topRight), &bestSq, &best);
    TakeIfNearer(p, NearestOnEdge(p, bottomLeft, bottomRight), &bestSq, &best);
    // The inset is applied after the top and bottom edges were measured at full width. An edge
    // narrower than 0.02 is left as it is, or its corners would cross over.
    if (topRight.x - topLeft.x >= 2 * INSET) {
        topLeft.x += INSET;
        topRight.x -= INSET;
    }
    if (bottomRight.x - bottomLeft.x >= 2 * INSET) {
        bottomLeft.x += INSET;
        bottomRight.x -= INSET;
    }
    TakeIfNearer(p, NearestOnSide(p, topRight, bottomRight), &bestSq, &best);
    TakeIfNearer(p, NearestOnSide(p, topLeft, bottomLeft), &bestSq, &best);
    return best;
}

}  // namespace

// The sign tells the side of line a to b on which p lies. For a wall given from top (0, 1) to
// bottom (0, 0), the point (2, 0.5) gives 2: positive is to the right.
float PathCross(const Vec2& p, const Vec2& a, const Vec2& b) {
    return (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
}

bool PathTrapContains(const Vec2& p, const PathTrapezoid& t) {
    // Top and bottom are exclusive while the walls are inclusive: a point on a horizontal edge
    // shared by two trapezoids is in neither, one on a shared wall is in both.
    return t.yBottom < p.y && p.y < t.yTop && PathCross(p, {t.xLeftTop, t.yTop}, {t.xLeftBottom, t.yBottom}) >= 0 &&
           PathCross(p, {t.xRightTop, t.yTop}, {t.xRightBottom, t.yBottom}) <= 0;
}

float PathSegmentDistanceSq(const Vec2& p, const Vec2& a, const Vec2& b) {
    Vec2 d = {b.x - a.x, b.y - a.y};
    Vec2 q = a;
    // With coinciding ends q stays at a, which keeps RecipSq from dividing by zero.
    if (d.x != 0 || d.y != 0) {
        float t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) * RecipSq(d.x * d.x + d.y * d.y);
        q = t < 0 ? a : t > 1 ? b : Vec2{a.x + t * d.x, a.y + t * d.y};
    }
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}

float PathTrapDistanceSq(const Vec2& p, const PathTrapezoid& t) {
    // An inside point gives exactly 0, which FindBufferTrapezoid takes as a hit that ends its
    // search.
    if (PathTrapContains(p, t))
        return 0.0f;
    Vec2 topLeft = {t.xLeftTop, t.yTop};
    Vec2 topRight = {t.xRightTop, t.yTop};
    Vec2 bottomLeft = {t.xLeftBottom, t.yBottom};
    Vec2 bottomRight = {t.xRightBottom, t.yBottom};
    float best = PathSegmentDistanceSq(p, topLeft, topRight);
    for (float distance : {PathSegmentDistanceSq(p, topRight, bottomRight),
                           PathSegmentDistanceSq(p, bottomRight, bottomLeft),
                           PathSegmentDistanceSq(p, bottomLeft, topLeft)}) {
        if (distance < best)
            best = distance;
    }
    return best;
}

PathTrapezoid* FindTrapezoid(PathData* path, const PathPosition& position) {
    const PathMap* map = MapOf(path, position);
    if (!map)
        return nullptr;
    TArray<PathQueryNode*>& stack = path->stack;
    stack.SetCount(0);
    stack.Add(map->root);
    Vec2 p = {position.x, position.y};
    for (uint32_t pops = 0; stack.Count(); ++pops) {
        // The import checks the range of child indices but not that they form no cycle; this cap
        // makes the walk end regardless.
        if (pops == MAX_POPS) {
            LogMsg(1, "Path: FindTrapezoid loop count exceeded");
            stack.SetCount(0);
            return nullptr;
        }
        PathQueryNode* node = stack.Pop();
        // A dead end; a child pushed earlier at a tie may still lead to a trapezoid.
        if (!node)
            continue;
        if (node->type == PATH_SINK_NODE) {
            stack.SetCount(0);
            return static_cast<PathSinkNode*>(node)->trapezoid;
        }
        if (node->type == PATH_Y_NODE) {
            PathYNode* y = static_cast<PathYNode*>(node);
            float d = p.y - y->y;
            // At exactly the vertex's height x decides: to the right counts as above, to the left
            // as below. Only a point on the vertex itself tries both children, above first.
            if (d == 0)
                d = p.x - y->x;
            if (d > 0)
                stack.Add(y->above);
            else if (d < 0)
                stack.Add(y->below);
            else
                PushChildren(&stack, y->below, y->above);
            continue;
        }
        ASSERT_MSG(node->type == PATH_X_NODE, "curr->type == X_NODE");
        PathXNode* x = static_cast<PathXNode*>(node);
        // PathCross written out for the node's line. With origin (0, 1), dx 0 and dy -1, the point
        // (2, 0) gives 2 and goes right.
        float c = (p.y - x->y) * x->dx - (p.x - x->x) * x->dy;
        if (c > 0)
            stack.Add(x->right);
        else if (c < 0)
            stack.Add(x->left);
        else
            PushChildren(&stack, x->left, x->right);
    }
    return nullptr;
}

PathTrapezoid* FindBufferTrapezoid(PathData* path, const PathPosition& position) {
    const PathMap* map = MapOf(path, position);
    if (!map)
        return nullptr;
    // Ids left over from another walk would make this one skip nodes it has not seen.
    ASSERT_MSG(path->nodeCache.m_count == 0, "nodeCache.IsEmpty()");
    TArray<PathQueryNode*>& stack = path->stack;
    stack.SetCount(0);
    stack.Add(map->root);
    Vec2 p = {position.x, position.y};
    PathTrapezoid* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (uint32_t pops = 0; stack.Count(); ++pops) {
        if (pops == MAX_POPS) {
            LogMsg(1, "Path: FindBufferTrapezoid loop count exceeded");
            // Giving up discards even a candidate already found, since a nearer one may not have
            // been reached.
            best = nullptr;
            break;
        }
        PathQueryNode* node = stack.Pop();
        // Following both sides of splits can reach one node by several ways; the cache lets it be
        // expanded once.
        if (!node || IdCacheFind(&path->nodeCache, node->id))
            continue;
        IdCacheAddMany(&path->nodeCache, 1, &node->id);
        if (node->type == PATH_Y_NODE) {
            PathYNode* y = static_cast<PathYNode*>(node);
            float d = p.y - y->y;
            // For a node at height 100, a point at 160 goes above only, one at 120 takes both
            // sides with above first, and one at 40 goes below only.
            if (d > BAND)
                stack.Add(y->above);
            else
                PushChildren(&stack, y->below, d >= -BAND ? y->above : nullptr);
            continue;
        }
        if (node->type == PATH_X_NODE) {
            PathXNode* x = static_cast<PathXNode*>(node);
            float c = (p.y - x->y) * x->dx - (p.x - x->x) * x->dy;
            // Dividing by the line's length turns the cross product into a signed distance,
            // comparable with the band: dx 3, dy 4 and c 100 give 20, so both sides are followed.
            float s = c / std::sqrt(x->dx * x->dx + x->dy * x->dy);
            if (s > BAND)
                stack.Add(x->right);
            else
                PushChildren(&stack, x->left, s >= -BAND ? x->right : nullptr);
            continue;
        }
        ASSERT_MSG(node->type == PATH_SINK_NODE, "curr->type == SINK_NODE");
        PathTrapezoid* trapezoid = static_cast<PathSinkNode*>(node)->trapezoid;
        float q = PathTrapDistanceSq(p, *trapezoid);
        if (q == 0) {
            best = trapezoid;
            break;
        }
        // The walk goes on after a candidate, as a later sink may be nearer.
        if (q < bestDistance && q < BAND_SQ) {
            best = trapezoid;
            bestDistance = q;
        }
    }
    // Every way out of the loop passes here; the next call asserts that the cache is empty.
    stack.SetCount(0);
    IdCacheClear(&path->nodeCache);
    return best;
}

PathTrapezoid* PathLocate(PathData* path, const PathPosition& position, PathPosition* located) {
    *located = position;
    PathTrapezoid* trapezoid = FindTrapezoid(path, position);
    if (!trapezoid) {
        trapezoid = FindBufferTrapezoid(path, position);
        if (trapezoid) {
            // Only a point the exact walk could not place is moved.
            Vec2 nearest = NearestOnBoundary({position.x, position.y}, *trapezoid);
            located->x = nearest.x;
            located->y = nearest.y;
        }
    }
    // Null when both walks fail; `located` then keeps the coordinates it was given.
    located->trapezoid = trapezoid;
    return trapezoid;
}

bool PathIsPointWalkable(PathData* path, const float rect[4], const PathPosition& position) {
    PathPosition located;
    if (!PathLocate(path, position, &located))
        return false;
    // The exact comparison works because PathLocate copies the coordinates unless it moves the
    // point; a difference means the point was off the trapezoids.
    if (located.x != position.x || located.y != position.y)
        return false;
    return !PathObstacleContains(&path->staticData->obstacles, rect, {position.x, position.y});
}

// Looser than PathIsPointWalkable: a point less than 50 units off a trapezoid can count, and
// obstacles are not consulted.
bool PathIsInPathMap(PathData* path, const PathPosition& position) {
    PathPosition located;
    return PathLocate(path, position, &located) != nullptr;
}
