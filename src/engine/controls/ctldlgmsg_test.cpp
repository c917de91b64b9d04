// The message box: which buttons its styles make, what each tells its parent, when it closes, and
// how it lays out and measures.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctl_test.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "engine/frame/fr_test.h"
#include "testkit/death.h"

namespace {

// A text view that wants a line 350 wide and 40 high, as far as it is given room.
const Vec2 DLG_MSG_TEST_TEXT_WISH = {350, 40};
// Changes only how the view measures itself; everything else goes to CtlViewProc. Capping the wish
// at the available room makes a text that was given too little space show up as a smaller size.
uint32_t DlgMsgTestTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlViewProc;
        return 0;
    }
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        *measure->result = {MathMinF(DLG_MSG_TEST_TEXT_WISH.x, measure->availWidth),
                            MathMinF(DLG_MSG_TEST_TEXT_WISH.y, measure->availHeight)};
        return 1;
    }
    return FrameDefProc(hdr, data, result);
}
// A skin that gives the box that text view.
uint32_t DlgMsgTestSkinProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = DlgMsgProc;
        return 0;
    }
    // Answers the question DlgMsgProc asks once the frame is created. The null button class leaves
    // the buttons unskinned, so only the text's measure differs from a plain box.
    if (hdr->msgId == DLGMSG_MSG_GET_CLASSES) {
        *static_cast<DlgMsgClasses*>(result) = DlgMsgClasses{nullptr, DlgMsgTestTextProc};
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class CtlDlgMsgTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        FrameTestRegisterFonts();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{800, 600});
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            // Notifications below FRAME_NOTIFY_EX are left out, so the expected strings hold only
            // the dialog's own numbers.
            if (record->notifyId < FRAME_NOTIFY_EX)
                return true;
            m_told += std::to_string(record->notifyId) + "." + std::to_string(record->value) + " ";
            // Destroys the dialog while it is still inside its own FrameNotify call, the case
            // NotifyAndClose has to survive.
            if (m_destroyOnNotify)
                FrameDestroy(record->childId);
            return true;
        });
    }
    uint32_t Dialog(uint32_t style) {
        uint32_t id = FrameCreate(m_parent, style, 0, DlgMsgProc, nullptr, nullptr);
        // The position tests count on this size: the right edge is at 500 and the top at 300.
        FrameSetRect(id, Vec2{10, 10}, Vec2{500, 300});
        IFrameLayoutPass();
        return id;
    }
    // The buttons by child code with their styles, "code:style " in child order.
    std::string Buttons(uint32_t id) {
        std::string buttons;
        for (uint32_t child = FrameGetRelative(id, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(id, FRAME_REL_NEXT_SIBLING, child)) {
            // The check box is a CtlBtnProc frame too, so it appears in the list with code 3.
            if (!FrameHasClass(child, CtlBtnProc))
                continue;
            char entry[32];
            // The mask drops the low twelve bits, which all these styles share as 0x300: 0x224300
            // prints as 224000 and the check box's 0x8300 as 8000.
            std::snprintf(entry, sizeof(entry), "%u:%x ", FrameGetChildCode(child),
                          FrameTestStyles(child, 0xFFFFFFFF) & 0xFFFFF000);
            buttons += entry;
        }
        return buttons;
    }
    // Reading empties the record, so each check sees only what was told since the last one.
    std::string Told() {
        std::string told = m_told;
        m_told.clear();
        return told;
    }

    CFrameTestDevice m_device;
    uint32_t m_parent = 0;
    std::string m_told;
    bool m_destroyOnNotify = false;
};

TEST_F(CtlDlgMsgTest, TheButtonStylesMakeTheirButtons) {
    struct Case {
        uint32_t style;
        const char* buttons;
    };
    // The order within a string is the order of creation, which differs from the order on screen.
    // In the three-button case 224000 answers Enter, 222000 answers Escape and 220000 neither. The
    // first case shows that a box without button styles still gets button 2, with both keys.
    const Case cases[] = {
        {0, "2:226000 "},
        {DLG_MSG_STYLE_BTN_5, "5:226000 "},
        {DLG_MSG_STYLE_BTN_5 | DLG_MSG_STYLE_BTN_2, "5:224000 2:222000 "},
        {DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4, "6:224000 4:222000 "},
        {DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4 | DLG_MSG_STYLE_BTN_2, "6:224000 4:220000 2:222000 "},
        {DLG_MSG_STYLE_BTN_CHECK, "2:226000 3:8000 "},
    };
    for (const Case& c : cases) {
        uint32_t id = Dialog(c.style);
        EXPECT_EQ(Buttons(id), c.buttons) << c.style;
        FrameDestroy(id);
    }
}

