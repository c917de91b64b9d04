// The chunk cache of gmmapchunkcache.h.
#include "ui/game/map/gmmapchunkcache.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/const/constmission.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtransform.h"
#include "ui/game/map/gmmapart.h"

namespace {

// Chunks live in a hash table keyed by their coordinates, and one list link in each also puts it
// on the pending list while its file is read or on the fading list while it appears. A request
// makes the node and opens the file, the update turns a read file into a model and moves the chunk
// from pending to fading, and expiry or destruction deletes it. All chunks share the ramp texture
// and m_materialFlags: the first model built tests the material, and a failed test stops new
// requests and loads. GmMapChunkCacheInit must therefore run before the first request.
const uint32_t CHUNK_RAMP_ART = 52024;
const uint32_t CHUNK_RAMP_FLAGS = 16;
const uint32_t CHUNK_TEXTURE_FLAGS = 33;
// A chunk out of view this long is dropped.
const float CHUNK_EXPIRY_SECONDS = 10.0f;

// The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. Chunk (3, 2)
// gives 0x200000003, which X() and Y() of GmMapChunk take apart again.
uint64_t ChunkKey(uint32_t x, uint32_t y) {
    return uint64_t(x) | uint64_t(y) << 32;
}

// The chunk picture lit by the vertex colour, its alpha the explored share (second coordinate set)
// read through the ramp, times the vertex alpha.
HGrMaterial ChunkMaterialCreate(HGrTexture picture, HGrTexture ramp) {
    const uint32_t bufferOp = 7, stages = 2;
    const uint32_t argMask[2] = {9, 0x202};
    const HGrTexture textures[2] = {picture, ramp};
    const uint32_t colorOps[2] = {0, 0};
    const uint32_t alphaOps[2] = {16, 13};
    const uint32_t texFlags[2] = {384, 384};
    const int32_t texArray[2] = {0, 1};
    const int32_t texTransform[2] = {-1, -1};
    return GrMaterialCreateFromPasses(1, &bufferOp, &stages, 2, argMask, textures, colorOps, alphaOps, texFlags,
                                      texArray, texTransform, 992, 0);
}

// A decoded picture a texture can be made of: sides powers of two of at least a block.
bool PictureUsable(const Coord2u& dims, uint32_t levels) {
    return levels && dims.x >= 4 && dims.y >= 4 && MathIsPow2(dims.x) && MathIsPow2(dims.y);
}

// The caller keeps `picture` and closes it. When the material test fails, the chunk keeps its null
// model, which callers must expect.
void ChunkMakeModel(GmMapChunkCache* cache, GmMapChunk* chunk, HGrTexture picture) {
    HGrMaterial material = ChunkMaterialCreate(picture, cache->ramp);
    ASSERT_MSG(cache->m_materialFlags, "m_materialFlags");
    // The materials of different chunks differ only in their picture, so the result of one test
    // serves the whole cache and later chunks skip it.
    if (cache->m_materialFlags & GM_MAP_CHUNK_MATERIAL_UNTESTED) {
        if (!material || !GrDeviceValidateMaterial(nullptr, material)) {
            LogMsg(1, "World map: the device cannot draw map chunks; the map shows without them");
            cache->m_materialFlags = GM_MAP_CHUNK_MATERIAL_NONE;
            HandleCloseSafe(material);
            return;
        }
        cache->m_materialFlags = GM_MAP_CHUNK_MATERIAL_VALID;
    }
    HGrGeoset mesh = GmMapChunkMeshCreate(chunk->X(), chunk->Y());
    chunk->model = GrModelCreate(1, &mesh, &material, nullptr, nullptr);
    HandleCloseSafe(mesh);
    HandleCloseSafe(material);
    // The mesh vertices are already in map units, so the world transform is reset before the
    // model's transform is set.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(chunk->model, 0);
}

// Turns the chunk's read file into its model; false while the read goes on and `wait` is clear.
// A file that does not decode is closed, and the chunk stays without a model.
bool ChunkLoad(GmMapChunkCache* cache, GmMapChunk* chunk, bool wait) {
    ASSERT_MSG(!chunk->model, "!chunk->model");
    ASSERT_MSG(chunk->file, "chunk->file");
    // After a failed material test this returns false even with `wait`, so chunks still pending
    // then stay pending until they expire or the cache is destroyed.
    if (!cache->m_materialFlags || (!wait && !FileIsReady(chunk->file)))
        return false;
    uint32_t bytes = 0;
    const void* data = FileLockData(chunk->file, &bytes);
    ImgLevels bits = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims = {};
    // An empty file counts as not decoded and never reaches the decoder.
    bool decoded = bytes && GrImageLoad(bytes, data, &bits, nullptr, &format, &dims, &levels);
    if (decoded && !PictureUsable(dims, levels)) {
        LogMsg(2, "World map: chunk %u, %u has a picture of %u x %u texels, ignored", chunk->X(), chunk->Y(), dims.x,
               dims.y);
        // No texture takes this image over, so it has to be freed here.
        GrImageFree(bits);
        decoded = false;
    }
    if (decoded) {
        // The texture takes the decoded image over.
        HGrTexture picture = GrTextureCreate(bits, format, dims, levels, CHUNK_TEXTURE_FLAGS);
        ChunkMakeModel(cache, chunk, picture);
        HandleClose(picture);
    }
    // The data is unlocked before the failure branch below may close the file it belongs to. A
    // decoded chunk keeps its file handle until ChunkDestroy.
    FileUnlockData(chunk->file, data);
    if (!decoded) {
        HandleClose(chunk->file);
        chunk->file = nullptr;
    }
    // True says that the read is over, not that there is a model; GmMapChunkCacheUpdate checks
    // chunk->model for that.
    return true;
}

// Takes the chunk out of the table and out of whichever list holds it before its memory goes, so
// neither is left pointing at a freed node.
void ChunkDestroy(GmMapChunkCache* cache, GmMapChunk* chunk) {
    cache->chunks.Remove(chunk);
    chunk->listLink.Unlink();
    HandleCloseSafe(chunk->model);
    HandleCloseSafe(chunk->file);
    MemDeleteObject(chunk);
}

}  // namespace

