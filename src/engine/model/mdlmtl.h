// Model materials: the material table (one graphics material per material of a geometry record,
// for one effect key, set of blit textures and build flags), shared by the instances that ask for
// the same through a cache on the record and kept 10 seconds of model time after its last
// release; the effect key of an instance; blit textures, material parameters, draw modes and the
// material mode; and the recipes that turn one material record into a graphics material. The
// build, the interface and the animation call it. Models' thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "engine/gr/grmaterial.h"
#include "engine/model/amet/amet.h"
#include "engine/model/mdlinst.h"

// The most layers (shaders) of a material.
const uint32_t MDL_MAX_MTL_SHADERS = 16;

// Keys of the draw modes' tables; other keys are effect key values.
const uint32_t MDL_MTL_KEY_MIP_VIEW = 0xFFFFFFFFu;
const uint32_t MDL_MTL_KEY_FLAT = 0xFFFFFFFEu;
const uint32_t MDL_MTL_KEY_TRANSLUCENT = 1;
const uint32_t MDL_MTL_KEY_EFFECT2 = 2;

// Result flags a table adds to an instance's state word.
const uint32_t MDL_MTL_RESULT_GLOW = 0x1000;
const uint32_t MDL_MTL_RESULT_PROJECTED = 0x800;
const uint32_t MDL_MTL_RESULT_TRANSLUCENT = 0x20000000;
const uint32_t MDL_MTL_RESULT_FLAGS = MDL_MTL_RESULT_GLOW | MDL_MTL_RESULT_PROJECTED | MDL_MTL_RESULT_TRANSLUCENT;

struct MdlMtlTable {
    TLink<MdlMtlTable> cacheLink;
    TLink<MdlMtlTable> idleLink;
    uint32_t key = 0;
    HGrTexture blitTexs[MODEL_NUM_TEX_BLITIDS] = {};  // for comparison only: no reference held
    uint32_t buildFlags = 0;
    uint32_t resultFlags = 0;
    uint32_t mtlCount = 0;
    HGrMaterial* mtls = nullptr;  // layered materials first, then binary ones
    uint32_t* firstConst = nullptr;
    uint32_t* endConst = nullptr;
    const AmetMtlEffect** effects = nullptr;
    const AmetHeader* effectData = nullptr;
    uint32_t* constants = nullptr;   // constant record numbers the animation evaluates
    uint32_t constantCount = 0;
    uint32_t refCount = 1;
    uint32_t releaseTime = 0;
};

// The layers of a layered material being made.
using MdlMtlLayers = AmetLayers;

// --- Tables ---

// Makes `*slot` hold a table of `geom` for these inputs, reusing a cached one when it can; gives
// back the table the slot held; moves the result flags of the old table off and those of the
// new one onto `*state`.
void MdlMtlTableBuild(CMdlGeom* geom, uint32_t key, const HGrTexture* blitTexs, uint32_t texAnimCount,
                      MdlMtlTable** slot, uint32_t* state);
// Gives one reference back; a table nobody holds waits as idle.
void MdlMtlTableRelease(CMdlGeom* geom, MdlMtlTable* table);
// Ages the idle tables by `elapsed` model time; the model tick calls it every frame.
void MdlMtlTableTick(int32_t elapsed);
// Destroys every idle table, respectively the idle tables of one record (which its end calls).
void MdlMtlTableFlushIdle();
void MdlMtlTableDestroyAll(CMdlGeom* geom);
// For tests: how many tables are idle.
uint32_t MdlMtlTableTestIdleCount();

// The effect key value of an instance (its four effect slots read as a little-endian word).
uint32_t MdlEffectKeyValue(const CMdlInstance* instance);

// --- Instance operations ---

// Adds or removes effect `id` (at most 255) and rebuilds the materials; nothing while not built.
void MdlEffectAdd(CMdlInstance* instance, uint32_t id);
void MdlEffectRemove(CMdlInstance* instance, uint32_t id);
// Sets blit texture `slot` (below 6; null empties it) and rebuilds both tables.
void MdlSetBlitTexture(CMdlInstance* instance, uint32_t slot, HGrTexture texture);
// Stores material parameter vector `index` (0..3).
void MdlSetMaterialParam(CMdlInstance* instance, uint32_t index, const float value[4]);
// Colours the mesh and cloth parts by parameter vector 0.
void MdlApplyMaterialColor(CMdlInstance* instance);
// Draw mode 0 (materials), 1 (mip levels) or 2 (flat, coloured by part count); false for others.
bool MdlSetDrawMode(CMdlInstance* instance, uint32_t mode);
// Gives the mesh and cloth parts the materials of the table the instance draws with now.
void MdlApplyMtlTable(CMdlInstance* instance);
// Whether the instance's mesh materials can draw (always while plain materials are asked for).
bool MdlMaterialsReady(const CMdlInstance* instance);
// Builds both tables of a built instance (the normal table into the state word).
void MdlMtlBuildTables(CMdlInstance* instance);
// Sets shader constant `constant` (GrMaterialConstGet) of one part of a render model.
void MdlSetPartConstant(HGrModel model, uint32_t part, uint32_t constant, const float value[4]);
// Sets the fixed effect constants on the render model's parts.
void ModelEffectApplyConstants(CMdlInstance* instance, const MdlMtlTable* table);

// The plain-materials counter and the material mode.
int32_t MdlGetPlainMaterials();
uint32_t MdlGetMaterialMode();

// --- Recipes ---

// What every recipe of one table build knows.
struct MdlMtlBuild {
    CMdlGeom* geom;
    uint32_t key;
    const HGrTexture* blitTexs;
    uint32_t texAnimCount;
    uint32_t buildFlags;
    uint32_t resultFlags;
    ModelEffectTable* effects;
};

// The texture of a shader by the pick rule: the placeholder beyond the paths, the instance's blit
// texture of its slot, else the record's base texture.
HGrTexture MdlTexPick(uint32_t ref, uint32_t type, const CMdlGeom* geom, const HGrTexture* blitTexs);

// Layered material `index` (first shader `first`) by the recipe of the build's key; a material
// that cannot be made is the error material.
HGrMaterial MdlLayeredMtlMake(MdlMtlBuild* build, uint32_t index, uint32_t first);
// Binary material `index` (first texture record `firstTex`, first UV record `firstUv`); `*effect`
// receives the effect entry used, or null.
HGrMaterial MdlBinaryMtlMake(MdlMtlBuild* build, uint32_t index, uint32_t firstTex, uint32_t firstUv,
                             const AmetMtlEffect** effect);

// The creators; each returns a material or null.
HGrMaterial MdlMtlCreateLayers(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort);
HGrMaterial MdlMtlCreateSinglePass(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort);
HGrMaterial MdlMtlCreateOp3(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort);
HGrMaterial MdlMtlCreateShader(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort,
                               const AmetLayeredEffect* effect, uint32_t translucent);
HGrMaterial MdlMtlCreateShaderPasses(const MdlMtlLayers& layers, uint32_t mtlFlags, uint32_t sort,
                                     const AmetLayeredEffect* effect, uint32_t translucent);
// A material of the AMAT file `name`, resolved against the folder of `basePath` when given.
HGrMaterial MdlMtlCreateFromFile(const wchar_t* basePath, const wchar_t* name, uint32_t texCount,
                                 const HGrTexture* textures, uint32_t transformCount, const uint32_t* transforms,
                                 uint32_t flags);
// 15 for sort order 11 or a first operation of 1, 2, 7 or 8; else 11.
uint32_t MdlMtlSortOrder(uint32_t sort, uint32_t firstOp);
