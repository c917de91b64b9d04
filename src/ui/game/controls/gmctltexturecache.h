// The skill icon texture cache: one texture per archive file id, shared by every skill image,
// counted per user and kept in least-recently-used order so that icons no longer shown can be
// dropped in bulk while icons in use never reload. The skill image class owns the only instance;
// the cache itself knows nothing of skills. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grtexture.h"

struct GmCtlTextureCache;

// What every texture loaded afterwards is copied into: a new texture of this format and size.
struct GmCtlTextureCacheConversion {
    uint32_t format;
    uint32_t width;
    uint32_t height;
};

// An empty cache without a conversion; GmCtlTextureCacheDestroy frees it.
GmCtlTextureCache* GmCtlTextureCacheCreate();

// Removes every texture and frees the cache; a texture still referenced is a fatal assertion.
void GmCtlTextureCacheDestroy(GmCtlTextureCache* cache);

// Copies `conversion` (null: none) for the textures loaded from now on.
void GmCtlTextureCacheSetConversion(GmCtlTextureCache* cache, const GmCtlTextureCacheConversion* conversion);

// Takes one reference on the texture of `fileId`, loading it on a miss. With `texture` it also
// hands out a second handle (the caller closes it) and marks the texture as the most recently used.
void GmCtlTextureCacheAcquire(GmCtlTextureCache* cache, uint32_t fileId, HGrTexture* texture);

// A second handle of the texture of `fileId`, which the caller must hold a reference on (fatal
// assertion otherwise); marks it as the most recently used.
void GmCtlTextureCacheGet(GmCtlTextureCache* cache, uint32_t fileId, HGrTexture* texture);

// Gives back one reference on `fileId`; the texture stays cached until trimmed.
void GmCtlTextureCacheRelease(GmCtlTextureCache* cache, uint32_t fileId);

// Loads the texture of `fileId` when absent, without taking a reference or marking it used.
void GmCtlTextureCachePreload(GmCtlTextureCache* cache, uint32_t fileId);

// Drops unreferenced textures, least recently used first, until at most `maximum` are cached or
// only referenced ones are left.
void GmCtlTextureCacheTrim(GmCtlTextureCache* cache, uint32_t maximum);

// The number of textures cached.
uint32_t GmCtlTextureCacheGetCount(const GmCtlTextureCache* cache);

// Whether the texture of `fileId` is cached.
bool GmCtlTextureCacheHolds(const GmCtlTextureCache* cache, uint32_t fileId);

// Loads the caches' textures with `load` instead of from the archive (null: from the archive again).
void GmCtlTextureCacheTestSetLoader(HGrTexture (*load)(const wchar_t* name, uint32_t flags));
