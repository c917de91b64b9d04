// The inventory slot of invslot.h: its item and look, the pointer, the drags it starts and ends.
#include "ui/game/inventory/invslot.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/composite/composite.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/invint.h"
#include "ui/game/inventory/invslotint.h"
#include "ui/uiicon.h"

namespace {

// Runs an inventory slot on top of the item image control, which InvSlotProc names as its base.
// The slot's record holds the item, flags, mark, highlight and background kind, and
// IInvSlotRefresh turns them into one display style for the base. A press followed by enough
// movement starts an item drag, while an apply message starts a drag without one; both set the
// hidden flag, which SlotEndDrag clears and which tells whether a drag is out. The background
// images are shared by the slots and counted from creation to destruction.
const uint32_t SLOT_PRESSED = 0x1;
// Set in addition to SLOT_PRESSED, so a slot being dragged by the mouse holds 3 and no longer
// equals SLOT_PRESSED alone.
const uint32_t SLOT_DRAGGING = 0x2;
// A press becomes a drag once the mouse has moved 3 units.
const float SLOT_DRAG_DISTANCE_SQ = 9;
const uint32_t SLOT_DRAG_IMAGE_STYLE = 42;
// A drag that rests this long on a bag tab opens its bag.
const uint32_t SLOT_HOVER_TIMER = 0;
const float SLOT_HOVER_SECONDS = 0.5f;

// Display flags of the item image.
const uint32_t IMAGE_QUANTITY = 0x20;
const uint32_t IMAGE_MARK = 0x40;
const uint32_t IMAGE_SECOND_OVERLAY = 0x80;
const uint32_t IMAGE_WEAPON = 0x100;
const uint32_t IMAGE_HIGHLIGHT = 0x800;
const uint32_t IMAGE_HIDDEN = 0x1000;
// This value and the next two share bits (6 is 4 + 2, 3 is 2 + 1), so they must not be combined;
// SlotDisplayFlags adds at most one of them.
const uint32_t IMAGE_DIMMED = 6;
const uint32_t IMAGE_FRAMED = 3;
const uint32_t IMAGE_EMPTY = 1;

// The slot art: twenty backgrounds of 52 x 64 on a 260 x 256 sheet, shared by every slot.
const uint32_t BACKGROUND_LAYER = 0;
HFrameImageList s_slotBackgroundImageList;
uint32_t s_slotCount;


// Passed by address as the base control's parameter, so it lives at file scope rather than inside
// InvSlotProc. Its item is 0: a slot starts empty and gets its item by message.
const GmItemImageCreate SLOT_IMAGE = {0, 0, 0, GM_CTL_ITEM_TYPE_ITEM};

void SlotBackgroundsAcquire() {
    if (s_slotCount++)
        return;
    wchar_t art[FILE_ID_NAME_CHARS];
    // The sheet is chosen when the first slot is created and stays in use until the last one is
    // destroyed.
    IInvSlotBackgroundArt(art);
    s_slotBackgroundImageList =
        FrameImageListCreate(19, 7, 0, Coord2u(52, 64), Coord2u(260, 256), art, INV_SLOT_BACKGROUND_IMAGES);
}

// Only the call that brings the count to 0 closes the list. Clearing the handle lets SlotOnDrawn
// and the set-background assertion see that there is none.
void SlotBackgroundsRelease() {
    if (--s_slotCount)
        return;
    HandleCloseSafe(s_slotBackgroundImageList);
    s_slotBackgroundImageList = nullptr;
}

// The open bag tab and equipped backgrounds show with or without an item, the others only in an
// empty slot, and INV_SLOT_BACK_NONE not at all. Kind 18, for example, disappears once the slot
// holds an item.
bool SlotShowsBackground(const InvSlot* slot) {
    uint32_t kind = slot->backgroundKind;
    return kind == INV_SLOT_BACK_BAG_TAB_OPEN || kind == INV_SLOT_BACK_EQUIPPED ||
           (!slot->item && kind != INV_SLOT_BACK_NONE);
}

// Overlay bits add up, but the base look is the first that applies: hidden, dimmed, framed, then
// empty. An item with INV_SLOT_QUANTITY on background kind 16 gives 0x20 | 3 = 0x23; the same slot
// without an item gives 3.
uint32_t SlotDisplayFlags(const InvSlot* slot) {
    // Slot and image bits are numbered differently: 0x20 is the mark in the slot's flags but the
    // quantity in the image's. They have to be translated, not copied.
    const struct {
        uint32_t slotFlag, imageFlag;
    } overlays[] = {{INV_SLOT_QUANTITY, IMAGE_QUANTITY},
                    {INV_SLOT_MARK, IMAGE_MARK},
                    {INV_SLOT_SECOND_OVERLAY, IMAGE_SECOND_OVERLAY},
                    {INV_SLOT_WEAPON, IMAGE_WEAPON}};
    uint32_t display = 0;
    for (const auto& overlay : overlays)
        display |= (slot->flags & overlay.slotFlag) ? overlay.imageFlag : 0;
    // An empty slot has no stack to count.
    if (!slot->item)
        display &= ~IMAGE_QUANTITY;
    if (slot->highlighted || (slot->flags & INV_SLOT_HIGHLIGHTED))
        display |= IMAGE_HIGHLIGHT;
    // A marked slot looks hidden without having the hidden bit, so the mark is not mistaken for a
    // drag in progress.
    if ((slot->flags & INV_SLOT_HIDDEN) || slot->marked)
        return display | IMAGE_HIDDEN;
    if (slot->flags & INV_SLOT_DIMMED)
        return display | IMAGE_DIMMED;
    if (slot->backgroundKind == INV_SLOT_BACK_BAG_TAB_OPEN || slot->backgroundKind == INV_SLOT_BACK_EQUIPPED)
        return display | IMAGE_FRAMED;
    return display | (SlotShowsBackground(slot) ? IMAGE_EMPTY : 0);
}

// The hidden bit is also the record of a drag or apply mode being out: SlotStartApply, SlotEndDrag
// and SlotOnItemRemoved test it.
void SlotSetHidden(InvSlot* slot, bool hidden) {
    slot->flags = hidden ? (slot->flags | INV_SLOT_HIDDEN) : (slot->flags & ~INV_SLOT_HIDDEN);
    IInvSlotRefresh(slot);
}

void SlotSetItemCursor(const InvSlot* slot) {
    IInvSetItemCursor(slot->frameId, slot->item);
}

void SlotNotifyAt(const InvSlot* slot, uint32_t notifyId, Vec2 point) {
    Vec2 inParent = point;
    FrameConvertPoint(&inParent, slot->frameId, point, FrameGetParent(slot->frameId));
    // The parent receives the address of a local variable, so it must read the point before the
    // notification returns.
    FrameNotify(slot->frameId, notifyId, reinterpret_cast<uintptr_t>(&inParent), nullptr);
}

void SlotOnPress(InvSlot* slot, const FrameMsgMouse& mouse) {
    if (mouse.button != 0)
        return;
    // A double click on an item does not set SLOT_PRESSED, so it starts no drag and its release
    // adds no click. On an empty slot it counts as an ordinary press.
    if (mouse.doubleClick && slot->item) {
        SlotNotifyAt(slot, INV_SLOT_NOTIFY_DOUBLE_CLICK, Vec2{mouse.x, mouse.y});
        return;
    }
    slot->pressPoint = Vec2{mouse.x, mouse.y};
    slot->pointerState |= SLOT_PRESSED;
}

void SlotOnMove(InvSlot* slot, const FrameMsgMouse& mouse) {
    if ((slot->pointerState & (SLOT_PRESSED | SLOT_DRAGGING)) != SLOT_PRESSED)
        return;
    // Squared lengths are compared: a move of (2, 2) gives 8 and is still a press, (3, 0) gives 9
    // and starts the drag. An empty or locked slot stays pressed, so its release can still be a
    // click.
    float dx = mouse.x - slot->pressPoint.x;
    float dy = mouse.y - slot->pressPoint.y;
    if (dx * dx + dy * dy < SLOT_DRAG_DISTANCE_SQ || !slot->item || (slot->flags & INV_SLOT_LOCKED))
        return;
    slot->pointerState |= SLOT_DRAGGING;
    SlotSetHidden(slot, true);
    InvBeginItemDrag(slot->frameId, slot->item, SLOT_DRAG_IMAGE_STYLE);
}

void SlotOnRelease(InvSlot* slot, const FrameMsgMouse& mouse) {
    if (mouse.button != 0)
        return;
    // The exact comparison excludes a drag, whose state is 3, and a release without a press here,
    // whose state is 0.
    if (slot->pointerState == SLOT_PRESSED && mouse.over)
        SlotNotifyAt(slot, INV_SLOT_NOTIFY_CLICK, Vec2{mouse.x, mouse.y});
    slot->pointerState = 0;
}

// Ends a drag or apply mode that started here, once: a second end finds the item shown again.
void SlotEndDrag(InvSlot* slot) {
    if (!(slot->flags & INV_SLOT_HIDDEN))
        return;
    // The hidden bit is cleared before the drag is ended and the parent is told, so an end
    // arriving from within those calls returns at the test above.
    slot->pointerState &= ~SLOT_DRAGGING;
    SlotSetHidden(slot, false);
    HandleCloseSafe(slot->dragOverlayTexture);
    // Only SlotStartApply sets this texture, and it asserts that the field is null before the next
    // apply mode.
    slot->dragOverlayTexture = nullptr;
    FrameDragEnd();
    SlotSetItemCursor(slot);
    FrameNotify(slot->frameId, INV_SLOT_NOTIFY_DRAG_ENDED, 0, nullptr);
}

void SlotStartApply(InvSlot* slot, const InvSlotApply& apply) {
    // The player may ask again while the item is still out: one drag at a time.
    if (!slot->item || (slot->flags & INV_SLOT_HIDDEN))
        return;
    ASSERT_MSG(!slot->dragOverlayTexture, "!m_dragOverlayTexture");
    // The duplicate is the slot's own reference, so the sender may release its texture.
    // SlotEndDrag or SlotOnDestroy closes it.
    slot->dragOverlayTexture = apply.texture ? GrTextureDuplicate(apply.texture) : nullptr;
    // Set before the drag begins, so that an end reported straight away is not ignored by
    // SlotEndDrag.
    SlotSetHidden(slot, true);
    uint32_t item = slot->item;
    FrameDragDropBegin(slot->frameId, 0, FRAME_DRAG_DROP_ON_PRESS, apply.mode, &item, sizeof(item));
}

// The cursor that tells the player how the drag from here goes.
void SlotOnDragQuery(const InvSlot* slot, const FrameMsgDragSource& drag) {
    const uint32_t ART_APPLY = 9085, ART_SALVAGE_KIT = 111825, ART_SALVAGE = 265534;
    // The last argument of IInvSetDragCursor is true for a refusal, the reverse of the flag given
    // to InvSetItemDragCursor.
    switch (drag.dataWord) {
    case INV_DRAG_ITEM:
    case INV_DRAG_BAG_ITEM: InvSetItemDragCursor(slot->frameId, drag.dropResult != INV_EFFECT_NONE); return;
    case INV_DRAG_APPLY_UPGRADE:
    case INV_DRAG_APPLY_DYE:
    case INV_DRAG_APPLY_TOOL:
    case INV_DRAG_APPLY_OTHER:
        IInvSetDragCursor(slot->frameId, ART_APPLY, slot->dragOverlayTexture, drag.dropResult == INV_EFFECT_NONE);
        return;
    // Effect 11 changes the picture; 8 and 12 keep the kit without refusal; any other result, 0
    // included, shows the kit refused.
    case INV_DRAG_APPLY_SALVAGE:
        // Salvaging shows the kit over what it may salvage or open, else refused.
        if (drag.dropResult == INV_EFFECT_SALVAGE)
            IInvSetDragCursor(slot->frameId, ART_SALVAGE, nullptr, false);
        else
            IInvSetDragCursor(slot->frameId, ART_SALVAGE_KIT, nullptr,
                              drag.dropResult != INV_EFFECT_HOVER_ONLY && drag.dropResult != INV_EFFECT_SALVAGE_KIT);
        return;
    default: ASSERT_MSG(false, "No valid case for switch variable 'msg.code'"); return;
    }
}

void SlotOnDrawn(const InvSlot* slot, const FrameMsgDraw& draw) {
    // Matches SlotDisplayFlags, where hidden, marked and dimmed slots return before a framed or
    // empty look is chosen.
    if ((slot->flags & (INV_SLOT_HIDDEN | INV_SLOT_DIMMED)) || slot->marked || !s_slotBackgroundImageList)
        return;
    if (!(draw.invalidLayers & (1u << BACKGROUND_LAYER)) || !SlotShowsBackground(slot))
        return;
    // The background kind is used directly as the image's index in the sheet, so a new kind needs
    // an image at that position.
    FrameContentAddImageListImage(slot->frameId, draw.client, s_slotBackgroundImageList, slot->backgroundKind,
                                  BACKGROUND_LAYER, nullptr);
}

void SlotSetItem(InvSlot* slot, uint32_t item) {
    // Sending the same item again changes nothing and leaves the mark in place; only a different
    // item clears it. The hidden bit survives both, so a slot whose item changes during a drag
    // stays hidden until the drag ends.
    if (item == slot->item)
        return;
    slot->item = item;
    GmItemImageItem image = {0, item, GM_CTL_ITEM_TYPE_ITEM};
    FrameSendMessage(slot->frameId, GM_ITEM_IMAGE_MSG_SET_ITEM, &image, nullptr);
    slot->marked = false;
    IInvSlotRefresh(slot);
    SlotSetItemCursor(slot);
}

void SlotOnItemRemoved(InvSlot* slot, const uint32_t* words) {
    // The second word is the removed item's id. Without the hidden bit no drag is out, and there
    // is nothing to cancel.
    if (!words || words[1] != slot->item || !(slot->flags & INV_SLOT_HIDDEN))
        return;
    // The toolkit tells the source the drag ended (message 36); ending it here as well would
    // release the cursor texture and tell the parent twice.
    FrameDragDropCancel();
    // If the cancel has already delivered the drag's end, the hidden bit is clear and this call
    // does nothing.
    SlotEndDrag(slot);
}

// Returns 1 for a message it handled and 0 otherwise, in which case InvSlotProc passes it to the
// default procedure.
uint32_t SlotOnControl(InvSlot* slot, uint32_t msgId, void* data) {
    // Most settings travel in the pointer's value; the apply message carries a real pointer and
    // does not use this number.
    uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(data));
    switch (msgId) {
    case INV_SLOT_MSG_APPLY: SlotStartApply(slot, *static_cast<const InvSlotApply*>(data)); break;
    case INV_SLOT_MSG_SET_BACKGROUND:
        ASSERT_MSG(s_slotBackgroundImageList, "s_slotBackgroundImageList");
        slot->backgroundKind = value;
        IInvSlotRefresh(slot);
        break;
    // No refresh is needed, as the mask has no part in the slot's look.
    case INV_SLOT_MSG_SET_EQUIP_MASK: slot->equipMask = value; break;
    case INV_SLOT_MSG_SET_FLAGS: {
        // The slot keeps its hidden bit itself.
        uint32_t flags = (value & ~INV_SLOT_HIDDEN) | (slot->flags & INV_SLOT_HIDDEN);
        // With an item out, a sent value of 0x804 becomes 0x1804, so the drag's state survives; a
        // hidden bit in the sent value is dropped.
        if (flags != slot->flags) {
            slot->flags = flags;
            IInvSlotRefresh(slot);
        }
        break;
    }
    case INV_SLOT_MSG_SET_KEY:
        FrameSendMessage(slot->frameId, GM_ITEM_IMAGE_MSG_SET_KEY, data, nullptr);
        FrameInvalidate(slot->frameId);
        break;
    case INV_SLOT_MSG_SET_ITEM: SlotSetItem(slot, value); break;
    case INV_SLOT_MSG_SET_MARKED:
        // Both sides are compared as booleans, so sending 1 and then 5 counts as no change.
        if ((value != 0) != slot->marked) {
            slot->marked = value != 0;
            IInvSlotRefresh(slot);
        }
        break;
    default: return 0;
    }
    return 1;
}

