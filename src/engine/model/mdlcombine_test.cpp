// Model combining: the skeleton's remapping to the nodes in use, its node references and merged
// action points.
#include "engine/model/mdlcombine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/model/mdldecompint.h"
#include "testkit/logcapture.h"

namespace {

// Geo-anims of a skeleton given by the loaded pop counts, node data i, i + 0.5, i + 0.25.
std::vector<MdlGeoAnim> Skeleton(const std::vector<uint32_t>& flags) {
    std::vector<MdlGeoAnim> anims(flags.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        anims[i].rest[0] = float(i);
        anims[i].rest[1] = float(i) + 0.5f;
        anims[i].rest[2] = float(i) + 0.25f;
        anims[i].flags = flags[i];
        anims[i].keys = reinterpret_cast<const uint8_t*>(uintptr_t(0x1000 + i));
    }
    return anims;
}

struct RemapCase {
    const char* name;
    std::vector<uint32_t> loadedFlags;  // pop counts (bits 0-7) and node flags
    std::vector<uint32_t> kinds;
    std::vector<uint32_t> actionPoints;  // per node
    std::vector<int32_t> nodes;
    std::vector<int32_t> transforms;
    std::vector<uint32_t> flags;  // new flags of the kept nodes
    uint32_t depth;
};

TEST(MdlCombine, RemapKeepsUsedNodesAndTheirAncestors) {
    const uint32_t T = MDL_COMBINE_NODE_TRANSFORM, K = MDL_COMBINE_NODE_KEPT, U = MDL_COMBINE_NODE_UNUSED;
    const uint32_t NT = MDL_COMBINE_NO_TRANSFORM_FLAG;
    const RemapCase cases[] = {
        // A, B child of A, C child of B, D child of A.
        {"chain and a second child", {0, 0, 0, 2}, {T, T, T, T}, {0, 0, 0, 0}, {0, 1, 2, 3}, {0, 1, 2, 3},
         {0, 0, 0, 2}, 2},
        {"nothing used", {0, 0, 0, 2}, {U, U, U, U}, {0, 0, 0, 0}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {}, 0},
        // Only C is used: its ancestors A and B stay without transforms, D goes.
        {"ancestors kept", {0, 0, 0, 2}, {U, U, T, U}, {0, 0, 0, 0}, {0, 1, 2, -1}, {-1, -1, 0, -1},
         {NT, NT, 0}, 3},
        // D carries two action points only; A becomes its kept ancestor.
        {"action points only", {0, 0, 0, 2}, {U, U, U, U}, {0, 0, 0, 2}, {0, -1, -1, 1}, {-1, -1, -1, -1},
         {NT, NT | 2 << 8}, 2},
        // Transforms are dense among the used nodes; the kept node between takes none.
        {"dense transforms", {0, 0, 0, 0}, {T, K, T, T}, {0, 0, 0, 0}, {0, 1, 2, 3}, {0, -1, 1, 2},
         {0, NT, 0, 0}, 4},
        // Two roots: the second pops the whole stack; node flags 30-31 are carried.
        {"two roots", {0x40000000, 0, 0x80000000 | 2}, {T, T, T}, {0, 0, 0}, {0, 1, 2}, {0, 1, 2},
         {0x40000000, 0, 0x80000000 | 2}, 1},
    };
    for (const RemapCase& c : cases) {
        std::vector<MdlGeoAnim> anims = Skeleton(c.loadedFlags);
        std::vector<MdlCombineRemap> remap(anims.size(), MdlCombineRemap{});
        for (size_t i = 0; i < anims.size(); ++i) {
            remap[i].kind = c.kinds[i];
            for (uint32_t a = 0; a < c.actionPoints[i]; ++a)
                MdlCombineMarkActionPoint(remap.data(), uint32_t(i));
        }
        uint32_t kept = 99, transforms = 99;
        int32_t chunkFlags = int32_t(0x12345600 | 0xFF);
        ASSERT_TRUE(MdlCombineRemapTransforms(uint32_t(anims.size()), anims.data(), remap.data(), &kept, &chunkFlags,
                                              &transforms))
            << c.name;
        std::vector<int32_t> nodes, newTransforms;
        for (const MdlCombineRemap& r : remap) {
            nodes.push_back(r.node);
            newTransforms.push_back(r.transform);
        }
        EXPECT_EQ(c.nodes, nodes) << c.name;
        EXPECT_EQ(c.transforms, newTransforms) << c.name;
        EXPECT_EQ(uint32_t(0x12345600 | c.depth), uint32_t(chunkFlags)) << c.name;
        EXPECT_EQ(c.flags.size(), kept) << c.name;

        MdlGeoAnim* built = MdlCombineBuildGeoAnims(remap.data(), uint32_t(anims.size()), anims.data(), kept);
        std::vector<uint32_t> flags;
        for (uint32_t k = 0; k < kept; ++k) {
            flags.push_back(built[k].flags);
            // Node data and keys follow their nodes.
            uint32_t source = uint32_t(reinterpret_cast<uintptr_t>(built[k].keys) - 0x1000);
            EXPECT_EQ(float(source) + 0.5f, built[k].rest[1]) << c.name;
            EXPECT_EQ(int32_t(k), remap[source].node) << c.name;
        }
        EXPECT_EQ(c.flags, flags) << c.name;
        MemFree(built);
    }
}

TEST(MdlCombine, NestingOrActionPointsPastTheLimitsFailLogged) {
    // 256 nodes each the child of the one before: the stack ends 256 deep.
    std::vector<MdlGeoAnim> deep = Skeleton(std::vector<uint32_t>(256, 0));
    std::vector<MdlCombineRemap> remap(256, MdlCombineRemap{});
    remap[255].kind = MDL_COMBINE_NODE_TRANSFORM;
    uint32_t kept, transforms;
    int32_t chunkFlags = 0;
    CTestLogCapture log;
    EXPECT_FALSE(MdlCombineRemapTransforms(256, deep.data(), remap.data(), &kept, &chunkFlags, &transforms));
    std::vector<MdlGeoAnim> flat = Skeleton({0});
    std::vector<MdlCombineRemap> crowded(1, MdlCombineRemap{});
    for (int a = 0; a < 31; ++a)
        MdlCombineMarkActionPoint(crowded.data(), 0);
    EXPECT_FALSE(MdlCombineRemapTransforms(1, flat.data(), crowded.data(), &kept, &chunkFlags, &transforms));
    EXPECT_EQ(2u, log.Lines().size());
}

TEST(MdlCombine, NodeReferencesFollowTheirNodesAndNoneStaysNone) {
    std::vector<MdlCombineRemap> remap(4, MdlCombineRemap{});
    const int32_t newNodes[4] = {0, -1, 1, 2};
    for (int i = 0; i < 4; ++i)
        remap[i].node = newNodes[i];
    // Records {words 0-2, n, n node numbers}: 0 is none, 2 names a dropped node, 9 no node.
    std::vector<uint32_t> first = {7, 8, 9, 5, 0, 1, 2, 3, 4};
    std::vector<uint32_t> second = {1, 2, 3, 2, 4, 9};
    uint8_t* records[2] = {reinterpret_cast<uint8_t*>(first.data()), reinterpret_cast<uint8_t*>(second.data())};
    uint8_t** table = MdlCombineRemapNodeRefs(remap.data(), 4, 2, records);
    ASSERT_NE(nullptr, table);
    // The records follow a table of pointers of the target's own width.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(table) + 2 * sizeof(void*), table[0]);
    EXPECT_EQ(table[0] + 36, table[1]);
    std::vector<uint32_t> firstOut(9), secondOut(6);
    std::memcpy(firstOut.data(), table[0], 36);
    std::memcpy(secondOut.data(), table[1], 24);
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9, 5, 0, 1, 0, 2, 3}), firstOut);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 2, 3, 0}), secondOut);
    MemFree(table);
    EXPECT_EQ(nullptr, MdlCombineRemapNodeRefs(remap.data(), 4, 0, nullptr));
}

