// Image lists of frimglist.h: pages of images in rows, textures and materials made on demand.
#include "engine/frame/frimglist.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

// Images of one size are packed in a grid on page-sized textures, and an image's index alone
// decides its page and cell. Callers claim an index, blit pixels into it, then ask for the page's
// material together with the texture coordinates of that cell. Layers share the same grid, so page
// n of each layer goes into one material for page n. Textures and materials are created on demand
// and cached by page number, and creating or replacing a page texture drops that page's material
// so that the next request rebuilds it. Public calls resolve the handle first, and those taking an
// index also check that it is in use.
const uint32_t FRAME_IMAGE_LIST_CHUNK = 64;
const uint32_t FRAME_IMAGE_LAYER_FLAGS = 0x180;
const uint32_t FRAME_IMAGE_MATERIAL_FLAGS = 0x3E0;
const uint32_t FRAME_IMAGE_ART_FLAGS = 112;
const uint32_t FRAME_IMAGE_BLEND = 0x1;

struct Layer {
    uint32_t format = 0;
    uint32_t texOp = 0;
    uint32_t flags = 0;
    // Indexed by page number; a null entry, or a page past the end, means nothing has been made on
    // this layer for that page.
    TArray<HGrTexture> pages{FRAME_IMAGE_LIST_CHUNK};
};

class CImageList : public CHandleObject {
public:
    // Stopping at layerCount is enough, because Blt refuses layers that were not added and so they
    // never get pages.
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
    // Uses the same page numbers as Layer::pages. Null means PageMaterial has to build the
    // material on the next request.
    TArray<HGrMaterial> materials{FRAME_IMAGE_LIST_CHUNK};
    Coord2u imgDims = {0, 0};
    Coord2u pageDims = {0, 0};
    // One past the highest index in use or released so far. Indexes below it are in use unless
    // they are listed in freeIndexes.
    uint32_t nextIndex = 0;
    TArray<uint32_t> freeIndexes{FRAME_IMAGE_LIST_CHUNK};
    uint32_t materialFlags = 0;
    uint32_t sortOrder = 0;
};

// nullText lets callers with two handles tell in the assertion which one was null. The result can
// still be null for a non-null handle, so callers test it.
CImageList* Get(HFrameImageList list, const char* nullText) {
    ASSERT_MSG(list, nullText);
    if (!list)
        return nullptr;
    CImageList* object = static_cast<CImageList*>(HandleGet(list, FRAME_IMAGE_LIST_KEY));
    ASSERT_MSG(object, "ptr");
    return object;
}

CImageList* Get(HFrameImageList list) {
    return Get(list, "imgList");
}

// Released indexes are refused as well, which also stops the same index from entering freeIndexes
// twice and being handed out to two owners. The search is linear in the number of released
// indexes.
bool CheckIndex(const CImageList* list, uint32_t index) {
    ASSERT_MSG(index < list->nextIndex, "index < m_nextIndex");
    if (index >= list->nextIndex)
        return false;
    for (const uint32_t* ptr = list->freeIndexes.begin(); ptr != list->freeIndexes.end(); ++ptr) {
        ASSERT_MSG(index != *ptr, "index != *ptr");
        if (index == *ptr)
            return false;
    }
    return true;
}

// The list of `handle` with `index` in use, or null after a failed check.
CImageList* GetImage(HFrameImageList handle, uint32_t index) {
    CImageList* list = Get(handle);
    return list && CheckIndex(list, index) ? list : nullptr;
}

// The page of image `index` and its place on it.
uint32_t Locate(const CImageList* list, uint32_t index, Coord2u* pos) {
    // Partial cells at the right and bottom edges are left unused. With 256x128 pages and 64x32
    // images, perRow is 4 and perPage 16, so index 21 is cell 5 of page 1, at (64, 32). The
    // divisions rely on the creation checks: image sides are not zero and not larger than the
    // page.
    uint32_t perRow = list->pageDims.x / list->imgDims.x;
    uint32_t perPage = perRow * (list->pageDims.y / list->imgDims.y);
    uint32_t onPage = index % perPage;
    *pos = Coord2u(list->imgDims.x * (onPage % perRow), list->imgDims.y * (onPage / perRow));
    ASSERT_MSG(pos->x < list->pageDims.x, "pos->x < m_pageDims.x");
    ASSERT_MSG(pos->y < list->pageDims.y, "pos->y < m_pageDims.y");
    return index / perPage;
}

