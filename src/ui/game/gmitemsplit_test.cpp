// The item split dialog: what typing, the spinner and the buttons make of the count, what its
// parent hears, and the stack changing or leaving under it.
#include "ui/game/gmitemsplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmitem_test.h"

namespace {

const uint32_t SPLIT_ITEM = 12;
const uint32_t SPLIT_STACK = 250;

std::vector<GmItemSplitChosen> s_splitChosen;

uint32_t SplitParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == GM_ITEM_SPLIT_NOTIFY_CHOSEN)
            s_splitChosen.push_back(*reinterpret_cast<const GmItemSplitChosen*>(note.value));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class GmItemSplitTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        s_splitChosen.clear();
        GmItemTestAdd(SPLIT_ITEM, 2, SPLIT_STACK);
        m_parent = FrameCreate(0, 0, 0, SplitParentProc, nullptr, nullptr);
        const GmItemSplitCreate create = {SPLIT_ITEM, TextEncode(1097), TextEncode(1098)};
        m_dialog = FrameCreate(m_parent, 0, 2, GmItemSplitProc, const_cast<GmItemSplitCreate*>(&create), nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        GmItemWindowTest::TearDown();
    }

    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    // Types `text` over the edit's text, as the edit reports a change.
    void Type(const wchar_t* text) {
        CtlEditSetText(Child(GM_ITEM_SPLIT_CHILD_EDIT), text);
        FrameNotify(Child(GM_ITEM_SPLIT_CHILD_EDIT), CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    void Click(uint32_t code) { FrameNotify(Child(code), 6, 0, nullptr); }
    std::wstring Shown() const {
        wchar_t text[16] = L"";
        CtlEditGetText(Child(GM_ITEM_SPLIT_CHILD_EDIT), text, 16);
        return text;
    }
    // The count the dialog holds, as OK tells its parent.
    uint32_t Chosen() {
        Click(GM_ITEM_SPLIT_CHILD_OK);
        EXPECT_EQ(s_splitChosen.size(), 1u);
        return s_splitChosen.empty() ? 0 : s_splitChosen.back().count;
    }

    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

}  // namespace

TEST_F(GmItemSplitTest, TypedCountsWithinTheStackAreTakenAndOthersKeepTheCount) {
    const struct {
        const wchar_t* typed;
        uint32_t count;
        const wchar_t* shown;
    } cases[] = {
        {L"40", 40, L"40"},
        {L"500", 1, L"1"},
        {L"250", 250, L"250"},
        {L"251", 1, L"1"},
        // Leading zeros are decimal: players type them, and "010" means ten.
        {L"010", 10, L"10"},
        {L"0", 0, L""},
        {L"", 1, L"1"},
        {L"4294967296", 1, L"1"},
    };
    for (const auto& c : cases) {
        Type(L"1");
        Type(c.typed);
        EXPECT_EQ(Shown(), c.shown) << c.typed;
        EXPECT_EQ(FrameIsEnabled(Child(GM_ITEM_SPLIT_CHILD_OK)), c.count != 0) << c.typed;
    }
    Type(L"500");
    EXPECT_EQ(Chosen(), 1u);
}

TEST_F(GmItemSplitTest, TheSpinnerStaysWithinOneAndTheStack) {
    FrameNotify(Child(GM_ITEM_SPLIT_CHILD_SPINNER), CTLSCROLL_NOTIFY_STEP_FORWARD, 0, nullptr);
    EXPECT_EQ(Shown(), L"1");
    FrameNotify(Child(GM_ITEM_SPLIT_CHILD_SPINNER), CTLSCROLL_NOTIFY_STEP_BACK, 0, nullptr);
    EXPECT_EQ(Shown(), L"2");
    Click(GM_ITEM_SPLIT_CHILD_MAX);
    FrameNotify(Child(GM_ITEM_SPLIT_CHILD_SPINNER), CTLSCROLL_NOTIFY_STEP_BACK, 0, nullptr);
    EXPECT_EQ(Chosen(), SPLIT_STACK);
    EXPECT_EQ(s_splitChosen[0].itemId, SPLIT_ITEM);
    EXPECT_FALSE(FrameGetChild(m_parent, 2)) << "OK closes the dialog";
}

TEST_F(GmItemSplitTest, AShrinkingStackLowersTheCountAndALeavingOneClosesTheDialog) {
    Type(L"200");
    // The server's new stack size.
    GmItemTestReceive(ItemMsgGetTables(), {312, SPLIT_ITEM, 150});
    EXPECT_EQ(Shown(), L"150");
    const uint32_t removed[4] = {7, SPLIT_ITEM, 101, 0};
    FrameSendMessage(m_dialog, 0x100000EF, const_cast<uint32_t*>(removed), nullptr);
    EXPECT_FALSE(FrameGetChild(m_parent, 2));
    EXPECT_TRUE(s_splitChosen.empty());
}

// Laid out by the program's forms, the dialog stands inside its parent with a place for each of its
// controls: without a form of its own they all lay at one spot, without size.
TEST_F(GmItemSplitTest, TheDialogIsPlacedInsideItsParentWithItsControls) {
    GmTestLoadProgramForms();
    FrameDestroy(m_dialog);
    FrameSetRect(m_parent, Vec2{0, 0}, Vec2{640, 480});
    const GmItemSplitCreate create = {SPLIT_ITEM, TextEncode(1097), TextEncode(1098)};
    m_dialog = FrameCreate(m_parent, 0, 2, GmItemSplitProc, const_cast<GmItemSplitCreate*>(&create), nullptr);
    IFrameLayoutPass();
    EXPECT_EQ(GmTestMisplaced({{"dialog", m_parent, 2}}), "");
    EXPECT_EQ(GmTestMisplaced({{"prompt", m_dialog, GM_ITEM_SPLIT_CHILD_PROMPT},
                               {"edit", m_dialog, GM_ITEM_SPLIT_CHILD_EDIT},
                               {"spinner", m_dialog, GM_ITEM_SPLIT_CHILD_SPINNER},
                               {"ok", m_dialog, GM_ITEM_SPLIT_CHILD_OK},
                               {"max", m_dialog, GM_ITEM_SPLIT_CHILD_MAX},
                               {"cancel", m_dialog, GM_ITEM_SPLIT_CHILD_CANCEL}}),
              "");
}
