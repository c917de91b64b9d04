// Mutated observe tables from the game server into an open match browser in automatic mode: the
// browser mirrors each table, is laid out and drawn, counts down and is pressed.
#include <string>
#include <vector>

#include "client/mission/missionmsg.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameint.h"
#include "engine/net/msg/msg.h"
#include "engine/net/msg/msgfeed_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/observe/obgameselect.h"
#include "ui/game/observe/obgameselectint.h"

namespace {

// Drives a browser through a whole life for each mutated input. ObserveSample builds the
// well-formed stream that the mutations start from, RegisterObserveTablesOnce makes its two
// messages receivable and has to run before the first feed, and TestFuzz hands each input to
// FeedCase. One fixture serves all the cases, so FeedCase opens a window of its own and leaves
// none behind.
std::string ObserveSample() {
    std::string s;
    // Key 70 comes twice and key 0 once, so duplicate and zero keys are in the sample before any
    // mutation.
    for (uint32_t key : {70u, 80u, 70u, 0u, 90u}) {
        CTestWire entry(0x19C);
        entry.U32(key).U16(key == 90 ? 877 : 300).U16(12).U8(key % 11).U8(key % 3).U8(3).U8(key == 80 ? 1 : 2);
        for (int team = 0; team < 2; ++team)
            entry.U8(3).U8(9).U8(1).U8(2).U8(3).U8(4).U8(5).U16(600).U8(7).Text(L"Team");
        s += entry;
    }
    s += CTestWire(0x19D);
    // A second, shorter table with a single entry, a single team block and an empty name, so the
    // browser also has to replace a list it already shows.
    s += CTestWire(0x19C).U32(100).U16(5).U16(1).U8(6).U8(0).U8(0).U8(1).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0)
             .U8(0).U16(0).U8(0).Text(L"");
    s += CTestWire(0x19D);
    return s;
}

void RegisterObserveTablesOnce() {
    static const bool s_registered = [] {
        static std::vector<MsgRecvDef> s_recvDefs;
        const MsgTables* all = MissionMsgGetTables();
        for (uint32_t i = 0; i < all->recvCount; ++i) {
            const uint32_t id = all->recvDefs[i].fields[0];
            if (id == 0x19C || id == 0x19D)
                s_recvDefs.push_back(all->recvDefs[i]);
        }
        // The table points into the vector's storage, so the vector must be filled before this
        // line and, like the table, live as long as the program.
        static const MsgTables s_tables = {nullptr, 0, s_recvDefs.data(), uint32_t(s_recvDefs.size())};
        MsgTablesRegister(MSG_CHANNEL_GAME, &s_tables);
        return true;
    }();
    (void)s_registered;
}

class ObGameSelectFuzzTest : public DlgViewTest {
public:
    // Public because the fuzz lambda calls it through a pointer to this class, which protected
    // access would not allow from the derived test class.
    void FeedCase(const uint8_t* data, size_t bytes) {
        PrefSetFlag(OB_PREF_FLAG_AUTOMATIC, 1);
        const uint32_t browser = FrameCreate(0, FRAME_STYLE_POPUP, 1, ObGameSelectProc, nullptr, L"ObserveSelect");
        FrameSetRect(browser, Vec2{100, 40}, Vec2{500, 600});
        {
            CTestGameFeed feed;
            feed.Feed(data, bytes);
        }
        // The first two steps add up to the 15 seconds of one countdown, and the third runs
        // through another in a single step.
        for (float seconds : {7.5f, 7.5f, 15.0f}) {
            FrameMsgTime time = {seconds, seconds};
            IFramePublish(FRAME_MSG_TIME, &time, 0);
            IFrameLayoutPass();
            IFrameContentPass(0.0001f);
        }
        CtlBtnPress(FrameGetChild(browser, OB_SELECT_CHILD_OBSERVE));
        FrameBroadcast(UI_MSG_OBSERVE_REQUEST_ENDED, nullptr, 0);
        CtlBtnPress(FrameGetChild(browser, OB_SELECT_CHILD_CLOSE));
        // The close button may already have destroyed the window.
        if (FrameIsValid(browser))
            FrameDestroy(browser);
        TextFlushTempBuffers();
    }
};

TEST_F(ObGameSelectFuzzTest, MutatedObserveTablesAreMirroredLaidOutAndDrawn) {
    static ObGameSelectFuzzTest* s_test;
    s_test = this;
    RegisterObserveTablesOnce();
    TestFuzz({ObserveSample()}, 0x4F42, 60, [](const uint8_t* data, size_t bytes) { s_test->FeedCase(data, bytes); });
}

}  // namespace
