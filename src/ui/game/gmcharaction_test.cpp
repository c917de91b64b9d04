// The character action menu: one entry per offered action in action order, the choice told to the
// parent with the menu gone, a second press closing the menu, and a button that offers nothing.
#include "ui/game/gmcharaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/frame/frinput.h"
#include "ui/game/gmhudtext_test.h"

namespace {

// Drives the action button with hand-made mouse messages and reads the outcome from two places,
// the menu's child frames and the s_chosen vector. Each test creates a button under a parent whose
// procedure appends the value of a chosen-action notification to that vector, then presses, drags
// or releases and checks which entries exist, whether the menu is still open and what was
// recorded. The vector is shared by the whole file, so SetUp empties it before each test. Tests
// that need the menu's geometry lay it out first, because the entries get their size only once
// their texts are decoded.
std::vector<uintptr_t> s_chosen;

uint32_t ParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == CHAR_ACTION_NOTIFY_CHOSEN)
            s_chosen.push_back(note.value);
    }
    // A recorded notification still goes on to the default procedure, so recording changes nothing
    // else about the parent.
    return FrameDefProc(hdr, data, result);
}

class GmCharActionTest : public GmHudTextTest {
protected:
    void SetUp() override {
        GmHudTextTest::SetUp();
        // The six string ids skip 444, so they are not one contiguous run.
        WriteStrings(LANGUAGE_ENGLISH, {{439, L"Whisper %str1%"}, {440, L"Invite %str1%"}, {441, L"Visit %str1%"},
                                        {442, L"Trade with %str1%"}, {443, L"Befriend %str1%"}, {445, L"Ignore %str1%"}});
        s_chosen.clear();
        m_parent = FrameCreate(0, 0, 0, ParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{300, 300});
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        GmHudTextTest::TearDown();
    }

