// Implements the trapezoidal decomposition of pathbuildint.h: segments inserted one at a time into
// a trapezoid map with its point-location graph, splitting trapezoids at segment ends and along
// the segments and merging those that end up between the same two sides.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/path/pathbuildint.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double STEP_INSIDE = 0.1;

PathBuildNode* NewNode(PathBuildContext* context, uint8_t type) {
    PathBuildNode* node = context->nodePool.New();
    node->type = type;
    return node;
}

void LinkLast(PathBuildContext* context, PathBuildTrap* trap) {
    trap->prev = context->lastTrap;
    trap->next = nullptr;
    if (context->lastTrap)
        context->lastTrap->next = trap;
    else
        context->firstTrap = trap;
    context->lastTrap = trap;
}

// Links the live trapezoids in the order of their ids, which is their creation order.
void LinkTraps(PathBuildContext* context) {
    std::vector<std::pair<int32_t, PathBuildTrap*>> live;
    context->trapPool.ForEachCarved([&live](PathBuildTrap* trap) {
        if (trap->sink)
            live.push_back({trap->id, trap});
    });
    std::sort(live.begin(), live.end());
    for (const auto& [id, trap] : live)
        LinkLast(context, trap);
    context->trapsLinked = true;
}

PathBuildTrap* NewTrap(PathBuildContext* context) {
    PathBuildTrap* trap = context->trapPool.New();
    trap->id = ++context->trapIds;
    trap->fileIndex = -1;
    trap->portalLeft = PATH_NO_PORTAL;
    trap->portalRight = PATH_NO_PORTAL;
    if (context->trapsLinked)
        LinkLast(context, trap);
    PathBuildNode* sink = NewNode(context, PATH_SINK_NODE);
    sink->trap = trap;
    trap->sink = sink;
    return trap;
}

// A trapezoid's x values follow from its sides and points alone. The pieces that a split or a
// threading makes share sides and points with the trapezoid they are cut from, and take its x
// values there instead of reading its sides' segments again, which are cache misses by then.
double LeftX(const PathBuildTrap* trap, const PathVec2d& at) {
    return trap->left ? PathBuildSideX(*trap->left, at.y, at.x) : -INF;
}

double RightX(const PathBuildTrap* trap, const PathVec2d& at) {
    return trap->right ? PathBuildSideX(*trap->right, at.y, at.x) : INF;
}

double SegmentX(const PathSegment& s, double y) {
    return PathBuildSideX(s, y, s.upper.x);
}

bool IsLevel(const PathSegment& s) {
    return PathSameHeight(s.upper.y, s.lower.y);
}

bool CrossedAtBottom(const PathBuildTrap* t, const PathSegment& s) {
    if (!t || IsLevel(s))
        return false;
    double c = t->bottom.y;
    if (!PathSameHeight(s.upper.y, c) ? !(s.upper.y >= c) : !(s.upper.x > t->bottom.x))
        return false;
    if (!PathSameHeight(s.lower.y, c) ? !(s.lower.y <= c) : !(s.lower.x < t->bottom.x))
        return false;
    double x = SegmentX(s, c);
    return x <= t->xRightBottom + PATH_BUILD_SNAP && x >= t->xLeftBottom - PATH_BUILD_SNAP;
}

bool CrossedAtTop(const PathBuildTrap* t, const PathSegment& s) {
    if (!t || IsLevel(s))
        return false;
    double c = t->top.y;
    if (!PathSameHeight(s.lower.y, c) ? !(s.upper.y >= c) : !(s.lower.x < t->top.x))
        return false;
    if (!PathSameHeight(s.upper.y, c) ? !(s.lower.y <= c) : !(s.upper.x > t->top.x))
        return false;
    double x = SegmentX(s, c);
    return x >= t->xLeftTop - PATH_BUILD_SNAP && x <= t->xRightTop + PATH_BUILD_SNAP;
}

double SegmentSide(const PathVec2d& p, const PathSegment& g) {
    return (p.y - g.upper.y) * g.vector.x - (p.x - g.upper.x) * g.vector.y;
}

bool ContainsUpper(const PathBuildTrap* t, const PathSegment& s) {
    if (!t)
        return false;
    const PathVec2d& u = s.upper;
    if (!(u.y < t->top.y))
        return false;
    if (!PathSameHeight(u.y, t->bottom.y) ? !(u.y >= t->bottom.y) : !(u.x >= t->bottom.x))
        return false;
    if (t->left && !(SegmentSide(u, *t->left) >= 0))
        return false;
    return !t->right || SegmentSide(u, *t->right) <= 0;
}

