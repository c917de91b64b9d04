/*
 * Exercises the appearance page and its pick lists in a live frame tree, with a creation context
 * whose outgoing requests do nothing. The fixture builds parent, context and page in that order,
 * and the tests then publish pointer and time messages, or send mouse and key messages straight to
 * a list or preview. Results are read back from the context, the frame rectangles, the opacities
 * and the drawn models. Layout, timers and content advance only when a test runs their pass, so
 * each check must follow the pass it depends on.
 */
#include "ui/game/charcreate/crappearance.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctltext_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/charcreate/crappearancepick.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/game/gmdoll.h"

namespace {

void LooksNoProfession(uint32_t, uint32_t) {}
void LooksNoDye(uint32_t, uint32_t) {}
// Handed over by address and left in place until TearDown resets it, so it has to outlive every
// context made by the fixture.
const CharCreateRequests s_looksQuiet = {LooksNoProfession, LooksNoDye};

// A property number for the context, not a child code. Hair colour happens to be 1 in both
// numberings, but hair style is child 0 with property 2.
const uint32_t HAIR_COLOR = 1;

class CharCreateAppearanceTest : public ::testing::Test {
protected:
    // The quiet requests go in before the context is made, and the context is set up before the
    // page receives it as create parameter.
    void SetUp() override {
        CharCreateTestSetRequests(&s_looksQuiet);
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        m_context = new CharCreateContext(m_parent);
        m_context->SetPvp(false);
        m_context->SetState(3);
        m_page = FrameCreate(m_parent, 0, 0, CharCreateAppearanceProc, m_context, L"Appearance");
        FrameSetRect(m_page, Vec2{0, 0}, Vec2{1024, 768});
    }
    // The frames go first because the page and its lists were given the context pointer; the
    // context may be deleted only after them.
    void TearDown() override {
        FrameDestroy(m_parent);
        delete m_context;
        CharCreateTestSetRequests(nullptr);
    }
    uint32_t List(uint32_t code) { return FrameGetChild(m_page, code); }
    // A list has other children too, such as its label and background, so preview codes start at
    // an offset.
    uint32_t Cell(uint32_t code, uint32_t index) {
        return FrameGetChild(List(code), CHAR_CREATE_PICK_FIRST_CELL + index);
    }
    uint32_t ShownCells(uint32_t code) {
        uint32_t shown = 0;
        for (uint32_t index = 0; index < CHAR_CREATE_PICK_CELLS; ++index)
            shown += FrameIsShown(Cell(code, index)) ? 1 : 0;
        return shown;
    }
    // The page hears this through its subscription to FRAME_MSG_POINTED, so no mouse position or
    // hit test is involved.
    void Point(uint32_t frameId) {
        FrameMsgPointed pointed = {frameId, 0};
        IFramePublish(FRAME_MSG_POINTED, &pointed, 0);
    }

    uint32_t m_parent = 0;
    CharCreateContext* m_context = nullptr;
    uint32_t m_page = 0;
};

}  // namespace

