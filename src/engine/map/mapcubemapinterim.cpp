// Implements the interims of mapcubemapinterim.h.
#include "engine/map/mapcubemapinterim.h"

HGrTextureCube CubeMapGetNearest(CubeMap*, const Vec3&) {
    return nullptr;
}

HGrTextureCube CubeMapGetById(const CubeMap*, uint32_t) {
    return nullptr;
}
