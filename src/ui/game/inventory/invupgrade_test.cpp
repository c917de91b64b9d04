// The upgrade window: where it puts the question, the buttons and the result, and the one request
// each way of ending it sends, as the loopback game server reads them.
#include "ui/game/inventory/invupgrade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "ui/game/inventory/inv_test.h"

namespace {

// Opens the upgrade window under a parent frame that records notifications, and checks its layout,
// the wording of its question and the requests it sends. The fixture gives the item client a
// target, a result and a component before a test opens the window. The request test runs the same
// fixture inside a child process against the loopback server, opens the window three times and
// compares the printed trace.
const uint32_t UPGRADE_TEST_TARGET = 80, UPGRADE_TEST_RESULT = 81, UPGRADE_TEST_COMPONENT = 82;
const InvUpgradeCreate UPGRADE_TEST_RECORD = {UPGRADE_TEST_TARGET, 1, UPGRADE_TEST_RESULT, UPGRADE_TEST_COMPONENT};

class InvUpgradeTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        InvTestCreateInventory();
        InvTestAddItem({UPGRADE_TEST_TARGET, 24, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestAddItem({UPGRADE_TEST_RESULT, 24, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestAddItem({UPGRADE_TEST_COMPONENT, 8, 1, 0, ITEM_FORMULAS, 0, 0});
        m_parent = FrameCreate(0, 0, 0, InvTestParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{800, 600});
    }
    void TearDown() override {
        // The frames go before the item client is reset, so no window is left showing items that
        // are gone.
        FrameDestroy(m_parent);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    void Open(const InvUpgradeCreate& create) {
        // The cast only fits the parameter's type: the window copies the record and does not write
        // to it.
        m_window = FrameCreate(m_parent, 0x300, 0, InvUpgradeProc, const_cast<InvUpgradeCreate*>(&create), nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_window, code); }
    // Sends the notification the window takes for a press, with the button as its sender, so the
    // window's own notify handling runs.
    void Press(uint32_t code) const { FrameNotify(Child(code), 6, 0, nullptr); }
    // Turns position and size into two corners. The y axis points up, so y2 is the top edge: in a
    // window 300 high, a child at the top has y2 = 300 and one at the bottom has y1 = 0.
    MathRect Rect(uint32_t code) const {
        Vec2 position = {}, size = {};
        FrameGetRects(Child(code), &position, &size, nullptr, nullptr);
        return MathRect{position.x, position.y, position.x + size.x, position.y + size.y};
    }

    uint32_t m_parent = 0;
    uint32_t m_window = 0;
};

TEST_F(InvUpgradeTest, TheQuestionTopsTheButtonsAndTheResultBelowIt) {
    // The ids 900 to 902 are never added, so the second case runs through the placeholder texts
    // and the empty image. The same positions are expected of both cases.
    const struct {
        const char* name;
        InvUpgradeCreate create;
    } cases[] = {
        {"known items", UPGRADE_TEST_RECORD},
        {"items the client does not know", {900, 1, 901, 902}},
    };
    for (const auto& c : cases) {
        Open(c.create);
        FrameSetRect(m_window, Vec2{0, 0}, Vec2{320, 300});
        // The rectangles are read only after this pass, which lays the window out at the size just
        // set.
        IFrameLayoutPass();
        MathRect question = Rect(INV_UPGRADE_CHILD_QUESTION);
        MathRect cancel = Rect(INV_UPGRADE_CHILD_CANCEL), accept = Rect(INV_UPGRADE_CHILD_ACCEPT);
        MathRect image = Rect(INV_UPGRADE_CHILD_IMAGE), name = Rect(INV_UPGRADE_CHILD_NAME);
        EXPECT_FLOAT_EQ(question.y2, 300) << c.name;
        // One row of buttons at the bottom, cancel rightmost.
        EXPECT_FLOAT_EQ(cancel.y1, 0) << c.name;
        EXPECT_FLOAT_EQ(accept.y1, 0) << c.name;
        EXPECT_FLOAT_EQ(cancel.x2, 320) << c.name;
        EXPECT_LE(accept.x2, cancel.x1) << c.name;
        // The result below the question, half a line apart, its name beside its image.
        EXPECT_FLOAT_EQ(image.x1, 0) << c.name;
        EXPECT_FLOAT_EQ(image.x2 - image.x1, 52) << c.name;
        EXPECT_FLOAT_EQ(image.y2 - image.y1, 64) << c.name;
        EXPECT_LT(image.y2, question.y1) << c.name;
        EXPECT_GE(name.x1, image.x2) << c.name;
        EXPECT_FLOAT_EQ(name.y2, image.y2) << c.name;
        EXPECT_GT(image.y1, cancel.y2) << c.name;
        // The next case opens its window with the same child code under the same parent, so this
        // one has to go first.
        FrameDestroy(m_window);
    }
}

TEST_F(InvUpgradeTest, TheQuestionNamesTheComponentThenTheTarget) {
    // The component gets a name of its own (text 901 where the others have 900).
    std::vector<uint32_t> details = {351, UPGRADE_TEST_COMPONENT, 900, 1, 0x100 + 901};
    details.resize(36, 0);
    details.push_back(0);
    GmItemTestReceive(ItemMsgGetTables(), details);
    // Both names are copied into strings, because the second lookup reuses the buffer of the
    // first. The flags 1 and 65 are those the window uses for component and target; other flags
    // could give other texts.
    const std::wstring component = ItemCliGetName(UPGRADE_TEST_COMPONENT, 1, 0);
    const std::wstring target = ItemCliGetName(UPGRADE_TEST_TARGET, 65, 0);
    // With equal names the comparison below would also pass if the window swapped the two.
    ASSERT_NE(component, target);
    Open(UPGRADE_TEST_RECORD);
    TArray<wchar_t> question;
    CtlTextMlGetCodedText(Child(INV_UPGRADE_CHILD_QUESTION), &question);
    ASSERT_TRUE(question.Count());
    EXPECT_EQ(std::wstring(question.Ptr()), TextEncodeArgs(52391, TEXT_PARAM_SEG1, component.c_str(), TEXT_PARAM_SEG2,
                                                           target.c_str(), TEXT_PARAM_END));
}

// The upgrade window inside the program that a run against the loopback game server starts.
class InvUpgradePeerWorld : public InvPeerWorld<InvUpgradeTest> {
public:
    // Ends three windows in three ways: by accept, by cancel and by closing the frame directly.
    // Each must be gone at once, before the next one opens.
    void Body() override {
        Open(UPGRADE_TEST_RECORD);
        Press(INV_UPGRADE_CHILD_ACCEPT);
        EXPECT_FALSE(FrameIsValid(m_window));
        Open(UPGRADE_TEST_RECORD);
        Press(INV_UPGRADE_CHILD_CANCEL);
        EXPECT_FALSE(FrameIsValid(m_window));
        Open(UPGRADE_TEST_RECORD);
        FrameClose(m_window);
        EXPECT_FALSE(FrameIsValid(m_window));
    }
};

void UpgradePeerScript() {
    // Created on the first call, which happens in the child process, so the world does not exist
    // in the process that runs the other tests.
    static InvUpgradePeerWorld s_world;
    s_world.Run();
}

// The item client's requests: confirmation 127, cancellation 128.
TEST(InvUpgradePeerTest, EachEndSendsExactlyOneRequest) {
    const TestGameRequestRun run = {ItemMsgRegister, UpgradePeerScript, 127, 128};
    // One entry is expected per window, in the order of Body: 127 for accept, then 128 for cancel
    // and 128 for the direct close. An accept that also went through the close query would add a
    // 128 after the 127 and fail the match.
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "127 []|128 []|128 []|\n"));
}

}  // namespace