// Covers the mapping from button code to notification and both outcomes of the keep-open style.
// The value is 0 for every button.
TEST_F(CtlDlgMsgTest, AButtonTellsItsNotificationAndClosesTheDialogUnlessKeptOpen) {
    struct Case {
        uint32_t style;
        uint32_t code;
        const char* told;
        bool stays;
    };
    const Case cases[] = {
        {0, 2, "7.0 ", false},
        {DLG_MSG_STYLE_BTN_5, 5, "10.0 ", false},
        {DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4, 4, "9.0 ", false},
        {DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4, 6, "11.0 ", false},
        {DLG_MSG_STYLE_KEEP_OPEN, 2, "7.0 ", true},
    };
    for (const Case& c : cases) {
        uint32_t id = Dialog(c.style);
        CtlBtnPress(FrameGetChild(id, c.code));
        EXPECT_EQ(Told(), c.told) << c.style;
        EXPECT_EQ(FrameIsValid(id), c.stays) << c.style;
        // Only the kept-open dialog is still there to be removed; the others have closed
        // themselves.
        if (FrameIsValid(id))
            FrameDestroy(id);
    }
    // A parent that destroys the dialog itself leaves nothing for the dialog to destroy.
    m_destroyOnNotify = true;
    // The notification still arrives exactly once, and the dialog finds its frame invalid when the
    // call returns.
    uint32_t id = Dialog(0);
    CtlBtnPress(FrameGetChild(id, 2));
    EXPECT_EQ(Told(), "7.0 ");
    EXPECT_FALSE(FrameIsValid(id));
}

// The only button carries the Enter bit, so the key must act like a click: tell 7 and close the
// dialog.
TEST_F(CtlDlgMsgTest, EnterPressesTheOnlyButton) {
    uint32_t id = Dialog(0);
    Key(KEY_ENTER);
    EXPECT_EQ(Told(), "7.0 ");
    EXPECT_FALSE(FrameIsValid(id));
}

std::wstring DlgMsgTestPageText(uint32_t page) {
    TArray<wchar_t> coded;
    CtlTextMlGetCodedText(page, &coded);
    return coded.Ptr();
}

TEST_F(CtlDlgMsgTest, TheTextIsTheMarkupPageOfAScrollingViewWhoseAnchorAnswersTheDialog) {
    CGrTestClock clock;  // the interactive context, which encodes and decodes
    std::wstring first = TextEncode(5);
    std::wstring second = TextEncode(6);
    DlgMsgCreate record = {first.c_str()};
    // Created directly and not through Dialog(), which passes no create record.
    uint32_t id = FrameCreate(m_parent, 0, 0, DlgMsgProc, &record, nullptr);
    uint32_t view = FrameGetChild(id, DLGMSG_CHILD_TEXT);
    ASSERT_TRUE(FrameHasClass(view, CtlViewProc));
    // The view keeps exactly the style word that DialogCreate gives it.
    EXPECT_EQ(FrameTestStyles(view, 0xFFFFFFFF), 0x20300u);
    // The text lives in the view's page, one level below child 1, so it is read and clicked there.
    uint32_t page = CtlViewGetPageFrame(view);
    ASSERT_TRUE(FrameHasClass(page, CtlTextMlProc));
    EXPECT_EQ(DlgMsgTestPageText(page), first);
    // The message carries a plain void pointer, hence the cast; the dialog reads the data as const
    // text.
    FrameSendMessage(id, DLGMSG_MSG_SET_TEXT, const_cast<wchar_t*>(second.c_str()), nullptr);
    EXPECT_EQ(DlgMsgTestPageText(page), second);
    // An anchor clicked in the text travels up through the view and answers the dialog.
    FrameNotify(page, CTLTEXTML_NOTIFY_ANCHOR, 4, nullptr);
    EXPECT_EQ(Told(), "6.4 ");
    EXPECT_FALSE(FrameIsValid(id));
}

TEST_F(CtlDlgMsgTest, TheCheckBoxTellsItsStateAndKeepsTheDialogOpen) {
    uint32_t id = Dialog(DLG_MSG_STYLE_BTN_CHECK);
    uint32_t check = FrameGetChild(id, DLGMSG_CHILD_CHECK);
    // The first press checks the box and tells 8.1, the second clears it and tells 8.0.
    CtlBtnPress(check);
    CtlBtnPress(check);
    EXPECT_EQ(Told(), "8.1 8.0 ");
    EXPECT_TRUE(FrameIsValid(id));
    // The value 1 stands for any non-null pointer, which is all the dialog looks at.
    FrameSendMessage(id, DLGMSG_MSG_SET_CHECKED, reinterpret_cast<void*>(1), nullptr);
    uint32_t checked = 0;
    FrameSendMessage(id, DLGMSG_MSG_IS_CHECKED, nullptr, &checked);
    EXPECT_EQ(checked, 1u);
    uint32_t plain = Dialog(0);
    // The expected text is the style condition, since RequiredCheckBox asserts before it looks for
    // the child.
    EXPECT_ASSERTION(FrameSendMessage(plain, DLGMSG_MSG_IS_CHECKED, nullptr, &checked),
                     "FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK)");
    // This dialog does have a check box, so the missing result is what asserts.
    EXPECT_ASSERTION(FrameSendMessage(id, DLGMSG_MSG_IS_CHECKED, nullptr, nullptr), "isChecked");
    // A caption for a button the style did not make does nothing.
    FrameSendMessage(plain, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(L"x"), nullptr);
    EXPECT_EQ(Buttons(plain), "2:226000 ");
}

