// Model combining: the skeleton's remapping to the nodes in use, its node references and merged
// action points.
#include "engine/model/mdlcombine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdldecompcloth.h"
#include "engine/model/mdldecompint.h"
#include "testkit/fuzz.h"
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
        // The key value is a tag and points at nothing: node i gets 0x1000 + i, so a test can
        // subtract 0x1000 from a copied record's keys and learn which node it came from.
        anims[i].keys = reinterpret_cast<const uint8_t*>(uintptr_t(0x1000 + i));
    }
    return anims;
}

// One skeleton with its expected remapping. The vectors hold one entry per source node, except
// `flags`, which has one per kept node and so also gives the expected kept count.
struct RemapCase {
    const char* name;
    // A node first pops its count off the matrix stack and then pushes itself, so its parent is
    // whatever is left on top. For {0, 0, 0, 2} the stack grows A, B, C; D pops C and B, lands
    // under A, and leaves a depth of 2.
    std::vector<uint32_t> loadedFlags;  // pop counts (bits 0-7) and node flags
    std::vector<uint32_t> kinds;
    std::vector<uint32_t> actionPoints;  // per node
    std::vector<int32_t> nodes;
    std::vector<int32_t> transforms;
    // Pop counts are worked out afresh among the kept nodes. In the "action points only" case D
    // pops 2 in the source but 0 here, because B and C are gone and A is already on top. Bits 8
    // and up hold the action point count, hence 2 << 8.
    std::vector<uint32_t> flags;  // new flags of the kept nodes
    uint32_t depth;
};

// Runs the two skeleton steps in the order a combine needs: kinds and action points are marked
// first, the remapping then numbers the nodes, and the records are built from the numbered remap.
TEST(ModelCombine, RemapKeepsUsedNodesAndTheirAncestors) {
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
            // The kind has to be set before the points are marked. Marking raises an unused node
            // to kept, and a later assignment would put it back to unused and lose node D of the
            // "action points only" case.
            remap[i].kind = c.kinds[i];
            for (uint32_t a = 0; a < c.actionPoints[i]; ++a)
                MdlCombineMarkActionPoint(remap.data(), uint32_t(i));
        }
        // The start value 99 shows up an output that was not written; starting from 0 would let
        // the "nothing used" case pass by accident.
        uint32_t kept = 99, transforms = 99;
        // The low byte starts full and the upper bits hold a pattern, so the check below proves
        // both that the depth replaces bits 0-7 instead of being merged into them and that the
        // other 24 bits survive. A depth of 2 gives 0x12345602.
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

        // For "nothing used" `kept` is 0, so the loop below reads nothing from the result and the
        // collected flags stay empty, as the case expects.
        MdlGeoAnim* built = MdlCombineBuildGeoAnims(remap.data(), uint32_t(anims.size()), anims.data(), kept);
        std::vector<uint32_t> flags;
        for (uint32_t k = 0; k < kept; ++k) {
            flags.push_back(built[k].flags);
            // Node data and keys follow their nodes.
            uint32_t source = uint32_t(reinterpret_cast<uintptr_t>(built[k].keys) - 0x1000);
            EXPECT_EQ(float(source) + 0.5f, built[k].rest[1]) << c.name;
            // Closes the circle between the two calls: the record at position k must come from the
            // source node that the remap numbered k.
            EXPECT_EQ(int32_t(k), remap[source].node) << c.name;
        }
        EXPECT_EQ(c.flags, flags) << c.name;
        MemFree(built);
    }
}

// Covers the two counts that have to fit their fields in the flags words: the stack depth in 8
// bits, and the action points of one node.
TEST(ModelCombine, NestingOrActionPointsPastTheLimitsFailLogged) {
    // 256 nodes each the child of the one before: the stack ends 256 deep.
    std::vector<MdlGeoAnim> deep = Skeleton(std::vector<uint32_t>(256, 0));
    std::vector<MdlCombineRemap> remap(256, MdlCombineRemap{});
    // Using the last node alone is enough. Its 255 ancestors are all kept for it, so the new
    // skeleton is as deep as the old one, and 256 is one more than the 8-bit depth can hold.
    remap[255].kind = MDL_COMBINE_NODE_TRANSFORM;
    uint32_t kept, transforms;
    int32_t chunkFlags = 0;
    CTestLogCapture log;
    EXPECT_FALSE(MdlCombineRemapTransforms(256, deep.data(), remap.data(), &kept, &chunkFlags, &transforms));
    std::vector<MdlGeoAnim> flat = Skeleton({0});
    std::vector<MdlCombineRemap> crowded(1, MdlCombineRemap{});
    // 31 points is the smallest count that is refused; a node may carry up to 30.
    for (int a = 0; a < 31; ++a)
        MdlCombineMarkActionPoint(crowded.data(), 0);
    EXPECT_FALSE(MdlCombineRemapTransforms(1, flat.data(), crowded.data(), &kept, &chunkFlags, &transforms));
    // One line from each of the two failed calls.
    EXPECT_EQ(2u, log.Lines().size());
}

// References are 1-based, so a reference k looks up node k - 1 and becomes that node's new number
// plus 1.
TEST(ModelCombine, NodeReferencesFollowTheirNodesAndNoneStaysNone) {
    std::vector<MdlCombineRemap> remap(4, MdlCombineRemap{});
    // Node 1 is dropped and the later nodes move down by one. Reference 3 therefore means node 2,
    // whose new number is 1, and comes out as 2; reference 4 comes out as 3.
    const int32_t newNodes[4] = {0, -1, 1, 2};
    for (int i = 0; i < 4; ++i)
        remap[i].node = newNodes[i];
    // Records {words 0-2, n, n node numbers}: 0 is none, 2 names a dropped node, 9 no node.
    std::vector<uint32_t> first = {7, 8, 9, 5, 0, 1, 2, 3, 4};
    // Two references follow the count: 4 is the last node of the skeleton, and 9 lies past its
    // four nodes and must become 0 without a read beyond the remap table.
    std::vector<uint32_t> second = {1, 2, 3, 2, 4, 9};
    uint8_t* records[2] = {reinterpret_cast<uint8_t*>(first.data()), reinterpret_cast<uint8_t*>(second.data())};
    uint8_t** table = MdlCombineRemapNodeRefs(remap.data(), 4, 2, records);
    ASSERT_NE(nullptr, table);
    // The records follow a table of pointers of the target's own width.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(table) + 2 * sizeof(void*), table[0]);
    // The first record has 4 fixed words and 5 references, 36 bytes, and the second follows it
    // without a gap.
    EXPECT_EQ(table[0] + 36, table[1]);
    std::vector<uint32_t> firstOut(9), secondOut(6);
    std::memcpy(firstOut.data(), table[0], 36);
    std::memcpy(secondOut.data(), table[1], 24);
    // The count in word 3 stays 5 although one reference was dropped: a lost node leaves a 0 in
    // its place, so the other references keep their positions in the record.
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9, 5, 0, 1, 0, 2, 3}), firstOut);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 2, 3, 0}), secondOut);
    // Pointers and records share one allocation, so this one call frees the records too.
    MemFree(table);
    EXPECT_EQ(nullptr, MdlCombineRemapNodeRefs(remap.data(), 4, 0, nullptr));
}

