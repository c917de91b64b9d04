// For the tests of the skill icon cache and its users: a loader that counts what the cache loads
// and makes a flat-coloured 64 x 64 texture instead of reading the archive.
#pragma once

#include <map>
#include <string>

#include "base/rtl/mem.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgmem.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/controls/gmctltexturecache.h"

class GmCtlTextureCacheCountingLoader {
public:
    static const uint32_t SIDE = 64;

    explicit GmCtlTextureCacheCountingLoader(uint32_t argb = 0xFF808080) {
        s_loads.clear();
        s_argb = argb;
        GmCtlTextureCacheTestSetLoader(Load);
        // Icons an earlier loader made, in its colour, are not this one's.
        if (GmCtlTextureCache* cache = GmCtlSkImageCacheGetCache())
            GmCtlTextureCacheTrim(cache, 0);
    }
    ~GmCtlTextureCacheCountingLoader() { GmCtlTextureCacheTestSetLoader(nullptr); }
    // Loads of the archive name `name` so far, respectively of all names.
    static uint32_t Loads(const wchar_t* name) { return s_loads.count(name) ? s_loads[name] : 0; }
    static uint32_t AllLoads() {
        uint32_t all = 0;
        for (const auto& entry : s_loads)
            all += entry.second;
        return all;
    }

private:
    static HGrTexture Load(const wchar_t* name, uint32_t flags) {
        ++s_loads[name];
        const Coord2u dims(SIDE, SIDE);
        ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
        uint32_t* texels = reinterpret_cast<uint32_t*>(image[0]);
        for (uint32_t i = 0; i < SIDE * SIDE; ++i)
            texels[i] = s_argb;
        HGrTexture texture = GrTextureCreate(image, GR_FORMAT_ARGB8888, dims, 1, flags);
        MemFree(image);
        return texture;
    }
    static inline std::map<std::wstring, uint32_t> s_loads;
    static inline uint32_t s_argb = 0;
};
