// The item drags and cursors of invint.h and invslot.h, alike for every slot the inventory windows show.
#include "ui/game/inventory/invint.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/item/itemcli.h"
#include "engine/frame/frinput.h"
#include "engine/gr/img/imgblt.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/inventory/invslot.h"

namespace {

const Vec2 DRAG_IMAGE_SIZE = {39, 48};
const Vec2 DRAG_IMAGE_HOTSPOT = {19.5f, 24};
const uint32_t DRAG_ITEM_TYPE_BAG = 3;
const uint32_t CURSOR_PICK_UP_ART = 134684;
const FrameCursorHotspot CURSOR_PICK_UP_HOTSPOT = {7, 14};
const uint32_t CURSOR_MOVE_ART = 9075;
const uint32_t CURSOR_REFUSED_ART = 8957;
const uint32_t CURSOR_REFUSAL_IMAGE = 89820;
const uint32_t CURSOR_FLAGS = GR_TEXTURE_CURSOR | GR_TEXTURE_ENABLE_MODIFICATION;

void SetCursorArt(uint32_t frameId, uint32_t art, FrameCursorHotspot hotspot) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    FrameSetCursorArt(frameId, name, hotspot);
}

HGrTexture CursorArt(uint32_t art) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    return GrTextureCreateFromFile(name, CURSOR_FLAGS);
}

HGrTexture EmptyCursor() {
    return GrTextureCreateEmpty(GR_FORMAT_ARGB8888, Coord2u(GR_CURSOR_SIDE, GR_CURSOR_SIDE), 0, CURSOR_FLAGS);
}

// Blends `source` over `cursor` by its alpha; the images blend from 8-bit colours, so a picture of
// another format comes in through a copy of that kind.
void BlendOver(HGrTexture cursor, HGrTexture source) {
    HGrTexture plain = EmptyCursor();
    GrTextureCopy(plain, Coord2u(0, 0), source, 0);
    GrTextureCopy(cursor, Coord2u(0, 0), plain, GR_BLT_ALPHA_BLEND);
    HandleClose(plain);
}

// An apply mode's picture stands beside the arrow, at half its size in the cursor's lower right
// quarter: the picture comes in at the cursor's size, whose second level is the half.
void BlendBeside(HGrTexture cursor, HGrTexture picture) {
    const uint32_t half = GR_CURSOR_SIDE / 2;
    HGrTexture plain = EmptyCursor();
    GrTextureCopy(plain, Coord2u(0, 0), picture, 0);
    HGrTexture halved = GrTextureCreateEmpty(GR_FORMAT_ARGB8888, Coord2u(GR_CURSOR_SIDE, GR_CURSOR_SIDE), 2,
                                             CURSOR_FLAGS | GR_TEXTURE_FORCE_MIP_LEVELS);
    GrTextureCopy(halved, Coord2u(0, 0), plain, 0);
    GrTextureBlt(cursor, Coord2u(half, half), halved, ImgRect{0, 0, half, half}, 1, GR_BLT_ALPHA_BLEND);
    HandleClose(halved);
    HandleClose(plain);
}

}  // namespace

void IInvSetItemCursor(uint32_t frameId, uint32_t item) {
    if (!item) {
        FrameClearCursor(frameId);
        return;
    }
    SetCursorArt(frameId, CURSOR_PICK_UP_ART, CURSOR_PICK_UP_HOTSPOT);
}

void IInvSetDragCursor(uint32_t frameId, uint32_t art, HGrTexture picture, bool refused) {
    SetCursorArt(frameId, art, FrameCursorHotspot{0, 0});
    if (!picture && !refused)
        return;
    HGrTexture composed = EmptyCursor();
    HGrTexture base = CursorArt(art);
    GrTextureCopy(composed, Coord2u(0, 0), base, 0);
    HandleClose(base);
    if (picture)
        BlendBeside(composed, picture);
    if (refused) {
        HGrTexture refusal = CursorArt(CURSOR_REFUSAL_IMAGE);
        BlendOver(composed, refusal);
        HandleClose(refusal);
    }
    FrameSetCursorTexture(frameId, composed);
    HandleClose(composed);
}

void InvSetItemDragCursor(uint32_t frameId, bool accepted) {
    IInvSetDragCursor(frameId, accepted ? CURSOR_MOVE_ART : CURSOR_REFUSED_ART, nullptr, !accepted);
}

void InvBeginItemDrag(uint32_t frameId, uint32_t item, uint32_t imageStyle) {
    const GmItemImageCreate image = {imageStyle, 0, item, GM_CTL_ITEM_TYPE_ITEM};
    FrameDragBegin(0, GmItemImageProc, const_cast<GmItemImageCreate*>(&image), DRAG_IMAGE_SIZE, DRAG_IMAGE_HOTSPOT);
    ItemCliData data = {};
    ItemCliGetData(item, &data);
    uint32_t code = data.type == DRAG_ITEM_TYPE_BAG ? INV_DRAG_BAG_ITEM : INV_DRAG_ITEM;
    FrameDragDropBegin(frameId, 0, 0, code, &item, sizeof(item));
}
