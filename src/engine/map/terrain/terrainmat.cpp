// The lit chunk materials of terrainmat.h.
#include "engine/map/terrain/terrainmat.h"

#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grstage.h"
#include "engine/map/terrain/terrainmatdata.h"

namespace {

const uint32_t TEX_OP_MODULATE = 13;
const uint32_t FRAME_REPLACE = 0;
const uint32_t FRAME_ADD = 3;
// Layer flags of tile colours drawn without their light: lit by the vertex colour instead.
const uint32_t UNLIT_LAYER_FLAGS = 0x62;
// Stage inputs of the passes material: the stage's texture, or the vertex colour.
const uint32_t ARG_TEXTURE = 0x3;
const uint32_t ARG_DIFFUSE = 0x30;
const uint32_t PASSES_STAGE_FLAGS = 0x10;
const uint32_t MAX_TEXTURES = 6;
// The bumped reflection needs a texture quality of 3.
const uint32_t BUMPED_QUALITY = 3;

// The pixel programs' constants, in register order.
const char* const LIGHT_CONSTANTS[] = {"lightAmbient", "lightDiffusePlusAmbient"};
// The reflection vertex program's constants, in register order.
const char* const SHINY_CONSTANTS[] = {
    "grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2", "grWorldViewProjT3", "grWorldT0",
    "grWorldT1",         "grWorldT2",         "trnShinyHeight",    "trnShinyStep",      "grZhot",
    "trnShinyStrength",  "grCamera",          "trnShinyScale",     "trnConst0",         "trnNScale",
};

// The lit combination of one kind of chunk: its tile colour textures, then its light map, each on
// its coordinate set; the program and library materials that combine them; the flat normal its
// bumped reflection uses when the terrain names no normal texture.
struct LitTextures {
    uint32_t count;
    uint32_t tileLayers;
    HGrTexture textures[MAX_TEXTURES];  // room for the reflection's textures after them
    int32_t sets[MAX_TEXTURES];
    ETerrainMatBlob program;
    ETerrainMatBlob library;  // then doubled; with the reflection 4 entries on, bumped 8
    uint32_t flatNormal;
};

LitTextures AtlasTextures(const TerrainTexContext* textures, HGrTexture light) {
    HGrTexture atlas = textures->atlas.atlas;
    return {4, 3, {atlas, atlas, atlas, light}, {0, 1, 2, 3}, TERRAIN_PROGRAM_ATLAS, TERRAIN_MAT_ATLAS, 0xFF0000FF};
}

LitTextures BlendedTextures(HGrTexture color, HGrTexture light) {
    return {2, 1, {color, light}, {0, 0}, TERRAIN_PROGRAM_BLENDED, TERRAIN_MAT_BLENDED, 0xFF8080FF};
}

// The textures of the reflection pass: the cube texture, after the normal texture when bumped.
struct Reflection {
    HGrTextureCube cube;
    HGrTexture normal;  // null: not bumped
};

uint32_t Caps() {
    return GrDeviceHasDefault() ? GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) : 0;
}

bool Has(uint32_t caps, uint32_t bits) {
    return (caps & bits) == bits;
}

HGrMaterialProgram Program(ETerrainMatBlob blob, uint32_t kind, uint32_t constantCount, const char* const* constants) {
    const TerrainMatBlob& tokens = TERRAIN_MAT_BLOBS[blob];
    return GrMaterialProgramCreate(kind, tokens.bytes, tokens.data, constantCount, constants);
}

// A program kind's material as far as the device takes it: the first of each kind is validated,
// and a refusal closes it and refuses the kind for good.
HGrMaterial Validated(TerrainTexContext* textures, uint32_t kind, HGrMaterial material) {
    int32_t* state = &textures->programOk[kind];
    if (*state & TERRAIN_PROGRAM_VALIDATED)
        return material;
    if (GrDeviceHasDefault() && GrDeviceValidateMaterial(nullptr, material)) {
        *state = TERRAIN_PROGRAM_VALIDATED;
        return material;
    }
    HandleClose(material);
    *state = 0;
    return nullptr;
}

