// The cloth simulation's internal layer: the records behind grcloth.h's cloth handles.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grcloth.h"
#include "engine/gr/grdynamic.h"

// Holds a cloth's state between updates and draws. Each level of detail has its own
// ClothParticleSet and index list, while the normals, anchor, clock and colliders are shared and
// belong to the level in m_lodLevel. A step writes the particles and normals, and Fill turns them
// into vertices. Locked vertices come first in each level, so one index means the same vertex in
// both.
struct ClothConstraint {
    uint32_t index[2];
    float restLength;
};

struct ClothCollider {
    uint32_t type;
    uint32_t part;
    GrVec3 point;
    GrVec3 vector;
    float radius;
};

struct ClothLodVertex {
    float weight[3];
    uint16_t source[3];
};

// One level of detail.
struct ClothParticleSet {
    TArray<GrVec3> positions;
    TArray<GrVec3> previous;
    uint32_t m_count = 0;
    TArray<ClothConstraint> constraints;
    TArray<GrVec3> lockedRest;
    TArray<GrVec3> lockedWorld;

    uint32_t GetPositionCount() const { return m_count; }
};

class CIGrCloth : public CIGrDynamic {
public:
    CIGrCloth(uint32_t groupCount, const uint32_t* transformCounts, uint32_t groupMapCount, const uint32_t* groupMap)
        : CIGrDynamic(groupCount, transformCounts, groupMapCount, groupMap) {}

    uint32_t GetUserData() const override { return m_userData; }
    uint32_t GetVertexFvf() const override { return m_fvf; }
    void Fill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
              const GrMatrix* groupMatrices, const GrMatrix* view, uint32_t* transformed, uint32_t itemFlags) override;
    uint32_t GetIndexCount() const override;
    uint32_t GetVertexCount() const override;

    ClothParticleSet m_cps[2];
    uint32_t m_userData = 0;
    uint32_t m_flags = 0;
    // Until the first step the particles are still rest positions; that step moves them into the
    // world.
    bool m_firstStep = true;
    uint32_t m_fvf = 0;
    uint32_t m_vertexSize = 0;
    TArray<uint16_t> m_ib[2];
    GrMatrix m_anchor = {};
    GrMatrix m_anchorPrev = {};
    // The scale already applied to the constraints' rest lengths.
    float m_anchorScale = 0;
    uint32_t m_lodLevel = 0;
    // Seconds until the next step is due, from 0 to one step.
    float m_timeLeft = 0;
    TArray<GrVec3> m_normals;
    TArray<GrVec3> m_normalsPrev;
    uint32_t m_numLockedVerts = 0;
    uint32_t m_numLodLevels = 1;
    TArray<ClothCollider> m_colliders;
    TArray<float> m_texCoords;
    uint32_t m_texSets = 0;
    TArray<ClothLodVertex> m_lodVertices;
    uint32_t m_vertexCount[2] = {};
    TArray<uint32_t> m_vertGroups;
    TArray<GrVec3> m_restPositions;
    // Indexed from the first free vertex, not from vertex 0.
    TArray<float> m_softLock;
};

CIGrCloth* IGrClothGet(HGrCloth cloth);
