// The dye window's preview (gmdye.h): a doll of the player wearing their equipment and the item
// to dye in the mixed colour, tinted with the mix and turned to the item's slot.
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/composite/composite.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frinput.h"
#include "ui/game/dialog/gmdye.h"
#include "ui/game/gmdoll.h"
#include "ui/uictlborder.h"

namespace gmdyepreview {

// Keeps two values, the item to show and the colour mix, and turns each change of them into doll
// messages that the frame sends to itself, to be answered by the doll class the control is built
// on. A drop or an item removal goes through one path that stores the item, refreshes the worn
// equipment, refreshes the item and then notifies the parent. A new mix refreshes the item and the
// background but leaves the worn pieces alone. Item 0 stands for no item throughout.
const uint32_t PREVIEW_WARNING = 2;
const uint32_t BORDER_FLAGS = 1;
const uint32_t MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_DROP;
const int32_t DROP_TAKEN = 3;
// Slots 7 and 8 show only as the character's visibility word asks.
const uint32_t SLOT_CAPE = 7;
const uint32_t SLOT_COSTUME = 8;
// These are bits of one word: 0x20 lets slot 7 through and still hides slot 8, while 0xA0 shows
// both.
const uint32_t VISIBLE_CAPE = 0x20;
const uint32_t VISIBLE_COSTUME = 0x80;
// The doll's close-up of each equipment slot.
const uint32_t SLOT_VIEWS[DOLL_SLOTS] = {7, 8, 9, 10, 11, 12, 13, 9, 11};

class DyePreview : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        FramePushClass(m_frameId, UiCtlBorderProc, BORDER_FLAGS);
        FrameSetMouseFlags(m_frameId, MOUSE_FLAGS, ~0u);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_SLOT_REMOVED);
        CompositeSummary summary = {};
        CompositeGetSummary(nullptr, &summary);
        FrameSendMessage(m_frameId, DOLL_MSG_SET_APPEARANCE, &summary.appearance, nullptr);
        const uint32_t* item = static_cast<const uint32_t*>(createParam);
        // A null parameter or an item that cannot be dyed starts the preview empty.
        m_item = item && GmDyeCanDyeItem(*item) ? *item : 0;
        RefreshEquipment();
        RefreshItem();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case GM_DYE_PREVIEW_MSG_SET_MIX:
            m_mix = *static_cast<const uint32_t*>(data);
            // Without an item this returns early, but the mix is kept for the next item and the
            // background is still tinted.
            RefreshItem();
            Tint();
            break;
        case FRAME_MSG_DROP_QUERY: {
            const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
            // A refused drag leaves dropResult as it came.
            if (DraggedItem(drop))
                *drop.dropResult = DROP_TAKEN;
            break;
        }
        case FRAME_MSG_DROP:
            if (const uint32_t item = DraggedItem(*static_cast<const FrameMsgDropTarget*>(data)))
                Change(item);
            break;
        case UI_MSG_ITEM_SLOT_REMOVED:
            // The second word of the message is compared with the item id. Testing m_item first
            // keeps an empty preview from matching a 0 there.
            if (m_item && static_cast<const uint32_t*>(data)[1] == m_item)
                Change(0);
            break;
        default: break;
        }
        return false;
    }

private:
    static uint32_t DraggedItem(const FrameMsgDropTarget& drop) {
        // The kind of drag is tested before the payload is read, since another kind may not hold
        // an item id.
        if (drop.dataWord != GM_DYE_DRAG_ITEM || !drop.data)
            return 0;
        const uint32_t item = *static_cast<const uint32_t*>(drop.data);
        return GmDyeCanDyeItem(item) ? item : 0;
    }

    void Change(uint32_t item) {
        // Must come first: both refreshes read m_item, the equipment pass to know which slot to
        // leave free.
        m_item = item;
        RefreshEquipment();
        RefreshItem();
        FrameNotify(m_frameId, GM_DYE_NOTIFY_ITEM, item, nullptr);
    }

    // ITEM_EQUIP_SLOTS (as DOLL_SLOTS) without an item or for an item that cannot be worn.
    uint32_t ItemSlot() const {
        // The value is past the last slot, so it matches no slot in RefreshEquipment and fails the
        // range test in RefreshItem.
        if (!m_item)
            return DOLL_SLOTS;
        ItemCliData data = {};
        ItemCliGetData(m_item, &data);
        return ItemCliTypeGetEquipSlot(data.type);
    }

    void Tell(const DollEquip& equip) { FrameSendMessage(m_frameId, DOLL_MSG_SET_EQUIP, const_cast<DollEquip*>(&equip), nullptr); }

    void RefreshEquipment() {
        if (!ItemCliHasPlayerInventory())
            return;
        const uint32_t inventory = ItemCliGetPlayerInventory();
        const uint32_t visibility = CharCliGetEquipVisibility();
        const uint32_t own = ItemSlot();
        for (uint32_t slot = 0; slot < DOLL_SLOTS; ++slot) {
            // The item's own slot is skipped so that the worn piece does not take its place: with
            // an item for slot 3, the piece worn in slot 3 is not sent.
            if (slot == own || (slot == SLOT_CAPE && !(visibility & VISIBLE_CAPE)) ||
                (slot == SLOT_COSTUME && !(visibility & VISIBLE_COSTUME)))
                continue;
            uint32_t active = 0;
            // Worn pieces go out with 0 as their last field, where RefreshItem puts the mix.
            Tell(DollEquip{ItemCliGetEquippedItem(inventory, slot, &active), slot, 0});
        }
    }

    // An item that is worn in no slot can still be dyed, but the doll has nowhere to show it.
    void RefreshItem() {
        if (!m_item)
            return;
        const uint32_t slot = ItemSlot();
        // This also guards the SLOT_VIEWS index below.
        if (slot >= DOLL_SLOTS) {
            LogMsg(PREVIEW_WARNING, "GmDyePreview: item %u is worn in no slot; the doll does not show it", m_item);
            return;
        }
        Tell(DollEquip{m_item, slot, m_mix});
        // Interaction and view get the same close-up number, for example 9 for slot 2 and 11 for
        // slot 8.
        const DollInteraction interaction = {1, 1, SLOT_VIEWS[slot]};
        FrameSendMessage(m_frameId, DOLL_MSG_SET_INTERACTION, const_cast<DollInteraction*>(&interaction), nullptr);
        const DollView view = {SLOT_VIEWS[slot], 0};
        FrameSendMessage(m_frameId, DOLL_MSG_SET_VIEW, const_cast<DollView*>(&view), nullptr);
    }

    void Tint() {
        const DollBackgroundColor color = DollBackgroundFromArgb(GmDyeMixTint(m_mix), 0);
        FrameSendMessage(m_frameId, DOLL_MSG_SET_BACKGROUND_COLOR, const_cast<DollBackgroundColor*>(&color), nullptr);
    }

    uint32_t m_item = 0;
    // Stays 0 until the first GM_DYE_PREVIEW_MSG_SET_MIX.
    uint32_t m_mix = 0;
};

}  // namespace gmdyepreview

uint32_t GmDyePreviewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmdyepreview::DyePreview, GmDollProc>(hdr, data, result);
}
