// The sell page of vnsell.h.
#include "ui/game/vendor/vnsell.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vninventorypage.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace vnsell {

const uint32_t SOUND_SOLD = 144761;
const VnInventoryPageLook LOOK = {1045, 1046, VnSellItemProc, 0, nullptr, UI_FORM_VN_SELL};
const TextId TEXT_CONFIRM = 36303, TEXT_YES = 25, TEXT_NO = 26;
const uint32_t FULL_NAME_FLAGS = 255;
// Data flags of items the player is asked about before they go.
const uint32_t ITEM_DATA_CONFIRM_SALE = 0x20010;
const uint32_t CONFIRM_STYLE =
    DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4 | DLG_MSG_STYLE_ICON_2 | FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;

// Supplies the selling steps of the shared inventory page. A selection decides whether the action
// is allowed, the action either sells at once or opens a question, and a yes leads to the same
// Sell as an unquestioned sale.
class VnSell : public VnInventoryPage {
public:
    VnSell() : VnInventoryPage(CHAR_TRANSACTION_SELL, SOUND_SOLD) {}

    void OnCreate(void* data) override {
        BeginPage(data);
        BuildInventoryPage(LOOK);
    }

private:
    void OnSelected(uint32_t itemId) override {
        // An open question is about the previous selection; left open, its yes would sell the
        // newly selected item, since Sell reads the selection afresh.
        CloseConfirmation();
        if (!itemId)
            return;
        ItemCliData itemData;
        VnItemData(itemId, &itemData);
        // An item the merchant pays nothing for cannot be sold.
        AllowAction(itemData.value != 0);
    }

    void OnAction() override {
        if (!VnSellNeedsConfirmation(SelectedItem())) {
            Sell();
            return;
        }
        // Removes an earlier question first, so that pressing the action again does not add a
        // second child under the same code.
        CloseConfirmation();
        TArray<wchar_t> question;
        TextAppendArgsTo(&question, TEXT_CONFIRM, TEXT_PARAM_SEG1, ItemCliGetName(SelectedItem(), FULL_NAME_FLAGS, 0),
                         TEXT_PARAM_END);
        DlgMsgCreate create = {question.Ptr()};
        const uint32_t box =
            FrameCreate(ThisFrame(), CONFIRM_STYLE, VN_SELL_CHILD_CONFIRM, UiCtlMsgBoxProc, &create, nullptr);
        FramePushClass(box, UiCtlDlgProc, 0);
        FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(TEXT_YES)), nullptr);
        FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(TEXT_NO)), nullptr);
    }

    void OnOtherChild(const FrameNotifyRecord& note) override {
        // Only button 6, labelled yes, sells; button 4 needs no handling here because a no leaves
        // the page's state as it was.
        if (note.childCode == VN_SELL_CHILD_CONFIRM && note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
            Sell();
    }

    void CloseConfirmation() const {
        if (const uint32_t box = Child(VN_SELL_CHILD_CONFIRM))
            FrameDestroy(box);
    }

    void Sell() {
        const uint32_t itemId = SelectedItem();
        // Reached from both the action and the question, so an empty selection and a sale still
        // awaiting its answer are both turned away here.
        if (!itemId || IsRequestPending())
            return;
        // One is the quantity sold if the detail row leaves this untouched.
        uint32_t quantity = 1;
        FrameSendMessage(Child(VN_INVENTORY_PAGE_CHILD_DETAIL), VN_ITEM_MSG_GET_QUANTITY, nullptr, &quantity);
        ItemCliData itemData;
        VnItemData(itemId, &itemData);
        uint32_t price = 0;
        // The cap keeps the quantity within what a request carries and lets it fit the single byte
        // below. A price that does not fit 32 bits stops the sale here, before anything is sent.
        if (!quantity || quantity > VN_QUANTITY_CAP_STACKABLE || !VnSellPrice(itemData.value, quantity, &price)) {
            LogMsg(VN_LOG_WARNING, "VnSell: %u of item %u cannot be paid; not offered", quantity, itemId);
            return;
        }
        const uint8_t sold = uint8_t(quantity);
        VnTransact({CHAR_TRANSACTION_SELL, 0, 1, &itemId, &sold, price, 0, nullptr, nullptr});
        // Marks the request as pending only after it went out; the early returns above leave the
        // page free to try again.
        RequestSent();
    }
};

}  // namespace vnsell

bool VnSellNeedsConfirmation(uint32_t itemId) {
    ItemCliData itemData;
    if (!VnItemData(itemId, &itemData))
        return false;
    // Any one reason is enough. ITEM_EQUIP_SLOTS as the slot means the item is not worn, and
    // either bit of the flag mask, 0x10 or 0x20000, asks on its own.
    return ItemCliHasCustomText(itemId) || ItemCliGetEquippedSlot(itemId) != ITEM_EQUIP_SLOTS ||
           ItemCliGetEquipSetMask(itemId) || (itemData.flags & vnsell::ITEM_DATA_CONFIRM_SALE);
}

bool VnSellPrice(uint32_t value, uint32_t quantity, uint32_t* price) {
    // The value is rounded to single precision before the multiplication, which is done in double:
    // 16777217 times 1 gives 16777216.
    const double total = double(float(value)) * quantity;
    // Checked before the conversion, as a double beyond the range cannot be converted to uint32_t
    // with a defined result. A value of 0xFFFFFFFF rounds up to 4294967296 and is refused even for
    // a quantity of 1.
    if (total > double(UINT32_MAX)) {
        *price = UINT32_MAX;
        return false;
    }
    *price = uint32_t(total);
    return true;
}

uint32_t VnSellProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnsell::VnSell>(hdr, data, result);
}
