// Materials: how geometry is coloured — which textures it reads, how each stage combines texture,
// vertex colour and the previous result, whether it blends into the frame, and in which sort order
// its draws are queued. The front end builds, shares and describes materials; the back end asks for
// the descriptions through its callbacks. Materials come from texture layers, explicit passes,
// material programs, compiled material data and "AMAT" material files. Every part is interned:
// a material, texture set (collage), shader or program equal to a live one is that one.
// Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtexture.h"

typedef HHandle HGrMaterial;
typedef HHandle HGrMaterialProgram;

const uint32_t GR_MATERIAL_KEY = HandleKey("grmt");
const uint32_t GR_MATERIAL_PROGRAM_KEY = HandleKey("grmp");

// Sort orders; 0 lets the material choose.
const uint32_t GR_SORT_DEFAULT = 0;
const uint32_t GR_SORTS = 17;

// Creation flags (bits by number).
const uint32_t GR_MATERIAL_WAIT_TEXTURES = 1u << 1;  // ready only once every texture is
const uint32_t GR_MATERIAL_DISABLE_CULLING = 1u << 7;
// Creation flags that materials of compiled material data (data and files) cannot honour.
const uint32_t GR_MATERIAL_COMPILED_INVALID_FLAGS =
    (1u << 3) | (1u << 4) | (1u << 10) | (1u << 15) | (1u << 16) | (1u << 20) | (1u << 21) | (1u << 22);

// Material program kinds.
const uint32_t GR_MATERIAL_PROGRAM_PIXEL = 0;
const uint32_t GR_MATERIAL_PROGRAM_VERTEX = 1;

// A material of `layerCount` texture layers: `texOp` combines layer i (texture i) with the layers
// below, `texFlags`, `texArray` (texture-coordinate set) and `texTransform` per layer may be null
// (zeros). A layer of operation 0 hides the layers below it, which are dropped.
HGrMaterial GrMaterialCreate(uint32_t layerCount, const HGrTexture* texture, const uint32_t* texOp,
                             const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                             uint32_t flags, uint32_t sortOrder);
// A material of explicit passes: `stageCount[p]` stages per pass (`stageTotalCount` in all), each
// with its argument mask, texture (null: none), colour and alpha operations and optional flags,
// coordinate set and transform; `bufferOp[p]` blends pass p into the frame.
HGrMaterial GrMaterialCreateFromPasses(uint32_t passCount, const uint32_t* bufferOp, const uint32_t* stageCount,
                                       uint32_t stageTotalCount, const uint32_t* argMask, const HGrTexture* texture,
                                       const uint32_t* texColorOp, const uint32_t* texAlphaOp, const uint32_t* texFlags,
                                       const int32_t* texArray, const int32_t* texTransform, uint32_t flags,
                                       uint32_t sortOrder);
// A material of material programs: pass p runs `pixelProgram[p]` (and `vertexProgram[p]` when
// given) over its `textureCount[p]` textures, blending by `frameBlend[p]`.
HGrMaterial GrMaterialCreateFromProgram(uint32_t passCount, const HGrMaterialProgram* pixelProgram,
                                        const HGrMaterialProgram* vertexProgram, const uint32_t* textureCount,
                                        const HGrTexture* texture, const uint32_t* texFlags, const int32_t* texArray,
                                        const int32_t* texTransform, const uint32_t* frameBlend, uint32_t flags,
                                        uint32_t sortOrder);
// A material of compiled material data held in memory (embedded in another file); resolved at once.
HGrMaterial GrMaterialCreateFromData(uint32_t bytes, const void* data, uint32_t textureCount, const HGrTexture* texture,
                                     uint32_t texTransformCount, const uint32_t* texTransform, uint32_t flags);
// A material of the material file `filename` (a path or an archive file-id name), read in the
// background and shared by every material of that file. A missing or bad file leaves the material
// invalid (never drawn) and is logged.
HGrMaterial GrMaterialCreateFromFile(const wchar_t* filename, uint32_t textureCount, const HGrTexture* texture,
                                     uint32_t texTransformCount, const uint32_t* texTransform, uint32_t flags);
// Whether the material can be drawn now (valid; with GR_MATERIAL_WAIT_TEXTURES also every texture
// loaded and without queued changes).
bool GrMaterialIsReady(HGrMaterial material);
// A precompiled pixel or vertex program of `size` bytes with `constantCount` named constants.
HGrMaterialProgram GrMaterialProgramCreate(uint32_t kind, uint32_t size, const void* data, uint32_t constantCount,
                                           const char* const* constants);
