// Image lists of frimglist.h: pages of images in rows, textures and materials made on demand.
#include "engine/frame/frimglist.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

const uint32_t FRAME_IMAGE_LIST_CHUNK = 64;
const uint32_t FRAME_IMAGE_LAYER_FLAGS = 0x180;
const uint32_t FRAME_IMAGE_MATERIAL_FLAGS = 0x3E0;
const uint32_t FRAME_IMAGE_ART_FLAGS = 112;
const uint32_t FRAME_IMAGE_BLEND = 0x1;

struct Layer {
    uint32_t format = 0;
    uint32_t texOp = 0;
    uint32_t flags = 0;
    TArray<HGrTexture> pages{FRAME_IMAGE_LIST_CHUNK};
};

class CImageList : public CHandleObject {
public:
    ~CImageList() override {
        for (uint32_t l = 0; l < layerCount; ++l) {
            for (HGrTexture texture : layers[l].pages)
                HandleCloseSafe(texture);
        }
        for (HGrMaterial material : materials)
            HandleCloseSafe(material);
    }

    uint32_t layerCount = 1;
    Layer layers[FRAME_IMAGE_LIST_LAYERS];
    TArray<HGrMaterial> materials{FRAME_IMAGE_LIST_CHUNK};
    Coord2u imgDims = {0, 0};
    Coord2u pageDims = {0, 0};
    uint32_t nextIndex = 0;
    TArray<uint32_t> freeIndexes{FRAME_IMAGE_LIST_CHUNK};
    uint32_t materialFlags = 0;
    uint32_t sortOrder = 0;
};

CImageList* Get(HFrameImageList list) {
    CImageList* object = static_cast<CImageList*>(HandleGet(list, FRAME_IMAGE_LIST_KEY));
    ASSERT(object);
    return object;
}

void CheckIndex(const CImageList* list, uint32_t index) {
    ASSERT_MSG(index < list->nextIndex, "index < m_nextIndex");
    for (const uint32_t* ptr = list->freeIndexes.begin(); ptr != list->freeIndexes.end(); ++ptr)
        ASSERT_MSG(index != *ptr, "index != *ptr");
}

// The page of image `index` and its place on it.
uint32_t Locate(const CImageList* list, uint32_t index, Coord2u* pos) {
    uint32_t perRow = list->pageDims.x / list->imgDims.x;
    uint32_t perPage = perRow * (list->pageDims.y / list->imgDims.y);
    uint32_t onPage = index % perPage;
    *pos = Coord2u(list->imgDims.x * (onPage % perRow), list->imgDims.y * (onPage / perRow));
    ASSERT_MSG(pos->x < list->pageDims.x, "pos->x < m_pageDims.x");
    ASSERT_MSG(pos->y < list->pageDims.y, "pos->y < m_pageDims.y");
    return index / perPage;
}

uint32_t RoundUpPow2(uint32_t value) {
    uint32_t pow2 = 1;
    while (pow2 < value)
        pow2 <<= 1;
    return pow2;
}

template <class T>
T* Slot(TArray<T>* array, uint32_t index) {
    if (index >= array->Count()) {
        uint32_t old = array->Count();
        array->SetCount(index + 1);
        for (uint32_t i = old; i <= index; ++i)
            (*array)[i] = nullptr;
    }
    return &(*array)[index];
}

// The page texture of `layer`, made empty when missing; a material made without it goes.
HGrTexture PageTexture(CImageList* list, uint32_t layer, uint32_t page) {
    HGrTexture* texture = Slot(&list->layers[layer].pages, page);
    if (!*texture) {
        *texture = GrTextureCreateEmpty(list->layers[layer].format, list->pageDims, 0, GR_TEXTURE_BLIT_SOURCE);
        HGrMaterial* material = Slot(&list->materials, page);
        HandleCloseSafe(*material);
        *material = nullptr;
    }
    return *texture;
}

