// Cloth expansion: the bloated record's layout, the halved level with its transitions, the
// constraint edges, the checks of downloaded records, and a fuzz run that uses what it expanded.
#include "engine/model/mdldecompcloth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/model/mdlclothvalidate.h"
#include "engine/model/mdldecompint.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// A downloaded cloth record as tests describe it.
struct ClothSpec {
    // The defaults agree with each other: the group sizes must add up to the number of transforms,
    // so one group of one goes with the single transform 5. A test that changes one list has to
    // change the other, unless the mismatch is what it wants.
    std::vector<uint32_t> groupSizes = {1};
    std::vector<uint32_t> transforms = {5};
    uint32_t material = 3;
    uint8_t flags = 0;
    uint32_t carried = 0xA5A5A5A5;
    uint8_t rigidness = 9;
    uint8_t bend = 0;
    uint8_t texSets = 1;
    std::vector<float> vertices;  // 3 + 2 * texSets floats each
    std::vector<uint16_t> indices;
    uint16_t lockCount = 0;
    std::vector<uint32_t> vertexGroups;  // empty: zeros of the right count
    std::vector<uint32_t> attachedTransforms;
    // Vertex number and weight byte. The expansion maps 0 to 255 onto 0 to 1, so a byte of 51
    // comes back as 0.2.
    std::vector<std::pair<uint16_t, uint8_t>> softLocks;

    // Derived from the float count, so `texSets` and `vertices` must change together. With one set
    // a vertex is 5 floats and 100 floats make 20 vertices; raising `texSets` to 9 over the same
    // floats would give 100 / 21 = 4.
    uint32_t VertexCount() const { return uint32_t(vertices.size() / (3 + 2 * texSets)); }
};

// Appends the object bytes of the value with no padding between calls. The width written is that
// of T, so header fields name T explicitly, while array elements rely on the type of their vector.
template <class T>
void Put(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Packs the spec without checking it, so tests can write records that must be refused. The counts
// come from the vectors themselves, which keeps every array as long as the header says even after
// a spoiling step.
std::string Write(const ClothSpec& c) {
    std::string out;
    // The header fields are packed in this order and add up to MDL_CLOTH_DOWNLOADED_HEADER_BYTES:
    // 12 bytes of counts and material, 8 bytes up to the texture set count, then 2 + 4 + 2 + 1 + 2
    // = 11, which makes 31.
    Put<uint32_t>(&out, uint32_t(c.groupSizes.size()));
    Put<uint32_t>(&out, uint32_t(c.transforms.size()));
    Put<uint32_t>(&out, c.material);
    Put<uint8_t>(&out, c.flags);
    Put<uint32_t>(&out, c.carried);
    Put<uint8_t>(&out, c.rigidness);
    Put<uint8_t>(&out, c.bend);
    Put<uint8_t>(&out, c.texSets);
    Put<uint16_t>(&out, uint16_t(c.VertexCount()));
    Put<uint32_t>(&out, uint32_t(c.indices.size()));
    Put<uint16_t>(&out, c.lockCount);
    Put<uint8_t>(&out, uint8_t(c.attachedTransforms.size()));
    Put<uint16_t>(&out, uint16_t(c.softLocks.size()));
    for (uint32_t v : c.groupSizes)
        Put(&out, v);
    for (uint32_t v : c.transforms)
        Put(&out, v);
    // With the soft lock flag every vertex carries a group number, otherwise only the locked ones
    // do. A 20-vertex sheet with 5 locks writes 20 numbers or 5; a wrong choice here would shift
    // the vertices and all that follows them.
    uint32_t groups = (c.flags & MDL_CLOTH_FLAG_SOFT_LOCK) ? c.VertexCount() : c.lockCount;
    for (uint32_t v = 0; v < groups; ++v)
        Put<uint32_t>(&out, v < c.vertexGroups.size() ? c.vertexGroups[v] : 0);
    for (float f : c.vertices)
        Put(&out, f);
    for (uint16_t i : c.indices)
        Put(&out, i);
    for (uint32_t t : c.attachedTransforms) {
        Put(&out, t);
        // The 4-byte transform number and these 32 filler bytes make up the 36 of
        // MDL_CLOTH_ATTACHED_BYTES.
        out.append(32, char(0x11));
    }
    // The two members go out separately because a record is 3 bytes, while the pair in memory may
    // hold padding.
    for (const auto& s : c.softLocks) {
        Put(&out, s.first);
        Put(&out, s.second);
    }
    return out;
}

// A hanging sheet of w x h quads in the x-y plane, its top row (y = 0) numbered first and
// locked; texture coordinates follow the positions.
ClothSpec Sheet(uint32_t w, uint32_t h, uint16_t locks) {
    ClothSpec c;
    // Vertex (x, y) gets number y * (w + 1) + x, so the first w + 1 numbers are the top row and a
    // larger lock count runs on into the next row. The offsets in y and z keep the sheet from
    // being flat, and no two vertices share a position.
    for (uint32_t y = 0; y <= h; ++y)
        for (uint32_t x = 0; x <= w; ++x)
            c.vertices.insert(c.vertices.end(), {float(x), -float(y) + 0.1f * float(x % 2), 0.05f * float(x * y),
                                                 float(x) / float(w), float(y) / float(h)});
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // The corners of one quad: a and b on the upper row, d and e below them. For w = 4 at
            // (1, 1) they are 6, 7, 11 and 12, giving triangles (6, 11, 7) and (7, 11, 12) that
            // share the diagonal 7-11.
            uint16_t a = uint16_t(y * (w + 1) + x), b = uint16_t(a + 1), d = uint16_t(a + w + 1), e = uint16_t(d + 1);
            c.indices.insert(c.indices.end(), {a, d, b, b, d, e});
        }
    }
    c.lockCount = locks;
    return c;
}

