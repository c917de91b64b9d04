// Animation playback on a character view: entering an animation sets its state masks and clears
// the current one's; without a model a sequence runs a second at normal speed.
#include <gtest/gtest.h>

#include <limits>

#include "agentview/avapi.h"
#include "agentview/avcharview.h"
#include "agentview/avview_test.h"

namespace {

class AvCharPlayTest : public AvTest {
protected:
    static CCharView* AddPlayChar(AgentId agent) {
        CreateArgs args;
        args.agent = agent;
        args.x = 50;
        args.y = 50;
        Create(args);
        AvCharCreate(agent, 0);
        return AvCharFind(agent);
    }
};

}  // namespace

TEST_F(AvCharPlayTest, EnteringAnimationsKeepsTheirStateMasks) {
    CCharView* view = AddPlayChar(3);
    ASSERT_NE(nullptr, view);
    struct Step {
        uint32_t animation;
        uint32_t stateBits;  // of 0x1, 0x2, 0x8, 0x20, 0x400
    } steps[] = {{17, 0x8}, {35, 0x20}, {3, 0x20}, {12, 0x2}, {36, 0x1}, {7, 0x0}, {62, 0x400}, {0, 0x0}};
    for (const Step& step : steps) {
        view->PlayAnim(step.animation);
        EXPECT_EQ(step.animation, view->m_animation);
        EXPECT_EQ(step.stateBits, view->m_animState & 0x42B) << step.animation;
        EXPECT_EQ(1.0f, view->m_animScale);
        EXPECT_EQ(-1, view->m_seqIndex);
        EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_NEW_SEQUENCE);
    }
    view->StartSequence(CHAR_ANIM_KEY_NONE, -1, 0.0f);
    EXPECT_EQ(1.0f, view->m_animScale);
    EXPECT_EQ(1.0f, view->m_seqLength);
}
