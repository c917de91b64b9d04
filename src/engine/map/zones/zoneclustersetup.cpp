// Implements ZoneClustersSetup and ZoneClustersLoadModels of zoneclusters.h:
// the cluster model table and the atlas of its textures.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grfvf.h"
#include "engine/map/zones/zoneclusterpack.h"
#include "engine/map/zones/zoneclusters.h"
#include "engine/map/zones/zones.h"
#include "engine/model/model.h"

namespace {

// The stand-in of a model that cannot be loaded: an upright quad 32 wide and 32 high.
struct QuadVertex {
    float position[3];
    float normal[3];
    float uv[2];
};
const QuadVertex QUAD[4] = {{{-16, 0, 0}, {0, 0, -1}, {0, 1}},
                            {{-16, 0, -32}, {0, 0, -1}, {0, 0}},
                            {{16, 0, 0}, {0, 0, -1}, {1, 1}},
                            {{16, 0, -32}, {0, 0, -1}, {1, 0}}};
const uint16_t QUAD_INDICES[6] = {0, 1, 2, 2, 1, 3};
const uint32_t QUAD_FVF = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1);
// An opaque white DXT3 block: alpha all set, both colours white, every texel colour 0.
const uint32_t WHITE_BLOCK[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0x0000FFFF, 0};
const uint32_t DXT_BLOCK_BYTES = 16;

HGrTexture WhiteTexture(uint32_t width, uint32_t height) {
    std::vector<uint8_t> blocks(size_t(width / 4) * (height / 4) * DXT_BLOCK_BYTES);
    for (size_t at = 0; at < blocks.size(); at += DXT_BLOCK_BYTES)
        std::memcpy(&blocks[at], WHITE_BLOCK, DXT_BLOCK_BYTES);
    uint8_t* level = blocks.data();
    return GrTextureCreate(&level, GR_FORMAT_DXT3, {width, height}, 1, 0);
}

// The atlas slot of a texture of `size`: its own size, or the smallest class when it has none.
void SlotSize(const uint32_t size[2], uint32_t slot[2]) {
    ZoneTextureSize(ZoneClusterTextureClass(size[0], size[1]), &slot[0], &slot[1]);
}

}  // namespace

void ZoneClustersLoadModels(uint32_t count, const wchar_t* const* names, const uint32_t (*sizes)[2],
                            HGrGeoset* geosets, uint32_t* textureCount, uint32_t* textureIndices, HGrTexture* textures,
                            uint32_t* flags) {
    for (uint32_t i = 0; i < count; ++i) {
        geosets[i] = nullptr;
        flags[i] = 0;
    }
    *textureCount = 0;
    ClusterModel(count, names, geosets, textureCount, textureIndices, textures, flags);
    for (uint32_t i = 0; i < count; ++i) {
        if (geosets[i])
            continue;
        geosets[i] = GrGeosetCreate(4, QUAD_FVF, QUAD, 6, QUAD_INDICES, 0);
        textureIndices[i] = *textureCount;
        textures[(*textureCount)++] = WhiteTexture(sizes[i][0], sizes[i][1]);
        flags[i] = 0;
    }
}

void ZoneClustersSetup(CZones* zones) {
    CZoneMap* map = &zones->map;
    TArray<const wchar_t*> names;
    ZoneDefsCollectClusterModels(&zones->defs, true, &names);
    const uint32_t n = names.Count();
    if (!n)
        return;
    std::vector<uint32_t> sizes(2 * size_t(n));
    auto* sizePairs = reinterpret_cast<uint32_t(*)[2]>(sizes.data());
    if (!ZoneModelsGetSizes(&zones->models, n, names.Ptr(), sizePairs))
        return;
    std::vector<HGrGeoset> geosets(n);
    std::vector<uint32_t> textureIndices(n), flags(n);
    std::vector<HGrTexture> textures(2 * size_t(n), nullptr);
    uint32_t textureCount = 0;
    ZoneClustersLoadModels(n, names.Ptr(), sizePairs, geosets.data(), &textureCount, textureIndices.data(),
                           textures.data(), flags.data());
    // A texture's slot is that of the (last) model drawn with it.
    std::vector<uint32_t> textureSizes(2 * size_t(textureCount), 0);
    for (uint32_t i = 0; i < n; ++i) {
        ASSERT_MSG(textureIndices[i] < textureCount, "texIndex[index] < texCount");
        SlotSize(sizePairs[i], &textureSizes[2 * textureIndices[i]]);
    }
    uint32_t atlasSize[2];
    std::vector<uint32_t> positions(2 * size_t(textureCount));
    auto* places = reinterpret_cast<uint32_t(*)[2]>(positions.data());
    auto* slots = reinterpret_cast<const uint32_t(*)[2]>(textureSizes.data());
    ZoneClusterPackTextures(textureCount, slots, atlasSize, places);
    map->atlas = GrTextureCreateEmpty(GR_FORMAT_DXT3, {atlasSize[0], atlasSize[1]}, 0, GR_TEXTURE_ENABLE_MODIFICATION);
    for (uint32_t t = 0; t < textureCount; ++t) {
        // Only the slot's part: a texture larger than its size code says stays in its slot.
        if (textures[t])
            GrTextureBlt(map->atlas, {places[t][0], places[t][1]}, textures[t], {0, 0, slots[t][0], slots[t][1]}, 0, 0);
    }
    // The table is indexed by the cluster model list's ids, which props carry.
    map->clusterModels.SetCount(zones->models.count + 1);
    map->clusterModels.ZeroRange(0, zones->models.count + 1);
    for (uint32_t i = 0; i < n; ++i) {
        const ZoneModelEntry* entry = ZoneModelsFind(&zones->models, names[i]);
        ZoneClusterModel& model = map->clusterModels[entry->id];
        HandleCloseSafe(model.geoset);
        model.geoset = geosets[i];
        const uint32_t t = textureIndices[i];
        const float width = float(atlasSize[0]), height = float(atlasSize[1]);
        model.uAxis[0] = float(slots[t][0]) / width;
        model.uAxis[1] = 0.0f;
        model.uAxis[2] = float(places[t][0]) / width;
        model.vAxis[0] = 0.0f;
        model.vAxis[1] = float(slots[t][1]) / height;
        model.vAxis[2] = float(places[t][1]) / height;
        model.flags = flags[i];
    }
    for (uint32_t t = 0; t < textureCount; ++t)
        HandleCloseSafe(textures[t]);
}
