// The vendor window: a tab for each offer with a page, none for offers without one, the close
// that any page asks for, the tab switch every page hears, and the window's measured size.
#include "ui/game/vendor/vnframe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/pref/pref_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/gmdoll_test.h"

namespace {

const uint32_t VENDOR_AGENT = 30;

std::vector<uint32_t> s_tabSwitchHeard;

// Pushed over a page: notes the tab switches the window passes on.
uint32_t TabSwitchRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == VN_PAGE_MSG_TAB_SWITCHED && !data)
        s_tabSwitchHeard.push_back(hdr->frameId);
    return FrameDefProc(hdr, data, result);
}

std::vector<std::wstring> s_tabTitles;

// Pushed over the pages control: notes the coded title of every tab added.
uint32_t TabTitleRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == CTL_PAGE_MSG_ADD_PAGE && data)
        s_tabTitles.emplace_back(static_cast<const CtlPageAdd*>(data)->caption);
    return FrameDefProc(hdr, data, result);
}

// The hero unlock page shows its heroes on a doll: the window is made with a device.
class VnFrameTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        // The tabs time their hovers against the clock: the game clock of the doll's world.
        GmDollWindowTest::SetUp();
        PrefTestInitializeOnce();
        s_tabSwitchHeard.clear();
        m_window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
    }
    void TearDown() override {
        if (FrameIsValid(m_window))
            FrameDestroy(m_window);
        GmDollWindowTest::TearDown();
    }

    // The pages read their kind's words after the head: here none, every word 0.
    void Offer(uint32_t kind) {
        CharCliDialogMessage<CharCliDialogItemText> record = {{kind, VENDOR_AGENT, 0, 0}, {}};
        FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &record.head, nullptr);
    }
    uint32_t Pages() const { return FrameGetChild(m_window, VN_FRAME_CHILD_PAGES); }
    uint32_t Page(uint32_t code) const { return CtlPageGetPageFrame(Pages(), code); }
    uint32_t PageCount() const {
        uint32_t count = 0;
        while (Page(count))
            ++count;
        return count;
    }

    uint32_t m_window = 0;
};

}  // namespace

// Offers add tabs in turn; a kind without a page, or a message without its record, is logged
// and leaves no gap in the page codes.
TEST_F(VnFrameTest, EachOfferWithAPageAddsOneTab) {
    CTestLogCapture log;
    Offer(CHAR_TRANSACTION_BUY);
    Offer(CHAR_TRANSACTION_NONE);
    Offer(CHAR_TRANSACTIONS);
    Offer(0xFFFFFFFF);
    FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, nullptr, nullptr);
    Offer(CHAR_TRANSACTION_CRAFT);
    Offer(CHAR_TRANSACTION_CRAFT);
    EXPECT_EQ(PageCount(), 3u);
    size_t warnings = 0;
    for (const std::wstring& line : log.Lines())
        warnings += line.find(L"VnFrame") != std::wstring::npos;
    EXPECT_EQ(warnings, 4u);
    for (uint32_t kind = 0; kind < CHAR_TRANSACTIONS; ++kind)
        Offer(kind);
    EXPECT_EQ(PageCount(), 3u + CHAR_TRANSACTIONS - 1);
}

// Each kind's tab is titled with its service's text.
TEST_F(VnFrameTest, EachTabIsTitledByItsKind) {
    const struct {
        uint32_t kind;
        TextId title;
    } cases[] = {{CHAR_TRANSACTION_ACCT_NAME_SET, 58765},
                 {CHAR_TRANSACTION_BUY, 964},
                 {CHAR_TRANSACTION_COLLECT, 968},
                 {CHAR_TRANSACTION_CRAFT, 972},
                 {CHAR_TRANSACTION_CUSTOMIZE, 977},
                 {CHAR_TRANSACTION_GUILD_ADD_SERVICE, 980},
                 {CHAR_TRANSACTION_GUILD_ADJUST_FACTION, 1008},
                 {CHAR_TRANSACTION_GUILD_REGISTER, 1023},
                 {CHAR_TRANSACTION_GUILD_TABARD, 1036},
                 {CHAR_TRANSACTION_LEARN_SKILL, 1038},
                 {CHAR_TRANSACTION_SELL, 1045},
                 {CHAR_TRANSACTION_TRADE_BUY, 1049},
                 {CHAR_TRANSACTION_TRADE_SELL, 1056},
                 {CHAR_TRANSACTION_UNLOCK_HERO, 36206},
                 {CHAR_TRANSACTION_UNLOCK_ITEM, 1071},
                 {CHAR_TRANSACTION_UNLOCK_SKILL, 1077}};
    s_tabTitles.clear();
    FramePushClass(Pages(), TabTitleRecorderProc, 0);
    for (const auto& c : cases) {
        Offer(c.kind);
        ASSERT_EQ(s_tabTitles.size(), PageCount()) << c.kind;
        EXPECT_EQ(s_tabTitles.back(), std::wstring(TextEncode(c.title))) << c.kind;
    }
}

// A page's close request ends the whole window with all its tabs; its other notifications do not.
TEST_F(VnFrameTest, APageClosesTheWholeWindow) {
    Offer(CHAR_TRANSACTION_BUY);
    Offer(CHAR_TRANSACTION_SELL);
    FrameNotify(Page(1), VN_PAGE_NOTIFY_CLOSE + 1, 0, nullptr);
    ASSERT_TRUE(FrameIsValid(m_window));
    const uint32_t first = Page(0);
    FrameNotify(Page(1), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
    EXPECT_FALSE(FrameIsValid(m_window));
    EXPECT_FALSE(FrameIsValid(first));
}

// When the player switches tabs every page hears it once, the one left and the one shown alike.
TEST_F(VnFrameTest, EveryPageHearsATabSwitch) {
    Offer(CHAR_TRANSACTION_TRADE_BUY);
    Offer(CHAR_TRANSACTION_TRADE_SELL);
    Offer(CHAR_TRANSACTION_BUY);
    for (uint32_t code = 0; code < 3; ++code)
        FramePushClass(Page(code), TabSwitchRecorderProc, 0);
    CtlBtnPress(FrameGetChild(Pages(), ~1u));
    ASSERT_EQ(CtlPageGetCurrent(Pages()), 1);
    EXPECT_EQ(s_tabSwitchHeard, (std::vector<uint32_t>{Page(0), Page(1), Page(2)}));
}

// The window is as large as its tabs.
TEST_F(VnFrameTest, TheWindowMeasuresAsItsTabs) {
    Offer(CHAR_TRANSACTION_BUY);
    Offer(CHAR_TRANSACTION_COLLECT);
    FrameUpdateLayout(m_window);
    Vec2 window, pages;
    FrameMeasure(&window, m_window, Vec2{800, 600});
    FrameMeasure(&pages, Pages(), Vec2{800, 600});
    EXPECT_GT(pages.x, 0.0f);
    EXPECT_EQ(window.x, pages.x);
    EXPECT_EQ(window.y, pages.y);
}
