// The tile atlas of tileatlas.h.
#include "engine/map/terrain/tileatlas.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grimage.h"

#include <cstring>

namespace {

// Lays the atlas out as a grid of equal slots whose sides are powers of two and hands the slots
// out in reading order through a cursor kept in the atlas. Setting up creates the texture and
// spends the first slot on the blank tile; each added tile then takes the next slot and remembers
// its corner. The coordinate lookup combines that corner with the quadrant offsets computed at
// setup, so a tile must have been added before its layers are looked up. Slots are not given back
// one by one; setting up again starts over.
const uint32_t ATLAS_LEVELS = 6;
const uint32_t ATLAS_FLAGS = 848;
const uint8_t BLANK_BLOCK[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0};
// Half of the 17 texels that the piece size gives up, so the margin is equal on both sides of a
// quadrant and filtering does not reach into its neighbour.
const float QUADRANT_INSET = 8.5f;

// The smallest b with 2^b >= v: 0 and 1 give 0, 21 gives 5, 64 gives 6.
uint32_t Log2Ceil(uint32_t v) {
    uint32_t b = 0;
    while ((1u << b) < v)
        ++b;
    return b;
}

// The cursor is checked before it moves, so it may come to rest one row past the end once the last
// slot is used; only the next call asserts. The integer slot and its texture coordinate must move
// together, since copying uses one and sampling the other.
void AdvanceSlot(TileAtlas* atlas) {
    ASSERT_MSG(atlas->m_advTilePos[0] < atlas->m_tileDims[0], "m_advTilePos.x < m_tileDims.x");
    ASSERT_MSG(atlas->m_advTilePos[1] < atlas->m_tileDims[1], "m_advTilePos.y < m_tileDims.y");
    ++atlas->m_advTilePos[0];
    atlas->slotU += atlas->stepU;
    if (atlas->m_advTilePos[0] == atlas->m_tileDims[0]) {
        atlas->m_advTilePos[0] = 0;
        atlas->slotU = 0;
        ++atlas->m_advTilePos[1];
        atlas->slotV += atlas->stepV;
    }
}

void FillBlank(TileAtlas* atlas) {
    ImgLevels blank = GrImageAlloc(GR_FORMAT_DXT3, {HTILE_TEXEL_CX, HTILE_TEXEL_CY}, 0, nullptr);
    for (uint32_t level = 0; level < HTILE_LEVELS; ++level) {
        // DXT3 stores 4 x 4 texels in 16 bytes, and a level narrower than 4 texels still takes one
        // whole block, hence the minimum of 1.
        const uint32_t side = std::max(1u, (HTILE_TEXEL_CX >> level) / 4);
        for (uint32_t b = 0; b < side * side; ++b)
            std::memcpy(blank[level] + 16 * b, BLANK_BLOCK, sizeof(BLANK_BLOCK));
    }
    HGrTexture texture = GrTextureCreate(blank, GR_FORMAT_DXT3, {HTILE_TEXEL_CX, HTILE_TEXEL_CY}, HTILE_LEVELS,
                                         GR_TEXTURE_BLIT_SOURCE);
    GrImageFree(blank);
    GrTextureBlt(atlas->atlas, {0, 0}, texture, {0, 0, HTILE_TEXEL_CX, HTILE_TEXEL_CY}, 0, 0);
    HandleClose(texture);
    // The slot must be recorded before the cursor advances, while it still points at the blank
    // tile.
    atlas->blankU0 = atlas->slotU;
    atlas->blankV0 = atlas->slotV;
    atlas->blankU = atlas->blankU0 + atlas->stepU / 2;
    atlas->blankV = atlas->blankV0 + atlas->stepV / 2;
    AdvanceSlot(atlas);
}

}  // namespace

