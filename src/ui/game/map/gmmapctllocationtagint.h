// Shared by the location tag's files (gmmapctllocationtag.h): the image lists of the icons and
// what an image token resolves to.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/controls/ctlimg.h"
#include "engine/gr/grmaterial.h"
#include "ui/game/map/gmmapctllocationtag.h"

// A map that stands for its successor (flags), the icon type that takes no clicks, and the
// character client's completion set of the maps open to the character.
const uint32_t GM_MAP_FLAG_SUCCESSOR = 0x8000000;
const uint32_t GM_MAP_ICON_TYPE_NO_HIT = 2;
const uint32_t GM_MAP_REACHABLE_SET = 4;

// What a token shows: a material (null unless loaded) with its texture scale and offset, texture
// transforms for the image child, and where the image stands: the point of it on the icon's
// centre, its size and its transparent margins.
struct GmMapLocationImage {
    HGrMaterial material = nullptr;
    Vec2 texScale = {0, 0};
    Vec2 texOffset = {0, 0};
    TArray<CtlImgPartTransform> extra{4};
    uint32_t anchorX = 0;
    uint32_t anchorY = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
};

// Makes the LOCATION_IMAGE_LISTS image lists from their art (the first icon's class start), and
// closes them (the last icon's class end).
void GmMapLocationImageListsCreate();
void GmMapLocationImageListsRelease();
uint32_t GmMapLocationImageListsCount();

// Resolves `token` of map `mission`'s icon into `image`; with `load` also makes its material,
// which the caller releases.
void GmMapLocationImageProps(uint32_t mission, const GmMapImageToken& token, bool load, GmMapLocationImage* image);
