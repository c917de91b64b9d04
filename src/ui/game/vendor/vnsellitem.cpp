// The rows of the sell page of vnsell.h: an item with what the merchant pays for it; the detail
// row with the quantity to sell, list rows with the stack's quantity.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/game/vendor/vnquantity.h"
#include "ui/game/vendor/vnsell.h"
#include "ui/uiforms.h"

namespace vnsellitem {

// Draws one row of the sell page on top of the shared VnItem row, adding a gold display and a
// quantity. Create makes the children and then calls VnItemBuild; UpdateText reads the stack,
// fills in the quantity and passes it to ShowPrice. Edits in the detail row's field come back
// through VnSellItemProc and go to ShowPrice alone. The class adds no fields of its own: the
// chosen amount lives in the quantity field and is asked for when needed.
const TextId TEXT_QUANTITY = 1044;
const uint32_t QUANTITY_TEXT_STYLE = 0x20000;
const float ROW_HEIGHT = 40, DETAIL_HEIGHT = 150, QUANTITY_WIDTH = 110, GOLD_WIDTH = 110, LINE = 24;

class SellItem : public VnItem {
public:
    // The field's maximum follows the stack on each call, but its value is raised to that maximum
    // only when the item was just set, so a mere refresh does not overwrite an amount the player
    // entered.
    void UpdateText(bool itemWasSet) override {
        VnItem::UpdateText(itemWasSet);
        const uint32_t stack = StackQuantity();
        uint32_t shown = stack;
        if (IsDetail()) {
            const uint32_t field = Quantity();
            // What one request can name.
            const uint32_t maximum = stack < VN_QUANTITY_CAP_STACKABLE ? stack : VN_QUANTITY_CAP_STACKABLE;
            FrameSendMessage(field, VN_QUANTITY_MSG_SET_MAXIMUM, reinterpret_cast<void*>(uintptr_t(maximum)), nullptr);
            if (itemWasSet)
                FrameSendMessage(field, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(maximum)), nullptr);
            FrameShow(field, stack > 1);
            // Read back rather than assumed: on a refresh the field may hold less than the stack,
            // and the price must match what it holds.
            FrameSendMessage(field, VN_QUANTITY_MSG_GET_VALUE, nullptr, &shown);
        } else {
            const uint32_t text = FrameGetChild(m_frameId, VN_SELL_ITEM_CHILD_QUANTITY_TEXT);
            FrameShow(text, stack > 1);
            if (stack > 1)
                CtlTextSetCodedText(text, TextEncodeArgs(TEXT_QUANTITY, TEXT_PARAM_NUM1, stack, TEXT_PARAM_END));
        }
        ShowPrice(shown);
    }

    bool IsDetail() const { return FrameTestStyles(m_frameId, VN_ITEM_STYLE_DETAIL) != 0; }
    // A frame id, not an amount; list rows have no such child.
    uint32_t Quantity() const { return FrameGetChild(m_frameId, VN_SELL_ITEM_CHILD_QUANTITY); }

    // Gives 0 for an empty row or an id that does not validate, which hides the quantity and
    // prices the row for zero units.
    uint32_t StackQuantity() const {
        return m_itemId && ItemCliValidate(m_itemId) ? ItemCliGetQuantity(m_itemId) : 0;
    }

    // Takes the amount as an argument because both callers already have it: UpdateText from the
    // stack or the field, the notification from its own value.
    void ShowPrice(uint32_t quantity) const {
        ItemCliData data;
        VnItemData(m_itemId, &data);
        uint32_t price = 0;
        VnSellPrice(data.value, quantity, &price);
        FrameSendMessage(FrameGetChild(m_frameId, VN_SELL_ITEM_CHILD_GOLD), GM_GOLD_MSG_SET_AMOUNT,
                         reinterpret_cast<void*>(uintptr_t(price)), nullptr);
    }