// The first of `pair` that passes the tests in order; a lone neighbour passes any.
PathBuildTrap* Choose(PathBuildTrap* const pair[2], const PathSegment& s, bool (*const tests[3])(const PathBuildTrap*, const PathSegment&)) {
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 2; ++i) {
            if (tests[k](pair[i], s))
                return pair[i];
        }
    }
    return nullptr;
}

bool BottomAtOrBelow(const PathBuildTrap* t, const PathVec2d& u) {
    return PathSameHeight(t->bottom.y, u.y) ? u.x > t->bottom.x : t->bottom.y < u.y;
}

bool TopAtOrAbove(const PathBuildTrap* t, const PathVec2d& d) {
    return PathSameHeight(t->top.y, d.y) ? d.x < t->top.x : t->top.y > d.y;
}

// One step of the point location from an X or Y node.
const PathBuildNode* LocateStep(const PathBuildNode* node, const PathVec2d& q) {
    if (node->type == PATH_Y_NODE) {
        const PathVec2d& point = node->cut.point;
        bool above = point.y < q.y || (point.y == q.y && point.x <= q.x);
        return node->child[above ? 0 : 1];
    }
    const PathVec2d& upper = node->split.upper;
    const PathVec2d& vector = node->split.vector;
    double c = (q.y - upper.y) * vector.x - (q.x - upper.x) * vector.y;
    return node->child[c <= 0 ? 0 : 1];
}

// The sink the point location reaches from `node`; null when it meets a null child.
const PathBuildNode* LocateFrom(const PathBuildNode* node, const PathVec2d& q) {
    while (node && node->type != PATH_SINK_NODE)
        node = LocateStep(node, q);
    return node;
}

// Locates two points in step with each other: each walk is a chain of cache misses, and two
// chains side by side overlap theirs.
void LocateBoth(const PathBuildNode* root, const PathVec2d& a, const PathVec2d& b, const PathBuildNode** sinkA,
                const PathBuildNode** sinkB) {
    const PathBuildNode* nodeA = root;
    const PathBuildNode* nodeB = root;
    while (nodeA && nodeA->type != PATH_SINK_NODE && nodeB && nodeB->type != PATH_SINK_NODE) {
        nodeA = LocateStep(nodeA, a);
        nodeB = LocateStep(nodeB, b);
    }
    *sinkA = LocateFrom(nodeA, a);
    *sinkB = LocateFrom(nodeB, b);
}

// The points located for a sub-segment's ends: a step inside it from each end.
PathVec2d UpperProbe(const PathSegment& s) {
    return {s.upper.x + STEP_INSIDE * s.vector.x, s.upper.y + STEP_INSIDE * s.vector.y};
}

PathVec2d LowerProbe(const PathSegment& s) {
    return {s.lower.x - STEP_INSIDE * s.vector.x, s.lower.y - STEP_INSIDE * s.vector.y};
}

// From the sink located for the upper probe, the trapezoid whose top point is the upper end.
PathBuildTrap* FindUpper(PathBuildContext* context, const PathSubsegment& piece, const PathBuildNode* sink) {
    const PathSegment& s = piece.segment;
    static bool (*const TESTS[3])(const PathBuildTrap*, const PathSegment&) = {CrossedAtBottom, CrossedAtTop,
                                                                              ContainsUpper};
    ASSERT_MSG(sink, "trapezoid");
    PathBuildTrap* t = sink->trap;
    for (PathBuildTrap* next; (next = Choose(t->above, s, TESTS)) && BottomAtOrBelow(next, s.upper);)
        t = next;
    if (!PathSamePoint(t->top, s.upper))
        PathBuildSplit(context, t, s.upper, piece.upperVertex, &t);
    return t;
}

// From the sink located for the lower probe, the trapezoid whose bottom point is the lower end.
PathBuildTrap* FindLower(PathBuildContext* context, const PathSubsegment& piece, const PathBuildNode* sink) {
    const PathSegment& s = piece.segment;
    static bool (*const TESTS[3])(const PathBuildTrap*, const PathSegment&) = {CrossedAtTop, CrossedAtBottom,
                                                                              ContainsUpper};
    ASSERT_MSG(sink, "trapezoid");
    PathBuildTrap* t = sink->trap;
    for (PathBuildTrap* next; (next = Choose(t->below, s, TESTS)) && TopAtOrAbove(next, s.lower);)
        t = next;
    if (!PathSamePoint(t->bottom, s.lower)) {
        PathBuildTrap* upper;
        PathBuildSplit(context, t, s.lower, piece.lowerVertex, &upper);
        t = upper;
    }
    return t;
}