void TileAtlasInit(TileAtlas* atlas, uint32_t count) {
    ASSERT_MSG(count <= MAP_TILE_MAX_COUNT, "count <= MAP_TILE_MAX_COUNT");
    // The old handle is released here, so the field must hold null or a live handle even before
    // the first call.
    HandleCloseSafe(atlas->atlas);
    atlas->m_advTilePos[0] = atlas->m_advTilePos[1] = 0;
    atlas->slotU = atlas->slotV = 0;
    // The extra one is the blank slot. For 20 tiles, 21 rounds up to 2^5, giving 4 rows and 8
    // columns; an odd exponent makes the atlas wider than tall.
    const uint32_t b = Log2Ceil(count + 1);
    const uint32_t rows = 1u << (b / 2), cols = 1u << (b - b / 2);
    atlas->m_tileDims[0] = cols;
    atlas->m_tileDims[1] = rows;
    atlas->stepU = 1.0f / float(cols);
    atlas->stepV = 1.0f / float(rows);
    atlas->texelU = 1.0f / float(cols * HTILE_TEXEL_CX);
    atlas->texelV = 1.0f / float(rows * HTILE_TEXEL_CY);
    atlas->pieceU = atlas->stepU / 2 - 17 * atlas->texelU;
    atlas->pieceV = atlas->stepV / 2 - 17 * atlas->texelV;
    // Bit 0 of q selects the right half of the slot and bit 1 the lower half.
    for (uint32_t q = 0; q < 4; ++q) {
        atlas->quadOffset[q][0] = (q & 1 ? atlas->stepU / 2 : 0) + QUADRANT_INSET * atlas->texelU;
        atlas->quadOffset[q][1] = (q & 2 ? atlas->stepV / 2 : 0) + QUADRANT_INSET * atlas->texelV;
    }
    atlas->atlas = GrTextureCreateEmpty(GR_FORMAT_DXT3, {cols * HTILE_TEXEL_CX, rows * HTILE_TEXEL_CY}, ATLAS_LEVELS,
                                        ATLAS_FLAGS);
    FillBlank(atlas);
}

void TileAtlasAdd(TileAtlas* atlas, TerrainTexTile* entry) {
    // An entry named twice joins once: its high tile is gone after the first time.
    if (!entry->highImage)
        return;
    entry->slotU = atlas->slotU;
    entry->slotV = atlas->slotV;
    // The texture takes the image over, so the entry's pointer must be dropped without freeing it.
    HGrTexture texture = GrTextureCreate(entry->highImage, GR_FORMAT_DXT3, {HTILE_TEXEL_CX, HTILE_TEXEL_CY},
                                         HTILE_LEVELS, GR_TEXTURE_TRANSFER_OWNERSHIP);
    entry->highImage = nullptr;
    GrTextureCopy(atlas->atlas, {atlas->m_advTilePos[0] * HTILE_TEXEL_CX, atlas->m_advTilePos[1] * HTILE_TEXEL_CY},
                  texture, 0);
    HandleClose(texture);
    AdvanceSlot(atlas);
}

void TileAtlasFree(TileAtlas* atlas) {
    HandleCloseSafe(atlas->atlas);
    atlas->atlas = nullptr;
}

void TileAtlasLayerCoords(const TileAtlas* atlas, const TerrainTexTile* tile, uint32_t layer, float uv[4][2]) {
    // The empty value also has the turned bit and quadrant 3 set, so it must be caught before the
    // bits are decoded.
    if (layer == TILE_LAYER_EMPTY || !tile) {
        // A square one texel wide at the middle of the blank slot stays well away from the
        // neighbouring tiles when filtered.
        const float corners[4][2] = {{atlas->blankU, atlas->blankV},
                                     {atlas->blankU + atlas->texelU, atlas->blankV},
                                     {atlas->blankU, atlas->blankV + atlas->texelV},
                                     {atlas->blankU + atlas->texelU, atlas->blankV + atlas->texelV}};
        std::memcpy(uv, corners, sizeof(corners));
        return;
    }
    // The tile id in the low bits is not read; the caller passes the matching tile. Layer
    // 0x80020005 means quadrant 2, the lower left, turned.
    const uint32_t q = (layer >> 16) & 3;
    const float ou = tile->slotU + atlas->quadOffset[q][0], ov = tile->slotV + atlas->quadOffset[q][1];
    const float pu = atlas->pieceU, pv = atlas->pieceV;
    const float plain[4][2] = {{ou, ov}, {ou + pu, ov}, {ou, ov + pv}, {ou + pu, ov + pv}};
    // Listing the corners in reverse order turns the piece by 180 degrees.
    const float turned[4][2] = {{ou + pu, ov + pv}, {ou, ov + pv}, {ou + pu, ov}, {ou, ov}};
    std::memcpy(uv, (layer & TILE_LAYER_ROTATED) ? turned : plain, sizeof(plain));
}
