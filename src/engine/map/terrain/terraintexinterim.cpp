// Interim chunk material of terraintexinterim.h.
#include "engine/map/terrain/terraintexinterim.h"

#include "engine/gr/grsolid.h"
#include "engine/map/terrain/terraintexlight.h"

namespace {

const uint32_t WHITE = 0xFFFFFFFF;
const uint32_t TEX_OP_REPLACE = 0;
// The tile colour layer of a chunk material drawn without light.
const uint32_t TILE_LAYER_FLAGS = 0x180 | 0x62;

}  // namespace

bool TerrainTexBlendInterim(TerrainTask* task) {
    task->phase = 5;
    return true;
}

bool TerrainTexFinishInterim(TerrainTexContext* textures, TerrainChunk* chunk, int32_t* budget) {
    (void)budget;
    HGrTexture light = TerrainTexTakeLightTexture(textures, uint32_t(chunk->texLevel));
    ChunkSetTexture(chunk, light);
    HandleCloseSafe(light);
    HGrTexture white = GrTextureCreateSolid(WHITE);
    const uint32_t op = TEX_OP_REPLACE, flags = TILE_LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &white, &op, &flags, nullptr, nullptr, 0, 0);
    ChunkSetMaterial(chunk, material);
    HandleCloseSafe(material);
    HandleCloseSafe(white);
    return true;
}
