// Implements mdldecompcloth.h: checking and expanding downloaded cloth records.
#include "engine/model/mdldecompcloth.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdlclothvalidate.h"
#include "engine/model/mdldecompint.h"
#include "engine/services/meshreduce/meshreduce.h"

namespace {

// Every adjacency build in MdlDecompCloths uses this distance, so the full and the reduced mesh
// are joined by the same measure.
const float CLOTH_WELD_DISTANCE = 0.1f;
const float CLOTH_REDUCE_WEIGHT = 100;

// Expects the position as the first three floats of a vertex. The step is in bytes because the
// vertex size depends on the number of texture-coordinate sets: with two sets a vertex takes 28
// bytes and vertex 3 starts at byte 84.
const float* PositionAt(const uint8_t* vertices, uint32_t vertexSize, uint32_t vertex) {
    return reinterpret_cast<const float*>(vertices + size_t(vertexSize) * vertex);
}

// The false result lets a caller log the reason and fail in a single return.
bool ClothFail(const char* what) {
    LogMsg(2, "Cloth expansion: %s", what);
    return false;
}

template <class T>
void AppendArray(TArray<uint8_t>* out, const TArray<T>& array) {
    // The byte count is multiplied in 64 bits, so a large array cannot wrap to a small size before
    // it is appended. The elements go out as raw memory, so T must be plain data without padding
    // the format lacks.
    MdlAppend(out, array.Ptr(), uint64_t(array.Count()) * sizeof(T));
}

// One downloaded cloth record, its arrays pointing into the section.
struct DownloadedCloth {
    // The counts come from the record's header and are widened to 32 bits. The first lockCount
    // vertices are the locked ones; the rest are free, and much of the code below rests on that
    // order.
    uint32_t groupCount, transformCount, materialIndex;
    uint8_t flags;
    // Copied unchanged into the bloated header; nothing here interprets it.
    uint32_t carried;
    uint8_t rigidness, bend, texSets;
    uint32_t vertexCount, indexCount, lockCount, attachedCount, softLockCount;
    // These pointers borrow the section's bytes and last only as long as it does. They can fall on
    // odd addresses, because the header has single-byte fields, so values are fetched by byte
    // offset.
    const uint8_t* groupSizes;
    const uint8_t* transforms;
    const uint8_t* vertexGroups;
    // Not stored in the record: ReadCloth derives it from the flags.
    uint32_t vertexGroupCount;
    const uint8_t* vertices;
    const uint8_t* indices;
    const uint8_t* attached;
    // Entries of three bytes: a 16-bit vertex number and an 8-bit weight.
    const uint8_t* softLocks;
};

// Reads and checks one record: every count against what remains, every number against its
// table, positions finite. Data from a download never reaches an assertion further on.
bool ReadCloth(MdlReader* in, DownloadedCloth* c) {
    const uint8_t* h = in->Take(MDL_CLOTH_DOWNLOADED_HEADER_BYTES);
    if (!h)
        return ClothFail("record header cut short");
    // Fields are packed without padding, so the 32-bit value after the flag byte sits at offset
    // 13.
    c->groupCount = MdlGet<uint32_t>(h + 0);
    c->transformCount = MdlGet<uint32_t>(h + 4);
    c->materialIndex = MdlGet<uint32_t>(h + 8);
    c->flags = h[12];
    c->carried = MdlGet<uint32_t>(h + 13);
    c->rigidness = h[17];
    c->bend = h[18];
    c->texSets = h[19];
    c->vertexCount = MdlGet<uint16_t>(h + 20);
    c->indexCount = MdlGet<uint32_t>(h + 22);
    c->lockCount = MdlGet<uint16_t>(h + 26);
    c->attachedCount = h[28];
    c->softLockCount = MdlGet<uint16_t>(h + 29);
    if (c->texSets > MDL_CLOTH_MAX_TEXCOORD_SETS)
        return ClothFail("too many texture-coordinate sets");
    // A count of 0 would wrap the highest vertex number, vertexCount - 1, in MdlClothReduce. The
    // indices must be whole triangles, as the later loops step through them by three.
    if (!c->vertexCount || !c->indexCount || c->indexCount % 3)
        return ClothFail("vertex or index count");
    // Keeps the number of free vertices, vertexCount - lockCount, from wrapping when the soft-lock
    // weights are sized.
    if (c->lockCount > c->vertexCount)
        return ClothFail("lock count above the vertex count");
    uint32_t vertexSize = 12 + 8 * c->texSets;
    // With the soft-lock flag every vertex names a transform group, otherwise only the locked ones
    // do. A cloth of 100 vertices with 10 locked stores 100 entries or 10.
    c->vertexGroupCount = (c->flags & MDL_CLOTH_FLAG_SOFT_LOCK) ? c->vertexCount : c->lockCount;
    // The order of these reads is the layout of the record, and the first array that does not fit
    // ends the chain. The sizes are computed in 64 bits: 0x40000000 groups of 4 bytes would wrap
    // to 0 in 32 bits and seem to fit.
    if (!(c->groupSizes = in->Take(4ull * c->groupCount)) || !(c->transforms = in->Take(4ull * c->transformCount)) ||
        !(c->vertexGroups = in->Take(4ull * c->vertexGroupCount)) ||
        !(c->vertices = in->Take(uint64_t(vertexSize) * c->vertexCount)) ||
        !(c->indices = in->Take(2ull * c->indexCount)) ||
        !(c->attached = in->Take(uint64_t(MDL_CLOTH_ATTACHED_BYTES) * c->attachedCount)) ||
        !(c->softLocks = in->Take(3ull * c->softLockCount)))
        return ClothFail("record arrays cut short");

    // Groups of one to four transforms that together take the transform list; combining walks
    // the list by these sizes.
    uint64_t transforms = 0;
    for (uint32_t g = 0; g < c->groupCount; ++g) {
        uint32_t size = MdlGet<uint32_t>(c->groupSizes + 4 * size_t(g));
        if (!size || size > MDL_CLOTH_MAX_GROUP_TRANSFORMS)
            return ClothFail("group of no or too many transforms");
        transforms += size;
    }
    // Sizes 2, 4 and 1 need a transform count of exactly 7; with any other, a walk by sizes would
    // end short of the list or run past it.
    if (transforms != c->transformCount)
        return ClothFail("group sizes do not add up to the transform count");
    // With no groups every entry fails, so such a record passes only when it has no entries
    // either.
    for (uint32_t v = 0; v < c->vertexGroupCount; ++v)
        if (MdlGet<uint32_t>(c->vertexGroups + 4 * size_t(v)) >= c->groupCount)
            return ClothFail("vertex group out of range");
    // Reduction and edge building use these numbers to index arrays without another check, so this
    // loop is what keeps them in bounds.
    for (uint32_t i = 0; i < c->indexCount; ++i)
        if (MdlGet<uint16_t>(c->indices + 2 * size_t(i)) >= c->vertexCount)
            return ClothFail("index out of range");
    // Covers the texture coordinates as well as the positions: with two sets there are 28 / 4 = 7
    // floats a vertex.
    for (uint64_t f = 0; f < uint64_t(vertexSize / 4) * c->vertexCount; ++f)
        if (!std::isfinite(MdlGet<float>(c->vertices + 4 * f)))
            return ClothFail("vertex not finite");
    return true;
}

}  // namespace

