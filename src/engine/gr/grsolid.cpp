// Implements the solid-colour textures and materials of grsolid.h.
#include "engine/gr/grsolid.h"

#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgint.h"

namespace {

// A 4 x 4, a 2 x 2 and a 1 x 1 level each take one whole block: all three are the same block.
const uint32_t SOLID_LEVELS = 3;
const Coord2u SOLID_DIMS(4, 4);

// Layer operations of the material layer: 0 replaces what is below, 7 blends by the texture's alpha.
const uint32_t SOLID_OP_OPAQUE = 0;
const uint32_t SOLID_OP_BLEND = 7;

}  // namespace

uint32_t GrSolidBlockEncode(uint32_t color, uint8_t block[16]) {
    uint32_t alpha = color >> 24;
    uint32_t words[2];
    if (!alpha) {
        // Equal end colours select the three-colour mode, and index 3 everywhere is transparent.
        MemSet(block, 0xFF, 8);
        return GR_FORMAT_DXT1;
    }
    if (alpha == 255) {
        ImgDxtColorBlockSolid(words, color, true);
        IImgStore32(block, words[0]);
        IImgStore32(block + 4, words[1]);
        return GR_FORMAT_DXT1;
    }
    ImgDxtAlphaBlockSolid(words, alpha);
    IImgStore32(block, words[0]);
    IImgStore32(block + 4, words[1]);
    ImgDxtColorBlockSolid(words, color, false);
    IImgStore32(block + 8, words[0]);
    IImgStore32(block + 12, words[1]);
    return GR_FORMAT_DXT5;
}

HGrTexture GrTextureCreateSolidEx(uint32_t color, uint32_t flags) {
    uint8_t block[16];
    uint32_t format = GrSolidBlockEncode(color, block);
    uint8_t* levels[SOLID_LEVELS + 1] = {block, block, block, nullptr};
    return GrTextureCreate(levels, format, SOLID_DIMS, SOLID_LEVELS, flags);
}

HGrTexture GrTextureCreateSolid(uint32_t color) { return GrTextureCreateSolidEx(color, 0); }

HGrTextureCube GrTextureCubeCreateSolid(uint32_t color, uint32_t flags) {
    uint8_t block[16];
    uint32_t format = GrSolidBlockEncode(color, block);
    uint8_t* levels[SOLID_LEVELS + 1] = {block, block, block, nullptr};
    ImgLevels faces[IMG_CUBE_FACES] = {levels, levels, levels, levels, levels, levels};
    return GrTextureCubeCreate(faces, format, SOLID_DIMS, SOLID_LEVELS, flags);
}

HGrMaterial GrMaterialCreateSolid(uint32_t color, uint32_t materialFlags, uint32_t textureFlags) {
    HGrTexture texture = GrTextureCreateSolidEx(color, textureFlags);
    const uint32_t op = (color >> 24) == 255 ? SOLID_OP_OPAQUE : SOLID_OP_BLEND;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, materialFlags, 0);
    HandleClose(texture);
    return material;
}

HGrMaterial GrMaterialCreateSolidDefault(uint32_t color) { return GrMaterialCreateSolid(color, 0, 0); }
