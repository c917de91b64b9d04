// Tests of the occlusion geometry: its spatial tree against a test of every box, and the
// polygon rules of the segment test.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "External/Src/Aud/src/aud_geometry_tree.h"
#include "External/Src/Aud/src/aud_geometryi.h"
#include "External/Src/Aud/src/aud_test.h"

namespace {

// Checks the occlusion geometry on two levels. The tree tests file bare boxes wrapped in Item,
// trace segments through them and compare what Record collects in Visits with expected orders or
// with a direct test of each box. The polygon tests use CGeometryScene to put walls into a real
// system and read the occlusion between two points. They depend on the lazy refresh: a change
// takes effect in the next query.
struct Item {
    AudGeometryNode node;
    AudGeometryNode spare;
    int32_t id;
};

// The box is stored as minimum and maximum per axis: x, then y, then z.
void SetBox(Item& item, float x, float y, float z, float half) {
    const float box[6] = {x - half, x + half, y - half, y + half, z - half, z + half};
    memcpy(item.node.box, box, sizeof(box));
}

struct Visits {
    std::vector<int32_t> order;
    // Ids start at 0, so -1 matches no item and the trace runs to its end.
    int32_t stopAt = -1;
};

uint16_t Record(AudGeometryNode* node, void* user) {
    Visits* visits = static_cast<Visits*>(user);
    // Works because `node` is the first member of Item.
    int32_t id = reinterpret_cast<Item*>(node)->id;
    visits->order.push_back(id);
    return id == visits->stopAt ? 0 : 1;
}

// Whether the segment truly meets the box (slab test in double precision).
bool SegmentMeetsBox(const float box[6], const float a[3], const float b[3]) {
    // The part of the segment inside all slabs so far, as fractions of its length. From x = -10 to
    // 10, a box from -1 to 1 leaves 0.45 to 0.55.
    double t0 = 0.0, t1 = 1.0;
    for (int32_t k = 0; k < 3; k++) {
        double d = double(b[k]) - a[k];
        double lo = box[2 * k], hi = box[2 * k + 1];
        // Parallel to this pair of faces: a division by zero is avoided, and the start alone
        // decides.
        if (d == 0.0) {
            if (a[k] < lo || a[k] > hi)
                return false;
            continue;
        }
        double u = (lo - a[k]) / d, v = (hi - a[k]) / d;
        if (u > v)
            std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
    }
    // Equality counts, so a segment that just touches the box meets it.
    return t0 <= t1;
}

TEST(AudGeometryTree, RootSplitAndChainRules) {
    AudGeometryTree tree;
    AudGeometryTreeInit(&tree, 1000.0f);
    Item items[3] = {};
    for (int32_t i = 0; i < 3; i++) {
        items[i].id = i;
        // Each item donates its spare node before it is inserted, as the geometry code does.
        AudGeometryTreeDonate(&tree, &items[i].spare);
    }
    SetBox(items[0], 0, 0, 0, 0.01f);
    AudGeometryTreeInsert(&tree, &items[0].node);
    // A single item is the root itself, with no split node above it.
    EXPECT_EQ(&items[0].node, tree.root);
    // A y a little over 2^20 of the 2^30 quantised half-world away: only bit 2^20 of y differs.
    float step = 1000.0f * float(1 << 20) / float(1 << 30);
    // `step` is 1000 / 1024, about 0.977; the small factor keeps rounding from landing just below
    // the bit.
    SetBox(items[1], 0, step * 1.0001f, 0, 0.01f);
    AudGeometryTreeInsert(&tree, &items[1].node);
    AudGeometryNode* split = tree.root;
    // The two small items now hang below a split node, which is not an item: its axis is 1, for y,
    // and its size is the bit in which they differ.
    ASSERT_FALSE(split->flags & AUD_GEOMETRY_ITEM);
    EXPECT_EQ(1u, split->flags & AUD_GEOMETRY_AXIS);
    EXPECT_EQ(1u << 20, split->size);
    // A big item hangs in the chain of the node enclosing it and is reported before its children.
    SetBox(items[2], 0, step / 2, 0, 5.0f);
    AudGeometryTreeInsert(&tree, &items[2].node);
    EXPECT_EQ(&items[2].node, tree.root->next);
    Visits visits;
    const float a[3] = {-10, -10, 0}, b[3] = {10, 10, 0};
    EXPECT_TRUE(AudGeometryTreeTraceSegment(&tree, a, b, Record, &visits));
    ASSERT_FALSE(visits.order.empty());
    EXPECT_EQ(2, visits.order.front());
    Visits stopped;
    stopped.stopAt = 2;
    // Returning 0 from the callback ends the walk at once and makes the trace return false, so
    // nothing after item 2 is recorded.
    EXPECT_FALSE(AudGeometryTreeTraceSegment(&tree, a, b, Record, &stopped));
    EXPECT_EQ(std::vector<int32_t>{2}, stopped.order);
    // A segment wholly beside the tree meets the root's chain, which is reported before the
    // root's box is tested, but none of the root's children.
    Visits beside;
    const float c[3] = {100, 100, 100}, d[3] = {200, 100, 100};
    EXPECT_TRUE(AudGeometryTreeTraceSegment(&tree, c, d, Record, &beside));
    EXPECT_EQ(std::vector<int32_t>{2}, beside.order);
    for (Item& item : items)
        AudGeometryTreeRemove(&tree, &item.node);
    // Once the items are gone no split node may remain either.
    EXPECT_EQ(nullptr, tree.root);
}

TEST(AudGeometryTree, TracesOfRandomScenesFindEveryBoxTheSegmentMeets) {
    // The fixed seed gives the same scenes in each run, so a failure can be repeated.
    std::mt19937 random(17);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f);
    std::uniform_real_distribution<float> size(0.05f, 20.0f);
    for (int32_t scene = 0; scene < 20; scene++) {
        AudGeometryTree tree;
        AudGeometryTreeInit(&tree, 1000.0f);
        // Sized once and not grown afterwards, because the tree keeps pointers to the nodes
        // inside.
        std::vector<Item> items(200);
        for (int32_t i = 0; i < 200; i++) {
            items[size_t(i)] = Item();
            items[size_t(i)].id = i;
            AudGeometryTreeDonate(&tree, &items[size_t(i)].spare);
            SetBox(items[size_t(i)], place(random), place(random), place(random), size(random));
            AudGeometryTreeInsert(&tree, &items[size_t(i)].node);
        }
        std::set<int32_t> present;
        for (int32_t i = 0; i < 200; i++)
            present.insert(i);
        // Move some, take some out, so that updates and removals reshape the tree.
        for (int32_t i = 0; i < 200; i += 3) {
            // The box is changed while the node is still in the tree; the update then has to
            // refile it.
            SetBox(items[size_t(i)], place(random), place(random), place(random), size(random));
            AudGeometryTreeUpdate(&tree, &items[size_t(i)].node);
        }
        // Takes out 40 of the 200 items, among them some that were moved before.
        for (int32_t i = 1; i < 200; i += 5) {
            AudGeometryTreeRemove(&tree, &items[size_t(i)].node);
            present.erase(i);
        }
        for (int32_t segment = 0; segment < 50; segment++) {
            const float a[3] = {place(random), place(random), place(random)};
            const float b[3] = {place(random), place(random), place(random)};
            Visits visits;
            ASSERT_TRUE(AudGeometryTreeTraceSegment(&tree, a, b, Record, &visits));
            std::set<int32_t> seen(visits.order.begin(), visits.order.end());
            ASSERT_EQ(seen.size(), visits.order.size()) << "an item was reported twice";
            for (int32_t i : present) {
                // The check goes one way: a box that is met must be reported, but the tree may
                // also report boxes the segment only comes near.
                if (SegmentMeetsBox(items[size_t(i)].node.box, a, b)) {
                    ASSERT_TRUE(seen.count(i)) << "scene " << scene << " item " << i;
                }
            }
            for (int32_t i : seen) {
                // Extra reports are allowed only for items still in the tree, so a removed one
                // must not turn up.
                ASSERT_TRUE(present.count(i));
            }
        }
    }
}

