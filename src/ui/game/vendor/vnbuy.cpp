// The buy page of vnbuy.h.
#include "ui/game/vendor/vnbuy.h"

#include "base/rtl/log.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnlistpage.h"
#include "ui/uiforms.h"

namespace vnbuy {

// Turns a merchant's price list into a list page and the player's choice into a purchase request.
// The offer's multiplier is kept for the page's life: rows ask for it through OnRowQuery, and
// OnAction prices the chosen item with it before sending.
const uint32_t SOUND_BOUGHT = 144759;
const VnListPageLook LOOK = {964, 965, 0, VnBuyItemProc, UI_FORM_VN_BUY};

class VnBuy : public VnListPage {
public:
    VnBuy() : VnListPage(CHAR_TRANSACTION_BUY, SOUND_BOUGHT) {}

    void OnCreate(void* data) override {
        const auto* offer = reinterpret_cast<const CharCliDialogMessage<CharCliDialogPriceList>*>(BeginPage(data));
        // Stored before the list is built, so that rows asking for it get the offer's value, not
        // the default.
        m_multiplier = offer->tail.multiplier;
        BuildListPage(LOOK, offer->tail.count, offer->tail.items);
    }

private:
    void OnRowQuery(uint32_t notifyId, uintptr_t out) override {
        if (notifyId == VN_ITEM_NOTIFY_QUERY_MULTIPLIER && out)
            *reinterpret_cast<float*>(out) = m_multiplier;
    }

    void OnAction() override {
        const uint32_t itemId = DetailItem();
        const uint32_t quantity = DetailQuantity();
        ItemCliData itemData;
        VnItemData(itemId, &itemData);
        uint32_t price = 0;
        const bool priced = VnBuyUnitPrice(itemData.value, m_multiplier, &price);
        // Multiplied in 64 bits so the check below sees the true total: 250 at 20,000,000 is
        // 5,000,000,000, too much for 32 bits, and is refused.
        const uint64_t gold = uint64_t(quantity) * price;
        if (!priced || gold > UINT32_MAX || quantity > VN_QUANTITY_CAP_STACKABLE) {
            LogMsg(VN_LOG_WARNING, "VnBuy: %u of item %u cannot be paid; not asked for", quantity, itemId);
            return;
        }
        const uint8_t bought = uint8_t(quantity);
        VnTransact({CHAR_TRANSACTION_BUY, uint32_t(gold), 0, nullptr, nullptr, 0, 1, &itemId, &bought});
        RequestSent();
    }

    float m_multiplier = 1.0f;
};

}  // namespace vnbuy

uint32_t VnBuyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnbuy::VnBuy>(hdr, data, result);
}