TEST(CharCreatePickMove, TheArrowsWrapWithinTheGrid) {
    // The grid is four wide. Down from 5 of 6 finds no value at 9 and wraps to 1 in the same
    // column; up from 2 stays at 2, as that column has a single value. Left and right run through
    // the whole list, so left from 0 gives 5. The last row holds a key code that moves nothing.
    const struct {
        uint32_t key, current, count, moved;
    } cases[] = {
        {CHAR_CREATE_KEY_DOWN, 5, 6, 1},  {CHAR_CREATE_KEY_DOWN, 0, 6, 4},  {CHAR_CREATE_KEY_UP, 1, 6, 5},
        {CHAR_CREATE_KEY_UP, 2, 6, 2},    {CHAR_CREATE_KEY_UP, 5, 6, 1},    {CHAR_CREATE_KEY_LEFT, 0, 6, 5},
        {CHAR_CREATE_KEY_RIGHT, 5, 6, 0}, {CHAR_CREATE_KEY_RIGHT, 2, 6, 3}, {CHAR_CREATE_KEY_UP, 3, 16, 15},
        // Without values, or from a value the list does not show, the keys do nothing.
        {CHAR_CREATE_KEY_RIGHT, 0, 0, 0}, {CHAR_CREATE_KEY_DOWN, 20, 16, 20}, {27, 1, 6, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharCreatePickMove(c.key, c.current, c.count), c.moved) << c.key << " " << c.current << " " << c.count;
}

TEST_F(CharCreateAppearanceTest, TheListPointedAtOpensAndTheOthersClose) {
    uint32_t count = m_context->PropertyCount(HAIR_COLOR);
    // Preview 2 is clicked below, so at least three values are needed.
    ASSERT_GT(count, 2u);
    // A list shows no more values than it has cells, and the arrows wrap within the same limit.
    uint32_t shown = count < CHAR_CREATE_PICK_CELLS ? count : CHAR_CREATE_PICK_CELLS;
    EXPECT_EQ(ShownCells(CHAR_CREATE_APPEARANCE_HAIR_COLOR), 0u);
    Point(List(CHAR_CREATE_APPEARANCE_HAIR_COLOR));
    EXPECT_EQ(ShownCells(CHAR_CREATE_APPEARANCE_HAIR_COLOR), shown);
    EXPECT_EQ(FrameGetFocus(), List(CHAR_CREATE_APPEARANCE_HAIR_COLOR));
    Vec2 size = {};
    FrameMeasure(&size, List(CHAR_CREATE_APPEARANCE_HAIR_COLOR), Vec2{0, 0});
    EXPECT_EQ(size.x, 308);
    // The division rounds up to whole rows of 73: 6 previews take (6 + 3) / 4 = 2 rows and a
    // height of 173, 16 take 4 rows and 319. The width is four columns of 73 plus 8 on either
    // side.
    EXPECT_EQ(size.y, float((shown + 3) / 4 * 73 + 27));
    // A click on a preview picks its value; the arrows move from there while the list is open.
    FrameMsgMouse mouse = {};
    IFrameSend(IFrameGet(Cell(CHAR_CREATE_APPEARANCE_HAIR_COLOR, 2)), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    EXPECT_EQ(m_context->PropertyIndex(HAIR_COLOR), 2u);
    FrameMsgKey key = {CHAR_CREATE_KEY_RIGHT, 0, 0};
    IFrameSend(IFrameGet(List(CHAR_CREATE_APPEARANCE_HAIR_COLOR)), FRAME_MSG_KEY_DOWN, &key, nullptr);
    // The result depends on the count: with three previews shown the step right from 2 wraps to 0,
    // with more it reaches 3.
    EXPECT_EQ(m_context->PropertyIndex(HAIR_COLOR), CharCreatePickMove(CHAR_CREATE_KEY_RIGHT, 2, shown));
    // Another list opens: this one's keys do nothing.
    Point(List(CHAR_CREATE_APPEARANCE_SKIN));
    uint32_t before = m_context->PropertyIndex(HAIR_COLOR);
    IFrameSend(IFrameGet(List(CHAR_CREATE_APPEARANCE_HAIR_COLOR)), FRAME_MSG_KEY_DOWN, &key, nullptr);
    EXPECT_EQ(m_context->PropertyIndex(HAIR_COLOR), before);
}

TEST_F(CharCreateAppearanceTest, TheColumnsHangFromTheTop) {
    // Creating the page only marks the layout as due; the rectangles are valid after this pass.
    IFrameLayoutPass();
    Vec2 style = {}, styleSize = {}, color = {}, colorSize = {}, skin = {}, skinSize = {}, face = {}, faceSize = {};
    FrameGetRects(List(CHAR_CREATE_APPEARANCE_HAIR_STYLE), &style, &styleSize, nullptr, nullptr);
    FrameGetRects(List(CHAR_CREATE_APPEARANCE_HAIR_COLOR), &color, &colorSize, nullptr, nullptr);
    FrameGetRects(List(CHAR_CREATE_APPEARANCE_FACE), &face, &faceSize, nullptr, nullptr);
    FrameGetRects(List(CHAR_CREATE_APPEARANCE_SKIN), &skin, &skinSize, nullptr, nullptr);
    EXPECT_EQ(style.x, 20);
    // A frame's y is its lower edge, so y plus height is the top edge, which the page keeps 36
    // below its own top.
    EXPECT_EQ(style.y + styleSize.y, 768 - 36);
    EXPECT_EQ(color.y + colorSize.y, style.y - 40);
    EXPECT_EQ(face.x, 1024 - faceSize.x - 20);
    // Both lists of the right column share the x worked out from the face list's width.
    EXPECT_EQ(skin.x, face.x);
    EXPECT_EQ(skin.y + skinSize.y, face.y - 40);
}

// Filled by HeadOpacityProc in the order heard, so the last entry is the head's current opacity.
// Being shared by the whole file, it is cleared before use.
std::vector<float> s_headOpacities;

// Hears the opacity a preview gives its head.
uint32_t HeadOpacityProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == DOLL_MSG_SET_OPACITY)
        s_headOpacities.push_back(*static_cast<const float*>(data));
    return FrameDefProc(hdr, data, result);
}