    // At the detail height of 150, top is 126: the image spans y 114 to 150 and the description 24
    // to 114, between the quantity field and the image. In a list row 40 high, top is 16 and the
    // image spans 4 to 40.
    void Layout(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth, height = layout.clientHeight;
        const float top = height - LINE;
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_IMAGE), Vec2{0, top - LINE / 2}, Vec2{LINE * 1.5f, LINE * 1.5f});
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_NAME), Vec2{LINE * 1.75f, top},
                     Vec2{width - LINE * 1.75f - GOLD_WIDTH * 2, LINE});
        FrameSetRect(FrameGetChild(m_frameId, VN_SELL_ITEM_CHILD_GOLD), Vec2{width - GOLD_WIDTH, top},
                     Vec2{GOLD_WIDTH, LINE});
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_SELECTION), Vec2{0, 0}, Vec2{width, height});
        if (!IsDetail()) {
            FrameSetRect(FrameGetChild(m_frameId, VN_SELL_ITEM_CHILD_QUANTITY_TEXT),
                         Vec2{width - GOLD_WIDTH * 2, top}, Vec2{GOLD_WIDTH, LINE});
            return;
        }
        FrameSetRect(Quantity(), Vec2{width - QUANTITY_WIDTH, 0}, Vec2{QUANTITY_WIDTH, LINE});
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_DESCRIPTION), Vec2{0, LINE},
                     Vec2{width, top - LINE * 1.5f > 0 ? top - LINE * 1.5f : 0});
    }
};

SellItem* Get(const FrameMsgHdr* hdr) {
    return static_cast<SellItem*>(VnItemGet(hdr));
}

void Create(const FrameMsgHdr* hdr, void* data) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    // Stored as the VnItem base pointer, the type Get casts back down from.
    auto* row = MemNewObject<SellItem>(__FILE__, __LINE__);
    *hdr->param = static_cast<VnItem*>(row);
    // The price and the quantity stand before the base row sets the item and prices it.
    FrameCreate(hdr->frameId, 0, VN_SELL_ITEM_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
    // A row gets just one of the two quantity children, so code that touches either must ask for
    // the detail style first, as UpdateText and Layout do.
    if (FrameTestStyles(hdr->frameId, VN_ITEM_STYLE_DETAIL))
        FrameCreate(hdr->frameId, 0, VN_SELL_ITEM_CHILD_QUANTITY, VnQuantityProc, nullptr, L"QuantityEdit");
    else
        FrameCreate(hdr->frameId, QUANTITY_TEXT_STYLE, VN_SELL_ITEM_CHILD_QUANTITY_TEXT, CtlTextProc, nullptr,
                    L"TxtQuantity");
    VnItemBuild(row, hdr, data);
    FrameLoadForm(hdr->frameId, row->IsDetail() ? UI_FORM_VN_SELL_ITEM_DETAIL : UI_FORM_VN_SELL_ITEM);
}

}  // namespace vnsellitem

uint32_t VnSellItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using vnsellitem::Get;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        vnsellitem::Create(hdr, data);
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == VN_SELL_ITEM_CHILD_QUANTITY && note.notifyId == VN_QUANTITY_NOTIFY_CHANGED) {
            // Reprices directly instead of through UpdateText, which would send the field its
            // maximum again while it is reporting a change.
            Get(hdr)->ShowPrice(uint32_t(note.value));
            return 0;
        }
        break;
    }
    case FRAME_MSG_LAYOUT: Get(hdr)->Layout(*static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth,
                               Get(hdr)->IsDetail() ? vnsellitem::DETAIL_HEIGHT : vnsellitem::ROW_HEIGHT};
        return 0;
    }
    case VN_ITEM_MSG_GET_QUANTITY: {
        // Meant for the detail row, since a list row has no quantity field and would fail the
        // second assertion. The field writes straight into result.
        const vnsellitem::SellItem& row = *Get(hdr);
        ASSERT_MSG(result, "quantity");
        ASSERT_MSG(row.Quantity(), "quantFrame");
        FrameSendMessage(row.Quantity(), VN_QUANTITY_MSG_GET_VALUE, nullptr, result);
        return 0;
    }
    default: break;
    }
    return VnItemProc(hdr, data, result);
}
