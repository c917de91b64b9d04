// The dye window's slots (gmdye.h): each holds one dye, shown as its item image with its colours
// as tooltip, taken by drag and drop and dragged out again.
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/dialog/gmdye.h"
#include "ui/uictltip.h"

namespace gmdyeslot {

// Holds one dye id, 0 when empty, and mirrors it into the item image the control is built on and
// into a tooltip. Drops, drags out and item removals pass through Change, which stores the dye,
// redraws and then notifies the parent; the clear message stops at SetDye and sends no
// notification. The highlight shown while a dye hovers is a style bit that the drop, the end of
// the hover or a refresh takes off again.
const uint32_t SLOT_WARNING = 2;
const uint32_t IMAGE_STYLE = GM_DYE_SLOT_IMAGE_STYLE;
const uint32_t IMAGE_STYLE_DROP = GM_ITEM_IMAGE_STYLE_OVERLAY_1;
const uint32_t MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_DROP | FRAME_MOUSE_HOVER;
const int32_t DROP_TAKEN = 3;
const uint32_t MAIN_BUTTON = 0;
const uint32_t TEXT_SEPARATOR = 9;
const Vec2 TIP_OFFSET = {-20, -20};
const Vec2 DRAG_IMAGE_SIZE = {39, 48};
// Half of the drag image's size, so the cursor holds the image at its centre.
const Vec2 DRAG_IMAGE_HOTSPOT = {19.5f, 24};
const uint32_t NIBBLE_BITS = 4;
const uint32_t NIBBLE_MASK = 15;

class DyeSlot : public CtlInstance {
public:
    // The create record is the item image's own: its item is the slot's first dye.
    void OnCreate(void* createParam) override {
        const GmItemImageCreate* create = static_cast<const GmItemImageCreate*>(createParam);
        FrameSetMouseFlags(m_frameId, MOUSE_FLAGS, ~0u);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_SLOT_REMOVED);
        // A missing record or an item that is not a dye leaves the slot empty.
        m_dye = create && GmDyeIsDye(create->itemId) ? create->itemId : 0;
        Refresh();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_DROP_QUERY: OnDropQuery(*static_cast<const FrameMsgDropTarget*>(data)); break;
        case FRAME_MSG_DROP_TARGET:
            // A null record ends the hover here, so the highlight set by OnDropQuery comes off.
            if (!data)
                SetStyle(IMAGE_STYLE);
            break;
        case FRAME_MSG_DROP: OnDrop(*static_cast<const FrameMsgDropTarget*>(data)); break;
        case FRAME_MSG_MOUSE_DOWN: OnMouseDown(*static_cast<const FrameMsgMouse*>(data)); break;
        // Closes the drag that OnMouseDown began.
        case FRAME_MSG_DRAG_END: FrameDragEnd(); break;
        case GM_DYE_SLOT_MSG_CLEAR: SetDye(0); break;
        case UI_MSG_ITEM_SLOT_REMOVED:
            // An empty slot must not match a 0 in the message's second word.
            if (m_dye && static_cast<const uint32_t*>(data)[1] == m_dye)
                Change(0);
            break;
        default: break;
        }
        return false;
    }

