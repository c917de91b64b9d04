// The stylist's preview (gmstylist.h): a doll of the player in their equipment with the chosen
// look, head gear hidden unless asked for, fading in after each change.
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frinput.h"
#include "ui/game/dialog/gmstylist.h"
#include "ui/game/dialog/gmstylistint.h"
#include "ui/game/gmdoll.h"
#include "ui/uictlborder.h"

namespace gmstylistpreview {

// Keeps a doll of the player in step with the stylist's choices. A choice arrives as a message and
// is stored in its own field; Refresh then sends the worn equipment and an appearance composed
// from all the fields to the preview's own frame, which runs on the doll procedure. Equipment
// changes lead to Refresh too. Except for a new size, each change also restarts the fade, whose
// timer steps set the doll's opacity.
const uint32_t BORDER_FLAGS = 1;
const uint32_t MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_DROP;
const uint32_t TINT = 0xFF808080;
const uint32_t SLOT_CAPE = 7;
const uint32_t SLOT_COSTUME = 8;
const uint32_t VISIBLE_CAPE = 0x20;
const uint32_t VISIBLE_COSTUME = 0x80;
// The item types worn on the head, hidden unless head gear is shown.
const uint32_t HEAD_GEAR_TYPES[] = {45, 16};
const uint32_t NONE = 0xFFFFFFFF;

template <typename T>
void Tell(uint32_t frameId, uint32_t msgId, const T& value) {
    // The value is often a temporary that ends with the caller's statement, so a receiver must use
    // it during the send and not keep the pointer. The cast is there because the message parameter
    // is not const.
    FrameSendMessage(frameId, msgId, const_cast<T*>(&value), nullptr);
}

class Preview : public CtlInstance {
public:
    void OnCreate(void*) override {
        FramePushClass(m_frameId, UiCtlBorderProc, BORDER_FLAGS);
        FrameSetMouseFlags(m_frameId, MOUSE_FLAGS, ~0u);
        Tell(m_frameId, DOLL_MSG_SET_APPEARANCE, GmStylistCurrentAppearance());
        Tell(m_frameId, DOLL_MSG_SET_BACKGROUND_COLOR, DollBackgroundFromArgb(TINT, 0));
        Tell(m_frameId, DOLL_MSG_SET_INTERACTION, DollInteraction{1, 1, DOLL_VIEW_WHOLE});
        Tell(m_frameId, DOLL_MSG_SET_VIEW, DollView{DOLL_VIEW_WHOLE, 1});
        // These two subscriptions bring the equipment messages that OnMessage answers with a
        // refresh and a new fade.
        FrameSubscribe(m_frameId, UI_MSG_ITEM_EQUIP_SLOT_ADDED);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_EQUIP_SLOT_REMOVED);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case GM_STYLIST_PREVIEW_MSG_FACE: Change(&m_face, data); break;
        case GM_STYLIST_PREVIEW_MSG_SWAP: Change(&m_swap, data); break;
        case GM_STYLIST_PREVIEW_MSG_HAIR_COLOR: Change(&m_color, data); break;
        case GM_STYLIST_PREVIEW_MSG_HAIR_STYLE: Change(&m_style, data); break;
        case GM_STYLIST_PREVIEW_MSG_SKIN_COLOR: Change(&m_skin, data); break;
        case GM_STYLIST_PREVIEW_MSG_HEAD_GEAR: Change(&m_headGear, data); break;
        // A new size shows at once.
        case GM_STYLIST_PREVIEW_MSG_SIZE:
            m_size = *static_cast<const uint32_t*>(data);
            Refresh();
            break;
        case UI_MSG_ITEM_EQUIP_SLOT_ADDED:
        case UI_MSG_ITEM_EQUIP_SLOT_REMOVED:
            Refresh();
            m_fade.Restart(m_frameId);
            break;
        case FRAME_MSG_TIMER:
            // The timer code is compared so that a timer other than the fade's does not step it.
            if (static_cast<const FrameMsgTimer*>(data)->code == GmStylistFade::TIMER)
                Tell(m_frameId, DOLL_MSG_SET_OPACITY, m_fade.Step(m_frameId, *static_cast<const FrameMsgTimer*>(data)));
            break;
        default: break;
        }
        // Handled messages return false as well, so this class claims none of them for itself.
        return false;
    }

private:
    void Change(uint32_t* value, void* data) {
        *value = *static_cast<const uint32_t*>(data);
        Refresh();
        m_fade.Restart(m_frameId);
    }

    void Refresh() {
        if (ItemCliHasPlayerInventory()) {
            const uint32_t inventory = ItemCliGetPlayerInventory();
            const uint32_t visibility = CharCliGetEquipVisibility();
            for (uint32_t slot = 0; slot < DOLL_SLOTS; ++slot) {
                // With visibility 0x20, slot 7 is sent and slot 8 is passed over, as bit 0x80 is
                // clear. A slot passed over gets no message in this loop.
                if ((slot == SLOT_CAPE && !(visibility & VISIBLE_CAPE)) ||
                    (slot == SLOT_COSTUME && !(visibility & VISIBLE_COSTUME)))
                    continue;
                uint32_t active = 0;
                Tell(m_frameId, DOLL_MSG_SET_EQUIP, DollEquip{ItemCliGetEquippedItem(inventory, slot, &active), slot, 0});
            }
        }
        // This has to follow the loop above, which may just have filled the same slots: item 0
        // then replaces the head gear.
        if (!m_headGear) {
            for (uint32_t type : HEAD_GEAR_TYPES) {
                const uint32_t slot = ItemCliTypeGetEquipSlot(type);
                // A type whose slot lies outside the doll's range is left out.
                if (slot < DOLL_SLOTS)
                    Tell(m_frameId, DOLL_MSG_SET_EQUIP, DollEquip{0, slot, 0});
            }
        }
        // Composed afresh from the player's current appearance and all the choices, so one choice
        // does not build on the result of an earlier one.
        Tell(m_frameId, DOLL_MSG_SET_APPEARANCE,
             GmStylistComposeAppearance(GmStylistCurrentAppearance(), m_style, m_color, m_skin, m_face, m_size,
                                        m_swap != 0));
    }

    // NONE marks a choice not made yet. It is passed on as it stands, and
    // GmStylistComposeAppearance has to cope with it.
    uint32_t m_face = NONE;
    uint32_t m_color = NONE;
    uint32_t m_style = NONE;
    uint32_t m_skin = NONE;
    uint32_t m_size = NONE;
    uint32_t m_swap = 0;
    uint32_t m_headGear = 0;
    GmStylistFade m_fade;
};

}  // namespace gmstylistpreview

uint32_t GmStylistPreviewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmstylistpreview::Preview, GmDollProc>(hdr, data, result);
}