HGrMaterial PageMaterial(CImageList* list, uint32_t page) {
    HGrMaterial* material = Slot(&list->materials, page);
    if (!*material) {
        HGrTexture textures[FRAME_IMAGE_LIST_LAYERS] = {};
        uint32_t texOps[FRAME_IMAGE_LIST_LAYERS] = {};
        uint32_t flags[FRAME_IMAGE_LIST_LAYERS] = {};
        uint32_t count = 0;
        for (uint32_t l = 0; l < list->layerCount; ++l) {
            const Layer& layer = list->layers[l];
            if (page >= layer.pages.Count() || !layer.pages[page])
                continue;
            textures[count] = layer.pages[page];
            texOps[count] = layer.texOp;
            flags[count++] = layer.flags;
        }
        *material = GrMaterialCreate(count, textures, texOps, flags, nullptr, nullptr,
                                     list->materialFlags | FRAME_IMAGE_MATERIAL_FLAGS, list->sortOrder);
    }
    return HandleDuplicate(*material);
}

HFrameImageList Create(uint32_t format, uint32_t texOp, uint32_t layerFlags, const Coord2u& imgDims,
                       const Coord2u& pageDims) {
    ASSERT(imgDims.x && imgDims.y && imgDims.x <= pageDims.x && imgDims.y <= pageDims.y);
    CImageList* list = MemNewObject<CImageList>(__FILE__, __LINE__);
    list->layers[0].format = format;
    list->layers[0].texOp = texOp;
    list->layers[0].flags = layerFlags + FRAME_IMAGE_LAYER_FLAGS;
    list->imgDims = imgDims;
    list->pageDims = pageDims;
    return HandleCreate(list, "HFrameImageList", FRAME_IMAGE_LIST_KEY, nullptr, nullptr);
}

}  // namespace

HFrameImageList FrameImageListCreateFromArt(uint32_t format, uint32_t texOp, uint32_t layerFlags,
                                            const Coord2u& imgDims, const Coord2u& artDims, const wchar_t* artFile,
                                            uint32_t imageCount) {
    ASSERT(artFile);
    HFrameImageList handle = Create(format, texOp, layerFlags, imgDims, artDims);
    CImageList* list = Get(handle);
    *Slot(&list->layers[0].pages, 0) = GrTextureCreateFromFile(artFile, FRAME_IMAGE_ART_FLAGS);
    list->nextIndex = imageCount;
    return handle;
}

HFrameImageList FrameImageListCreateBlank(uint32_t format, uint32_t texOp, uint32_t layerFlags, const Coord2u& imgDims) {
    ASSERT(imgDims.x <= FRAME_IMAGE_LIST_MAX_PAGE && imgDims.y <= FRAME_IMAGE_LIST_MAX_PAGE);
    return Create(format, texOp, layerFlags, imgDims, Coord2u(RoundUpPow2(imgDims.x), RoundUpPow2(imgDims.y)));
}

void FrameImageListAddLayer(HFrameImageList handle, uint32_t format, uint32_t texOp, uint32_t layerFlags) {
    CImageList* list = Get(handle);
    uint32_t layer = list->layerCount;
    ASSERT_MSG(layer < FRAME_IMAGE_LIST_LAYERS, "layer < LAYERS");
    list->layers[layer].format = format;
    list->layers[layer].texOp = texOp;
    list->layers[layer].flags = layerFlags + FRAME_IMAGE_LAYER_FLAGS;
    list->layerCount = layer + 1;
}

uint32_t FrameImageListAllocIndex(HFrameImageList handle) {
    CImageList* list = Get(handle);
    uint32_t count = list->freeIndexes.Count();
    if (!count)
        return list->nextIndex++;
    uint32_t index = list->freeIndexes[count - 1];
    list->freeIndexes.SetCount(count - 1);
    return index;
}

void FrameImageListReleaseIndex(HFrameImageList handle, uint32_t index) {
    CImageList* list = Get(handle);
    CheckIndex(list, index);
    list->freeIndexes.Add(index);
}