    uint32_t Button(uint32_t mask) {
        // The name has 29 characters, more than the CHAR_ACTION_NAME_CHARS (20) the button keeps.
        GmCharActionCreate create = {mask, L"Aster Vellin of the Long Road"};
        uint32_t button = FrameCreate(m_parent, 0, 1, GmCharActionProc, &create, nullptr);
        FrameSetRect(button, Vec2{100, 100}, Vec2{60, 20});
        IFrameLayoutPass();
        return button;
    }
    static void Press(uint32_t button, uint32_t mouseButton = 0) {
        // The point 5,5 lies inside the 60 by 20 button and is where a later drag is measured
        // from.
        FrameMsgMouse mouse = {mouseButton, 0, 5, 5, 1, 1, 0};
        IFrameSend(IFrameGet(button), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    }
    // Lays the menu out once its entries' texts are decoded (a few seconds at most); answers its place.
    static void LayOutMenu(uint32_t button, Vec2* place, Vec2* size) {
        // After 4000 rounds the loop gives up silently with the last size read, so callers have to
        // check that size.y is above zero.
        for (int i = 0; i < 4000; ++i) {
            TextUpdate(32);
            IFrameLayoutPass();
            FrameGetRects(Menu(button), place, size, nullptr, nullptr);
            if (size->y > 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static uint32_t Menu(uint32_t button) { return FrameGetChild(button, CHAR_ACTION_CHILD_MENU); }
    static std::vector<uint32_t> Entries(uint32_t button) {
        std::vector<uint32_t> codes;
        // The walk follows the sibling links until 0, so comparing the result checks the entries'
        // order as well as their presence.
        for (uint32_t child = FrameGetRelative(Menu(button), FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(Menu(button), FRAME_REL_NEXT_SIBLING, child))
            codes.push_back(FrameGetChildCode(child));
        return codes;
    }

    uint32_t m_parent = 0;
};

}  // namespace

TEST_F(GmCharActionTest, TheMenuOffersTheMaskedActionsInOrderAndTellsTheChoiceWithTheMenuGone) {
    // Bits beyond the six actions are no action.
    uint32_t button = Button(0x40 | 0x20 | 0x4 | 0x1);
    EXPECT_FALSE(FrameTestStyles(button, CHAR_ACTION_STYLE_EMPTY));
    EXPECT_EQ(CHAR_ACTION_STYLE, FrameTestStyles(button, CHAR_ACTION_STYLE));
    Press(button, 1);
    EXPECT_FALSE(Menu(button));
    Press(button);
    ASSERT_TRUE(Menu(button));
    // The mask 0x65 sets bits 0, 2, 5 and 6; bit 6 is not below CHAR_ACTIONS, which leaves three
    // entries.
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 5}), Entries(button));
    // It hangs below the button, at the size its entries need.
    Vec2 place = {}, size = {};
    LayOutMenu(button, &place, &size);
    // Place is relative to the button with y growing upwards, so the menu spans from -size.y up to
    // 0, the button's lower edge.
    EXPECT_FLOAT_EQ(-size.y, place.y);
    EXPECT_LT(0.0f, size.x);
    EXPECT_LT(0.0f, size.y);
    FrameMsgMouse release = {0, 0, 2, 2, 1, 0, 0};
    IFrameSend(IFrameGet(FrameGetChild(Menu(button), 5)), FRAME_MSG_MOUSE_UP, &release, nullptr);
    EXPECT_FALSE(Menu(button));
    EXPECT_EQ((std::vector<uintptr_t>{5}), s_chosen);
}

TEST_F(GmCharActionTest, ASecondPressClosesTheMenuWithoutAChoice) {
    uint32_t button = Button(0x2);
    Press(button);
    ASSERT_TRUE(Menu(button));
    Press(button);
    EXPECT_FALSE(Menu(button));
    EXPECT_TRUE(s_chosen.empty());
}

TEST_F(GmCharActionTest, AButtonThatOffersNothingIsDrawnEmptyAndOpensNothing) {
    // Bit 6 alone names no action, so a mask that isn't zero still offers nothing.
    uint32_t button = Button(0x40);
    EXPECT_TRUE(FrameTestStyles(button, CHAR_ACTION_STYLE_EMPTY));
    Press(button);
    EXPECT_FALSE(Menu(button));
}

TEST_F(GmCharActionTest, DraggingFromThePressLightsTheEntryUnderTheMouseAndReleasingChoosesIt) {
    uint32_t button = Button(0x8 | 0x2);
    Press(button);
    Vec2 place = {}, size = {};
    LayOutMenu(button, &place, &size);
    ASSERT_LT(0.0f, size.y);
    Vec2 entryPlace = {}, entrySize = {};
    FrameGetRects(FrameGetChild(Menu(button), 3), &entryPlace, &entrySize, nullptr, nullptr);
    MathRect margins = FrameGetNonClientMargins(Menu(button));
    // The mouse position has to be in the button's coordinates: the menu's place, plus its
    // margins, plus the entry's place inside them, plus half the entry's size to hit its middle.
    const float overX = place.x + margins.x1 + entryPlace.x + entrySize.x / 2;
    const float overY = place.y + margins.y1 + entryPlace.y + entrySize.y / 2;
    // Three units from the press is no drag yet.
    FrameMsgMouse shaky = {0, 0, 5, 2, 1, 1, 0};
    IFrameSend(IFrameGet(button), FRAME_MSG_MOUSE_MOVE, &shaky, nullptr);
    FrameMsgMouse release = {0, 0, overX, overY, 1, 0, 0};
    // This release already lies over entry 3, yet it chooses nothing and leaves the menu open,
    // because no drag came before it.
    IFrameSend(IFrameGet(button), FRAME_MSG_MOUSE_UP, &release, nullptr);
    EXPECT_TRUE(s_chosen.empty());
    ASSERT_TRUE(Menu(button));
    FrameMsgMouse drag = {0, 0, overX, overY, 1, 1, 0};
    IFrameSend(IFrameGet(button), FRAME_MSG_MOUSE_MOVE, &drag, nullptr);
    // An entry's user data is 1 while it is lit and 0 otherwise.
    EXPECT_EQ(1u, FrameGetUserData(FrameGetChild(Menu(button), 3)));
    EXPECT_EQ(0u, FrameGetUserData(FrameGetChild(Menu(button), 1)));
    IFrameSend(IFrameGet(button), FRAME_MSG_MOUSE_UP, &release, nullptr);
    EXPECT_EQ((std::vector<uintptr_t>{3}), s_chosen);
    EXPECT_FALSE(Menu(button));
}
