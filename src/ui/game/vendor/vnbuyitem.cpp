// The rows of the buy page of vnbuy.h: an item with its price, and in the detail row the
// quantity the carried gold allows.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "client/item/itemcliui.h"
#include "engine/frame/frform.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vnbuy.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/game/vendor/vnquantity.h"
#include "ui/uiforms.h"

namespace vnbuyitem {

// The largest price MathRoundToUnsigned takes.
const float PRICE_MAX = float(0x3FFFFF);
const float ROW_HEIGHT = 40, DETAIL_HEIGHT = 150, QUANTITY_WIDTH = 110, GOLD_WIDTH = 110, LINE = 24;

// A row keeps nothing of the price itself. Each update asks for the unit price again, and the
// total goes straight to the gold child. List rows price one unit. The detail row also owns a
// quantity field and tells its parent whether the carried gold covers the total.
class BuyItem : public VnItem {
public:
    void UpdateText(bool itemWasSet) override {
        VnItem::UpdateText(itemWasSet);
        // In the detail row MaxQuantity runs first, so the field has its new maximum before the
        // quantity to be priced is read from it.
        UpdatePrice(itemWasSet, IsDetail() ? MaxQuantity(itemWasSet) : 1);
    }

    bool IsDetail() const { return FrameTestStyles(m_frameId, VN_ITEM_STYLE_DETAIL) != 0; }
    uint32_t Quantity() const { return FrameGetChild(m_frameId, VN_BUY_ITEM_CHILD_QUANTITY); }

    // The multiplier comes from whoever handles the notification and writes through the pointer;
    // unanswered, it stays 1. When no price can be formed the result is UINT32_MAX, not 0, so the
    // item never looks free.
    uint32_t UnitPrice() const {
        ItemCliData data;
        VnItemData(m_itemId, &data);
        float multiplier = 1.0f;
        FrameNotify(m_frameId, VN_ITEM_NOTIFY_QUERY_MULTIPLIER, 0, &multiplier);
        uint32_t price = 0;
        if (!VnBuyUnitPrice(data.value, multiplier, &price))
            LogMsg(VN_LOG_WARNING, "VnBuy: item %u of value %u has no price at multiplier %g", m_itemId, data.value,
                   double(multiplier));
        return price;
    }

    // The most the player may buy at once; with `reset` the field starts again at 1.
    uint32_t MaxQuantity(bool reset) const {
        const uint32_t price = UnitPrice();
        uint32_t maximum = VN_QUANTITY_UNLIMITED;
        // A price of 0 skips the division and leaves the cap below as the only limit. Otherwise
        // 250 gold at a price of 100 allows 2, while 60 gold gives 0, which is raised to 1 so that
        // the field still holds a quantity; UpdatePrice then reports that it can't be paid.
        if (price) {
            maximum = VnCarriedGold() / price;
            if (!maximum)
                maximum = 1;
        }
        ItemCliData data;
        VnItemData(m_itemId, &data);
        const uint32_t cap = data.flags & VN_ITEM_DATA_STACKABLE ? VN_QUANTITY_CAP_STACKABLE : VN_QUANTITY_CAP_SINGLE;
        if (maximum > cap)
            maximum = cap;
        const uint32_t field = Quantity();
        FrameSendMessage(field, VN_QUANTITY_MSG_SET_MAXIMUM, reinterpret_cast<void*>(uintptr_t(maximum)), nullptr);
        // With a maximum of 1 there is nothing to choose, so the field is hidden. It still exists
        // and still answers for its value.
        FrameShow(field, maximum > 1);
        if (reset) {
            FrameSendMessage(field, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
            return 1;
        }
        uint32_t quantity = 1;
        FrameSendMessage(field, VN_QUANTITY_MSG_GET_VALUE, nullptr, &quantity);
        return quantity;
    }

    void UpdatePrice(bool force, uint32_t quantity) {
        // The product is widened before multiplying: 2 units at UINT32_MAX would wrap to
        // 4294967294 in 32 bits and could pass for a real total.
        const uint64_t total = uint64_t(quantity) * UnitPrice();
        if (IsDetail()) {
            // An item the server never described has no value to pay: it is not bought.
            ItemCliData data;
            const uint32_t canAfford = VnItemData(m_itemId, &data) && VnCarriedGold() >= total;
            // The parent hears only of changes, except when forced: a newly set item must report
            // even if the answer equals the one for the item before.
            if (force || canAfford != m_canAfford) {
                m_canAfford = canAfford;
                FrameNotify(m_frameId, VN_ITEM_NOTIFY_ACTION_ALLOWED, canAfford, nullptr);
            }
        }
        // The gold child takes a 32-bit amount, so a larger total shows as the maximum instead of
        // its low bits.
        const uint32_t shown = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
        FrameSendMessage(FrameGetChild(m_frameId, VN_BUY_ITEM_CHILD_GOLD), GM_GOLD_MSG_SET_AMOUNT,
                         reinterpret_cast<void*>(uintptr_t(shown)), nullptr);
    }

    void Layout(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth, height = layout.clientHeight;
        // At the detail height of 150, top is 126: the image spans 114 to 150, the description 24
        // to 114, and the quantity 0 to 24.
        const float top = height - LINE;
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_IMAGE), Vec2{0, top - LINE / 2}, Vec2{LINE * 1.5f, LINE * 1.5f});
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_NAME), Vec2{LINE * 1.75f, top},
                     Vec2{width - LINE * 1.75f - GOLD_WIDTH, LINE});
        FrameSetRect(FrameGetChild(m_frameId, VN_BUY_ITEM_CHILD_GOLD), Vec2{width - GOLD_WIDTH, top}, Vec2{GOLD_WIDTH, LINE});
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_SELECTION), Vec2{0, 0}, Vec2{width, height});
        if (!IsDetail())
            return;
        FrameSetRect(Quantity(), Vec2{width - QUANTITY_WIDTH, 0}, Vec2{QUANTITY_WIDTH, LINE});
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_DESCRIPTION), Vec2{0, LINE},
                     Vec2{width, top - LINE * 1.5f > 0 ? top - LINE * 1.5f : 0});
    }

    // The answer last sent with VN_ITEM_NOTIFY_ACTION_ALLOWED, kept to tell a change from a
    // repeat.
    uint32_t m_canAfford = 0;
};

