// The level progress bar: the experience it shows within the level, the level-up tip that follows
// its preference, where the tip stands beside the bar, the bar's shape, and the click that selects
// the character; and the experience values a server sends, fuzzed through the bar's handlers.
#include "ui/game/gmlevelprogress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "testkit/fuzz.h"
#include "ui/game/gmcam_test.h"

namespace {

const uint32_t LEVEL_TEST_PREF_TIP = 49;

// The notifications the bar's parent heard.
std::vector<uint32_t> s_levelTestHeard;

uint32_t LevelTestParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= FRAME_NOTIFY_EX)
        s_levelTestHeard.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
    return FrameDefProc(hdr, data, result);
}

class GmLevelProgressTest : public GmCamTest {
protected:
    static constexpr AgentId CHARACTER = 9;

    void SetUp() override {
        GmCamTest::SetUp();
        // The fades run in the content pass, which draws on the device.
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        PrefTestInitializeOnce();
        PrefSetFlag(LEVEL_TEST_PREF_TIP, 0);
        AddView(CHARACTER, 50, 50);
        AvSetControlledAgent(CHARACTER);
        s_levelTestHeard.clear();
        m_parent = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, LevelTestParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        PrefSetFlag(LEVEL_TEST_PREF_TIP, 0);
        SetStats(0, 0);
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        GmCamTest::TearDown();
    }
    uint32_t Open(Vec2 position = {100, 10}, Vec2 size = {400, 20}) {
        m_bar = FrameCreate(m_parent, 0, 79, GmLevelProgressProc, nullptr, nullptr);
        FrameSetRect(m_bar, position, size);
        IFrameLayoutPass();
        return m_bar;
    }
    static void SetStats(uint32_t experience, uint32_t level) {
        uint32_t stats[CHAR_STATS] = {};
        stats[0] = experience;
        stats[9] = level;
        CharCliStatSetAll(stats);
    }
    static void StatChanged(uint32_t stat) { FrameBroadcast(UI_MSG_CHAR_STAT_CHANGED, nullptr, stat); }
    static void PointsChanged(uint32_t points) {
        uint32_t record[2] = {CHARACTER, points};
        FrameBroadcast(UI_MSG_CHAR_ATTRIB_POINTS_CHANGED, record, 0);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_bar, code); }
    uint32_t BarValue(uint32_t msgId) const {
        uint32_t value = 0;
        FrameSendMessage(Child(GM_LEVEL_PROGRESS_CHILD_BAR), msgId, nullptr, &value);
        return value;
    }

    HGrDevice m_device = nullptr;
    uint32_t m_parent = 0;
    uint32_t m_bar = 0;
};

// Levels 2 and 3 begin at 2000 and 4600 experience; the curve saturates at the top of 32 bits.
TEST_F(GmLevelProgressTest, TheBarShowsTheExperienceGainedWithinTheLevel) {
    Open();
    const struct {
        uint32_t experience, current, maximum;
    } cases[] = {{0, 0, 2000}, {1999, 1999, 2000}, {2000, 0, 2600}, {3000, 1000, 2600}, {4600, 0, 3200}};
    for (const auto& c : cases) {
        SetStats(c.experience, 2);
        StatChanged(0);
        EXPECT_EQ(BarValue(CTLPROGRESS_MSG_GET_MAX), c.maximum) << c.experience;
        EXPECT_EQ(BarValue(CTLPROGRESS_MSG_GET_CURRENT), c.current) << c.experience;
    }
    // Experience at the very end of the curve shows a full bar.
    SetStats(0xFFFFFFFF, 20);
    StatChanged(0);
    EXPECT_GT(BarValue(CTLPROGRESS_MSG_GET_MAX), 0u);
    EXPECT_EQ(BarValue(CTLPROGRESS_MSG_GET_CURRENT), BarValue(CTLPROGRESS_MSG_GET_MAX));
}

TEST_F(GmLevelProgressTest, ALevelUpShowsTheTipAndSpendingTheLastPointRemovesIt) {
    Open();
    EXPECT_FALSE(Child(GM_LEVEL_PROGRESS_CHILD_TIP));
    SetStats(2500, 2);
    StatChanged(9);
    EXPECT_TRUE(PrefGetFlag(LEVEL_TEST_PREF_TIP));
    EXPECT_TRUE(Child(GM_LEVEL_PROGRESS_CHILD_TIP));
    PointsChanged(3);
    EXPECT_TRUE(Child(GM_LEVEL_PROGRESS_CHILD_TIP));
    PointsChanged(0);
    EXPECT_FALSE(PrefGetFlag(LEVEL_TEST_PREF_TIP));
    EXPECT_FALSE(Child(GM_LEVEL_PROGRESS_CHILD_TIP));
    // A bar made while the tip is due shows it at once.
    PrefSetFlag(LEVEL_TEST_PREF_TIP, 1);
    FrameDestroy(m_bar);
    Open();
    EXPECT_TRUE(Child(GM_LEVEL_PROGRESS_CHILD_TIP));
}

