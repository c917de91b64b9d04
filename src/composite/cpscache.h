// The texture cache that composites share: textures by archive file id, at full or half
// resolution, with stand-ins (an upscaled half-resolution file, or a solid texture) while the
// full-resolution file is still missing. Emptied by the shutdown and when the last composite goes.
#pragma once

#include <cstdint>

#include "engine/gr/grtexture.h"

// Request modes of CompositeCacheGetTexture.
const uint32_t COMPOSITE_CACHE_HALF = 1;         // the half-resolution variant (file id + 1)
const uint32_t COMPOSITE_CACHE_PLACEHOLDER = 2;  // an upscaled half-resolution file may stand in

// The format of the solid stand-in, the one modes without COMPOSITE_CACHE_PLACEHOLDER answer.
const uint32_t COMPOSITE_CACHE_SOLID_FORMAT = GR_FORMAT_ARGB8888;

// A new handle to the texture of `fileId` (non-zero) in `mode`; `*placeholder` (when given) tells
// whether a stand-in was answered. A stand-in is replaced once its file has arrived and it is asked
// for again.
HGrTexture CompositeCacheGetTexture(uint32_t fileId, uint32_t mode, bool* placeholder);

// Releases every cached texture.
void CompositeCacheFlush();
