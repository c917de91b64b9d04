// The page control: the current page and its notification, single-page mode, and how the tab row
// shares its width or wraps.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "testkit/death.h"

namespace {

// Tab buttons that want to be 100 wide, the button's margins of 4 included.
uint32_t CtlPageTestButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        *static_cast<FrameMsgMeasure*>(data)->result = {92, 12};
        return 1;
    }
    return FrameDefProc(hdr, data, result);
}

// A page control whose looks give those buttons and a gap of 1.
uint32_t CtlPageTestSkinProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlPageProc;
        return 0;
    }
    if (hdr->msgId == CTL_PAGE_MSG_GET_ART) {
        *static_cast<CtlPageArt*>(result) = {nullptr, CtlPageTestButtonProc, 0, 1, 0, 20, 0};
        return 1;
    }
    return FrameDefProc(hdr, data, result);
}

class CtlPageTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{500, 400});
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            if (record->notifyId >= FRAME_NOTIFY_EX)
                m_told += std::to_string(record->notifyId) + "." + std::to_string(record->value) + " ";
            return true;
        });
    }
    // A control 300 x 200 with `pages` pages.
    uint32_t Pages(uint32_t style, uint32_t pages) {
        uint32_t id = FrameCreate(m_parent, style, 0, CtlPageTestSkinProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{0, 0}, Vec2{300, 200});
        for (uint32_t code = 0; code < pages; ++code)
            CtlPageAddPage(id, CtlPageAdd{nullptr, 0, code, CtlTestControlProc, nullptr});
        IFrameLayoutPass();
        return id;
    }
    MathRect Rect(uint32_t frameId) {
        Vec2 position = {0, 0};
        Vec2 size = {0, 0};
        FrameGetRects(frameId, &position, &size, nullptr, nullptr);
        return {position.x, position.y, position.x + size.x, position.y + size.y};
    }

    uint32_t m_parent = 0;
    std::string m_told;
};

TEST_F(CtlPageTest, TheFirstPageIsCurrentSilentlyAndAButtonPressTellsItsPageOnce) {
    uint32_t id = Pages(0, 3);
    EXPECT_EQ(CtlPageGetCurrent(id), 0);
    EXPECT_TRUE(FrameIsShown(CtlPageGetPageFrame(id, 0)));
    EXPECT_FALSE(FrameIsShown(CtlPageGetPageFrame(id, 1)));
    EXPECT_EQ(m_told, "");
    uint32_t button = FrameGetChild(id, ~2u);
    CtlBtnPress(button);
    CtlBtnPress(button);
    EXPECT_EQ(m_told, "6.2 ");
    EXPECT_EQ(CtlPageGetCurrent(id), 2);
    EXPECT_TRUE(CtlBtnIsChecked(button));
    EXPECT_FALSE(CtlBtnIsChecked(FrameGetChild(id, ~0u)));
    EXPECT_EQ(CtlPageGetPageCode(id, ~1u), 1u);
    CtlPageEnablePage(id, 1, false);
    EXPECT_FALSE(CtlPageIsPageEnabled(id, 1));
    EXPECT_TRUE(CtlPageIsPageEnabled(id, 0));
    EXPECT_ASSERTION(CtlPageShowPage(id, ~1u), "!IsBtnCode(code)");
}

TEST_F(CtlPageTest, ASinglePageHidesItsButtonAndTakesTheWholeHeight) {
    uint32_t id = Pages(CTL_PAGE_STYLE_SINGLE, 1);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(id, ~0u)));
    EXPECT_FLOAT_EQ(Rect(CtlPageGetPageFrame(id, 0)).y2, 200);
    CtlPageAddPage(id, CtlPageAdd{nullptr, 0, 1, CtlTestControlProc, nullptr});
    IFrameLayoutPass();
    EXPECT_TRUE(FrameIsShown(FrameGetChild(id, ~0u)));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(id, ~1u)));
    EXPECT_FLOAT_EQ(Rect(CtlPageGetPageFrame(id, 0)).y2, 180);
}

TEST_F(CtlPageTest, FiveButtonsShareTheRowOrWrapAfterTwo) {
    struct Case {
        uint32_t style;
        uint32_t button;
        MathRect rect;
    };
    // Shared: (300 - 5 gaps) / 5 = 59 each, the last ending at 299. Wrapped: two to a row, since a
    // third at 202 would end at 302.
    const Case cases[] = {
        {0, 0, {0, 180, 59, 200}},
        {0, 4, {240, 180, 299, 200}},
        {CTL_PAGE_STYLE_WRAP, 1, {101, 180, 201, 200}},
        {CTL_PAGE_STYLE_WRAP, 2, {0, 160, 100, 180}},
        {CTL_PAGE_STYLE_WRAP, 4, {0, 140, 100, 160}},
    };
    for (const Case& c : cases) {
        uint32_t id = Pages(c.style, 5);
        MathRect rect = Rect(FrameGetChild(id, ~c.button));
        EXPECT_FLOAT_EQ(rect.x1, c.rect.x1) << c.style << " " << c.button;
        EXPECT_FLOAT_EQ(rect.y1, c.rect.y1) << c.style << " " << c.button;
        EXPECT_FLOAT_EQ(rect.x2, c.rect.x2) << c.style << " " << c.button;
        EXPECT_FLOAT_EQ(rect.y2, c.rect.y2) << c.style << " " << c.button;
        FrameDestroy(id);
    }
}

// The control measures at least as wide as its shown tabs side by side (100 wide, gap 1), so that
// a parent sizing it by its measure keeps the row whole; a hidden single tab takes no width.
TEST_F(CtlPageTest, ItsMeasureTakesTheWholeTabRow) {
    struct Case {
        uint32_t style;
        uint32_t pages;
        float pageWidth;
        Vec2 measured;
    };
    const Case cases[] = {
        {0, 5, 250, {505, 70}},
        {0, 2, 250, {250, 70}},
        // Laid out 300 wide, its third tab wrapped: one more row, until its parent gives it 303.
        {CTL_PAGE_STYLE_WRAP, 3, 40, {303, 90}},
        {CTL_PAGE_STYLE_SINGLE, 1, 40, {40, 50}},
    };
    for (const Case& c : cases) {
        uint32_t id = Pages(c.style, c.pages);
        On(CtlPageGetPageFrame(id, 0), FRAME_MSG_MEASURE, [&c](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            *static_cast<FrameMsgMeasure*>(data)->result = {c.pageWidth, 50};
            return true;
        });
        Vec2 size = {0, 0};
        FrameMeasure(&size, id, Vec2{1000, 1000});
        EXPECT_FLOAT_EQ(size.x, c.measured.x) << c.style << " " << c.pages;
        EXPECT_FLOAT_EQ(size.y, c.measured.y) << c.style << " " << c.pages;
        FrameDestroy(id);
    }
}

}  // namespace