// Gives 64 for 48, 64 for 64 and 1 for 0. The value must not exceed 2^31, since beyond that pow2
// would shift out to 0 and the loop would not end.
uint32_t RoundUpPow2(uint32_t value) {
    uint32_t pow2 = 1;
    while (pow2 < value)
        pow2 <<= 1;
    return pow2;
}

// Grows the array as needed, so a page can be reached before the ones below it. The added entries
// are set to null because callers read null as not made yet. Use the pointer before the same array
// grows again, as growing may move its storage.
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
    // The material is dropped only when a texture is created. Later blits into an existing texture
    // leave the cached material valid, since it refers to that same texture.
    if (!*texture) {
        *texture = GrTextureCreateEmpty(list->layers[layer].format, list->pageDims, 0, GR_TEXTURE_BLIT_SOURCE);
        HGrMaterial* material = Slot(&list->materials, page);
        HandleCloseSafe(*material);
        *material = nullptr;
    }
    return *texture;
}

// The list keeps its own handle in the cache and the caller gets a duplicate, so closing the
// returned handle does not take the material away from the list.
HGrMaterial PageMaterial(CImageList* list, uint32_t page) {
    HGrMaterial* material = Slot(&list->materials, page);
    if (!*material) {
        HGrTexture textures[FRAME_IMAGE_LIST_LAYERS] = {};
        uint32_t texOps[FRAME_IMAGE_LIST_LAYERS] = {};
        uint32_t flags[FRAME_IMAGE_LIST_LAYERS] = {};
        uint32_t count = 0;
        for (uint32_t l = 0; l < list->layerCount; ++l) {
            const Layer& layer = list->layers[l];
            // Layers without a texture for this page are skipped and the rest close up: if only
            // layer 1 has one, it becomes texture 0 of the material.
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
    CImageList* list = MemNewObject<CImageList>(__FILE__, __LINE__);
    list->layers[0].format = format;
    list->layers[0].texOp = texOp;
    // The base bits are added, not ORed, so layerFlags must not already contain them or the sum
    // would carry into other bits.
    list->layers[0].flags = layerFlags + FRAME_IMAGE_LAYER_FLAGS;
    list->imgDims = imgDims;
    list->pageDims = pageDims;
    return HandleCreate(list, "HFrameImageList", FRAME_IMAGE_LIST_KEY, nullptr, nullptr);
}

// Layer 0's page 0 becomes the art file; a material made without it goes.
void SetArt(CImageList* list, const wchar_t* artFile) {
    // Only page 0 comes from the file. Its size is not read back: the grid and the texture
    // coordinates use the pageDims given at creation, so the art has to match them.
    HGrTexture* texture = Slot(&list->layers[0].pages, 0);
    HandleCloseSafe(*texture);
    *texture = GrTextureCreateFromFile(artFile, FRAME_IMAGE_ART_FLAGS);
    HGrMaterial* material = Slot(&list->materials, 0);
    HandleCloseSafe(*material);
    *material = nullptr;
}

// Bit 0 of flags asks for blending and bit 1 picks the layer: 3 blends into layer 1, while 2
// writes to layer 1 without blending. The target page is created here if this is its first image.
void Blt(CImageList* list, uint32_t index, HGrTexture source, const ImgRect& sourceRect, uint32_t levelOffset,
         uint32_t flags) {
    uint32_t layer = (flags >> 1) & 1;
    ASSERT_MSG(layer < list->layerCount, "layer < m_layerCount");
    if (layer >= list->layerCount)
        return;
    Coord2u pos;
    uint32_t page = Locate(list, index, &pos);
    GrTextureBlt(PageTexture(list, layer, page), pos, source, sourceRect, levelOffset, flags & FRAME_IMAGE_BLEND);
}

// The rectangle has this list's image size, whichever texture pos refers to. For 64x32 images,
// (64, 32) gives the edges 64, 32, 128, 64.
ImgRect ImageRectAt(const CImageList* list, const Coord2u& pos) {
    return ImgRect{pos.x, pos.y, pos.x + list->imgDims.x, pos.y + list->imgDims.y};
}

}  // namespace

HFrameImageList FrameImageListCreate(uint32_t format, uint32_t texOp, uint32_t layerFlags, const Coord2u& imgDims,
                                     const Coord2u& artDims, const wchar_t* artFile, uint32_t imageCount) {
    ASSERT_MSG(artFile, "artFilename");
    ASSERT_MSG(imgDims.x, "imgDims.x");
    ASSERT_MSG(imgDims.y, "imgDims.y");
    ASSERT_MSG(artDims.x >= imgDims.x, "artDims.x >= imgDims.x");
    ASSERT_MSG(artDims.y >= imgDims.y, "artDims.y >= imgDims.y");
    if (!artFile || !imgDims.x || !imgDims.y || artDims.x < imgDims.x || artDims.y < imgDims.y)
        return nullptr;
    HFrameImageList handle = Create(format, texOp, layerFlags, imgDims, artDims);
    CImageList* list = Get(handle);
    SetArt(list, artFile);
    // The images in the art count as in use from the start, so FrameImageListAllocIndex hands out
    // imageCount first. Indexes that do not fit on page 0 fall on later pages, which start empty.
    list->nextIndex = imageCount;
    return handle;
}

HFrameImageList FrameImageListCreateBlank(uint32_t format, uint32_t texOp, uint32_t layerFlags, const Coord2u& imgDims) {
    ASSERT_MSG(imgDims.x, "imgDims.x");
    ASSERT_MSG(imgDims.y, "imgDims.y");
    ASSERT_MSG(imgDims.x <= FRAME_IMAGE_LIST_MAX_PAGE, "imgDims.x <= MAX_PAGE");
    ASSERT_MSG(imgDims.y <= FRAME_IMAGE_LIST_MAX_PAGE, "imgDims.y <= MAX_PAGE");
    if (!imgDims.x || !imgDims.y || imgDims.x > FRAME_IMAGE_LIST_MAX_PAGE || imgDims.y > FRAME_IMAGE_LIST_MAX_PAGE)
        return nullptr;
    // The rounded side is less than twice the image side, so exactly one image fits on a page: a
    // 40x20 image gets a 64x32 page of its own, and index equals page number.
    return Create(format, texOp, layerFlags, imgDims, Coord2u(RoundUpPow2(imgDims.x), RoundUpPow2(imgDims.y)));
}

// The new layer starts without pages, so cached materials stay correct until the first blit into
// it creates a texture and drops that page's material.
void FrameImageListAdd(HFrameImageList handle, uint32_t format, uint32_t texOp, uint32_t layerFlags) {
    CImageList* list = Get(handle);
    if (!list)
        return;
    uint32_t layer = list->layerCount;
    ASSERT_MSG(layer < FRAME_IMAGE_LIST_LAYERS, "layer < LAYERS");
    if (layer >= FRAME_IMAGE_LIST_LAYERS)
        return;
    list->layers[layer].format = format;
    list->layers[layer].texOp = texOp;
    list->layers[layer].flags = layerFlags + FRAME_IMAGE_LAYER_FLAGS;
    list->layerCount = layer + 1;
}

void FrameImageListSetArt(HFrameImageList handle, const wchar_t* artFile) {
    CImageList* list = Get(handle);
    ASSERT_MSG(artFile, "artFilename");
    if (list && artFile)
        SetArt(list, artFile);
}

// The index released last is reused first: after releasing 1 and then 0, the next two calls return
// 0 and 1. New indexes are taken only when none are waiting.
uint32_t FrameImageListAllocIndex(HFrameImageList handle) {
    CImageList* list = Get(handle);
    if (!list)
        return 0;
    uint32_t count = list->freeIndexes.Count();
    if (!count)
        return list->nextIndex++;
    uint32_t index = list->freeIndexes[count - 1];
    list->freeIndexes.SetCount(count - 1);
    return index;
}

// The pixels stay on the page, so whoever gets this index next sees the old image until it writes
// its own.
void FrameImageListReleaseIndex(HFrameImageList handle, uint32_t index) {
    if (CImageList* list = GetImage(handle, index))
        list->freeIndexes.Add(index);
}

HGrMaterial FrameImageListGetImage(HFrameImageList handle, uint32_t index, Vec2* texDims, Vec2* texPos) {
    ASSERT_MSG(texDims, "texDims");
    ASSERT_MSG(texPos, "texPos");
    CImageList* list = GetImage(handle, index);
    if (!list || !texDims || !texPos)
        return nullptr;
    Coord2u pos;
    uint32_t page = Locate(list, index, &pos);
    // Coordinates run from the centre of the first texel to the centre of the last, so that
    // filtering does not pull in neighbouring images. For a 64 wide image at x 64 on a 256 page,
    // texPos.x is 64.5/256 and texDims.x is 63/256, ending at 127.5/256.
    float w = float(list->pageDims.x);
    float h = float(list->pageDims.y);
    *texDims = Vec2{list->imgDims.x / w - 1 / w, list->imgDims.y / h - 1 / h};
    *texPos = Vec2{(pos.x + 0.5f) / w, (pos.y + 0.5f) / h};
    // An image never written draws blank rather than leaving its page without a material.
    PageTexture(list, 0, page);
    return PageMaterial(list, page);
}

// Flattens the layers into a new texture that the list does not keep, so the caller owns the
// handle. If no layer has the page, the texture is returned as it was created.
HGrTexture FrameImageListCopyImage(HFrameImageList handle, uint32_t index, Vec2* texDims, Vec2* texPos) {
    ASSERT(texDims && texPos);
    CImageList* list = GetImage(handle, index);
    if (!list || !texDims || !texPos)
        return nullptr;
    Coord2u pos;
    uint32_t page = Locate(list, index, &pos);
    Coord2u dims(RoundUpPow2(list->imgDims.x), RoundUpPow2(list->imgDims.y));
    HGrTexture result = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, dims, 0, 0);
    HGrTexture scratch = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, dims, 0, GR_TEXTURE_BLIT_SOURCE);
    // Follows the first layer that has this page, which need not be layer 0. That one is copied
    // plainly, and later layers are blended over it in order.
    bool first = true;
    for (uint32_t l = 0; l < list->layerCount; ++l) {
        const Layer& layer = list->layers[l];
        if (page >= layer.pages.Count() || !layer.pages[page])
            continue;
        GrTextureBlt(scratch, Coord2u(0, 0), layer.pages[page], ImageRectAt(list, pos), 0, 0);
        GrTextureCopy(result, Coord2u(0, 0), scratch, first ? 0 : FRAME_IMAGE_BLEND);
        first = false;
    }
    HandleClose(scratch);
    *texPos = Vec2{0.5f / dims.x, 0.5f / dims.y};
    *texDims = Vec2{float(list->imgDims.x - 1) / dims.x, float(list->imgDims.y - 1) / dims.y};
    return result;
}

