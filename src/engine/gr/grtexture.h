// 2-D textures: images with mip levels in one of the pixel formats, kept in system memory by the
// graphics core and copied into device memory by the back end when it needs them. Textures are
// made from bits, empty and modifiable, as render targets, or from image files shared per name and
// loaded in the background within a per-frame budget. Modifiable textures take queued changes
// (rectangles copied in, colours adjusted, packed masks unpacked, top levels removed) worked off
// within a per-frame budget. A handle names a texture object, one per owner; objects share the
// texture data behind them. Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgsample.h"

typedef HHandle HGrTexture;

// Access key of texture handles.
const uint32_t GR_TEXTURE_KEY = HandleKey("grtx");

// Texture flags.
const uint32_t GR_TEXTURE_TRANSFER_OWNERSHIP = 0x1;  // creation only: take over the caller's image
const uint32_t GR_TEXTURE_BLIT_SOURCE = 0x2;         // the image stays in memory as a source of copies
const uint32_t GR_TEXTURE_CURSOR = 0x4;              // a mouse cursor image of 32 x 32
const uint32_t GR_TEXTURE_BACK_END_BIT4 = 0x10;      // passed to the back end
const uint32_t GR_TEXTURE_SINGLE_LEVEL = 0x20;       // no mip chain
const uint32_t GR_TEXTURE_ENABLE_MODIFICATION = 0x40;
const uint32_t GR_TEXTURE_FORCE_MIP_LEVELS = 0x100;  // the creator's level count stands
const uint32_t GR_TEXTURE_BACK_END_BIT9 = 0x200;     // passed to the back end
const uint32_t DDI_TEXTURE_RENDER_TARGET = 0x10000;
const uint32_t DDI_TEXTURE_TRANSFER_DEVICE = 0x20000;  // dropped once the back end holds a copy

// Texture data types.
const uint32_t DDI_TEXTURE_2D = 0;
const uint32_t DDI_TEXTURE_CUBE = 2;

// The sides of a cursor image.
const uint32_t GR_CURSOR_SIDE = 32;

// --- Creation; every form asserts an interactive context and answers a new handle ---

// A texture of the `levels` levels of `bits` (an image of `format` and `dims`, each side a power of
// two of at least 4); with GR_TEXTURE_TRANSFER_OWNERSHIP it takes over a well-formed image block,
// else copies. Missing mip levels are generated.
HGrTexture GrTextureCreate(ImgLevels bits, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags);
// A modifiable texture without an image yet, ready at once; `levels` needs GR_TEXTURE_FORCE_MIP_LEVELS.
HGrTexture GrTextureCreateEmpty(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t flags);
// A render target of one level, ARGB 8888 with `alpha`, else XRGB 8888; the Ex form takes a format
// and, with `extra`, back-end flag bit 9.
HGrTexture GrTextureCreateTarget(const Coord2u& dims, bool alpha);
HGrTexture GrTextureCreateTargetEx(const Coord2u& dims, uint32_t format, bool extra);
// Gives a render target new dims and format; every device drops its copy.
void GrTextureResizeTarget(HGrTexture texture, const Coord2u& dims, uint32_t format);
// A texture of the image file `filename` (a path or an archive file-id name), read in the
// background. Users of one name and mip choice share one texture; a missing or unreadable file
// shows a transparent placeholder and is logged.
HGrTexture GrTextureCreateFromFile(const wchar_t* filename, uint32_t flags);
// A second handle: a new texture object over the same data for a modifiable texture, else the
// same object.
HGrTexture GrTextureDuplicate(HGrTexture texture);

// --- Queries ---

// The alpha 0 to 255 of DXT5 texture `texture` at `uv` (0 to 1) of level `level` (beyond the last:
// the last); completes loading and queued changes first. A texture of another format (a file of
// another kind, the placeholder) answers 255, with a warning.
uint32_t GrTextureSampleAlpha(HGrTexture texture, const ImgUv& uv, uint32_t level);
// Whether the texture's image has loaded and no change waits for it; never waits itself. A user
// that copies from or into the texture only when it is ready keeps no change queued behind a file
// that may never arrive.
bool GrTextureIsReady(HGrTexture texture);
// Limits the queued-change work of a frame to 60 cost units (on) or lifts the limit (off).
void GrTextureSetThrottle(bool on);

// --- Changes of modifiable textures, applied at once when nothing stands in the way and the
// frame's budget allows, else queued behind the texture's earlier changes ---

// Copies `sourceRect` of `source` from its level `levelOffset` on to `destPos` of `dest`.
void GrTextureBlt(HGrTexture dest, const Coord2u& destPos, HGrTexture source, const ImgRect& sourceRect,
                  uint32_t levelOffset, uint32_t bltFlags);
// Copies the whole of `source` (cut to the destination) to `destPos`.
void GrTextureCopy(HGrTexture dest, const Coord2u& destPos, HGrTexture source, uint32_t bltFlags);
// Adjusts the colours; (0, 1, 0, 1, 1) changes nothing.
void GrTextureAdjustColor(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                          float value);
// Spreads one half of the alpha range over all of it (flag 1 the lower half, 0 the upper).
void GrTextureUnpack(HGrTexture texture, uint32_t flag);
// Removes the top mip level (not the last one); with `notify` the devices reload the texture.
void GrTextureRemoveLevel(HGrTexture texture, uint32_t notify);

// For tests: whether texture files count as arrived for non-blocking reads: as the file layer says
// (GR_TEXTURE_TEST_ARRIVAL_REAL), never, as on a busy disk, or always (the read then waits).
const uint32_t GR_TEXTURE_TEST_ARRIVAL_REAL = 0;
const uint32_t GR_TEXTURE_TEST_ARRIVAL_NEVER = 1;
const uint32_t GR_TEXTURE_TEST_ARRIVAL_ALWAYS = 2;
void GrTextureTestSetFileArrival(uint32_t mode);
