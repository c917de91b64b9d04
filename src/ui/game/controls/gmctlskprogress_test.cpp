/*
 * Drives the skill progress bar through its messages and checks what its children then show. One
 * fixture puts the widget under a parent that records notifications, and moves time along by hand
 * with separate steps for frame time, timers, layout and content. Its tests read the bar's values,
 * the child rectangles and the glows' opacity. A second fixture draws real pixels, to see that the
 * finish glow appears over the icon. Rectangles are current only after a layout pass, so tests
 * that look at geometry place the widget and run the passes first.
 */
#include "ui/game/controls/gmctlskprogress.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlprogress.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctltexturecache_test.h"
#include "ui/uipixels_test.h"

namespace {

// What the widget told its parent.
std::vector<uint32_t> s_skProgressTestNotes;

// Keeps just the notifications numbered FRAME_NOTIFY_EX or higher, so the frame system's own do
// not disturb the counts in the tests.
uint32_t SkProgressTestParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= FRAME_NOTIFY_EX)
        s_skProgressTestNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
    return FrameDefProc(hdr, data, result);
}

// Gives a frame's rectangle as two corners, the form in which the widget's layout computes it,
// from the position and size the frame reports.
MathRect SkProgressTestRect(uint32_t frameId) {
    Vec2 at = {0, 0}, size = {0, 0};
    FrameGetRects(frameId, &at, &size, nullptr, nullptr);
    return {at.x, at.y, at.x + size.x, at.y + size.y};
}

class GmCtlSkProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is a global that outlives each test, so notes from the test before have to be
        // dropped.
        s_skProgressTestNotes.clear();
        m_parent = FrameCreate(0, 0, 0, SkProgressTestParentProc, nullptr, nullptr);
        // The parent covers the whole root from 0, 0, so positions given to the widget are also
        // root positions. The tests for the upper and lower half rely on this.
        FrameSetRect(m_parent, Vec2{0, 0}, FrameGetRootSize());
        m_widget = FrameCreate(m_parent, 0, 0, GmCtlSkProgressProc, nullptr, nullptr);
        // Skill 1, because a new widget already holds 0 and would ignore a 0.
        FrameSendMessage(m_widget, GM_CTL_SK_PROGRESS_MSG_SET_SKILL, reinterpret_cast<void*>(1), nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }
    void Place(Vec2 at, Vec2 size) {
        // Moving the frame is what leads to the widget's check of the screen half, which can
        // invalidate the layout again.
        FrameSetRect(m_widget, at, size);
        IFrameLayoutPass();
        // A move may ask for a second layout.
        IFrameLayoutPass();
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_widget, code); }
    // Asks the bar child for a number; it stays 0 if the bar writes nothing.
    uint32_t Bar(uint32_t msgId) {
        uint32_t value = 0;
        FrameSendMessage(Child(GM_CTL_SK_PROGRESS_CHILD_BAR), msgId, nullptr, &value);
        return value;
    }
    // Whole milliseconds, cut and not rounded: 1.25 seconds step 1250.
    static void Pass(float seconds) { IFrameTimeStep(uint32_t(seconds * 1000)); }
    // Makes the same measurement as the widget's layout, so the expected rectangles need no fixed
    // bar height.
    float BarHeight() {
        Vec2 preferred = {0, 0};
        FrameMeasure(&preferred, Child(GM_CTL_SK_PROGRESS_CHILD_BAR), Vec2{0, 0});
        return preferred.y;
    }

    GmCtlTextureCacheCountingLoader m_loader;
    uint32_t m_parent = 0;
    uint32_t m_widget = 0;
};

TEST_F(GmCtlSkProgressTest, ActivationFillsTheBarAtAThousandUnitsASecond) {
    float seconds = 2.5f;
    FrameSendMessage(m_widget, GM_CTL_SK_PROGRESS_MSG_START, &seconds, nullptr);
    EXPECT_EQ(Bar(CTLPROGRESS_MSG_GET_MAX), 2500u);
    EXPECT_EQ(Bar(CTLPROGRESS_MSG_GET_CURRENT), 0u);
    // Half of the 2.5 seconds: 1250 of 2500 units, and no arrival has been reported yet.
    Pass(1.25f);
    EXPECT_EQ(Bar(CTLPROGRESS_MSG_GET_CURRENT), 1250u);
    EXPECT_TRUE(s_skProgressTestNotes.empty());
    Pass(1.25f);
    EXPECT_EQ(Bar(CTLPROGRESS_MSG_GET_CURRENT), 2500u);
    // Exactly one note: the arrival reaches the parent once, under the widget's own id.
    ASSERT_EQ(s_skProgressTestNotes.size(), 1u);
    EXPECT_EQ(s_skProgressTestNotes[0], GM_CTL_SK_PROGRESS_NOTIFY_ARRIVED);
    uint32_t skillId = 0;
    FrameSendMessage(m_widget, GM_CTL_SK_PROGRESS_MSG_GET_SKILL, nullptr, &skillId);
    EXPECT_EQ(skillId, 1u);
}

