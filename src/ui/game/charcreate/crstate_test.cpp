/*
 * Drives the state bar in a small frame tree: a recording root takes the pre-game scene's place, a
 * creation context holds the step, and the bar is the root's child with that context as its
 * parameter. SetPvp brings the context to step 0, and clicks are notified straight to a button's
 * frame. The tests then compare the context's state, the recorded framings and the buttons'
 * children with what the step calls for.
 */
#include "ui/game/charcreate/crstate.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctltext_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/uipregame.h"

namespace {

// How the pre-game scene was asked to frame the character.
std::vector<uint32_t> s_framings;

uint32_t FramingRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Only noted, not consumed: the message still reaches the default procedure.
    if (hdr->msgId == UI_PREGAME_MSG_VIEW_MODE)
        s_framings.push_back(*static_cast<const uint32_t*>(data));
    return FrameDefProc(hdr, data, result);
}

void RecordNoProfession(uint32_t, uint32_t) {}
void RecordNoDye(uint32_t, uint32_t) {}
const CharCreateRequests s_quietRequests = {RecordNoProfession, RecordNoDye};

class CharCreateStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharCreateTestSetRequests(&s_quietRequests);
        s_framings.clear();
        m_pregame = FrameCreate(0, 0, 0, FramingRecorderProc, nullptr, nullptr);
        m_context = new CharCreateContext(m_pregame);
        m_bar = FrameCreate(m_pregame, 0, 9, CharCreateStateProc, m_context, L"State");
        FrameSetRect(m_bar, Vec2{0, 0}, Vec2{800, 48});
    }
    void TearDown() override {
        // The frames go first, because the bar was given the context pointer and must not outlive
        // it.
        FrameDestroy(m_pregame);
        delete m_context;
        CharCreateTestSetRequests(nullptr);
    }

    // The buttons' widths after a layout.
    std::vector<float> Widths() {
        // Sizes are settled by a layout pass, so without it the widths would be those of an
        // earlier state.
        IFrameLayoutPass();
        std::vector<float> widths;
        for (uint32_t i = 0; i < 6; ++i) {
            Vec2 size = {};
            FrameGetRects(FrameGetChild(m_bar, i), nullptr, &size, nullptr, nullptr);
            widths.push_back(size.x);
        }
        return widths;
    }
    void Click(uint32_t index) {
        FrameMsgMouse mouse = {};
        IFrameNotify(IFrameGet(FrameGetChild(m_bar, index)), FRAME_NOTIFY_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&mouse),
                     0);
    }

    uint32_t m_pregame = 0;
    CharCreateContext* m_context = nullptr;
    uint32_t m_bar = 0;
};

}  // namespace

TEST_F(CharCreateStateTest, BeforeTheFirstStateNoStepIsCurrent) {
    EXPECT_EQ(Widths(), std::vector<float>(6, 32.0f));
    EXPECT_TRUE(s_framings.empty());
}

TEST_F(CharCreateStateTest, OnlyTheCurrentStepShowsItsLabel) {
    m_context->SetPvp(false);
    for (uint32_t i = 0; i < 6; ++i) {
        // Child 1 of a button is its label.
        EXPECT_EQ(FrameIsShown(FrameGetChild(FrameGetChild(m_bar, i), 1)), i == 0) << i;
        EXPECT_EQ(CtlTextTestDrawnStyle(FrameGetChild(FrameGetChild(m_bar, i), 1)), 7u) << "the label's style, " << i;
    }
    std::vector<float> widths = Widths();
    for (uint32_t i = 1; i < 6; ++i)
        EXPECT_EQ(widths[i], 32.0f) << i;
}

TEST_F(CharCreateStateTest, AClickJumpsToItsStepAndTheFramingFollows) {
    m_context->SetPvp(false);
    Click(3);
    EXPECT_EQ(m_context->State(), 3u);
    Click(5);
    Click(4);
    // Back at the first steps the whole character stays framed once the appearance was seen.
    Click(1);
    EXPECT_EQ(m_context->State(), 1u);
    ASSERT_FALSE(s_framings.empty());
    EXPECT_EQ(s_framings.front(), 0u);
    std::vector<uint32_t> distinct;
    // Repeats are folded, so the test checks the order of framings and not how often each is told.
    for (uint32_t framing : s_framings)
        if (distinct.empty() || distinct.back() != framing)
            distinct.push_back(framing);
    // Step 0 gives 0, step 3 gives 2, step 5 gives 3, step 4 gives 1, and step 1 gives 3 again.
    EXPECT_EQ(distinct, (std::vector<uint32_t>{0, 2, 3, 1, 3}));
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(FrameIsShown(FrameGetChild(FrameGetChild(m_bar, i), 1)), i == 1) << i;
}