TEST(ModelCombine, EmitterActionPointsAreSortedByNode) {
    std::vector<MdlCombineRemap> remap(8, MdlCombineRemap{});
    // The skeleton's own point on node 5, then emitters on nodes 7 and 3.
    uint8_t skeletonPoint[24] = {};
    // In the 24-byte record the id is at byte 0, the position at 4 and the node at 16. The nonzero
    // id tells the skeleton's own point from the emitters' points, whose id is 0.
    MdlPut<uint32_t>(skeletonPoint, 0xABCD);
    MdlPut<uint32_t>(skeletonPoint + 16, 5);
    MdlPut<uint32_t>(skeletonPoint + 20, 1);
    MdlCombineEmitterPoint emitters[2] = {{7, {1, 2, 3}}, {3, {4, 5, 6}}};
    for (bool skip : {false, true}) {
        // Each pass works on its own copy, because merging adds to the point counts in the remap.
        // With a shared one, node 7 would count 2 points in the second pass and the check for 1
        // would fail.
        std::vector<MdlCombineRemap> marks = remap;
        TArray<uint8_t> out;
        TArray<uint32_t> map;
        ASSERT_TRUE(MdlCombineMergeActionPoints(marks.data(), 8, 1, skeletonPoint, skip, 2, emitters, &out, &map));
        std::vector<uint32_t> nodes;
        for (uint32_t i = 0; i < out.Count() / 24; ++i)
            nodes.push_back(MdlGet<uint32_t>(out.Ptr() + 24 * i + 16));
        EXPECT_EQ(skip ? (std::vector<uint32_t>{3, 7}) : (std::vector<uint32_t>{3, 5, 7}), nodes);
        ASSERT_EQ(2u, map.Count());
        // The map is indexed by the emitter's place in the input and gives its place after the
        // sort. Emitter 0 on node 7 goes to position 2, or to 1 when the skeleton's point is
        // skipped; emitter 1 on node 3 goes to position 0 in both passes.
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

// --- Combined geometry and seams ---

struct TestVertex {
    float x, y, z;
    // An index into the geoset's own group list, not a transform number. The merge replaces it
    // with the number of a group of the whole set.
    uint32_t group;
    float u, v;
};

// A seam entry ties a vertex of the geoset to a pair of keys. Vertices of different parts belong
// together when both keys are equal, and a geoset's entries must ascend by vertex.
struct TestSeam {
    uint32_t vertex, key0, key1;
};

// Makes a vertex of 36 bytes: position at 0, group at 12, normal at 16, one pair of texture
// coordinates at 28. The helpers below rely on these offsets.
const uint32_t TEST_FVF = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1);

// A loaded geoset record: vertices with normal (0, 0, 1 + x), levels 1 and 2 sharing level 0's
// list unless given.
std::string Geoset(const std::vector<TestVertex>& vertices, const std::vector<std::vector<uint32_t>>& groups,
                   const std::vector<uint16_t>& indices, const std::vector<TestSeam>& seams,
                   const std::vector<uint16_t>& level1 = {}, uint32_t fvf = TEST_FVF) {
    // Built in a byte string because the index lists hold 16-bit values: after an odd number of
    // indices the vertices start at an offset that is not a multiple of four.
    std::string out;
    auto put = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto putf = [&](float v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    uint32_t transformCount = 0;
    for (const auto& g : groups)
        transformCount += uint32_t(g.size());
    // A level has no flag for sharing: an equal count is what says it. Without a `level1` list,
    // level 1 therefore repeats level 0's count and no second list is written.
    uint32_t count1 = level1.empty() ? uint32_t(indices.size()) : uint32_t(level1.size());
    // The first word is the geoset's material number. The value matters little to tests that file
    // the record under a set themselves; GeometryFile overwrites it with 0.
    put(7);
    put(uint32_t(indices.size()));
    put(count1);
    // Level 2 is given level 1's count, so it shares that list, and this helper cannot make a
    // third list of its own.
    put(count1);
    put(uint32_t(vertices.size()));
    put(fvf);
    put(uint32_t(groups.size()));
    put(transformCount);
    put(uint32_t(seams.size()));
    for (uint16_t i : indices)
        out.append(reinterpret_cast<const char*>(&i), 2);
    for (uint16_t i : level1)
        out.append(reinterpret_cast<const char*>(&i), 2);
    // The vertices are written in the TEST_FVF layout whatever `fvf` says. A record with another
    // format is thus fit for tests that expect it to be turned away by its format, not for
    // merging.
    for (const TestVertex& v : vertices) {
        putf(v.x);
        putf(v.y);
        putf(v.z);
        put(v.group);
        putf(0);
        putf(0);
        putf(1 + v.x);
        putf(v.u);
        putf(v.v);
    }
    // The group sizes come first and the transforms of all groups follow end to end, so a group's
    // transforms start at the sum of the sizes before it.
    for (const auto& g : groups)
        put(uint32_t(g.size()));
    for (const auto& g : groups)
        for (uint32_t t : g)
            put(t);
    for (const TestSeam& seam : seams) {
        put(seam.vertex);
        put(seam.key0);
        put(seam.key1);
    }
    return out;
}

// The pointer is borrowed from the string, and a set stores the pointers of the geosets filed
// under it. The string must therefore stay alive and unchanged until the merge is done.
const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Seen as floats, a TEST_FVF vertex has its position at 0-2 and its normal at 4-6. Element 3 is
// the group, an integer, and is read with CombinedGroup instead.
const float* CombinedVertex(const MdlComboSet& set, uint16_t v) {
    return reinterpret_cast<const float*>(set.verts.Ptr() + size_t(set.vertexSize) * v);
}

// The group word follows the three position floats, at byte 12.
uint32_t CombinedGroup(const MdlComboSet& set, uint16_t v) {
    return MdlGet<uint32_t>(set.verts.Ptr() + size_t(set.vertexSize) * v + 12);
}

TEST(ModelCombine, SeamVerticesWeldToTheSumLessTheCopies) {
    // A neck ring: two parts share seam vertices (keys 11 and 12). The second part's copies lie a
    // little off and carry texture coordinates `offset` away.
    const struct {
        const char* name;
        // The limit is 1/256, about 0.0039: 0.002 lies under it and 0.01 over it. The offset is
        // added to the first texture coordinate of the head's two seam vertices.
        float offset;
        // 4 + 4 vertices less the two welded copies make 6; when the coordinates are too far apart
        // all 8 remain.
        uint32_t vertices;
    } cases[] = {{"within 1/256", 0.002f, 6}, {"farther apart", 0.01f, 8}};
    for (const auto& c : cases) {
        std::string body = Geoset({{0, 0, 0, 0, 0.1f, 0.1f}, {1, 0, 0, 0, 0.2f, 0.1f}, {0, 1, 0, 0, 0, 0},
                                   {1, 1, 0, 0, 0, 0}},
                                  {{1}}, {0, 1, 2, 2, 1, 3}, {{0, 11, 0}, {1, 12, 0}});
        std::string head = Geoset({{0.01f, 0, 0, 0, 0.1f + c.offset, 0.1f}, {1.01f, 0, 0, 0, 0.2f + c.offset, 0.1f},
                                   {0, -1, 0, 0, 0, 0}, {1, -1, 0, 0, 0, 0}},
                                  {{2}}, {1, 0, 2, 1, 2, 3}, {{0, 11, 0}, {1, 12, 0}});
        // The check comes before the filing because the merge follows the record's counts and
        // numbers; 4 is the skeleton's node count, the same as the remap's size below.
        ASSERT_TRUE(MdlCombineCheckGeoset(Bytes(body), body.size(), 4));
        ASSERT_TRUE(MdlCombineCheckGeoset(Bytes(head), head.size(), 4));
        MdlComboSet set;
        ASSERT_TRUE(MdlComboSetAddGeoset(&set, Bytes(body)));
        ASSERT_TRUE(MdlComboSetAddGeoset(&set, Bytes(head)));
        std::vector<MdlCombineRemap> remap(4, MdlCombineRemap{});
        MdlComboSet* sets[1] = {&set};
        MdlCombineMergeGeometry(sets, 1, remap.data(), L"skeleton");

        EXPECT_EQ(c.vertices, set.verts.Count() / set.vertexSize) << c.name;
        // Welding changes index values, not their number: six from each part, in the order the
        // parts were filed.
        ASSERT_EQ(12u, set.tris[0].Count()) << c.name;
        ASSERT_EQ(12u, set.tris[2].Count()) << c.name;
        // The seam vertices of both parts take the first occurrence's position and normal and
        // are bound to the union {1, 2} of their used transforms.
        uint16_t bodySeam = set.tris[0][0], headSeam = set.tris[0][7];
        // The body's list starts 0, 1 and the head's starts 1, 0, so entry 7 is the head's vertex
        // 0 with key 11, the partner of entry 0. Entries 1 and 6 are the pair with key 12.
        EXPECT_EQ(c.vertices == 6, bodySeam == headSeam) << c.name;
        for (uint16_t v : {bodySeam, headSeam, uint16_t(set.tris[0][1]), uint16_t(set.tris[0][6])}) {
            // The head's own copies lie at x = 0.01 and 1.01, so an exact 0 or 1 proves that the
            // body's position was taken, also for seam vertices that were not welded. Float 6 is
            // the normal's z, which Geoset makes 1 + x.
            const float* p = CombinedVertex(set, v);
            EXPECT_TRUE(p[0] == 0 || p[0] == 1) << c.name;
            EXPECT_EQ(1 + p[0], p[6]) << c.name;
        }
        // Binding to the joined group does not depend on welding: both copies must move with the
        // same transforms, or the seam would open when the model is animated.
        EXPECT_EQ(CombinedGroup(set, bodySeam), CombinedGroup(set, headSeam)) << c.name;
        TArray<uint32_t> counts, transforms;
        // The skeleton's remapping is not run here, so each node is given its own number as its
        // transform, and the collected lists can be read as node numbers.
        for (int i = 0; i < 4; ++i)
            remap[i].transform = i;
        MdlCombineCollectGroups(&set, &counts, &transforms, remap.data());
        // The seam group is the last one numbered in this case, so its two transforms end the
        // list; the check on the count below confirms that the seam vertices carry that last
        // number.
        std::vector<uint32_t> joined(transforms.Ptr() + (transforms.Count() - 2), transforms.Ptr() + transforms.Count());
        EXPECT_EQ((std::vector<uint32_t>{1, 2}), joined) << c.name;
        EXPECT_EQ(uint32_t(counts.Count() - 1), CombinedGroup(set, bodySeam)) << c.name;
        EXPECT_EQ(MDL_COMBINE_NODE_TRANSFORM, remap[1].kind);
        // No group names node 3, so the merge must leave it unmarked.
        EXPECT_EQ(MDL_COMBINE_NODE_UNUSED, remap[3].kind);
    }
}

TEST(ModelCombine, SeamGroupsPastFourTransformsKeepTheFirstFour) {
    std::vector<std::string> parts;
    // Each part brings one transform, 1 to 5, to a vertex with the same keys and texture
    // coordinates. Their union would have five members, one more than a group can hold.
    for (uint32_t t = 1; t <= 5; ++t)
        parts.push_back(Geoset({{0, 0, 0, 0, 0.5f, 0.5f}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}, {{t}}, {0, 1, 2},
                               {{0, 99, 7}}));
    MdlComboSet set;
    for (const std::string& part : parts)
        ASSERT_TRUE(MdlComboSetAddGeoset(&set, Bytes(part)));
    std::vector<MdlCombineRemap> remap(6, MdlCombineRemap{});
    MdlComboSet* sets[1] = {&set};
    CTestLogCapture log;
    MdlCombineMergeGeometry(sets, 1, remap.data(), L"skeleton");
    // The warning comes once for the seam, not once for each part bound to it.
    EXPECT_EQ(1u, log.Count(L"too many seam groups for combine"));
    // Five parts of three vertices, the seam vertex welded four times over.
    EXPECT_EQ(11u, set.verts.Count() / set.vertexSize);
    TArray<uint32_t> counts, transforms;
    for (int i = 0; i < 6; ++i)
        remap[i].transform = i;
    MdlCombineCollectGroups(&set, &counts, &transforms, remap.data());
    EXPECT_EQ(4u, counts[counts.Count() - 1]);
    std::vector<uint32_t> joined(transforms.Ptr() + (transforms.Count() - 4), transforms.Ptr() + transforms.Count());
    // The transforms are taken in the order the parts were filed, so the fifth part's transform 5
    // is the one left out.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), joined);
}

TEST(ModelCombine, LevelsSharedByCountAreTakenFromTheEarlierLevel) {
    // Level 0 has 6 indices and level 1 has 3, so level 1 carries its own list, while level 2's
    // equal count of 3 makes it share level 1's.
    std::string a = Geoset({{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}}, {{0}},
                           {0, 1, 2, 2, 1, 3}, {}, {0, 1, 3});
    std::string b = Geoset({{0, 0, 5, 0, 0, 0}, {1, 0, 5, 0, 0, 0}, {0, 1, 5, 0, 0, 0}}, {{0}}, {0, 1, 2}, {});
    MdlComboSet set;
    ASSERT_TRUE(MdlComboSetAddGeoset(&set, Bytes(a)));
    ASSERT_TRUE(MdlComboSetAddGeoset(&set, Bytes(b)));
    std::vector<MdlCombineRemap> remap(1, MdlCombineRemap{});
    MdlComboSet* sets[1] = {&set};
    MdlCombineMergeGeometry(sets, 1, remap.data(), L"skeleton");
    // Part a has four vertices and no seams, so part b's vertices 0, 1, 2 become 4, 5, 6.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}), std::vector<uint16_t>(set.tris[0].begin(), set.tris[0].end()));
    // Part a's level 2 is its level 1; part b shares level 0 throughout.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 3, 4, 5, 6}), std::vector<uint16_t>(set.tris[1].begin(), set.tris[1].end()));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 3, 4, 5, 6}), std::vector<uint16_t>(set.tris[2].begin(), set.tris[2].end()));
}

TEST(ModelCombine, GeosetsThatCannotCombineAreLeftOut) {
    // Every case starts from this sound triangle or a close variant and breaks one rule, so a
    // refusal can be put down to that rule.
    std::vector<TestVertex> tri = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}};
    const struct {
        const char* name;
        std::string record;
    } cases[] = {
        // Transform 200 on a 30-node skeleton would write past the remap table.
        {"transform past the skeleton", Geoset(tri, {{200}}, {0, 1, 2}, {})},
        {"group of five", Geoset(tri, {{1, 2, 3, 4, 5}}, {0, 1, 2}, {})},
        {"vertex group past the groups", Geoset({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}, {{1}},
                                                {0, 1, 2}, {})},
        {"index past the vertices", Geoset(tri, {{1}}, {0, 1, 3}, {})},
        {"seams out of order", Geoset(tri, {{1}}, {0, 1, 2}, {{1, 5, 5}, {0, 6, 6}})},
        {"seam past the vertices", Geoset(tri, {{1}}, {0, 1, 2}, {{3, 5, 5}})},
        {"no normal", Geoset(tri, {{1}}, {0, 1, 2}, {}, {}, GR_FVF_POSITION | GR_FVF_GROUP)},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        EXPECT_FALSE(MdlCombineCheckGeoset(Bytes(c.record), c.record.size(), 30)) << c.name;
        // Exactly one line: the check gives one reason for a bad record and stops there.
        EXPECT_EQ(1u, log.Lines().size()) << c.name;
    }
    std::string good = Geoset(tri, {{1}}, {0, 1, 2}, {});
    EXPECT_TRUE(MdlCombineCheckGeoset(Bytes(good), good.size(), 30));
    // The same record declared one byte short: its counts need more bytes than it is said to have.
    EXPECT_FALSE(MdlCombineCheckGeoset(Bytes(good), good.size() - 1, 30));

    // Under one material: a geoset of another vertex format, or one that would pass 65536
    // vertices, stays out.
    MdlComboSet set;
    // The first geoset filed gives the set its vertex format, which later ones must match.
    ASSERT_TRUE(MdlComboSetAddGeoset(&set, Bytes(good)));
    std::string other = Geoset(tri, {{1}}, {0, 1, 2}, {}, {}, TEST_FVF | GR_FVF_TANGENT);
    CTestLogCapture log;
    EXPECT_FALSE(MdlComboSetAddGeoset(&set, Bytes(other)));
    // With the 3 vertices already filed this makes 65537, one too many. Without one of them the
    // set has exactly 65536, whose numbers 0 to 65535 just fit 16 bits.
    std::vector<TestVertex> many(65534, TestVertex{0, 0, 0, 0, 0, 0});
    std::string big = Geoset(many, {{1}}, {0, 1, 2}, {});
    EXPECT_FALSE(MdlComboSetAddGeoset(&set, Bytes(big)));
    many.pop_back();
    std::string fits = Geoset(many, {{1}}, {0, 1, 2}, {});
    EXPECT_TRUE(MdlComboSetAddGeoset(&set, Bytes(fits)));
    // 3 + 65533: the two refused geosets added nothing to the count.
    EXPECT_EQ(65536u, set.vertexCount);
    EXPECT_EQ(2u, log.Lines().size());
}

