// Solid colours as textures: a small texture of one colour that the interface uses as a plain
// colour fill. A colour is 0xAARRGGBB.
//
// Interim: the block-coded solid textures come with the graphics core's solid colours; until then
// the texture is a 4 x 4 ARGB 8888 image of the colour.
#pragma once

#include <cstdint>

#include "engine/gr/grtexture.h"

// A new texture of `color` made with `flags`.
HGrTexture GrTextureCreateSolidEx(uint32_t color, uint32_t flags);
