// Graphics models: the unit the graphics core draws. A model is a list of parts, each one geometry
// (a geoset or dynamic geometry) with one material, a colour and a visible flag, placed by a set of
// world transforms (bones) that its combiner turns into per-part combined transforms. The model
// subsystem, map, props, terrain, agents, fonts and the interface build models and hand them to
// GrDeviceDraw, which queues them for one frame. While a model is queued (until its device ends
// the frame) its frustum, light zone, geometry and materials must not change and it must not be
// destroyed. Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmatrixcols.h"

typedef HHandle HGrModel;
typedef HHandle HGrGeometry;  // a geoset or dynamic geometry (access key 'grgm')

const uint32_t GR_MODEL_KEY = HandleKey("grmd");

// Shader flags a model reads: the part uses the second texture-transform set; picks may skip it.
const uint32_t GR_SHADER_FLAG_TEX_TRANSFORM1 = 0x4000;
const uint32_t GR_SHADER_FLAG_NO_PICK = 0x4000000;
// Pick flag: skip parts whose shader has GR_SHADER_FLAG_NO_PICK.
const uint32_t GR_PICK_SKIP_FLAGGED = 0x1;
// The most texture-transform numbers a set holds (the back end reads the low 8 bits of a number).
const uint32_t GR_MODEL_MAX_TEX_TRANSFORMS = 256;

// A model of `count` parts, part i drawing `geometry[i]` with `material[i]`; `visible` and `colors`
// (ARGB) may be null (visible, white). Null, after the assertion "result", when a handle does not
// resolve.
HGrModel GrModelCreate(uint32_t count, const HGrGeometry* geometry, const HGrMaterial* material,
                       const uint32_t* visible, const uint32_t* colors);
// A copy of `model` that is not queued or cached, with group and user data 0.
HGrModel GrModelCreateFromModel(HGrModel model);
// A one-part model whose geoset is baked from `count` geosets, geoset i placed by the world matrix
// of rows x/y/zWorldTransform[i] (four floats each) and its first texture set by the texture matrix
// of rows x/yTextureTransform[i] (three floats each); `texCoordCodes` has four bits per texture
// set: 1 fills a set a geoset lacks with its placement's x and y, 2 with zeros. Null, with a
// warning, when the geosets hold more vertices than 16-bit indices reach.
HGrModel GrModelCreateWithTransforms(uint32_t count, const HGrGeometry* geoset, HGrMaterial material,
                                     const float (*xWorldTransform)[4], const float (*yWorldTransform)[4],
                                     const float (*zWorldTransform)[4], const float (*xTextureTransform)[3],
                                     const float (*yTextureTransform)[3], uint32_t texCoordCodes);

// Replaces a part's geometry, keeping the world matrices both geometries have.
void GrModelSetGeometry(HGrModel model, uint32_t part, HGrGeometry geometry);
// Replaces the geometries of parts 0 to count - 1 at once.
void GrModelReplaceGeosets(HGrModel model, uint32_t count, const HGrGeometry* geoset);
// Replaces one part's material, respectively every part's.
void GrModelSetMaterial(HGrModel model, uint32_t part, HGrMaterial material);
void GrModelSetMaterialAll(HGrModel model, HGrMaterial material);
// Colours (ARGB) of every part or one part; the alpha byte of every part; visibility.
void GrModelSetColor(HGrModel model, const uint32_t* color);
void GrModelSetPartColor(HGrModel model, uint32_t part, const uint32_t* color);
void GrModelSetAlpha(HGrModel model, uint8_t alpha);
void GrModelSetVisible(HGrModel model, uint32_t visible);
void GrModelSetPartVisible(HGrModel model, uint32_t part, uint32_t visible);
// Stores the current world matrix (transform slot 2) as world matrix `index`; a matrix with
// infinite rows or a translation of a million or more becomes identity (logged for the first 8).
// An index the model has no matrix for is logged and ignored.
void GrModelSetTransform(HGrModel model, uint32_t index);
// Stores `cols` (column form) with `flags` as world matrix `index`, as GrModelSetTransform stores
// the current matrix. By value: GrModelTransformsStore's callers keep their matrix in registers
// unless they come here.
void GrModelSetTransformCols(HGrModel model, uint32_t index, GrMatrixCols cols, uint32_t flags);
// A model's world matrices held open for a pass that stores many of them in turn: where each one
// goes, so that a store costs no call. Valid until the model is rebuilt or released.
struct GrModelTransforms {
    HGrModel model;
    GrMatrix* matrices;
    const uint32_t* slots;  // world matrix index -> entry of `matrices`
    uint32_t count;
};
// Opens the world matrices of `model` for GrModelTransformsStore, marking them changed for the
// stores to come.
GrModelTransforms GrModelOpenTransforms(HGrModel model);
// Stores `cols` with `flags` as world matrix `index` of `transforms`, as GrModelSetTransform
// stores one: an index the model has no matrix for and a bad matrix take its path.
inline void GrModelTransformsStore(const GrModelTransforms& transforms, uint32_t index, const GrMatrixCols& cols,
                                   uint32_t flags) {
    if (index < transforms.count && !(flags & GR_MATRIX_SHEAR) && GrMatrixColsSound(cols)) {
        GrMatrixColsStore(cols, flags, &transforms.matrices[transforms.slots[index]]);
        return;
    }
    GrModelSetTransformCols(transforms.model, index, cols, flags);
}
// Asks the cache for the memory the world matrices are stored in, so that a pass about to store
// them all has its misses overlap its own work instead of waiting on them one store at a time. A
// null model is left alone.
void GrModelPrefetchTransforms(HGrModel model);
// Loads world matrix `index` into transform slot 2.
void GrModelLoadTransform(HGrModel model, uint32_t index);
// Stores the current matrix of transform slot 3 (4) as entry `index` of the first (second)
// texture-transform set, growing it with zeros; an index of 256 or more is logged and ignored.
void GrModelSetTexTransform0(HGrModel model, uint32_t index);
void GrModelSetTexTransform1(HGrModel model, uint32_t index);
// Sets the four floats of a part's parameter `key` (an object address) for the back end.
void GrModelSetPartParam(HGrModel model, uint32_t part, const void* key, const float value[4]);
void GrModelSetGroup(HGrModel model, uint32_t group);
void GrModelSetUserData(HGrModel model, uint32_t userData);
// Gives the model, respectively each model, the current view snapshot to be culled and drawn with.
void GrModelSetFrustum(HGrModel model);
void GrModelsSetFrustum(uint32_t count, const HGrModel* models);
// Sets the light zone of each model (null: none), respectively the default zone.
void GrModelsSetLightZone(uint32_t count, const HGrModel* models, HGrLightZone zone);
void GrModelsResetLightZone(uint32_t count, const HGrModel* models);
// Picks the visible parts with the ray from `origin` along the unit `direction` (radius 0) or the
// cone around it whose radius at distance t is radius x t; true when a part lies nearer than
// `*distance`, which then holds the nearest hit. A direction off unit length is a fatal assertion.
bool GrModelPick(HGrModel model, const GrVec3& origin, const GrVec3& direction, float radius, float* distance,
                 uint32_t flags);
// The frame toolkit's drawing cache holds, respectively lets go of, each model.
void GrModelsCache(uint32_t count, const HGrModel* models);
void GrModelsUncache(uint32_t count, const HGrModel* models);
// The smallest vertical cylinder about (x, y) holding every part sphere of the models: its radius
// and its height range {min z, max z}.
void GrModelsGetCylinder(uint32_t count, const HGrModel* models, const float centre[2], float* radius,
                         float range[2]);
