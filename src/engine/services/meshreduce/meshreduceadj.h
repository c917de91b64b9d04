// Neighbours of the triangles of an indexed mesh, once through identical vertex indices and once
// through positions welded within a distance, and the groups of vertices that share one welded
// position (texture and normal seams). Built once per mesh before it is reduced (meshreduce.h);
// cloth expansion reads it directly. A build owns its workspace for the whole call, so builds
// on different threads do not meet.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// A triangle t has corners 3t, 3t+1, 3t+2 and sides 0 (corner 0 to 1), 1 (1 to 2), 2 (2 to 0).
struct MeshReduceAdjacency {
    // Per index 3t+k: the triangle across side k through the same two vertex indices, or -1.
    TArray<int32_t> m_indexAdj{64};
    // Per index 3t+k: the triangle across side k through the same two welded positions, or -1.
    TArray<int32_t> m_sharedAdj{64};
    // Runs {n, n vertex indices in decreasing order}, one per welded position that two or more
    // vertices share, in the order of the positions' first vertices.
    TArray<uint16_t> m_sharedGroups{128};
};

// Welds the vertices (each `stride` bytes, starting with three floats of position) whose
// positions lie within `weldDistance` of a welded position's first vertex, and fills `result`.
// Returns true when some directed side between two welded positions occurs in two triangles (a
// non-manifold or inconsistently wound mesh); the adjacency is complete either way. Indices must
// be below `vertexCount` and `indexCount` a multiple of 3 (the callers check what they read).
bool MeshReduceBuildAdjacency(uint32_t stride, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                              const uint16_t* indices, float weldDistance, MeshReduceAdjacency* result);
