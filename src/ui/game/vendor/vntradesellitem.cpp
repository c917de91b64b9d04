// The sell page's rows of vntradeitem.h: a trader row that knows the trade unit, shows how many
// units the stack holds and describes a stack of one unit in its tooltip.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmgold.h"
#include "ui/game/gmtipitem.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/game/vendor/vntradeitem.h"
#include "ui/game/vendor/vntradepage.h"
#include "ui/uiforms.h"

namespace vntradesellitem {

const TextId TEXT_UNITS = 1044;
const VnTradeItemTexts TEXTS = {1062, 1063};
const uint32_t QUANTITY_STYLE = CTLTEXT_STYLE_VCENTER;
const uint32_t TIP_DISPLAY_FLAGS = 255;

class SellItem : public VnTradeItem {
public:
    void UpdateText(bool itemWasSet) override {
        VnItem::UpdateText(itemWasSet);
        // The form depends on the item's stackable flag, so it is reloaded only when the item was
        // set; a change of unit or quantity keeps it.
        if (itemWasSet)
            FrameLoadForm(m_frameId, Form());
        // The detail row is created without a quantity text, so it must leave before the child is
        // looked up.
        if (IsDetail())
            return;
        const uint32_t text = FrameGetChild(m_frameId, VN_TRADE_ITEM_CHILD_QUANTITY);
        // An empty row or an item that no longer validates counts as a stack of 0.
        const uint32_t stack = m_itemId && ItemCliValidate(m_itemId) ? ItemCliGetQuantity(m_itemId) : 0;
        // With a unit of 1 a single item shows no count. With a unit of 10 the count stays visible
        // even at 0, so a stack of 25 shows 2 and a stack of 9 shows 0 in the unaffordable colour.
        const bool shown = m_unit > 1 || stack / m_unit > 1;
        FrameShow(text, shown);
        if (!shown)
            return;
        CtlTextSetCodedText(text, TextEncodeArgs(TEXT_UNITS, TEXT_PARAM_NUM1, stack / m_unit, TEXT_PARAM_END));
        CtlTextSetColor(text, stack >= m_unit ? GM_GOLD_COLOR : GM_GOLD_COLOR_UNAFFORDABLE);
    }

    // The larger tooltip carries the unit, so it has to be set again whenever the unit changes.
    void SetTooltip() override {
        if (m_unit < 2) {
            const GmTipItemCreate tip = {m_itemId, TIP_DISPLAY_FLAGS};
            FrameSetTooltip(m_frameId, 0, GmTipItemProc, &tip, sizeof(tip));
            return;
        }
        const GmTipItemStackCreate tip = {m_itemId, m_unit, TIP_DISPLAY_FLAGS};
        FrameSetTooltip(m_frameId, 0, GmTipItemStackProc, &tip, sizeof(tip));
    }

    const wchar_t* Form() const {
        if (IsDetail())
            return UI_FORM_VN_TRADE_SELL_ITEM_DETAIL;
        ItemCliData data;
        VnItemData(m_itemId, &data);
        return data.flags & VN_ITEM_DATA_STACKABLE ? UI_FORM_VN_TRADE_SELL_ITEM
                                                   : UI_FORM_VN_TRADE_SELL_ITEM_NON_STACKABLE;
    }

    // Starts at 1 and must never be 0, because UpdateText divides by it.
    uint32_t m_unit = 1;
};

// The downcast holds only for frames whose create message stored a SellItem.
SellItem* Get(const FrameMsgHdr* hdr) {
    return static_cast<SellItem*>(VnItemGet(hdr));
}

}  // namespace vntradesellitem

uint32_t VnTradeSellItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vntradesellitem;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        auto* row = MemNewObject<SellItem>(__FILE__, __LINE__);
        *hdr->param = static_cast<VnItem*>(row);
        // Only list rows get the quantity text; UpdateText relies on the same split.
        if (!FrameTestStyles(hdr->frameId, VN_ITEM_STYLE_DETAIL))
            FrameCreate(hdr->frameId, QUANTITY_STYLE, VN_TRADE_ITEM_CHILD_QUANTITY, CtlTextProc, nullptr,
                        L"TxtQuantity");
        VnTradeItemBuild(row, hdr, data, 0, TEXTS);
        return FrameDefProc(hdr, data, result);
    }
    case VN_TRADE_ITEM_MSG_SET_UNIT: {
        SellItem& row = *Get(hdr);
        // The page never hands a unit of 0 down.
        row.m_unit = uint32_t(reinterpret_cast<uintptr_t>(data));
        // An empty row just keeps the unit, which UpdateText reads once an item is there.
        if (!row.m_itemId)
            return 0;
        if (!row.IsDetail())
            row.SetTooltip();
        row.UpdateText(false);
        return 0;
    }
    default: break;
    }
    uint32_t answer = 0;
    // The shared trade row handler goes first; what it does not answer falls through to
    // VnItemProc.
    if (VnTradeItemMessage(hdr, data, &answer))
        return answer;
    return VnItemProc(hdr, data, result);
}
