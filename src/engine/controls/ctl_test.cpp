// The control framework: the Tab walk inside dialogs, focus on presses, enabling a dialog, the
// background request and the instance objects.
#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctl_test.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frcontent.h"
#include "testkit/death.h"

namespace {

// A child is tried before its parent, and a walk leaving a child's subtree does not try its parent.
TEST_F(CtlTest, TabWalksTheDialogsTabStopsSkippingHiddenDisabledAndPlainOnesChildrenFirst) {
    // The dialog holds a, plain, hidden, disabled, group and last in that order, and inner sits
    // inside group.
    uint32_t dialog = Dialog();
    uint32_t a = Control(dialog);
    uint32_t plain = Control(dialog, 0);
    uint32_t hidden = Control(dialog, CTL_STYLE_TABSTOP | FRAME_STYLE_HIDDEN);
    uint32_t disabled = Control(dialog, CTL_STYLE_TABSTOP | FRAME_STYLE_DISABLED);
    uint32_t group = Control(dialog);
    uint32_t inner = Control(group);
    uint32_t last = Control(dialog);
    (void)plain, (void)hidden, (void)disabled;
    FrameSetFocus(a);
    // From a the walk passes over three unsuitable siblings and reaches inner before its parent
    // group. Leaving the subtree it goes on to last, then wraps to a, so group itself never
    // appears.
    const std::vector<uint32_t> forwards = {inner, last, a, inner};
    for (uint32_t expected : forwards) {
        Key(KEY_TAB);
        EXPECT_EQ(FrameGetFocus(), expected);
    }
    // Modifier 4 reverses the walk. It starts at inner, where the first loop ended, steps back to
    // a and wraps round to last.
    const std::vector<uint32_t> backwards = {a, last, inner};
    for (uint32_t expected : backwards) {
        Key(KEY_TAB, 4);
        EXPECT_EQ(FrameGetFocus(), expected);
    }
    // With modifier 2 the key leaves the focus where it was.
    Key(KEY_TAB, 2);
    EXPECT_EQ(FrameGetFocus(), inner);
    // Group can still be focused directly. Its child counts as coming before it, so the next stop
    // is last and not inner.
    FrameSetFocus(group);
    Key(KEY_TAB);
    EXPECT_EQ(FrameGetFocus(), last);
}

TEST_F(CtlTest, TheOnlyTabStopKeepsTheFocusAndTabOutsideADialogDoesNothing) {
    uint32_t dialog = Dialog();
    uint32_t only = Control(dialog);
    // The sibling is no tab stop, so a walk in either direction can only come back to its start.
    Control(dialog, 0);
    FrameSetFocus(only);
    Key(KEY_TAB);
    EXPECT_EQ(FrameGetFocus(), only);
    Key(KEY_TAB, 4);
    EXPECT_EQ(FrameGetFocus(), only);

    uint32_t loose = Control(0);
    // A second tab stop beside the first gives Tab somewhere to go, so the unchanged focus shows
    // that the missing dialog is what stops it.
    Control(0);
    FrameSetFocus(loose);
    Key(KEY_TAB);
    EXPECT_EQ(FrameGetFocus(), loose);
}

TEST_F(CtlTest, APressOfButton0FocusesATabStopEvenOutsideADialog) {
    uint32_t tabStop = Control(0);
    uint32_t plain = Control(0, 0);
    // Each of the first two presses lacks one condition: the wrong button, then a control without
    // the tab stop style. They run first, while an unchanged focus still reads 0.
    Press(tabStop, 1);
    EXPECT_EQ(FrameGetFocus(), 0u);
    Press(plain, 0);
    EXPECT_EQ(FrameGetFocus(), 0u);
    Press(tabStop, 0);
    EXPECT_EQ(FrameGetFocus(), tabStop);
}

TEST_F(CtlTest, DisablingADialogSparesKeepEnabledSubtreesAndEnablingRestores) {
    uint32_t dialog = Dialog();
    uint32_t a = Control(dialog);
    uint32_t kept = Control(dialog, CTL_STYLE_KEEP_ENABLED);
    uint32_t keptChild = Control(kept);
    uint32_t group = Control(dialog, 0);
    uint32_t deep = Control(group);
    // Disabling reaches deep through group but halts at kept, which shields keptChild as well.
    FrameEnable(dialog, false);
    EXPECT_FALSE(FrameIsEnabled(a));
    EXPECT_FALSE(FrameIsEnabled(group));
    EXPECT_FALSE(FrameIsEnabled(deep));
    EXPECT_TRUE(FrameIsEnabled(kept));
    EXPECT_TRUE(FrameIsEnabled(keptChild));
    // A control disabled on its own account must stay so when the dialog is enabled again.
    FrameEnable(kept, false);
    FrameEnable(dialog, true);
    EXPECT_TRUE(FrameIsEnabled(a));
    EXPECT_TRUE(FrameIsEnabled(deep));
    EXPECT_FALSE(FrameIsEnabled(kept));
}

TEST_F(CtlTest, ActivatingOrFocusingADialogFocusesItsFirstTabStopUnlessItHoldsTheFocus) {
    uint32_t dialog = Dialog();
    // A plain child comes first, so the test can tell the first tab stop from the first child.
    Control(dialog, 0);
    uint32_t first = Control(dialog);
    uint32_t second = Control(dialog);
    IFrameSend(IFrameGet(dialog), FRAME_MSG_ACTIVATE, reinterpret_cast<void*>(1), nullptr);
    EXPECT_EQ(FrameGetFocus(), first);
    // With the focus already inside, a second activation or a press on the dialog must not pull it
    // back to first.
    FrameSetFocus(second);
    IFrameSend(IFrameGet(dialog), FRAME_MSG_ACTIVATE, reinterpret_cast<void*>(1), nullptr);
    EXPECT_EQ(FrameGetFocus(), second);
    Press(dialog, 2);
    EXPECT_EQ(FrameGetFocus(), second);

    // Focusing the dialog itself does redirect to first, even though second held the focus. A
    // dialog without tab stops ends with no focus at all.
    FrameSetFocus(dialog);
    EXPECT_EQ(FrameGetFocus(), first);
    uint32_t empty = Dialog();
    Control(empty, 0);
    FrameSetFocus(empty);
    EXPECT_EQ(FrameGetFocus(), 0u);
}

TEST_F(CtlTest, TheBackgroundRequestStopsAtTheControlAndOtherLayersAreDrawn) {
    CFrameTestDevice device;
    uint32_t control = Control(0);
    // The comparison frame has the same size but uses FrameBaseProc directly, so its layer 0
    // receives the background model that the control's lacks.
    uint32_t plain = FrameCreate(0, 0, 0, FrameBaseProc, nullptr, nullptr);
    FrameSetRect(plain, Vec2{0, 0}, Vec2{20, 20});
    // Returning false lets the message continue to the base class after the handler has drawn on
    // layer 2.
    On(control, FRAME_MSG_DRAWN, [](const FrameMsgHdr* hdr, void*, void*, uint32_t*) {
        FrameDraw(hdr->frameId, 1, 0, MathRect{0, 0, 10, 10}, 2, nullptr);
        return false;
    });
    IFrameLayoutPass();
    IFrameContentPass(0.016f);
    device.EndFrame();
    auto count = [](uint32_t id, uint32_t layer) {
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(id), layer, &models);
        return models.Count();
    };
    EXPECT_EQ(count(control, 0), 0u);
    EXPECT_EQ(count(plain, 0), 1u);
    EXPECT_EQ(count(control, 2), 1u);
}

