// Geosets: static geometry of one vertex format with a 16-bit triangle index list and optional
// vertex groups, each group placed by one to four world transforms (skinning for models). Models
// draw them, the back end pulls their vertices and indices through the callback table, the model
// subsystem picks them with rays, cones and cylinders as collision layers, and the terrain replaces
// their index lists to change level of detail. Their data comes from model files, so creation
// checks it and refuses a bad geoset with a warning. Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmatrix.h"

typedef HHandle HGrGeoset;

// Access key of geometry handles (geosets and dynamic geometry share it).
const uint32_t GR_GEOMETRY_KEY = HandleKey("grgm");

// Creation flags: the geoset takes over the index block, respectively (at creation) the vertex
// block, instead of copying it; such a block comes from MemAlloc and holds at least its content.
const uint32_t GR_GEOSET_TAKE_INDICES = 0x1;
const uint32_t GR_GEOSET_TAKE_VERTICES = 0x2;

// The most vertex groups, and the most world transforms placements may name.
const uint32_t GR_GEOSET_MAX_GROUPS = 256;
const uint32_t GR_GEOSET_MAX_TRANSFORMS = 4096;
// The most world transforms one group blends.
const uint32_t GR_GEOSET_MAX_BLEND = 4;

// A geoset of one group and no placements; null, with a warning, when the data is not a geoset
// (no positions, an index beyond the vertices). A taken-over block is freed then too.
HGrGeoset GrGeosetCreate(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
                         const uint16_t* indices, uint32_t flags);
// A geoset whose vertices carry group indices (GR_FVF_GROUP) below `groupCount`, group g blending
// `transformCounts[g]` (1 to 4; null: 1 each) of the world transforms listed in `placements`
// (null: zeros). Null, with a warning, for data that breaks these rules.
HGrGeoset GrGeosetCreateGrouped(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
                                const uint16_t* indices, uint32_t groupCount, const uint32_t* transformCounts,
                                uint32_t placementCount, const uint32_t* placements, uint32_t flags);
// A new geoset of the source's vertices, groups and placements with the given indices; null as
// above when an index reaches beyond the vertices.
HGrGeoset GrGeosetCopy(HGrGeoset source, uint32_t indexCount, const uint16_t* indices, uint32_t flags);
// Replaces the index list in place; indices may reach only the first `coveredVertexCount`
// vertices, and the groups beyond them drop out. False, changing nothing, when one reaches further.
bool GrGeosetSetIndices(HGrGeoset geoset, uint32_t indexCount, const uint16_t* indices, uint32_t coveredVertexCount,
                        uint32_t flags);

// Picks the geoset, placed by the current world matrix, with the ray from `origin` along the unit
// `direction` (radius 0) or with the cone around it whose radius at distance t is radius x t.
// True when a front-facing triangle lies nearer than `*distance`, which then holds its distance.
bool GrGeosetPick(HGrGeoset geoset, const GrVec3& origin, const GrVec3& direction, float radius, float* distance);
// The same with the ray (radius 0) or the cylinder of that radius around it.
bool GrGeosetPickCylinder(HGrGeoset geoset, const GrVec3& origin, const GrVec3& direction, float radius,
                          float* distance);
// Appends the model-space corners of every front-facing triangle that the ray (radius 0) or the
// cylinder crosses anywhere ahead of the origin, three per triangle.
void GrGeosetCollectTriangles(HGrGeoset geoset, const GrVec3& origin, const GrVec3& direction, float radius,
                              TArray<GrVec3>* output);

// --- Internal layer ---

// The vertices, indices and groups of a geoset; reference-counted, replaced whole when the
// indices change.
class CIGrGeosetData : public CHandleObject {
public:
    CIGrGeosetData() = default;
    ~CIGrGeosetData() override;

    uint16_t* m_indices = nullptr;
    uint32_t m_indexCount = 0;
    uint32_t m_groupCount = 1;
    uint32_t m_coveredVertexCount = 0;
    uint8_t* m_vertices = nullptr;
    TArray<uint32_t> m_groupVertexCount;
    TArray<uint32_t> m_groupTransformCount;
    TArray<uint32_t> m_placements;
    uint32_t m_vertexFvf = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_vertexStride = 0;
    uint32_t m_worldTransformCount = 1;
};

class CIGrGeoset : public CIGrIdObject {
public:
    CIGrGeoset();
    ~CIGrGeoset() override;

    CIGrGeosetData* m_data = nullptr;
};

// GrGeosetCreate without a handle; one reference is held for the caller, null for bad data.
CIGrGeoset* IGrGeosetCreate(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
                            const uint16_t* indices, uint32_t flags);
// The geoset of a handle; null for a null handle, a fatal assertion for another kind of geometry.
CIGrGeoset* IGrGeosetGet(HGrGeoset geoset);
// The data of a live geoset id; a stale id logs and is a fatal assertion.
CIGrGeosetData* IGrGeosetFromId(uint32_t id);

uint32_t IGrGeosetGetGroupCount(const CIGrGeoset* geoset);
uint32_t IGrGeosetGetIndexCount(const CIGrGeoset* geoset);
// The covered vertex count.
uint32_t IGrGeosetGetVertexCount(const CIGrGeoset* geoset);
// One more than the largest world transform the placements name.
uint32_t IGrGeosetGetTransformCount(const CIGrGeoset* geoset);
// The transform count of each group and the placements of all groups one after another.
void IGrGeosetGetPlacements(const CIGrGeoset* geoset, const uint32_t** transformCounts, const uint32_t** placements);
// The bound of each group's vertices into `bounds[0 .. group count - 1]`.
void IGrGeosetGetGroupBounds(const CIGrGeoset* geoset, GrBound* bounds);
// Converts the vertices into `destVertices` of `destFormat` from vertex `*vertexBase` on (through
// `world` when given; texture set 0 through `texture` when given) and appends the indices raised by
// the vertex base at `*indexPosition`; both positions move on.
void IGrGeosetAppend(const CIGrGeoset* geoset, void* destVertices, uint32_t destFormat, uint16_t* destIndices,
                     uint32_t* vertexBase, uint32_t* indexPosition, const GrMatrix* world, const GrMatrix* texture);
// Where the geoset has no texture set `texCoord`, writes it into its vertex count of destination
// vertices from `destVertices` (`destStride` apart): `point`'s (x, y), or the mean (x, y) of their
// positions without a point (IGrGeosetFillTexCoord), or (0, 0) (IGrGeosetZeroTexCoord).
void IGrGeosetFillTexCoord(const CIGrGeoset* geoset, void* destVertices, uint32_t destFormat, uint32_t destStride,
                           const GrVec3* point, uint32_t texCoord);
void IGrGeosetZeroTexCoord(const CIGrGeoset* geoset, void* destVertices, uint32_t destFormat, uint32_t destStride,
                           uint32_t texCoord);
// The ray or cone pick with one matrix per group (a model's combined transforms).
bool IGrGeosetPick(const CIGrGeoset* geoset, const GrMatrix* groupMatrices, const GrVec3& origin,
                   const GrVec3& direction, float radius, float* distance);

// Callback slots 16 and 17.
void DdiGeosetGetIndices(uint32_t id, uint32_t* indexCount, const uint16_t** indices, uint32_t* vertexCount);
void DdiGeosetGetVertices(uint32_t id, uint32_t* vertexCount, const void** vertices, uint32_t* vertexFvf);