// --- Combined tables ---

// A bloated cloth of one triangle, all three vertices locked, groups {3, 5} and {5}, one
// attached record on transform 5.
std::vector<uint8_t> BloatedCloth() {
    std::string d;
    // Writes a value at the width of its own type, so the casts in the calls below decide the
    // layout of the packed stream.
    auto put = [&](auto v) { d.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
    put(uint32_t(2));     // groups
    put(uint32_t(3));     // transforms
    put(uint32_t(9));     // material
    put(uint8_t(0));
    put(uint32_t(0));
    put(uint8_t(5));
    put(uint8_t(0));
    put(uint8_t(0));      // no texture sets
    put(uint16_t(3));     // vertices
    put(uint32_t(3));     // indices
    put(uint16_t(3));     // locks
    put(uint8_t(1));      // attached
    put(uint16_t(0));
    // The sizes 2 and 1 of the two groups, then their transforms 3, 5 and 5 end to end, then the
    // group of each vertex: 0, 1, 1.
    for (uint32_t v : {2u, 1u, 3u, 5u, 5u, 0u, 1u, 1u})
        put(v);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        put(f);
    for (uint16_t i : {0, 1, 2})
        put(uint16_t(i));
    put(uint32_t(5));
    d.append(32, char(0x22));
    // The decompressor is told the stream's size in word 0, so the header can only be made once
    // the stream is complete.
    uint32_t header[2] = {uint32_t(d.size()), 1};
    TArray<uint8_t> out;
    EXPECT_TRUE(MdlDecompCloths(header, reinterpret_cast<const uint8_t*>(d.data()), &out));
    return std::vector<uint8_t>(out.begin(), out.end());
}

TEST(ModelCombine, ClothsAreCopiedWithTheirTransformsRenumbered) {
    std::vector<uint8_t> cloth = BloatedCloth();
    ASSERT_EQ(MdlClothRecordBytes(cloth.data()), cloth.size());
    ASSERT_TRUE(MdlCombineCheckCloth(cloth.data(), cloth.size(), 6));
    // The highest transform named is 5, so 6 nodes are enough and 5 are not; the last refusal is
    // for a record one byte short.
    CTestLogCapture log;
    EXPECT_FALSE(MdlCombineCheckCloth(cloth.data(), cloth.size(), 5));
    EXPECT_FALSE(MdlCombineCheckCloth(cloth.data(), cloth.size() - 1, 6));
    EXPECT_EQ(2u, log.Lines().size());

    MdlComboSet first, second;
    first.materialNumber = 4;
    second.materialNumber = 7;
    first.cloths = {cloth.data()};
    // One source record is filed three times under two materials, so the copies must differ in
    // their material number alone and the source cannot be rewritten in place.
    second.cloths = {cloth.data(), cloth.data()};
    std::vector<MdlCombineRemap> remap(6, MdlCombineRemap{});
    // Marking comes before the transforms are numbered: a transform used by nothing but a cloth
    // would otherwise be dropped from the skeleton.
    MdlCombineMapClothGroups(&first, remap.data());
    EXPECT_EQ(MDL_COMBINE_NODE_TRANSFORM, remap[3].kind);
    EXPECT_EQ(MDL_COMBINE_NODE_TRANSFORM, remap[5].kind);
    EXPECT_EQ(MDL_COMBINE_NODE_UNUSED, remap[4].kind);
    // Groups {3, 5} and {5}; the attached record's group {5} is the same one.
    ASSERT_EQ(2u, first.groups.size());
    // The value 2 is bit 1, used by a cloth; bit 0 stays clear because no vertices were merged
    // into this set.
    EXPECT_EQ(2u, first.groups[0]->flags);
    EXPECT_EQ(2u, first.groups[1]->flags);
    // Stands for the skeleton's remapping: nodes 3 and 5 are the used ones and take the dense
    // numbers 0 and 1.
    remap[3].transform = 0;
    remap[5].transform = 1;

    MdlComboSet* sets[2] = {&first, &second};
    uint32_t count = 0;
    uint8_t** table = MdlCombineBuildCloths(sets, 2, remap.data(), &count);
    ASSERT_EQ(3u, count);
    // The pointer table takes a pointer's width per cloth.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(table) + 3 * sizeof(void*), table[0]);
    for (uint32_t c = 0; c < 3; ++c) {
        const uint8_t* copy = table[c];
        EXPECT_EQ(table[0] + cloth.size() * c, copy) << c;
        // The material index at byte 8 is the number of the set, 4 for the first cloth and 7 for
        // the other two, in place of the 9 the source stream gave.
        EXPECT_EQ(c == 0 ? 4u : 7u, MdlGet<uint32_t>(copy + 8)) << c;
        // The transforms lie after the 46-byte header and the two group sizes of 8 bytes. Nodes 3,
        // 5, 5 have become 0, 1, 1.
        EXPECT_EQ(0u, MdlGet<uint32_t>(copy + 46 + 8)) << c;
        EXPECT_EQ(1u, MdlGet<uint32_t>(copy + 46 + 12)) << c;
        EXPECT_EQ(1u, MdlGet<uint32_t>(copy + 46 + 16)) << c;
        // Attached record after 3 per-vertex groups, 3 vertices and 3 indices.
        size_t attached = 46 + 8 + 12 + 12 + 36 + 6;
        // The sum gives byte 120, where the attached record starts with its transform: node 5, now
        // 1. The 32 bytes after it are copied unchanged.
        EXPECT_EQ(1u, MdlGet<uint32_t>(copy + attached)) << c;
        EXPECT_EQ(0, std::memcmp(copy + attached + 4, cloth.data() + attached + 4, 32)) << c;
    }
    MemFree(table);
    MdlComboSet none;
    MdlComboSet* empty[1] = {&none};
    // `count` still holds 3 from the call above, so the 0 below shows that it is written even when
    // there is nothing to build.
    EXPECT_EQ(nullptr, MdlCombineBuildCloths(empty, 1, remap.data(), &count));
    EXPECT_EQ(0u, count);
}

// A cloud record with its transform at byte 4 and its emitter and plane counts at 80 and 84. These
// counts must agree with what the set holds, since emitters are dealt out to the clouds in cloud
// order.
std::vector<uint8_t> Cloud(int32_t transform, uint32_t emitters, uint32_t planes) {
    std::vector<uint8_t> cloud(88, 0x33);
    MdlPut<int32_t>(cloud.data() + 4, transform);
    MdlPut<uint32_t>(cloud.data() + 80, emitters);
    MdlPut<uint32_t>(cloud.data() + 84, planes);
    return cloud;
}

std::vector<uint8_t> Emitter(uint32_t tag) {
    std::vector<uint8_t> emitter(80, 0);
    // The tag sits in a word that the build leaves alone, so an emitter can be recognised after
    // the sort; byte 16 is where the build writes the action point.
    MdlPut<uint32_t>(emitter.data() + 20, tag);
    return emitter;
}

TEST(ModelCombine, CloudsAndEmittersFollowTheirActionPoints) {
    MdlComboSet a, b;
    a.materialNumber = 1;
    b.materialNumber = 2;
    a.clouds = {Cloud(0, 2, 1)};
    a.emitters = {Emitter(100), Emitter(101)};
    a.obPlanes = {1, 2, 3, 4};
    a.obDrags = {0.5f};
    a.obTypes = {2};
    // Node 5 takes transform 3 below, while the first cloud's node 0 keeps 0 from the zeroed
    // remap.
    b.clouds = {Cloud(5, 1, 0)};
    b.emitters = {Emitter(200)};
    std::vector<MdlCombineRemap> remap(6, MdlCombineRemap{});
    remap[5].transform = 3;
    // Indexed by emitter across all sets in order: emitters 100, 101 and 200 take points 3, 1 and
    // 2.
    TArray<uint32_t> map;
    for (uint32_t point : {3u, 1u, 2u})
        map.Add(point);
    MdlComboSet* sets[2] = {&a, &b};
    MdlCombinedClouds out;
    MdlCombineBuildClouds(sets, 2, remap.data(), map, &out);
    ASSERT_EQ(2u, out.cloudCount);
    ASSERT_EQ(3u, out.emitterCount);
    ASSERT_EQ(1u, out.planeCount);
    EXPECT_EQ(0, MdlGet<int32_t>(out.block + 4));
    // The clouds open the block, 88 bytes each, with the material index at byte 8 taken from their
    // set's number.
    EXPECT_EQ(1u, MdlGet<uint32_t>(out.block + 8));
    EXPECT_EQ(3, MdlGet<int32_t>(out.block + 88 + 4));
    EXPECT_EQ(2u, MdlGet<uint32_t>(out.block + 88 + 8));
    // Action points 3, 1, 2 come out as 1, 2, 3: emitters 101, 200, 100.
    std::vector<uint32_t> tags, points;
    for (uint32_t e = 0; e < 3; ++e) {
        tags.push_back(MdlGet<uint32_t>(out.emitters + 80 * e + 20));
        points.push_back(MdlGet<uint32_t>(out.emitters + 80 * e + 16));
    }
    EXPECT_EQ((std::vector<uint32_t>{101, 200, 100}), tags);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), points);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 0}), out.emitterClouds);
    // The position within a cloud is counted in the sorted order, not in the source's. Emitter 101
    // came second in the first cloud but sorts first, so it gets 0, and emitter 100 gets 1.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 1}), out.emitterOrdinals);
    EXPECT_EQ(4.0f, out.planes[3]);
    EXPECT_EQ(0.5f, out.drags[0]);
    EXPECT_EQ(2u, out.types[0]);
    // The emitters, planes, drags and types all point into this block and must not be used or
    // freed after it.
    MemFree(out.block);

    MdlComboSet none;
    MdlComboSet* empty[1] = {&none};
    TArray<uint32_t> noMap;
    MdlCombineBuildClouds(empty, 1, remap.data(), noMap, &out);
    // `out` was reused and still held the pointer freed above, so the build has to reset its
    // outputs even when the sets are empty.
    EXPECT_EQ(nullptr, out.block);
    EXPECT_EQ(0u, out.cloudCount + out.emitterCount + out.planeCount);
}

