// The scrolling view: when its bars come and go, the page's place and the clip's offset, what
// the wheel and the bars' notifications ask of the bars, and the page's notifications.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/fr_test.h"
#include "testkit/death.h"

namespace {

// Holds signed amounts in the order asked, each followed by a space. It outlives a single test, so
// SetUp clears it.
std::string s_viewAnimations;
// Set this before a layout pass, because the page answers its measure message from it at that
// moment.
Vec2 s_viewPageSize = {0, 0};

// A skin of the bars that records the animated scrolls asked of them.
uint32_t CtlViewTestBarProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The amount travels inside the data pointer itself; narrowing it to int32_t restores the
    // sign, so a step back logs as "-32 ". The message still goes on to FrameDefProc.
    if (hdr->msgId == CTLSCROLL_MSG_ANIMATE)
        s_viewAnimations += std::to_string(int32_t(intptr_t(data))) + " ";
    return FrameDefProc(hdr, data, result);
}

// A view that names the skin for its bars.
uint32_t CtlViewTestSkinnedProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Naming CtlViewProc as the base leaves the view's behaviour to it; this procedure answers
    // just the question about the bars' class.
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlViewProc;
        return 0;
    }
    if (hdr->msgId == CTL_VIEW_MSG_GET_SCROLL_CLASS) {
        *static_cast<FrameProc*>(result) = CtlViewTestBarProc;
        return 1;
    }
    return FrameDefProc(hdr, data, result);
}

// A page as large as s_viewPageSize; it answers message 75 with 9 and keeps its data.
uintptr_t s_viewPageSeen;
uint32_t CtlViewTestPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // 75 lies far below the view's own messages, which start at 0x7FFFFFF3, so a view that
    // receives it passes it to the page.
    if (hdr->msgId == 75) {
        s_viewPageSeen = uintptr_t(data);
        *static_cast<uint32_t*>(result) = 9;
        return 1;
    }
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        *static_cast<FrameMsgMeasure*>(data)->result = s_viewPageSize;
        return 1;
    }
    return FrameDefProc(hdr, data, result);
}

class CtlViewTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        s_viewAnimations.clear();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{500, 400});
        // Ids below FRAME_NOTIFY_EX are left out, so m_told lists the remaining ids in order of
        // arrival, in decimal with a space after each.
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            if (record->notifyId >= FRAME_NOTIFY_EX)
                m_told += std::to_string(record->notifyId) + " ";
            return true;
        });
    }
    // A view 100 x 100 with bars by `style` over a page of `page` units.
    uint32_t View(uint32_t style, Vec2 page) {
        // The size has to be in place before the layout pass below, which measures the page and
        // decides on the bars.
        s_viewPageSize = page;
        CtlViewChild child = {0, CtlViewTestPageProc, nullptr};
        uint32_t id = FrameCreate(m_parent, style, 0, CtlViewTestSkinnedProc, &child, nullptr);
        FrameSetRect(id, Vec2{0, 0}, Vec2{100, 100});
        IFrameLayoutPass();
        return id;
    }
    // Changing the static size tells the frames nothing, so both the page and the view are
    // invalidated before the pass.
    void Relayout(uint32_t id, Vec2 page) {
        s_viewPageSize = page;
        FrameInvalidateLayout(CtlViewGetPageFrame(id));
        FrameInvalidateLayout(id);
        IFrameLayoutPass();
    }
    // The page's upper left corner in the view.
    Vec2 PageTopLeft(uint32_t id) {
        Vec2 size = {0, 0};
        uint32_t page = CtlViewGetPageFrame(id);
        FrameGetRects(page, nullptr, &size, nullptr, nullptr);
        Vec2 corner = {0, 0};
        // Frame y runs upward, so the page's top left is (0, height) in its own units. For a
        // 300-unit page at position 0 this converts to y = 100, the view's top edge.
        FrameConvertPoint(&corner, page, Vec2{0, size.y}, id);
        return corner;
    }

    uint32_t m_parent = 0;
    std::string m_told;
};

