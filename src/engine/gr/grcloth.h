// Cloth: a piece of a model's mesh that is simulated instead of skinned (a cape, a banner, a
// skirt). Verlet integration with relaxed distance constraints at a fixed 30 steps a second; the
// first vertices are locked to the model's transforms and pin the rest; drawing interpolates the
// last two steps. The model builder makes cloth from model files, so creation and every setter
// check their data and refuse it with a warning. The vertex writers, registered before the
// program starts, write cloth vertices for the front side and, with the normal negated, the back
// side of double-sided cloth. Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "base/rtl/hash.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"

typedef HHandle HGrCloth;

// Creation flags.
const uint32_t GR_CLOTH_DOUBLE_SIDED = 0x1;
const uint32_t GR_CLOTH_NORMALIZE = 0x2;
const uint32_t GR_CLOTH_SOFT_LOCK = 0x4;

enum EGrClothCollider : uint32_t {
    GR_CLOTH_COLLIDE_CYLINDER = 0,
    GR_CLOTH_COLLIDE_PLANE = 1,
    GR_CLOTH_COLLIDE_SPHERE = 2,
    GR_CLOTH_COLLIDERS = 3,
};

// A cloth of `vertexCount` vertices, each a position (3 floats) and `texSets` (1 to 4) texture
// pairs, drawn as `indexCount` / 3 triangles; the first `lockedCount` vertices follow the
// transforms their `vertexGroups` entry names (every vertex's with GR_CLOTH_SOFT_LOCK; null:
// group 0). The four group arguments are the dynamic geometry's. Null, with a warning, for data
// that does not fit together.
HGrCloth GrClothCreate(uint32_t texSets, uint32_t vertexCount, const float* vertexData, uint32_t indexCount,
                       const uint16_t* indices, uint32_t lockedCount, const uint32_t* vertexGroups, uint32_t groupCount,
                       const uint32_t* transformCounts, uint32_t groupMapCount, const uint32_t* groupMap,
                       uint32_t flags);
// Replaces level `level`'s (0 or 1) distance constraints: `count` pairs of vertex indices with
// their rest lengths. Constraints of rest length 0 are dropped. False, changing nothing, with a
// warning for an index beyond the level.
bool GrClothSetConstraints(HGrCloth cloth, uint32_t level, uint32_t count, const uint16_t* pairs,
                           const float* restLengths);
// Adds the coarse level: the first `vertexCount` vertices with their own indices; every further
// full-level vertex is rebuilt from three coarse ones by `weights` (3 each) and `sources` (3 each).
// False with a warning for data that does not fit.
bool GrClothAddLod(HGrCloth cloth, uint32_t vertexCount, uint32_t indexCount, const uint16_t* indices,
                   const float* weights, const uint16_t* sources);
// Appends an EGrClothCollider shape placed by model transform `part`. False with a warning for a
// type out of range.
bool GrClothAddCollider(HGrCloth cloth, uint32_t type, uint32_t part, const GrVec3& point, const GrVec3& vector,
                        float radius);
// One weight per free vertex, 0 following the simulation and 1 the skinned position. False with
// a warning for another count.
bool GrClothSetSoftLock(HGrCloth cloth, uint32_t count, const float* weights);
// Switches to level `level` (clamped to the levels there are).
void GrClothSetLod(HGrCloth cloth, uint32_t level);
// Advances the cloth by `elapsed` seconds with `iterations` relaxation rounds, locked to submodel
// `submodel` of `model`, under `acceleration` and with `mass`.
void GrClothUpdate(HGrCloth cloth, float elapsed, uint32_t iterations, HGrModel model, uint32_t submodel,
                   const GrVec3& acceleration, float mass);
// Enables or disables every cloth's work; disabled cloth is frozen and draws nothing.
void GrClothEnable(bool enable);
// Whether cloth works (on until GrClothEnable turns it off).
bool GrClothIsEnabled();

// --- Vertex writers ---
// Writes `count` packed vertices of position, normal and `texCoordCount` texture pairs (24 + 8 x
// count bytes each) from arrays of 3 floats (positions, normals) and of pairs per vertex.
typedef void (*GrClothWriteProc)(void* dest, const GrVec3* positions, const GrVec3* normals, const float* texCoords,
                                 uint32_t count);

struct GrClothKey {
    using Arg = const GrClothKey&;
    uint32_t texCoordCount;
    uint32_t backSide;

    static uint32_t Hash(const GrClothKey& key) { return key.texCoordCount << (key.backSide ? 1 : 0); }
    bool Equals(const GrClothKey& key) const { return texCoordCount == key.texCoordCount && backSide == key.backSide; }
};

// A registered writer; the key comes first, where the registry looks for it.
struct GrClothWriter {
    GrClothKey key;
    GrClothWriteProc write;
    THashLink<GrClothWriter> link;
};

// The writer for `texCoordCount` sets (1 to 4) of the front or back side, or null.
const GrClothWriter* IGrClothFindWriter(uint32_t texCoordCount, uint32_t backSide);
