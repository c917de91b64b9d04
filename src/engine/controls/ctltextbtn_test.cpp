// The text button and the selectable text: clicks by mouse and keys, selection requests, how an
// empty row measures, and the natural order of row texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/controls/ctltextsel.h"
#include "engine/frame/fr_test.h"
#include "testkit/death.h"

namespace {

// Sends mouse, key and control messages to single controls and compares what their parent was
// told. SetUp installs a handler on the parent that appends the id of each control notification to
// one string, and Told hands that string out and empties it, so a check covers just what happened
// since the last one. The handler selects nothing by itself, so a row that asks for selection
// stays as it is until the test sends the message. Measuring and comparing of texts are checked on
// their results directly.
class CtlTextBtnTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        FrameTestRegisterFonts();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{500, 400});
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            if (record->notifyId >= FRAME_NOTIFY_EX)
                m_told += std::to_string(record->notifyId) + " ";
            return true;
        });
    }
    uint32_t Make(FrameProc proc, uint32_t style) {
        uint32_t id = FrameCreate(m_parent, style, 0, proc, nullptr, nullptr);
        FrameSetRect(id, Vec2{10, 10}, Vec2{100, 20});
        IFrameLayoutPass();
        return id;
    }
    // Sends straight to the frame, without a search for what lies under the point, so a point
    // outside reaches it too. Points count from the frame's own corner: with a size of 100 by 20,
    // x 150 and y -3 are both outside.
    void Mouse(uint32_t id, uint32_t msgId, Vec2 point, uint32_t buttons) {
        FrameMsgMouse mouse = {0, 0, point.x, point.y, 1, buttons, 0};
        IFrameSend(IFrameGet(id), msgId, &mouse, nullptr);
    }
    std::string Told() {
        std::string told = m_told;
        m_told.clear();
        return told;
    }

    CFrameTestDevice m_device;
    uint32_t m_parent = 0;
    std::string m_told;
};

