// Dynamic geometry: geometry the program rewrites while it is drawn (dynasets here; cloth, clouds,
// lightning and streaks build on the same base). The back end pulls it at draw time through the
// callback table, letting each object write its vertices and indices straight into the back end's
// buffers. A dynaset is a vertex and index buffer its owner locks, fills and unlocks within a
// frame. Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmatrix.h"

typedef HHandle HGrDynaset;

// The common base: bounds and a table of vertex groups with the bone matrices each blends.
class CIGrDynamic : public CIGrIdObject {
public:
    // One group of one transform, bone `boneIndex`.
    explicit CIGrDynamic(uint32_t boneIndex);
    // `groupCount` groups (0 counts as 1), each blending `transformCounts[g]` (non-zero; null: 1)
    // of the max(groups, `indexCount`) bone indices of `boneIndices` (null: zeros).
    CIGrDynamic(uint32_t groupCount, const uint32_t* transformCounts, uint32_t indexCount,
                const uint32_t* boneIndices);
    ~CIGrDynamic() override = default;

    virtual uint32_t GetUserData() const { return 0; }
    virtual uint32_t GetVertexFvf() const = 0;
    // Writes the vertices (and indices) for one draw: `groupMatrices` are the part's combined
    // transforms, `view` the draw's view matrix; `*transformed` tells whether the vertices went
    // through the group matrices.
    virtual void Fill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                      uint16_t* indices, const GrMatrix* groupMatrices, const GrMatrix* view, uint32_t* transformed,
                      uint32_t itemFlags) = 0;
    virtual uint32_t GetIndexCount() const { return 0; }
    virtual uint32_t GetVertexCount() const = 0;

    GrBound m_bounds = {};
    uint32_t m_groupCount = 1;
    TArray<uint32_t> m_groupTransformCount;
    TArray<uint32_t> m_boneIndices;
    uint32_t m_boneRange = 1;
};

// The bounds become the box between the corners, or empty when a corner lies beyond +-1e6 or is
// not a number.
void IGrDynSetBounds(CIGrDynamic* dynamic, const GrVec3& min, const GrVec3& max);
// Writes the bounds once for each group into `bounds`.
void IGrDynGetGroupBounds(const CIGrDynamic* dynamic, GrBound* bounds);
// The transform count of each group and the bone indices of all groups.
void IGrDynGetGroups(const CIGrDynamic* dynamic, const uint32_t** transformCounts, const uint32_t** boneIndices);

// A dynaset of `vertexFvf` placed by bone `boneIndex`.
HGrDynaset GrDynasetCreate(uint32_t vertexFvf, uint32_t boneIndex);
// `count` vertices of memory to fill (the old contents stay); locking twice is a fatal assertion.
void* GrDynasetLockVertices(HGrDynaset dynaset, uint32_t count);
// Ends the vertex lock; the bounds become the box between the corners.
void GrDynasetUnlockVertices(HGrDynaset dynaset, const GrVec3& min, const GrVec3& max);
// `count` indices of memory to fill; locking twice is a fatal assertion.
uint16_t* GrDynasetLockIndices(HGrDynaset dynaset, uint32_t count);
void GrDynasetUnlockIndices(HGrDynaset dynaset);
// Replaces the indices with a copy of `count` of them (0: none).
void GrDynasetSetIndices(HGrDynaset dynaset, uint32_t count, const uint16_t* indices);

// The dynamic geometry of a live id; a stale id logs and is a fatal assertion.
CIGrDynamic* IGrDynamicFromId(uint32_t id);

// Callback slots 10 to 13.
uint32_t DdiDynasetGetFormat(uint32_t id);
uint32_t DdiDynasetGetIndexCount(uint32_t id);
uint32_t DdiDynasetGetVertexCount(uint32_t id);
void DdiDynasetFill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
                    uint32_t id, uint32_t frustumId, const GrMatrix* groupMatrices, uint32_t* transformed,
                    uint32_t itemFlags);
