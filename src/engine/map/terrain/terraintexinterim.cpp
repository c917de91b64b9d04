// Interim chunk material of terraintexinterim.h.
#include "engine/map/terrain/terraintexinterim.h"

#include "engine/gr/grimage.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/terraintexlight.h"

namespace {

// Finishes a chunk's texture task: the light image held by the texture context becomes the chunk's
// texture, then the chunk gets an unlit material. CHUNK_FLAG_HI_DETAIL chooses between three atlas
// layers and one colour layer. The light phase must have completed first, because its image is
// consumed here.
const uint32_t WHITE = 0xFFFFFFFF;
const uint32_t TEX_OP_REPLACE = 0;
const uint32_t TEX_OP_ALPHA_BLEND = 7;
const uint32_t UNLIT_LAYER_FLAGS = 0x62;
const uint32_t CHUNK_IMAGE_TEXELS = 1024;
const uint32_t COLOR_TEXTURE_FLAGS = GR_TEXTURE_TRANSFER_OWNERSHIP | 0x10;

// Three layers of the atlas, each with its own coordinate set, laid by their alpha.
HGrMaterial AtlasMaterial(const TerrainTexContext* textures) {
    const HGrTexture layers[3] = {textures->atlas.atlas, textures->atlas.atlas, textures->atlas.atlas};
    const uint32_t ops[3] = {TEX_OP_REPLACE, TEX_OP_ALPHA_BLEND, TEX_OP_ALPHA_BLEND};
    const uint32_t flags = TerrainTexTileLayerFlags(textures) | UNLIT_LAYER_FLAGS;
    const uint32_t layerFlags[3] = {flags, flags, flags};
    const int32_t sets[3] = {0, 1, 2};
    return GrMaterialCreate(3, layers, ops, layerFlags, sets, nullptr, 0, 0);
}

HGrTexture ColorTexture(TerrainTexContext* textures, const TerrainChunk* chunk) {
    // Without a colour image the chunk still gets a one-layer material, over plain white.
    if (!textures->m_loResBuffer)
        return GrTextureCreateSolid(WHITE);
    // The side halves with each texture level: 1024 at level 0, 256 at level 2.
    const uint32_t side = CHUNK_IMAGE_TEXELS >> uint32_t(chunk->texLevel);
    HGrTexture color = GrTextureCreate(textures->m_loResBuffer, GR_FORMAT_DXT1, {side, side},
                                       GrImageCalcLevelCount({side, side}), COLOR_TEXTURE_FLAGS);
    // The texture owns the image from here on; a pointer left behind would be freed again by
    // TerrainTexAbandon.
    textures->m_loResBuffer = nullptr;
    return color;
}

}  // namespace

bool TerrainTexFinishInterim(TerrainTexContext* textures, TerrainChunk* chunk, int32_t* budget) {
    (void)budget;
    HGrTexture light = TerrainTexTakeLightTexture(textures, uint32_t(chunk->texLevel));
    ChunkSetTexture(chunk, light);
    HandleCloseSafe(light);
    if (chunk->FlagTest(CHUNK_FLAG_HI_DETAIL)) {
        HGrMaterial material = AtlasMaterial(textures);
        ChunkSetMaterial(chunk, material);
        HandleCloseSafe(material);
        return true;
    }
    // Only this branch consumes m_loResBuffer; the high-detail branch leaves it untouched.
    HGrTexture color = ColorTexture(textures, chunk);
    const uint32_t op = TEX_OP_REPLACE, flags = TerrainTexTileLayerFlags(textures) | UNLIT_LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &color, &op, &flags, nullptr, nullptr, 0, 0);
    ChunkSetMaterial(chunk, material);
    HandleCloseSafe(material);
    HandleCloseSafe(color);
    return true;
}