// All three buttons and an icon are used, so that each button's place depends on the ones placed
// before it.
TEST_F(CtlDlgMsgTest, ButtonsStandAtTheBottomRightAtLeast120WideAndTheDialogMeasuresAtLeast330By130) {
    uint32_t id = Dialog(DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4 | DLG_MSG_STYLE_BTN_2 | DLG_MSG_STYLE_ICON_1);
    IFrameLayoutPass();
    float right = 500;
    // The codes run from right to left, as they are placed. Each button's right edge must meet the
    // left edge of the one before, starting at the client width of 500. A y of 0 is the bottom,
    // since y grows upward.
    for (uint32_t code : {2u, 4u, 6u}) {
        Vec2 position = {0, 0};
        Vec2 size = {0, 0};
        FrameGetRects(FrameGetChild(id, code), &position, &size, nullptr, nullptr);
        EXPECT_GE(size.x, 120) << code;
        EXPECT_FLOAT_EQ(position.x + size.x, right) << code;
        EXPECT_FLOAT_EQ(position.y, 0) << code;
        right = position.x;
    }
    Vec2 iconSize = {0, 0};
    FrameGetRects(FrameGetChild(id, DLGMSG_CHILD_ICON), nullptr, &iconSize, nullptr, nullptr);
    EXPECT_FLOAT_EQ(iconSize.x, 56);
    EXPECT_FLOAT_EQ(iconSize.y, 56);
    Vec2 measured = {0, 0};
    // A size of 0 by 0 sets no height limit, and the short content falls back on the minimum of
    // 330 by 130.
    FrameMeasure(&measured, Dialog(DLG_MSG_STYLE_ICON_3), Vec2{0, 0});
    EXPECT_GE(measured.x, 330);
    EXPECT_GE(measured.y, 130);
}

// Every yes-no question showed no text, only a sliver of scroll bar: the buttons had taken their
// widths off the text's room as well. Measured, the text has the whole budget of 360, with an icon
// 400 less the icon and its gaps.
TEST_F(CtlDlgMsgTest, TheTextHasTheWholeWidthAboveTheButtonRow) {
    // Without an icon the text gets its wish of 350, which is above the minimum of 330. With one
    // it is cut to 400 - 56 - 10 - 20 = 314 while measuring, and icon and gaps bring the total
    // back to 400. Its left edge then stands behind the icon and its gap, at 66.
    const struct {
        uint32_t style;
        float textLeft;
        float measuredWidth;
    } cases[] = {
        {DLG_MSG_STYLE_BTN_5, 0, 350},
        {DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4, 0, 350},
        {DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4 | DLG_MSG_STYLE_BTN_2 | DLG_MSG_STYLE_ICON_2, 56 + 10, 400},
    };
    for (const auto& c : cases) {
        uint32_t id = FrameCreate(m_parent, c.style, 0, DlgMsgTestSkinProc, nullptr, nullptr);
        Vec2 measured = {0, 0};
        // Measured before the frame has a size, so the result comes from the budget alone.
        FrameMeasure(&measured, id, Vec2{0, 0});
        EXPECT_FLOAT_EQ(measured.x, c.measuredWidth) << std::hex << c.style;
        FrameSetRect(id, Vec2{10, 10}, Vec2{500, 300});
        IFrameLayoutPass();
        Vec2 textAt = {0, 0};
        Vec2 textSize = {0, 0};
        FrameGetRects(FrameGetChild(id, DLGMSG_CHILD_TEXT), &textAt, &textSize, nullptr, nullptr);
        // Placed in 500, even the case with an icon leaves 500 - 86 = 414, so here the text gets
        // its full 350 again.
        EXPECT_FLOAT_EQ(textSize.x, DLG_MSG_TEST_TEXT_WISH.x) << std::hex << c.style;
        EXPECT_FLOAT_EQ(textSize.y, DLG_MSG_TEST_TEXT_WISH.y) << std::hex << c.style;
        EXPECT_FLOAT_EQ(textAt.x, c.textLeft) << std::hex << c.style;
        // Below the top gap, above the buttons (y grows upward).
        EXPECT_FLOAT_EQ(textAt.y + textSize.y, 300 - 10) << std::hex << c.style;
        Vec2 buttonAt = {0, 0};
        Vec2 buttonSize = {0, 0};
        // Takes the leftmost button of the row, which stands directly below the text's left part
        // where an overlap would show.
        FrameGetRects(
            FrameGetChild(id, (c.style & DLG_MSG_STYLE_BTN_6) ? DLGMSG_CHILD_BUTTON_6 : DLGMSG_CHILD_BUTTON_5),
            &buttonAt, &buttonSize, nullptr, nullptr);
        EXPECT_GT(textAt.y, buttonAt.y + buttonSize.y) << std::hex << c.style;
        FrameDestroy(id);
    }
}

}  // namespace
