// The rows of the trader's pages: an item with the price of one trade unit, which the server
// quotes, and in list rows a line standing for the price while it is unknown. The buy page's rows
// are these; the sell page's rows add the trade unit (vntradesellitem.cpp).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnitem.h"

class VnTradeItem : public VnItem {
public:
    bool IsDetail() const { return FrameTestStyles(m_frameId, VN_ITEM_STYLE_DETAIL) != 0; }
    // Shows `price`: list rows show the amount only when it is known.
    void SetPrice(uint32_t price) const;
    void Layout(const FrameMsgLayout& layout) const;
};

// The texts of a list row's price label and of its unknown price.
struct VnTradeItemTexts {
    TextId goldLabel;
    TextId goldUnknown;
};

// Builds the price children of `row`, stored in the frame of `hdr` already, then the row itself
// (VnItemBuild); `detailGoldStyle` is the price's style in the detail row.
void VnTradeItemBuild(VnTradeItem* row, const FrameMsgHdr* hdr, const void* createParam, uint32_t detailGoldStyle,
                      const VnTradeItemTexts& texts);
// The messages both rows handle: layout, measure and the price. False for the others.
bool VnTradeItemMessage(const FrameMsgHdr* hdr, void* data, uint32_t* answer);

// The row procedures: the buy page's and the sell page's. Create parameter: null or a pointer to
// the item id; style VN_ITEM_STYLE_DETAIL for the detail row.
uint32_t VnTradeBuyItemProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t VnTradeSellItemProc(const FrameMsgHdr* hdr, void* data, void* result);