TEST_F(CtlTextBtnTest, AButtonClicksOnAReleaseInsideOrAtThePressWithItsStyle) {
    uint32_t button = Make(CtlTextBtnProc, 0);
    Mouse(button, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
    Mouse(button, FRAME_MSG_MOUSE_UP, Vec2{5, 5}, 0);
    EXPECT_EQ(Told(), "6 ");
    // Pressed, dragged out and released outside: no click.
    Mouse(button, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
    // The move has the button held, so it already calls the press off before the release comes.
    Mouse(button, FRAME_MSG_MOUSE_MOVE, Vec2{150, 5}, 1);
    Mouse(button, FRAME_MSG_MOUSE_UP, Vec2{150, 5}, 0);
    EXPECT_EQ(Told(), "");
    // No move this time: the button still counts as pressed, and only the position of the release
    // prevents the click.
    Mouse(button, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
    Mouse(button, FRAME_MSG_MOUSE_UP, Vec2{5, -3}, 0);
    EXPECT_EQ(Told(), "");

    uint32_t onPress = Make(CtlTextBtnProc, CTLTEXTBTN_STYLE_CLICK_ON_PRESS);
    Mouse(onPress, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
    EXPECT_EQ(Told(), "6 ");
    // With this style the release just ends the press and must not tell a second click.
    Mouse(onPress, FRAME_MSG_MOUSE_UP, Vec2{5, 5}, 0);
    EXPECT_EQ(Told(), "");
}

TEST_F(CtlTextBtnTest, EnterAndSpaceClickAFocusedButtonOnTheirRelease) {
    uint32_t button = Make(CtlTextBtnProc, CTL_STYLE_TABSTOP);
    // Keys go to the frame with the focus, so without this the button would get none.
    FrameSetFocus(button);
    for (uint32_t key : {uint32_t(KEY_ENTER), uint32_t(KEY_SPACE), uint32_t(KEY_NUMPAD_ENTER)}) {
        IFrameKeyDown(FrameMsgKey{key, 0, 0});
        EXPECT_EQ(Told(), "") << key;
        IFrameKeyUp(FrameMsgKey{key, 0, 0});
        EXPECT_EQ(Told(), "6 ") << key;
    }
    Key(KEY_ESCAPE);
    EXPECT_EQ(Told(), "");
}

TEST_F(CtlTextBtnTest, AButtonShowsPlainTextCutToItsMaximum) {
    uint32_t button = Make(CtlTextBtnProc, 0);
    // The maximum counts characters: four of them leave \"Cont\", and the width below shows that
    // the cut text is also the one laid out.
    CtlTextBtnSetText(button, L"Continue", 4);
    wchar_t text[16] = {};
    CtlTextBtnGetText(button, text, 16);
    EXPECT_EQ(std::wstring(text), L"Cont");
    Vec2 size = {0, 0};
    FrameMeasure(&size, button, Vec2{0, 0});
    EXPECT_FLOAT_EQ(size.x, FrameTestTextWidth(L"Cont"));
}

TEST_F(CtlTextBtnTest, ARowAsksToBeSelectedAndGivesUpItsSelectionWhenDisabled) {
    uint32_t row = Make(CtlTextSelectableProc, 0);
    Mouse(row, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
    // For a row 7 asks to be selected and 8 is the click. Asking does not select: the test does
    // that with the next message, and a selected row then tells only its 8.
    EXPECT_EQ(Told(), "7 8 ");
    FrameSendMessage(row, CTLTEXTSEL_MSG_SELECT, nullptr, nullptr);
    EXPECT_TRUE(CtlTextSelectableIsSelected(row));
    Mouse(row, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
    EXPECT_EQ(Told(), "8 ");
    FrameEnable(row, false);
    EXPECT_EQ(Told(), "6 ");
    // The 6 told above only gives the selection up to the parent. Nothing has taken it away yet,
    // so selecting the row again asserts.
    EXPECT_ASSERTION(FrameSendMessage(row, CTLTEXTSEL_MSG_SELECT, nullptr, nullptr), "!m_selected");

    // With these styles a move without any button asks for the selection, and the click waits for
    // the release.
    uint32_t hover = Make(CtlTextSelectableProc, CTLTEXTSEL_STYLE_HOVER_SELECTS | CTLTEXTSEL_STYLE_CLICK_ON_RELEASE);
    Mouse(hover, FRAME_MSG_MOUSE_MOVE, Vec2{5, 5}, 0);
    EXPECT_EQ(Told(), "7 ");
    Mouse(hover, FRAME_MSG_MOUSE_UP, Vec2{5, 5}, 0);
    EXPECT_EQ(Told(), "8 ");
    // Null as data switches selecting off, after which the same move asks for nothing.
    FrameSendMessage(hover, CTLTEXTSEL_MSG_SET_SELECTABLE, nullptr, nullptr);
    Mouse(hover, FRAME_MSG_MOUSE_MOVE, Vec2{5, 5}, 0);
    EXPECT_EQ(Told(), "");
}

// Sizes include the row's margins of 1 at the sides and 2 at the top.
TEST_F(CtlTextBtnTest, AnEmptyRowMeasuresAFontHeightOnlyAsOneLineAndANumberWidensIt) {
    struct Case {
        uint32_t style;
        int32_t number;
        Vec2 size;
    };
    // The bare row is its margins, 1 + 1 wide and 2 high. One line adds the font height: 16 + 2 =
    // 18. A number adds its column of 24: 24 + 2 = 26, and also gives the row a line's height.
    // With number -1 there is none, and the 24 has no effect.
    const Case cases[] = {
        {0, -1, {2, 2}},
        {CTLTEXTSEL_STYLE_ONE_LINE, -1, {2, 18}},
        {0, 3, {26, 18}},
    };
    for (const Case& c : cases) {
        uint32_t row = Make(CtlTextSelectableProc, c.style);
        CtlTextSelectableSetNumber(row, c.number, 24);
        Vec2 size = {-1, -1};
        FrameMeasure(&size, row, Vec2{0, 0});
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.style << " " << c.number;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.style << " " << c.number;
    }
}

TEST(CtlTextSelectableCompareTest, NumbersCompareByValueOnlyWhereTheRestIsEqual) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int order;
    };
    // In \"a10b\" and \"a9c\" the rest differs, so b before c decides although 10 is more than 9.
    // Numbers are read with C prefixes: 0x10 is 16 and above 9, 010 is 8 and below it. With
    // several numbers the first that differs decides, as 2 before 10 in \"a2b1\" and \"a10b1\".
    const Case cases[] = {
        {L"item2", L"item10", -1}, {L"item10", L"item2", 1}, {L"a10b", L"a9c", -1},   {L"a9c", L"a10b", 1},
        {L"x7", L"x7", 0},         {L"0x10", L"9", 1},       {L"010", L"9", -1},      {L"abc", L"abd", -1},
        {L"", L"a", -1},           {L"a1b2", L"a1b10", -1},  {L"a2b1", L"a10b1", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CtlTextSelectableCompare(c.a, c.b), c.order) << testing::PrintToString(std::wstring(c.a));
}

TEST_F(CtlTextBtnTest, TheSortHandlerOrdersRowsByTheirTexts) {
    uint32_t first = Make(CtlTextSelectableProc, 0);
    uint32_t second = Make(CtlTextSelectableProc, 0);
    FrameSendMessage(first, CTLTEXTSEL_MSG_SET_TEXT, const_cast<wchar_t*>(L"file10"), nullptr);
    FrameSendMessage(second, CTLTEXTSEL_MSG_SET_TEXT, const_cast<wchar_t*>(L"file9"), nullptr);
    // True means that the first row belongs after the second: 10 is more than 9, though as plain
    // characters \"file10\" would come first.
    EXPECT_TRUE(CtlTextSelectableSortHandler(first, second));
    EXPECT_FALSE(CtlTextSelectableSortHandler(second, first));
}

}  // namespace
