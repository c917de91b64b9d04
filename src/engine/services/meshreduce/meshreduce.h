// Mesh reduction: edge collapses that thin a triangle mesh to an error bound or a face count, and
// the adjacency (welded positions, neighbours across each side) the reductions work on. Model
// decompression makes the reduced levels of detail of geosets with it; cloth decomposition halves
// cloth meshes.
//
// Interim: the reducer is not built yet. The adjacency is left without neighbours and a reduction
// hands back its input unchanged, so callers keep their full-detail meshes.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// The neighbour tables of one mesh, built once and passed to every reduction of it. The caller
// creates it empty and frees its arrays afterwards.
struct MeshReduceAdjacency {
    TArray<int32_t> m_indexAdj{64};       // per index: the triangle across that side by vertex index, or -1
    TArray<int32_t> m_sharedAdj{64};      // per index: the triangle across that side by welded position, or -1
    TArray<uint16_t> m_sharedGroups{128}; // runs {n, n vertex indices} of vertices sharing a position
};

// Fills `result` for the mesh of `vertexCount` vertices of `stride` bytes (each starting with its
// position) and `indexCount` indices, welding positions within `weldDistance`. True when some
// welded side is used twice in one direction (a non-manifold mesh); the tables are complete either way.
bool MeshReduceBuildAdjacency(uint32_t stride, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                              const uint16_t* indices, float weldDistance, MeshReduceAdjacency* result);

// Appends to `out` the index list of the mesh reduced until the next collapse would cost more than
// `maxError`; the `lockCount` vertices listed in `locks` never move. `format` holds GR_FVF_* bits.
void MeshReduceByError(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                       const uint16_t* indices, uint32_t lockCount, const uint16_t* locks,
                       const MeshReduceAdjacency* adjacency, float maxError, float borderWeight, float seamWeight,
                       TArray<uint16_t>* out);
