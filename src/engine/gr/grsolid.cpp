// Solid colour textures of grsolid.h (interim).
#include "engine/gr/grsolid.h"

#include <cstring>

#include "base/rtl/mem.h"

HGrTexture GrTextureCreateSolidEx(uint32_t color, uint32_t flags) {
    const Coord2u dims = {4, 4};
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    for (uint32_t i = 0; i < dims.x * dims.y; ++i)
        std::memcpy(image[0] + 4 * i, &color, 4);
    HGrTexture texture = GrTextureCreate(image, GR_FORMAT_ARGB8888, dims, 1, flags);
    MemFree(image);
    return texture;
}
