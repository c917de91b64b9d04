// The lightning effect's internal layer: the records behind grlightning.h's handles.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grlightning.h"

// Holds one lightning effect: its shared parameters, sources, targets and current bolts, and the
// counts its geometry needs. The bolts refer to sources and targets by number and share one
// segment count. Index and vertex counts are worked out from the bolt array when asked, so adding
// or removing a bolt between asking and Fill changes the answer.
struct LightningParams {
    GrRange lifetime;
    uint32_t flags;
    float flickerRate;
    uint32_t numSegments;
    float scrollSpeed;
    float textureLength;
    float halfWidth;
    float jaggedness;
};

struct LightningEndpoint {
    GrVec3 position;
    uint32_t shape;
    GrRange spread;
};

struct LightningSource {
    LightningEndpoint end;
    float time;
    float period;
    uint32_t targetSet;
};

struct LightningBolt {
    GrVec3 start;
    GrVec3 end;
    float age;
    float lifetime;
    float* jag;  // numSegments + 2 pairs, the first and last zero
    float phase;
    uint32_t source;
    uint32_t target;
};

class CIGrLightning : public CIGrDynamic {
public:
    // The parameters are copied, so the caller's record need not outlive the call.
    CIGrLightning(uint32_t group, const LightningParams& params) : CIGrDynamic(group), m_params(params) {}
    ~CIGrLightning() override;

    uint32_t GetVertexFvf() const override { return CloudVertex::Fvf; }
    void Fill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
              const GrMatrix* groupMatrices, const GrMatrix* view, uint32_t* transformed, uint32_t itemFlags) override;
    // Both counts are per bolt: 4 segments and 3 bolts give 6 * 4 * 3 = 72 indices and (2 * 4 + 2)
    // * 3 = 30 vertices.
    uint32_t GetIndexCount() const override { return 6 * m_params.numSegments * m_bolts.Count(); }
    uint32_t GetVertexCount() const override { return (2 * m_params.numSegments + 2) * m_bolts.Count(); }

    TArray<LightningBolt> m_bolts{5};
    TArray<uint32_t> m_colors{16};
    float m_samplesPerSecond = 0;
    float m_flickerTime = 0;
    TArray<float*> m_pool{64};
    LightningParams m_params;
    TArray<LightningSource> m_sources{7};
    TArray<LightningEndpoint> m_targets{10};
    float m_flickerOffset = 0;
};

CIGrLightning* IGrLightningGet(HGrLightning lightning);
