// The button: clicks by mouse, keys and message, check boxes and radio groups, the mnemonic, and
// the width styles.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/fr_test.h"

namespace {

// Drives real button frames with mouse, key and programmatic presses and checks what their parent
// is told. SetUp makes a dialog whose notify handler appends "childCode:notifyId " to m_told for
// ids from FRAME_NOTIFY_EX up, so checking the box with code 1 reads "1:7 1:6 ". Told returns that
// text and empties it, so an expectation covers just the events since the previous Told call.
class CtlBtnTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        FrameTestRegisterFonts();
        m_parent = Dialog();
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            if (record->notifyId >= FRAME_NOTIFY_EX)
                m_told +=
                    std::to_string(FrameGetChildCode(record->childId)) + ":" + std::to_string(record->notifyId) + " ";
            return true;
        });
    }
    // Buttons of one test get the same rectangle and overlap, which does no harm because Mouse
    // addresses a frame by id, not by position. A null `caption` leaves the text unset, for the
    // empty button.
    uint32_t Button(uint32_t style, uint32_t code = 0, const wchar_t* caption = L"Ok") {
        uint32_t id = FrameCreate(m_parent, style, code, CtlBtnProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{10, 10}, Vec2{100, 30});
        if (caption)
            CtlBtnSetText(id, caption);
        IFrameLayoutPass();
        return id;
    }
    // Sends straight to the frame, so a point outside it still arrives, as a drag that leaves the
    // button needs. Callers pass 1 in `buttons` while the button is held and 0 for the release.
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

