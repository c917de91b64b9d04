// The detailed world-map chunks the world map view streams in as the player zooms: one node per
// requested chunk, its file read in the background and turned into a model (at most one a frame),
// faded in, and dropped after it has stayed out of view for a while. The model's alpha follows
// the explored cells, so unexplored ground stays transparent.
#pragma once

#include <cstdint>

#include "base/rtl/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

// Map units per chunk side, and explored cells per chunk side.
const uint32_t GM_MAP_CHUNK_UNITS = 512;
const uint32_t GM_MAP_CHUNK_CELLS = 16;
// Seconds a new chunk takes to fade in.
const float GM_MAP_CHUNK_FADE_SECONDS = 0.25f;

struct GmMapChunk {
    THashKeyVal<uint64_t> key;  // x | y << 32
    float fadeTime = GM_MAP_CHUNK_FADE_SECONDS;
    HFile file = nullptr;
    THashLink<GmMapChunk> hashLink;
    float lastUsed = 0;
    TLink<GmMapChunk> listLink;  // pending while its file is read, then fading in
    HGrModel model = nullptr;

    uint32_t X() const { return uint32_t(key.m_value); }
    uint32_t Y() const { return uint32_t(key.m_value >> 32); }
};

// m_materialFlags values: the chunk material is not validated yet, it is, or the device cannot
// draw it (no chunk gets a model).
const uint32_t GM_MAP_CHUNK_MATERIAL_UNTESTED = 1;
const uint32_t GM_MAP_CHUNK_MATERIAL_VALID = 2;
const uint32_t GM_MAP_CHUNK_MATERIAL_NONE = 0;

struct GmMapChunkCache {
    HGrTexture ramp = nullptr;
    THashTable<GmMapChunk, THashKeyVal<uint64_t>> chunks{int32_t(offsetof(GmMapChunk, hashLink))};
    TList<GmMapChunk> fading{int32_t(offsetof(GmMapChunk, listLink))};
    TList<GmMapChunk> pending{int32_t(offsetof(GmMapChunk, listLink))};
    uint32_t m_materialFlags = GM_MAP_CHUNK_MATERIAL_UNTESTED;
    uint32_t world = 0;
};

// Starts an empty cache of world `world`'s chunks.
void GmMapChunkCacheInit(GmMapChunkCache* cache, uint32_t world);
// Releases every chunk with its file and model, and the cache's texture.
void GmMapChunkCacheDestroy(GmMapChunkCache* cache);

// The chunk (`x`, `y`) of the cache, or null.
GmMapChunk* GmMapChunkCacheFind(const GmMapChunkCache* cache, uint32_t x, uint32_t y);
// Marks chunk (`x`, `y`) used at view time `clock`, requesting it when the cache lacks it; with
// `wait` a new chunk is loaded at once and shows without fading in.
void GmMapChunkCacheRequest(GmMapChunkCache* cache, uint32_t x, uint32_t y, float clock, bool wait);
// Turns at most one read chunk into a model and fades new chunks in by `elapsed` seconds.
void GmMapChunkCacheUpdate(GmMapChunkCache* cache, float elapsed);
// Drops the chunks unused for 10 seconds of view time before `clock`.
void GmMapChunkCacheExpire(GmMapChunkCache* cache, float clock);
// Gives every loaded chunk of columns `x0`..`x1` and rows `y0`..`y1` (exclusive) its explored
// alpha again.
void GmMapChunkCacheRefresh(GmMapChunkCache* cache, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);

// The mesh of chunk (`x`, `y`): 16 x 16 cell quads with the chunk's texture coordinates and, as the
// second set, each corner's explored share.
HGrGeoset GmMapChunkMeshCreate(uint32_t x, uint32_t y);
