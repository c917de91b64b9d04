// Texture sheets: one texture cut into rectangles on demand. Each allocation answers a texture of
// its own that draws from a rectangle of the shared texture, and closing that texture gives the
// rectangle back. Model impostors take render-target rectangles from sheets; font glyph pages copy
// their images in at allocation. A binary tree packs the rectangles. Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grtextureint.h"

typedef HHandle HGrTextureSheet;

const uint32_t GR_TEXTURE_SHEET_KEY = HandleKey("grts");

class CIGrTextureSheet;

// A sheet of `dims` whose texture is an ARGB 8888 render target.
HGrTextureSheet GrTextureSheetCreate(const Coord2u& dims);
// A texture of a new rectangle of `dims` and the rectangle in `*rect`, or null when none fits.
HGrTexture GrTextureSheetAlloc(HGrTextureSheet sheet, const Coord2u& dims, ImgRect* rect);
// A new handle to the whole sheet texture (made when needed).
HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet);
// Whether a rectangle of `dims` would fit; nothing is allocated.
bool GrTextureSheetTestFit(HGrTextureSheet sheet, const Coord2u& dims);
// Whether every texel is allocated.
bool GrTextureSheetIsFull(HGrTextureSheet sheet);

// --- Internal layer ---

// A sheet of `dims` for textures of `format` and `flags`, one reference held for the caller.
CIGrTextureSheet* IGrTextureSheetCreate(const Coord2u& dims, uint32_t format, uint32_t flags);
// Allocates a rectangle of `dataDims` and copies the top-left `dataDims` part of the image `bits`
// (of `dims`, `format` and `levels` levels) into it; the texture with one reference for the
// caller and the rectangle in `*rect`, or null when none fits.
CIGrTexture* IGrTextureSheetAlloc(CIGrTextureSheet* sheet, const Coord2u& dataDims, ImgLevels bits, uint32_t format,
                                  const Coord2u& dims, uint32_t levels, ImgRect* rect);
// Drops the caller's reference of an internal sheet; the sheet goes with its last reference.
void IGrTextureSheetDestroy(CIGrTextureSheet* sheet);
// The texels not allocated.
uint32_t IGrTextureSheetGetFreeTexels(const CIGrTextureSheet* sheet);
// Whether the packer is a single free leaf again, as when the sheet was made.
bool IGrTextureSheetIsEmpty(const CIGrTextureSheet* sheet);
CIGrTextureSheet* IGrTextureSheetGet(HGrTextureSheet sheet);
