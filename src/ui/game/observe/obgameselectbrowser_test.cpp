// The match browser's automatic rotation and countdown, and its list requests as the loopback
// game server reads them.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/rtl/random.h"
#include "client/mission/missionmsg.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/observe/obgameselect.h"
#include "ui/game/observe/obgameselectint.h"
#include "ui/game/observe/obrotation.h"
#include "ui/game/party/pt_test.h"
#include "ui/uicountdown.h"

namespace {

// Checks the rotation through its functions alone, then the browser window that counts down to the
// rotation's choices, then the list requests a browser sends. The rotation is one state for the
// whole program, so the fixture empties it before each test and the seeded loops empty it again
// for every seed. ObGameSelectTest adds a window to that fixture: Open creates the browser and
// Pass publishes time messages to it, so no test waits on a real clock. The wire test uses no
// fixture and runs its script in a child process on a frame root of its own.
TArray<uint32_t> Keys(std::initializer_list<uint32_t> keys) {
    TArray<uint32_t> array;
    for (uint32_t key : keys)
        array.Add(key);
    return array;
}

// The rotation outlives every window: each test starts it over with games of its own.
class ObRotationTest : public PtTest {
protected:
    // Offering nothing drops every pending and past key and brings the replay cursor back to 0.
    // The key chosen last survives, but only the replay compares against it.
    void SetUp() override {
        PtTest::SetUp();
        ObRotationSetExcluded(Keys({}));
        ObRotationUpdate(Keys({}));
    }
};

TEST_F(ObRotationTest, ThreeGamesAreEachObservedOnceBeforeAnyRepeatsAndTheFourthIsNotTheLast) {
    for (uint32_t seed : {1u, 2u, 77u, 1000u, 0xBEEFu}) {
        RandomSeed(seed, seed * 3);
        // Without this the keys of the previous seed would still be in the history, and the next
        // update would add none of them to the pending games.
        ObRotationUpdate(Keys({}));
        ObRotationUpdate(Keys({41, 42, 43}));
        std::vector<uint32_t> picks;
        for (int pick = 0; pick < 3; ++pick)
            picks.push_back(ObRotationNext());
        EXPECT_EQ(std::set<uint32_t>(picks.begin(), picks.end()), (std::set<uint32_t>{41, 42, 43})) << seed;
        // The pending games are used up, so this pick replays the history. The cursor moves from 0
        // to index 2 of the reshuffled history; if picks[2] landed there, it is passed over and
        // index 1 is chosen.
        const uint32_t fourth = ObRotationNext();
        EXPECT_NE(fourth, picks[2]) << seed;
        EXPECT_TRUE(fourth == 41 || fourth == 42 || fourth == 43) << seed;
        const uint32_t fifth = ObRotationNext();
        EXPECT_NE(fifth, fourth) << seed;
        EXPECT_NE(fifth, 0u) << seed;
    }
}

TEST_F(ObRotationTest, EveryGameSkippedGivesNone) {
    // With 0 picks the history is empty; with 1 the two pending games are skipped and the replay
    // finds just the last one; with 3 the replay alone must refuse them all.
    const struct {
        int picksBefore;  // games chosen before all are skipped: from the pending ones, then the history
    } cases[] = {{0}, {1}, {3}};
    for (const auto& c : cases) {
        ObRotationSetExcluded(Keys({}));
        ObRotationUpdate(Keys({}));
        ObRotationUpdate(Keys({51, 52, 53}));
        for (int pick = 0; pick < c.picksBefore; ++pick)
            ObRotationNext();
        // Given out of order on purpose, since the rotation has to sort the keys before it can
        // search them.
        ObRotationSetExcluded(Keys({53, 51, 52}));
        EXPECT_EQ(ObRotationNext(), 0u) << c.picksBefore;
        EXPECT_EQ(ObRotationNext(), 0u) << c.picksBefore;
        ObRotationSetExcluded(Keys({}));
        EXPECT_NE(ObRotationNext(), 0u) << c.picksBefore;
    }
}

TEST_F(ObRotationTest, AGameNoLongerOfferedIsNeverChosenAgain) {
    for (uint32_t seed : {3u, 9u, 27u}) {
        RandomSeed(seed, seed);
        ObRotationUpdate(Keys({}));
        ObRotationUpdate(Keys({61, 62, 63, 64}));
        const uint32_t first = ObRotationNext();
        const uint32_t second = ObRotationNext();
        // The first choice lies below the history's cursor once the replay starts.
        TArray<uint32_t> offered;
        for (uint32_t key : {61u, 62u, 63u, 64u}) {
            if (key != first)
                offered.Add(key);
        }
        ObRotationUpdate(offered);
        std::set<uint32_t> seen;
        // The first two picks take the games still pending, the other ten replay the history,
        // which is where the second choice has to come from.
        for (int pick = 0; pick < 12; ++pick) {
            const uint32_t key = ObRotationNext();
            EXPECT_NE(key, first) << seed;
            EXPECT_NE(key, 0u) << seed;
            seen.insert(key);
        }
        EXPECT_EQ(seen.size(), 3u) << seed;
        EXPECT_TRUE(seen.count(second)) << seed;
    }
}

TEST_F(ObRotationTest, TheOnlyGameIsChosenOnceAndThenNotAgainInARow) {
    ObRotationUpdate(Keys({71}));
    EXPECT_EQ(ObRotationNext(), 71u);
    EXPECT_EQ(ObRotationNext(), 0u);
    ObRotationUpdate(Keys({71, 72}));
    // Game 72 is new and therefore pending, so it goes before any replay. After it 71 is no longer
    // the last choice and may repeat.
    EXPECT_EQ(ObRotationNext(), 72u);
    EXPECT_EQ(ObRotationNext(), 71u);
}

// The browser on the party windows' frame root.
class ObGameSelectTest : public ObRotationTest {
protected:
    void SetUp() override {
        ObRotationTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
    }
    // The browser goes first, while the mission state, the party context and the content archive
    // that the base fixture releases still stand.
    void TearDown() override {
        if (m_browser)
            FrameDestroy(m_browser);
        ObRotationTest::TearDown();
    }
    uint32_t Open() {
        m_browser = FrameCreate(0, FRAME_STYLE_POPUP, 1, ObGameSelectProc, nullptr, L"ObserveSelect");
        return m_browser;
    }
    uint32_t Countdown() const { return FrameGetChild(m_browser, OB_SELECT_CHILD_COUNTDOWN); }
    // Gives 0 while the automatic mode is off, as the text child exists only during a countdown.
    uint32_t CountdownText() const { return FrameGetChild(Countdown(), OB_COUNTDOWN_CHILD_TEXT); }
    std::wstring CountdownCoded() const {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(CountdownText(), &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    static void Pass(float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
    }

    uint32_t m_browser = 0;
};

TEST_F(ObGameSelectTest, TheAutomaticModeStartsFromItsPreferenceAndKeepsIt) {
    const struct {
        uint32_t pref;
        bool counting;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        PrefSetFlag(OB_PREF_FLAG_AUTOMATIC, c.pref);
        Open();
        const uint32_t check = FrameGetChild(Countdown(), OB_COUNTDOWN_CHILD_CHECK);
        EXPECT_EQ(CtlBtnIsChecked(check), c.counting) << c.pref;
        EXPECT_EQ(CountdownText() != 0, c.counting) << c.pref;
        // One press must flip both the countdown and the stored flag: from 1 to 0 in the first
        // case, from 0 to 1 in the second.
        CtlBtnPress(check);
        EXPECT_EQ(CountdownText() != 0, !c.counting) << c.pref;
        EXPECT_EQ(PrefGetFlag(OB_PREF_FLAG_AUTOMATIC), c.counting ? 0u : 1u) << c.pref;
        FrameDestroy(m_browser);
        m_browser = 0;
    }
}

// With no game offered, which is every category collapsed, the rotation gives none: the countdown
// counts again from 15 seconds instead of observing.
TEST_F(ObGameSelectTest, ACountdownThatFindsNoGameCountsAgain) {
    PrefSetFlag(OB_PREF_FLAG_AUTOMATIC, 1);
    Open();
    const std::wstring start = CountdownCoded();
    ASSERT_FALSE(start.empty());
    // 14.5 and 0.5 add up to exactly 15 in floating point, so the countdown runs out on the second
    // step and not a step later.
    Pass(14.5f);
    EXPECT_NE(CountdownCoded(), start);
    Pass(0.5f);
    EXPECT_EQ(CountdownCoded(), start);
    Pass(15.0f);
    EXPECT_EQ(CountdownCoded(), start) << "and again";
}

// The browser opened, closed, then opened again within 15 seconds of its list request, and once
// more after them.
void ReopenRun() {
    DlgRunOnOwnRoot(L"observewire.dat", [] {
        // Each value is added to the clock, so the openings fall at 0, 10 and 16 seconds. The
        // second is within 15 seconds of the first request and the third is past it. Every window
        // is destroyed before the next opens, so the time of the request has to outlive the
        // window.
        for (uint32_t ms : {0u, 10000u, 6000u}) {
            TimeAdvance(ms);
            const uint32_t browser = FrameCreate(0, FRAME_STYLE_POPUP, 1, ObGameSelectProc, nullptr, L"ObserveSelect");
            FrameDestroy(browser);
        }
    });
}

void RegisterMissionTables() {
    MissionMsgRegister();
}

TEST(ObGameSelectWireTest, ReopeningWithin15SecondsOfTheListRequestSendsNone) {
    // Three openings leave two 141 requests in the trace. The run ends its process, which is why
    // it is an exit test.
    EXPECT_EXIT(TestGameRequestsRun({RegisterMissionTables, ReopenRun, 139, 141}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 141 []|141 []|\n"));
}

}  // namespace
