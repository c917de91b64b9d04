// Implements zonebsp.h.
#include "engine/map/zones/zonebsp.h"

#include "base/rtl/assertion.h"
#include "base/rtl/random.h"

namespace {

// Cuts this close to either end are not made. Neighbouring edges share a vertex and would
// otherwise shed slivers of almost no length.
const float SPLIT_MIN = 0.0001f;
const float SPLIT_MAX = 0.9999f;

float Side(const ZoneBspNode& node, const Vec2& p) {
    // A cross product whose sign tells the side: positive is front, the right of the direction
    // with y up. For a node at the origin pointing along (1, 0), the point (0, -1) gives 1 and (0,
    // 1) gives -1. The size grows with the edge's length, so only the sign is usable as it stands.
    return (p.x - node.origin.x) * node.direction.y - (p.y - node.origin.y) * node.direction.x;
}

Vec2 At(const ZoneSegment& segment, float t) {
    return {segment.origin.x + t * segment.direction.x, segment.origin.y + t * segment.direction.y};
}

int32_t AddNode(ZoneBspStore* store, const ZoneSegment& segment) {
    // A child of -1 is an empty place: in front it means inside the zone, behind it means outside.
    return int32_t(store->nodes.Add({segment.origin, segment.direction, -1, -1}));
}

// The pieces of `segment` before and after parameter t, as front and back of `node`.
void Split(const ZoneSegment& segment, const ZoneBspNode& node, float t, ZoneSegment* front, ZoneSegment* back) {
    // Directions span the whole piece, so both halves again run from parameter 0 to 1. The half
    // holding the segment's start goes to whichever side that start lies on.
    Vec2 cut = At(segment, t);
    ZoneSegment first = {segment.origin, {cut.x - segment.origin.x, cut.y - segment.origin.y}};
    Vec2 end = At(segment, 1.0f);
    ZoneSegment second = {cut, {end.x - cut.x, end.y - cut.y}};
    bool firstBehind = Side(node, segment.origin) < 0.0f;
    *front = firstBehind ? second : first;
    *back = firstBehind ? first : second;
}

// The piece goes below `child` of node `parent`: a new node when the place is free.
void Place(ZoneBspStore* store, int32_t parent, bool front, const ZoneSegment& piece) {
    int32_t child = front ? store->nodes[parent].front : store->nodes[parent].back;
    if (child >= 0) {
        store->work.Add({child, piece});
        return;
    }
    int32_t added = AddNode(store, piece);
    if (front)
        store->nodes[parent].front = added;
    else
        store->nodes[parent].back = added;
}

void Insert(ZoneBspStore* store, int32_t root, const ZoneSegment& edge) {
    // An explicit work list takes the place of recursion: a cut can leave two pieces that each
    // have to descend further.
    store->work.Add({root, edge});
    while (store->work.Count()) {
        ZoneBspStore::Work entry = store->work.Pop();
        int32_t c = entry.node;
        const ZoneSegment& g = entry.segment;
        for (;;) {
            // Copied rather than referenced, because Place adds to the same array and may move its
            // elements.
            const ZoneBspNode node = store->nodes[c];
            float t, u;
            // Only t is tested. The node cuts with its whole line, so u, the position along the
            // node's own edge, does not matter.
            if (MathIntersectLines2(g.origin, g.direction, node.origin, node.direction, &t, &u) && t > SPLIT_MIN &&
                t < SPLIT_MAX) {
                ZoneSegment front, back;
                Split(g, node, t, &front, &back);
                Place(store, c, true, front);
                Place(store, c, false, back);
                break;
            }
            // The midpoint decides, as an end may lie on the node's line when the two edges share
            // a vertex. An edge lying along the line gives 0 and goes behind.
            bool toFront = Side(node, At(g, 0.5f)) > 0.0f;
            int32_t child = toFront ? node.front : node.back;
            if (child < 0) {
                Place(store, c, toFront, g);
                break;
            }
            c = child;
        }
    }
}

}  // namespace

