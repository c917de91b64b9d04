// Implements meshreduce.h: the reductions, which build a reducer from the mesh, collapse its
// cheapest edges while the error or the budget allows, and write what remains.
#include "engine/services/meshreduce/meshreduce.h"

#include "base/rtl/assertion.h"
#include "engine/services/meshreduce/meshreduceint.h"
#include "engine/services/meshreduce/meshreducework.h"

void CMeshReduce::RunByError(float maxError) {
    CostAllEdges();
    while (!m_heap.empty()) {
        // The bound is strict, so a maxError of 0 stops even collapses that cost nothing. Written
        // as a negation, the test also stops on a NaN bound.
        if (!(m_heap[0].priority < maxError))
            break;
        uint32_t top = HeapPop();
        // MESH_INF marks an edge that must not collapse. Since the cheapest edge comes off first,
        // no usable one is left behind it.
        if (m_edges[top].priority == MESH_INF)
            break;
        TryCollapse(top);
    }
}

void CMeshReduce::RunToFaceCount(uint32_t targetFaces) {
    uint32_t triangles = m_indexCount / 3;
    ASSERT_MSG(targetFaces <= triangles, "targetFaces <= indexCount / 3");
    // Counts collapses, not triangles, at two triangles each: from 200 down to 150 allows 25, and
    // a target of 199 rounds down to none. A target above the triangle count would wrap the
    // unsigned subtraction.
    uint32_t budget = (triangles - targetFaces) / 2;
    CostAllEdges();
    while (!m_heap.empty() && budget) {
        --budget;
        uint32_t top = HeapPop();
        if (m_edges[top].priority == MESH_INF)
            break;
        // A refused collapse gives its unit back, so only successful ones use up the budget.
        if (!TryCollapse(top))
            ++budget;
    }
}

void MeshReduceByError(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                       const uint16_t* indices, uint32_t lockCount, const uint16_t* locks,
                       const MeshReduceAdjacency* adjacency, float maxError, float borderWeight, float seamWeight,
                       TArray<uint16_t>* out) {
    TMeshWork<CMeshReduce> reducer;
    reducer->Build(format, vertexCount, vertices, indexCount, indices, adjacency, borderWeight, seamWeight);
    // Locks go in after Build and before the run, because the run starts by costing all edges and
    // those costs must already reflect the locked vertices.
    reducer->Lock(lockCount, locks);
    reducer->RunByError(maxError);
    reducer->Write(out);
}

void MeshReduceToFaceCount(uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                           const uint16_t* indices, uint32_t lockCount, const uint16_t* locks,
                           const MeshReduceAdjacency* adjacency, uint32_t targetFaces, float borderWeight,
                           float seamWeight, TArray<uint16_t>* out) {
    TMeshWork<CMeshReduce> reducer;
    reducer->Build(format, vertexCount, vertices, indexCount, indices, adjacency, borderWeight, seamWeight);
    reducer->Lock(lockCount, locks);
    reducer->RunToFaceCount(targetFaces);
    reducer->Write(out);
}
