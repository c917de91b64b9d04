// The in-game view's item icon upkeep: an item that leaves a bag slot has its icon drawn afresh.
#include "ui/game/gmviewitemicon.h"

#include <vector>

#include "client/item/itemcliui.h"
#include "ui/game/gmview_test.h"
#include "ui/uiicon.h"

namespace {

std::vector<uint32_t> s_refreshed;

uint32_t HearRefreshProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_ITEM_ICON_REFRESHED)
        s_refreshed.push_back(*static_cast<const uint32_t*>(data));
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// The item the slot held, not its owner or its places, is the icon dropped.
TEST_F(GmViewEnteredTest, AnItemLeavingABagSlotHasItsIconDrawnAfresh) {
    const uint32_t listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, HearRefreshProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_ITEM_ICON_REFRESHED);
    s_refreshed.clear();
    const uint32_t removed[] = {VIEW_AGENT, 9, 2, 5};
    FrameBroadcast(UI_MSG_ITEM_SLOT_REMOVED, const_cast<uint32_t*>(removed), 0);
    EXPECT_EQ(s_refreshed, std::vector<uint32_t>{9});
    FrameDestroy(listener);
}