void FrameImageListSetImage(HFrameImageList handle, uint32_t index, HGrTexture source, const ImgRect& sourceRect,
                            uint32_t levelOffset, uint32_t flags) {
    if (CImageList* list = GetImage(handle, index))
        Blt(list, index, source, sourceRect, levelOffset, flags);
}

void FrameImageListSetImageEx(HFrameImageList handle, uint32_t index, HGrTexture source, const Coord2u& pos,
                              uint32_t levelOffset, uint32_t flags) {
    if (CImageList* list = GetImage(handle, index))
        Blt(list, index, source, ImageRectAt(list, pos), levelOffset, flags);
}

void FrameImageListCopy(HFrameImageList dstHandle, uint32_t dstIndex, HFrameImageList srcHandle, uint32_t srcIndex,
                        uint32_t flags) {
    CImageList* list = Get(dstHandle, "dstList");
    CImageList* source = Get(srcHandle, "srcList");
    if (!list || !source)
        return;
    ASSERT_MSG(list->imgDims.x == source->imgDims.x && list->imgDims.y == source->imgDims.y,
               "m_imgDims == srcList.m_imgDims");
    if (list->imgDims.x != source->imgDims.x || list->imgDims.y != source->imgDims.y)
        return;
    if (!CheckIndex(source, srcIndex) || !CheckIndex(list, dstIndex))
        return;
    Coord2u pos;
    uint32_t page = Locate(source, srcIndex, &pos);
    // Only layer 0 of the source is read, while flags choose the layer written in the destination.
    // A source page that was never made is not created, and the destination then stays as it was.
    HGrTexture texture = page < source->layers[0].pages.Count() ? source->layers[0].pages[page] : nullptr;
    if (texture)
        Blt(list, dstIndex, texture, ImageRectAt(list, pos), 0, flags);
}

void FrameImageListGetImageDims(Vec2* dims, HFrameImageList handle) {
    ASSERT(dims);
    *dims = Vec2{0, 0};
    // A null handle is accepted here and gives zero dimensions; it returns before Get, which would
    // assert on it.
    if (!handle)
        return;
    if (const CImageList* list = Get(handle))
        *dims = Vec2{float(list->imgDims.x), float(list->imgDims.y)};
}

// PageMaterial reads these values when it builds a material, so set them before the first
// FrameImageListGetImage of a page; a cached material keeps the values it was built with.
void FrameImageListSetUser(HFrameImageList handle, uint32_t materialFlags, uint32_t sortOrder) {
    if (CImageList* list = Get(handle)) {
        list->materialFlags = materialFlags;
        list->sortOrder = sortOrder;
    }
}
