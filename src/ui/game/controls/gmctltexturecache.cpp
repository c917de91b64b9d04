// The skill icon texture cache of gmctltexturecache.h.
#include "ui/game/controls/gmctltexturecache.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"

// One texture of the cache, keyed by its file id.
struct GmCtlTextureRecord {
    THashKeyVal<uint32_t> m_fileId;
    THashLink<GmCtlTextureRecord> m_hashLink;
    // The cache's own handle. Users get duplicates, so closing theirs leaves this one open.
    HGrTexture m_texture = nullptr;
    // Acquires not yet released. Zero does not remove the record; it only lets a trim do so.
    uint32_t m_referenceCount = 0;
};

namespace {

const uint32_t TEXTURE_CACHE_TEXTURE_FLAGS = 0x30;

// Shared by all caches, as it belongs to the file and not to an instance.
HGrTexture (*s_textureCacheLoad)(const wchar_t* name, uint32_t flags) = GrTextureCreateFromFile;

}  // namespace

struct GmCtlTextureCache {
    // The list of all records doubles as the use order: head least, tail most recently used.
    THashTable<GmCtlTextureRecord, THashKeyVal<uint32_t>>* m_textureTable = nullptr;
    // Kept equal to the number of records in the table: TextureCacheFindOrLoad raises it and
    // TextureCacheRemove lowers it.
    uint32_t m_textureCount = 0;
    // The cache's own copy of the conversion; null keeps textures as they were loaded.
    GmCtlTextureCacheConversion* m_conversion = nullptr;
};

namespace {

// Returns a handle the caller owns. With a conversion, the loaded texture is just the source of a
// copy and is closed once the copy is made.
HGrTexture TextureCacheLoad(const GmCtlTextureCache* cache, uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdNameStream(fileId, 0, name);
    HGrTexture loaded = s_textureCacheLoad(name, TEXTURE_CACHE_TEXTURE_FLAGS);
    const GmCtlTextureCacheConversion* conversion = cache->m_conversion;
    if (!conversion)
        return loaded;
    HGrTexture converted = GrTextureCreateEmpty(conversion->format, Coord2u(conversion->width, conversion->height), 0,
                                                TEXTURE_CACHE_TEXTURE_FLAGS);
    GrTextureCopy(converted, Coord2u(0, 0), loaded, 0);
    HandleClose(loaded);
    return converted;
}

// A hit returns the record as it is, so a conversion set since it was loaded has no effect on it.
// A new record starts with no references; taking one is left to the caller.
GmCtlTextureRecord* TextureCacheFindOrLoad(GmCtlTextureCache* cache, uint32_t fileId) {
    if (GmCtlTextureRecord* record = cache->m_textureTable->Find(fileId))
        return record;
    GmCtlTextureRecord* record = MemNewObject<GmCtlTextureRecord>(__FILE__, __LINE__);
    record->m_fileId.m_value = fileId;
    record->m_texture = TextureCacheLoad(cache, fileId);
    // The hash has to come from the same id that is stored as the key, or later lookups would miss
    // the record.
    cache->m_textureTable->Add(record, HashDword(fileId));
    ++cache->m_textureCount;
    return record;
}

// Does not look at the reference count, so callers check it first. The record is unlinked before
// it is deleted, and the caller's pointer is dead afterwards.
void TextureCacheRemove(GmCtlTextureCache* cache, GmCtlTextureRecord* record) {
    ASSERT_MSG(cache->m_textureCount, "m_textureCount");
    HandleCloseSafe(record->m_texture);
    cache->m_textureTable->Remove(record);
    MemDeleteObject(record);
    --cache->m_textureCount;
}

void TextureCacheHandOut(GmCtlTextureCache* cache, GmCtlTextureRecord* record, HGrTexture* texture) {
    *texture = HandleDuplicate(record->m_texture);
    cache->m_textureTable->MoveToTail(record);
}

}  // namespace

GmCtlTextureCache* GmCtlTextureCacheCreate() {
    GmCtlTextureCache* cache = MemNewObject<GmCtlTextureCache>(__FILE__, __LINE__);
    // The table links records through their own m_hashLink member, so it has to be told where in
    // the record that member lies.
    cache->m_textureTable = MemNewObject<THashTable<GmCtlTextureRecord, THashKeyVal<uint32_t>>>(
        __FILE__, __LINE__, PriqLinkOffset(&GmCtlTextureRecord::m_hashLink));
    return cache;
}