// --- Polygons ---

class CGeometryScene {
public:
    CGeometryScene() { m_system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8); }
    ~CGeometryScene() {
        if (m_system)
            AudSystemRelease(m_system);
    }
    AudSystem* System() const { return m_system; }
    // A square of side 2 centred on the z axis at `z`, facing +z (its front).
    AudGeometry* Wall(float z, float direct, float reverb = 0.0f, bool doubleSided = false) {
        AudGeometry* geometry = nullptr;
        EXPECT_EQ(AudResOk, IAudGeometryCreate(m_system, 4, &geometry));
        // Counter-clockwise as seen from +z, which makes the normal (0,0,1).
        const AudVector square[4] = {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}};
        EXPECT_EQ(AudResOk, IAudGeometryAddPolygon(geometry, direct, reverb, doubleSided, 4, square, nullptr));
        return geometry;
    }
    float Direct(const AudVector& from, const AudVector& to, float* reverb = nullptr) {
        // Starts outside the valid range of 0 to 1, so a query that writes nothing would show.
        float direct = -1.0f, reverbValue = -1.0f;
        IAudGeometryOcclusion(m_system, from, to, &direct, &reverbValue);
        if (reverb)
            *reverb = reverbValue;
        return direct;
    }

private:
    AudSystem* m_system = nullptr;
};