HGrMaterial FrameImageListGetImage(HFrameImageList handle, uint32_t index, Vec2* texSize, Vec2* texPos) {
    CImageList* list = Get(handle);
    CheckIndex(list, index);
    Coord2u pos;
    uint32_t page = Locate(list, index, &pos);
    float w = float(list->pageDims.x);
    float h = float(list->pageDims.y);
    *texSize = Vec2{list->imgDims.x / w - 1 / w, list->imgDims.y / h - 1 / h};
    *texPos = Vec2{(pos.x + 0.5f) / w, (pos.y + 0.5f) / h};
    // An image never written draws blank rather than leaving its page without a material.
    PageTexture(list, 0, page);
    return PageMaterial(list, page);
}

HGrTexture FrameImageListCopyImage(HFrameImageList handle, uint32_t index, Vec2* texSize, Vec2* texPos) {
    CImageList* list = Get(handle);
    CheckIndex(list, index);
    Coord2u pos;
    uint32_t page = Locate(list, index, &pos);
    Coord2u dims(RoundUpPow2(list->imgDims.x), RoundUpPow2(list->imgDims.y));
    HGrTexture result = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, dims, 0, 0);
    HGrTexture scratch = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, dims, 0, GR_TEXTURE_BLIT_SOURCE);
    const ImgRect rect = {pos.x, pos.y, pos.x + list->imgDims.x, pos.y + list->imgDims.y};
    bool first = true;
    for (uint32_t l = 0; l < list->layerCount; ++l) {
        const Layer& layer = list->layers[l];
        if (page >= layer.pages.Count() || !layer.pages[page])
            continue;
        GrTextureBlt(scratch, Coord2u(0, 0), layer.pages[page], rect, 0, 0);
        GrTextureCopy(result, Coord2u(0, 0), scratch, first ? 0 : FRAME_IMAGE_BLEND);
        first = false;
    }
    HandleClose(scratch);
    *texPos = Vec2{0.5f / dims.x, 0.5f / dims.y};
    *texSize = Vec2{float(list->imgDims.x - 1) / dims.x, float(list->imgDims.y - 1) / dims.y};
    return result;
}

void FrameImageListSetImage(HFrameImageList handle, uint32_t index, HGrTexture source, const ImgRect& sourceRect,
                            uint32_t levelOffset, uint32_t flags) {
    CImageList* list = Get(handle);
    CheckIndex(list, index);
    uint32_t layer = (flags >> 1) & 1;
    ASSERT_MSG(layer < list->layerCount, "layer < m_layerCount");
    Coord2u pos;
    uint32_t page = Locate(list, index, &pos);
    GrTextureBlt(PageTexture(list, layer, page), pos, source, sourceRect, levelOffset, flags & FRAME_IMAGE_BLEND);
}

void FrameImageListSetImageAt(HFrameImageList handle, uint32_t index, HGrTexture source, const Coord2u& pos,
                              uint32_t levelOffset, uint32_t flags) {
    const Coord2u& dims = Get(handle)->imgDims;
    FrameImageListSetImage(handle, index, source, ImgRect{pos.x, pos.y, pos.x + dims.x, pos.y + dims.y}, levelOffset,
                           flags);
}

void FrameImageListCopyFrom(HFrameImageList handle, uint32_t index, HFrameImageList srcHandle, uint32_t srcIndex,
                            uint32_t flags) {
    CImageList* list = Get(handle);
    CImageList* source = Get(srcHandle);
    ASSERT_MSG(list->imgDims.x == source->imgDims.x && list->imgDims.y == source->imgDims.y,
               "m_imgDims == srcList.m_imgDims");
    CheckIndex(source, srcIndex);
    Coord2u pos;
    uint32_t page = Locate(source, srcIndex, &pos);
    HGrTexture texture = page < source->layers[0].pages.Count() ? source->layers[0].pages[page] : nullptr;
    if (texture)
        FrameImageListSetImageAt(handle, index, texture, pos, 0, flags);
}

Vec2 FrameImageListGetImageSize(HFrameImageList handle) {
    const CImageList* list = Get(handle);
    return Vec2{float(list->imgDims.x), float(list->imgDims.y)};
}

void FrameImageListSetMaterial(HFrameImageList handle, uint32_t materialFlags, uint32_t sortOrder) {
    CImageList* list = Get(handle);
    list->materialFlags = materialFlags;
    list->sortOrder = sortOrder;
}