// A wide widget puts the bar beside the icon; a square one over the icon in the lower half of the
// screen and under it in the upper half, where there is room.
TEST_F(GmCtlSkProgressTest, BarGoesBesideOverOrUnderTheIcon) {
    Vec2 root = FrameGetRootSize();
    Place(Vec2{10, 10}, Vec2{120, 40});
    // The expected rectangles below are built from this height. The two checks after it make sure
    // that the bar exists and fits into the 40 high widget, so that the layout does not cut it.
    float h = BarHeight();
    ASSERT_GT(h, 0);
    ASSERT_LE(h, 40);
    // The icon side is the smaller of width and height, so 40 for the wide case and 60 for the
    // square ones. The upper case has its centre at root.y - 70 + 30 = root.y - 40. The last case
    // returns to the first half, to show that the bar moves back as well.
    const struct {
        const char* where;
        Vec2 at, size;
        MathRect icon, bar;
    } cases[] = {
        {"wide", {10, 10}, {120, 40}, {0, 0, 40, 40}, {40, 20 - h / 2, 120, 20 + h / 2}},
        {"square, lower half", {10, 10}, {60, 60}, {0, 0, 60, 60}, {0, 60, 60, 60 + h}},
        {"square, upper half", {10, root.y - 70}, {60, 60}, {0, 0, 60, 60}, {0, -h, 60, 0}},
        {"square, lower half again", {10, 10}, {60, 60}, {0, 0, 60, 60}, {0, 60, 60, 60 + h}},
    };
    for (const auto& c : cases) {
        Place(c.at, c.size);
        MathRect icon = SkProgressTestRect(Child(GM_CTL_SK_PROGRESS_CHILD_ICON));
        MathRect bar = SkProgressTestRect(Child(GM_CTL_SK_PROGRESS_CHILD_BAR));
        const float expected[8] = {c.icon.x1, c.icon.y1, c.icon.x2, c.icon.y2, c.bar.x1, c.bar.y1, c.bar.x2, c.bar.y2};
        const float got[8] = {icon.x1, icon.y1, icon.x2, icon.y2, bar.x1, bar.y1, bar.x2, bar.y2};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(got[i], expected[i], 0.01f) << c.where << " edge " << i;
    }
}

// The finish glow covers the icon, the interrupt glows the bar; each fades in, then out, and goes.
TEST_F(GmCtlSkProgressTest, GlowsCoverTheirPartAndFadeAway) {
    // A wide widget, so that icon and bar lie side by side and a glow over the wrong one would
    // fail on its edges.
    Place(Vec2{10, 10}, Vec2{120, 40});
    FrameSendMessage(m_widget, GM_CTL_SK_PROGRESS_MSG_FINISH, nullptr, nullptr);
    // Sent straight after the finish; the glows have different child codes, so all three are alive
    // together.
    FrameSendMessage(m_widget, GM_CTL_SK_PROGRESS_MSG_INTERRUPT, nullptr, nullptr);
    IFrameLayoutPass();
    const struct {
        uint32_t code;
        // The child whose rectangle the glow has to match.
        uint32_t over;
        float peak, fadeIn;
    } glows[] = {{GM_CTL_SK_PROGRESS_CHILD_FINISH_GLOW, GM_CTL_SK_PROGRESS_CHILD_ICON, 0.8f, 0.2f},
                 {GM_CTL_SK_PROGRESS_CHILD_INTERRUPT_GLOW, GM_CTL_SK_PROGRESS_CHILD_BAR, 1.0f, 0.2f},
                 {GM_CTL_SK_PROGRESS_CHILD_INTERRUPT_AFTERGLOW, GM_CTL_SK_PROGRESS_CHILD_BAR, 0.7f, 1.3f}};
    for (const auto& glow : glows) {
        uint32_t frame = Child(glow.code);
        ASSERT_TRUE(frame) << glow.code;
        MathRect rect = SkProgressTestRect(frame), over = SkProgressTestRect(Child(glow.over));
        EXPECT_FLOAT_EQ(rect.x1, over.x1) << glow.code;
        EXPECT_FLOAT_EQ(rect.y2, over.y2) << glow.code;
        EXPECT_FLOAT_EQ(rect.x2, over.x2) << glow.code;
    }
    // As long as the finish glow's fade-in, so its opacity should now be at the peak of 0.8.
    IFrameContentPass(0.2f);
    EXPECT_NEAR(FrameGetOpacity(Child(GM_CTL_SK_PROGRESS_CHILD_FINISH_GLOW)), 0.8f, 0.01f);
    // Each fade-out starts when its fade-in ends, and lasts at most 2.5 seconds.
    for (int step = 0; step < 40; ++step) {
        // Timers go before content, so a fade-out that starts in a step already advances in it.
        // Forty steps make 4 seconds, more than the longest glow's 1.3 + 2.5 = 3.8.
        IFrameTimersTick(0.1f);
        IFrameContentPass(0.1f);
    }
    IFrameContentPass(0.1f);
    for (const auto& glow : glows)
        EXPECT_FALSE(Child(glow.code)) << glow.code;
}