void MakeHalves(PathBuildContext* context, PathBuildTriple* triple, const PathSegment* s) {
    PathBuildTrap* t = triple->orig;
    for (PathBuildTrap** half : {&triple->left, &triple->right}) {
        PathBuildTrap* h = NewTrap(context);
        h->top = t->top;
        h->bottom = t->bottom;
        *half = h;
    }
    PathBuildTrap* l = triple->left;
    PathBuildTrap* r = triple->right;
    l->left = t->left;
    l->right = s;
    r->left = s;
    r->right = t->right;
    l->xLeftTop = t->xLeftTop;
    l->xLeftBottom = t->xLeftBottom;
    l->xRightTop = r->xLeftTop = PathBuildSideX(*s, t->top.y, t->top.x);
    l->xRightBottom = r->xLeftBottom = PathBuildSideX(*s, t->bottom.y, t->bottom.x);
    r->xRightTop = t->xRightTop;
    r->xRightBottom = t->xRightBottom;
}

void Set(PathBuildTrap* pair[2], PathBuildTrap* a, PathBuildTrap* b) {
    pair[0] = a;
    pair[1] = b;
    PathBuildNormalise(pair);
}

// Links one triple's halves to the next triple's up (or, mirrored, down) and to the original's
// neighbour beside the segment there.
void LinkInner(PathBuildTriple& triple, const PathBuildTriple& next, bool upward) {
    PathBuildTrap* t = triple.orig;
    PathBuildTrap** farOrig = upward ? t->above : t->below;
    PathBuildTrap** farL = upward ? triple.left->above : triple.left->below;
    PathBuildTrap** farR = upward ? triple.right->above : triple.right->below;
    if (farOrig[0] == next.orig) {
        Set(farL, next.left, nullptr);
        PathBuildTrap* other = farOrig[1];
        Set(farR, next.right, other);
        if (other)
            (upward ? other->below : other->above)[0] = triple.right;
    } else {
        ASSERT_MSG(farOrig[1] == next.orig, upward ? "orig->above[1] == next.orig" : "orig->below[1] == prev.orig");
        PathBuildTrap* other = farOrig[0];
        Set(farL, other, next.left);
        if (other)
            (upward ? other->below : other->above)[0] = triple.left;
        Set(farR, next.right, nullptr);
    }
}

// Links the lowest triple's halves downward (or the highest's upward) to the original's
// neighbours there; a half whose edge is no wider than the tolerance gets none.
void LinkEnd(PathBuildTriple& triple, bool upward) {
    PathBuildTrap* t = triple.orig;
    PathBuildTrap* l = triple.left;
    PathBuildTrap* r = triple.right;
    PathBuildTrap** orig = upward ? t->above : t->below;
    PathBuildTrap** farL = upward ? l->above : l->below;
    PathBuildTrap** farR = upward ? r->above : r->below;
    bool lWide = (upward ? l->xRightTop - l->xLeftTop : l->xRightBottom - l->xLeftBottom) > PATH_BUILD_SNAP;
    bool rWide = (upward ? r->xRightTop - r->xLeftTop : r->xRightBottom - r->xLeftBottom) > PATH_BUILD_SNAP;
    if (lWide && rWide) {
        Set(farL, orig[0], nullptr);
        Set(farR, orig[1] ? orig[1] : orig[0], nullptr);
    } else if (lWide) {
        Set(farL, orig[0], orig[1]);
    } else if (rWide) {
        Set(farR, orig[0], orig[1]);
    }
    auto back = [upward](PathBuildTrap* n) { return upward ? n->below : n->above; };
    if (orig[1]) {
        for (int i = 0; i < 2; ++i) {
            if (farL[i])
                back(farL[i])[0] = l;
            if (farR[i])
                back(farR[i])[0] = r;
        }
    } else if (orig[0]) {
        PathBuildTrap** b = back(orig[0]);
        if (b[1] && b[0] == t) {
            if (lWide)
                b[0] = l;
            else
                Set(b, b[1], nullptr);
        } else if (b[1] == t) {
            b[1] = rWide ? r : nullptr;
        } else if (b[0] == t) {
            Set(b, lWide ? l : nullptr, rWide ? r : nullptr);
        }
    }
    // A neighbour neither half took must not keep pointing at the original, which is freed.
    for (int i = 0; i < 2; ++i) {
        if (orig[i])
            PathBuildReplace(back(orig[i]), t, nullptr);
    }
}