TEST(ModelCombine, PathTablesHoldPointersAndTheirPaths) {
    wchar_t** table = MdlCombinePathsToArray({L"a\\b.tex", L"", L"c"});
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(table) + 3 * sizeof(void*), reinterpret_cast<uint8_t*>(table[0]));
    EXPECT_EQ(std::wstring(L"a\\b.tex"), table[0]);
    EXPECT_EQ(std::wstring(L""), table[1]);
    EXPECT_EQ(std::wstring(L"c"), table[2]);
    // Seven characters and a terminator come before the empty path, which itself still takes one
    // terminator.
    EXPECT_EQ(table[0] + 8, table[1]);
    MemFree(table);
    EXPECT_EQ(nullptr, MdlCombinePathsToArray({}));
}

// --- The driver ---

// A geometry file record of one layered material (one shader of texture type 7 on `texture`)
// and the given geosets, made as the loader makes them: every array its own block.
CMdlGeom* GeometryFile(const wchar_t* name, uint32_t signature, uint32_t partBits, const wchar_t* texture,
                       const std::vector<std::string>& geosets) {
    CMdlGeom* geom = MdlGeomRecordCreate(name);
    geom->m_modelSignature = signature;
    // Both signatures agree with those of SkeletonRecord when `signature` is 1; any other value
    // makes the file one that the combine leaves out.
    geom->m_visSignature = 2;
    geom->m_classFlags = partBits;
    geom->m_baseTexCount = 1;
    geom->m_baseTexs = MdlCombinePathsToArray({texture});
    MdlLayeredMtls& l = geom->m_layeredMtls;
    l.mtlCount = 1;
    l.shaderCount = 1;
    // One block for the material and the seven one-entry arrays after it, 7 * 4 = 28 bytes. The
    // zero fill gives the entries not set below their value 0, such as no texture animation and no
    // transform hash.
    l.mtls = static_cast<MdlLayeredMtl*>(MemAlloc(sizeof(MdlLayeredMtl) + 28, MEM_ZERO, __FILE__, __LINE__));
    l.mtls[0].layerCount = 1;
    l.mtls[0].renderFlags = 0x44;
    uint32_t* arrays = reinterpret_cast<uint32_t*>(l.mtls + 1);
    l.texType = arrays;
    l.texFlags = arrays + 1;
    l.texArray = reinterpret_cast<int32_t*>(arrays + 2);
    l.texTransformHash = arrays + 3;
    l.texAnim = arrays + 4;
    l.texOp = arrays + 5;
    l.texRef = arrays + 6;
    l.texType[0] = 7;
    // The low seven bits are the index of the texture path, here 0. The bit above them has to come
    // through the combine unchanged while the index is rewritten.
    l.texRef[0] = 0x100;
    size_t bytes = sizeof(uint8_t*) * geosets.size();
    for (const std::string& g : geosets)
        bytes += g.size();
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(bytes, 0, __FILE__, __LINE__));
    geom->m_geoHdrs = reinterpret_cast<uint8_t**>(block);
    // The records start behind the table of pointers and are packed end to end, so `at` moves on
    // by each record's size.
    uint8_t* at = block + sizeof(uint8_t*) * geosets.size();
    for (size_t i = 0; i < geosets.size(); ++i) {
        std::memcpy(at, geosets[i].data(), geosets[i].size());
        MdlPut<uint32_t>(at, 0);  // material 0
        geom->m_geoHdrs[i] = at;
        at += geosets[i].size();
    }
    geom->m_geoCount = uint32_t(geosets.size());
    return geom;
}

