// How the edit control shows its text: sideways scrolling in steps of 80, the caret, the hint,
// the hit test, and the multi-line edit's lines, pages and scroll bar.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctledit_test.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctlscroll.h"

namespace {

const std::wstring EDIT_DRAW_DIGITS =
    L"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";

// The first box of `drawLayer` the edit asked for, or an empty one.
CtlEditTestBox EditDrawBox(const CtlEditTestDrawn& drawn, uint32_t drawLayer) {
    for (const CtlEditTestBox& box : drawn.boxes) {
        if (box.drawLayer == drawLayer)
            return box;
    }
    // Callers compare the draw layer with ~0u to tell that no such box was drawn.
    return {~0u, ~0u, {0, 0, 0, 0}};
}

// Ten short lines, "l0" to "l9".
std::wstring EditDrawLines() {
    // Each line but the last takes three characters with its newline, so line n starts at index
    // 3n; the cursor positions in the paging test follow from that.
    std::wstring text;
    for (int i = 0; i < 10; ++i)
        text += L"l" + std::to_wstring(i) + (i < 9 ? L"\n" : L"");
    return text;
}

// The width is chosen so that the cursor after 30 digits lies a known distance past the right
// edge, or inside it when negative.
TEST_F(CtlEditTest, ACursorPastTheRightEdgeScrollsByWholeStepsOf80) {
    const uint32_t cursor = 30;
    struct Case {
        float past;
        float offset;
    };
    // 10 and 80 take one step and 90 takes two; at -5 the cursor is still in view, so nothing
    // moves. The many digits after the cursor keep the end-of-text limit out of play.
    const Case cases[] = {{10, -80}, {80, -80}, {90, -160}, {-5, 0}};
    for (const Case& c : cases) {
        float width = FrameTestTextWidth(EDIT_DRAW_DIGITS.substr(0, cursor)) - c.past;
        uint32_t id = Edit(0, width);
        CtlEditSetText(id, EDIT_DRAW_DIGITS.c_str());
        CtlEditSetSelection(id, cursor, cursor);
        const CtlEditTestDrawn& drawn = Draw();
        ASSERT_EQ(drawn.textRects.size(), 1u);
        EXPECT_FLOAT_EQ(drawn.textRects[0].x1, c.offset) << c.past;
        EXPECT_EQ(drawn.texts[0], EDIT_DRAW_DIGITS);
        // Home scrolls back by as many steps.
        Press(id, KEY_HOME);
        // At -80 the text's start is 80 short of the left edge, exactly one step back.
        EXPECT_FLOAT_EQ(Draw().textRects[0].x1, 0) << c.past;
        FrameDestroy(id);
    }
}

TEST_F(CtlEditTest, ATextNarrowerThanTheEditStartsAtTheLeftOrBesideTheIndicator) {
    uint32_t id = Edit(0);
    CtlEditSetText(id, EDIT_DRAW_DIGITS.c_str());
    Draw();
    CtlEditSetText(id, L"ab");
    // A text that fits ignores the earlier offset and starts at the left again.
    EXPECT_FLOAT_EQ(Draw().textRects[0].x1, 0);
    uint32_t state[2] = {4, 1};
    IFrameSend(IFrameGet(id), 25, state, nullptr);
    const CtlEditTestDrawn& drawn = Draw();
    // The room is 1.2 times the font height of 16, or 19.2 units.
    EXPECT_FLOAT_EQ(drawn.textRects[0].x1, 1.2f * 16);
    CtlEditTestBox indicator = EditDrawBox(drawn, 12);
    EXPECT_EQ(indicator.contentLayer, 9u);
    EXPECT_FLOAT_EQ(indicator.rect.x2 - indicator.rect.x1, 16);
}

// On an empty text the caret would span -p to p, so Build shifts it by one pixel to 0 to 2p.
TEST_F(CtlEditTest, TheCaretAtTheLeftEdgeMovesOnePixelInside) {
    uint32_t id = Edit(0);
    const CtlEditTestDrawn& drawn = Draw();
    CtlEditTestBox caret = EditDrawBox(drawn, 1);
    float p = FrameGetPixelSize();
    EXPECT_EQ(caret.contentLayer, 7u);
    EXPECT_FLOAT_EQ(caret.rect.x1, 0);
    EXPECT_FLOAT_EQ(caret.rect.x2, 2 * p);
    EXPECT_FLOAT_EQ(caret.rect.y2, 20);
    // A selection hides the caret and shows its box on layer 8.
    CtlEditSetText(id, L"abcd");
    // The given indices run backwards, yet the box still goes from the lower one to the higher
    // one.
    CtlEditSetSelection(id, 3, 1);
    const CtlEditTestDrawn& selected = Draw();
    EXPECT_EQ(EditDrawBox(selected, 1).drawLayer, ~0u);
    CtlEditTestBox box = EditDrawBox(selected, 13);
    EXPECT_EQ(box.contentLayer, 8u);
    EXPECT_FLOAT_EQ(box.rect.x1, FrameTestTextWidth(L"a"));
    EXPECT_FLOAT_EQ(box.rect.x2, FrameTestTextWidth(L"abc"));
}

TEST_F(CtlEditTest, AnEmptyFocusedEditShowsItsWholeHintSelected) {
    uint32_t id = Edit(0);
    SetHint(id);
    const CtlEditTestDrawn& unfocused = Draw();
    EXPECT_EQ(unfocused.texts[0], L"Your name");
    // Without the focus, cursor and selection are both 0, so there is no box to draw.
    EXPECT_EQ(EditDrawBox(unfocused, 13).drawLayer, ~0u);
    FrameSetFocus(id);
    const CtlEditTestDrawn& drawn = Draw();
    CtlEditTestBox box = EditDrawBox(drawn, 13);
    EXPECT_FLOAT_EQ(box.rect.x1, 0);
    EXPECT_FLOAT_EQ(box.rect.x2, FrameTestTextWidth(L"Your name"));
    // Typing replaces the hint; a click on it puts the cursor at 0.
    Type(id, L"x");
    EXPECT_EQ(Draw().texts[0], L"x");
    Press(id, KEY_BACKSPACE);
    // The point lies to the right of the hint's start, so a plain hit test against the shown text
    // would give an index beyond the empty text.
    Click(id, Vec2{50, 10});
    EXPECT_EQ(Selection(id).cursorIndex, 0u);
}

TEST_F(CtlEditTest, APressPutsTheCursorAtTheNearestBoundaryAndADragSelects) {
    uint32_t id = Edit(0);
    CtlEditSetText(id, L"abcdef");
    FrameSetFocus(id);
    // The hit test uses the offset stored by the build, so the edit is drawn before the first
    // click.
    Draw();
    float ab = FrameTestTextWidth(L"ab");
    float abc = FrameTestTextWidth(L"abc");
    struct Case {
        float x;
        uint32_t cursor;
    };
    // Left of the text gives 0. At 0.4 of the way through "c" the left boundary is nearer, at 0.6
    // the right one. Both 199 and 250 lie past the last character and give 6.
    const Case cases[] = {{-3, 0}, {ab + 0.4f * (abc - ab), 2}, {ab + 0.6f * (abc - ab), 3}, {199, 6}, {250, 6}};
    for (const Case& c : cases) {
        Click(id, Vec2{c.x, 10});
        // A plain click leaves no selection and so no "[" in the marked text, which makes the
        // position of "|" the cursor index itself.
        EXPECT_EQ(Marked(id).find(L'|'), c.cursor) << c.x;
    }
    Click(id, Vec2{ab, 10});
    // The press left the anchor at 2; moving to the boundary after "abcd" takes only the cursor
    // along, to 4.
    FrameMsgMouse move = {0, 0, FrameTestTextWidth(L"abcd"), 10, 1, 1, 0};
    IFrameSend(IFrameGet(id), FRAME_MSG_MOUSE_MOVE, &move, nullptr);
    EXPECT_EQ(Marked(id), L"ab[cd|ef");
    // With a last argument of 1, the press selects the whole text instead of placing the cursor.
    Click(id, Vec2{ab, 10}, 0, 1);
    EXPECT_EQ(Marked(id), L"[abcdef|");
}

TEST_F(CtlEditTest, AMultiLineTextThatFitsGivesTheScrollBarItsLineCount) {
    uint32_t id = Edit(CTL_EDIT_STYLE_MULTILINE, 200, 100);
    uint32_t scroll = FrameGetChild(id, CTLEDIT_CHILD_SCROLL);
    ASSERT_TRUE(scroll);
    CtlEditSetText(id, L"a\nb\nc");
    Draw();
    EXPECT_EQ(CtlScrollGetPageSize(scroll), 3u);
    EXPECT_EQ(CtlScrollGetRange(scroll).min, 0);
    // All three lines fit, and the range still reaches 2, the index of the last line; the ten
    // lines of the next test end at 7 because only three of them fit.
    EXPECT_EQ(CtlScrollGetRange(scroll).max, 2);
}

TEST_F(CtlEditTest, AMultiLineEditMovesByLinesAndPagesTheNextPageIncluded) {
    // Three lines of 16 with two units between them fit.
    uint32_t id = Edit(CTL_EDIT_STYLE_MULTILINE, 200, 54);
    uint32_t scroll = FrameGetChild(id, CTLEDIT_CHILD_SCROLL);
    CtlEditSetText(id, EditDrawLines().c_str());
    FrameSetFocus(id);
    CtlEditSetSelection(id, 0, 0);
    EXPECT_EQ(Draw().texts[0], L"l0\nl1\nl2\n");
    // The highest first line is 10 - 3 = 7, which leaves the last three lines in view.
    EXPECT_EQ(CtlScrollGetRange(scroll).max, 7);
    struct Step {
        uint32_t key;
        const wchar_t* shown;
        uint32_t cursor;
    };
    const Step steps[] = {
        {KEY_PAGE_DOWN, L"l3\nl4\nl5\n", 9},  {KEY_PAGE_DOWN, L"l6\nl7\nl8\n", 18},
        {KEY_DOWN, L"l6\nl7\nl8\n", 21},      {KEY_DOWN, L"l6\nl7\nl8\n", 24},
        {KEY_DOWN, L"l7\nl8\nl9", 27},        {KEY_PAGE_UP, L"l4\nl5\nl6\n", 12},
        {KEY_UP, L"l3\nl4\nl5\n", 9},
    };
    for (const Step& step : steps) {
        Press(id, step.key);
        EXPECT_EQ(Draw().texts[0], step.shown) << step.key;
        EXPECT_EQ(Selection(id).cursorIndex, step.cursor) << step.key;
    }
    // The wheel and the scroll bar move the shown lines, not the cursor.
    FrameMsgMouse wheel = {uint32_t(-1), 0, 0, 0, 1, 0, 0};
    // One notch moves the view by one line here, from l3 to l4.
    IFrameSend(IFrameGet(id), FRAME_MSG_WHEEL, &wheel, nullptr);
    EXPECT_EQ(Draw().texts[0], L"l4\nl5\nl6\n");
    FrameNotify(scroll, CTLSCROLL_NOTIFY_POSITION, 1, nullptr);
    EXPECT_EQ(Draw().texts[0], L"l1\nl2\nl3\n");
    EXPECT_EQ(CtlScrollGetPosition(scroll), 1);
    // A position beyond the range stops at 7, the last full page.
    FrameNotify(scroll, CTLSCROLL_NOTIFY_POSITION, 99, nullptr);
    EXPECT_EQ(Draw().texts[0], L"l7\nl8\nl9");
    EXPECT_EQ(Selection(id).cursorIndex, 9u);
}

TEST_F(CtlEditTest, EnterInAMultiLineEditStartsANewLineAndTells) {
    uint32_t id = Edit(CTL_EDIT_STYLE_MULTILINE, 200, 100);
    Type(id, L"dbc");
    // Discards what was reported so far, so the check below covers Enter and the two typed
    // characters alone.
    Told();
    Press(id, KEY_ENTER);
    Type(id, L"de");
    EXPECT_EQ(Marked(id), L"dbc\nde|");
    EXPECT_EQ(Told(), "6 9 6 6 ");
    // Up keeps the x the cursor had when a key last moved it.
    Draw();
    // Left puts the cursor after the "d" of "de"; Up then looks for the same x in "dbc" and lands
    // after its "d". The builds in between refresh the stored lines that the line keys work from.
    Press(id, KEY_LEFT);
    Draw();
    Press(id, KEY_UP);
    Draw();
    EXPECT_EQ(Marked(id), L"d|bc\nde");
    Press(id, KEY_END);
    // End stops before the newline, not after it.
    EXPECT_EQ(Marked(id), L"dbc|\nde");
}

// Keys may arrive twice between two builds: the lines the last build stored no longer fit the text.
TEST_F(CtlEditTest, LineKeysAfterTheTextShrankSinceTheLastBuildStayWithinIt) {
    uint32_t id = Edit(CTL_EDIT_STYLE_MULTILINE, 200, 100);
    CtlEditSetText(id, L"abc\ndef\nghi");
    CtlEditSetSelection(id, 5, 5);
    Draw();
    // Selecting and deleting everything without a build in between leaves three stored lines,
    // starting at 0, 4 and 8, for a text that is now empty.
    Press(id, KEY_A, KEY_MOD_CTRL);
    Press(id, KEY_BACKSPACE);
    for (uint32_t key : {KEY_DOWN, KEY_END, KEY_HOME, KEY_UP, KEY_PAGE_DOWN}) {
        Press(id, key);
        EXPECT_EQ(Marked(id), L"|") << key;
    }
    // A last build checks that the edit can still be drawn after these keys.
    Draw();
}

TEST_F(CtlEditTest, TheCandidateWindowHangsBelowTheCursorUntilItOrTheFocusCloses) {
    uint32_t id = Edit(CTL_EDIT_STYLE_ENABLE_IME, 600);
    FrameSetFocus(id);
    CtlEditSetText(id, L"abc");
    CtlEditSetSelection(id, 2, 2);
    Draw();
    CtlImeCandList list = {0, 3, 1, -1, 0, 3, 3, 0, L"x\0y\0z\0"};
    // The first round closes the window by message 23; the second leaves it open so that losing
    // the focus has to close it.
    for (int round = 0; round < 2; ++round) {
        IFrameSend(IFrameGet(id), 24, &list, nullptr);
        uint32_t window = FrameGetChild(id, CTLEDIT_CHILD_CANDIDATES);
        ASSERT_TRUE(window);
        EXPECT_TRUE(FrameHasClass(window, CtlImeCandProc));
        Draw();
        Vec2 position = {0, 0};
        Vec2 size = {0, 0};
        FrameGetRects(window, &position, &size, nullptr, nullptr);
        // The edit is 600 wide, so the window fits at the cursor and is not pushed left to stay
        // inside.
        EXPECT_FLOAT_EQ(position.x, FrameTestTextWidth(L"ab"));
        // The anchor's y is 0 and the window hangs its own height below that, hence a negative
        // position.
        EXPECT_LT(position.y, 0);
        EXPECT_GT(size.y, 0);
        if (round == 0) {
            IFrameSend(IFrameGet(id), 23, nullptr, nullptr);
            EXPECT_FALSE(FrameGetChild(id, CTLEDIT_CHILD_CANDIDATES));
        }
    }
    // Empties the recorded commands, so the last check sees only those sent when the focus goes.
    ImeCommands();
    FrameSetFocus(0);
    EXPECT_FALSE(FrameGetChild(id, CTLEDIT_CHILD_CANDIDATES));
    EXPECT_EQ(ImeCommands(), "2 0 ");
}

}  // namespace
