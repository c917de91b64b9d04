// Implements the segment BSP of pathbuildint.h: the parameters at which a new segment must be cut
// so that the decomposition's sub-segments never cross, found against every earlier segment of the
// same path map. All tests are exact.
#include <algorithm>
#include <cmath>

#include "engine/map/path/pathbuildint.h"

// What the walk reads of a node fits one cache line (64 bytes on x86_64), where the pool puts it.
struct PathBspNode {
    PathVec2d upper;
    PathVec2d vector;
    PathBspNode* a;  // where side() is negative
    PathBspNode* b;  // where side() is positive
    PathVec2d lower;
};
static_assert(sizeof(void*) != 8 || sizeof(PathBspNode) == 64, "a BSP node fills one cache line");

struct PathBspRange {
    double lo;
    double hi;
};

struct PathBsp {
    PathBspNode* root = nullptr;
    uint32_t map = 0;
    std::vector<PathSplit> work;
    std::vector<PathBspNode*> stack;
    std::vector<PathBspNode**> emptySlots;
    std::vector<PathBspRange> ranges;  // sorted by lo, disjoint
    TPathPool<PathBspNode> nodes;
};

namespace {

double Side(const PathBspNode& node, const PathVec2d& p) {
    return (p.x - node.upper.x) * node.vector.y - (p.y - node.upper.y) * node.vector.x;
}

void AddRange(PathBsp* bsp, double lo, double hi) {
    std::vector<PathBspRange>& ranges = bsp->ranges;
    auto it = ranges.begin();
    while (it != ranges.end() && it->hi < lo)
        ++it;
    if (it == ranges.end() || it->lo > hi) {
        ranges.insert(it, {lo, hi});
        return;
    }
    PathBspRange merged = {std::min(lo, it->lo), hi};
    auto absorbed = it;
    while (absorbed != ranges.end() && absorbed->lo <= hi) {
        merged.hi = std::max(merged.hi, absorbed->hi);
        ++absorbed;
    }
    *it = merged;
    ranges.erase(it + 1, absorbed);
}

// Sorts the parameters by t, equal ones keeping their order. There are a few per segment: an
// insertion sort needs no buffer.
void SortSplits(std::vector<PathSplit>* work) {
    for (size_t i = 1; i < work->size(); ++i) {
        PathSplit split = (*work)[i];
        size_t k = i;
        for (; k > 0 && split.t < (*work)[k - 1].t; --k)
            (*work)[k] = (*work)[k - 1];
        (*work)[k] = split;
    }
}

// A node waits on the stack while the walk goes down its sibling: its line is fetched meanwhile,
// so that the misses of the walk overlap instead of following one another.
void Visit(PathBsp* bsp, PathBspNode** slot) {
    if (*slot) {
        __builtin_prefetch(*slot);
        bsp->stack.push_back(*slot);
    } else {
        bsp->emptySlots.push_back(slot);
    }
}

void Classify(PathBsp* bsp, PathBspNode* node, const PathSegment& s) {
    double su = Side(*node, s.upper);
    double sl = Side(*node, s.lower);
    if (su < 0 && sl < 0) {
        Visit(bsp, &node->a);
    } else if (su > 0 && sl > 0) {
        Visit(bsp, &node->b);
    } else {
        Visit(bsp, &node->a);
        Visit(bsp, &node->b);
    }
}

// A collinear earlier segment: its ends cut the new one, and the stretch they share is covered.
void AddCollinear(PathBsp* bsp, const PathBspNode& node, const PathSegment& s) {
    if (PathSamePoint(s.upper, node.upper) || PathSamePoint(s.upper, node.lower))
        bsp->work[0].makeVertex = 0;
    if (PathSamePoint(s.lower, node.upper) || PathSamePoint(s.lower, node.lower))
        bsp->work[1].makeVertex = 0;
    bool alongX = std::fabs(s.vector.x) > std::fabs(s.vector.y);
    auto along = [&](const PathVec2d& p) {
        return alongX ? (p.x - s.upper.x) / s.vector.x : (p.y - s.upper.y) / s.vector.y;
    };
    double t0 = along(node.upper);
    double t1 = along(node.lower);
    if (t0 > t1)
        std::swap(t0, t1);
    if (t0 > 0 && t0 < 1)
        bsp->work.push_back({t0, 0});
    if (t1 > 0) {
        if (t1 < 1)
            bsp->work.push_back({t1, 0});
        if (t0 < 1)
            AddRange(bsp, t0, t1);
    }
}

// Returns true when the node's children were queued already.
bool AddCrossing(PathBsp* bsp, PathBspNode* node, const PathSegment& s, double q) {
    const PathVec2d& v = s.vector;
    const PathVec2d& w = node->vector;
    double dx = s.upper.x - node->upper.x;
    double dy = s.upper.y - node->upper.y;
    double sAlong = (w.x * dy - w.y * dx) / q;
    double nAlong = (v.x * dy - v.y * dx) / q;
    bool atNodeEnd = nAlong == 0 || nAlong == 1;
    if (sAlong == 0 && atNodeEnd) {
        bsp->work[0].makeVertex = 0;
    } else if (sAlong == 1 && atNodeEnd) {
        bsp->work[1].makeVertex = 0;
    } else if (sAlong > 0 && sAlong < 1) {
        if (atNodeEnd)
            bsp->work.push_back({sAlong, 0});
        else if (nAlong > 0 && nAlong < 1)
            bsp->work.push_back({sAlong, 1});
        Visit(bsp, &node->a);
        Visit(bsp, &node->b);
        return true;
    }
    return false;
}

bool InsideRange(const PathBsp* bsp, double t) {
    for (const PathBspRange& range : bsp->ranges) {
        if (range.lo < t && t < range.hi)
            return true;
    }
    return false;
}

}  // namespace

