// The start menu's item icon (gmstartmenu.h): in the popup's entries, and floating on the screen
// where the player dragged it, a button that opens its item and can be dragged again.
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frmodel.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/gmstartmenuint.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"

namespace {

// Draws an item's picture on top of a button and makes it draggable, and also builds the picture
// that an entry shows while it is dragged. UiCtlBtnProc is named as the base in answer to the base
// query, and several messages still go to FrameDefProc after the icon's own work. The icons share
// one image list, counted by s_instanceCount: creation takes a share and destruction gives it
// back. The image is chosen afresh at each draw from the push, hover, focus and highlight states.
const uint32_t ICON_STYLE_EXTRA = 0x20000;
const Vec2 MENU_ICON_SIZE = {24, 24};
// Four images per icon (idle, hovered, pushed, pushed and hovered), 18 icons, 32 x 32 each.
const uint32_t ICON_ART = 146421;
const Coord2u ICON_IMAGE = {32, 32};
const Coord2u ICON_ART_DIMS = {512, 512};
const uint32_t ICON_IMAGES = 72;
// Item 6 uses icon 17, whose images 68 to 71 are the last of the 72; items 13 and 14 share icon
// 13. If START_MENU_ITEMS grows without a new value here, the added item silently gets icon 0.
const uint32_t ICON_OF_ITEM[START_MENU_ITEMS] = {2, 0, 3, 9, 8, 7, 17, 1, 6, 12, 14, 15, 11, 13, 13, 5, 10};
// The image reaches 3 units below the frame and is 24 / 21 of its width.
const float IMAGE_OVERHANG = 3;
const float IMAGE_SCALE = 24.0f / 21.0f;
const float DRAG_MODEL_SCALE = 0.875f;
// Squared distance: an icon must move 8 units to start a drag, twice what an entry needs.
const float ICON_DRAG_SQUARED = 64;
const wchar_t HAND_CURSOR[] = L"/Art/Ui/Cursors/Hand.tga";
const FrameCursorHotspot HAND_HOTSPOT = {7, 14};

HFrameImageList s_icons;
uint32_t s_instanceCount;

struct StartMenuIcon {
    uint32_t frameId;
    uint32_t item;
    uint32_t firstImage;
    uint32_t highlight;
    Vec2 press;
    bool dragging;
    HGrModel dragModel;
};

void IconsAcquire() {
    // Only the first icon creates the list. The count goes up whatever comes of that, so each
    // release matches an acquire.
    if (s_instanceCount++)
        return;
    ASSERT_MSG(!s_icons, "!s_icons");
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(ICON_ART, art);
    s_icons = FrameImageListCreate(3, 7, 0, ICON_IMAGE, ICON_ART_DIMS, art, ICON_IMAGES);
}

void IconsRelease() {
    if (--s_instanceCount || !s_icons)
        return;
    HandleClose(s_icons);
    // Cleared so that the next first icon passes the assertion in IconsAcquire and creates the
    // list again.
    s_icons = nullptr;
}

void IconCreate(const FrameMsgHdr* hdr, uint32_t item) {
    ASSERT_MSG(item < START_MENU_ITEMS, "m_item < START_MENU_ITEMS");
    StartMenuIcon* icon = GmPanelRecordCreate<StartMenuIcon>(hdr);
    icon->item = item;
    icon->firstImage = ICON_OF_ITEM[item] * 4;
    // Taken before the early return below, since IconDestroy releases a share whether or not the
    // icon has a tooltip.
    IconsAcquire();
    if (hdr->style & START_MENU_ICON_STYLE_NO_TIP)
        return;
    const wchar_t* tip = GmStartMenuGetItemName(item);
    FrameSetTooltip(icon->frameId, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
}

void IconDestroy(const FrameMsgHdr* hdr, StartMenuIcon* icon) {
    if (icon->dragModel)
        HandleClose(icon->dragModel);
    GmPanelRecordDestroy<StartMenuIcon>(hdr);
    IconsRelease();
}

uint32_t IconImage(const StartMenuIcon* icon) {
    const uint32_t frame = icon->frameId;
    // Pushed adds 2; hovered, focused or highlighted adds 1. With a first image of 36, a pushed
    // icon under the mouse shows image 39.
    uint32_t state = CtlBtnIsPushed(frame) ? 2 : 0;
    if (FrameIsMouseOver(frame) || FrameHasFocus(frame) || icon->highlight)
        state += 1;
    return icon->firstImage + state;
}

void IconDraw(const StartMenuIcon* icon, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & (1u << START_MENU_ICON_LAYER)) || !s_icons)
        return;
    const MathRect& w = draw.window;
    // The image grows 3 units down and by 24 / 21 to the right, so a frame of 21 x 21 gets an
    // image of 24 x 24.
    const MathRect rect = {w.x1, w.y1 - IMAGE_OVERHANG, w.x1 + (w.x2 - w.x1) * IMAGE_SCALE, w.y2};
    FrameContentAddImageListImage(icon->frameId, rect, s_icons, IconImage(icon), START_MENU_ICON_LAYER, nullptr);
}

// The icon's image on a quad a little smaller than the dragged icon, for the drag frame.
HGrModel IconDragModel(const StartMenuIcon* icon) {
    if (!s_icons)
        return nullptr;
    Vec2 texDims = {0, 0}, texPos = {0, 0};
    // The idle image is used whatever state the icon is in.
    HGrMaterial material = FrameImageListGetImage(s_icons, icon->firstImage, &texDims, &texPos);
    if (!material)
        return nullptr;
    const float side = START_MENU_DRAG_SIDE * DRAG_MODEL_SCALE;
    // The side is 24 * 0.875 = 21, which leaves 1.5 units free at each edge.
    const float inset = (START_MENU_DRAG_SIDE - side) / 2;
    HGrModel model = FrameModelQuad(MathRect{inset, inset, inset + side, inset + side}, texPos,
                                    Vec2{texPos.x + texDims.x, texPos.y + texDims.y}, material);
    HandleClose(material);
    return model;
}