TEST_F(CtlViewTest, APageMoreThanATenthTallerThanTheViewGetsAVerticalBar) {
    struct Case {
        float height;
        bool bar;
    };
    // The tolerance is a tenth of a unit, not ten percent: against a view height of 100, 100.1f
    // gets no bar and 100.2f does.
    const Case cases[] = {{100.1f, false}, {100.2f, true}, {40, false}};
    for (const Case& c : cases) {
        uint32_t id = View(CTL_VIEW_STYLE_SCROLL_ON_RIGHT, Vec2{50, c.height});
        EXPECT_EQ(FrameGetChild(id, CTL_VIEW_CHILD_VERT_SCROLL) != 0, c.bar) << c.height;
        EXPECT_EQ(FrameGetChild(id, CTL_VIEW_CHILD_HORZ_SCROLL), 0u) << c.height;
        FrameDestroy(id);
    }
    // A 0 x 0 page surely fits, so both bars here come from the SCROLL_ALWAYS style.
    uint32_t both =
        View(CTL_VIEW_STYLE_SCROLL_ON_LEFT | CTL_VIEW_STYLE_SCROLL_ON_TOP | CTL_VIEW_STYLE_SCROLL_ALWAYS, Vec2{0, 0});
    EXPECT_NE(FrameGetChild(both, CTL_VIEW_CHILD_VERT_SCROLL), 0u);
    EXPECT_NE(FrameGetChild(both, CTL_VIEW_CHILD_HORZ_SCROLL), 0u);
}

TEST_F(CtlViewTest, TheBarCountsFrameUnitsAndItsPositionMovesThePageUntilItGoes) {
    uint32_t id = View(CTL_VIEW_STYLE_SCROLL_ON_RIGHT, Vec2{50, 300});
    CtlViewScrollData data = CtlViewGetVertScrollData(id);
    EXPECT_EQ(data.pageSize, 100);
    EXPECT_EQ(data.min, 0);
    EXPECT_EQ(data.max, 300);
    // 2147483647 is CTL_VIEW_NOTIFY_PAGE_SIZE (0x7FFFFFFF) in decimal, sent by the layout inside
    // View.
    EXPECT_NE(m_told.find("2147483647 "), std::string::npos);
    EXPECT_FLOAT_EQ(PageTopLeft(id).y, 100);  // its top meets the view's top
    CtlViewSetScrollPos(id, 40);
    IFrameLayoutPass();
    // Scrolling by 40 lifts the page by 40 units: 100 + 40 = 140.
    EXPECT_FLOAT_EQ(PageTopLeft(id).y, 140);
    // The page shrinks: the bar goes and the page is back at the top.
    Relayout(id, Vec2{50, 60});
    EXPECT_EQ(FrameGetChild(id, CTL_VIEW_CHILD_VERT_SCROLL), 0u);
    EXPECT_FLOAT_EQ(PageTopLeft(id).y, 100);
    CtlViewScrollData none = CtlViewGetVertScrollData(id);
    EXPECT_EQ(none.max, 0);
}

TEST_F(CtlViewTest, TheWheelAndTheBarsStepsAnimateByTheStep) {
    uint32_t id = View(CTL_VIEW_STYLE_SCROLL_ON_RIGHT, Vec2{50, 300});
    // A negative delta scrolls forward: -120 logs 32, the step at creation, and 120 logs -32.
    FrameMsgMouse towardUser = {uint32_t(-120), 0, 0, 0, 1, 0, 0};
    IFrameSend(IFrameGet(id), FRAME_MSG_WHEEL, &towardUser, nullptr);
    FrameMsgMouse away = {120, 0, 0, 0, 1, 0, 0};
    IFrameSend(IFrameGet(id), FRAME_MSG_WHEEL, &away, nullptr);
    uint32_t bar = FrameGetChild(id, CTL_VIEW_CHILD_VERT_SCROLL);
    // Set after the wheel messages, so those two still show the default step.
    CtlViewSetStep(id, 10);
    FrameNotify(bar, CTLSCROLL_NOTIFY_STEP_FORWARD, 0, nullptr);
    // A page scroll is the bar's page size less one step, 100 - 10 = 90, which keeps 10 units of
    // the old view in sight.
    FrameNotify(bar, CTLSCROLL_NOTIFY_PAGE_FORWARD, 0, nullptr);
    FrameNotify(bar, CTLSCROLL_NOTIFY_PAGE_BACK, 0, nullptr);
    EXPECT_EQ(s_viewAnimations, "32 -32 10 90 -90 ");
}

TEST_F(CtlViewTest, OtherControlMessagesReachThePageAndItsNotificationsTheParent) {
    uint32_t id = View(CTL_VIEW_STYLE_SCROLL_ON_RIGHT, Vec2{50, 50});
    uint32_t page = CtlViewGetPageFrame(id);
    uint32_t result = 0;
    FrameSendMessage(id, 75, reinterpret_cast<void*>(uintptr_t(5)), &result);
    EXPECT_EQ(s_viewPageSeen, 5u);
    EXPECT_EQ(result, 9u);
    // Drops what creation and layout already reported, so the comparison below sees just the
    // page's own notification.
    m_told.clear();
    FrameNotify(page, 12, 0, nullptr);
    EXPECT_EQ(m_told, "12 ");
    // No header was created for this view, so showing one must assert.
    EXPECT_ASSERTION(CtlViewShowHeader(id, true), "headerId");
}

}  // namespace
