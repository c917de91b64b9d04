// The skill monitor and the warm-up bar on a clock the test steps: which bars a skill's messages
// make, where they lie, how long they stay, and the server's values that make none.
#include "ui/game/gmskmonitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avselect.h"
#include "client/char/cli/chcliapi.h"
#include "client/download/dnarchive_test.h"
#include "client/mission/missioncliint.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grdevice.h"
#include "testkit/fuzz.h"
#include "ui/game/controls/gmctltexturecache_test.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/gmcam_test.h"

namespace {

const uint32_t MON_INSTANT = 0x10000025;

class GmSkMonitorTest : public GmCamTest {
protected:
    static constexpr uint32_t PLAYER = 51;
    static constexpr AgentId CHARACTER = 9;
    static constexpr AgentId OTHER = 12;

    // The bars' skill icons come from a loader of the test's own.
    GmCtlTextureCacheCountingLoader m_loader;

    void SetUp() override {
        // The bars' skill images read their art from the content archive, which outlives the
        // context, and ask the graphics device what icons it takes.
        m_content.emplace(L"gmskmonitor.dat");
        GmCamTest::SetUp();
        // The game context keeps the help guide's memory of the skills shown here.
        HelpGuideContextCreate();
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        AddView(CHARACTER, 50, 50);
        const CharCliClassInfo info = {};
        CharCliPlayerSet(PLAYER, CHARACTER, &info, L"Warmer");
        IMissionCliGetContext()->playerId = PLAYER;
    }
    void TearDown() override {
        if (m_panel)
            FrameDestroy(m_panel);
        IMissionCliGetContext()->playerId = 0;
        // The device's last frame reads the textures it waits for from the archive, which goes next.
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        HelpGuideContextDestroy();
        GmCamTest::TearDown();
        m_content.reset();
    }
    void Open(FrameProc proc, Vec2 size = {400, 40}) {
        m_panel = FrameCreate(0, 0, 0, proc, nullptr, nullptr);
        FrameSetRect(m_panel, Vec2{0, 0}, size);
    }
    static void Skill(uint32_t msgId, uint32_t agent, uint32_t skill, float seconds = 0) {
        struct {
            uint32_t agent, skill;
            float seconds;
        } record = {agent, skill, seconds};
        FrameBroadcast(msgId, &record, 0);
    }
    static void Target(uint32_t manual) {
        uint32_t record[6] = {manual, 1, 0, 0, manual, 1};
        FrameBroadcast(UI_MSG_TARGET_CHANGED, record, 0);
    }
    // Content passes of `seconds` each: fades advance, faded frames go.
    static void Pass(float seconds, int count = 1) {
        for (int i = 0; i < count; ++i)
            IFrameContentPass(seconds);
    }
    uint32_t Monitor(uint32_t agent) const { return FrameGetChild(m_panel, CHILD_MONITOR_FIRST + agent); }