// A skeleton record of the given loaded geo-anim flags, made as the loader makes it.
CMdlSkel* SkeletonRecord(const wchar_t* name, const std::vector<uint32_t>& flags) {
    CMdlSkel* skeleton = MdlSkelRecordCreate(name);
    skeleton->m_modelSignature = 1;
    skeleton->m_visSignature = 2;
    std::vector<MdlGeoAnim> anims = Skeleton(flags);
    // The key tags made by Skeleton are cleared here, as this record goes to the real combine;
    // AddLineage sets its own where a test needs them.
    for (MdlGeoAnim& anim : anims)
        anim.keys = nullptr;
    skeleton->m_geoAnimCount = uint32_t(anims.size());
    skeleton->m_geoAnims = static_cast<MdlGeoAnim*>(
        MemAllocCopy(anims.data(), anims.size() * sizeof(MdlGeoAnim), 0, __FILE__, __LINE__));
    return skeleton;
}

// Gives `skeleton` a lineage of one copy of an animation skeleton of `nodes` nodes, whose keys
// are 0x2000 + the node and whose one node reference names nodes 4 and 2; answers the copy.
CMdlSkel* AddLineage(CMdlSkel* skeleton, uint32_t nodes) {
    CMdlSkel* shared = SkeletonRecord(L"animations", std::vector<uint32_t>(nodes, 0));
    // A range apart from Skeleton's 0x1000 tags, so keys seen after a combine can be told to come
    // from the lineage.
    for (uint32_t i = 0; i < nodes; ++i)
        shared->m_geoAnims[i].keys = reinterpret_cast<const uint8_t*>(uintptr_t(0x2000 + i));
    // Three words, the count 2 and the 1-based references 4 and 2, that is nodes D and B of a
    // four-node skeleton.
    const uint32_t record[6] = {7, 8, 9, 2, 4, 2};
    uint8_t* refs = static_cast<uint8_t*>(MemAlloc(sizeof(uint8_t*) + sizeof(record), 0, __FILE__, __LINE__));
    std::memcpy(refs + sizeof(uint8_t*), record, sizeof(record));
    *reinterpret_cast<uint8_t**>(refs) = refs + sizeof(uint8_t*);
    shared->m_nodeRefCount = 1;
    shared->m_nodeRefs = reinterpret_cast<uint8_t**>(refs);
    CMdlSkel* copy = MdlSkelRecordCreate(L"animations");
    copy->m_parent = shared;
    // Each record is acquired for the one that points at it: `shared` for its copy, and the copy
    // for the lineage of `skeleton`.
    MdlRecordAcquire(shared);
    MdlSkelCopyBody(copy, shared);
    MdlRecordAcquire(copy);
    skeleton->m_lineageCount = 1;
    skeleton->m_lineage = static_cast<CMdlSkel**>(MemAlloc(sizeof(CMdlSkel*), 0, __FILE__, __LINE__));
    skeleton->m_lineage[0] = copy;
    return copy;
}