uint32_t SlotOnCreate(const FrameMsgHdr* hdr, void* data, void* result) {
    InvSlot* slot = GmPanelRecordCreate<InvSlot>(hdr);
    // Has to be set explicitly, because "none" is 15 and 0 would count as a background to draw.
    slot->backgroundKind = INV_SLOT_BACK_NONE;
    SlotBackgroundsAcquire();
    FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0);
    FrameSubscribe(hdr->frameId, UI_MSG_ITEM_SLOT_REMOVED);
    FrameSubscribe(hdr->frameId, UI_MSG_ITEM_ICON_REFRESHED);
    // The base item image must handle its own creation before the refresh sends it a style.
    uint32_t answer = FrameDefProc(hdr, data, result);
    IInvSlotRefresh(slot);
    return answer;
}

void SlotOnDestroy(const FrameMsgHdr* hdr) {
    InvSlot* slot = GmPanelRecordGet<InvSlot>(hdr);
    // The texture handle lives in the record, so it is closed before the record is destroyed.
    HandleCloseSafe(slot->dragOverlayTexture);
    GmPanelRecordDestroy<InvSlot>(hdr);
    SlotBackgroundsRelease();
}

}  // namespace

// Must follow a change to any field SlotDisplayFlags reads. The redraw is requested even if the
// style stays the same: changing an empty slot from kind 17 to 18 gives style 1 both times but a
// different background.
void IInvSlotRefresh(InvSlot* slot) {
    uint32_t display = SlotDisplayFlags(slot);
    FrameSendMessage(slot->frameId, GM_ITEM_IMAGE_MSG_SET_STYLE, reinterpret_cast<void*>(uintptr_t(display)), nullptr);
    FrameInvalidate(slot->frameId);
}

