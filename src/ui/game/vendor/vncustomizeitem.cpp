// The rows of the customize page of vncustomize.h: an item, greyed once customised; the detail
// row with the fee, telling the page whether the player can have the item customised.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vncustomize.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/uiforms.h"

namespace vncustomizeitem {

// Shows an item on the customize page and works out whether the player can have it customised.
// Item updates, a new fee and changes of the carried gold all end in CustomizeItem::Recompute,
// which compares the verdict with the last one and lets the detail row notify the page of a
// change. Detail rows own a fee child and list rows a mark child, so code touching either has to
// know which kind of row it serves.
const TextId TEXT_CUSTOMIZED = 979;
const int32_t CUSTOMIZED_TEXT_STYLE = 2;
const uint32_t NAME_COLOR = 0xFFF0F0F0, NAME_COLOR_CUSTOMIZED = 0xFFA0A0A0;
const float ROW_HEIGHT = 40, DETAIL_HEIGHT = 150, MARK_WIDTH = 110, GOLD_WIDTH = 110, LINE = 24;

class CustomizeItem : public VnItem {
public:
    // The base row updates first, then the name is coloured for the item now in m_itemId. An empty
    // row counts as not customised, so it gets the normal colour and no mark.
    void UpdateText(bool itemWasSet) override {
        VnItem::UpdateText(itemWasSet);
        const bool customized = m_itemId && ItemCliHasCustomText(m_itemId);
        CtlTextMlSetTextColor(FrameGetChild(m_frameId, VN_ITEM_CHILD_NAME),
                              customized ? NAME_COLOR_CUSTOMIZED : NAME_COLOR);
        if (!IsDetail()) {
            const uint32_t mark = FrameGetChild(m_frameId, VN_CUSTOMIZE_ITEM_CHILD_CUSTOMIZED);
            FrameShow(mark, customized);
            if (customized)
                CtlTextSetCodedText(mark, TextEncode(TEXT_CUSTOMIZED));
        }
        Recompute();
    }

    bool IsDetail() const { return FrameTestStyles(m_frameId, VN_ITEM_STYLE_DETAIL) != 0; }

    // Meant for the detail row, as Create gives only that one a gold child. The verdict is counted
    // again because the same gold may not cover the new fee.
    void SetFee(uint32_t fee) {
        m_fee = fee;
        FrameSendMessage(FrameGetChild(m_frameId, VN_CUSTOMIZE_ITEM_CHILD_GOLD), GM_GOLD_MSG_SET_AMOUNT,
                         reinterpret_cast<void*>(uintptr_t(fee)), nullptr);
        Recompute();
    }

    // Whether the player can pay the fee for an item that can take a customisation; the detail
    // row tells the page when that changes.
    void Recompute() {
        // Gold equal to the fee is enough: with a fee of 200, 199 gold gives false and 200 gives
        // true.
        const bool canCustomize = m_itemId && VnCarriedGold() >= m_fee && ItemCliCanCustomize(m_itemId);
        if (canCustomize == m_canCustomize)
            return;
        m_canCustomize = canCustomize;
        // List rows keep their verdict up to date but send nothing, so the page hears from the
        // detail row alone.
        if (IsDetail())
            FrameNotify(m_frameId, VN_ITEM_NOTIFY_ACTION_ALLOWED, canCustomize, nullptr);
    }

    void Layout(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth, height = layout.clientHeight;
        const float top = height - LINE;
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_IMAGE), Vec2{0, top - LINE / 2}, Vec2{LINE * 1.5f, LINE * 1.5f});
        // The name stops at width - MARK_WIDTH in both kinds of row, which also clears the fee
        // because GOLD_WIDTH is equally 110. Changing one width means checking the other.
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_NAME), Vec2{LINE * 1.75f, top},
                     Vec2{width - LINE * 1.75f - MARK_WIDTH, LINE});
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_SELECTION), Vec2{0, 0}, Vec2{width, height});
        if (!IsDetail()) {
            FrameSetRect(FrameGetChild(m_frameId, VN_CUSTOMIZE_ITEM_CHILD_CUSTOMIZED), Vec2{width - MARK_WIDTH, top},
                         Vec2{MARK_WIDTH, LINE});
            return;
        }
        FrameSetRect(FrameGetChild(m_frameId, VN_CUSTOMIZE_ITEM_CHILD_GOLD), Vec2{width - GOLD_WIDTH, top},
                     Vec2{GOLD_WIDTH, LINE});
        // The description fills the space up to the image: at height 150, top is 126 and the
        // description 114 high. A row too low for it gets 0.
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_DESCRIPTION), Vec2{0, 0},
                     Vec2{width, top - LINE / 2 > 0 ? top - LINE / 2 : 0});
    }

    uint32_t m_fee = 0;
    // Starts false, so a row that cannot be customised from the outset sends no notification until
    // the verdict first turns true.
    bool m_canCustomize = false;
};

CustomizeItem* Get(const FrameMsgHdr* hdr) {
    return static_cast<CustomizeItem*>(VnItemGet(hdr));
}

void Create(const FrameMsgHdr* hdr, void* data) {
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    auto* row = MemNewObject<CustomizeItem>(__FILE__, __LINE__);
    *hdr->param = static_cast<VnItem*>(row);
    FrameSubscribe(hdr->frameId, UI_MSG_ITEM_GOLD_CHANGED);
    // The fee and the mark stand before the base row sets the item and shows it.
    if (FrameTestStyles(hdr->frameId, VN_ITEM_STYLE_DETAIL)) {
        FrameCreate(hdr->frameId, 0, VN_CUSTOMIZE_ITEM_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
    } else {
        const uint32_t mark =
            FrameCreate(hdr->frameId, 0, VN_CUSTOMIZE_ITEM_CHILD_CUSTOMIZED, CtlTextProc, nullptr, L"TxtCustomized");
        CtlTextSetTextStyle(mark, CUSTOMIZED_TEXT_STYLE);
    }
    VnItemBuild(row, hdr, data);
    // The form is loaded once the row's children exist. IsDetail reads m_frameId, which Create
    // does not set itself, so it is used only after VnItemBuild; the earlier test goes through
    // hdr->frameId.
    FrameLoadForm(hdr->frameId, row->IsDetail() ? UI_FORM_VN_CUSTOMIZE_ITEM_DETAIL : UI_FORM_VN_CUSTOMIZE_ITEM);
}

}  // namespace vncustomizeitem

uint32_t VnCustomizeItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using vncustomizeitem::Get;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        vncustomizeitem::Create(hdr, data);
        return FrameDefProc(hdr, data, result);
    // The break passes the layout on to VnItemProc as well, after the rectangles are set.
    case FRAME_MSG_LAYOUT: Get(hdr)->Layout(*static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth,
                               Get(hdr)->IsDetail() ? vncustomizeitem::DETAIL_HEIGHT : vncustomizeitem::ROW_HEIGHT};
        return 0;
    }
    case VN_CUSTOMIZE_ITEM_MSG_SET_FEE: Get(hdr)->SetFee(uint32_t(reinterpret_cast<uintptr_t>(data))); return 0;
    case UI_MSG_ITEM_GOLD_CHANGED: Get(hdr)->Recompute(); return 0;
    default: break;
    }
    return VnItemProc(hdr, data, result);
}