// The bloated record, its arrays found by the layout.
struct Bloated {
    // All pointers below reach into the buffer given to Parse, so a Bloated is good only while
    // that array stays alive and is not grown.
    const uint8_t* at;
    uint32_t groupCount, transformCount, material, vertexCount, indexCount, lockCount, attachedCount;
    uint8_t flags, texSets;
    uint32_t softLockCount, edgeCount, reducedEdgeCount, reducedVertexCount, reducedIndexCount, transitionCount;
    const uint8_t *groupSizes, *transforms, *vertexGroups, *vertices, *indices, *attached, *softWeights, *edges,
        *lengths, *reducedEdges, *reducedLengths, *reducedIndices, *weights, *baryVertices, *end;

    uint32_t VertexSize() const { return 12 + 8 * texSets; }
    const float* Pos(uint32_t v) const { return reinterpret_cast<const float*>(vertices + size_t(VertexSize()) * v); }
    // `i` counts single 16-bit values, not records: edge e has its ends at 2 * e and 2 * e + 1,
    // and transition t its corners from 3 * t.
    uint16_t Index(const uint8_t* array, uint32_t i) const { return MdlGet<uint16_t>(array + 2 * size_t(i)); }
    float Float(const uint8_t* array, uint32_t i) const { return MdlGet<float>(array + 4 * size_t(i)); }
};