// A geometry record for the combine to fill.
CMdlGeom* EmptyGeometry() {
    // Made by the same helper as the source files and then stripped, since the combine wants a
    // target without geosets, materials or paths.
    CMdlGeom* geom = GeometryFile(L"geometry", 1, 0, L"", {});
    geom->m_baseTexCount = 0;
    MemFree(geom->m_baseTexs);
    geom->m_baseTexs = nullptr;
    MemFree(geom->m_layeredMtls.mtls);
    // The whole struct is reset, not just `mtls`: the array pointers led into the block just
    // freed, and the counts must be zero as well.
    geom->m_layeredMtls = {};
    return geom;
}

// The skeleton, its lineage and the shared records they were copied from.
void DestroySkeleton(CMdlSkel* skeleton) {
    // The order matters: the lineage copy and its parent are held through the skeleton, so they
    // count as unused once it has gone.
    MdlRecordDestroy(skeleton);
    MdlRecordDestroyUnused();
}

TEST(ModelCombine, FilesMadeForOneSkeletonMergeIntoOneGeometry) {
    CMdlSkel* skeleton = SkeletonRecord(L"skeleton", {0, 0, 0, 2});
    CMdlSkel* kin = AddLineage(skeleton, 4);

    std::string body = Geoset({{0, 0, 0, 0, 0.1f, 0.1f}, {1, 0, 0, 0, 0.2f, 0.1f}, {0, 1, 0, 0, 0, 0},
                               {1, 1, 0, 0, 0, 0}},
                              {{1}}, {0, 1, 2, 2, 1, 3}, {{0, 11, 0}, {1, 12, 0}});
    std::string head = Geoset({{0.01f, 0, 0, 0, 0.101f, 0.1f}, {1.01f, 0, 0, 0, 0.201f, 0.1f}, {0, -1, 0, 0, 0, 0},
                               {1, -1, 0, 0, 0, 0}},
                              {{2}}, {1, 0, 2, 1, 2, 3}, {{0, 11, 0}, {1, 12, 0}});
    // Made for a 30-node skeleton: transform 20 has no node here.
    std::string stray = Geoset({{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}, {{20}}, {0, 1, 2}, {});
    CMdlGeom* files[4] = {
        GeometryFile(L"body", 1, 0x10, L"skin.tex", {body}),
        GeometryFile(L"head", 1, 0x20, L"SKIN.TEX", {head, stray}),
        GeometryFile(L"other", 9, 0x40, L"skin.tex", {body}),
        EmptyGeometry(),
    };
    // The target sits in the same array so that the cleanup loop frees it too; the combine is
    // passed a count of 3 and does not see it as a source.
    CMdlGeom* combined = files[3];

    uint32_t results[3] = {9, 9, 9};
    HHandle blits[6] = {};
    CTestLogCapture log;
    MdlCombineGeometry(combined, 3, files, skeleton, blits, results);
    EXPECT_EQ(0x10u, results[0]);
    // The head keeps its part bits although one of its two geosets was left out. A result of 0 is
    // for the whole file, as with the third one and its signature 9.
    EXPECT_EQ(0x20u, results[1]);
    EXPECT_EQ(0u, results[2]);
    EXPECT_EQ(1u, log.Lines().size());  // the stray geoset

    // One material, one texture path shared without regard to case, one geoset whose seam
    // vertices are welded: 4 + 4 - 2 vertices.
    EXPECT_EQ(1u, combined->m_layeredMtls.mtlCount);
    EXPECT_EQ(1u, combined->m_baseTexCount);
    // The path keeps the spelling of the file that brought it first.
    EXPECT_EQ(std::wstring(L"skin.tex"), combined->m_baseTexs[0]);
    EXPECT_EQ(0u, combined->m_layeredMtls.texRef[0] & 0x7F);
    EXPECT_EQ(0x100u, combined->m_layeredMtls.texRef[0] & ~0x7Fu);
    ASSERT_EQ(1u, combined->m_geoCount);
    EXPECT_EQ(0u, MdlGet<uint16_t>(combined->m_geoHdrs[0]));
    EXPECT_NE(nullptr, combined->m_geosets[0][0]);
    EXPECT_NE(nullptr, combined->m_geosets[2][0]);

    // Nodes B and C carry transforms 0 and 1; A stays as their ancestor; D goes.
    EXPECT_EQ(3u, skeleton->m_geoAnimCount);
    EXPECT_EQ(MDL_COMBINE_NO_TRANSFORM_FLAG, skeleton->m_geoAnims[0].flags);
    EXPECT_EQ(1.0f, skeleton->m_geoAnims[1].rest[0]);
    // Three kept nodes in a chain leave the stack 3 deep; D, which popped back to A, is gone.
    EXPECT_EQ(3u, uint32_t(skeleton->m_geoAnimFlags) & 0xFF);

    // The lineage keeps the same nodes, with the combined node data and its own keys; its node
    // reference names the dropped D as none and B by its new number. What it was copied from stays.
    ASSERT_EQ(3u, kin->m_geoAnimCount);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(skeleton->m_geoAnims[i].flags, kin->m_geoAnims[i].flags) << i;
        EXPECT_EQ(skeleton->m_geoAnims[i].rest[0], kin->m_geoAnims[i].rest[0]) << i;
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(uintptr_t(0x2000 + i)), kin->m_geoAnims[i].keys) << i;
    }
    ASSERT_EQ(1u, kin->m_nodeRefCount);
    std::vector<uint32_t> refs(6);
    std::memcpy(refs.data(), kin->m_nodeRefs[0], 24);
    // Reference 4 named D and becomes 0. Reference 2 named B, which keeps number 1 because its
    // ancestor A was kept, so it stays 2.
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9, 2, 0, 2}), refs);
    // The shared record still has four nodes and its old reference 4 at byte 16, so other
    // skeletons copied from it are unaffected by this combine.
    EXPECT_EQ(4u, kin->m_parent->m_geoAnimCount);
    EXPECT_EQ(4u, MdlGet<uint32_t>(kin->m_parent->m_nodeRefs[0] + 16));

    for (CMdlGeom* file : files)
        MdlRecordDestroy(file);
    DestroySkeleton(skeleton);
}

