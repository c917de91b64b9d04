// The redirect popup: what the leader and the others see as leadership moves, and the one request
// two presses send, as the loopback game server reads it.
#include "ui/game/party/ptredirect.h"

#include "client/party/partymsg.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/party/pt_test.h"

namespace {

class PtRedirectTest : public PtTest {
protected:
    void TearDown() override {
        if (m_popup)
            FrameDestroy(m_popup);
        PtTest::TearDown();
    }
    uint32_t Open() {
        m_popup = FrameCreate(0, 0, 90, PtRedirectProc, nullptr, L"DlgRedirect");
        return m_popup;
    }
    std::string Text() const {
        TArray<wchar_t> coded;
        FrameSendMessage(FrameGetChild(m_popup, 1), CTLTEXT_MSG_GET_CODED_TEXT, nullptr, &coded);
        return PartyTextLine(coded.Ptr());
    }
    bool ButtonShown() const { return FrameIsShown(FrameGetChild(m_popup, 0)); }

    uint32_t m_popup = 0;
};

TEST_F(PtRedirectTest, OnlyTheLeaderGetsTheButtonAndTheTextFollowsTheLeadership) {
    BuildOwn(3, {11, LOCAL_PLAYER});
    Open();
    EXPECT_EQ(Text(), PartyCoded(1225));
    EXPECT_FALSE(ButtonShown());
    Receive({457, 1});
    EXPECT_EQ(Text(), PartyCoded(1224));
    EXPECT_TRUE(ButtonShown());
    Receive({457, 0});
    EXPECT_FALSE(ButtonShown());
}

// The local player 1 leads party 2, which the server offers a redirect; the popup's button is
// pressed twice before any answer.
void PressRedirectTwice() {
    IMissionCliGetContext()->playerId = 1;
    PtPeerWorld::Build(2, {1});
    PtPeerWorld::Receive({433, 2, 1});
    PtPeerWorld::Receive({471});
    uint32_t popup = FrameCreate(0, 0, 90, PtRedirectProc, nullptr, nullptr);
    CtlBtnPress(FrameGetChild(popup, 0));
    CtlBtnPress(FrameGetChild(popup, 0));
    FrameDestroy(popup);
}

TEST(PtRedirectPeerTest, TwoPressesSendOneRedirectRequest) {
    const TestGameRequestRun run = {PartyMsgRegister, PtPeerScript<PressRedirectTwice>, 150, 176};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "165 []|\n"));
}

}  // namespace