// Reads the layout with no bounds checks, so the record must already be a successful expansion.
// Callers compare `end` with the end of the output or with the size function, which shows that the
// counts and arrays account for every byte.
Bloated Parse(const uint8_t* at) {
    Bloated b;
    b.at = at;
    b.groupCount = MdlGet<uint32_t>(at);
    b.transformCount = MdlGet<uint32_t>(at + 4);
    b.material = MdlGet<uint32_t>(at + 8);
    b.flags = at[12];
    b.texSets = at[19];
    b.vertexCount = MdlGet<uint16_t>(at + 20);
    b.indexCount = MdlGet<uint32_t>(at + 22);
    b.lockCount = MdlGet<uint32_t>(at + 26);
    b.attachedCount = MdlGet<uint32_t>(at + 30);
    b.softLockCount = MdlGet<uint16_t>(at + 34);
    b.edgeCount = MdlGet<uint16_t>(at + 36);
    b.reducedEdgeCount = MdlGet<uint16_t>(at + 38);
    b.reducedVertexCount = MdlGet<uint16_t>(at + 40);
    b.reducedIndexCount = MdlGet<uint32_t>(at + 42);
    // The record does not store this count. The flag has to be tested first: without a lighter
    // level the reduced vertex count is 0, and the subtraction would claim a transition for every
    // vertex.
    b.transitionCount = (b.flags & MDL_CLOTH_FLAG_NO_LOD) ? 0 : b.vertexCount - b.reducedVertexCount;
    const uint8_t* p = at + 46;
    // Returns the start of the next array and steps past it, so the order of the calls below is
    // the layout itself. Swapping two of them moves every later pointer. Sizes are computed in 64
    // bits so that a large count cannot wrap.
    auto take = [&](uint64_t bytes) {
        const uint8_t* here = p;
        p += bytes;
        return here;
    };
    b.groupSizes = take(4ull * b.groupCount);
    b.transforms = take(4ull * b.transformCount);
    b.vertexGroups = take(4ull * ((b.flags & MDL_CLOTH_FLAG_SOFT_LOCK) ? b.vertexCount : b.lockCount));
    b.vertices = take(uint64_t(b.VertexSize()) * b.vertexCount);
    b.indices = take(2ull * b.indexCount);
    b.attached = take(36ull * b.attachedCount);
    // One float per entry here, unlike the 3-byte vertex and weight pairs of the downloaded
    // record; the vertex is implied by the position in the array.
    b.softWeights = take(4ull * b.softLockCount);
    // An edge is two 16-bit vertex numbers and a rest length is one float, so both arrays take 4
    // bytes per edge.
    b.edges = take(4ull * b.edgeCount);
    b.lengths = take(4ull * b.edgeCount);
    b.reducedEdges = take(4ull * b.reducedEdgeCount);
    b.reducedLengths = take(4ull * b.reducedEdgeCount);
    b.reducedIndices = take(2ull * b.reducedIndexCount);
    // A transition is split over two arrays: three float weights (12 bytes) here and three 16-bit
    // vertices (6 bytes) in the next.
    b.weights = take(12ull * b.transitionCount);
    b.baryVertices = take(6ull * b.transitionCount);
    b.end = p;
    return b;
}

// Joins the records back to back and gives their exact total as the section size, so a failure
// comes from the records and not from the header.
bool Expand(const std::vector<std::string>& records, TArray<uint8_t>* out) {
    std::string section;
    for (const std::string& r : records)
        section += r;
    uint32_t header[2] = {uint32_t(section.size()), uint32_t(records.size())};
    return MdlDecompCloths(header, reinterpret_cast<const uint8_t*>(section.data()), out);
}

TEST(MdlDecompCloth, FullyLockedClothKeepsOnlyItsFullLevel) {
    // 4 x 3 vertices make 12, so the lock count covers them all. The input flags are 0, which
    // means the NO_LOD flag checked below was set by the expansion.
    ClothSpec c = Sheet(3, 2, 12);
    TArray<uint8_t> out;
    ASSERT_TRUE(Expand({Write(c)}, &out));
    Bloated b = Parse(out.Ptr());
    EXPECT_EQ(b.end, out.Ptr() + out.Count());
    EXPECT_EQ(MdlClothRecordBytes(out.Ptr()), out.Count());
    EXPECT_TRUE(b.flags & MDL_CLOTH_FLAG_NO_LOD);
    EXPECT_EQ(0u, b.reducedVertexCount);
    EXPECT_EQ(0u, b.reducedIndexCount);
    EXPECT_EQ(0u, b.transitionCount);
    // Every edge runs between two locked vertices, so none is kept.
    EXPECT_EQ(0u, b.edgeCount);
    // With no halving there is no renumbering either, so the vertices must match the input byte
    // for byte.
    EXPECT_EQ(0, std::memcmp(b.vertices, c.vertices.data(), c.vertices.size() * 4));
}

