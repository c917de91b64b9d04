// The streak's internal layer: the records behind grstreak.h's handles.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grstreak.h"

struct StreakSegment {
    GrVec3 a;
    GrVec3 b;
    GrVec3 velocityA;
    GrVec3 velocityB;
    float life;   // 1 when dropped, 0 at the end of its life
    float stamp;  // the emitter's clock at the drop
};

struct StreakEmitter {
    uint32_t color = 0xFFFFFFFF;
    float time = 0;
    float dropPeriod = 0;
    bool first = true;
    uint32_t flags = 0;
    GrVec3 historyA[2] = {};  // the update before last, the last update
    GrVec3 historyB[2] = {};
    float lifeTime = 0;
    bool boundsEmpty = true;
    GrVec3 boundsMin = {};
    GrVec3 boundsMax = {};
    TArray<StreakSegment> ring;  // allocated once, used as a ring
    uint32_t count = 0;
    uint32_t head = 0;  // the oldest segment
    float textureScale = 0;
    float clock = 0;

    StreakSegment& Segment(uint32_t i) { return ring[(head + i) % ring.Count()]; }
    const StreakSegment& Segment(uint32_t i) const { return ring[(head + i) % ring.Count()]; }
};

class CIGrStreak : public CIGrDynamic {
public:
    explicit CIGrStreak(uint32_t group) : CIGrDynamic(group) {}
    ~CIGrStreak() override;

    uint32_t GetVertexFvf() const override { return CloudVertex::Fvf; }
    void Fill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
              const GrMatrix* groupMatrices, const GrMatrix* view, uint32_t* transformed, uint32_t itemFlags) override;
    uint32_t GetIndexCount() const override;
    uint32_t GetVertexCount() const override { return 2 * m_totalSegments; }

    TArray<StreakEmitter*> m_emitters{64};
    uint32_t m_totalSegments = 0;
    uint32_t m_totalCapacity = 0;
};

CIGrStreak* IGrStreakGet(HGrStreak streak);
