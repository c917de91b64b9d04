// Particle clouds: smoke, sparks, dust and splashes. A cloud owns emitters that give birth to
// particles at a fixed period along their path and one particle array they all feed; particles
// move under constant acceleration with linear drag, may hit a few planes, and die when their
// lifetime ends. When the back end draws a cloud, each particle becomes a camera-facing quad, a
// flat turned quad or one camera-facing triangle, coloured and sized by ramps over its age.
// The model builder makes clouds from model files, so every creator and setter checks its values
// and refuses bad ones with a warning. Lightning bolts and streaks share the vertex and the random
// ranges. Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"

typedef HHandle HGrCloud;

// A float range, min <= max.
struct GrRange {
    float min;
    float max;
};

// The vertex of clouds, bolts and streaks: position, ARGB colour, one texture pair (format 0x109).
struct CloudVertex {
    static constexpr uint32_t Fvf = 0x109;
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Cloud flags; flat quads are quads too.
const uint32_t GR_CLOUD_QUAD_GEOMETRY = 0x1;
const uint32_t GR_CLOUD_FLAT_QUADS = 0x2;

// Emitter shapes.
enum EGrCloudShape : uint32_t {
    GR_CLOUD_EMIT_CIRCLE = 0,
    GR_CLOUD_EMIT_LINE = 1,
    GR_CLOUD_EMIT_MODEL = 2,
    GR_CLOUD_EMIT_RECT = 3,
    GR_CLOUD_EMIT_SPHERE = 4,
    GR_CLOUD_SHAPES = 5,
};

// What a particle crossing an obstacle plane from its front does.
enum EGrCloudObstacle : uint32_t {
    GR_CLOUD_OBSTACLE_BOUNCE = 0,
    GR_CLOUD_OBSTACLE_SLIDE = 1,
    GR_CLOUD_OBSTACLE_STICK = 2,
    GR_CLOUD_OBSTACLE_KILL = 3,
    GR_CLOUD_OBSTACLES = 4,
};

// The most particles a cloud keeps: four vertices each must stay addressable by 16-bit indices.
const uint32_t GR_CLOUD_MAX_PARTICLES = 16384;

// --- Random source and ranges (clouds and bolts) ---

// A pseudo-random integer from 0 to 32767 of the run-time library's generator.
uint32_t GrRandomInt();
// Seeds GrRandomInt.
void GrRandomSeed(uint32_t seed);
// Whether `range` is ordered and finite; false logs `what` at warning level.
bool GrRangeCheck(const GrRange& range, const char* what);
// min + a random fraction of the extent (no draw when the extent is 0).
float GrRangeRandomValue(const GrRange& range);
// Min 0: a point uniform in the ball of radius max (zero for an empty range); else a random
// direction times a random value of the range.
GrVec3 GrRangeRandomVector(const GrRange& range);
// GrRangeRandomVector turned to the side `normal` points to.
GrVec3 GrRangeRandomHemisphere(const GrRange& range, const GrVec3& normal);

// --- Clouds ---

// A cloud placed by transform `group`, of particle `size` (>= 0), moved by `force` (over each
// particle's mass), `gravity` and `drag` (velocity lost per second), whose particles live a random
// time of `particleLifetime` (min > 0). `rebirthCloud` is an optional companion kept referenced,
// required when `rebirthProbability` is not 0. Null, with a warning, for values that break these.
HGrCloud GrCloudCreate(uint32_t group, float size, const GrVec3& force, const GrVec3& gravity, float drag,
                       const GrRange& particleLifetime, float rebirthProbability, HGrCloud rebirthCloud,
                       uint32_t flags);
// Appends an emitter that gives birth every `period` seconds (> 0) on its `shape` of `spread`,
// particles of `velocity` plus `inherit` times its own velocity, `push` times their offset and a
// random `jitter`, of a mass from `particleMass` (min > 0). Returns its index, or -1 with a warning.
int32_t GrCloudAddEmitter(HGrCloud cloud, uint32_t shape, float period, const GrRange& spread, const GrVec3& velocity,
                          const GrRange& inherit, const GrRange& push, const GrRange& jitter,
                          const GrRange& particleMass);
// The emitter takes the current world transform; an index beyond the emitters is ignored.
void GrCloudSetEmitterTransform(HGrCloud cloud, uint32_t emitter);
// The emitter emits from the vertices of one of `submodelCount` listed submodels of `model` (null:
// none); refused with a warning when the arguments do not fit.
void GrCloudSetEmitterModel(HGrCloud cloud, uint32_t emitter, HGrModel model, uint32_t submodelCount,
                            const uint32_t* submodel);
// Replaces the obstacles: `count` planes (a, b, c, d; the front where a x + b y + c z + d > 0) with
// their EGrCloudObstacle types and dampings. Refused with a warning for a type out of range.
void GrCloudSetObstacles(HGrCloud cloud, uint32_t count, const GrPlane* planes, const uint32_t* types,
                         const float* dampings);
// Steps the cloud by `elapsed` seconds with the emitters whose `enabled` flag is set among the
// first `emitterCount`; `wind` is accepted and not used. True while particles live.
bool GrCloudUpdate(HGrCloud cloud, float elapsed, const GrVec3& wind, uint32_t emitterCount, const bool* enabled);
// How long the longest-living particle still lives (0 for none).
float GrCloudGetTimeLeft(HGrCloud cloud);
// Removes every emitter; returns how long the longest-living particle still lives (0 for none).
float GrCloudStop(HGrCloud cloud);
// Bakes the colour over a particle's age from `rampKeyCount` keys of ascending `rampTime`
// (seconds) and ARGB `rampColor`.
void GrCloudSetColorRamp(HGrCloud cloud, uint32_t rampKeyCount, const float* rampTime, const uint32_t* rampColor);
// Bakes the size over a particle's age from `rampKeyCount` keys.
void GrCloudSetScaleRamp(HGrCloud cloud, uint32_t rampKeyCount, const float* rampTime, const float* rampScale);
// Particles show `frameCount` cells of a texture of `across` x `down` cells from `startCell` on at
// `framesPerSecond`; makes the cloud draw quads. Refused with a warning for empty or missing cells.
void GrCloudSetFlipbook(HGrCloud cloud, uint32_t across, uint32_t down, uint32_t startCell, uint32_t frameCount,
                        float framesPerSecond);
