#include "client/composite/cpscache.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "engine/gr/grimage.h"

namespace {

// Serves both tables; skins leave `placeholder` false.
struct CacheEntry {
    THashKeyVal<uint32_t> key;
    THashLink<CacheEntry> hashLink;
    bool placeholder = false;
    HGrTexture texture = nullptr;  // the cache's reference
};

const uint32_t TEXTURE_FLAGS = GR_TEXTURE_ENABLE_MODIFICATION;
// Keeps the two resolutions of one file apart: id 0x5000 has key 0x5000 at full and 0x80005000 at
// half resolution. File ids must therefore stay below this bit.
const uint32_t HALF_KEY_BIT = 0x80000000u;
// Shown while no file of a texture is local: mid grey, opaque.
const uint32_t SOLID_COLOR = 0xFF808080u;
const uint32_t SOLID_SIDE = 4;

typedef THashTable<CacheEntry, THashKeyVal<uint32_t>> CacheTable;

CacheTable& Textures() {
    static CacheTable s_textures(PriqLinkOffset(&CacheEntry::hashLink));
    return s_textures;
}

// Keyed by monster class word.
CacheTable& Skins() {
    static CacheTable s_skins(PriqLinkOffset(&CacheEntry::hashLink));
    return s_skins;
}

void FreeEntry(CacheTable& table, CacheEntry* entry) {
    // The hash link lives inside the entry, so it has to leave the table before the memory goes.
    table.Remove(entry);
    HandleClose(entry->texture);
    MemDeleteObject(entry);
}

void FreeAll(CacheTable& table) {
    while (CacheEntry* entry = table.Head())
        FreeEntry(table, entry);
}

bool IsPowerOfTwo(uint32_t value) {
    return value && !(value & (value - 1));
}

// The half-resolution file of `fileId` scaled to twice its size, its own levels below; null when
// that file does not load or its sides cannot be doubled into a texture.
HGrTexture CreateUpscaled(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId + 1, name);
    ImgLevels small = nullptr;
    uint32_t format = 0;
    uint32_t levels = 0;
    Coord2u dims;
    if (!GrImageLoadFile(name, &small, nullptr, &format, &dims, &levels))
        return nullptr;
    HGrTexture texture = nullptr;
    // Checked before doubling, since the sides come from the file.
    if (IsPowerOfTwo(dims.x) && IsPowerOfTwo(dims.y) && dims.x >= 2 && dims.y >= 2 && levels) {
        Coord2u large(dims.x * 2, dims.y * 2);
        // One level more than the file has: an 8x8 image with 4 levels becomes 16x16 with 5.
        ImgLevels bits = GrImageAlloc(format, large, levels + 1, nullptr);
        GrImageScale(bits, nullptr, format, large, small, nullptr, format, dims, 1.0f);
        // Only level 0 is scaled; the file's own levels go in unchanged from level 1 down.
        GrImageBlt(bits + 1, nullptr, format, small, nullptr, format, dims, levels, 0);
        texture = GrTextureCreate(bits, format, large, levels + 1, TEXTURE_FLAGS);
        GrImageFree(bits);
    }
    GrImageFree(small);
    return texture;
}

HGrTexture CreateSolid() {
    Coord2u dims(SOLID_SIDE, SOLID_SIDE);
    ImgLevels bits = GrImageAlloc(COMPOSITE_CACHE_SOLID_FORMAT, dims, 1, nullptr);
    // Writing whole 32-bit pixels relies on the solid format having four bytes per pixel.
    uint32_t* pixels = reinterpret_cast<uint32_t*>(bits[0]);
    for (uint32_t i = 0; i < SOLID_SIDE * SOLID_SIDE; ++i)
        pixels[i] = SOLID_COLOR;
    HGrTexture texture = GrTextureCreate(bits, COMPOSITE_CACHE_SOLID_FORMAT, dims, 1, TEXTURE_FLAGS);
    GrImageFree(bits);
    return texture;
}

HGrTexture CreateFromFile(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return GrTextureCreateFromFile(name, TEXTURE_FLAGS);
}

}  // namespace

bool CompositeFileIsLocal(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return FileExistsIdName(nullptr, name);
}

HGrTexture CompositeCacheGetTexture(uint32_t fileId, uint32_t mode, bool* placeholder) {
    ASSERT(fileId);
    uint32_t key = fileId | ((mode & COMPOSITE_CACHE_HALF) ? HALF_KEY_BIT : 0);
    // Only the plain half mode reads the half-resolution file. With COMPOSITE_CACHE_PLACEHOLDER
    // added, the full file is loaded and its top level dropped below.
    uint32_t loadId = mode == COMPOSITE_CACHE_HALF ? fileId + 1 : fileId;
    bool exists = CompositeFileIsLocal(loadId);

    CacheEntry* entry = Textures().Find(key);
    if (entry && entry->placeholder && exists) {
        FreeEntry(Textures(), entry);
        entry = nullptr;
    }
    if (!entry) {
        entry = MemNewObject<CacheEntry>(__FILE__, __LINE__);
        entry->key.m_value = key;
        if (mode == (COMPOSITE_CACHE_HALF | COMPOSITE_CACHE_PLACEHOLDER) && exists) {
            entry->texture = CreateFromFile(fileId);
            GrTextureRemoveLevel(entry->texture, 0);
        } else if (mode == COMPOSITE_CACHE_PLACEHOLDER && !exists) {
            // May be null when there is no usable half-resolution file; the solid texture then
            // steps in below.
            entry->texture = CreateUpscaled(fileId);
            entry->placeholder = true;
        }
        if (!entry->texture && !exists) {
            entry->texture = CreateSolid();
            entry->placeholder = true;
        }
        if (!entry->texture)
            entry->texture = CreateFromFile(loadId);
        Textures().Add(entry, THashKeyVal<uint32_t>::Hash(key));
    }
    if (placeholder)
        *placeholder = entry->placeholder;
    return GrTextureDuplicate(entry->texture);
}

HGrTexture CompositeCacheFindSkin(uint32_t monsterClass) {
    CacheEntry* entry = Skins().Find(monsterClass);
    return entry ? HandleDuplicate(entry->texture) : nullptr;
}

void CompositeCacheAddSkin(uint32_t monsterClass, HGrTexture texture) {
    ASSERT(texture);
    if (CacheEntry* old = Skins().Find(monsterClass))
        FreeEntry(Skins(), old);
    CacheEntry* entry = MemNewObject<CacheEntry>(__FILE__, __LINE__);
    entry->key.m_value = monsterClass;
    // The cache's own reference; the caller still has to close the handle it passed.
    entry->texture = HandleDuplicate(texture);
    Skins().Add(entry, THashKeyVal<uint32_t>::Hash(monsterClass));
}

void CompositeCacheFlush() {
    FreeAll(Textures());
    FreeAll(Skins());
}
