// The customize page of vncustomize.h.
#include "ui/game/vendor/vncustomize.h"

#include "client/item/itemcli.h"
#include "ui/game/vendor/vnbagselect.h"
#include "ui/game/vendor/vninventorypage.h"
#include "ui/uiforms.h"

namespace vncustomize {

// Runs the page that customises an item for a fee. A selection passes the fee to the detail row,
// the row's notification switches the action on or off, and the action sends a transaction with
// the fee and the selected item.
const uint32_t SOUND_CUSTOMIZED = 144762;
const VnInventoryPageLook LOOK = {
    977, 978, VnCustomizeItemProc, VN_BAG_SELECT_STYLE_EQUIPPED, VnCustomizeIsHidden, UI_FORM_VN_CUSTOMIZE};

class VnCustomize : public VnInventoryPage {
public:
    VnCustomize() : VnInventoryPage(CHAR_TRANSACTION_CUSTOMIZE, SOUND_CUSTOMIZED) {}

    void OnCreate(void* data) override {
        // The fee is read before the page is built, so that any selection from then on sends the
        // right amount through OnSelected.
        m_fee = BeginPage(data)->word;
        BuildInventoryPage(LOOK);
    }

private:
    void OnSelected(uint32_t itemId) override {
        if (itemId)
            FrameSendMessage(Child(VN_INVENTORY_PAGE_CHILD_DETAIL), VN_CUSTOMIZE_ITEM_MSG_SET_FEE,
                             reinterpret_cast<void*>(uintptr_t(m_fee)), nullptr);
    }

    void OnOtherChild(const FrameNotifyRecord& note) override {
        if (note.childCode == VN_INVENTORY_PAGE_CHILD_DETAIL && note.notifyId == VN_ITEM_NOTIFY_ACTION_ALLOWED)
            AllowAction(note.value != 0);
    }

    void OnAction() override {
        const uint32_t itemId = SelectedItem();
        VnTransact({CHAR_TRANSACTION_CUSTOMIZE, m_fee, 1, &itemId, nullptr, 0, 0, nullptr, nullptr});
        RequestSent();
    }

    uint32_t m_fee = 0;
};

}  // namespace vncustomize

uint32_t VnCustomizeIsHidden(uint32_t itemId, uint32_t) {
    ItemCliData data;
    VnItemData(itemId, &data);
    // An item that already has a custom text is hidden even if its flag is set, which is how a
    // customised item leaves the list.
    if (!(data.flags & ITEM_DATA_FLAG_CUSTOMIZABLE) || ItemCliHasCustomText(itemId))
        return 1;
    return !ItemCliCanCustomize(itemId);
}

uint32_t VnCustomizeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vncustomize::VnCustomize>(hdr, data, result);
}
