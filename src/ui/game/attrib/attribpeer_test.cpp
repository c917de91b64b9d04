// The requests of the attribute list's buttons and the title page's boxes as the loopback game
// server reads them: a raise goes out only once the points pay for it.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/death.h"
#include "ui/game/attrib/attrib_test.h"
#include "ui/game/attrib/attriblist.h"
#include "ui/game/attrib/attribpages.h"
#include "ui/game/inventory/inv_test.h"

namespace {

// Presses the list's and the title page's buttons in scripted worlds and compares the requests
// that result with an expected trace. PeerRow finds a row by its item code inside the page of a
// scroll view, which works for both pages because they are built alike. Each script runs a static
// world whose Body sets up state, presses and destroys its page, and each test runs one script in
// a child process that has to exit with code 0.
uint32_t PeerRow(uint32_t listChild, uint32_t frameId, uint32_t code) {
    return CtlFrameListGetItemFrameId(CtlViewGetPageFrame(FrameGetChild(frameId, listChild)), code);
}

// The list of the controlled agent: an increase pressed without the points, then with them, then
// a decrease.
class AttribListPeerWorld : public InvPeerWorld<AttribTest> {
public:
    void Body() override {
        // Starts with no points, so the first press of the increase button must send nothing.
        MakeAttribs(0);
        SetLevel(ATTRIB_TEST_COMMON, 2, 2);
        const uint32_t list = FrameCreate(0, 0, 0, AttribListProc, nullptr, nullptr);
        FrameSendMessage(list, ATTRIB_LIST_MSG_SHOW_AGENT, reinterpret_cast<void*>(uintptr_t(ATTRIB_TEST_AGENT)), nullptr);
        const uint32_t row = PeerRow(ATTRIB_LIST_CHILD_VIEW, list, ATTRIB_TEST_COMMON);
        // The engine button inside each attribute button takes the press. Both frames are looked
        // up once, as changes of level and points leave an existing row in place.
        const uint32_t increase = FrameGetChild(FrameGetChild(row, ATTRIB_ROW_CHILD_INCREASE), ATTRIB_BTN_CHILD_BUTTON);
        const uint32_t decrease = FrameGetChild(FrameGetChild(row, ATTRIB_ROW_CHILD_DECREASE), ATTRIB_BTN_CHILD_BUTTON);
        CtlBtnPress(increase);
        // One point under the cost: the second press must send nothing either.
        SetPoints(Entry(ATTRIB_TEST_COMMON).nextCost - 1);
        CtlBtnPress(increase);
        // Exactly the cost is enough, so the third press is the first to produce a request.
        SetPoints(Entry(ATTRIB_TEST_COMMON).nextCost);
        CtlBtnPress(increase);
        CtlBtnPress(decrease);
        FrameDestroy(list);
    }
};

void AttribListPeerScript() {
    static AttribListPeerWorld s_world;
    s_world.Run();
}

// A title checked, then unchecked.
class AttribTitlesPeerWorld : public InvPeerWorld<AttribTest> {
public:
    void Body() override {
        const uint32_t values[2] = {0, 2};
        CharCliTitleTierSet(2, values, TextEncode(33));
        const uint32_t block[CHAR_TITLE_WORDS] = {0, 50, 2, 0, 3, 100, 0, 0};
        // The title is set before the page is created, so its row is there when it is looked up by
        // code 4.
        CharCliTitleSet(4, block, L"", L"");
        const uint32_t page = FrameCreate(0, 0, 0, AttribTitlesProc, nullptr, nullptr);
        const uint32_t check = FrameGetChild(PeerRow(ATTRIB_PAGE_CHILD_VIEW, page, 4), ATTRIB_TITLE_CHILD_CHECK);
        CtlBtnPress(check);
        // The second press reverses the first: the trace has 86 with title 4, then 87 with no
        // arguments.
        CtlBtnPress(check);
        FrameDestroy(page);
    }
};

void AttribTitlesPeerScript() {
    static AttribTitlesPeerWorld s_world;
    s_world.Run();
}

void NoMoreTables() {}

TEST(AttribPeerTest, AnIncreaseGoesOutOnlyOnceThePointsPayForIt) {
    const TestGameRequestRun run = {NoMoreTables, AttribListPeerScript, 12, 13};
    // Four presses leave two requests: 13 for the paid increase, then 12 for the decrease. A
    // request sent by either unpaid press would add an entry and break the match.
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "13 [10, 0, 11]|12 [10, 1, 11]|\n"));
}

TEST(AttribPeerTest, TheTitleBoxDisplaysTheTitleAndClearsIt) {
    const TestGameRequestRun run = {NoMoreTables, AttribTitlesPeerScript, 86, 87};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "86 [4]|87 []|\n"));
}

}  // namespace