void IconMouseMove(StartMenuIcon* icon, const FrameMsgMouse& mouse) {
    if (icon->dragging || !(mouse.buttonState & 1) || !IGmStartMenuMovedFrom(icon->press, mouse, ICON_DRAG_SQUARED))
        return;
    icon->dragging = true;
    icon->dragModel = IconDragModel(icon);
    IGmStartMenuDragBegin(icon->frameId, START_MENU_DRAG_ICON, icon->item, &icon->dragModel);
}

void IconEndDrag(StartMenuIcon* icon, const FrameMsgDragSource& drag) {
    const Vec2 corner = IGmStartMenuDragEnd(drag, &icon->dragModel);
    icon->dragging = false;
    if (drag.dropResult == START_MENU_ICON_DROP_PLACE) {
        StartMenuDrop moved = {icon->item, corner};
        // The corner comes back in the icon's own coordinates and is turned into the parent's.
        // `moved` is a local, so the receiver has to read it during the notification.
        FrameConvertPoint(&moved.point, icon->frameId, moved.point, FrameGetParent(icon->frameId));
        FrameNotify(icon->frameId, START_MENU_ICON_NOTIFY_MOVED, reinterpret_cast<uintptr_t>(&moved), nullptr);
    } else if (drag.dropResult == START_MENU_ICON_DROP_REMOVE) {
        FrameNotify(icon->frameId, START_MENU_ICON_NOTIFY_REMOVED, icon->item, nullptr);
    }
}

// The tooltip opens toward the middle of the screen from the quarter the icon is in.
void IconMoved(const StartMenuIcon* icon, const FrameMsgMoved& moved) {
    const bool left = moved.x <= moved.parentWidth / 2;
    const bool lower = moved.y <= moved.parentHeight / 2;
    // Indexed by lower, then left, with y growing upward. At (100, 700) in a parent of 1000 x 800
    // the icon is left but not lower and takes {3, 10}; exactly halfway counts as left and lower.
    static const uint32_t ANCHORS[2][2][2] = {{{5, 12}, {3, 10}}, {{12, 5}, {10, 3}}};
    const uint32_t* anchor = ANCHORS[lower][left];
    FrameUpdateTooltip(icon->frameId, anchor[0], anchor[1], Vec2{0, 0});
}

void IconHover(const FrameMsgHdr* hdr, bool over) {
    if (hdr->style & START_MENU_ICON_STYLE_HAND) {
        if (over)
            FrameSetCursorArt(hdr->frameId, HAND_CURSOR, HAND_HOTSPOT);
        else
            FrameClearCursor(hdr->frameId);
    }
    FrameNotify(hdr->frameId, START_MENU_ICON_NOTIFY_HOVER, over ? 1 : 0, nullptr);
}

}  // namespace

uint32_t GmStartMenuIconProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlBtnProc;
        *query->style |= ICON_STYLE_EXTRA;
        query->baseParam = nullptr;
        return 0;
    }
    case FRAME_MSG_CREATE:
        IconCreate(hdr, uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data))));
        return FrameDefProc(hdr, data, result);
    default:
        break;
    }
    auto* icon = GmPanelRecordGet<StartMenuIcon>(hdr);
    if (!icon)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        IconDestroy(hdr, icon);
        break;
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = MENU_ICON_SIZE;
        return 0;
    case FRAME_MSG_DRAWN: {
        // Default handling goes first, so the image is added after it. It may also end the frame,
        // and `icon` would then point to a destroyed record, hence the check before drawing.
        uint32_t answer = FrameDefProc(hdr, data, result);
        if (FrameIsValid(hdr->frameId))
            IconDraw(icon, *static_cast<const FrameMsgDraw*>(data));
        return answer;
    }
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        icon->press = Vec2{mouse.x, mouse.y};
        icon->dragging = false;
        // Unlike an entry, the icon passes the press on, so the button can react to it too.
        break;
    }
    case FRAME_MSG_MOUSE_MOVE:
        IconMouseMove(icon, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_DRAG_END:
        IconEndDrag(icon, *static_cast<const FrameMsgDragSource*>(data));
        return 0;
    case FRAME_MSG_DROP_QUERY: {
        const auto& target = *static_cast<const FrameMsgDropTarget*>(data);
        // A floating icon let go over this one counts as placed; drags of another kind leave the
        // result as it was.
        if (target.dataWord == START_MENU_DRAG_ICON)
            *target.dropResult = START_MENU_ICON_DROP_PLACE;
        return 0;
    }
    case FRAME_MSG_MOVED:
        IconMoved(icon, *static_cast<const FrameMsgMoved*>(data));
        break;
    case FRAME_MSG_MOUSE_OVER:
        IconHover(hdr, data != nullptr);
        break;
    case START_MENU_ICON_MSG_DRAG_MODEL:
        *static_cast<HGrModel*>(result) = IconDragModel(icon);
        return 0;
    case START_MENU_ICON_MSG_HIGHLIGHT:
        // Kept in the record because the entry's hover is not the icon's own; IconImage reads it
        // at the next draw, which the invalidation brings about.
        icon->highlight = uint32_t(reinterpret_cast<uintptr_t>(data));
        FrameInvalidate(hdr->frameId);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
