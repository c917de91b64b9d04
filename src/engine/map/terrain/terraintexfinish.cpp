// The finishing phase of terraintexfinish.h.
#include "engine/map/terrain/terraintexfinish.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grstage.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "engine/map/terrain/terrainlighting.h"
#include "engine/map/terrain/terrainmat.h"
#include "engine/map/terrain/terraintexlight.h"
#include "engine/map/terrain/terrainupdate.h"

#include <algorithm>

namespace {

// Turns the images left by a chunk's earlier texture phases into textures, builds a material for
// the display mode and puts both on the chunk. High-detail chunks take their tile colours from the
// shared atlas; blended ones bring their own colour image. Both paths pay before they touch the
// context, so after a false return the images are still there for the next try. Both end in
// Install, which closes the local handles.
const uint32_t TEX_OP_ADD = 3;
// The overlay's layer: clamped, placed by the model's first texture transform.
const uint32_t OVERLAY_LAYER_FLAGS = 0x980;
const int32_t FINISH_BLENDED_COSTS[4] = {1300, 900, 90, 50};
const uint32_t CHUNK_IMAGE_TEXELS = 1024;
const uint32_t COLOR_TEXTURE_FLAGS = GR_TEXTURE_TRANSFER_OWNERSHIP | 0x10;
const uint32_t WHITE = 0xFFFFFFFF;

// The map's reflection at the chunk's highest point when its ground shines there; else null.
HGrTextureCube ShinyCube(const TerrainTexContext* textures, const TerrainChunk* chunk) {
    if (!TerrainTexChunkShines(textures, chunk) || !MapGetCurrent())
        return nullptr;
    return MapGetCubeMap({chunk->origin[0], chunk->origin[1], chunk->greatestHeight});
}

// The first tile layer is loaded, further ones are blended over it by alpha, and the overlay is
// added last. The arrays have four places, so tileLayers may be 3 at most. An overlay texture must
// be set before chunks are finished in this mode.
HGrMaterial OverlayMaterial(const TerrainTexContext* textures, uint32_t tileLayers, const HGrTexture* tiles,
                            const int32_t* tileSets, int32_t overlaySet) {
    ASSERT_MSG(textures->m_overlayTexture, "m_overlayTexture");
    HGrTexture list[4];
    uint32_t ops[4], flags[4];
    int32_t sets[4], transforms[4];
    for (uint32_t i = 0; i < tileLayers; ++i) {
        list[i] = tiles[i];
        ops[i] = i ? TERRAIN_TEXOP_BLEND_ALPHA : GR_TEXOP_LOAD;
        flags[i] = TerrainTexTileLayerFlags(textures);
        sets[i] = tileSets[i];
        transforms[i] = -1;
    }
    list[tileLayers] = textures->m_overlayTexture;
    ops[tileLayers] = TEX_OP_ADD;
    flags[tileLayers] = OVERLAY_LAYER_FLAGS;
    sets[tileLayers] = overlaySet;
    transforms[tileLayers] = 0;
    return GrMaterialCreate(tileLayers + 1, list, ops, flags, sets, transforms, 0, GR_SORT_DEFAULT);
}

// Uses up both handles: they are closed once the chunk has received them, so the caller must not
// touch them afterwards.
void Install(TerrainChunk* chunk, HGrTexture light, HGrMaterial material) {
    ChunkSetTexture(chunk, light);
    ChunkSetMaterial(chunk, material);
    HandleCloseSafe(light);
    HandleCloseSafe(material);
}

}  // namespace

bool TerrainTexChunkShines(const TerrainTexContext* textures, const TerrainChunk* chunk) {
    // The chunk's height is negated for the comparison, and equality still shines. With a shiny
    // height of 100, a greatest height of -150 fails since 100 < 150, while -100 passes.
    return textures->shinyStrength != 0 && !(textures->shinyHeight < -chunk->greatestHeight);
}

bool TerrainTexFinishAtlas(TerrainTexContext* textures, TerrainTask* task, TerrainChunk* chunk, int32_t* budget) {
    ASSERT_MSG(task, "task");
    ASSERT_MSG(chunk->texLevel == 0, "level == 0");
    if (!TerrainBudgetPay(budget, TEX_COST_FINISH_ATLAS))
        return false;
    // Taken in either display mode, because the chunk gets its light texture even when the overlay
    // material has no light layer.
    HGrTexture light = TerrainTexTakeLightTexture(textures, 0);
    HGrMaterial material = nullptr;
    switch (textures->m_displayMode) {
    case TERRAIN_DISPLAY_NORMAL: {
        HGrTextureCube cube = ShinyCube(textures, chunk);
        material = cube ? TerrainMatAtlasShiny(textures, light, cube) : TerrainMatAtlas(textures, light);
        break;
    }
    case TERRAIN_DISPLAY_OVERLAY: {
        // One atlas fills three layers, each read through its own coordinate set, and the overlay
        // uses the fourth. This matches the four sets in a high-detail chunk's vertices.
        const HGrTexture atlas[3] = {textures->atlas.atlas, textures->atlas.atlas, textures->atlas.atlas};
        const int32_t sets[3] = {0, 1, 2};
        material = OverlayMaterial(textures, 3, atlas, sets, 3);
        break;
    }
    default:
        ASSERT_NO_SWITCH_CASE("No valid case for switch variable 'm_displayMode'");
    }
    Install(chunk, light, material);
    return true;
}

bool TerrainTexFinishBlended(TerrainTexContext* textures, TerrainTask* task, TerrainChunk* chunk, int32_t* budget) {
    ASSERT_MSG(task, "task");
    ASSERT_MSG(chunk->texLevel >= 0 && chunk->texLevel < 4, "level < 4");
    const uint32_t level = uint32_t(chunk->texLevel);
    // The table's 1300 for level 0 is cut to 1000 here; the other levels cost 900, 90 and 50 as
    // listed.
    if (!TerrainBudgetPay(budget, std::min(1000, FINISH_BLENDED_COSTS[level])))
        return false;
    // Each level halves the side: 1024, 512, 256, 128. It must match the size of the image made by
    // the blend phase.
    const uint32_t side = CHUNK_IMAGE_TEXELS >> level;
    HGrTexture color = textures->m_loResBuffer
                           ? GrTextureCreate(textures->m_loResBuffer, GR_FORMAT_DXT1, {side, side},
                                             GrImageCalcLevelCount({side, side}), COLOR_TEXTURE_FLAGS)
                           : GrTextureCreateSolid(WHITE);
    // The texture owns the image from here on, so the context has to forget it; otherwise
    // TerrainTexFree would free it a second time.
    textures->m_loResBuffer = nullptr;
    HGrTexture light = TerrainTexTakeLightTexture(textures, level);
    HGrMaterial material = nullptr;
    switch (textures->m_displayMode) {
    case TERRAIN_DISPLAY_NORMAL: {
        HGrTextureCube cube = ShinyCube(textures, chunk);
        material =
            cube ? TerrainMatBlendedShiny(textures, color, light, cube) : TerrainMatBlended(textures, color, light);
        break;
    }
    case TERRAIN_DISPLAY_OVERLAY: {
        const int32_t set = 0;
        // A base chunk's vertices carry a single coordinate set, so colour and overlay share set
        // 0.
        material = OverlayMaterial(textures, 1, &color, &set, 0);
        break;
    }
    default:
        ASSERT_NO_SWITCH_CASE("No valid case for switch variable 'm_displayMode'");
    }
    // Install does not take the colour texture, so it is closed here, after the material has been
    // made from it.
    HandleClose(color);
    Install(chunk, light, material);
    return true;
}
