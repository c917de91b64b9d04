// Mutated feat streams from the game server into an open feat board: every page the board filled
// is shown, laid out and drawn, and the detail of its first entry is made and drawn.
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "client/mission/missionmsg.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "engine/net/msg/msg.h"
#include "engine/net/msg/msgfeed_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/feat/featboard.h"
#include "ui/game/feat/featint.h"

namespace {

const uint32_t FEAT = 5;

std::string FeatSample() {
    std::string s;
    for (uint32_t period = 0; period < 4; ++period) {
        for (uint32_t rank = 0; rank < 5; ++rank) {
            CTestWire entry(0x191);
            entry.U16(period == 3 ? 13 : FEAT).U8(rank % 2).U8(period).U8(rank).U32(1000 - rank).Text(L"Names");
            const uint32_t names = (rank * 3 + period) % 9;
            entry.U8(names);
            for (uint32_t name = 0; name < names; ++name)
                entry.Text(name % 2 ? L"A long player name" : L"Kest");
            s += entry;
        }
        s += CTestWire(0x192).U16(period == 3 ? 13 : FEAT).U8(period);
    }
    return s;
}

void RegisterFeatTablesOnce() {
    static const bool s_registered = [] {
        static std::vector<MsgRecvDef> s_recvDefs;
        const MsgTables* all = MissionMsgGetTables();
        for (uint32_t i = 0; i < all->recvCount; ++i) {
            const uint32_t id = all->recvDefs[i].fields[0];
            if (id == 0x191 || id == 0x192)
                s_recvDefs.push_back(all->recvDefs[i]);
        }
        static const MsgTables s_tables = {nullptr, 0, s_recvDefs.data(), uint32_t(s_recvDefs.size())};
        MsgTablesRegister(MSG_CHANNEL_GAME, &s_tables);
        return true;
    }();
    (void)s_registered;
}

void DrawDetail(uint32_t period, uint32_t rank) {
    const FeatDetailCreate create = {FEAT, period, rank};
    const uint32_t detail =
        FrameCreate(0, FRAME_STYLE_POPUP, 0, FeatDetailProc, const_cast<FeatDetailCreate*>(&create), nullptr);
    Vec2 size = {0, 0};
    FrameMeasure(&size, detail, Vec2{1000, 1000});
    FrameSetRect(detail, Vec2{10, 10}, size);
    IFrameLayoutPass();
    IFrameContentPass(0.0001f);
    FrameDestroy(detail);
}

// One case into a board of its own, opened on the feat: each page it filled is laid out and
// drawn with the detail of its first entry.
void FeedCase(const uint8_t* data, size_t bytes) {
    const uint32_t board = FrameCreate(0, FRAME_STYLE_POPUP, 1, FeatBoardProc, nullptr, L"FeatBoard");
    const FeatBoardOpenMsg open = {0, FEAT};
    FrameSendMessage(board, UI_MSG_FEAT_BOARD_OPEN, const_cast<FeatBoardOpenMsg*>(&open), nullptr);
    {
        CTestGameFeed feed;
        feed.Feed(data, bytes);
    }
    FrameSetRect(board, Vec2{100, 40}, Vec2{600, 600});
    for (uint32_t period = 0; period < FEAT_PERIODS; ++period) {
        CtlBtnPress(FrameGetChild(FrameGetChild(board, FEAT_BOARD_CHILD_PAGES), ~period));
        IFrameLayoutPass();
        IFrameContentPass(0.0001f);
        const std::vector<uint32_t> ranks = CtlTestFrameListCodes(FeatBoardGetEntryList(board, period));
        if (!ranks.empty())
            DrawDetail(period, ranks[0]);
    }
    FrameDestroy(board);
    TextFlushTempBuffers();
}

// The board on a frame root of its own with a graphics device to draw on: lighter than the whole
// in-game view, so that the cases stay quick.
TEST(FeatFuzzTest, MutatedFeatStreamsAreListedLaidOutAndDrawn) {
    RegisterFeatTablesOnce();
    DlgRunOnOwnRoot(L"featfuzz.dat", [] {
        HGrDevice device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(device);
        TestFuzz({FeatSample()}, 0x4645, 60, FeedCase);
        HandleClose(device);
    });
}

}  // namespace
