// Materials of the graphics core: which textures geometry reads, how each layer combines with the
// ones below, how it blends into the frame and in which sort order it is drawn. Graphics thread
// only.
//
// Interim: the materials come with the graphics core's material work. These keep their layers and
// flags for the interface's tests (GrTestMaterial) and draw nothing.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grtexture.h"

typedef HHandle HGrMaterial;

const uint32_t GR_MATERIAL_KEY = HandleKey("grmt");

// Sort orders; 0 lets the material choose.
const uint32_t GR_SORT_DEFAULT = 0;
const uint32_t GR_SORTS = 17;

// A material of `layerCount` texture layers: `texOp` combines layer i (texture i) with the layers
// below; `texFlags`, `texArray` and `texTransform` per layer may be null (zeros).
HGrMaterial GrMaterialCreate(uint32_t layerCount, const HGrTexture* texture, const uint32_t* texOp,
                             const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                             uint32_t flags, uint32_t sortOrder);

// --- For tests (interim) ---

const uint32_t GR_TEST_MATERIAL_LAYERS = 4;

struct GrTestMaterialInfo {
    uint32_t layerCount;
    HGrTexture texture[GR_TEST_MATERIAL_LAYERS];  // the material's own references
    uint32_t texOp[GR_TEST_MATERIAL_LAYERS];
    uint32_t texFlags[GR_TEST_MATERIAL_LAYERS];
    uint32_t flags;
    uint32_t sortOrder;
};
GrTestMaterialInfo GrTestMaterial(HGrMaterial material);
