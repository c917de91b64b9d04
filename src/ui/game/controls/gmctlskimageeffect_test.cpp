/*
 * Tests the highlight effects without the skill image around them. An effect is made as a child
 * filling a 64 by 64 parent and is judged by the models it puts into layer 0, by its measured size
 * or by whether its frame still exists. Time moves only by hand: content passes are given their
 * seconds and timer messages are sent directly.
 */
#include "ui/game/controls/gmctlskimageeffect.h"

#include <gtest/gtest.h>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grmodelint.h"

namespace {

// The number row and the number pad share the digits; 0 comes last on the label sheet.
TEST(GmCtlSkImageEffect, KeyGlyphs) {
    const uint32_t NONE = GM_CTL_SK_IMAGE_KEY_NO_GLYPH;
    // Both ends of each key range are covered, along with neighbours just outside: 31, 44, 58 and
    // 105.
    const struct {
        uint32_t key, glyph;
    } cases[] = {{49, 0},  {57, 8},  {96, 0},  {104, 8},   {48, 9},   {95, 9},   {32, 10},
                 {43, 21}, {44, NONE}, {31, NONE}, {58, NONE}, {105, NONE}, {117, NONE}};
    for (const auto& c : cases)
        EXPECT_EQ(GmCtlSkImageKeyGlyph(c.key), c.glyph) << c.key;
}

class GmCtlSkImageEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{64, 64});
    }
    void TearDown() override { FrameDestroy(m_parent); }
    // param becomes the create parameter's value itself, as the placeholder expects of its file
    // id.
    uint32_t Effect(FrameProc proc, uintptr_t param = 0) {
        uint32_t effect = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 6, proc, reinterpret_cast<void*>(param), nullptr);
        IFrameLayoutPass();
        return effect;
    }
    // A pass of 0 seconds brings the content up to date without advancing fades; the models of
    // layer 0 are then counted.
    static uint32_t Models(uint32_t frame) {
        IFrameContentPass(0);
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(frame), 0, &models);
        return models.Count();
    }

    uint32_t m_parent = 0;
};

TEST_F(GmCtlSkImageEffectTest, KeyLabelDrawsOnlyKeysWithAGlyphAndStaysSmall) {
    uint32_t label = Effect(GmCtlSkImageKeyProc);
    EXPECT_EQ(Models(label), 0u);
    FrameSendMessage(label, GM_CTL_SK_IMAGE_KEY_MSG_SET, reinterpret_cast<void*>(49), nullptr);
    EXPECT_EQ(Models(label), 1u);
    FrameSendMessage(label, GM_CTL_SK_IMAGE_KEY_MSG_SET, reinterpret_cast<void*>(44), nullptr);
    EXPECT_EQ(Models(label), 0u);
    Vec2 size = {0, 0};
    FrameMeasure(&size, label, Vec2{100, 100});
    EXPECT_EQ(size.x, 24);
    EXPECT_EQ(size.y, 24);
    FrameMeasure(&size, label, Vec2{20, 100});
    EXPECT_EQ(size.x, 20);
}

// The placeholder looks for its file at each tick of its timer and fades away at the first tick
// after the file arrived.
TEST_F(GmCtlSkImageEffectTest, PlaceholderFadesAtTheFirstPollAfterItsFileArrived) {
    const uint32_t ICON = 880011;
    uint32_t placeholder = Effect(GmCtlSkImagePendingProc, ICON);
    EXPECT_EQ(Models(placeholder), 1u);
    // Code 0 is the placeholder's own timer; with another code it would not look for its file.
    FrameMsgTimer tick = {0, GM_CTL_SK_IMAGE_PENDING_POLL_SECONDS};
    IFrameSend(IFrameGet(placeholder), FRAME_MSG_TIMER, &tick, nullptr);
    // Two seconds outlast the 1.5 s fade, so a frame that is still valid has not begun fading.
    IFrameContentPass(2);
    ASSERT_TRUE(FrameIsValid(placeholder));
    HFile file = FileOpenId(ICON, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, "icon", 4);
    HandleClose(file);
    // The file is there now, but no tick has come, so the placeholder must still stand.
    IFrameContentPass(2);
    ASSERT_TRUE(FrameIsValid(placeholder));
    IFrameSend(IFrameGet(placeholder), FRAME_MSG_TIMER, &tick, nullptr);
    // 1 s of the 1.5 s fade leaves the frame alive; the next 0.6 s carry it past the end.
    IFrameContentPass(1);
    EXPECT_TRUE(FrameIsValid(placeholder));
    IFrameContentPass(0.6f);
    IFrameContentPass(0);
    EXPECT_FALSE(FrameIsValid(placeholder));
}

TEST_F(GmCtlSkImageEffectTest, UnusableCoverIsHalfTransparent) {
    uint32_t cover = Effect(GmCtlSkImageUnusableProc);
    ASSERT_EQ(Models(cover), 1u);
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(cover), 0, &models);
    // The tint is read from the model, since a count of models would not show it.
    EXPECT_EQ(IGrModelGet(models[0])->m_submodel[0].color, 0x80FFFFFFu);
}

}  // namespace
