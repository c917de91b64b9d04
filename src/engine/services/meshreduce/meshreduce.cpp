#include "engine/services/meshreduce/meshreduce.h"

bool MeshReduceBuildAdjacency(uint32_t, uint32_t, const void*, uint32_t indexCount, const uint16_t*, float,
                              MeshReduceAdjacency* result) {
    // Interim: no neighbours known.
    result->m_indexAdj.SetCount(indexCount);
    result->m_sharedAdj.SetCount(indexCount);
    for (uint32_t i = 0; i < indexCount; ++i) {
        result->m_indexAdj[i] = -1;
        result->m_sharedAdj[i] = -1;
    }
    result->m_sharedGroups.Clear();
    return false;
}

void MeshReduceByError(uint32_t, uint32_t, const void*, uint32_t indexCount, const uint16_t* indices, uint32_t,
                       const uint16_t*, const MeshReduceAdjacency*, float, float, float, TArray<uint16_t>* out) {
    // Interim: nothing is collapsed.
    out->AddRange(indices, indexCount);
}