// Counts constructions against destructions and records the create parameter, so the test can see
// the instance's lifetime from outside.
struct Counted : CtlInstance {
    static int s_live;
    static uintptr_t s_param;
    Counted() { ++s_live; }
    ~Counted() override { --s_live; }
    void OnCreate(void* param) override { s_param = uintptr_t(param); }
    // Uses both ways back to the sender: the frame id goes through the result pointer, and 7
    // becomes the return value of FrameSendMessage.
    bool OnMessage(const FrameMsgHdr* hdr, void*, void* result, uint32_t* answer) override {
        if (hdr->msgId != FRAME_MSG_EX)
            return false;
        *static_cast<uint32_t*>(result) = m_frameId;
        *answer = 7;
        return true;
    }
};
int Counted::s_live;
uintptr_t Counted::s_param;

TEST_F(CtlTest, AnInstanceLivesFromCreateToDestroyAndReceivesTheClassMessages) {
    uint32_t id = FrameCreate(0, 0, 0, CtlInstanceProc<Counted>, reinterpret_cast<void*>(42), nullptr);
    // The counter is static and starts at zero, so this holds only while no other Counted instance
    // is alive.
    EXPECT_EQ(Counted::s_live, 1);
    EXPECT_EQ(Counted::s_param, 42u);
    EXPECT_TRUE(FrameHasClass(id, CtlDefProc));
    uint32_t frameId = 0;
    EXPECT_EQ(FrameSendMessage(id, FRAME_MSG_EX, nullptr, &frameId), 7u);
    EXPECT_EQ(frameId, id);
    FrameDestroy(id);
    EXPECT_EQ(Counted::s_live, 0);
}

TEST_F(CtlTest, AWalkFromANullFrameIsAFatalAssertion) {
    // The expected text is the failed condition itself, so renaming that parameter breaks the
    // test.
    EXPECT_ASSERTION(CtlFocusNextTabStop(0, 0, CtlFocusIfTabStop, 0), "frameId");
}

}  // namespace
