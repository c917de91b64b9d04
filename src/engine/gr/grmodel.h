// Graphics models: the unit the graphics core draws, a list of parts, each one geometry with one
// material, a colour and a visible flag, placed by world transforms. The interface, fonts and the
// rest of the engine build models and hand them to GrDeviceDraw. Graphics thread only.
//
// Interim: the models come with the graphics core's model work. These keep what they were made of
// and what was set on them for the interface's tests (GrTestModel) and draw nothing.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"

typedef HHandle HGrModel;
typedef HHandle HGrGeometry;  // a geoset (access key 'grgm')

const uint32_t GR_MODEL_KEY = HandleKey("grmd");

// A model of `count` parts, part i drawing `geometry[i]` with `material[i]`; `visible` and `colors`
// (ARGB) may be null (visible, white).
HGrModel GrModelCreate(uint32_t count, const HGrGeometry* geometry, const HGrMaterial* material,
                       const uint32_t* visible, const uint32_t* colors);
// The alpha byte of every part; visibility of every part.
void GrModelSetAlpha(HGrModel model, uint8_t alpha);
void GrModelSetVisible(HGrModel model, uint32_t visible);
// Stores the current world matrix (transform slot 2) as world matrix `index`.
void GrModelSetTransform(HGrModel model, uint32_t index);
void GrModelSetGroup(HGrModel model, uint32_t group);
void GrModelSetUserData(HGrModel model, uint32_t userData);
// Gives each model the current view snapshot to be culled and drawn with.
void GrModelsSetFrustum(uint32_t count, const HGrModel* models);
// The frame toolkit's drawing cache holds, respectively lets go of, each model.
void GrModelsCache(uint32_t count, const HGrModel* models);
void GrModelsUncache(uint32_t count, const HGrModel* models);

// --- For tests (interim) ---

struct GrTestModelInfo {
    uint32_t partCount;
    HGrGeometry geometry;  // of part 0, the model's own reference
    HGrMaterial material;  // of part 0, the model's own reference
    uint32_t alpha;
    uint32_t visible;
    uint32_t group;
    uint32_t userData;
    uint32_t transformSet;  // GrModelSetTransform calls
    uint32_t frustumSet;    // GrModelsSetFrustum calls naming it
    int32_t cachedCount;
    const wchar_t* text;    // the text of a font's model, else empty
    float textPos[3];
    uint32_t textColor;
    uint32_t textFlags;
    float textHeight;
    uint32_t id;            // one per model object
};
GrTestModelInfo GrTestModel(HGrModel model);
// The number of model objects alive.
uint32_t GrTestModelCount();