void GmMapChunkCacheInit(GmMapChunkCache* cache, uint32_t world) {
    cache->world = world;
    cache->m_materialFlags = GM_MAP_CHUNK_MATERIAL_UNTESTED;
    cache->ramp = GmMapArtTexture(CHUNK_RAMP_ART, CHUNK_RAMP_FLAGS);
}

void GmMapChunkCacheDestroy(GmMapChunkCache* cache) {
    while (GmMapChunk* chunk = cache->chunks.Head())
        ChunkDestroy(cache, chunk);
    HandleCloseSafe(cache->ramp);
    cache->ramp = nullptr;
}

GmMapChunk* GmMapChunkCacheFind(const GmMapChunkCache* cache, uint32_t x, uint32_t y) {
    return cache->chunks.Find(ChunkKey(x, y));
}

void GmMapChunkCacheRequest(GmMapChunkCache* cache, uint32_t x, uint32_t y, float clock, bool wait) {
    // A chunk already held only gets its time renewed, so `wait` does not hurry one that is still
    // pending.
    if (GmMapChunk* chunk = GmMapChunkCacheFind(cache, x, y)) {
        chunk->lastUsed = clock;
        return;
    }
    if (!cache->m_materialFlags)
        return;
    GmMapChunk* chunk = MemNewObject<GmMapChunk>(__FILE__, __LINE__);
    chunk->key.m_value = ChunkKey(x, y);
    chunk->lastUsed = clock;
    // The key must be set before this, because the hash is taken from it and GmMapChunkCacheFind
    // looks for the same value.
    cache->chunks.Add(chunk, HashQword(chunk->key.m_value));
    const wchar_t* name = ConstWorldMapGetChunkFile(cache->world, ConstTile{x, y});
    if (name)
        chunk->file = FileOpen(name, FILE_OPEN_READ, nullptr);
    // A chunk without a file stays in the table with no model. Later requests find it and do not
    // try the open again until it has expired.
    if (!chunk->file)
        return;
    cache->pending.Link(chunk);
    if (!wait)
        return;
    ChunkLoad(cache, chunk, true);
    chunk->listLink.Unlink();
    // The chunk skips the fading list, so its fade time is cleared by hand to show it fully at
    // once.
    chunk->fadeTime = 0;
}

void GmMapChunkCacheUpdate(GmMapChunkCache* cache, float elapsed) {
    for (GmMapChunk* chunk = cache->pending.Head(); chunk; chunk = cache->pending.Next(chunk)) {
        // Chunks still being read are passed over, so a slow file does not hold up one behind it
        // that is ready.
        if (!ChunkLoad(cache, chunk, false))
            continue;
        chunk->listLink.Unlink();
        if (chunk->model)
            cache->fading.Link(chunk);
        // One finished chunk ends the search, even one that failed to decode. Leaving here also
        // avoids asking for the successor of a chunk just unlinked.
        break;
    }
    for (GmMapChunk* chunk = cache->fading.Head(); chunk;) {
        // The successor is read first because the chunk may leave the list below. With steps of
        // 0.1 s a fade time of 0.25 goes to 0.15, 0.05 and -0.05, so the chunk leaves on the third
        // update with a value below zero.
        GmMapChunk* next = cache->fading.Next(chunk);
        chunk->fadeTime -= elapsed;
        if (chunk->fadeTime <= 0)
            chunk->listLink.Unlink();
        chunk = next;
    }
}

void GmMapChunkCacheExpire(GmMapChunkCache* cache, float clock) {
    for (GmMapChunk* chunk = cache->chunks.Head(); chunk;) {
        // ChunkDestroy frees the node, so its successor is read beforehand. A chunk last used at
        // 5.0 goes once the clock reaches 15.0.
        GmMapChunk* next = cache->chunks.Next(chunk);
        if (clock - chunk->lastUsed >= CHUNK_EXPIRY_SECONDS)
            ChunkDestroy(cache, chunk);
        chunk = next;
    }
}

void GmMapChunkCacheRefresh(GmMapChunkCache* cache, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    for (GmMapChunk* chunk = cache->chunks.Head(); chunk; chunk = cache->chunks.Next(chunk)) {
        // Chunks without a model are skipped; one still loading reads the explored cells when its
        // mesh is made. With x0 = 2 and x1 = 4, columns 2 and 3 are refreshed.
        if (!chunk->model || chunk->X() < x0 || chunk->X() >= x1 || chunk->Y() < y0 || chunk->Y() >= y1)
            continue;
        HGrGeoset mesh = GmMapChunkMeshCreate(chunk->X(), chunk->Y());
        // Only the geometry is replaced; the model keeps its material and so its picture.
        GrModelSetGeometry(chunk->model, 0, mesh);
        HandleCloseSafe(mesh);
    }
}
