// The particle cloud's internal layer: the records of grcloud.h's clouds, shared by the
// simulation, the geometry and the ramp baking that lightning reuses.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grcloud.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grmodelint.h"

struct CloudParticle {
    GrVec3 position;
    GrVec3 velocity;
    GrVec3 acceleration;
    float inverseMass;
    float age;
    float lifetime;
    uint32_t turn;
};

struct CloudEmitter {
    uint32_t shape = 0;
    float time = 0;
    float period = 0;
    GrRange spread = {};
    GrVec3 velocity = {};
    GrRange inherit = {};
    GrRange push = {};
    GrRange jitter = {};
    GrRange mass = {};
    GrVec3 pathPosition = {};
    GrVec3 pathVelocity = {};
    CIGrModel* model = nullptr;  // referenced
    TArray<uint32_t> submodels;
    GrMatrix transform = {};
};

struct CloudObstacle {
    GrPlane plane;
    uint32_t type;
    float damping;
};

struct CloudFlipbook {
    uint32_t across = 0;
    uint32_t down = 0;
    uint32_t startCell = 0;
    uint32_t frameCount = 0;
    float framesPerSecond = 0;
    TArray<float> uv;  // four (u, v) pairs per frame
};

class CIGrCloud : public CIGrDynamic {
public:
    explicit CIGrCloud(uint32_t group) : CIGrDynamic(group) {}
    ~CIGrCloud() override;

    uint32_t GetVertexFvf() const override { return CloudVertex::Fvf; }
    void Fill(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount, uint16_t* indices,
              const GrMatrix* groupMatrices, const GrMatrix* view, uint32_t* transformed, uint32_t itemFlags) override;
    uint32_t GetIndexCount() const override;
    uint32_t GetVertexCount() const override;

    bool m_updated = false;
    GrVec3 m_force = {};
    GrVec3 m_gravity = {};
    float m_drag = 0;
    GrRange m_lifetime = {};
    CIGrCloud* m_companion = nullptr;  // referenced
    uint32_t m_rebirthProbability = 0;
    uint32_t m_flags = 0;
    float m_size = 0;
    TArray<uint32_t> m_colors{16};
    TArray<float> m_scales{16};
    float m_samplesPerSecond = 0;
    CloudFlipbook* m_flipbook = nullptr;
    TArray<CloudEmitter*> m_emitters{4};
    TArray<CloudParticle> m_particleArray{4};
    TArray<CloudObstacle> m_obstacles{4};
};

// The cloud of a handle; a handle of another kind of object is a fatal assertion.
CIGrCloud* IGrCloudGet(HGrCloud cloud);

// Sorts `particles` in place by decreasing `keys` (the keys move with them), farthest first.
void IGrCloudSortByDepth(CloudParticle* particles, float* keys, uint32_t count);

// Samples of a ramp over a longest life of `lifetime` seconds: min(floor(60 x lifetime) + 1,
// `maxSamples`), and the samples per second that turn an age into an index.
uint32_t IGrRampSampleCount(float lifetime, uint32_t maxSamples, float* samplesPerSecond);
// Fills `table` with `count` samples of the colour keys, every channel interpolated and truncated.
void IGrRampBakeColors(uint32_t keyCount, const float* keyTime, const uint32_t* keyColor, uint32_t count,
                       float samplesPerSecond, TArray<uint32_t>* table);
// ARGB `color` with every channel halved, as drawn under the item flag 0x2000.
inline uint32_t IGrColorHalve(uint32_t color) {
    return (color >> 1) & 0x7F7F7F7F;
}
// Draw item flags: sort triangles back to front, halve the colours.
const uint32_t GR_ITEM_SORT_FLAGS = 0x20000 | 0x40000 | 0x80000;
const uint32_t GR_ITEM_HALVE_COLORS = 0x2000;