// Merges `upper` into `lower`, which takes its top and its above neighbours.
void Merge(PathBuildContext* context, PathBuildTrap* lower, PathBuildTrap* upper) {
    lower->above[0] = upper->above[0];
    lower->above[1] = upper->above[1];
    lower->xLeftTop = upper->xLeftTop;
    lower->xRightTop = upper->xRightTop;
    lower->top = upper->top;
    for (PathBuildTrap* a : lower->above) {
        if (a)
            PathBuildReplace(a->below, upper, lower);
    }
    PathBuildFreeNode(context, upper->sink);
    PathBuildFreeTrap(context, upper);
}

void Thread(PathBuildContext* context, const PathSubsegment* piece, PathBuildTrap* start) {
    const PathSegment* s = &piece->segment;
    std::vector<PathBuildTriple>& triples = context->triples;
    triples.clear();
    for (PathBuildTrap* t = start;;) {
        triples.push_back({t, nullptr, nullptr});
        MakeHalves(context, &triples.back(), s);
        if (PathSameHeight(t->top.y, s->upper.y) && t->top.x >= s->upper.x)
            break;
        PathBuildTrap* next = nullptr;
        if (t->above[0])
            next = CrossedAtBottom(t->above[0], *s) ? t->above[0] : t->above[1];
        // Outlines that meet within rounding of each other can leave a segment without a
        // trapezoid above: the map cannot be built from them.
        if (!next) {
            LogMsg(2, "Failure: Segment leaves the decomposition at (%f, %f)", t->top.x, t->top.y);
            context->failed = true;
            return;
        }
        t = next;
    }
    size_t n = triples.size();
    for (size_t k = 0; k < n; ++k) {
        if (k + 1 < n)
            LinkInner(triples[k], triples[k + 1], true);
        if (k > 0)
            LinkInner(triples[k], triples[k - 1], false);
    }
    LinkEnd(triples[0], false);
    LinkEnd(triples[n - 1], true);
    PathBuildTrap* currentLeft = triples[0].left;
    PathBuildTrap* currentRight = triples[0].right;
    for (size_t k = 0; k < n; ++k) {
        PathBuildTrap* t = triples[k].orig;
        PathBuildNode* node = t->sink;
        node->type = PATH_X_NODE;
        node->split = {s->upper, s->vector, piece};
        node->child[0] = currentLeft->sink;
        node->child[1] = currentRight->sink;
        PathBuildFreeTrap(context, t);
        if (k + 1 == n)
            break;
        PathBuildTrap* nextLeft = triples[k + 1].left;
        PathBuildTrap* nextRight = triples[k + 1].right;
        if (nextLeft->left == currentLeft->left && nextLeft->right == currentLeft->right)
            Merge(context, currentLeft, nextLeft);
        else
            currentLeft = nextLeft;
        if (nextRight->left == currentRight->left && nextRight->right == currentRight->right)
            Merge(context, currentRight, nextRight);
        else
            currentRight = nextRight;
    }
}

void InsertSubsegment(PathBuildContext* context, const PathSubsegment* piece) {
    const PathVec2d lowerProbe = LowerProbe(piece->segment);
    const PathBuildNode* upperSink;
    const PathBuildNode* lowerSink;
    LocateBoth(context->root, UpperProbe(piece->segment), lowerProbe, &upperSink, &lowerSink);
    FindUpper(context, *piece, upperSink);
    // The split at the upper end turns one sink into a Y node in place; when it was the one the
    // lower probe reached, the location goes on from there as a walk from the root would.
    lowerSink = LocateFrom(lowerSink, lowerProbe);
    Thread(context, piece, FindLower(context, *piece, lowerSink));
}

}  // namespace

void PathBuildNormalise(PathBuildTrap* pair[2]) {
    if (!pair[0]) {
        pair[0] = pair[1];
        pair[1] = nullptr;
    }
    if (pair[0] == pair[1])
        pair[1] = nullptr;
}

void PathBuildReplace(PathBuildTrap* pair[2], const PathBuildTrap* from, PathBuildTrap* to) {
    for (int i = 0; i < 2; ++i) {
        if (pair[i] == from)
            pair[i] = to;
    }
    PathBuildNormalise(pair);
}

double PathBuildSideX(const PathSegment& side, double y, double levelX) {
    if (side.upper.y == side.lower.y)
        return levelX;
    if (y == side.upper.y)
        return side.upper.x;
    if (y == side.lower.y)
        return side.lower.x;
    return side.upper.x + (y - side.upper.y) / side.vector.y * side.vector.x;
}

void PathBuildStart(PathBuildContext* context) {
    PathBuildTrap* first = NewTrap(context);
    first->top = {INF, INF};
    first->bottom = {-INF, -INF};
    first->xLeftTop = first->xLeftBottom = -INF;
    first->xRightTop = first->xRightBottom = INF;
    context->root = first->sink;
    context->bsp = PathBspCreate(context->map);
}