private:
    static uint32_t DraggedDye(const FrameMsgDropTarget& drop) {
        // Both a dragged item and a dye pulled out of a slot are accepted, as both payloads start
        // with an item id.
        if ((drop.dataWord != GM_DYE_DRAG_ITEM && drop.dataWord != GM_DYE_DRAG_SLOT_DYE) || !drop.data)
            return 0;
        const uint32_t item = *static_cast<const uint32_t*>(drop.data);
        return GmDyeIsDye(item) ? item : 0;
    }

    void OnDropQuery(const FrameMsgDropTarget& drop) {
        if (!DraggedDye(drop))
            return;
        *drop.dropResult = DROP_TAKEN;
        SetStyle(IMAGE_STYLE | IMAGE_STYLE_DROP);
    }

    void OnDrop(const FrameMsgDropTarget& drop) {
        // Done before the dye is checked, so the highlight goes even when the drop is refused.
        SetStyle(IMAGE_STYLE);
        if (const uint32_t dye = DraggedDye(drop))
            Change(dye);
    }

    void OnMouseDown(const FrameMsgMouse& mouse) {
        if (mouse.button != MAIN_BUTTON || !m_dye)
            return;
        // A local copy, because Change(0) below zeroes m_dye while the drag image and the payload
        // are made from this id.
        const uint32_t dye = m_dye;
        const GmItemImageCreate image = {IMAGE_STYLE, 0, dye, GM_CTL_ITEM_TYPE_ITEM};
        FrameDragBegin(0, GmItemImageProc, const_cast<GmItemImageCreate*>(&image), DRAG_IMAGE_SIZE, DRAG_IMAGE_HOTSPOT);
        FrameDragDropBegin(m_frameId, MAIN_BUTTON, 0, GM_DYE_DRAG_SLOT_DYE, &dye, sizeof(dye));
        // The slot empties as soon as the drag starts, not when it ends. Unless the dye is dropped
        // on this slot again, nothing here puts it back.
        Change(0);
    }

    void SetStyle(uint32_t style) {
        // The style travels as the pointer's value, not as the address of a variable.
        FrameSendMessage(m_frameId, GM_ITEM_IMAGE_MSG_SET_STYLE, reinterpret_cast<void*>(uintptr_t(style)), nullptr);
    }

    // The window hears of every change but those it asked for itself.
    void Change(uint32_t dye) {
        // The slot is already up to date when the parent hears of the change.
        SetDye(dye);
        FrameNotify(m_frameId, GM_DYE_NOTIFY_SLOT, dye, nullptr);
    }

    void SetDye(uint32_t dye) {
        m_dye = dye;
        Refresh();
    }

    void Refresh() {
        // An empty slot sends item 0, so the former image does not stay.
        const GmItemImageItem item = {0, m_dye, GM_CTL_ITEM_TYPE_ITEM};
        FrameSendMessage(m_frameId, GM_ITEM_IMAGE_MSG_SET_ITEM, const_cast<GmItemImageItem*>(&item), nullptr);
        SetStyle(IMAGE_STYLE);
        RefreshTooltip();
    }

    // The dye's colour names, lowest nibble first.
    void RefreshTooltip() {
        if (!m_dye) {
            FrameClearTooltip(m_frameId);
            return;
        }
        TArray<wchar_t> text;
        // True until a name has been written: it keeps a separator from leading the text and tells
        // afterwards whether there is any text.
        bool first = true;
        // A code of 0x52 gives colour 2, then colour 5. The loop ends once the remaining bits are
        // 0, so zero nibbles above the highest used one add nothing, while one in between counts
        // as colour 0.
        for (uint32_t rest = GmDyeColorCode(m_dye); rest; rest >>= NIBBLE_BITS) {
            const uint32_t color = rest & NIBBLE_MASK;
            if (color >= ITEM_COLORS) {
                LogMsg(SLOT_WARNING, "GmDyeSlot: dye %u names colour %u, which the tables lack", m_dye, color);
                // The shift sits in the loop header, so it still runs and the next nibble follows.
                continue;
            }
            if (!first)
                TextAppendTo(&text, TEXT_SEPARATOR);
            TextAppendTo(&text, ConstItemGetColorValue(color));
            first = false;
        }
        // Reached without a name when the code is 0 or all its colours were skipped; the array is
        // then still empty and must not go to StrLen.
        if (first) {
            FrameClearTooltip(m_frameId);
            return;
        }
        // The size is in bytes and includes the terminator: 3 characters count as 4 times
        // sizeof(wchar_t).
        FrameSetTooltip(m_frameId, 0, UiTipProc, text.Ptr(), uint32_t((StrLen(text.Ptr()) + 1) * sizeof(wchar_t)));
        FrameUpdateTooltip(m_frameId, 0, 0, TIP_OFFSET);
    }

    uint32_t m_dye = 0;
};

}  // namespace gmdyeslot

uint32_t GmDyeSlotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmdyeslot::DyeSlot, GmItemImageProc>(hdr, data, result);
}
