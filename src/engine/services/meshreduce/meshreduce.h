// Mesh reduction: lighter versions of indexed triangle meshes made by collapsing edges, cheapest
// first, under a quadric distance to the input's planes plus the distortion of the first
// texture-coordinate set. Vertices are never created or moved: a reduction writes a new index
// list over the caller's vertex array. Model expansion makes its lower levels of detail with
// MeshReduceByError, cloth expansion halves its meshes with MeshReduceToFaceCount. A reduction
// owns its workspace for the whole call, so reductions on different threads do not meet.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/services/meshreduce/meshreduceadj.h"

// The plane quadric w·(a², ab, ac, ad, b², bc, bd, c², cd, d²) of a plane with unit normal
// (a, b, c) and distance d, then the weight w itself.
struct MeshQuadric {
    float m[10];
    float weight;
};

// The texture quadric w, w·u, w·v, w·(u² + v²) of a texture coordinate (u, v).
struct MeshUvQuadric {
    float w, wu, wv, wuu;
};

// Appends to `out` the indices of the mesh (vertices of `format`, GR_FVF_* bits; position first,
// the first texture-coordinate set read when present) reduced while the cheapest edge collapse
// costs less than `maxError`. The `lockCount` vertices of `locks` are never removed. `adjacency`
// is the mesh's own (MeshReduceBuildAdjacency). Indices must be below `vertexCount`.
void MeshReduceByError(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                       const uint16_t* indices, uint32_t lockCount, const uint16_t* locks,
                       const MeshReduceAdjacency* adjacency, float maxError, float borderWeight, float seamWeight,
                       TArray<uint16_t>* out);

// The same with a budget: about `targetFaces` triangles remain (each collapse normally removes
// two), fewer collapses when locks or the mesh's shape allow no more. `targetFaces` must not
// exceed indexCount / 3.
void MeshReduceToFaceCount(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                           const uint16_t* indices, uint32_t lockCount, const uint16_t* locks,
                           const MeshReduceAdjacency* adjacency, uint32_t targetFaces, float borderWeight,
                           float seamWeight, TArray<uint16_t>* out);
