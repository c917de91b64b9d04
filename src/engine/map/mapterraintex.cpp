// Implements mapterraintex.h.
#include "engine/map/mapterraintex.h"

#include "base/rtl/handle.h"
#include "base/rtl/riff.h"
#include "engine/gr/grimage.h"
#include "engine/map/terrain/terraintiles.h"

namespace {

const uint32_t TILE_TEXTURE_SIDE = 256;
const uint32_t TERRAIN_TEXTURE_RIFF_TYPE = 7;
const uint8_t TERRAIN_TEXTURE_TAG[4] = {'X', 'T', 'T', 'A'};

void AppendLe32(TArray<uint8_t>* out, uint32_t value) {
    // Low byte first whatever the host's byte order: 0x00015570 is stored as 70 55 01 00.
    for (uint32_t i = 0; i < 4; ++i)
        out->Add(uint8_t(value >> (8 * i)));
}

// Needs `bits` already checked as 256 x 256 DXT3, since the calls below state that size and format
// outright. The caller keeps ownership and frees it.
bool WriteTerrainTexture(ImgLevels bits, uint32_t levels, TArray<uint8_t>* out) {
    const Coord2u dims(TILE_TEXTURE_SIDE, TILE_TEXTURE_SIDE);
    // Runs before the save so that a one-level image is stored with all nine levels, 256 down to
    // 1.
    GrImageGenerateLevels(bits, nullptr, GR_FORMAT_DXT3, dims, levels, 0, 0.0f);
    if (!GrImageSave(out, L"attx", bits, nullptr, GR_FORMAT_DXT3, dims, 0))
        return false;
    // Taken before the container is appended, so it is both the texture's length and the
    // container's offset.
    const uint32_t textureBytes = out->Count();
    HRiff container = RiffCreate(TERRAIN_TEXTURE_RIFF_TYPE);
    TerrainTexPack(container, bits);
    TerrainTexUnpack(container, bits);
    RiffSave(container, out);
    HandleClose(container);
    AppendLe32(out, textureBytes);
    AppendLe32(out, 0);
    for (uint8_t byte : TERRAIN_TEXTURE_TAG)
        out->Add(byte);
    return true;
}

}  // namespace

bool MapMakeTerrainTexture(uint32_t size, const void* data, TArray<uint8_t>* out) {
    out->SetCount(0);
    ImgLevels bits = nullptr;
    uint32_t format = GR_FORMATS, levels = 0;
    Coord2u dims;
    if (!GrImageLoad(size, data, &bits, nullptr, &format, &dims, &levels))
        return false;
    // The checks come before any writing, so a refused image leaves `out` empty.
    const bool made = format == GR_FORMAT_DXT3 && dims.x == TILE_TEXTURE_SIDE && dims.y == TILE_TEXTURE_SIDE &&
                      WriteTerrainTexture(bits, levels, out);
    GrImageFree(bits);
    return made;
}