TEST(MdlCombine, EmitterActionPointsAreSortedByNode) {
    std::vector<MdlCombineRemap> remap(8, MdlCombineRemap{});
    // The skeleton's own point on node 5, then emitters on nodes 7 and 3.
    uint8_t skeletonPoint[24] = {};
    MdlPut<uint32_t>(skeletonPoint, 0xABCD);
    MdlPut<uint32_t>(skeletonPoint + 16, 5);
    MdlPut<uint32_t>(skeletonPoint + 20, 1);
    MdlCombineEmitterPoint emitters[2] = {{7, {1, 2, 3}}, {3, {4, 5, 6}}};
    for (bool skip : {false, true}) {
        std::vector<MdlCombineRemap> marks = remap;
        TArray<uint8_t> out;
        TArray<uint32_t> map;
        ASSERT_TRUE(MdlCombineMergeActionPoints(marks.data(), 8, 1, skeletonPoint, skip, 2, emitters, &out, &map));
        std::vector<uint32_t> nodes;
        for (uint32_t i = 0; i < out.Count() / 24; ++i)
            nodes.push_back(MdlGet<uint32_t>(out.Ptr() + 24 * i + 16));
        EXPECT_EQ(skip ? (std::vector<uint32_t>{3, 7}) : (std::vector<uint32_t>{3, 5, 7}), nodes);
        ASSERT_EQ(2u, map.Count());
        EXPECT_EQ(7u, MdlGet<uint32_t>(out.Ptr() + 24 * map[0] + 16));
        EXPECT_EQ(1.0f, MdlGet<float>(out.Ptr() + 24 * map[0] + 4));
        EXPECT_EQ(3u, MdlGet<uint32_t>(out.Ptr() + 24 * map[1] + 16));
        EXPECT_EQ(0u, MdlGet<uint32_t>(out.Ptr() + 24 * map[1]));
        // Unused nodes carrying points are kept without a transform and count them.
        EXPECT_EQ(MDL_COMBINE_NODE_KEPT, marks[3].kind);
        EXPECT_EQ(1u, marks[7].actionPtCount);
        EXPECT_EQ(skip ? 0u : 1u, marks[5].actionPtCount);
    }
    // A point past the skeleton's nodes fails the merge, logged.
    MdlCombineEmitterPoint stray = {8, {0, 0, 0}};
    TArray<uint8_t> out;
    TArray<uint32_t> map;
    CTestLogCapture log;
    EXPECT_FALSE(MdlCombineMergeActionPoints(remap.data(), 8, 0, nullptr, true, 1, &stray, &out, &map));
    EXPECT_EQ(1u, log.Lines().size());
}

}  // namespace
