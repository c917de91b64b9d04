// The material storage slot of invelementslot.h: its icon by state, its quantity and the drag of
// the stored stack.
#include "ui/game/inventory/invelementslot.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmtipitem.h"
#include "ui/game/inventory/invint.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uiicon.h"

namespace {


// Every element's icon over the slot background, in three looks: bright for the highlighted slot,
// plain for a stored material, dim for none stored. One image per element, so that every element
// the panel may show has its image.
const uint32_t ART_ELEMENT_BACKGROUND = 199313;
const uint32_t ART_ELEMENT_ICONS = 143027;
const uint32_t ELEMENT_ICON_SIDE = 16;
// The icon sheet is read in rows of eight cells, each 16 on a side.
const uint32_t ELEMENT_ICONS_ACROSS = 8;
// Modifiable: each look adjusts the colours of its own copy.
const uint32_t ELEMENT_ICON_TEXTURE_FLAGS = GR_TEXTURE_ENABLE_MODIFICATION;
// Indexes both LOOK_ADJUST and s_elementImageLists, so the order of the three looks must match the
// rows of the table. LOOKS is their number.
enum ElementLook : uint32_t { LOOK_BRIGHT, LOOK_PLAIN, LOOK_DIM, LOOKS };
const float LOOK_ADJUST[LOOKS][5] = {{0, 1, 0, 1, 1.25f}, {0, 1, 0, 1, 1}, {0, 1, 0, 0.3f, 0.8f}};
// Shared by the slots on screen. The count below tells the first slot to build the lists and the
// last one to close them.
HFrameImageList s_elementImageLists[LOOKS];
uint32_t s_elementSlotCount;

const uint32_t ELEMENT_ICON_LAYER = 8;
const float ELEMENT_TEXT_OFFSET_Y = -3;
// Keeps the number clear of the icon. A slot 60 wide and 16 high has its text end at 37 and its
// icon square start at 44.
const float ELEMENT_TEXT_RIGHT_GAP = 23;
const uint32_t ELEMENT_TEXT_STYLE = 0x28000;
const uint32_t ELEMENT_TEXT_NUMBER = 4;

const uint32_t POINTER_PRESSED = 0x1;
const uint32_t POINTER_DRAGGING = 0x4;
// Squared, which saves a square root: the drag starts 3 units from the press point. A move by (2,
// 2) gives 8 and is still a click; (3, 0) gives 9 and is a drag.
const float ELEMENT_DRAG_DISTANCE_SQ = 9;
const uint32_t ELEMENT_DRAG_IMAGE_STYLE = 21;

const uint32_t ELEMENT_CURSOR_MOVE_ART = 9075;
const uint32_t ELEMENT_CURSOR_REFUSED_ART = 8957;
const uint32_t ELEMENT_CURSOR_REFUSED_IMAGE = 89820;
const uint32_t ELEMENT_TIP_ALL_LINES = 255;

// Record of one slot frame. The element is fixed at creation; the item changes by control message
// and is 0 when nothing is stored.
struct ElementSlot {
    uint32_t frameId;
    uint32_t element;
    uint32_t item;
    Vec2 pressPoint;
    // Combination of the two POINTER bits: 0 when idle, pressed from mouse down, and both while
    // dragging.
    uint32_t pointerState;
    // Set while the stack is being dragged. It leaves the icon out of the drawing; the quantity
    // stays.
    bool hidden;
    bool highlighted;
};

HGrTexture ElementSlotLoadArt(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return GrTextureCreateFromFile(name, ELEMENT_ICON_TEXTURE_FLAGS);
}

HFrameImageList ElementSlotBuildLook(const float* adjust) {
    HFrameImageList list = FrameImageListCreateBlank(19, 7, 384, Coord2u(ELEMENT_ICON_SIDE, ELEMENT_ICON_SIDE));
    HGrTexture background = ElementSlotLoadArt(ART_ELEMENT_BACKGROUND);
    HGrTexture icons = ElementSlotLoadArt(ART_ELEMENT_ICONS);
    // Both textures get their colours before any image is composed from them.
    for (HGrTexture texture : {background, icons}) {
        if (texture)
            GrTextureAdjustColor(texture, adjust[0], adjust[1], adjust[2], adjust[3], adjust[4]);
    }
    for (uint32_t element = 0; element < ITEM_ELEMENTS; ++element) {
        // Allocated once per element in ascending order with none skipped, because the drawing
        // code uses the element number directly as image index. Leaving out a hidden element would
        // shift the icons after it.
        uint32_t index = FrameImageListAllocIndex(list);
        FrameImageListSetImageEx(list, index, background, Coord2u(0, 0), 0, 0);
        // Element 10 lies in column 2 of row 1, so its cell runs from x 32 to 48 and from y 16 to
        // 32.
        uint32_t x = element % ELEMENT_ICONS_ACROSS * ELEMENT_ICON_SIDE;
        uint32_t y = element / ELEMENT_ICONS_ACROSS * ELEMENT_ICON_SIDE;
        FrameImageListSetImage(list, index, icons, ImgRect{x, y, x + ELEMENT_ICON_SIDE, y + ELEMENT_ICON_SIDE}, 0, 1);
    }
    // The textures were needed just for composing; the list goes to the caller, which keeps it
    // until InvElementSlotReleaseImages.
    HandleCloseSafe(icons);
    HandleCloseSafe(background);
    return list;
}

void InvElementSlotBuildImages() {
    // The old count is tested, so building happens when it goes from 0 to 1. Each call needs one
    // matching release.
    if (s_elementSlotCount++)
        return;
    for (uint32_t look = 0; look < LOOKS; ++look)
        s_elementImageLists[look] = ElementSlotBuildLook(LOOK_ADJUST[look]);
}

void InvElementSlotReleaseImages() {
    // The new count is tested, so the lists close when the last slot goes. Clearing the handles
    // lets a later slot build them afresh.
    if (--s_elementSlotCount)
        return;
    for (HFrameImageList& list : s_elementImageLists) {
        HandleCloseSafe(list);
        list = nullptr;
    }
}

uint32_t ElementSlotQuantity(const ElementSlot* slot) {
    // The slot may still hold the id of an item the client has dropped. Such an id counts as
    // quantity 0, the same as no item, and the slot then looks empty.
    return slot->item && ItemCliValidate(slot->item) ? ItemCliGetQuantity(slot->item) : 0;
}

void ElementSlotSetCursor(const ElementSlot* slot) {
    IInvSetItemCursor(slot->frameId, slot->item);
}

// Text and colour are renewed on each draw, so changing the state takes no more than storing it
// and invalidating the frame. The icon is added just when its own layer has to be rebuilt.
void ElementSlotOnDrawn(const ElementSlot* slot, const FrameMsgDraw& draw) {
    uint32_t quantity = ElementSlotQuantity(slot);
    uint32_t text = FrameGetChild(slot->frameId, INV_ELEMENT_SLOT_CHILD_TEXT);
    if (!text)
        text = FrameCreate(slot->frameId, ELEMENT_TEXT_STYLE, INV_ELEMENT_SLOT_CHILD_TEXT, CtlTextProc, nullptr,
                           nullptr);
    uint32_t color = slot->highlighted ? INV_ELEMENT_SLOT_COLOR_HIGHLIGHT
                     : quantity         ? INV_ELEMENT_SLOT_COLOR_STORED
                                        : INV_ELEMENT_SLOT_COLOR_EMPTY;
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
    const wchar_t* number = TextEncodeArgs(ELEMENT_TEXT_NUMBER, TEXT_PARAM_NUM1, quantity, TEXT_PARAM_END);
    FrameSendMessage(text, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(number), nullptr);
    // Layer 8 is bit 0x100 of the mask. This test stands after the text update, so the number
    // stays current even when the icon is skipped.
    if (!(draw.invalidLayers & (1u << ELEMENT_ICON_LAYER)) || slot->hidden)
        return;
    ElementLook look = slot->highlighted ? LOOK_BRIGHT : quantity ? LOOK_PLAIN : LOOK_DIM;
    const MathRect& client = draw.client;
    float side = client.y2 - client.y1;
    // A square as high as the client, set against its right edge: in a client of 60 by 16 it spans
    // x 44 to 60.
    MathRect square = {client.x2 - side, client.y1, client.x2, client.y2};
    FrameContentAddImageListImage(slot->frameId, square, s_elementImageLists[look], slot->element,
                                  ELEMENT_ICON_LAYER, nullptr);
}

void ElementSlotOnLayout(const ElementSlot* slot, const FrameMsgLayout& layout) {
    // The text is first made by a draw, so a layout before that finds no child and has nothing to
    // place.
    if (uint32_t text = FrameGetChild(slot->frameId, INV_ELEMENT_SLOT_CHILD_TEXT))
        FrameSetRect(text, Vec2{0, ELEMENT_TEXT_OFFSET_Y},
                     Vec2{layout.clientWidth - ELEMENT_TEXT_RIGHT_GAP, layout.clientHeight});
}

void ElementSlotOnPress(ElementSlot* slot, const FrameMsgMouse& mouse) {
    // The second press of a double click leaves the state idle, so its release sends no second
    // click notification and moving cannot start a drag.
    if (mouse.button != 0 || mouse.doubleClick)
        return;
    slot->pressPoint = Vec2{mouse.x, mouse.y};
    slot->pointerState |= POINTER_PRESSED;
}

void ElementSlotOnMove(ElementSlot* slot, const FrameMsgMouse& mouse) {
    // Goes on only when pressed and not yet dragging, and with an item to drag. An empty slot can
    // still be clicked.
    if ((slot->pointerState & (POINTER_PRESSED | POINTER_DRAGGING)) != POINTER_PRESSED || !slot->item)
        return;
    float dx = mouse.x - slot->pressPoint.x, dy = mouse.y - slot->pressPoint.y;
    if (dx * dx + dy * dy < ELEMENT_DRAG_DISTANCE_SQ)
        return;
    // The state changes before the drag begins, so a mouse move arriving meanwhile fails the test
    // above and cannot start a second drag.
    slot->hidden = true;
    slot->pointerState |= POINTER_DRAGGING;
    FrameInvalidate(slot->frameId);
    InvBeginItemDrag(slot->frameId, slot->item, ELEMENT_DRAG_IMAGE_STYLE);
}

void ElementSlotOnRelease(ElementSlot* slot, const FrameMsgMouse& mouse) {
    if (mouse.button != 0)
        return;
    // An exact comparison: with the dragging bit also set, the release ends a drag and must not
    // count as a click.
    if (slot->pointerState == POINTER_PRESSED) {
        Vec2 inParent = {mouse.x, mouse.y};
        FrameConvertPoint(&inParent, slot->frameId, Vec2{mouse.x, mouse.y}, FrameGetParent(slot->frameId));
        // The point is passed by address and lives on this stack frame, so the receiver may use it
        // just during the notification.
        FrameNotify(slot->frameId, INV_ELEMENT_SLOT_NOTIFY_CLICK, reinterpret_cast<uintptr_t>(&inParent), nullptr);
    }
    slot->pointerState = 0;
}

// The slot is restored and the frame's drag closed before the notification, so the panel hears of
// a drag that is already over.
void ElementSlotOnDragEnded(ElementSlot* slot) {
    slot->hidden = false;
    slot->pointerState &= ~POINTER_DRAGGING;
    FrameInvalidate(slot->frameId);
    FrameDragEnd();
    ElementSlotSetCursor(slot);
    FrameNotify(slot->frameId, INV_ELEMENT_SLOT_NOTIFY_DRAG_ENDED, 0, nullptr);
}

void ElementSlotOnDragQuery(const ElementSlot* slot, const FrameMsgDragSource& drag) {
    if (drag.dataWord != INV_DRAG_ITEM && drag.dataWord != INV_DRAG_BAG_ITEM) {
        ASSERT_MSG(false, "No valid case for switch variable 'msg.code'");
        return;
    }
    wchar_t art[FILE_ID_NAME_CHARS];
    // A nonzero drop result means the target under the pointer accepts the item. Otherwise the
    // refused cursor is set, with an extra image below.
    FileMakeIdName(drag.dropResult ? ELEMENT_CURSOR_MOVE_ART : ELEMENT_CURSOR_REFUSED_ART, art);
    FrameSetCursorArt(slot->frameId, art, FrameCursorHotspot{0, 0});
    if (drag.dropResult)
        return;
    FileMakeIdName(ELEMENT_CURSOR_REFUSED_IMAGE, art);
    FrameSetCursorImage(slot->frameId, art);
}

void ElementSlotSetItem(ElementSlot* slot, uint32_t item) {
    slot->item = item;
    FrameInvalidate(slot->frameId);
    if (item) {
        const GmTipItemCreate tip = {item, ELEMENT_TIP_ALL_LINES};
        FrameSetTooltip(slot->frameId, 0, GmTipItemProc, &tip, sizeof(tip));
    } else {
        // An empty slot still explains itself: the short tip gets the element instead of an item.
        FrameSetTooltip(slot->frameId, 0, GmTipItemShortProc, &slot->element, sizeof(slot->element));
    }
    ElementSlotSetCursor(slot);
}

void ElementSlotOnCreate(const FrameMsgHdr* hdr, void* data) {
    ElementSlot* slot = GmPanelRecordCreate<ElementSlot>(hdr);
    // The message data points to the create parameter, and the parameter's value is the element
    // itself, so there is one dereference and then a cast.
    slot->element = uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void**>(data)));
    ASSERT_MSG(slot->element < ITEM_ELEMENTS, "element < ITEM_ELEMENTS");
    InvElementSlotBuildImages();
    FrameSubscribe(hdr->frameId, UI_MSG_ITEM_ICON_REFRESHED);
    // Comes after the element is stored, because the empty slot's tooltip reads it.
    ElementSlotSetItem(slot, 0);
}

}  // namespace