// Without its icon (as the warm-up bars are made) the bar ends without glows.
TEST_F(GmCtlSkProgressTest, ABarWithoutItsIconEndsWithoutGlows) {
    // The style is given at creation, so the fixture's widget has to be replaced by a new one.
    FrameDestroy(m_widget);
    m_widget = FrameCreate(m_parent, GM_CTL_SK_PROGRESS_STYLE_NO_ICON, 0, GmCtlSkProgressProc, nullptr, nullptr);
    Place(Vec2{10, 10}, Vec2{120, 40});
    FrameSendMessage(m_widget, GM_CTL_SK_PROGRESS_MSG_FINISH, nullptr, nullptr);
    FrameSendMessage(m_widget, GM_CTL_SK_PROGRESS_MSG_INTERRUPT, nullptr, nullptr);
    for (uint32_t code : {GM_CTL_SK_PROGRESS_CHILD_FINISH_GLOW, GM_CTL_SK_PROGRESS_CHILD_INTERRUPT_GLOW,
                          GM_CTL_SK_PROGRESS_CHILD_INTERRUPT_AFTERGLOW})
        EXPECT_FALSE(Child(code)) << code;
    // The bar is still there, so the glows are missing because of the style and not because the
    // widget has no children.
    EXPECT_TRUE(Child(GM_CTL_SK_PROGRESS_CHILD_BAR));
}

// The finish glow's art, drawn on Wine's device over the icon; without it the icon shows its own
// colour.
class GmCtlSkProgressPixelTest : public UiPixelTest {
protected:
    void SetUp() override {
        UiPixelTest::SetUp();
        // Plain red art under the file id of the finish glow, put in place before the widget can
        // ask for it.
        UiPixelPutArchiveFile(155927, UiPixelFlatArt("#FF0000", 16, "none"));
        Vec2 root = FrameGetRootSize();
        m_widget = FrameCreate(0, 0, 0, GmCtlSkProgressProc, nullptr, nullptr);
        // With a root of 1024 by 768 the widget is 1024 by 384, a ratio of about 2.7, so it takes
        // the wide layout with the icon at the left.
        FrameSetRect(m_widget, Vec2{0, root.y / 4}, Vec2{root.x, root.y / 2});
        FrameSendMessage(m_widget, GM_CTL_SK_PROGRESS_MSG_SET_SKILL, reinterpret_cast<void*>(1), nullptr);
    }
    void TearDown() override {
        // The widget goes before the base class takes down what it set up.
        FrameDestroy(m_widget);
        UiPixelTest::TearDown();
    }

    // Blue for the icon's texture: it has no red of its own, so red in the pixel can be put down
    // to the glow.
    GmCtlTextureCacheCountingLoader m_loader{0xFF0000FF};
    uint32_t m_widget = 0;
};

TEST_F(GmCtlSkProgressPixelTest, FinishGlowLightsTheIcon) {
    Vec2 root = FrameGetRootSize();
    // The icon is the widget's left square: half the root's height on a side.
    Vec2 middle = {root.y / 4, root.y / 2};
    // On a 1024 by 768 root the point is (192, 384), the middle of an icon that spans x 0 to 384
    // and y 192 to 576.
    uint32_t before = PixelAt(DrawInterface(0xFF000000), middle);
    FrameSendMessage(m_widget, GM_CTL_SK_PROGRESS_MSG_FINISH, nullptr, nullptr);
    // Draws 0.2 seconds on, when the fade-in has reached its peak. Red at an opacity of 0.8 comes
    // to about 0.8 * 255 = 204, well above the limit of 0x80 = 128.
    uint32_t after = PixelAt(DrawInterface(0xFF000000, 0.2f), middle);
    EXPECT_LT(before >> 16 & 0xFF, 0x20u) << Hex(before);
    EXPECT_GT(after >> 16 & 0xFF, 0x80u) << Hex(after);
}

}  // namespace