// An opening list fades its previews in over half a second, heads and frames alike; closed
// midway, a preview fades out from where it stands instead of first jumping back to full.
TEST_F(CharCreateAppearanceTest, PreviewsAndTheirHeadsFadeFromWhereTheyStand) {
    const uint32_t cell = Cell(CHAR_CREATE_APPEARANCE_HAIR_COLOR, 0);
    // The listener must be on the preview before the list opens, or the first opacities would be
    // missed.
    FramePushClass(cell, HeadOpacityProc, 0);
    s_headOpacities.clear();
    Point(List(CHAR_CREATE_APPEARANCE_HAIR_COLOR));
    // Each time is a further step, not a total. The full fade takes 0.5 seconds, so 0.25 seconds
    // reach 0.25 / 0.5 = 0.5.
    const struct {
        const char* step;
        float seconds;
        float opacity;
    } opening[] = {{"opened", 0, 0}, {"a quarter second in", 0.25f, 0.5f}};
    for (const auto& step : opening) {
        IFrameTimersTick(step.seconds);
        EXPECT_NEAR(FrameGetOpacity(cell), step.opacity, 0.01f) << step.step;
    }
    ASSERT_FALSE(s_headOpacities.empty());
    EXPECT_NEAR(s_headOpacities.back(), 0.5f, 0.01f) << "the head fades with its frame";
    Point(List(CHAR_CREATE_APPEARANCE_SKIN));
    // The same speed runs downward from 0.5: an eighth of a second takes off 0.25 and leaves 0.25.
    // The next quarter second could take off 0.5, but the fade stops at 0 and stays there.
    const struct {
        const char* step;
        float seconds;
        float opacity;
    } closing[] = {{"closed midway", 0, 0.5f},
                   {"an eighth second on", 0.125f, 0.25f},
                   {"at the end", 0.25f, 0},
                   {"after it", 0.25f, 0}};
    for (const auto& step : closing) {
        IFrameTimersTick(step.seconds);
        EXPECT_NEAR(FrameGetOpacity(cell), step.opacity, 0.01f) << step.step;
        EXPECT_NEAR(s_headOpacities.back(), FrameGetOpacity(cell), 0.01f) << step.step;
    }
}

