// The announcement dialog in the in-game view: the server's text in a scroll view that fills the
// dialog, a long one scrolled there, a new announcement replacing the open one, and a text that is
// no coded text.
#include "ui/game/dialog/gmannouncement.h"

#include <cmath>
#include <string>

#include "client/char/cli/chcliui.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/gmtexts_test.h"

namespace {

const uint32_t ANNOUNCEMENT_CODE = GM_DIALOG_FIRST_CODE + DLG_ANNOUNCEMENT;
const uint32_t DIALOG_WIDTH = 400;
const uint32_t DIALOG_HEIGHT = 300;

class GmAnnouncementTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        // The view places its dialogs by its dialog form, which the test archive lacks.
        const FrameFormControl announcement = {ANNOUNCEMENT_CODE, 312, 200, DIALOG_WIDTH, DIALOG_HEIGHT, 0, 0, 0};
        FrameDefineForm(m_view, L"GmView-Dialog", 1024, 768, 1, &announcement);
    }
    // Posts an announcement as the character client does, with the server's text.
    static void Announce(const wchar_t* coded) { FrameBroadcast(UI_MSG_SERVER_TEXT_DIALOG, const_cast<wchar_t*>(coded), 0); }
    // The coded text the open dialog shows.
    std::wstring Shown() const {
        const uint32_t dialog = Dialog(DLG_ANNOUNCEMENT);
        if (!dialog)
            return L"<none>";
        const uint32_t view = FrameGetChild(dialog, GM_ANNOUNCEMENT_CHILD_VIEW);
        uint32_t page = 0;
        FrameSendMessage(view, CTL_VIEW_MSG_GET_PAGE_FRAME, nullptr, &page);
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(page, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
};

}  // namespace

// The text shows in the scroll view, which fills the dialog's client area at the dialog's size.
TEST_F(GmAnnouncementTest, TheTextFillsTheDialog) {
    const std::wstring text = TextEncodeArgs(8, TEXT_PARAM_STR1, L"The servers rest at dawn.", TEXT_PARAM_END);
    Announce(text.c_str());
    ASSERT_EQ(Shown(), text);
    Layout();
    const uint32_t dialog = Dialog(DLG_ANNOUNCEMENT);
    Vec2 dialogSize = {}, viewSize = {};
    FrameGetRects(dialog, nullptr, &dialogSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(dialog, GM_ANNOUNCEMENT_CHILD_VIEW), nullptr, &viewSize, nullptr, nullptr);
    EXPECT_EQ(dialogSize.x, float(DIALOG_WIDTH));
    EXPECT_EQ(dialogSize.y, float(DIALOG_HEIGHT));
    const MathRect margins = FrameGetNonClientMargins(dialog);
    EXPECT_EQ(viewSize.x, dialogSize.x - margins.x1 - margins.x2);
    EXPECT_EQ(viewSize.y, dialogSize.y - margins.y1 - margins.y2);
}

// A second announcement replaces the open one: the old dialog goes first.
TEST_F(GmAnnouncementTest, ASecondAnnouncementReplacesTheFirst) {
    const std::wstring first = TextEncode(8);
    const std::wstring second = TextEncode(9);
    Announce(first.c_str());
    const uint32_t old = Dialog(DLG_ANNOUNCEMENT);
    ASSERT_NE(old, 0u);
    Announce(second.c_str());
    EXPECT_FALSE(FrameIsValid(old));
    EXPECT_EQ(Shown(), second);
}

// The text is the server's: one that is no coded text is logged and leaves the open dialog alone.
TEST_F(GmAnnouncementTest, ATextThatIsNoCodedTextIsIgnored) {
    const std::wstring shown = TextEncode(8);
    Announce(shown.c_str());
    for (const wchar_t* bad : {L"", L"\x1", L"\x108\x103" L"abc", L"plain words"}) {
        CTestLogCapture log;
        Announce(bad);
        EXPECT_EQ(Shown(), shown);
        EXPECT_TRUE(log.Has(L"GmView: an announcement that is no coded text is ignored"));
    }
}

// A text longer than the dialog scrolls inside the view: the page holds all of it, the scroll bar
// moves it, and the dialog keeps its size.
TEST_F(GmAnnouncementTest, ALongTextScrollsInsideTheDialog) {
    GmTestUseTexts({{8, L"%str1%"}});
    std::wstring words;
    for (int i = 1; i <= 200; ++i)
        words += L"Notice " + std::to_wstring(i) + L" about the servers. ";
    const std::wstring text = TextEncodeArgs(8, TEXT_PARAM_STR1, words.c_str(), TEXT_PARAM_END);
    Announce(text.c_str());
    const uint32_t dialog = Dialog(DLG_ANNOUNCEMENT);
    const uint32_t view = FrameGetChild(dialog, GM_ANNOUNCEMENT_CHILD_VIEW);
    // The page measures the text once it is decoded.
    ASSERT_TRUE(GmTestAwaitTexts([&] {
        Layout();
        const CtlViewScrollData bar = CtlViewGetVertScrollData(view);
        return bar.max - bar.min > bar.pageSize;
    })) << "the view never scrolled the text, which is longer than the dialog";
    const CtlViewScrollData bar = CtlViewGetVertScrollData(view);
    EXPECT_GT(bar.pageSize, 0);
    EXPECT_EQ(bar.position, 0);
    Vec2 top = {}, end = {}, dialogSize = {};
    FrameGetRects(CtlViewGetPageFrame(view), &top, nullptr, nullptr, nullptr);
    CtlViewSetScrollPos(view, bar.max);
    Layout();
    // The bar stops within a unit of the page's end.
    const int32_t scrolled = CtlViewGetVertScrollData(view).position;
    EXPECT_NEAR(scrolled, bar.max - bar.pageSize, 1);
    FrameGetRects(CtlViewGetPageFrame(view), &end, nullptr, nullptr, nullptr);
    EXPECT_NEAR(std::fabs(end.y - top.y), float(scrolled), 1.0f) << "the page did not move with the scroll bar";
    FrameGetRects(dialog, nullptr, &dialogSize, nullptr, nullptr);
    EXPECT_EQ(dialogSize.x, float(DIALOG_WIDTH));
    EXPECT_EQ(dialogSize.y, float(DIALOG_HEIGHT));
}