uint32_t InvElementSlotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        ElementSlotOnCreate(hdr, data);
        return FrameDefProc(hdr, data, result);
    }
    ElementSlot* slot = GmPanelRecordGet<ElementSlot>(hdr);
    if (!slot)
        return FrameDefProc(hdr, data, result);
    // Meaningful for the two control messages, which carry a number in the pointer; the other
    // cases read the data as a structure.
    uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(data));
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // Frees the record, so nothing after this may use slot. The image release pairs with the
        // build in ElementSlotOnCreate.
        GmPanelRecordDestroy<ElementSlot>(hdr);
        InvElementSlotReleaseImages();
        break;
    case FRAME_MSG_DRAWN: ElementSlotOnDrawn(slot, *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_LAYOUT: ElementSlotOnLayout(slot, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MOUSE_DOWN: ElementSlotOnPress(slot, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_MOVE: ElementSlotOnMove(slot, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_UP: ElementSlotOnRelease(slot, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_DRAG_END: ElementSlotOnDragEnded(slot); return 0;
    case FRAME_MSG_DRAG_QUERY: ElementSlotOnDragQuery(slot, *static_cast<const FrameMsgDragSource*>(data)); return 0;
    case INV_ELEMENT_SLOT_MSG_HIGHLIGHT:
        slot->highlighted = value != 0;
        FrameInvalidate(slot->frameId);
        return 0;
    case INV_ELEMENT_SLOT_MSG_SET_ITEM: ElementSlotSetItem(slot, value); return 0;
    case UI_MSG_ITEM_ICON_REFRESHED:
        // The message names one item, and just the slot holding it redraws. It then goes on to the
        // default procedure.
        if (slot->item && GmPanelWord(data) == slot->item)
            FrameInvalidate(slot->frameId);
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