// The lit combination as a program material; with a cube texture its reflection as a second pass.
HGrMaterial ProgramMaterial(const TerrainTexContext* textures, const LitTextures& lit, const Reflection& reflection) {
    const bool shiny = reflection.cube != nullptr;
    const bool bumped = reflection.normal != nullptr;
    const uint32_t passes = shiny ? 2 : 1;
    const HGrMaterialProgram pixel[2] = {
        Program(lit.program, GR_MATERIAL_PROGRAM_PIXEL, 2, LIGHT_CONSTANTS),
        shiny ? Program(bumped ? TERRAIN_PROGRAM_BUMPY_PIXEL : TERRAIN_PROGRAM_SHINY_PIXEL, GR_MATERIAL_PROGRAM_PIXEL,
                        0, nullptr)
              : nullptr};
    const HGrMaterialProgram vertex[2] = {
        nullptr, shiny ? Program(bumped ? TERRAIN_PROGRAM_BUMPY_VERTEX : TERRAIN_PROGRAM_SHINY_VERTEX,
                                 GR_MATERIAL_PROGRAM_VERTEX, 15, SHINY_CONSTANTS)
                       : nullptr};
    HGrTexture list[MAX_TEXTURES + 4];
    uint32_t flags[MAX_TEXTURES + 4] = {};
    int32_t sets[MAX_TEXTURES + 4] = {};
    for (uint32_t i = 0; i < lit.count; ++i) {
        list[i] = lit.textures[i];
        sets[i] = lit.sets[i];
        flags[i] = i < lit.tileLayers ? TerrainTexTileLayerFlags(textures) : 0;
    }
    // The bumped pixel program reads the normal texture in stage 0 and the cube texture in stage 3.
    uint32_t count = lit.count;
    if (bumped) {
        for (uint32_t stage = 0; stage < 3; ++stage)
            list[count++] = reflection.normal;
    }
    list[count++] = reflection.cube;
    for (uint32_t i = lit.count; i < count; ++i)
        sets[i] = int32_t(i - lit.count);
    const uint32_t counts[2] = {lit.count, count - lit.count};
    const uint32_t frameBlend[2] = {FRAME_REPLACE, FRAME_ADD};
    HGrMaterial material = GrMaterialCreateFromProgram(passes, pixel, shiny ? vertex : nullptr, counts, list, flags,
                                                       sets, nullptr, frameBlend, 0, GR_SORT_DEFAULT);
    for (uint32_t pass = 0; pass < passes; ++pass) {
        HandleCloseSafe(pixel[pass]);
        HandleCloseSafe(vertex[pass]);
    }
    return material;
}

// The lit combination as compiled material data; with a cube texture its reflection as a second pass.
HGrMaterial LibraryMaterial(const TerrainTexContext* textures, const LitTextures& lit, const Reflection& reflection) {
    const uint32_t reflect = reflection.normal ? 8 : reflection.cube ? 4 : 0;
    const TerrainMatBlob& data = TERRAIN_MAT_BLOBS[lit.library + (textures->modulate2x ? 1 : 0) + reflect];
    HGrTexture list[MAX_TEXTURES];
    uint32_t count = 0;
    for (; count < lit.count; ++count)
        list[count] = lit.textures[count];
    if (reflection.normal)
        list[count++] = reflection.normal;
    if (reflection.cube)
        list[count++] = reflection.cube;
    return GrMaterialCreateFromData(data.bytes, data.data, count, list, 0, nullptr, 0);
}

// The atlas layers with the vertex colour, without the light map, in one pass of four stages.
HGrMaterial AtlasPasses(const TerrainTexContext* textures) {
    HGrTexture atlas = textures->atlas.atlas;
    const uint32_t bufferOp = FRAME_REPLACE, stages = 4;
    const uint32_t argMask[4] = {ARG_TEXTURE, ARG_TEXTURE, ARG_TEXTURE, ARG_DIFFUSE};
    const HGrTexture list[4] = {atlas, atlas, atlas, nullptr};
    const uint32_t ops[4] = {GR_TEXOP_LOAD, TERRAIN_TEXOP_BLEND_ALPHA, TERRAIN_TEXOP_BLEND_ALPHA, TEX_OP_MODULATE};
    const uint32_t flags[4] = {PASSES_STAGE_FLAGS, PASSES_STAGE_FLAGS, PASSES_STAGE_FLAGS, PASSES_STAGE_FLAGS};
    const int32_t sets[4] = {0, 1, 2, -1};
    return GrMaterialCreateFromPasses(1, &bufferOp, &stages, stages, argMask, list, ops, ops, flags, sets, nullptr, 0,
                                      GR_SORT_DEFAULT);
}

