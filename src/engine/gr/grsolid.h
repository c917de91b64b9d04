// Solid colours as textures and materials: a 4 x 4 texture of one block (DXT1, or DXT5 for a colour
// that is partly transparent) that the interface and the world use as a plain colour fill. A colour
// is 0xAARRGGBB.
#pragma once

#include <cstdint>

#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtexture.h"

// The 16-byte block of `color` into `block` and its format: DXT1 (8 bytes: transparent for alpha
// 0, opaque for 255) or DXT5 (an alpha block and a colour block) for any other alpha.
uint32_t GrSolidBlockEncode(uint32_t color, uint8_t block[16]);
// A texture of `color` (three levels of one block), made with `flags`.
HGrTexture GrTextureCreateSolid(uint32_t color);
HGrTexture GrTextureCreateSolidEx(uint32_t color, uint32_t flags);
// A cube texture of `color` on all six faces.
HGrTextureCube GrTextureCubeCreateSolid(uint32_t color, uint32_t flags);
// A one-layer material of a solid texture of `color` (texture flags `textureFlags`), opaque layer
// operation for alpha 255, blended otherwise.
HGrMaterial GrMaterialCreateSolid(uint32_t color, uint32_t materialFlags, uint32_t textureFlags);
HGrMaterial GrMaterialCreateSolidDefault(uint32_t color);