// Half the length of the cross product of two sides. For (0,0,0), (2,0,0), (0,3,0) the product is
// (0,0,6) and the area 3. The result has no sign and is 0 for points on one line.
float TriangleArea(const float a[3], const float b[3], const float c[3]) {
    float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5f * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// For each vertex the reduced mesh lacks, finds the triangle of that mesh that places it best and
// appends three weights and three vertex numbers. Both limits are the highest numbers in use, not
// counts, and the reduced mesh's vertices must already be at the front of the buffer. Every
// triangle is tried for every vertex, so the cost is the product of the two.
void MdlClothBuildTransitions(const uint8_t* vertices, const TArray<uint16_t>& indexBuffer1, uint32_t vertexSize,
                              uint32_t ib0MaxVertexIndex, uint32_t ib1MaxVertexIndex, TArray<float>* weights,
                              TArray<uint16_t>* barycentricVertIndex) {
    ASSERT_MSG(ib0MaxVertexIndex >= ib1MaxVertexIndex, "ib0MaxVertexIndex >= ib1MaxVertexIndex");
    for (uint32_t v = ib1MaxVertexIndex + 1; v <= ib0MaxVertexIndex; ++v) {
        const float* p = PositionAt(vertices, vertexSize, v);
        float best = std::numeric_limits<float>::infinity();
        float bestWeights[3] = {0, 0, 0};
        uint16_t bestVertices[3] = {0, 0, 0};
        for (uint32_t t = 0; t + 2 < indexBuffer1.Count(); t += 3) {
            uint16_t ia = indexBuffer1[t], ib = indexBuffer1[t + 1], ic = indexBuffer1[t + 2];
            const float* a = PositionAt(vertices, vertexSize, ia);
            const float* b = PositionAt(vertices, vertexSize, ib);
            const float* c = PositionAt(vertices, vertexSize, ic);
            // Each corner is weighted by the area of the triangle that p forms with the other two.
            // For p = (1,1,0) in (0,0,0), (4,0,0), (0,4,0) the areas are 4, 2 and 2, so the
            // weights are 0.5, 0.25 and 0.25, which place p exactly.
            float wa = TriangleArea(p, b, c), wb = TriangleArea(p, c, a), wc = TriangleArea(p, a, b);
            float s = wa + wb + wc;
            wa /= s;
            wb /= s;
            wc /= s;
            // The areas have no sign, so for a point outside the triangle or off its plane the
            // weighted corners miss p. The squared miss is what ranks the triangles.
            float d = 0;
            for (int k = 0; k < 3; ++k) {
                float placed = wa * a[k] + wb * b[k] + wc * c[k];
                d += (placed - p[k]) * (placed - p[k]);
            }
            // When all three areas are 0 the weights are not numbers, and the finite test drops
            // that triangle. The strict comparison keeps the earliest of equally good ones.
            if (std::isfinite(d) && d < best) {
                best = d;
                bestWeights[0] = wa;
                bestWeights[1] = wb;
                bestWeights[2] = wc;
                bestVertices[0] = ia;
                bestVertices[1] = ib;
                bestVertices[2] = ic;
            }
        }
        // Appended even when no triangle qualified, then as zeros, so that both arrays keep three
        // entries for each vertex; MdlDecompCloths asserts those counts.
        weights->AddRange(bestWeights, 3);
        barycentricVertIndex->AddRange(bestVertices, 3);
    }
}

// Makes a second mesh with fewer triangles over the same vertices and renumbers them so that it
// uses the front of one shared buffer. The map runs from old to new numbers, and the caller must
// move its own per-vertex arrays by it. False when some vertex gets no number.
bool MdlClothReduce(uint32_t vertexCount, uint32_t vertexSize, uint32_t format, const uint8_t* vertices,
                    uint32_t indexCount, const uint16_t* indices, uint32_t lockCount,
                    const MeshReduceAdjacency* adjacency, uint32_t* reducedVertexCount, TArray<uint8_t>* vertexBuffer,
                    TArray<uint16_t>* indexBuffer0, TArray<uint16_t>* indexBuffer1, TArray<uint32_t>* vertexMap,
                    TArray<float>* barycentric, TArray<uint16_t>* barycentricVertIndex) {
    TArray<uint16_t> locks;
    for (uint32_t v = 0; v < lockCount; ++v)
        locks.Add(uint16_t(v));
    TArray<uint16_t> reduced;
    // The target is half the triangles: 600 indices are 200 triangles, and 600 / 6 = 100.
    MeshReduceToFaceCount(format, vertexCount, vertices, indexCount, indices, lockCount, locks.Ptr(), adjacency,
                          indexCount / 6, CLOTH_REDUCE_WEIGHT, CLOTH_REDUCE_WEIGHT, &reduced);

    // Locked vertices keep their numbers; then the reduced mesh's vertices in order of first use,
    // then the rest of the full mesh's: the reduced mesh uses the front of the buffer.
    const uint32_t NONE = UINT32_MAX;
    vertexMap->SetCount(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
        (*vertexMap)[v] = v < lockCount ? v : NONE;
    // With 6 vertices, 2 of them locked, and a reduced triangle {0, 5, 3}, vertex 5 becomes 2 and
    // 3 stays 3. If the full mesh then first uses 4 and afterwards 2, they become 4 and 5.
    uint32_t next = lockCount;
    for (uint16_t i : reduced)
        if ((*vertexMap)[i] == NONE)
            (*vertexMap)[i] = next++;
    for (uint32_t i = 0; i < indexCount; ++i)
        if ((*vertexMap)[indices[i]] == NONE)
            (*vertexMap)[indices[i]] = next++;
    // A free vertex that no triangle uses still has no number here, and copying it below would
    // write far outside the buffer. Locked vertices count as numbered even when unused.
    if (next != vertexCount)
        return ClothFail("a vertex is neither locked nor used");

    vertexBuffer->SetCount(vertexCount * vertexSize);
    // The map gives the destination of each vertex, so source and destination must be separate
    // buffers.
    for (uint32_t v = 0; v < vertexCount; ++v)
        std::memcpy(vertexBuffer->Ptr() + size_t((*vertexMap)[v]) * vertexSize, vertices + size_t(v) * vertexSize,
                    vertexSize);
    indexBuffer0->SetCount(0);
    for (uint32_t i = 0; i < indexCount; ++i)
        indexBuffer0->Add(uint16_t((*vertexMap)[indices[i]]));
    indexBuffer1->SetCount(0);
    // Tracks the highest number in the reduced mesh, which marks where its part of the buffer
    // ends.
    uint32_t highest = 0;
    for (uint16_t i : reduced) {
        uint16_t renumbered = uint16_t((*vertexMap)[i]);
        indexBuffer1->Add(renumbered);
        if (renumbered > highest)
            highest = renumbered;
    }
    // Works on the renumbered buffer, so it has to follow the copy. With 100 vertices and a
    // highest number of 59, it appends rows for 60 to 99 and the reduced count becomes 60.
    MdlClothBuildTransitions(vertexBuffer->Ptr(), *indexBuffer1, vertexSize, vertexCount - 1, highest, barycentric,
                             barycentricVertIndex);
    *reducedVertexCount = highest + 1;
    return true;
}

// Collects every triangle side once and, with `bend`, a link between the two corners that face
// each other across a shared side. The distances in the given mesh become the rest lengths: one
// for each pair of numbers in `edges`. On failure the outputs may already hold some edges.
bool MdlClothBuildEdges(uint32_t vertexCount, uint32_t vertexSize, const uint8_t* vertices, uint32_t indexCount,
                        const uint16_t* indices, uint32_t lockCount, const MeshReduceAdjacency* adjacency, bool bend,
                        TArray<uint16_t>* edges, TArray<float>* restLengths) {
    // The set only answers whether a pair was seen; this list keeps the order of first appearance,
    // so the output does not depend on hashing.
    std::vector<uint32_t> order;
    std::unordered_set<uint32_t> seen;
    seen.reserve(size_t(indexCount) * 2);
    auto add = [&](uint32_t a, uint32_t b) {
        // The smaller number goes in the low half, so 3-7 and 7-3 both give 3 + 7 × 65536 =
        // 458755. Vertex numbers must fit in 16 bits.
        uint32_t key = a < b ? (a | b << 16) : (b | a << 16);
        if (seen.insert(key).second)
            order.push_back(key);
    };
    for (uint32_t t = 0; t + 2 < indexCount; t += 3) {
        const uint16_t* face = indices + t;
        for (uint32_t k = 0; k < 3; ++k)
            add(face[k], face[(k + 1) % 3]);
        if (!bend)
            continue;
        for (uint32_t k = 0; k < 3; ++k) {
            // The adjacency has one entry for each side of each triangle: the number of the
            // triangle across it, negative at a border.
            int32_t across = adjacency->m_indexAdj[t + k];
            if (across < 0)
                continue;
            // For the triangles {0, 1, 2} and {2, 1, 3} the side 1-2 is shared, leaving 0 here and
            // 3 over there, so the link is 0-3. The other triangle finds the same pair again, and
            // the set drops it.
            uint32_t a = face[k], b = face[(k + 1) % 3], off = face[(k + 2) % 3];
            const uint16_t* other = indices + 3 * size_t(across);
            // The neighbour shares the side's two vertex indices by construction of the adjacency.
            ASSERT_MSG(other[0] < vertexCount && other[1] < vertexCount && other[2] < vertexCount,
                       "face[0] < vertexCount");
            // The vertex count is no valid number, so it stands for no corner found, as when the
            // neighbour repeats a vertex of the side.
            uint32_t otherOff = vertexCount;
            int shared = 0;
            for (int j = 0; j < 3; ++j) {
                if (other[j] == a || other[j] == b)
                    ++shared;
                else
                    otherOff = other[j];
            }
            ASSERT_MSG(shared >= 2, "v0 == a || v0 == b || v0 == c");
            // Two triangles over the same three vertices face each other with the same corner,
            // which would give an edge from a vertex to itself.
            if (otherOff < vertexCount && otherOff != off)
                add(off, otherOff);
        }
    }
    for (uint32_t key : order) {
        uint32_t v0 = key & 0xFFFF, v1 = key >> 16;
        // An edge between two locked vertices has no free end to move. With 10 locked, 3-9 is
        // dropped and 3-12 stays.
        if (v0 < lockCount && v1 < lockCount)
            continue;
        ASSERT_MSG(v0 < vertexCount, "edge.v0 < vertexCount");
        ASSERT_MSG(v1 < vertexCount, "edge.v1 < vertexCount");
        const float* p = PositionAt(vertices, vertexSize, v0);
        const float* q = PositionAt(vertices, vertexSize, v1);
        float dist =
            std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
        // Written as a negation so that a distance that is not a number fails too. Finite
        // positions can still give infinity here, when the squares overflow.
        if (!(dist > 1e-3f && dist < std::numeric_limits<float>::infinity()))
            return ClothFail("constraint edge of no length");
        edges->Add(uint16_t(v0));
        edges->Add(uint16_t(v1));
        restLengths->Add(dist);
    }
    return true;
}

// Takes each record through reading, reduction, renumbering, edge building and writing, in that
// order, as the edges must name the final vertex numbers. header[0] is the byte size of the
// records and header[1] their number. False leaves the records already finished in `out`.
bool MdlDecompCloths(const uint32_t header[2], const uint8_t* records, TArray<uint8_t>* out) {
    MdlReader in{records, records + header[0]};
    for (uint32_t n = 0; n < header[1]; ++n) {
        DownloadedCloth c;
        if (!ReadCloth(&in, &c))
            return false;
        uint32_t vertexSize = 12 + 8 * c.texSets;
        uint32_t format = GR_FVF_POSITION | GR_FVF_TEXCOORDS(c.texSets);
        ASSERT(GrFvfGetVertexSize(format) == vertexSize);
        uint8_t flags = c.flags;
        // With every vertex locked there is nothing free to simulate more cheaply, so no reduced
        // mesh is made.
        if (c.vertexCount == c.lockCount)
            flags |= MDL_CLOTH_FLAG_NO_LOD;

        const uint16_t* downloadedIndices = reinterpret_cast<const uint16_t*>(c.indices);
        TArray<uint16_t> indexCopy;
        // Reading 16-bit values through a pointer needs an even address, and the packed record
        // does not promise one, so odd data is copied first.
        if (reinterpret_cast<uintptr_t>(c.indices) % 2) {
            indexCopy.SetCount(c.indexCount);
            std::memcpy(indexCopy.Ptr(), c.indices, 2 * size_t(c.indexCount));
            downloadedIndices = indexCopy.Ptr();
        }
        TArray<uint8_t> vertexBuffer;
        vertexBuffer.SetCount(c.vertexCount * vertexSize);
        std::memcpy(vertexBuffer.Ptr(), c.vertices, vertexBuffer.Count());

        // Soft-lock weights of the free vertices. An entry naming a locked vertex or one past the
        // vertices has no slot: it is left out rather than written outside the array.
        bool softLocked = c.softLockCount != 0;
        TArray<float> softWeights;
        if (softLocked) {
            // One slot for each free vertex, so the slot is the vertex number minus lockCount;
            // vertices that no entry names keep weight 0.
            softWeights.SetCount(c.vertexCount - c.lockCount);
            std::memset(softWeights.Ptr(), 0, softWeights.Bytes());
            for (uint32_t e = 0; e < c.softLockCount; ++e) {
                uint32_t vertex = MdlGet<uint16_t>(c.softLocks + 3 * size_t(e));
                uint8_t weight = c.softLocks[3 * size_t(e) + 2];
                if (vertex < c.lockCount || vertex >= c.vertexCount) {
                    LogMsg(2, "Cloth expansion: soft lock of vertex %u outside the free vertices %u to %u left out",
                           vertex, c.lockCount, c.vertexCount);
                    continue;
                }
                // Scales the byte to 0 to 1: 51 becomes 0.2 and 255 becomes 1. When entries repeat
                // a vertex, the last one counts.
                softWeights[vertex - c.lockCount] = float(weight) / 255.0f;
            }
        }

        TArray<uint32_t> vertexGroups;
        vertexGroups.SetCount(c.vertexGroupCount);
        if (c.vertexGroupCount)
            std::memcpy(vertexGroups.Ptr(), c.vertexGroups, vertexGroups.Bytes());

        TArray<uint16_t> indexBuffer0, indexBuffer1;
        TArray<float> barycentric;
        TArray<uint16_t> barycentricVertIndex;
        uint32_t reducedVertexCount = 0;
        // Without a reduced mesh the downloaded vertex numbers stay, and the transition arrays
        // remain empty.
        if (flags & MDL_CLOTH_FLAG_NO_LOD) {
            indexBuffer0.AddRange(downloadedIndices, c.indexCount);
        } else {
            MeshReduceAdjacency adjacency;
            MeshReduceBuildAdjacency(vertexSize, c.vertexCount, c.vertices, c.indexCount, downloadedIndices,
                                     CLOTH_WELD_DISTANCE, &adjacency);
            TArray<uint8_t> reordered;
            TArray<uint32_t> vertexMap;
            if (!MdlClothReduce(c.vertexCount, vertexSize, format, vertexBuffer.Ptr(), c.indexCount, downloadedIndices,
                                c.lockCount, &adjacency, &reducedVertexCount, &reordered, &indexBuffer0, &indexBuffer1,
                                &vertexMap, &barycentric, &barycentricVertIndex))
                return false;
            // From here on the buffer and indexBuffer0 use the new numbers, so the per-vertex
            // arrays below must be moved by the same map.
            vertexBuffer.Set(reordered.Ptr(), reordered.Count());
            // Without this flag the groups belong to the locked vertices alone, whose numbers do
            // not change, so nothing has to move.
            if (flags & MDL_CLOTH_FLAG_SOFT_LOCK) {
                TArray<uint32_t> moved;
                moved.SetCount(c.vertexCount);
                for (uint32_t v = 0; v < c.vertexCount; ++v)
                    moved[vertexMap[v]] = vertexGroups[v];
                vertexGroups.Set(moved.Ptr(), moved.Count());
            }
            if (softLocked) {
                TArray<float> moved;
                moved.SetCount(softWeights.Count());
                // New numbers of free vertices start at lockCount, so the subtraction cannot wrap.
                // With 10 locked, a vertex moving from 12 to 40 takes its weight from slot 2 to
                // slot 30.
                for (uint32_t v = c.lockCount; v < c.vertexCount; ++v)
                    moved[vertexMap[v] - c.lockCount] = softWeights[v - c.lockCount];
                softWeights.Set(moved.Ptr(), moved.Count());
            }
        }

        TArray<uint16_t> edges, reducedEdges;
        TArray<float> lengths, reducedLengths;
        {
            MeshReduceAdjacency adjacency;
            // Built from the current vertex buffer and indexBuffer0, since the adjacency made for
            // the reduction used the old numbers and the path without reduction made none.
            MeshReduceBuildAdjacency(vertexSize, c.vertexCount, vertexBuffer.Ptr(), c.indexCount, indexBuffer0.Ptr(),
                                     CLOTH_WELD_DISTANCE, &adjacency);
            if (!MdlClothBuildEdges(c.vertexCount, vertexSize, vertexBuffer.Ptr(), c.indexCount, indexBuffer0.Ptr(),
                                    c.lockCount, &adjacency, c.bend != 0, &edges, &lengths))
                return false;
        }
        if (!(flags & MDL_CLOTH_FLAG_NO_LOD)) {
            MeshReduceAdjacency adjacency;
            // An empty reduced mesh skips the adjacency build, and the chain below then skips the
            // edges and the validation.
            bool valid = indexBuffer1.Count() != 0;
            if (valid)
                MeshReduceBuildAdjacency(vertexSize, reducedVertexCount, vertexBuffer.Ptr(), indexBuffer1.Count(),
                                         indexBuffer1.Ptr(), CLOTH_WELD_DISTANCE, &adjacency);
            valid = valid &&
                    MdlClothBuildEdges(reducedVertexCount, vertexSize, vertexBuffer.Ptr(), indexBuffer1.Count(),
                                       indexBuffer1.Ptr(), c.lockCount, &adjacency, c.bend != 0, &reducedEdges,
                                       &reducedLengths) &&
                    MdlClothValidate(reducedVertexCount, indexBuffer1.Count(), indexBuffer1.Ptr(), c.lockCount);
            // A reduced mesh that fails is not an error: the cloth goes on with its full mesh
            // alone. Everything belonging to the reduced mesh is cleared together, including edges
            // appended before the failure, so that counts, arrays and flag agree. The new vertex
            // order stays, because indexBuffer0 uses it.
            if (!valid) {
                reducedEdges.SetCount(0);
                reducedLengths.SetCount(0);
                indexBuffer1.SetCount(0);
                barycentric.SetCount(0);
                barycentricVertIndex.SetCount(0);
                reducedVertexCount = 0;
                flags |= MDL_CLOTH_FLAG_NO_LOD;
            }
        }
        // One transition for each vertex the reduced mesh lacks: 100 vertices with 60 kept give
        // 40, so 120 weights and 120 vertex numbers.
        uint32_t transitionCount = (flags & MDL_CLOTH_FLAG_NO_LOD) ? 0 : c.vertexCount - reducedVertexCount;
        ASSERT_MSG(barycentric.Count() == 3 * transitionCount, "barycentric.Count() == transitionCount");
        ASSERT_MSG(barycentricVertIndex.Count() == transitionCount * 3,
                   "barycentricVertIndex.Count() == transitionCount * 3");
        ASSERT_MSG(c.indexCount == indexBuffer0.Count(), "pCloth->indexCount == indexBuffer0.Count()");
        ASSERT_MSG(size_t(vertexSize) * c.vertexCount == vertexBuffer.Bytes(),
                   "vertexSize * pCloth->vertexCount == vertexBuffer.Bytes()");
        // The bloated header keeps edge counts in 16 bits.
        if (edges.Count() / 2 > 0xFFFF || reducedEdges.Count() / 2 > 0xFFFF)
            return ClothFail("more than 65535 constraint edges");

        // Not the layout of the downloaded header: the lock and attached counts are widened to 32
        // bits here, which moves the soft-lock count from offset 29 to 34.
        uint8_t h[MDL_CLOTH_HEADER_BYTES];
        MdlPut<uint32_t>(h + 0, c.groupCount);
        MdlPut<uint32_t>(h + 4, c.transformCount);
        MdlPut<uint32_t>(h + 8, c.materialIndex);
        h[12] = flags;
        MdlPut<uint32_t>(h + 13, c.carried);
        h[17] = c.rigidness;
        h[18] = c.bend;
        h[19] = c.texSets;
        MdlPut<uint16_t>(h + 20, uint16_t(c.vertexCount));
        MdlPut<uint32_t>(h + 22, c.indexCount);
        MdlPut<uint32_t>(h + 26, c.lockCount);
        MdlPut<uint32_t>(h + 30, c.attachedCount);
        // The number of weights stored, not of downloaded entries: 3 entries in a cloth with 90
        // free vertices give 90, and no entries give 0.
        MdlPut<uint16_t>(h + 34, uint16_t(softWeights.Count()));
        MdlPut<uint16_t>(h + 36, uint16_t(edges.Count() / 2));
        MdlPut<uint16_t>(h + 38, uint16_t(reducedEdges.Count() / 2));
        MdlPut<uint16_t>(h + 40, uint16_t(reducedVertexCount));
        MdlPut<uint32_t>(h + 42, indexBuffer1.Count());
        // The size is worked out from the finished header before anything is appended, so a record
        // that would pass the limit leaves no partial bytes behind.
        uint64_t bytes = MdlClothRecordBytes(h);
        if (uint64_t(out->Count()) + bytes > MDL_MAX_CHUNK_BYTES)
            return ClothFail("expanded cloths too large");
        uint32_t start = out->Count();
        // The arrays follow the header without offsets or padding, so a reader finds each one by
        // adding up the sizes before it. A change of order here has to be matched wherever the
        // record is read.
        MdlAppend(out, h, sizeof(h));
        MdlAppend(out, c.groupSizes, 4ull * c.groupCount);
        MdlAppend(out, c.transforms, 4ull * c.transformCount);
        AppendArray(out, vertexGroups);
        AppendArray(out, vertexBuffer);
        AppendArray(out, indexBuffer0);
        MdlAppend(out, c.attached, uint64_t(MDL_CLOTH_ATTACHED_BYTES) * c.attachedCount);
        AppendArray(out, softWeights);
        AppendArray(out, edges);
        AppendArray(out, lengths);
        AppendArray(out, reducedEdges);
        AppendArray(out, reducedLengths);
        AppendArray(out, indexBuffer1);
        AppendArray(out, barycentric);
        AppendArray(out, barycentricVertIndex);
        // Ties the writer to MdlClothRecordBytes: an array added to one and not the other stops
        // here.
        ASSERT(out->Count() - start == bytes);
    }
    return true;
}

namespace {

// Copies the bytes out, because header fields such as the one at offset 22 are not aligned to
// their size.
template <class T>
T Read(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

}  // namespace

// Finds the size of a whole bloated record from its first 46 bytes, which the caller must have at
// hand. All sums are in 64 bits, so large counts cannot wrap. 0 means that the counts contradict
// each other; a real record has at least 46 bytes.
uint64_t MdlClothRecordBytes(const uint8_t* record) {
    uint64_t groups = Read<uint32_t>(record + 0);
    uint64_t transforms = Read<uint32_t>(record + 4);
    uint8_t flags = record[12];
    uint64_t sets = record[19];
    uint64_t vertices = Read<uint16_t>(record + 20);
    uint64_t indices = Read<uint32_t>(record + 22);
    uint64_t locks = Read<uint32_t>(record + 26);
    uint64_t attached = Read<uint32_t>(record + 30);
    uint64_t softLocks = Read<uint16_t>(record + 34);
    uint64_t edges = Read<uint16_t>(record + 36);
    uint64_t reducedEdges = Read<uint16_t>(record + 38);
    uint64_t reducedVertices = Read<uint16_t>(record + 40);
    uint64_t reducedIndices = Read<uint32_t>(record + 42);
    // Refuses more locked or reduced vertices than there are vertices, which would also make the
    // subtraction below wrap.
    if (locks > vertices || reducedVertices > vertices)
        return 0;
    // This flag marks a cloth without a reduced mesh, which stores no transitions, although its
    // reduced vertex count of 0 would otherwise give one for each vertex.
    uint64_t transitions = (flags & 0x02) ? 0 : vertices - reducedVertices;
    uint64_t perVertexGroups = (flags & 0x40) ? vertices : locks;
    // An edge takes 8 bytes, two 16-bit numbers and a float, and a transition 18, three floats and
    // three 16-bit numbers. With flag 0x02, one group, one transform, 4 vertices (2 locked), one
    // set, 6 indices and 4 edges, the size is 46 + 4 + 4 + 8 + 80 + 12 + 32 = 186.
    return 46 + 4 * groups + 4 * transforms + 4 * perVertexGroups + vertices * (12 + 8 * sets) + 2 * indices +
           36 * attached + 4 * softLocks + 8 * edges + 8 * reducedEdges + 2 * reducedIndices + 18 * transitions;
}
