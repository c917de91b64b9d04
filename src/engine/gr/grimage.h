// Image glue of the graphics core: the one small set of image functions the graphics core and the
// modules above it (textures, terrain, water and sky, model textures, interface pictures, the
// content expander) use: allocate and free an image, convert it into another pixel format, load it
// from file bytes recognised by content, save it in a file type chosen by an extension, scale it and
// fill its missing mip levels. An image is one block (its level table, freed with GrImageFree) with
// its format, dims of level 0 and, for P 8, its palette.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgmem.h"

// An image of `format` and `dims` with `levels` levels (0: the full chain); `*palette` (when given)
// receives the palette of a P 8 image and null otherwise.
ImgLevels GrImageAlloc(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t** palette);
// Frees an image (null is allowed).
void GrImageFree(ImgLevels bits);
// The levels of the full mip chain of `dims`.
uint32_t GrImageCalcLevelCount(const Coord2u& dims);

// Converts the whole levels of `sourceBits` into `destBits`, both of `dims`: the full chain, capped
// by `maxLevels` when it is not 0. A paletted side needs its palette (fatal otherwise).
void GrImageBlt(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const ImgLevels sourceBits,
                const uint32_t* sourcePalette, uint32_t sourceFormat, const Coord2u& dims, uint32_t maxLevels,
                uint32_t bltFlags);
// Copies `sourceRect` of the source to `destPos` of the destination over the levels both chains
// have (capped by `maxLevels` when not 0). Rectangles and positions must lie on the destination's
// blocks, all dims be powers of two and the rectangle inside the source: otherwise the copy is
// refused with a warning and false is returned.
bool GrImageBlt(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const ImgLevels sourceBits, const uint32_t* sourcePalette,
                uint32_t sourceFormat, const ImgRect& sourceRect, const Coord2u& sourceDims, uint32_t maxLevels,
                uint32_t bltFlags);

// Recognises the image file of `bytes` bytes at `data` (ATEX/ATTX, DDS, BMP, DCX, PCX, PSD, TGA) and
// decodes it: 1 with the image in `*bits` (when asked for), its palette, format, dims and the levels
// the file holds; 0 with the outputs reset (no bits, format GR_FORMATS, dims 0, no levels). A
// paletted file read without asking for the palette comes as RGB 888, or ARGB 8888 when its palette
// has alpha. Asking for the palette without the bits is fatal.
uint32_t GrImageLoad(uint32_t bytes, const void* data, ImgLevels* bits, uint32_t** palette, uint32_t* format,
                     Coord2u* dims, uint32_t* levels);
// GrImageLoad of the file `path` (a path or an archive file-id name); 0 when it cannot be read.
uint32_t GrImageLoadFile(const wchar_t* path, ImgLevels* bits, uint32_t** palette, uint32_t* format, Coord2u* dims,
                         uint32_t* levels);
// Decodes a DDS cube map (six faces): 1 with the faces in `*bits` (when asked for, freed with
// GrImageFree), format, dims and levels; 0 with the outputs reset for anything else.
uint32_t GrImageLoadCube(uint32_t bytes, const void* data, ImgLevels** bits, uint32_t* format, Coord2u* dims,
                         uint32_t* levels);

// Encodes the image into `fileData` in the file type of `extensionOrPath`'s extension (atex, attx,
// bmp, dcx, dds, jpg, pcx, psd, raw, rle, tga, any case; a text without a dot is the extension):
// the full chain capped by `maxLevels` when not 0. 0 for another extension (the data untouched) or
// when the writer fails.
uint32_t GrImageSave(TArray<uint8_t>* fileData, const wchar_t* extensionOrPath, const ImgLevels bits,
                     const uint32_t* palette, uint32_t format, const Coord2u& dims, uint32_t maxLevels);
// Encodes the image by `path`'s extension and writes the file; 1 only when both succeed.
uint32_t GrImageSaveFile(const wchar_t* path, const ImgLevels bits, const uint32_t* palette, uint32_t format,
                         const Coord2u& dims, uint32_t maxLevels);

// Scales level 0 of the source into level 0 of the destination (any formats, through ARGB 8888).
void GrImageScale(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const Coord2u& destDims,
                  const ImgLevels sourceBits, const uint32_t* sourcePalette, uint32_t sourceFormat,
                  const Coord2u& sourceDims, float sharpness);
// Fills levels `levelsPresent` to `levelsWanted` - 1 (0 or beyond the chain: the full chain) of an
// image whose block already holds them, each scaled from the one above in ARGB 8888.
void GrImageGenerateLevels(ImgLevels bits, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                           uint32_t levelsPresent, uint32_t levelsWanted, float sharpness);
// Expands a downloaded ATEX file step by step (ImgAtexBloat); 0 for anything else.
int GrImageBloatAtex(uint32_t bytes, const void* data, void** state, TArray<uint8_t>* output);