TEST(MdlDecompCloth, HalvesASheetAndPlacesTheDroppedVertices) {
    // 10 x 5 quads: 100 triangles, 66 vertices, the first 8 locked.
    ClothSpec c = Sheet(10, 5, 8);
    c.bend = 1;
    // This flag makes the record carry a group for each of the 66 vertices instead of the 8 locked
    // ones, so the groups have to survive the reordering with the right count.
    c.flags = MDL_CLOTH_FLAG_SOFT_LOCK;
    for (uint32_t v = 0; v < c.VertexCount(); ++v)
        c.vertexGroups.push_back(0);
    c.attachedTransforms = {5};
    TArray<uint8_t> out;
    ASSERT_TRUE(Expand({Write(c)}, &out));
    Bloated b = Parse(out.Ptr());
    ASSERT_EQ(b.end, out.Ptr() + out.Count());
    EXPECT_FALSE(b.flags & MDL_CLOTH_FLAG_NO_LOD);
    // Half of 100 triangles is 50. The reduction may stop short of that, so anything from 50 to 75
    // is accepted.
    EXPECT_LE(b.reducedIndexCount / 3, 75u);
    EXPECT_GE(b.reducedIndexCount / 3, 50u);
    EXPECT_EQ(b.vertexCount - b.reducedVertexCount, b.transitionCount);
    EXPECT_GT(b.transitionCount, 0u);
    // The locked vertices keep their numbers and places.
    EXPECT_EQ(0, std::memcmp(b.vertices, c.vertices.data(), 8 * 20));
    // The reduced mesh uses only the front of the buffer and every vertex of it.
    std::set<uint16_t> reducedUsed;
    for (uint32_t i = 0; i < b.reducedIndexCount; ++i)
        reducedUsed.insert(b.Index(b.reducedIndices, i));
    // The set is ordered, so its last element is the highest vertex the reduced mesh names. With
    // 40 reduced vertices that must be 39.
    EXPECT_EQ(b.reducedVertexCount, *reducedUsed.rbegin() + 1u);
    // The full mesh is the same surface renumbered: its positions match the input's triangles.
    std::multiset<std::vector<float>> before, after;
    // Each corner is recorded by its position and its slot in the triangle. Vertex numbers and the
    // order of triangles may change, but every position must turn up equally often in each slot.
    // Positions are moved, not recomputed, so exact comparison holds.
    for (uint32_t i = 0; i < c.indices.size(); ++i) {
        const float* p = &c.vertices[5 * size_t(c.indices[i])];
        before.insert({p[0], p[1], p[2], float(i % 3)});
        const float* q = b.Pos(b.Index(b.indices, i));
        after.insert({q[0], q[1], q[2], float(i % 3)});
    }
    EXPECT_EQ(before, after);
    // Transitions: weights sum to one over a triangle of the reduced mesh.
    for (uint32_t t = 0; t < b.transitionCount; ++t) {
        // A sum of one also rules out the all-zero weights that stand for a vertex no triangle
        // could place.
        float sum = b.Float(b.weights, 3 * t) + b.Float(b.weights, 3 * t + 1) + b.Float(b.weights, 3 * t + 2);
        EXPECT_NEAR(1.0f, sum, 1e-5f) << t;
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(b.Index(b.baryVertices, 3 * t + k), b.reducedVertexCount) << t;
    }
    // Edges: none between two locked vertices, rest lengths are the distances.
    for (uint32_t e = 0; e < b.edgeCount; ++e) {
        // Locked vertices keep numbers 0 to 7 through the reordering, so comparing with 8 is
        // enough to recognise them.
        uint16_t v0 = b.Index(b.edges, 2 * e), v1 = b.Index(b.edges, 2 * e + 1);
        EXPECT_FALSE(v0 < 8 && v1 < 8);
        const float* p = b.Pos(v0);
        const float* q = b.Pos(v1);
        float d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                            (p[2] - q[2]) * (p[2] - q[2]));
        EXPECT_FLOAT_EQ(d, b.Float(b.lengths, e));
    }
    EXPECT_EQ(MdlClothRecordBytes(out.Ptr()), out.Count());
}