TEST_F(GmLevelProgressTest, DismissingTheTipTellsTheParentAndClearsIt) {
    PrefSetFlag(LEVEL_TEST_PREF_TIP, 1);
    Open();
    const uint32_t tip = Child(GM_LEVEL_PROGRESS_CHILD_TIP);
    ASSERT_TRUE(tip);
    IFrameNotify(IFrameGet(tip), 6, 0, 0);
    EXPECT_EQ(s_levelTestHeard, std::vector<uint32_t>{6});
    EXPECT_FALSE(PrefGetFlag(LEVEL_TEST_PREF_TIP));
    EXPECT_FALSE(Child(GM_LEVEL_PROGRESS_CHILD_TIP));
}

// The bar is 8% of its length thick, at least 4 units, within what it is offered.
TEST_F(GmLevelProgressTest, TheBarMeasuresItsThicknessFromItsLength) {
    Open();
    const struct {
        float width, height, x, y;
    } cases[] = {{400, 100, 400, 32}, {400, 20, 400, 20}, {20, 20, 20, 4}, {20, 400, 20, 400},
                 {100, 400, 32, 400}, {30, 2, 30, 4}};
    for (const auto& c : cases) {
        Vec2 size;
        FrameMeasure(&size, m_bar, Vec2{c.width, c.height});
        EXPECT_FLOAT_EQ(size.x, c.x) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(size.y, c.y) << c.width << " x " << c.height;
    }
}

// The tip stands beyond the bar's side toward the middle of the screen: above a low bar, below a
// high one; right-aligned on the right, centred on a vertical bar, at least as wide as a
// horizontal one.
TEST_F(GmLevelProgressTest, TheTipStandsBesideTheBarTowardTheMiddle) {
    PrefSetFlag(LEVEL_TEST_PREF_TIP, 1);
    const Vec2 root = FrameGetRootSize();
    const struct {
        Vec2 position, size;
        bool vertical, low, right;
    } cases[] = {
        {{600, 10}, {300, 20}, false, true, true},
        {{10, root.y - 40}, {300, 20}, false, false, false},
        {{10, 100}, {20, 300}, true, true, false},
    };
    for (const auto& c : cases) {
        Open(c.position, c.size);
        const uint32_t tip = Child(GM_LEVEL_PROGRESS_CHILD_TIP);
        ASSERT_TRUE(tip);
        Vec2 natural;
        FrameMeasure(&natural, tip, Vec2{0, 0});
        IFrameLayoutPass();
        Vec2 position, size;
        FrameGetRects(tip, &position, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(size.x, c.vertical ? natural.x : std::max(natural.x, c.size.x));
        const float x = c.vertical ? c.size.x / 2 - size.x / 2 : c.right ? c.size.x - size.x : 0;
        EXPECT_FLOAT_EQ(position.x, x) << c.position.x << ", " << c.position.y;
        EXPECT_FLOAT_EQ(position.y, c.low ? c.size.y + 1 : -1 - size.y) << c.position.x << ", " << c.position.y;
        FrameDestroy(m_bar);
    }
}

TEST_F(GmLevelProgressTest, ALeftClickOnTheBarSelectsTheCharacter) {
    Open();
    AvSelectSetTarget(0);
    FrameMsgMouse right = {};
    right.button = 1;
    IFrameNotify(IFrameGet(Child(GM_LEVEL_PROGRESS_CHILD_BAR)), FRAME_NOTIFY_MOUSE_DOWN,
                 reinterpret_cast<uintptr_t>(&right), 0);
    EXPECT_EQ(AvSelectGetTarget(), 0u);
    FrameMsgMouse left = {};
    IFrameNotify(IFrameGet(Child(GM_LEVEL_PROGRESS_CHILD_BAR)), FRAME_NOTIFY_MOUSE_DOWN,
                 reinterpret_cast<uintptr_t>(&left), 0);
    EXPECT_EQ(AvSelectGetTarget(), CHARACTER);
}

// Experience, levels and attribute points as a server may send them, through the bar's handlers,
// then laid out.
TEST_F(GmLevelProgressTest, FuzzOfTheLevelValuesTheBarReads) {
    Open();
    uint32_t words[4] = {3000, 2, 1, 0};
    std::vector<std::string> samples = {std::string(reinterpret_cast<const char*>(words), sizeof(words))};
    TestFuzz(samples, 0x1E7E, 300, [this](const uint8_t* data, size_t bytes) {
        uint32_t values[4] = {};
        std::memcpy(values, data, std::min(bytes, sizeof(values)));
        SetStats(values[0], values[1]);
        StatChanged(values[2] % 2 ? 9 : 0);
        PointsChanged(values[3]);
        IFrameLayoutPass();
        IFrameContentPass(0.1f);
        EXPECT_LE(BarValue(CTLPROGRESS_MSG_GET_CURRENT), BarValue(CTLPROGRESS_MSG_GET_MAX));
    });
}

}  // namespace
