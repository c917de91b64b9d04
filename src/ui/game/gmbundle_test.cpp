// The bundle button: it comes with the controlled character's first bundle and goes with its last,
// another bundle keeps it as it is, and other characters' bundles change nothing.
#include "ui/game/gmbundle.h"

#include <gtest/gtest.h>

#include "base/rtl/handle.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grdevice.h"
#include "ui/game/gmcam_test.h"

namespace {

class GmBundleTest : public GmCamTest {
protected:
    static constexpr AgentId CHARACTER = 9;
    static constexpr AgentId OTHER = 10;

    void SetUp() override {
        GmCamTest::SetUp();
        // The fades run in the content pass, which draws on the device.
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        AddView(CHARACTER, 50, 50);
        AvSetControlledAgent(CHARACTER);
        m_bundle = FrameCreate(0, 0, 11, GmBundleProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_bundle);
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        GmCamTest::TearDown();
    }
    static void Taken(AgentId agent, uint32_t item) {
        uint32_t record[2] = {agent, item};
        FrameBroadcast(UI_MSG_AGENT_BUNDLE_SET, record, 0);
    }
    static void Dropped(AgentId agent) {
        uint32_t record[1] = {agent};
        FrameBroadcast(UI_MSG_AGENT_BUNDLE_CLEARED, record, 0);
    }
    uint32_t Button() const { return FrameGetChild(m_bundle, GM_BUNDLE_CHILD_BUTTON); }
    // Opacity and enabled state after a fade's time.
    std::pair<float, bool> After() const {
        IFrameContentPass(0.2f);
        return {FrameGetOpacity(Button()), FrameIsEnabled(Button())};
    }

    HGrDevice m_device = nullptr;
    uint32_t m_bundle = 0;
};

TEST_F(GmBundleTest, TheButtonComesWithTheFirstBundleAndGoesWithTheLast) {
    EXPECT_EQ(After(), std::make_pair(0.0f, false));
    Taken(OTHER, 77);
    EXPECT_EQ(After(), std::make_pair(0.0f, false)) << "another character's bundle";
    Taken(CHARACTER, 77);
    EXPECT_EQ(After(), std::make_pair(1.0f, true));
    // Another bundle does not fade the button again.
    Taken(CHARACTER, 78);
    IFrameContentPass(0.05f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(Button()), 1.0f);
    Dropped(OTHER);
    EXPECT_EQ(After(), std::make_pair(1.0f, true));
    Dropped(CHARACTER);
    EXPECT_EQ(After(), std::make_pair(0.0f, false));
    Dropped(CHARACTER);
    EXPECT_EQ(After(), std::make_pair(0.0f, false));
}

}  // namespace
