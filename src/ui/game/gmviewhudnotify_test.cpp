// The in-game view's part of its heads-up panels' notifications: the level progress tip opens the
// deck builder, the trade button asks to trade with the current target.
#include "ui/game/gmviewhudnotify.h"

#include <vector>

#include "client/agentview/avapi.h"
#include "engine/controls/ctlbtn.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmlevelprogress.h"
#include "ui/game/gmview_test.h"
#include "ui/game/gmviewint.h"

namespace {

// Another player's character, the trade partner.
const AgentId PARTNER_AGENT = 8;

std::vector<uint32_t> s_requested;

uint32_t HearTradeRequestProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_TRADE_REQUEST)
        s_requested.push_back(*static_cast<const uint32_t*>(data));
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// The tip opens the deck builder, whether it was open or not; another notification of the bar
// leaves it as it was.
TEST_F(GmViewEnteredTest, TheLevelTipOpensTheDeckBuilder) {
    const uint32_t level = FrameGetChild(m_view, GM_VIEW_CHILD_LEVEL_PROGRESS);
    ASSERT_NE(level, 0u);
    for (bool wasOpen : {false, true}) {
        GmDialogShow(m_view, DLG_DECK_BUILDER, wasOpen, nullptr);
        FrameNotify(level, GM_LEVEL_PROGRESS_NOTIFY_TIP_CLICKED + 1, 0, nullptr);
        EXPECT_EQ(GmDialogGetFrame(m_view, DLG_DECK_BUILDER) != 0, wasOpen);
        FrameNotify(level, GM_LEVEL_PROGRESS_NOTIFY_TIP_CLICKED, 0, nullptr);
        EXPECT_NE(GmDialogGetFrame(m_view, DLG_DECK_BUILDER), 0u) << "open before: " << wasOpen;
    }
    GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
}

// A click on the trade button publishes a trade request with the current target.
TEST_F(GmViewEnteredTest, TheTradeButtonAsksToTradeWithTheTarget) {
    AddChar(PARTNER_AGENT, 52, 50);
    const uint32_t button = FrameGetChild(m_view, GM_VIEW_CHILD_TRADE_BUTTON);
    ASSERT_NE(button, 0u);
    const uint32_t listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, HearTradeRequestProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_TRADE_REQUEST);
    s_requested.clear();
    // The target panel reads the map's record when the target changes.
    MissionCliContext* mission = IMissionCliGetContext();
    const uint32_t mapId = mission->mapId;
    mission->mapId = OUTPOST_MAP;
    AvSelectSetTarget(PARTNER_AGENT);
    FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, nullptr);
    EXPECT_EQ(s_requested, std::vector<uint32_t>{PARTNER_AGENT});
    AvSelectSetTarget(0);
    mission->mapId = mapId;
    FrameDestroy(listener);
}