int32_t ZoneBspBuild(ZoneBspStore* store, uint32_t count, const Vec2* vertices) {
    ASSERT_MSG(count > 2, "zone->vertexCount > 2");
    RandomMinStd random;
    // The constant seed is what makes the shuffle, and so the tree, repeatable.
    RandomMinStdSeed(&random, 0);
    TArray<ZoneSegment> edges;
    // The closing edge, from the last vertex to the first, is not among these: a polygon of four
    // vertices shuffles three edges, and the fourth is inserted at the end.
    edges.SetCount(count - 1);
    for (uint32_t i = 0; i + 1 < count; ++i)
        edges[i] = {vertices[i], {vertices[i + 1].x - vertices[i].x, vertices[i + 1].y - vertices[i].y}};
    // A fixed shuffle keeps long polygons' trees shallow and every load's tree the same.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        uint32_t j = RandomMinStdNext(&random) % (count - 1);
        ZoneSegment swap = edges[i];
        edges[i] = edges[j];
        edges[j] = swap;
    }
    int32_t root = AddNode(store, edges[0]);
    for (uint32_t i = 1; i + 1 < count; ++i)
        Insert(store, root, edges[i]);
    const Vec2& last = vertices[count - 1];
    Insert(store, root, {last, {vertices[0].x - last.x, vertices[0].y - last.y}});
    store->work.Clear();
    // Nodes are only appended, so one store can hold several trees, each known by its root's
    // index.
    return root;
}

// Each step keeps to the point's side of the node's line. Running out in front means inside,
// running out behind means outside; a point exactly on a line counts as behind.
bool ZoneBspPointInside(const ZoneBspStore* store, int32_t root, const Vec2& point) {
    int32_t c = root;
    while (c >= 0) {
        const ZoneBspNode& node = store->nodes[c];
        if (Side(node, point) > 0.0f) {
            if (node.front < 0)
                return true;
            c = node.front;
        } else {
            c = node.back;
        }
    }
    return false;
}

// Asks whether a disc, not just a point, lies inside. Where the disc reaches over a node's line
// both subtrees must accept it, so one failure anywhere settles the answer, and true is returned
// only when the stack is empty.
bool ZoneTestInside(ZoneBspStore* store, int32_t root, const Vec2& point, float radius) {
    store->nodeStack.SetCount(0);
    store->nodeStack.Add(root);
    while (store->nodeStack.Count()) {
        int32_t c = store->nodeStack.Pop();
        while (c >= 0) {
            const ZoneBspNode& node = store->nodes[c];
            Vec2 w = {point.x - node.origin.x, point.y - node.origin.y};
            float length2 = node.direction.x * node.direction.x + node.direction.y * node.direction.y;
            // A zero-length edge (repeated vertex) is a point: its distance is the point's.
            float u = length2 > 0.0f ? (w.x * node.direction.x + w.y * node.direction.y) * MathRecipFast(length2) : 0.0f;
            // What remains after removing the part along the line is the distance to the line. For
            // a direction of (10, 0) and w = (3, 2), u is 0.3 and the offset (0, 2); a radius of 3
            // touches the line, as 4 is less than 9.
            Vec2 offset = {w.x - u * node.direction.x, w.y - u * node.direction.y};
            if (offset.x * offset.x + offset.y * offset.y < radius * radius) {
                // With a missing child on either side, the disc crosses a line that has nothing
                // further to separate it from the outside.
                if (node.front < 0 || node.back < 0)
                    return false;
                store->nodeStack.Add(node.front);
                store->nodeStack.Add(node.back);
                break;
            }
            if (Side(node, point) <= 0.0f) {
                if (node.back < 0)
                    return false;
                c = node.back;
            } else {
                // A missing front child ends this descent as accepted, and the next subtree on the
                // stack is tried.
                c = node.front;
            }
        }
    }
    return true;
}

void ZoneBspClassifySegment(ZoneBspStore* store, int32_t root, const ZoneSegment& segment, bool* inside,
                            bool* allInside) {
    *inside = false;
    *allInside = true;
    store->work.SetCount(0);
    store->work.Add({root, segment});
    // Handles a piece leaving a node: it descends if there is a child, otherwise it has reached a
    // final region. A segment crossing the border reports both, ending with `inside` true and
    // `allInside` false.
    auto reach = [&](int32_t child, bool front, const ZoneSegment& piece) {
        if (child >= 0)
            store->work.Add({child, piece});
        else if (front)
            *inside = true;
        else
            *allInside = false;
    };
    while (store->work.Count()) {
        ZoneBspStore::Work entry = store->work.Pop();
        const ZoneBspNode node = store->nodes[entry.node];
        const ZoneSegment& g = entry.segment;
        float a = Side(node, g.origin);
        float b = Side(node, At(g, 1.0f));
        float t, u;
        // Only ends strictly on opposite sides cause a cut, so a segment that merely touches the
        // line is passed on whole.
        if (((a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f)) &&
            MathIntersectLines2(g.origin, g.direction, node.origin, node.direction, &t, &u)) {
            ZoneSegment front, back;
            Split(g, node, t, &front, &back);
            reach(node.front, true, front);
            reach(node.back, false, back);
        } else if (a > 0.0f) {
            reach(node.front, true, g);
        } else {
            reach(node.back, false, g);
        }
    }
}