    uint32_t m_panel = 0;
    std::optional<CTestContentArchive> m_content;
    HGrDevice m_device = nullptr;
};

TEST_F(GmSkMonitorTest, OnlyActivationsOfAtLeastOneAndAHalfSecondsShowAWarmupBar) {
    Open(GmSkWarmupProc);
    Skill(UI_MSG_SKILL_ACTIVATION_STARTED, CHARACTER, 5, 1.0f);
    EXPECT_FALSE(FrameGetChild(m_panel, CHILD_FAST_BOOST_FIRST + 1));
    Skill(UI_MSG_SKILL_ACTIVATION_STARTED, OTHER, 5, 2.0f);
    EXPECT_FALSE(FrameGetChild(m_panel, CHILD_FAST_BOOST_FIRST + 1));
    Skill(UI_MSG_SKILL_ACTIVATION_STARTED, CHARACTER, 5, 1.5f);
    uint32_t bar = FrameGetChild(m_panel, CHILD_FAST_BOOST_FIRST + 1);
    ASSERT_TRUE(bar);
    Pass(1.0f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(bar), 1);
    // Done: it fades over a second and goes.
    Skill(UI_MSG_SKILL_ACTIVATION_DONE, CHARACTER, 5);
    Pass(0.5f);
    EXPECT_TRUE(FrameIsValid(bar));
    EXPECT_LT(FrameGetOpacity(bar), 1);
    Pass(0.6f, 2);
    EXPECT_FALSE(FrameIsValid(bar));
}

TEST_F(GmSkMonitorTest, TheWarmupBarIsATwelfthAndAHalfOfTheWidthTallAtLeastTwenty) {
    Open(GmSkWarmupProc);
    const struct {
        float width, height, expected;
    } cases[] = {{2000, 500, 160}, {2000, 100, 100}, {100, 100, 20}, {2000, 10, 20}};
    for (const auto& c : cases) {
        Vec2 size;
        FrameMeasure(&size, m_panel, Vec2{c.width, c.height});
        EXPECT_FLOAT_EQ(size.x, c.width);
        EXPECT_FLOAT_EQ(size.y, c.expected) << c.width << " x " << c.height;
    }
}

TEST_F(GmSkMonitorTest, TheTargetsMonitorShowsAndAnotherFadesInWithinATenthOfASecond) {
    Open(GmSkMonitorProc);
    Target(CHARACTER);
    Skill(UI_MSG_SKILL_ACTIVATION_STARTED, CHARACTER, 5, 2.0f);
    Skill(MON_INSTANT, OTHER, 6);
    ASSERT_TRUE(Monitor(CHARACTER));
    ASSERT_TRUE(Monitor(OTHER));
    EXPECT_FLOAT_EQ(FrameGetOpacity(Monitor(CHARACTER)), 1);
    EXPECT_FLOAT_EQ(FrameGetOpacity(Monitor(OTHER)), 0);
    // One bar each: a new monitor hears the message that made it once.
    EXPECT_TRUE(FrameGetChild(Monitor(CHARACTER), CHILD_WARMUP_FIRST));
    EXPECT_FALSE(FrameGetChild(Monitor(CHARACTER), CHILD_WARMUP_FIRST + 1));
    EXPECT_TRUE(FrameGetChild(Monitor(OTHER), CHILD_FAST_BOOST_FIRST));
    EXPECT_FALSE(FrameGetChild(Monitor(OTHER), CHILD_FAST_BOOST_FIRST + 1));
    Target(OTHER);
    Pass(0.1f, 2);
    EXPECT_FLOAT_EQ(FrameGetOpacity(Monitor(CHARACTER)), 0);
    EXPECT_FLOAT_EQ(FrameGetOpacity(Monitor(OTHER)), 1);
    Target(0);
    FrameBroadcast(UI_MSG_AGENT_CHAR_DESTROYED, const_cast<AgentId*>(&OTHER), 0);
    EXPECT_FALSE(Monitor(OTHER));
}

TEST_F(GmSkMonitorTest, AnInstantBarLiesHalfTheSmallerSideRightAndDownAndBarsStayFiveSecondsMore) {
    Open(GmSkMonitorProc, {100, 40});
    Skill(MON_INSTANT, OTHER, 6);
    Skill(UI_MSG_SKILL_ACTIVATION_STARTED, OTHER, 5, 2.0f);
    uint32_t monitor = Monitor(OTHER);
    ASSERT_TRUE(monitor);
    FrameSetRect(monitor, Vec2{0, 0}, Vec2{100, 40});
    IFrameLayoutPass();
    uint32_t instant = FrameGetChild(monitor, CHILD_FAST_BOOST_FIRST);
    uint32_t activation = FrameGetChild(monitor, CHILD_WARMUP_FIRST);
    Vec2 position, size;
    FrameGetRects(instant, &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 20);
    EXPECT_FLOAT_EQ(position.y, -20);
    EXPECT_FLOAT_EQ(size.x, 100);
    FrameGetRects(activation, &position, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 0);
    EXPECT_FLOAT_EQ(position.y, 0);
    // The instant bar stays 5 s, the two-second activation 7 s; then each fades over a second.
    IFrameTimersTick(4.9f);
    Pass(0.1f, 2);
    ASSERT_TRUE(FrameIsValid(instant));
    EXPECT_FLOAT_EQ(FrameGetOpacity(instant), 1);
    IFrameTimersTick(0.2f);
    Pass(0.5f);
    EXPECT_LT(FrameGetOpacity(instant), 1);
    Pass(0.6f, 2);
    EXPECT_FALSE(FrameIsValid(instant));
    ASSERT_TRUE(FrameIsValid(activation));
    EXPECT_FLOAT_EQ(FrameGetOpacity(activation), 1);
    IFrameTimersTick(2.0f);
    Pass(0.6f, 3);
    EXPECT_FALSE(FrameIsValid(activation));
}

TEST_F(GmSkMonitorTest, ServerValuesThatNameNoAgentOrSkillMakeNoBar) {
    Open(GmSkMonitorProc);
    const struct {
        uint32_t agent, skill;
        float seconds;
    } cases[] = {
        {0, 5, 1}, {OTHER, 0, 1}, {70000, 5, 1}, {0xFFFFFFFF, 5, 1}, {OTHER, 3433, 1}, {OTHER, 5, NAN},
        {OTHER, 5, -1}, {OTHER, 5, INFINITY},
    };
    for (const auto& c : cases) {
        Skill(UI_MSG_SKILL_ACTIVATION_STARTED, c.agent, c.skill, c.seconds);
        EXPECT_FALSE(Monitor(OTHER)) << c.agent << " " << c.skill << " " << c.seconds;
        EXPECT_FALSE(c.agent <= 0xFFFFFF && Monitor(c.agent));
    }
}

// The skill messages both panels read, mutated, then the bars they made laid out, timed and faded.
TEST_F(GmSkMonitorTest, FuzzOfTheSkillMessagesThePanelsRead) {
    Open(GmSkMonitorProc);
    uint32_t warmup = FrameCreate(0, 0, 1, GmSkWarmupProc, nullptr, nullptr);
    FrameSetRect(warmup, Vec2{0, 100}, Vec2{400, 40});
    std::vector<std::string> samples;
    for (uint32_t msgId : {UI_MSG_SKILL_ACTIVATION_STARTED, MON_INSTANT, UI_MSG_SKILL_ACTIVATION_DONE,
                           UI_MSG_SKILL_ACTIVATION_STOPPED, UI_MSG_TARGET_CHANGED, UI_MSG_AGENT_CHAR_DESTROYED}) {
        const float seconds = 2.5f;
        uint32_t words[7] = {msgId, CHARACTER, 5, 0, OTHER, 1, 0};
        std::memcpy(&words[3], &seconds, 4);
        samples.emplace_back(reinterpret_cast<const char*>(words), sizeof(words));
    }
    TestFuzz(samples, 0x5E7A, 1500, [this, warmup](const uint8_t* data, size_t bytes) {
        if (bytes < 4)
            return;
        uint32_t words[7] = {};
        std::memcpy(words, data, std::min(bytes, sizeof(words)));
        const uint32_t ids[] = {UI_MSG_SKILL_ACTIVATION_STARTED, MON_INSTANT,           UI_MSG_SKILL_ACTIVATION_DONE,
                                UI_MSG_SKILL_ACTIVATION_STOPPED, UI_MSG_TARGET_CHANGED, UI_MSG_AGENT_CHAR_DESTROYED};
        FrameBroadcast(ids[words[0] % 6], &words[1], 0);
        IFrameLayoutPass();
        IFrameTimersTick(float(words[6] % 8));
        IFrameContentPass(0.5f);
        // The agents leave, as the agent views' removal tells: their monitors go with them.
        FrameDestroyChildren(m_panel);
        FrameDestroyChildren(warmup);
    });
    FrameDestroy(warmup);
}

}  // namespace