uint32_t InvSlotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Answered before the frame id and record checks, since the reply depends on neither.
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = GmItemImageProc;
        query->baseParam = const_cast<GmItemImageCreate*>(&SLOT_IMAGE);
        return 0;
    }
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE)
        return SlotOnCreate(hdr, data, result);
    InvSlot* slot = GmPanelRecordGet<InvSlot>(hdr);
    if (!slot)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The slot pointer is invalid after this; only the message header and data go on to the
    // default procedure.
    case FRAME_MSG_DESTROY: SlotOnDestroy(hdr); break;
    case FRAME_MSG_DRAWN: SlotOnDrawn(slot, *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_MOUSE_DOWN: SlotOnPress(slot, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_MOVE: SlotOnMove(slot, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_UP: SlotOnRelease(slot, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_DRAG_END: SlotEndDrag(slot); return 0;
    case FRAME_MSG_DRAG_QUERY: SlotOnDragQuery(slot, *static_cast<const FrameMsgDragSource*>(data)); return 0;
    case FRAME_MSG_DROP: IInvSlotDrop(slot, *static_cast<const FrameMsgDropTarget*>(data)); return 0;
    case FRAME_MSG_DROP_QUERY:
        *static_cast<const FrameMsgDropTarget*>(data)->dropResult =
            IInvSlotDropQuery(slot, *static_cast<const FrameMsgDropTarget*>(data));
        return 0;
    case FRAME_MSG_DROP_TARGET:
        // With data the hover timer starts; null stops it and removes the highlight, so a drag
        // that leaves within half a second does not reach IInvSlotHoverTimer.
        if (data) {
            FrameSetTimer(slot->frameId, SLOT_HOVER_TIMER, SLOT_HOVER_SECONDS);
        } else {
            FrameKillTimer(slot->frameId, SLOT_HOVER_TIMER);
            slot->highlighted = false;
            IInvSlotRefresh(slot);
        }
        return 0;
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code != SLOT_HOVER_TIMER)
            break;
        IInvSlotHoverTimer(slot);
        return 0;
    case UI_MSG_ITEM_SLOT_REMOVED: SlotOnItemRemoved(slot, static_cast<const uint32_t*>(data)); break;
    case UI_MSG_ITEM_ICON_REFRESHED:
        // The second test keeps an empty slot from matching a message word of 0.
        if (GmPanelWord(data) == slot->item && slot->item)
            FrameInvalidate(slot->frameId);
        break;
    default:
        // The control messages form the unbroken range 77 to 83; one numbered outside it would not
        // reach SlotOnControl.
        if (hdr->msgId >= INV_SLOT_MSG_APPLY && hdr->msgId <= INV_SLOT_MSG_SET_MARKED &&
            SlotOnControl(slot, hdr->msgId, data))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}

// Writes the sheet's file name into the caller's buffer, which both image list owners size with
// FILE_ID_NAME_CHARS. A nonzero appearance field selects the alternate sheet, and 0 the default
// one.
void IInvSlotBackgroundArt(wchar_t* art) {
    // One sheet per look of the character model.
    const uint32_t artAlternate = 157726, artDefault = 157728, appearanceField = 6;
    CompositeSummary summary = {};
    CompositeGetSummary(nullptr, &summary);
    FileMakeIdName(CharCliAppearanceUnpack(appearanceField, summary.appearance) ? artAlternate : artDefault, art);
}
