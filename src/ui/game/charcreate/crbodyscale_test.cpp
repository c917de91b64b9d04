/*
 * Runs the body scale page under a small pre-game frame that answers the model extent question
 * from s_modelExtent, so a test moves the character by writing that variable. Each test gets its
 * own parent frame, context and page, and the height passes between slider and context in both
 * directions. Nothing advances by itself: Render plays one frame of a given length, and positions
 * and opacities are read after it.
 */
#include "ui/game/charcreate/crbodyscale.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"

namespace {

// Where the pre-game scene says the creation character stands on screen.
CharCreateModelExtent s_modelExtent;

uint32_t ModelExtentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_PREGAME_MSG_MODEL_EXTENT) {
        *static_cast<CharCreateModelExtent*>(result) = s_modelExtent;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// Both requests are swallowed, so the context under test never reaches the real send functions.
void BodyNoProfession(uint32_t, uint32_t) {}
void BodyNoDye(uint32_t, uint32_t) {}
const CharCreateRequests s_bodyRequests = {BodyNoProfession, BodyNoDye};

class CharCreateBodyScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The requests and the extent are in place before the context and the page exist, so
        // neither can meet the defaults.
        CharCreateTestSetRequests(&s_bodyRequests);
        s_modelExtent = {-0.5f, 0.5f};
        m_pregame = FrameCreate(0, 0, 0, ModelExtentProc, nullptr, nullptr);
        FrameSetRect(m_pregame, Vec2{0, 0}, Vec2{1024, 768});
        m_context = new CharCreateContext(m_pregame);
        m_page = FrameCreate(m_pregame, 0, 1, CharCreateBodyScaleProc, m_context, L"BodyScale");
    }
    void TearDown() override {
        // The frames go before the context, because the page was created with a pointer to it.
        FrameDestroy(m_pregame);
        delete m_context;
        CharCreateTestSetRequests(nullptr);
    }

    // The page hears the time first, then layout and content run, so what it changed is in effect
    // when this returns.
    void Render(float seconds) {
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        IFrameLayoutPass();
        IFrameContentPass(seconds);
    }
    uint32_t Slider() { return FrameGetChild(m_page, CHAR_CREATE_BODY_SLIDER); }
    Vec2 SliderPosition() {
        Vec2 position = {};
        FrameGetRects(Slider(), &position, nullptr, nullptr, nullptr);
        return position;
    }

    uint32_t m_pregame = 0;
    CharCreateContext* m_context = nullptr;
    uint32_t m_page = 0;
};

}  // namespace

TEST_F(CharCreateBodyScaleTest, TheLabelIsDrawnInTheLabelStyle) {
    EXPECT_EQ(CtlTextTestDrawnStyle(FrameGetChild(m_page, CHAR_CREATE_BODY_LABEL)), CHAR_CREATE_LABEL_TEXT_STYLE);
}

TEST_F(CharCreateBodyScaleTest, TheLowestStopIsHeightMinusEight) {
    CtlSliderSetValue(Slider(), -8);
    FrameNotify(Slider(), CTLSLIDER_NOTIFY_RELEASED, 0, nullptr);
    // The height sits in bits 1 to 4 as a signed four-bit number: -8 is 1000 there, which reads
    // back as 8.
    EXPECT_EQ((m_context->Word() >> 1) & 15, 8u);
    m_context->SetPropertyIndex(5, uint32_t(-3));
    EXPECT_EQ(CtlSliderGetValue(Slider()), -3);
}

TEST_F(CharCreateBodyScaleTest, TheSliderFollowsTheCharacterOnAndOffTheScreen) {
    Render(0.02f);
    for (int i = 0; i < 60; ++i)
        Render(0.02f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(Slider()), 1.0f);
    Vec2 placed = SliderPosition();
    // A tenth or less of the character's height does not move the slider; more does.
    s_modelExtent.top = 0.54f;
    Render(0.02f);
    EXPECT_EQ(SliderPosition().y, placed.y);
    // Only the bottom moves here, by 0.3, and the slider is still expected to stay.
    s_modelExtent.bottom = -0.2f;
    Render(0.02f);
    EXPECT_EQ(SliderPosition().y, placed.y);
    s_modelExtent.top = 0.56f;
    Render(0.02f);
    EXPECT_NE(SliderPosition().y, placed.y);
    // Off the screen the slider fades out within a second, and back in when the character returns.
    s_modelExtent = {0, 0};
    // 55 steps of 0.02 make 1.1 seconds, just past the second the fade may take.
    for (int i = 0; i < 55; ++i)
        Render(0.02f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(Slider()), 0.0f);
    s_modelExtent = {-0.5f, 0.5f};
    for (int i = 0; i < 55; ++i)
        Render(0.02f);
    EXPECT_FLOAT_EQ(FrameGetOpacity(Slider()), 1.0f);
}