TEST(AudGeometry, OneSidedPolygonsBlockFromBehindAndOcclusionsMultiply) {
    CGeometryScene scene;
    ASSERT_NE(nullptr, scene.System());
    // Asked before any object exists, so this covers the path without a manager.
    EXPECT_EQ(0.0f, scene.Direct({0, 0, -5}, {0, 0, 5}));
    scene.Wall(0, 0.5f, 0.25f);
    float reverb = 0;
    // The segment starts behind the wall, at distance -5, and ends in front at 5, so it counts.
    EXPECT_FLOAT_EQ(0.5f, scene.Direct({0, 0, -5}, {0, 0, 5}, &reverb));
    EXPECT_FLOAT_EQ(0.25f, reverb);
    // From front to back a one-sided wall lets everything through.
    EXPECT_FLOAT_EQ(0.0f, scene.Direct({0, 0, 5}, {0, 0, -5}));
    // x = 3 lies beyond the wall's edge at x = 1.
    EXPECT_FLOAT_EQ(0.0f, scene.Direct({3, 0, -5}, {3, 0, 5}));
    scene.Wall(1, 0.5f, 0.0f, true);
    // Both walls count from behind: 1 - 0.5 * 0.5 = 0.75. In the other direction only the
    // double-sided one does, which leaves 0.5.
    EXPECT_FLOAT_EQ(0.75f, scene.Direct({0, 0, -5}, {0, 0, 5}));
    EXPECT_FLOAT_EQ(0.5f, scene.Direct({0, 0, 5}, {0, 0, -5}));
}

TEST(AudGeometry, DegeneratePolygonsAreSkippedAndTheTestStopsOnceInaudible) {
    CGeometryScene scene;
    AudGeometry* line = nullptr;
    ASSERT_EQ(AudResOk, IAudGeometryCreate(scene.System(), 2, &line));
    const AudVector collinear[3] = {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    ASSERT_EQ(AudResOk, IAudGeometryAddPolygon(line, 1.0f, 1.0f, true, 3, collinear, nullptr));
    // The line would block everything if it counted, as its occlusion is 1 and it is double-sided.
    EXPECT_EQ(0.0f, scene.Direct({0, -5, 0}, {0, 5, 0}));
    // The flag is set during the refresh, so it can only be checked after a query.
    EXPECT_TRUE(line->polygons[0]->flags & AUD_POLYGON_DEGENERATE);
    EXPECT_EQ(AudResInvalidParam, IAudGeometryAddPolygon(line, 1, 1, false, 2, collinear, nullptr));
    // After one wall 0.1 is left, still above the floor, and after the second 0.01. Going through
    // all four would give 0.9999, which the tolerance below would reject.
    for (int32_t i = 0; i < 4; i++)
        scene.Wall(float(i), 0.9f, 0.9f, true);
    // Two walls leave 0.01 on both paths, under the 0.05 at which the test gives up.
    EXPECT_NEAR(0.99f, scene.Direct({0, 0, -5}, {0, 0, 5}), 1e-5f);
}

TEST(AudGeometry, PositionAndRotationPlaceTheObject) {
    CGeometryScene scene;
    AudGeometry* wall = scene.Wall(0, 0.5f);
    ASSERT_EQ(AudResOk, IAudGeometrySetPosition(wall, {10, 0, 0}));
    // The wall now spans x from 9 to 11, so its old place is clear.
    EXPECT_EQ(0.0f, scene.Direct({0, 0, -5}, {0, 0, 5}));
    // The query above has already applied the move, yet the flag stays set until it is cleared
    // explicitly.
    EXPECT_TRUE(IAudGeometryChanged(scene.System()));
    EXPECT_FLOAT_EQ(0.5f, scene.Direct({10, 0, -5}, {10, 0, 5}));
    // Turned to face +x: its front is now where x is larger.
    ASSERT_EQ(AudResOk, IAudGeometrySetRotation(wall, {1, 0, 0}, {0, 1, 0}));
    // Coming from smaller x means coming from behind, so the wall blocks; the reverse direction
    // meets its front and passes.
    EXPECT_FLOAT_EQ(0.5f, scene.Direct({5, 0, 0}, {15, 0, 0}));
    EXPECT_EQ(0.0f, scene.Direct({15, 0, 0}, {5, 0, 0}));
    IAudGeometryClearChanged(scene.System());
    EXPECT_FALSE(IAudGeometryChanged(scene.System()));
    IAudGeometryRelease(wall);
    // The same segment was blocked by 0.5 before, so this shows that the release took the wall out
    // of the manager's tree.
    EXPECT_EQ(0.0f, scene.Direct({5, 0, 0}, {15, 0, 0}));
}

}  // namespace
