// The trader rows of vntradeitem.h, and the buy page's rows.
#include "ui/game/vendor/vntradeitem.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vntradepage.h"
#include "ui/uiforms.h"

namespace vntradeitem {

// Builds, sizes and prices a trader's item row, which has a short list form and a taller detail
// form told apart by a frame style. The buy row's procedure creates the row object on the create
// message and stores it in the frame before building the children, because later messages find the
// object through that frame. After that, layout, measure and price go to a handler shared with
// other rows, and what it does not finish passes on to VnItemProc. The price is handed to a child
// frame and not kept in the row.
const uint32_t LABEL_STYLE = CTLTEXT_STYLE_RIGHT;
const uint32_t LABEL_COLOR = 0xFFA0A0A0;
const uint32_t BUY_DETAIL_GOLD_STYLE = GM_GOLD_STYLE_AFFORD_CARRIED;
const VnTradeItemTexts BUY_TEXTS = {1053, 1054};
const float ROW_HEIGHT = 40, DETAIL_HEIGHT = 150, GOLD_WIDTH = 110, LINE = 24;

// The downcast is unchecked, so this may be used only on frames whose stored object was made as a
// VnTradeItem.
VnTradeItem* Get(const FrameMsgHdr* hdr) {
    return static_cast<VnTradeItem*>(VnItemGet(hdr));
}

uint32_t CreateText(uint32_t row, uint32_t code, const wchar_t* name, TextId text) {
    const uint32_t frame = FrameCreate(row, LABEL_STYLE, code, CtlTextProc, nullptr, name);
    CtlTextSetCodedText(frame, TextEncode(text));
    return frame;
}

}  // namespace vntradeitem

// A price of 0 means unknown. In a list row exactly one of two children ends up shown: 120 shows
// the amount, 0 shows the text in its place. A detail row has no such text child, so it must
// return before the second lookup, whose assertion would fail.
void VnTradeItem::SetPrice(uint32_t price) const {
    const uint32_t gold = FrameGetChild(m_frameId, VN_TRADE_ITEM_CHILD_GOLD);
    ASSERT_MSG(gold, "goldFrameId");
    FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, reinterpret_cast<void*>(uintptr_t(price)), nullptr);
    if (IsDetail())
        return;
    const uint32_t unknown = FrameGetChild(m_frameId, VN_TRADE_ITEM_CHILD_GOLD_UNKNOWN);
    ASSERT_MSG(unknown, "goldUnknownFrameId");
    FrameShow(gold, price != 0);
    FrameShow(unknown, price == 0);
}

void VnTradeItem::Layout(const FrameMsgLayout& layout) const {
    using namespace vntradeitem;
    const float width = layout.clientWidth, height = layout.clientHeight;
    // In a list row 40 high, top is 16: the name and price take 16 to 40, and the image, 36 high,
    // takes 4 to 40.
    const float top = height - LINE;
    FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_IMAGE), Vec2{0, top - LINE / 2}, Vec2{LINE * 1.5f, LINE * 1.5f});
    FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_NAME), Vec2{LINE * 1.75f, top},
                 Vec2{width - LINE * 1.75f - GOLD_WIDTH * 2, LINE});
    FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_SELECTION), Vec2{0, 0}, Vec2{width, height});
    // The amount and the text for an unknown price share this rectangle, since SetPrice shows one
    // or the other.
    const Vec2 price = {width - GOLD_WIDTH, top}, size = {GOLD_WIDTH, LINE};
    FrameSetRect(FrameGetChild(m_frameId, VN_TRADE_ITEM_CHILD_GOLD), price, size);
    if (IsDetail()) {
        // In a detail row 150 high, top is 126 and the description gets 114, ending where the
        // image begins. Below a height of 36 the result would be negative, hence the clamp to 0.
        FrameSetRect(FrameGetChild(m_frameId, VN_ITEM_CHILD_DESCRIPTION), Vec2{0, 0},
                     Vec2{width, top - LINE / 2 > 0 ? top - LINE / 2 : 0});
        return;
    }
    FrameSetRect(FrameGetChild(m_frameId, VN_TRADE_ITEM_CHILD_GOLD_UNKNOWN), price, size);
    FrameSetRect(FrameGetChild(m_frameId, VN_TRADE_ITEM_CHILD_GOLD_LABEL), Vec2{width - GOLD_WIDTH * 2, top}, size);
    // Only the sell page's rows show the units of their stack.
    if (const uint32_t units = FrameGetChild(m_frameId, VN_TRADE_ITEM_CHILD_QUANTITY))
        FrameSetRect(units, Vec2{width - GOLD_WIDTH * 2, 0}, size);
}

void VnTradeItemBuild(VnTradeItem* row, const FrameMsgHdr* hdr, const void* createParam, uint32_t detailGoldStyle,
                      const VnTradeItemTexts& texts) {
    using namespace vntradeitem;
    const uint32_t frame = hdr->frameId;
    const bool detail = FrameTestStyles(frame, VN_ITEM_STYLE_DETAIL) != 0;
    const uint32_t gold = FrameCreate(frame, detail ? detailGoldStyle : 0, VN_TRADE_ITEM_CHILD_GOLD, GmGoldProc,
                                      nullptr, L"Gold");
    if (!detail) {
        // Matches what SetPrice does for 0: the amount stays hidden until a known price arrives.
        FrameShow(gold, false);
        CtlTextSetColor(CreateText(frame, VN_TRADE_ITEM_CHILD_GOLD_LABEL, L"TxtGoldLabel", texts.goldLabel),
                        LABEL_COLOR);
        CreateText(frame, VN_TRADE_ITEM_CHILD_GOLD_UNKNOWN, L"TxtGoldUnknown", texts.goldUnknown);
    }
    VnItemBuild(row, hdr, createParam);
}

bool VnTradeItemMessage(const FrameMsgHdr* hdr, void* data, uint32_t* answer) {
    using vntradeitem::Get;
    *answer = 0;
    switch (hdr->msgId) {
    // Layout returns false although it was handled, so that the caller passes it on to VnItemProc
    // as well.
    case FRAME_MSG_LAYOUT: Get(hdr)->Layout(*static_cast<const FrameMsgLayout*>(data)); return false;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth,
                               Get(hdr)->IsDetail() ? vntradeitem::DETAIL_HEIGHT : vntradeitem::ROW_HEIGHT};
        return true;
    }
    // The price is the data pointer's own value, not something it points to.
    case VN_TRADE_ITEM_MSG_SET_PRICE: Get(hdr)->SetPrice(uint32_t(reinterpret_cast<uintptr_t>(data))); return true;
    default: return false;
    }
}

uint32_t VnTradeBuyItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vntradeitem;
    if (hdr->msgId == FRAME_MSG_CREATE) {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        auto* row = MemNewObject<VnTradeItem>(__FILE__, __LINE__);
        *hdr->param = static_cast<VnItem*>(row);
        VnTradeItemBuild(row, hdr, data, BUY_DETAIL_GOLD_STYLE, BUY_TEXTS);
        FrameLoadForm(hdr->frameId, row->IsDetail() ? UI_FORM_VN_TRADE_BUY_ITEM_DETAIL : UI_FORM_VN_TRADE_BUY_ITEM);
        return FrameDefProc(hdr, data, result);
    }
    uint32_t answer = 0;
    if (VnTradeItemMessage(hdr, data, &answer))
        return answer;
    return VnItemProc(hdr, data, result);
}