TEST_F(CharCreateAppearanceTest, APointedOrSelectedPreviewGrowsInPlace) {
    Point(List(CHAR_CREATE_APPEARANCE_HAIR_COLOR));
    // Selecting preview 0 explicitly leaves preview 1 unselected, so the size of preview 1 depends
    // on the pointer alone.
    m_context->SetPropertyIndex(HAIR_COLOR, 0);
    IFrameLayoutPass();
    uint32_t cell = Cell(CHAR_CREATE_APPEARANCE_HAIR_COLOR, 1), selected = Cell(CHAR_CREATE_APPEARANCE_HAIR_COLOR, 0);
    // Plays 60 steps of 0.02 seconds, 1.2 seconds in all, to let the growth finish. The layout
    // pass then brings the rectangles up to date.
    auto settle = [] {
        for (uint32_t i = 0; i < 60; ++i) {
            FrameMsgTime time = {0.02f, 0.02f};
            IFramePublish(FRAME_MSG_TIME, &time, 0);
        }
        IFrameLayoutPass();
    };
    auto rect = [](uint32_t frameId) {
        Vec2 position = {}, size = {};
        FrameGetRects(frameId, &position, &size, nullptr, nullptr);
        return std::vector<float>{position.x, size.x};
    };
    settle();
    // Cell 1 rests at its grid place; the selected cell 0 has grown around its own.
    EXPECT_NEAR(rect(cell)[0], 73 + 8, 0.01f);
    EXPECT_NEAR(rect(cell)[1], 68, 0.01f);
    // Growth is 15 percent about the centre: 68 becomes 78.2, and half of the added 10.2 moves the
    // left edge back by 5.1.
    EXPECT_NEAR(rect(selected)[0], 8 - 5.1f, 0.01f);
    EXPECT_NEAR(rect(selected)[1], 78.2f, 0.01f);
    uint32_t entered = 1;
    // The data pointer itself carries the flag: non-null when the pointer enters, null when it
    // leaves.
    IFrameSend(IFrameGet(cell), FRAME_MSG_MOUSE_OVER, reinterpret_cast<void*>(uintptr_t(entered)), nullptr);
    settle();
    EXPECT_NEAR(rect(cell)[0], 73 + 8 - 5.1f, 0.01f);
    EXPECT_NEAR(rect(cell)[1], 78.2f, 0.01f);
    IFrameSend(IFrameGet(cell), FRAME_MSG_MOUSE_OVER, nullptr, nullptr);
    settle();
    EXPECT_NEAR(rect(cell)[1], 68, 0.01f);
}

namespace {

// Counts the models a frame contributes to one drawing layer, which shows whether it draws there
// at all.
uint32_t LooksLayerModels(uint32_t frameId, uint32_t layer) {
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(frameId), layer, &models);
    return models.Count();
}

}  // namespace

TEST_F(CharCreateAppearanceTest, TheListsDrawTheirArt) {
    Point(List(CHAR_CREATE_APPEARANCE_HAIR_COLOR));
    uint32_t list = List(CHAR_CREATE_APPEARANCE_HAIR_COLOR);
    // The form places the label; here it is placed by hand. The previews have faded in.
    FrameSetRect(FrameGetChild(list, CHAR_CREATE_PICK_LABEL), Vec2{10, 10}, Vec2{100, 20});
    // Half a second is the whole fade, so the previews are fully opaque when the content is built.
    IFrameTimersTick(0.5f);
    IFrameLayoutPass();
    IFrameContentPass(0);
    uint32_t background = FrameGetChild(list, CHAR_CREATE_PICK_BACKGROUND);
    EXPECT_EQ(IFrameNonClientMargins(IFrameGet(background)).x1, 13);
    EXPECT_EQ(IFrameNonClientMargins(IFrameGet(background)).y2, 13);
    for (uint32_t child : {background, FrameGetChild(list, CHAR_CREATE_PICK_LABEL), Cell(CHAR_CREATE_APPEARANCE_HAIR_COLOR, 0)})
        EXPECT_EQ(LooksLayerModels(child, 0), 1u) << FrameGetChildCode(child);
    EXPECT_EQ(CtlTextTestDrawnStyle(FrameGetChild(list, CHAR_CREATE_PICK_LABEL)), CHAR_CREATE_LABEL_TEXT_STYLE);
}