// The tile colours without light: the atlas layers, or the colour image.
HGrMaterial UnlitLayers(const TerrainTexContext* textures, const LitTextures& lit) {
    const uint32_t ops[3] = {GR_TEXOP_LOAD, TERRAIN_TEXOP_BLEND_ALPHA, TERRAIN_TEXOP_BLEND_ALPHA};
    const uint32_t flag = TerrainTexTileLayerFlags(textures) | UNLIT_LAYER_FLAGS;
    const uint32_t flags[3] = {flag, flag, flag};
    return GrMaterialCreate(lit.tileLayers, lit.textures, ops, flags, lit.sets, nullptr, 0, GR_SORT_DEFAULT);
}

// The lit combination with its reflection as the device's path makes it, if the device takes it.
HGrMaterial ReflectionMaterial(const TerrainTexContext* textures, const LitTextures& lit,
                               const Reflection& reflection) {
    HGrMaterial material = Caps() & TERRAIN_CAPS_PROGRAMS ? ProgramMaterial(textures, lit, reflection)
                                                          : LibraryMaterial(textures, lit, reflection);
    if (GrDeviceValidateMaterial(nullptr, material))
        return material;
    HandleClose(material);
    return nullptr;
}

// The reflection material, bumped from texture quality 3 on, or null where the device cannot
// draw it. Without a normal texture of its own the terrain keeps the first flat one it makes.
HGrMaterial ShinyMaterial(TerrainTexContext* textures, const LitTextures& lit, HGrTextureCube cube) {
    if (!cube || !Has(Caps(), TERRAIN_CAPS_VERTEX_SHADERS | TERRAIN_CAPS_PIXEL_SHADERS))
        return nullptr;
    if (textures->texQuality >= BUMPED_QUALITY) {
        if (!textures->shinyTexture)
            textures->shinyTexture = GrTextureCreateSolid(lit.flatNormal);
        if (HGrMaterial material = ReflectionMaterial(textures, lit, {cube, textures->shinyTexture}))
            return material;
    }
    return ReflectionMaterial(textures, lit, {cube, nullptr});
}

}  // namespace

HGrMaterial TerrainMatAtlas(TerrainTexContext* textures, HGrTexture light) {
    const uint32_t caps = Caps();
    const LitTextures lit = AtlasTextures(textures, light);
    if (!(caps & TERRAIN_CAPS_PROGRAMS))
        return LibraryMaterial(textures, lit, {});
    if (textures->programOk[TERRAIN_PROGRAM_ATLAS_KIND] &&
        Has(caps, TERRAIN_CAPS_PIXEL_SHADERS | TERRAIN_CAPS_VERTEX_CONSTANTS)) {
        if (HGrMaterial material = Validated(textures, TERRAIN_PROGRAM_ATLAS_KIND, ProgramMaterial(textures, lit, {})))
            return material;
    }
    if (textures->programOk[TERRAIN_PASSES_ATLAS_KIND]) {
        if (HGrMaterial material = Validated(textures, TERRAIN_PASSES_ATLAS_KIND, AtlasPasses(textures)))
            return material;
    }
    return UnlitLayers(textures, lit);
}

HGrMaterial TerrainMatBlended(TerrainTexContext* textures, HGrTexture color, HGrTexture light) {
    const uint32_t caps = Caps();
    const LitTextures lit = BlendedTextures(color, light);
    if (!(caps & TERRAIN_CAPS_PROGRAMS))
        return LibraryMaterial(textures, lit, {});
    if (textures->programOk[TERRAIN_PROGRAM_BLENDED_KIND] &&
        Has(caps, TERRAIN_CAPS_PIXEL_SHADERS | TERRAIN_CAPS_VERTEX_CONSTANTS)) {
        if (HGrMaterial material =
                Validated(textures, TERRAIN_PROGRAM_BLENDED_KIND, ProgramMaterial(textures, lit, {})))
            return material;
    }
    return UnlitLayers(textures, lit);
}

HGrMaterial TerrainMatAtlasShiny(TerrainTexContext* textures, HGrTexture light, HGrTextureCube cube) {
    if (HGrMaterial material = ShinyMaterial(textures, AtlasTextures(textures, light), cube))
        return material;
    return TerrainMatAtlas(textures, light);
}

HGrMaterial TerrainMatBlendedShiny(TerrainTexContext* textures, HGrTexture color, HGrTexture light,
                                   HGrTextureCube cube) {
    if (HGrMaterial material = ShinyMaterial(textures, BlendedTextures(color, light), cube))
        return material;
    return TerrainMatBlended(textures, color, light);
}