// The mouse is over the frame at (5, 5); (150, 5) is outside it.
TEST_F(CtlBtnTest, AReleaseOverTheButtonClicksItAndOneElsewhereDoesNot) {
    uint32_t id = Button(0, 1);
    Mouse(id, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
    EXPECT_TRUE(CtlBtnIsPushed(id));
    CtlBtnPress(id);  // held down: nothing
    Mouse(id, FRAME_MSG_MOUSE_MOVE, Vec2{150, 5}, 1);
    EXPECT_FALSE(CtlBtnIsPushed(id));
    Mouse(id, FRAME_MSG_MOUSE_UP, Vec2{150, 5}, 0);
    EXPECT_EQ(Told(), "");
    // Leaving and coming back before the release must still give exactly one click.
    Mouse(id, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
    Mouse(id, FRAME_MSG_MOUSE_MOVE, Vec2{150, 5}, 1);
    Mouse(id, FRAME_MSG_MOUSE_MOVE, Vec2{6, 5}, 1);
    Mouse(id, FRAME_MSG_MOUSE_UP, Vec2{6, 5}, 0);
    EXPECT_EQ(Told(), "1:6 ");

    // With this style the click comes at the press, so the release adds nothing, and a
    // programmatic press afterwards counts again.
    uint32_t onPress = Button(CTLBTN_STYLE_ACT_ON_PRESS, 2);
    Mouse(onPress, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
    EXPECT_EQ(Told(), "2:6 ");
    Mouse(onPress, FRAME_MSG_MOUSE_UP, Vec2{5, 5}, 0);
    EXPECT_EQ(Told(), "");
    CtlBtnPress(onPress);
    EXPECT_EQ(Told(), "2:6 ");
}

// The mouse record counts from the client origin, which the button's non-client margins set in from
// its window's corner: a release is over the button wherever it falls in the window rectangle,
// margins included, and nowhere past it.
TEST_F(CtlBtnTest, AReleaseCountsAsOverTheButtonByItsWindowNotItsClientArea) {
    uint32_t id = Button(0, 1);
    const MathRect margins = FrameGetNonClientMargins(id);
    // With zero margins the corner cases below would lie in the client area and prove nothing
    // about the window.
    ASSERT_GT(margins.x1, 0);
    ASSERT_GT(margins.y1, 0);
    // The window rectangle in client coordinates.
    Vec2 size = {};
    FrameGetRects(id, nullptr, &size, nullptr, nullptr);
    // The window's corner lies before the client origin, hence the negative start. With margins of
    // 4 and a window 100 wide, x runs from -4 to 96, so a release at 97 misses although it is less
    // than 100.
    const MathRect window = {-margins.x1, -margins.y1, size.x - margins.x1, size.y - margins.y1};
    const struct {
        Vec2 release;
        bool clicks;
    } cases[] = {
        {{window.x1 + 1, window.y1 + 1}, true},  // the lower left margin
        {{window.x2 - 1, window.y2 - 1}, true},  // the upper right margin
        {{window.x1 - 1, 5}, false},
        {{5, window.y1 - 1}, false},
        {{window.x2 + 1, 5}, false},  // inside the window's size counted from the client origin
        {{5, window.y2 + 1}, false},
    };
    for (const auto& c : cases) {
        // The press is the same in each case, so the release point alone decides the result.
        Mouse(id, FRAME_MSG_MOUSE_DOWN, Vec2{5, 5}, 1);
        Mouse(id, FRAME_MSG_MOUSE_UP, c.release, 0);
        EXPECT_EQ(Told(), c.clicks ? "1:6 " : "") << c.release.x << ", " << c.release.y;
    }
}

TEST_F(CtlBtnTest, ACheckBoxTogglesUnlessDisabled) {
    uint32_t box = Button(CTLBTN_STYLE_CHECKBOX, 1);
    CtlBtnPress(box);
    EXPECT_TRUE(CtlBtnIsChecked(box));
    EXPECT_EQ(Told(), "1:7 1:6 ");
    CtlBtnPress(box);
    EXPECT_FALSE(CtlBtnIsChecked(box));
    EXPECT_EQ(Told(), "1:8 1:6 ");
    // A disabled box must neither change its state nor notify, so the empty text rules out a 7 as
    // well as a 6.
    FrameEnable(box, false);
    CtlBtnPress(box);
    EXPECT_FALSE(CtlBtnIsChecked(box));
    EXPECT_EQ(Told(), "");
}

TEST_F(CtlBtnTest, ARadioButtonUnchecksOnlyTheOthersOfItsGroup) {
    // Creation order forms the groups: `before` stands ahead of the first GROUP style, `first` to
    // `third` are one group, and `other` starts the next.
    uint32_t before = Button(CTLBTN_STYLE_RADIO, 5);
    uint32_t first = Button(CTLBTN_STYLE_RADIO | CTLBTN_STYLE_GROUP, 1);
    uint32_t second = Button(CTLBTN_STYLE_RADIO, 2);
    uint32_t third = Button(CTLBTN_STYLE_RADIO, 3);
    uint32_t other = Button(CTLBTN_STYLE_RADIO | CTLBTN_STYLE_GROUP, 4);
    // Told is not called before the press, so the text expected after it also shows that
    // CtlBtnSetChecked notifies nobody.
    CtlBtnSetChecked(before, true);
    CtlBtnSetChecked(first, true);
    CtlBtnSetChecked(third, true);
    CtlBtnSetChecked(other, true);
    CtlBtnPress(second);
    EXPECT_EQ(Told(), "2:7 2:6 ");
    EXPECT_FALSE(CtlBtnIsChecked(first));
    EXPECT_TRUE(CtlBtnIsChecked(second));
    EXPECT_FALSE(CtlBtnIsChecked(third));
    EXPECT_TRUE(CtlBtnIsChecked(other));
    EXPECT_TRUE(CtlBtnIsChecked(before));
    // Pressing the radio button that is already checked leaves it checked: a click is told, but no
    // second 7.
    CtlBtnPress(second);
    EXPECT_EQ(Told(), "2:6 ");
}

TEST_F(CtlBtnTest, OnlyTheButtonsOwnKeysClickIt) {
    uint32_t save = Button(CTL_STYLE_TABSTOP, 1, L"_save");
    uint32_t next = Button(CTL_STYLE_TABSTOP | CTLBTN_STYLE_DEFAULT, 2, L"Next");
    FrameSetFocus(save);
    Key(KEY_TAB);
    EXPECT_EQ(FrameGetFocus(), next);
    EXPECT_EQ(Told(), "");
    // Alt and the mnemonic reach the button past the focus.
    Key('S', 1);
    EXPECT_EQ(Told(), "1:6 ");
    // The focus is still on `next`, which has the DEFAULT style, so Enter clicks it and not
    // `save`.
    Key(KEY_ENTER);
    EXPECT_EQ(Told(), "2:6 ");
    // A new caption replaces the mnemonic: S must stop working and K must start.
    CtlBtnSetText(save, L"_keep");
    Key('S', 1);
    EXPECT_EQ(Told(), "");
    Key('K', 1);
    EXPECT_EQ(Told(), "1:6 ");
}

// Sizes include the button's margins of 4 on every side.
TEST_F(CtlBtnTest, AWidthStyleMakesAShortCaptionWideAndAnEmptyButtonIsAFontHighSquare) {
    struct Case {
        uint32_t style;
        const wchar_t* caption;
        Vec2 size;
    };
    // The font is 16 high. The factor 4.5 gives 72 and the factor 3 gives 48, each more than "Ok"
    // needs; the margins then add 4 + 4 in both directions, for 80 by 24 and 56 by 24.
    const Case cases[] = {
        {CTLBTN_STYLE_WIDTH_4_5, L"Ok", {72 + 8, 16 + 8}},
        {CTLBTN_STYLE_WIDTH_3, L"Ok", {48 + 8, 16 + 8}},
        {0, nullptr, {16 + 8, 16 + 8}},
    };
    for (const Case& c : cases) {
        uint32_t id = Button(c.style, 0, c.caption);
        Vec2 size = {0, 0};
        // The measured size comes from style and caption; the rectangle set in Button does not
        // enter into it.
        FrameMeasure(&size, id, Vec2{0, 0});
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.style;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.style;
    }
}

}  // namespace