void GmCtlTextureCacheDestroy(GmCtlTextureCache* cache) {
    ASSERT_MSG(cache->m_textureTable, "m_textureTable");
    // The head is read afresh each turn, because the previous one has just been deleted.
    while (GmCtlTextureRecord* record = cache->m_textureTable->Head()) {
        ASSERT_MSG(!record->m_referenceCount, "!imageRecord->GetReferenceCount()");
        TextureCacheRemove(cache, record);
    }
    ASSERT_MSG(!cache->m_textureCount, "!m_textureCount");
    MemDeleteObject(cache->m_conversion);
    MemDeleteObject(cache->m_textureTable);
    MemDeleteObject(cache);
}

void GmCtlTextureCacheSetConversion(GmCtlTextureCache* cache, const GmCtlTextureCacheConversion* conversion) {
    if (!conversion) {
        MemDeleteObject(cache->m_conversion);
        cache->m_conversion = nullptr;
        return;
    }
    // The first conversion allocates the copy; later ones overwrite it in place.
    if (!cache->m_conversion)
        cache->m_conversion = MemNewObject<GmCtlTextureCacheConversion>(__FILE__, __LINE__);
    *cache->m_conversion = *conversion;
}

// Each call counts, also on a hit, so each needs its own release. Without `texture` the record
// keeps its place in the use order.
void GmCtlTextureCacheAcquire(GmCtlTextureCache* cache, uint32_t fileId, HGrTexture* texture) {
    GmCtlTextureRecord* record = TextureCacheFindOrLoad(cache, fileId);
    ++record->m_referenceCount;
    if (texture)
        TextureCacheHandOut(cache, record, texture);
}

// Looks up without loading. A texture that was merely preloaded is found but fails the second
// assertion, as its count is still zero.
void GmCtlTextureCacheGet(GmCtlTextureCache* cache, uint32_t fileId, HGrTexture* texture) {
    GmCtlTextureRecord* record = cache->m_textureTable->Find(fileId);
    ASSERT_MSG(record, "textureRecord");
    ASSERT_MSG(record->m_referenceCount, "textureRecord->GetReferenceCount()");
    ASSERT_MSG(texture, "texture");
    TextureCacheHandOut(cache, record, texture);
}

void GmCtlTextureCacheRelease(GmCtlTextureCache* cache, uint32_t fileId) {
    GmCtlTextureRecord* record = cache->m_textureTable->Find(fileId);
    ASSERT_MSG(record, "textureRecord");
    // Stops an unmatched release before the unsigned count could wrap from 0 to its largest value.
    ASSERT_MSG(record->m_referenceCount, "m_referenceCount");
    --record->m_referenceCount;
}

void GmCtlTextureCachePreload(GmCtlTextureCache* cache, uint32_t fileId) {
    TextureCacheFindOrLoad(cache, fileId);
}

void GmCtlTextureCacheTrim(GmCtlTextureCache* cache, uint32_t maximum) {
    if (cache->m_textureCount <= maximum)
        return;
    // Cannot wrap, thanks to the return above. With 150 cached and a maximum of 100 this is 50; if
    // just 30 are unreferenced, the walk reaches the end of the list with 20 left to remove and
    // 120 stay cached.
    uint32_t toRemove = cache->m_textureCount - maximum;
    GmCtlTextureRecord* record = cache->m_textureTable->Head();
    while (record && toRemove) {
        // Read before the removal, which deletes the record and its links.
        GmCtlTextureRecord* next = cache->m_textureTable->Next(record);
        if (!record->m_referenceCount) {
            TextureCacheRemove(cache, record);
            --toRemove;
        }
        record = next;
    }
}

uint32_t GmCtlTextureCacheGetCount(const GmCtlTextureCache* cache) {
    return cache->m_textureCount;
}

bool GmCtlTextureCacheHolds(const GmCtlTextureCache* cache, uint32_t fileId) {
    // A plain lookup: it leaves the use order and the reference count alone.
    return cache->m_textureTable->Find(fileId) != nullptr;
}

void GmCtlTextureCacheTestSetLoader(HGrTexture (*load)(const wchar_t* name, uint32_t flags)) {
    s_textureCacheLoad = load ? load : GrTextureCreateFromFile;
}
