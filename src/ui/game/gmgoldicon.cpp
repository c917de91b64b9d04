// The gold icon of gmgold.h: one image of the display's list, and the drag source of the carried
// or stored gold.
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frmodel.h"
#include "ui/game/gmgold.h"
#include "ui/game/gmpanelrecord.h"

namespace {

// Draws one image of a list and, when a style names a source of gold, lets the left button drag
// that gold. GmGoldIconProc keeps a GoldIcon record per frame from creation to destruction and
// hands it to the functions here. A press with gold to move builds the drag image and starts the
// drag; the end of the drag releases the image and tells the parent. Changes of gold just refresh
// the cursor.
const wchar_t GOLD_ICON_HAND_CURSOR[] = L"/Art/Ui/Cursors/Hand.tga";
const FrameCursorHotspot GOLD_ICON_HAND_HOTSPOT = {7, 14};
const float GOLD_ICON_DRAG_SIDE = 32;
const uint32_t GOLD_ICON_LAYER = 5;

// Owns both handles. m_dragModel is set just while a drag runs and so doubles as the sign of one;
// imageList may be null, and then nothing is drawn or dragged.
struct GoldIcon {
    HGrModel m_dragModel;
    uint32_t frameId;
    uint32_t imageIndex;
    HFrameImageList imageList;
};

uint32_t GoldIconSourceStyle(const GoldIcon* icon) {
    return FrameTestStyles(icon->frameId, GM_GOLD_ICON_STYLE_CARRIED | GM_GOLD_ICON_STYLE_STORED);
}

// The gold the icon drags, 0 when it is no drag source.
uint32_t GoldIconGold(const GoldIcon* icon) {
    uint32_t source = GoldIconSourceStyle(icon);
    // Without a player inventory the amount is 0, so no gold is asked for. If both source styles
    // are set, the carried gold wins here and in GoldIconBeginDrag.
    if (!source || !ItemCliHasPlayerInventory())
        return 0;
    return uint32_t(source & GM_GOLD_ICON_STYLE_CARRIED ? ItemCliGetGold() : ItemCliGetStorageGold());
}

void GoldIconRefreshCursor(const GoldIcon* icon) {
    if (GoldIconGold(icon) > 0)
        FrameSetCursorArt(icon->frameId, GOLD_ICON_HAND_CURSOR, GOLD_ICON_HAND_HOTSPOT);
    else
        FrameClearCursor(icon->frameId);
}

void GoldIconCreate(const FrameMsgHdr* hdr, const GmGoldIconCreate* param) {
    GoldIcon* icon = GmPanelRecordCreate<GoldIcon>(hdr);
    icon->imageIndex = param->imageIndex;
    // Kept before the check for a source, because a disabled icon still draws its image.
    icon->imageList = param->imageList ? HandleDuplicate(param->imageList) : nullptr;
    if (!GoldIconSourceStyle(icon)) {
        FrameEnable(icon->frameId, false);
        return;
    }
    FrameSubscribe(icon->frameId, UI_MSG_ITEM_GOLD_CHANGED);
    FrameSubscribe(icon->frameId, UI_MSG_ITEM_STORAGE_GOLD_CHANGED);
    GoldIconRefreshCursor(icon);
}

void GoldIconDestroy(const FrameMsgHdr* hdr, GoldIcon* icon) {
    if (icon->m_dragModel)
        HandleClose(icon->m_dragModel);
    if (icon->imageList)
        HandleClose(icon->imageList);
    // Last, because the handles closed above are read from the record.
    GmPanelRecordDestroy<GoldIcon>(hdr);
}

void GoldIconBeginDrag(GoldIcon* icon, uint32_t button) {
    ASSERT_MSG(!icon->m_dragModel, "!m_dragModel");
    if (!icon->imageList)
        return;
    // A missing list or image means no drag at all: the return comes before any drag state is set.
    Vec2 texDims = {0, 0}, texPos = {0, 0};
    HGrMaterial material = FrameImageListGetImage(icon->imageList, icon->imageIndex, &texDims, &texPos);
    if (!material)
        return;
    icon->m_dragModel = FrameModelQuad(MathRect{0, 0, GOLD_ICON_DRAG_SIDE, GOLD_ICON_DRAG_SIDE}, texPos,
                                       Vec2{texPos.x + texDims.x, texPos.y + texDims.y}, material);
    // Half of 32 is 16, the middle of the drag image, whatever size the icon has on screen.
    const float half = GOLD_ICON_DRAG_SIDE / 2;
    FrameDragBegin(0, CtlDragModelProc, &icon->m_dragModel, Vec2{GOLD_ICON_DRAG_SIDE, GOLD_ICON_DRAG_SIDE},
                   Vec2{half, half});
    uint32_t operation =
        GoldIconSourceStyle(icon) & GM_GOLD_ICON_STYLE_CARRIED ? GM_GOLD_DRAG_CARRIED : GM_GOLD_DRAG_STORED;
    FrameDragDropBegin(icon->frameId, button, 0, operation, nullptr, 0);
}

void GoldIconEndDrag(GoldIcon* icon, const FrameMsgDragSource& drag) {
    GoldIconRefreshCursor(icon);
    // The drag display ends before the model it was given is closed. Clearing the field then
    // allows the next press to start a drag.
    FrameDragEnd();
    ASSERT_MSG(icon->m_dragModel, "m_dragModel");
    HandleClose(icon->m_dragModel);
    icon->m_dragModel = nullptr;
    // Comes last, when the icon's state is settled. The parent gets the address of the message's
    // own drag data and should read it during the notification.
    FrameNotify(icon->frameId, GM_GOLD_NOTIFY_DRAGGED, reinterpret_cast<uintptr_t>(&drag), nullptr);
}

void GoldIconDraw(const GoldIcon* icon, const FrameMsgDraw& draw) {
    // Layer 5 is bit 32 of the mask; the image is added just when that layer has to be redrawn.
    if (!(draw.invalidLayers & (1u << GOLD_ICON_LAYER)) || !icon->imageList)
        return;
    FrameContentAddImageListImage(icon->frameId, draw.client, icon->imageList, icon->imageIndex, GOLD_ICON_LAYER,
                                  nullptr);
}

}  // namespace

uint32_t GmGoldIconProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        const auto* param = *static_cast<const GmGoldIconCreate* const*>(data);
        ASSERT_MSG(param, "msg.createParam");
        GoldIconCreate(hdr, param);
        return FrameDefProc(hdr, data, result);
    }
    auto* icon = GmPanelRecordGet<GoldIcon>(hdr);
    if (!icon)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The record is gone after this, so the default handling that follows must not use icon.
    case FRAME_MSG_DESTROY: GoldIconDestroy(hdr, icon); break;
    case FRAME_MSG_DRAWN: GoldIconDraw(icon, *static_cast<const FrameMsgDraw*>(data)); return 0;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        // Needs the first button, gold to drag and no drag under way; GoldIconBeginDrag asserts
        // the last. Other presses get the default handling.
        if (mouse.button == 0 && GoldIconGold(icon) > 0 && !icon->m_dragModel) {
            GoldIconBeginDrag(icon, mouse.button);
            return 0;
        }
        break;
    }
    case FRAME_MSG_DRAG_END: GoldIconEndDrag(icon, *static_cast<const FrameMsgDragSource*>(data)); return 0;
    case UI_MSG_ITEM_GOLD_CHANGED:
    case UI_MSG_ITEM_STORAGE_GOLD_CHANGED: GoldIconRefreshCursor(icon); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
