// 2-D textures of the graphics core: images with mip levels in one of the pixel formats, from bits,
// empty and modifiable, from image files shared per name, or of one solid colour; modifiable
// textures take rectangles copied in. Graphics thread only.
//
// Interim: the texture objects come with the graphics core's texture work. These keep what they
// were made from and count what was copied into them, so that the interface's tests can read it
// back (GrTestTexture); no texture reaches a back end.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgmem.h"

typedef HHandle HGrTexture;

// Access key of texture handles.
const uint32_t GR_TEXTURE_KEY = HandleKey("grtx");

// A rectangle of texels {x0, y0} to {x1, y1}, the upper bounds excluded.
struct ImgRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

// A texture of the `levels` levels of `bits` (an image of `format` and `dims`). Interim: the bits
// are not read.
HGrTexture GrTextureCreate(ImgLevels bits, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags);
// A modifiable texture without an image yet.
HGrTexture GrTextureCreateEmpty(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags);
// A texture of the image file `filename`, one shared texture per name. Interim: never null; the
// file is not read.
HGrTexture GrTextureCreateFromFile(const wchar_t* filename, uint32_t flags);
// A texture of the one ARGB colour `*color`.
HGrTexture GrTextureCreateSolidEx(const uint32_t* color, uint32_t flags);
// Copies `sourceRect` of `source` from its level `levelOffset` on to `destPos` of `dest`.
void GrTextureBlt(HGrTexture dest, const Coord2u& destPos, HGrTexture source, const ImgRect& sourceRect,
                  uint32_t levelOffset, uint32_t bltFlags);
// Copies the whole of `source` (cut to the destination) to `destPos`.
void GrTextureCopy(HGrTexture dest, const Coord2u& destPos, HGrTexture source, uint32_t bltFlags);

// --- For tests (interim) ---

// What a texture was made from and what was copied into it.
struct GrTestTextureInfo {
    const wchar_t* fileName;  // empty unless made from a file
    uint32_t format;
    Coord2u dims;
    uint32_t flags;
    uint32_t solidColor;
    uint32_t blts;        // GrTextureBlt calls into it
    uint32_t copies;      // GrTextureCopy calls into it
    uint32_t lastBltFlags;
    uint32_t id;          // one per texture object
};
// The record of a texture handle.
GrTestTextureInfo GrTestTexture(HGrTexture texture);
// The number of textures made from files so far.
uint32_t GrTestTextureFileLoads();
