/*
 * Runs the page in a real frame tree: a recording parent at 1024 x 768 holds it as child 2, as the
 * pre-game screen does. Notifications reach s_pvpNotes through the parent's proc and the page's
 * sounds reach s_pvpSounds through its test hook; SetUp empties both lists before the page exists.
 * Presses go to the child buttons, and picks are sent either as a key to the carousel or as the
 * carousel's own notification, so the tests see just what the parent would be told.
 */
#include "ui/uipvppvm.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/array.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grmodelint.h"
#include "engine/text/text.h"
#include "ui/uicardselect.h"

namespace {

struct PvpNote {
    uint32_t id;
    uintptr_t value;
};

std::vector<PvpNote> s_pvpNotes;
std::vector<uint32_t> s_pvpSounds;

// Keeps the notifications from FRAME_NOTIFY_EX upward and drops the lower ones. No notification
// goes on to the default proc; other messages do.
uint32_t PvpParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId >= FRAME_NOTIFY_EX)
            s_pvpNotes.push_back({note.notifyId, note.value});
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

void RecordPvpSound(uint32_t fileId) {
    s_pvpSounds.push_back(fileId);
}

// Swallows the carousel's own sounds, so that s_pvpSounds holds only what the page plays through
// its hook.
void NoCarouselSound(uint32_t) {}

const uint32_t PVP_CLICK_SOUND = 175328;
const uint32_t PVP_KEY_RIGHT = 30;

class UiPvpPvmTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_pvpNotes.clear();
        s_pvpSounds.clear();
        UiPvpPvmTestSetSound(RecordPvpSound);
        UiCardSelectTestSetSound(NoCarouselSound);
        // Both sound hooks are in place before a frame is created, so nothing reaches the sound
        // system even during creation.
        m_parent = FrameCreate(0, 0, 0, PvpParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{1024, 768});
        m_page = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 2, UiPvpPvmProc, nullptr, UI_PVP_PVM_NAME);
        IFrameLayoutPass();
    }
    void TearDown() override {
        // The frames go first, while the recorders are still installed; a null hook then restores
        // the real sounds.
        FrameDestroy(m_parent);
        UiCardSelectTestSetSound(nullptr);
        UiPvpPvmTestSetSound(nullptr);
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_page, code); }
    uint32_t Carousel() { return Child(UI_PVP_PVM_CHILD_CAROUSEL); }
    void Press(uint32_t code) { CtlBtnPress(Child(code)); }
    int32_t Selection() {
        // Starts at -2, which is no card index, so a message left unanswered cannot pass for card
        // 0.
        int32_t selection = -2;
        FrameSendMessage(Carousel(), UI_CARD_SELECT_MSG_GET_SELECTION, nullptr, &selection);
        return selection;
    }
    // The carousel's own notification of a click on `index`, after it selected the card.
    void CarouselPicks(uint32_t index, uint32_t doubleClick) {
        // The index travels in the pointer itself, not behind it. The selection is set before the
        // notification, in the order a real click has.
        FrameSendMessage(Carousel(), UI_CARD_SELECT_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(index)),
                         nullptr);
        // The notification's value is the address of this local, so it is valid only while
        // FrameNotify runs.
        UiCardSelectChoice choice = {doubleClick, index};
        FrameNotify(Carousel(), UI_CARD_SELECT_NOTIFY_SELECT, uintptr_t(&choice), nullptr);
    }
    size_t ClickSounds() {
        // Counts the click sound alone; other ids in the list do not disturb the count.
        size_t count = 0;
        for (uint32_t sound : s_pvpSounds)
            count += sound == PVP_CLICK_SOUND;
        return count;
    }

    uint32_t m_parent = 0;
    uint32_t m_page = 0;
};

TEST_F(UiPvpPvmTest, ShowsATitleTwoCardsAndBackAndNext) {
    TArray<wchar_t> coded;
    CtlTextGetCodedText(Child(UI_PVP_PVM_CHILD_TITLE), &coded);
    EXPECT_EQ(std::wstring(coded.Ptr()), TextEncode(379));
    EXPECT_TRUE(Child(UI_PVP_PVM_CHILD_BACK));
    EXPECT_TRUE(Child(UI_PVP_PVM_CHILD_NEXT));
    UiCardSelectTestCard card = {};
    EXPECT_TRUE(UiCardSelectTestGetCard(Carousel(), UI_PVP_PVM_CARD_ROLEPLAY, &card));
    EXPECT_TRUE(UiCardSelectTestGetCard(Carousel(), UI_PVP_PVM_CARD_PVP, &card));
    // Index 2 has to fail, which together with the two lines above proves exactly two cards.
    EXPECT_FALSE(UiCardSelectTestGetCard(Carousel(), 2, &card));
    EXPECT_EQ(Selection(), int32_t(UI_PVP_PVM_CARD_ROLEPLAY));
}