TEST(MdlDecompCloth, TransitionReproducesAPointInsideATriangle) {
    // Vertices 0-2 form the reduced triangle; vertex 3 lies inside it.
    float vertices[4][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 1}, {1, 1, 0.25f}};
    TArray<uint16_t> reduced;
    reduced.AddRange(std::vector<uint16_t>{0, 1, 2}.data(), 3);
    TArray<float> weights;
    TArray<uint16_t> corners;
    // The last vertex of the full mesh is 3 and that of the reduced one is 2, so only vertex 3
    // needs a transition. It equals 0.5 of vertex 0 plus 0.25 each of vertices 1 and 2: x = 0.25 *
    // 4 = 1, and z = 0.25 * 1 = 0.25.
    MdlClothBuildTransitions(reinterpret_cast<const uint8_t*>(vertices), reduced, 12, 3, 2, &weights, &corners);
    ASSERT_EQ(3u, weights.Count());
    EXPECT_NEAR(1.0f, weights[0] + weights[1] + weights[2], 1e-6f);
    // Rebuilds the point through `corners`, so the test does not depend on the order in which the
    // triangle's corners are returned.
    for (int k = 0; k < 3; ++k) {
        float placed = 0;
        for (int j = 0; j < 3; ++j)
            placed += weights[j] * vertices[corners[j]][k];
        EXPECT_NEAR(vertices[3][k], placed, 1e-5f) << k;
    }
}

TEST(MdlDecompCloth, EdgesOfTwoTrianglesAndTheirBend) {
    // Triangles (0, 1, 2) and (2, 1, 3) over the side 1-2; vertex 0 and 3 are the far corners.
    float vertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}};
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(12, 4, vertices, 6, indices, 0.1f, &adjacency);
    const struct {
        bool bend;
        uint32_t locks;
        std::vector<uint16_t> edges;
    } cases[] = {
        {false, 0, {0, 1, 1, 2, 0, 2, 1, 3, 2, 3}},
        {true, 0, {0, 1, 1, 2, 0, 2, 0, 3, 1, 3, 2, 3}},
        // 0-1, 1-2 and 0-2 join locked vertices.
        {true, 3, {0, 3, 1, 3, 2, 3}},
    };
    // The lists are compared in order, so they fix the sequence too: each triangle's new sides
    // with the lower number first, and its bend edge after them. The shared side 1-2 appears once.
    // Bending adds only 0-3, and locking 0 to 2 leaves the three edges that reach vertex 3.
    for (const auto& c : cases) {
        TArray<uint16_t> edges;
        TArray<float> lengths;
        ASSERT_TRUE(MdlClothBuildEdges(4, 12, reinterpret_cast<const uint8_t*>(vertices), 6, indices, c.locks,
                                       &adjacency, c.bend, &edges, &lengths));
        EXPECT_EQ(c.edges, std::vector<uint16_t>(edges.begin(), edges.end())) << c.bend << " " << c.locks;
        EXPECT_EQ(edges.Count() / 2, lengths.Count());
    }
}

