// The model module's internal layer: part records, the transform combiner, the model object, the
// render queues of the devices and what fonts, draws and the back end read of models.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmatrixcols.h"
#include "engine/gr/grmodel.h"

// One parameter of a part for the back end: an object address and four floats.
using GrPartParam = DdiPartParam;

// A part of a model ("submodel"); the draw reads it as it stands.
struct GrSubmodel {
    uint32_t modelId = 0;
    uint32_t partIndex = 0;
    int32_t dynasetId = -1;
    int32_t geosetId = -1;
    int32_t sortOrder = 0;
    float viewDistance = 0;
    uint32_t shaderId = 0;
    uint32_t shaderFlags = 0;
    uint32_t materialId = 0;
    uint32_t materialFlags = 0;
    int32_t frustumId = -1;
    uint32_t color = 0xFFFFFFFF;
    CIGrLightZone* lightZone = nullptr;     // not counted: a copy made when queued
    CIGrLightZone* ownLightZone = nullptr;  // not counted
    GrBound bound = {};
    uint32_t lightSelection = 0;
    TArray<GrPartParam> params{12};
    CIGrDynamic* dynamic = nullptr;
    CIGrGeoset* geoset = nullptr;
    CIGrGeoset* pickGeoset = nullptr;
    CIGrMaterial* material = nullptr;
    uint32_t visible = 1;
};

// The combiner: world transforms onto the combined transforms a model's vertices reference.
struct GrCombiner {
    struct DynamicBound {
        CIGrDynamic* dynamic;
        uint32_t first;  // its part's first entry of m_combinedBound
    };

    TArray<DynamicBound> m_dynasetToBound;
    TArray<GrBound> m_combinedBound;
    uint32_t m_combinedDirty = 0;
    TArray<uint32_t> m_ranges;
    TArray<GrMatrix> m_matrices;
    TArray<GrSphere> m_combinedTransformedBound;
    TArray<uint32_t> m_instructions;
    TArray<uint32_t> m_worldToCombined;
};

// Rebuilds the combiner from the parts' geometries; every matrix starts zeroed and dirty.
void GrCombinerBuild(GrCombiner* combiner, uint32_t partCount, GrSubmodel* parts);
// Runs the combine program and refreshes the bounds of the combined transforms and parts.
void GrCombinerCombine(GrCombiner* combiner, uint32_t partCount, GrSubmodel* parts, uint32_t userData);
// Combines when the matrices changed or dynamic geometry may have moved.
void GrCombinerRefresh(GrCombiner* combiner, uint32_t partCount, GrSubmodel* parts, uint32_t userData);
// Stores the matrix of columns `cols` and flags `flags` as world matrix `index`, checked (see
// GrModelSetTransform).
void IGrCombinerSetTransform(GrCombiner* combiner, uint32_t index, const GrMatrixCols& cols, uint32_t flags,
                             uint32_t userData);
void IGrCombinerSetTransformIdentity(GrCombiner* combiner, uint32_t index);
// The matrix stored for world matrix `index`.
const GrMatrix* IGrCombinerGetWorld(const GrCombiner* combiner, uint32_t index);
// Part `part`'s combined transforms: their count and the first.
const GrMatrix* IGrCombinerGetPartTransforms(const GrCombiner* combiner, uint32_t part, uint32_t* count);
// Keeps the world matrices across a rebuild.
void IGrCombinerSave(const GrCombiner* combiner);
void IGrCombinerRestore(GrCombiner* combiner);

class CIGrModel : public CIGrIdObject {
public:
    CIGrModel();
    ~CIGrModel() override;

    uint32_t m_cachedCount = 0;
    GrCombiner m_combiner;
    uint32_t m_userData = 0;
    CGrFrustum* m_frustum = nullptr;
    CIGrLightZone* m_lightZone = nullptr;
    CIGrLightZone* m_ownLightZone = nullptr;
    uint32_t m_group = 0;
    TArray<GrMatrix> m_texTransforms1{4};
    uint32_t m_renderRefCount = 0;
    TFArray<GrSubmodel> m_submodel;
    TArray<GrMatrix> m_texTransforms0{4};
};

// The model of a handle; null for a null handle, a fatal assertion for another type.
CIGrModel* IGrModelGet(HGrModel model);
// GrModelCreate over objects; one reference held for the caller.
CIGrModel* IGrModelCreate(uint32_t count, CIGrIdObject* const* geometry, CIGrMaterial* const* material,
                          const uint32_t* visible, const uint32_t* colors);
void IGrModelSetGroup(CIGrModel* model, uint32_t group);
void IGrModelSetTransformIdentity(CIGrModel* model, uint32_t index);
// Combines when needed.
void IGrModelCombine(CIGrModel* model, bool always);
// Part `part`'s combined transforms and their count (combined first when dirty).
const GrMatrix* IGrModelGetPartTransforms(CIGrModel* model, uint32_t part, uint32_t* count);
const GrMatrix* IGrModelGetWorldMatrix(CIGrModel* model, uint32_t index);
// The spheres of the combined transforms and their count.
const GrSphere* IGrModelGetCombinedBounds(CIGrModel* model, uint32_t* count);
// The part's dynamic geometry, else its geoset, else its pick geoset.
CIGrIdObject* IGrModelGetPartGeometry(CIGrModel* model, uint32_t part);
const GrMatrix* IGrModelGetTexTransforms0(CIGrModel* model, uint32_t* count);
const GrMatrix* IGrModelGetTexTransforms1(CIGrModel* model, uint32_t* count);
uint32_t IGrModelGetUserData(const CIGrModel* model);

// The device's draw queues a model for the frame: counted, culled per part and sorted into the
// buckets (GR_SORTS of them) by sort order; `groupTriangles` are the device's per-group sums.
void IGrModelRenderQueueAdd(uint32_t deviceId, CIGrModel* model, float* groupTriangles, uint32_t groupMask,
                            uint32_t drawFlags, TArray<GrSubmodel*>* buckets);
// Lets go of every model device `deviceId` queued.
void IGrModelRenderQueueRelease(uint32_t deviceId);

// --- Callback slots 19 and 39 to 43, and the draw's own matrix read ---

uint32_t DdiModelGetUserData(uint32_t modelId);
void DdiModelGetDepthPlanes(uint32_t frustumId, uint32_t modelId, uint32_t part, const float** planes);
void DdiModelGetPartMatrices(uint32_t modelId, uint32_t part, const GrMatrix** matrices);
void DdiModelGetPartMatrices4x4(uint32_t modelId, uint32_t part, uint32_t* count, const float** matrices);
void DdiModelGetTexMatrices2x2(uint32_t modelId, uint32_t count, const int32_t* indices, float* out);
void DdiModelGetTexMatrices4x4(uint32_t modelId, uint32_t count, const int32_t* indices, const uint32_t* full,
                               float* out);
// A part's combined transforms as their 12 floats each, packed, for shader constants.
void DdiModelGetPartMatrices3x4(uint32_t modelId, uint32_t part, uint32_t* count, const float** matrices);

// The light choice the draw makes per lit part (IGrLightSelect); tests put their own in, null
// restores it.
typedef bool (*GrDrawLightSelectProc)(uint32_t deviceId, CIGrLightZone* zone, CIGrLightZone* ownZone,
                                      const GrBound* bound, uint32_t omniAllowed, uint32_t* selection,
                                      GrLightBatch* batch, uint32_t* scratch);
void GrDrawTestSetLightSelect(GrDrawLightSelectProc select);