TEST(ModelCombine, ALineageOfAnotherNodeCountLeavesTheSkeletonUncombined) {
    CMdlSkel* skeleton = SkeletonRecord(L"skeleton", {0, 0, 0, 2});
    // Five nodes against the skeleton's four: one remap table cannot serve both, so the lineage
    // could not follow the rewrite.
    CMdlSkel* kin = AddLineage(skeleton, 5);
    CMdlGeom* body = GeometryFile(L"body", 1, 0x10, L"skin.tex",
                                  {Geoset({{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}, {{1}}, {0, 1, 2}, {})});
    CMdlGeom* combined = EmptyGeometry();
    uint32_t result = 9;
    HHandle blits[6] = {};
    CTestLogCapture log;
    MdlCombineGeometry(combined, 1, &body, skeleton, blits, &result);
    EXPECT_EQ(0u, result);
    EXPECT_TRUE(log.Has(L"Model combine: skeleton 'skeleton' cannot take the combined geometry"));
    // The refusal must come before anything is rewritten: both skeletons keep their node counts
    // and the target stays empty.
    EXPECT_EQ(4u, skeleton->m_geoAnimCount);
    EXPECT_EQ(5u, kin->m_geoAnimCount);
    EXPECT_EQ(0u, combined->m_geoCount);
    MdlRecordDestroy(body);
    MdlRecordDestroy(combined);
    DestroySkeleton(skeleton);
}

TEST(ModelCombine, TextureAnimationsNoMaterialUsesAreDropped) {
    MdlTexAnim anims[4] = {};
    const uint32_t keys[4] = {0x11, 0x22, 0x33, 0x22};
    for (int a = 0; a < 4; ++a) {
        anims[a].words[4] = keys[a];
        // Word 0 records the animation's place in the input, which tells the two with key 0x22
        // apart in the result.
        anims[a].words[0] = uint32_t(a);
    }
    // Two shaders use 0x22, a UV animation uses 0x33; nothing uses 0x11.
    uint32_t hashes[3] = {0x22, 0, 0x22};
    MdlLayeredMtls layered = {};
    layered.shaderCount = 3;
    layered.texTransformHash = hashes;
    MdlUvAnim uv[2] = {{0, 0, 0x33}, {0, 0, 0}};
    MdlBinaryMtls binary = {};
    binary.uvAnimCount = 2;
    binary.uvAnims = uv;
    uint32_t count = 0;
    MdlTexAnim* out = MdlCombineBuildTexAnims(layered, binary, anims, 4, &count);
    ASSERT_EQ(2u, count);
    // The result is animation 1 followed by animation 2. Number 3 has the key of number 1 and
    // loses to it as the later one, and number 0 is not used.
    EXPECT_EQ(1u, out[0].words[0]);
    EXPECT_EQ(2u, out[1].words[0]);
    MemFree(out);
    // The pointers stay set and only the counts go to zero, so the build must go by the counts to
    // find nothing in use.
    layered.shaderCount = 0;
    binary.uvAnimCount = 0;
    EXPECT_EQ(nullptr, MdlCombineBuildTexAnims(layered, binary, anims, 4, &count));
    EXPECT_EQ(0u, count);
}

// Altered records have two acceptable outcomes: turned away by the check or the filing, or merged
// into geometry whose numbers are all in range.
TEST(ModelCombine, FuzzedGeosetsCombineOrStayOut) {
    std::string body = Geoset({{0, 0, 0, 0, 0.1f, 0.1f}, {1, 0, 0, 1, 0.2f, 0.1f}, {0, 1, 0, 0, 0, 0},
                               {1, 1, 0, 1, 0, 0}},
                              {{1}, {2, 3}}, {0, 1, 2, 2, 1, 3}, {{0, 11, 0}, {1, 12, 0}}, {0, 1, 3});
    std::string head = Geoset({{0.01f, 0, 0, 0, 0.101f, 0.1f}, {1.01f, 0, 0, 0, 0.201f, 0.1f}, {0, -1, 0, 0, 0, 0}},
                              {{2}}, {1, 0, 2}, {{0, 11, 0}, {1, 12, 0}});
    TestFuzz({body, head}, 0xC0B1, 600, [&](const uint8_t* data, size_t bytes) {
        if (!MdlCombineCheckGeoset(data, bytes, 5))
            return;
        // A sound geoset is filed first, so the altered one has to match its format, shift its
        // vertex numbers behind it and meet its seam keys.
        MdlComboSet set;
        ASSERT_TRUE(MdlComboSetAddGeoset(&set, Bytes(body)));
        if (!MdlComboSetAddGeoset(&set, data))
            return;
        std::vector<MdlCombineRemap> remap(5, MdlCombineRemap{});
        MdlComboSet* sets[1] = {&set};
        MdlCombineMergeGeometry(sets, 1, remap.data(), L"fuzz");
        // Use it as the build would: every index names a written vertex, every group word a group.
        uint32_t vertices = set.verts.Count() / set.vertexSize;
        uint32_t groups = 0;
        // A group without flags is used by neither vertices nor a cloth and takes no number, so it
        // is left out of the bound on the group words.
        for (const MdlCombineGroupData* group : set.groups)
            groups += group->flags ? 1 : 0;
        for (uint32_t v = 0; v < vertices; ++v)
            ASSERT_LT(CombinedGroup(set, uint16_t(v)), groups);
        for (const TArray<uint16_t>& level : set.tris)
            for (uint16_t i : level)
                ASSERT_LT(i, vertices);
        // Used nodes get a valid transform and the others -1, as the skeleton's remapping would
        // leave them; collecting the groups then has to run through without a fault.
        for (int i = 0; i < 5; ++i)
            remap[i].transform = remap[i].kind ? i : -1;
        TArray<uint32_t> counts, transforms;
        MdlCombineCollectGroups(&set, &counts, &transforms, remap.data());
    });
}

}  // namespace