TEST(MdlDecompCloth, SoftLocksLandOnTheirVerticesAndStrayOnesAreLeftOut) {
    ClothSpec c = Sheet(4, 3, 5);
    uint16_t last = uint16_t(c.VertexCount() - 1);
    // The sheet has 20 vertices with 0 to 4 locked. Vertices 7 and 19 are free and take their
    // weights; 2 is already locked, and 20 and 0xFFFF lie past the end. Those three are skipped
    // with one log line each, and the section still expands.
    c.softLocks = {{7, 255}, {last, 51}, {2, 99}, {uint16_t(c.VertexCount()), 99}, {0xFFFF, 99}};
    CTestLogCapture log;
    TArray<uint8_t> out;
    ASSERT_TRUE(Expand({Write(c)}, &out));
    Bloated b = Parse(out.Ptr());
    ASSERT_EQ(b.end, out.Ptr() + out.Count());
    ASSERT_EQ(b.vertexCount - b.lockCount, b.softLockCount);
    EXPECT_EQ(3u, log.Lines().size());
    // Find each input vertex by its position in the reordered buffer.
    auto weightOf = [&](uint16_t input) {
        const float* p = &c.vertices[5 * size_t(input)];
        for (uint32_t v = b.lockCount; v < b.vertexCount; ++v)
            if (!std::memcmp(b.Pos(v), p, 12))
                return b.Float(b.softWeights, v - b.lockCount);
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(1.0f, weightOf(7));
    EXPECT_FLOAT_EQ(0.2f, weightOf(last));
    float sum = 0;
    for (uint32_t v = 0; v < b.softLockCount; ++v)
        sum += b.Float(b.softWeights, v);
    // 1.0 + 0.2 and nothing more: a stray entry landing anywhere would add 99 / 255, about 0.39.
    EXPECT_FLOAT_EQ(1.2f, sum);
}

TEST(MdlDecompCloth, AClothWithoutLocksLosesItsLighterLevel) {
    ClothSpec c = Sheet(6, 4, 0);
    TArray<uint8_t> out;
    ASSERT_TRUE(Expand({Write(c), Write(Sheet(2, 2, 3))}, &out));
    Bloated first = Parse(out.Ptr());
    EXPECT_TRUE(first.flags & MDL_CLOTH_FLAG_NO_LOD);
    EXPECT_EQ(0u, first.reducedIndexCount);
    EXPECT_EQ(0u, first.transitionCount);
    // The second record is found only by where the first one ends, so a wrong count in the first
    // would show up here as nonsense in the second.
    Bloated second = Parse(first.end);
    EXPECT_EQ(second.end, out.Ptr() + out.Count());
    EXPECT_EQ(9u, second.vertexCount);
}

TEST(MdlDecompCloth, DownloadedFaultsFailTheSection) {
    const struct {
        const char* name;
        void (*spoil)(ClothSpec*);
    } cases[] = {
        {"index past the vertices", [](ClothSpec* c) { c->indices[4] = uint16_t(c->VertexCount()); }},
        {"index count not a multiple of 3", [](ClothSpec* c) { c->indices.pop_back(); }},
        {"no indices", [](ClothSpec* c) { c->indices.clear(); }},
        {"more locks than vertices", [](ClothSpec* c) { c->lockCount = uint16_t(c->VertexCount() + 1); }},
        {"group sizes miss the transform count", [](ClothSpec* c) { c->transforms = {1, 2}; }},
        {"group of five transforms", [](ClothSpec* c) {
             // Both lists grow to five so that the sizes still match the transforms, and only the
             // limit of MDL_CLOTH_MAX_GROUP_TRANSFORMS is broken.
             c->groupSizes = {5};
             c->transforms = {1, 2, 3, 4, 5};
         }},
        {"empty group", [](ClothSpec* c) {
             // The sizes still add up to the one transform, which leaves the empty group as the
             // only fault.
             c->groupSizes = {0, 1};
         }},
        {"vertex group out of range", [](ClothSpec* c) { c->vertexGroups = {0, 1}; }},
        {"nine texture sets", [](ClothSpec* c) {
             // Each vertex grows from 5 to 5 + 16 = 21 floats, which is 3 + 2 * 9. The vertex
             // count therefore stays at 20, and the set count is the only thing out of range.
             std::vector<float> wide;
             for (uint32_t v = 0; v < c->VertexCount(); ++v) {
                 wide.insert(wide.end(), c->vertices.begin() + 5 * v, c->vertices.begin() + 5 * v + 5);
                 wide.insert(wide.end(), 16, 0.5f);
             }
             // Vertices and set count are replaced only after the loop, because VertexCount() in
             // its condition depends on both.
             c->vertices = wide;
             c->texSets = 9;
         }},
        {"position not finite", [](ClothSpec* c) { c->vertices[5 * 7 + 1] = std::nanf(""); }},
        {"edge of no length", [](ClothSpec* c) {
             // Vertices 8 and 9 are neighbours in the second row and both unlocked, so the edge
             // between them is kept and has length 0. Between two locked vertices it would be left
             // out.
             std::memcpy(&c->vertices[5 * 9], &c->vertices[5 * 8], 12);
         }},
        {"vertex neither locked nor used", [](ClothSpec* c) {
             // The new vertex gets number 20, which is past the 5 locked ones and named by no
             // index.
             c->vertices.insert(c->vertices.end(), {50, 50, 50, 0, 0});
         }},
    };
    for (const auto& k : cases) {
        // A fresh valid sheet for each case, so that one spoiling step cannot hide or cause the
        // failure of another.
        ClothSpec c = Sheet(4, 3, 5);
        k.spoil(&c);
        CTestLogCapture log;
        TArray<uint8_t> out;
        EXPECT_FALSE(Expand({Write(c)}, &out)) << k.name;
        EXPECT_FALSE(log.Lines().empty()) << k.name;
    }
    // A section shorter than its records, and one that claims a record too many.
    std::string record = Write(Sheet(4, 3, 5));
    // The bytes in memory are complete and only the claimed size is one short, so the expansion
    // has to go by the header.
    uint32_t shortHeader[2] = {uint32_t(record.size() - 1), 1};
    TArray<uint8_t> out;
    EXPECT_FALSE(MdlDecompCloths(shortHeader, reinterpret_cast<const uint8_t*>(record.data()), &out));
    // The size fits the one record exactly, which leaves no bytes for the second.
    uint32_t tooMany[2] = {uint32_t(record.size()), 2};
    EXPECT_FALSE(MdlDecompCloths(tooMany, reinterpret_cast<const uint8_t*>(record.data()), &out));
}

// Uses an expanded section as the simulation would: walks the records by their sizes, relaxes the
// vertices along the constraint edges of both levels and places the dropped vertices by their
// transitions.
void UseExpanded(const TArray<uint8_t>& out) {
    const uint8_t* at = out.Ptr();
    const uint8_t* end = at + out.Count();
    while (at < end) {
        // The size function returns 0 for a header it cannot accept. The lower bound below stops
        // the walk then, since a step of 0 would never reach `end`.
        uint64_t bytes = MdlClothRecordBytes(at);
        ASSERT_GE(bytes, 46u);
        ASSERT_LE(bytes, uint64_t(end - at));
        Bloated b = Parse(at);
        ASSERT_EQ(b.end, at + bytes);
        // Works on a copy of the positions, so the expanded record stays as it was while the
        // vertices move.
        std::vector<float> pos(size_t(b.vertexCount) * 3);
        for (uint32_t v = 0; v < b.vertexCount; ++v)
            std::memcpy(&pos[3 * size_t(v)], b.Pos(v), 12);
        // Moves the second end of each edge towards the first by 0.01 of the gap over the rest
        // length: a gap of 2 at rest length 2 moves it by 0.01. The assertions come before the
        // indexing and return from the lambda, so a bad vertex number never reaches `pos`.
        auto relax = [&](const uint8_t* edges, const uint8_t* lengths, uint32_t count, uint32_t limit) {
            for (uint32_t e = 0; e < count; ++e) {
                uint16_t v0 = b.Index(edges, 2 * e), v1 = b.Index(edges, 2 * e + 1);
                ASSERT_LT(v0, limit);
                ASSERT_LT(v1, limit);
                float rest = b.Float(lengths, e);
                // The edge builder refuses lengths of 0.001 or less, so a stored one must be
                // greater. The comparison also fails for NaN, and it guards the division below.
                ASSERT_GT(rest, 1e-3f);
                for (int k = 0; k < 3; ++k)
                    pos[3 * size_t(v1) + k] += 0.01f * (pos[3 * size_t(v0) + k] - pos[3 * size_t(v1) + k]) / rest;
            }
        };
        // The two levels have different limits: full edges may name any vertex, reduced edges only
        // those at the front of the buffer.
        relax(b.edges, b.lengths, b.edgeCount, b.vertexCount);
        relax(b.reducedEdges, b.reducedLengths, b.reducedEdgeCount, b.reducedVertexCount);
        for (uint32_t i = 0; i < b.indexCount; ++i)
            ASSERT_LT(b.Index(b.indices, i), b.vertexCount);
        for (uint32_t i = 0; i < b.reducedIndexCount; ++i)
            ASSERT_LT(b.Index(b.reducedIndices, i), b.reducedVertexCount);
        for (uint32_t t = 0; t < b.transitionCount; ++t) {
            float placed[3] = {0, 0, 0};
            for (int j = 0; j < 3; ++j) {
                uint16_t corner = b.Index(b.baryVertices, 3 * t + j);
                ASSERT_LT(corner, b.vertexCount);
                for (int k = 0; k < 3; ++k)
                    placed[k] += b.Float(b.weights, 3 * t + j) * pos[3 * size_t(corner) + k];
            }
            // Dropped vertices follow the kept ones in order, so transition t belongs to vertex
            // `reducedVertexCount` + t: with 40 kept, the third transition (t = 2) places vertex
            // 42.
            std::memcpy(&pos[3 * size_t(b.reducedVertexCount + t)], placed, 12);
        }
        at += bytes;
    }
}

TEST(MdlDecompCloth, FuzzedSectionsExpandOrFailCleanly) {
    ClothSpec bent = Sheet(5, 4, 6);
    bent.bend = 1;
    bent.flags = MDL_CLOTH_FLAG_SOFT_LOCK;
    bent.softLocks = {{8, 128}, {20, 3}};
    bent.attachedTransforms = {4, 9};
    ClothSpec plain = Sheet(3, 3, 4);
    // Covers vertices of 12 bytes with no texture coordinates. The positions are written again in
    // the same row order, so the indices made by Sheet still fit.
    plain.texSets = 0;
    plain.vertices.clear();
    for (uint32_t y = 0; y <= 3; ++y)
        for (uint32_t x = 0; x <= 3; ++x)
            plain.vertices.insert(plain.vertices.end(), {float(x), -float(y), 0.1f * float(x * y)});
    std::string section = Write(bent) + Write(plain);
    std::vector<std::string> samples;
    // One sample holds a single record and the other both, so mutations also reach the step from
    // one record to the next.
    for (const std::string& body : {Write(bent), section}) {
        std::string sample;
        uint32_t count = body == section ? 2 : 1;
        // A sample is the record count followed by the records. The section size is not stored,
        // because the callback derives it from the length of the mutated data.
        Put<uint32_t>(&sample, count);
        sample += body;
        samples.push_back(sample);
    }
    TestFuzz(samples, 0xC107, 250, [](const uint8_t* data, size_t bytes) {
        if (bytes < 4)
            return;
        // The size is whatever follows the 4-byte count, so it stays true for data of any length.
        // The cap below still allows one record too many: 100 bytes hold at most 3 headers of 31,
        // and a claim of up to 4 passes through.
        uint32_t header[2] = {uint32_t(bytes - 4), MdlGet<uint32_t>(data)};
        // A section claims at most as many records as its bytes could hold.
        if (header[1] > header[0] / MDL_CLOTH_DOWNLOADED_HEADER_BYTES + 1)
            header[1] = header[0] / MDL_CLOTH_DOWNLOADED_HEADER_BYTES + 1;
        TArray<uint8_t> out;
        if (MdlDecompCloths(header, data + 4, &out))
            UseExpanded(out);
    });
}

}  // namespace
