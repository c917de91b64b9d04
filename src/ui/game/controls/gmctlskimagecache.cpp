// The skill image's icon texture cache entry points of gmctlskimage.h.
#include "base/rtl/assertion.h"
#include "ui/game/controls/gmctlskimage.h"

namespace {

// The pointer is set exactly while the count is above zero. Neither is locked, so calls must not
// overlap between threads.
GmCtlTextureCache* s_iconTextureCache;
uint32_t s_iconTextureCacheReferenceCount;

}  // namespace

void GmCtlSkImageCacheAddRef() {
    // The old count is tested: 0 to 1 creates the cache, 1 to 2 only counts.
    if (!s_iconTextureCacheReferenceCount++) {
        ASSERT_MSG(!s_iconTextureCache, "!s_iconTextureCache");
        s_iconTextureCache = GmCtlTextureCacheCreate();
    }
}

void GmCtlSkImageCacheRelease() {
    ASSERT_MSG(s_iconTextureCacheReferenceCount, "s_iconTextureCacheReferenceCount");
    // 2 to 1 returns here; 1 to 0 destroys the cache and clears the pointer, which the next first
    // AddRef asserts.
    if (--s_iconTextureCacheReferenceCount)
        return;
    GmCtlTextureCacheDestroy(s_iconTextureCache);
    s_iconTextureCache = nullptr;
}

void GmCtlSkImageCacheGet(uint32_t count, const uint32_t* iconFileIds) {
    // A null list is accepted only with a count of 0.
    ASSERT_MSG(iconFileIds || !count, "iconFileIdFirst");
    ASSERT_MSG(s_iconTextureCache, "s_iconTextureCache");
    for (uint32_t i = 0; i < count; ++i)
        GmCtlTextureCachePreload(s_iconTextureCache, iconFileIds[i]);
}

void GmCtlSkImageCacheTrim() {
    ASSERT_MSG(s_iconTextureCache, "s_iconTextureCache");
    GmCtlTextureCacheTrim(s_iconTextureCache, GM_CTL_SKILL_IMAGE_CACHE_KEPT);
}

GmCtlTextureCache* GmCtlSkImageCacheGetCache() {
    return s_iconTextureCache;
}