// Next without touching the carousel chooses the roleplay card, with one click sound.
TEST_F(UiPvpPvmTest, NextChoosesTheSelectedCard) {
    Press(UI_PVP_PVM_CHILD_NEXT);
    ASSERT_EQ(s_pvpNotes.size(), 1u);
    EXPECT_EQ(s_pvpNotes[0].id, UI_PVP_PVM_NOTIFY_CHOSEN);
    EXPECT_EQ(s_pvpNotes[0].value, UI_PVP_PVM_CARD_ROLEPLAY);
    EXPECT_EQ(ClickSounds(), 1u);

    // Emptied so that the second half counts its notifications from zero.
    s_pvpNotes.clear();
    FrameMsgKey key = {PVP_KEY_RIGHT, 0, 0};
    // The key is sent straight to the carousel, so the test does not depend on which frame has the
    // focus.
    IFrameSend(IFrameGet(Carousel()), FRAME_MSG_KEY_DOWN, &key, nullptr);
    ASSERT_EQ(Selection(), int32_t(UI_PVP_PVM_CARD_PVP));
    EXPECT_TRUE(s_pvpNotes.empty()) << "a single pick only selects";
    Press(UI_PVP_PVM_CHILD_NEXT);
    ASSERT_EQ(s_pvpNotes.size(), 1u);
    EXPECT_EQ(s_pvpNotes[0].value, UI_PVP_PVM_CARD_PVP);
}

// A double click chooses without Next; a single one does not.
TEST_F(UiPvpPvmTest, ADoubleClickChooses) {
    // The same card is picked twice: with doubleClick 0 the parent hears nothing, with 1 it gets
    // the chosen notification with value 1.
    CarouselPicks(UI_PVP_PVM_CARD_PVP, 0);
    EXPECT_TRUE(s_pvpNotes.empty());
    CarouselPicks(UI_PVP_PVM_CARD_PVP, 1);
    ASSERT_EQ(s_pvpNotes.size(), 1u);
    EXPECT_EQ(s_pvpNotes[0].id, UI_PVP_PVM_NOTIFY_CHOSEN);
    EXPECT_EQ(s_pvpNotes[0].value, UI_PVP_PVM_CARD_PVP);
    // The page adds no click sound of its own to a double click; only the button presses are
    // counted as clicks in these tests.
    EXPECT_EQ(ClickSounds(), 0u);
}

// Back tells the parent once and sounds once; the page is disabled at once, so the player cannot
// click a second time.
TEST_F(UiPvpPvmTest, BackDisablesThePage) {
    Press(UI_PVP_PVM_CHILD_BACK);
    ASSERT_EQ(s_pvpNotes.size(), 1u);
    EXPECT_EQ(s_pvpNotes[0].id, UI_PVP_PVM_NOTIFY_BACK);
    EXPECT_EQ(s_pvpNotes[0].value, 0u);
    EXPECT_EQ(ClickSounds(), 1u);
    EXPECT_FALSE(FrameIsEnabled(m_page));
}

// Shown again after character creation, the cards swing in anew; hiding leaves them be.
TEST_F(UiPvpPvmTest, ShowingAgainFadesTheCardsIn) {
    // Thirty render steps of 0.1 are three seconds of animation, enough for the fade to reach 1.
    // Only the carousel is stepped.
    auto settle = [this] {
        float step = 0.1f;
        for (int i = 0; i < 30; ++i)
            IFrameSend(IFrameGet(Carousel()), FRAME_MSG_RENDER, &step, nullptr);
    };
    UiCardSelectTestCard card = {};
    settle();
    FrameShow(m_page, false);
    settle();
    ASSERT_TRUE(UiCardSelectTestGetCard(Carousel(), UI_PVP_PVM_CARD_PVP, &card));
    // Still fully faded in after hiding and three more seconds, so the drop below 1 further down
    // can come only from showing the page again.
    ASSERT_EQ(card.fade, 1.0f);
    FrameShow(m_page, true);
    // Read before another render step, while the restarted fade is still short of 1.
    ASSERT_TRUE(UiCardSelectTestGetCard(Carousel(), UI_PVP_PVM_CARD_PVP, &card));
    EXPECT_LT(card.fade, 1.0f);
}

// The header art lies along the top 64 units of the page.
TEST_F(UiPvpPvmTest, TheHeaderIsAtTheTop) {
    IFrameContentPass(0);
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(m_page), 0, &models);
    ASSERT_EQ(models.Count(), 1u);
    uint32_t count = 0;
    const GrSphere* bounds = IGrModelGetCombinedBounds(IGrModelGet(models[0]), &count);
    ASSERT_TRUE(bounds && count);
    Vec2 size = {};
    FrameGetRects(m_page, nullptr, &size, nullptr, nullptr);
    // Up is y, so the top edge is the page's height. At 768 units a header 64 high has its centre
    // at 768 - 32 = 736, with one unit of tolerance.
    EXPECT_NEAR(bounds[0].y, size.y - 32, 1) << size.y;
}

}  // namespace
