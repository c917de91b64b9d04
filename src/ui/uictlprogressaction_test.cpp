#include "ui/uictlprogressaction.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlprogress.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grmodelint.h"
#include "ui/uictlprogressfill.h"

namespace {

TEST(UiCtlProgressAction, FlashRisesThenFalls) {
    const struct {
        float elapsed, alpha;
    } cases[] = {{0, 0}, {0.1f, 0.5f}, {0.2f, 1}, {0.7f, 0.5f}, {1.2f, -1}, {5, -1}};
    for (const auto& c : cases)
        EXPECT_NEAR(UiCtlProgressActionFlashAlpha(c.elapsed), c.alpha, 1e-5f) << c.elapsed;
}

class UiCtlProgressActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bar = FrameCreate(0, CTL_PROGRESS_STYLE_PERCENT, 0, UiCtlProgressActionProc, nullptr, nullptr);
        FrameSetRect(m_bar, Vec2{0, 0}, Vec2{208, 40});
        FrameSendMessage(m_bar, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(25), nullptr);
        Draw();
    }
    void TearDown() override { FrameDestroy(m_bar); }
    void Send(uint32_t msgId, uintptr_t value = 0) {
        FrameSendMessage(m_bar, msgId, reinterpret_cast<void*>(value), nullptr);
    }
    void Draw() {
        IFrameLayoutPass();
        IFrameContentPass(0);
    }
    void Tick(float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFrameSend(IFrameGet(m_bar), FRAME_MSG_TIME, &time, nullptr);
    }
    TArray<HGrModel> Layer(uint32_t layer) {
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(m_bar), layer, &models);
        return models;
    }
    // The colour of the layer's only model, per part.
    std::vector<uint32_t> Colors(uint32_t layer) {
        TArray<HGrModel> models = Layer(layer);
        EXPECT_EQ(models.Count(), 1u) << layer;
        std::vector<uint32_t> colors;
        if (models.Count())
            for (const GrSubmodel& part : IGrModelGet(models[0])->m_submodel)
                colors.push_back(part.color);
        return colors;
    }
    uint32_t Alpha(uint32_t layer) {
        std::vector<uint32_t> colors = Colors(layer);
        return colors.empty() ? 0 : colors[0] >> 24;
    }

    uint32_t m_bar = 0;
};

TEST_F(UiCtlProgressActionTest, MarginsTextAndFrame) {
    MathRect margins = IFrameNonClientMargins(IFrameGet(m_bar));
    EXPECT_EQ(margins.x1, 4);
    EXPECT_EQ(margins.y1, 2);
    EXPECT_EQ(margins.x2, 4);
    EXPECT_EQ(margins.y2, 2);
    EXPECT_GT(Layer(6).Count(), 0u);
    EXPECT_EQ(Layer(8).Count(), 1u);
    EXPECT_EQ(Layer(9).Count(), 0u);
}

// Without a skin the fill is the debug quad, filled part first.
TEST_F(UiCtlProgressActionTest, SkinsFadeOnlyBetweenRealSkins) {
    EXPECT_EQ(Colors(4), (std::vector<uint32_t>{UI_CTL_PROGRESS_DEBUG_FILLED, UI_CTL_PROGRESS_DEBUG_EMPTY}));
    Send(UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 2);
    Draw();
    EXPECT_EQ(Colors(4).size(), 1u);
    EXPECT_EQ(Layer(5).Count(), 0u);
    // 2 to 1: the old skin fades out over 0.3 seconds.
    Send(UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 1);
    Draw();
    EXPECT_EQ(Alpha(5), 255u);
    Tick(0.15f);
    EXPECT_EQ(Alpha(5), 128u);  // 255 x (1 - 0.5), rounded
    Tick(0.2f);
    Draw();
    EXPECT_EQ(Layer(5).Count(), 0u);
    // 1 to none: the debug quad at once.
    Send(UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 4);
    Draw();
    EXPECT_EQ(Colors(4).size(), 2u);
    EXPECT_EQ(Layer(5).Count(), 0u);
}

// An empty or full bar still draws both parts of the debug quad, one of them empty.
TEST_F(UiCtlProgressActionTest, DebugQuadAtTheEnds) {
    for (uintptr_t value : {0, 100}) {
        Send(CTLPROGRESS_MSG_SET_CURRENT, value);
        Draw();
        EXPECT_EQ(Colors(4).size(), 2u) << value;
    }
}

TEST_F(UiCtlProgressActionTest, FlashRestartsAndEnds) {
    Send(UI_CTL_PROGRESS_ACTION_MSG_FLASH_1);
    Draw();
    EXPECT_EQ(Alpha(9), 0u);
    Tick(0.1f);
    EXPECT_EQ(Alpha(9), 128u);
    // A second flash starts from nothing again.
    Send(UI_CTL_PROGRESS_ACTION_MSG_FLASH_0);
    Draw();
    EXPECT_EQ(Alpha(9), 0u);
    Tick(0.2f);
    EXPECT_EQ(Alpha(9), 255u);
    float opacity = 0.5f;
    IFrameSend(IFrameGet(m_bar), FRAME_MSG_OPACITY, &opacity, nullptr);
    EXPECT_EQ(Alpha(9), 128u);
    EXPECT_EQ(Alpha(8), 128u);
    Tick(1);
    Draw();
    EXPECT_EQ(Layer(9).Count(), 0u);
}

}  // namespace