PathBsp* PathBspCreate(uint32_t map) {
    PathBsp* bsp = new PathBsp;
    bsp->map = map;
    return bsp;
}

void PathBspDestroy(PathBsp* bsp) {
    delete bsp;
}

void PathBspInsert(PathBsp* bsp, const PathSegment& segment, PathSegment* stored, std::vector<PathSplit>* splits) {
    splits->clear();
    bsp->ranges.clear();
    bsp->emptySlots.clear();
    bsp->stack.clear();
    bsp->work.assign({{0.0, 1}, {1.0, 1}});
    if (!bsp->root) {
        bsp->emptySlots.push_back(&bsp->root);
    } else {
        bsp->stack.push_back(bsp->root);
    }
    while (!bsp->stack.empty()) {
        PathBspNode* node = bsp->stack.back();
        bsp->stack.pop_back();
        const PathVec2d& v = segment.vector;
        const PathVec2d& w = node->vector;
        double q = v.x * w.y - v.y * w.x;
        if (q == 0) {
            double collinear = (node->lower.x - segment.upper.x) * v.y - (node->lower.y - segment.upper.y) * v.x;
            if (collinear == 0)
                AddCollinear(bsp, *node, segment);
        } else if (AddCrossing(bsp, node, segment, q)) {
            continue;
        }
        Classify(bsp, node, segment);
    }
    for (const PathBspRange& range : bsp->ranges) {
        if (range.hi < 0)
            continue;
        if (range.lo <= 0 && range.hi >= 1)
            return;
        break;
    }
    SortSplits(&bsp->work);
    for (const PathSplit& split : bsp->work) {
        if (InsideRange(bsp, split.t))
            continue;
        if (!splits->empty() && splits->back().t == split.t)
            splits->back().makeVertex &= split.makeVertex;
        else
            splits->push_back(split);
    }
    if (splits->empty())
        return;
    *stored = segment;
    double first = splits->front().t;
    double last = splits->back().t;
    stored->upper = {segment.upper.x + first * segment.vector.x, segment.upper.y + first * segment.vector.y};
    stored->lower = {segment.upper.x + last * segment.vector.x, segment.upper.y + last * segment.vector.y};
    stored->vector = {stored->lower.x - stored->upper.x, stored->lower.y - stored->upper.y};
    for (PathBspNode** slot : bsp->emptySlots) {
        PathBspNode* node = bsp->nodes.New();
        *node = {stored->upper, stored->vector, nullptr, nullptr, stored->lower};
        *slot = node;
    }
}