// Create stores the pointer as a VnItem*, so the downcast holds only for frames that VnBuyItemProc
// created.
BuyItem* Get(const FrameMsgHdr* hdr) {
    return static_cast<BuyItem*>(VnItemGet(hdr));
}

void Create(const FrameMsgHdr* hdr, void* data) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    auto* row = MemNewObject<BuyItem>(__FILE__, __LINE__);
    *hdr->param = static_cast<VnItem*>(row);
    FrameSubscribe(hdr->frameId, UI_MSG_ITEM_GOLD_CHANGED);
    // The price and the quantity stand before the base row sets the item and prices it.
    FrameCreate(hdr->frameId, 0, VN_BUY_ITEM_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
    if (FrameTestStyles(hdr->frameId, VN_ITEM_STYLE_DETAIL))
        FrameCreate(hdr->frameId, 0, VN_BUY_ITEM_CHILD_QUANTITY, VnQuantityProc, nullptr, L"QuantityEdit");
    VnItemBuild(row, hdr, data);
    FrameLoadForm(hdr->frameId, row->IsDetail() ? UI_FORM_VN_BUY_ITEM_DETAIL : UI_FORM_VN_BUY_ITEM);
}

}  // namespace vnbuyitem

// The price is twice the value times the multiplier, rounded: a value of 50 at 1.5 costs 150. A
// value of 2097152 at 1 gives 4194304, one past PRICE_MAX, and is refused. The output is written
// on failure too.
bool VnBuyUnitPrice(uint32_t value, float multiplier, uint32_t* price) {
    const float exact = 2.0f * float(value) * multiplier;
    // NaN fails both comparisons.
    if (!(exact >= 0.0f && exact <= vnbuyitem::PRICE_MAX)) {
        *price = UINT32_MAX;
        return false;
    }
    *price = MathRoundToUnsigned(exact);
    return true;
}

uint32_t VnBuyItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using vnbuyitem::Get;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        vnbuyitem::Create(hdr, data);
        // VnItemBuild has already run inside Create, so this message goes to the default procedure
        // and not on to VnItemProc.
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == VN_BUY_ITEM_CHILD_QUANTITY && note.notifyId == VN_QUANTITY_NOTIFY_CHANGED) {
            Get(hdr)->UpdatePrice(false, uint32_t(note.value));
            return 0;
        }
        break;
    }
    case FRAME_MSG_LAYOUT: Get(hdr)->Layout(*static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth,
                               Get(hdr)->IsDetail() ? vnbuyitem::DETAIL_HEIGHT : vnbuyitem::ROW_HEIGHT};
        return 0;
    }
    // Only a detail row with an item set may be asked; a list row has no quantity child and fails
    // the last assertion.
    case VN_ITEM_MSG_GET_QUANTITY: {
        const vnbuyitem::BuyItem& row = *Get(hdr);
        ASSERT_MSG(result, "quantity");
        ASSERT_MSG(row.m_itemId, "m_itemId");
        ASSERT_MSG(row.Quantity(), "quantFrame");
        FrameSendMessage(row.Quantity(), VN_QUANTITY_MSG_GET_VALUE, nullptr, result);
        return 0;
    }
    case UI_MSG_ITEM_GOLD_CHANGED: {
        vnbuyitem::BuyItem& row = *Get(hdr);
        // Gold changes neither a list row's price nor its quantity of 1, so only the detail row is
        // worked out again. Passing false keeps the quantity already entered instead of going back
        // to 1.
        if (row.IsDetail() && row.m_itemId)
            row.UpdatePrice(false, row.MaxQuantity(false));
        return 0;
    }
    default: break;
    }
    return VnItemProc(hdr, data, result);
}