PathBuildTrap* PathBuildLocate(const PathBuildContext* context, const PathVec2d& q) {
    const PathBuildNode* sink = LocateFrom(context->root, q);
    return sink ? sink->trap : nullptr;
}

PathBuildTrap* PathBuildSplit(PathBuildContext* context, PathBuildTrap* trap, const PathVec2d& point, int32_t vertex,
                              PathBuildTrap** upperOut) {
    PathBuildTrap* upper = NewTrap(context);
    PathBuildTrap* lower = NewTrap(context);
    for (PathBuildTrap* piece : {upper, lower}) {
        piece->left = trap->left;
        piece->right = trap->right;
    }
    upper->top = trap->top;
    upper->bottom = point;
    lower->top = point;
    lower->bottom = trap->bottom;
    upper->xLeftTop = trap->xLeftTop;
    upper->xRightTop = trap->xRightTop;
    upper->xLeftBottom = lower->xLeftTop = LeftX(trap, point);
    upper->xRightBottom = lower->xRightTop = RightX(trap, point);
    lower->xLeftBottom = trap->xLeftBottom;
    lower->xRightBottom = trap->xRightBottom;
    Set(upper->above, trap->above[0], trap->above[1]);
    Set(upper->below, lower, nullptr);
    Set(lower->above, upper, nullptr);
    Set(lower->below, trap->below[0], trap->below[1]);
    for (PathBuildTrap* a : upper->above) {
        if (a)
            PathBuildReplace(a->below, trap, upper);
    }
    for (PathBuildTrap* b : lower->below) {
        if (b)
            PathBuildReplace(b->above, trap, lower);
    }
    PathBuildNode* node = trap->sink;
    node->type = PATH_Y_NODE;
    node->cut = {point, vertex};
    node->child[0] = upper->sink;
    node->child[1] = lower->sink;
    PathBuildFreeTrap(context, trap);
    *upperOut = upper;
    return lower;
}

void PathBuildFreeTrap(PathBuildContext* context, PathBuildTrap* trap) {
    if (context->trapsLinked) {
        (trap->prev ? trap->prev->next : context->firstTrap) = trap->next;
        (trap->next ? trap->next->prev : context->lastTrap) = trap->prev;
    }
    trap->sink = nullptr;
    context->trapPool.Delete(trap);
}

void PathBuildFreeNode(PathBuildContext* context, PathBuildNode* node) {
    context->nodePool.Delete(node);
}

void PathBuildInsert(PathBuildContext* context, uint32_t count, const PathSegment* segments, MsProgress* progress) {
    std::vector<PathSplit> splits;
    std::vector<PathVec2d> points;
    std::vector<int32_t> vertices;
    for (uint32_t i = 0; i < count; ++i) {
        const PathSegment& segment = segments[i];
        // The next segment's ends are looked up in the vertex set after all the work on this one,
        // by which time their table lines are in.
        if (i + 1 < count) {
            PathBuildFetchVertex(context, segments[i + 1].upper);
            PathBuildFetchVertex(context, segments[i + 1].lower);
        }
        PathSegment stored;
        PathBspInsert(context->bsp, segment, &stored, &splits);
        points.clear();
        vertices.clear();
        for (const PathSplit& split : splits) {
            PathVec2d p = {segment.upper.x + split.t * segment.vector.x, segment.upper.y + split.t * segment.vector.y};
            // A cut without a vertex of its own meets an earlier end point; computed along this
            // segment it can land a hair beside it and snap elsewhere, leaving its nodes without a
            // vertex to write. Every cut therefore takes the vertex it snaps to, made if missing.
            vertices.push_back(PathBuildAddVertex(context, p));
            points.push_back(p);
        }
        for (size_t k = 1; k < points.size(); ++k) {
            PathSegment piece = segment;
            piece.upper = points[k - 1];
            piece.lower = points[k];
            piece.vector = {piece.lower.x - piece.upper.x, piece.lower.y - piece.upper.y};
            // Cut points can meet where a crossing lies at an end; such a piece has no length.
            if (piece.vector.x == 0 && piece.vector.y == 0)
                continue;
            context->subsegments.push_back({piece, vertices[k - 1], vertices[k]});
            InsertSubsegment(context, &context->subsegments.back());
            if (context->failed)
                return;
        }
        if (progress) {
            MsProgressBegin(progress, 1.0f / float(count));
            MsProgressEnd(progress);
        }
    }
}

void PathBuildFinish(PathBuildContext* context) {
    if (context->bsp)
        PathBspDestroy(context->bsp);
    context->bsp = nullptr;
    LinkTraps(context);
}
