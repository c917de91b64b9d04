// Gold between character and storage: the limits of a move, and the gold edit and gold split
// dialog that ask for an amount within them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "engine/text/text.h"
#include "item/itemcli.h"
#include "ui/game/gmgoldedit.h"
#include "ui/game/gmgoldlimits.h"
#include "ui/game/gmgoldsplit.h"
#include "ui/game/gmitem_test.h"

namespace {

const uint32_t GOLD_OWNER = 7;

// What a gold window's parent heard: notification id and value.
std::vector<std::pair<uint32_t, uintptr_t>> s_goldHeard;

uint32_t GoldParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // The toolkit's own notifications come below the controls' first.
        if (note.notifyId >= GM_GOLD_EDIT_NOTIFY_VALUE)
            s_goldHeard.emplace_back(note.notifyId, note.value);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class GmGoldTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        s_goldHeard.clear();
        GmItemTestReceive(ItemMsgGetTables(), {323, GOLD_OWNER, 0});
        m_parent = FrameCreate(0, 0, 0, GoldParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        GmItemWindowTest::TearDown();
    }
    // The server sets the carried and stored gold.
    static void Gold(uint32_t carried, uint32_t stored) {
        GmItemTestReceive(ItemMsgGetTables(), {334, GOLD_OWNER, uint32_t(ItemCliGetGold())});
        GmItemTestReceive(ItemMsgGetTables(), {335, GOLD_OWNER, uint32_t(ItemCliGetStorageGold())});
        GmItemTestReceive(ItemMsgGetTables(), {319, GOLD_OWNER, carried});
        GmItemTestReceive(ItemMsgGetTables(), {320, GOLD_OWNER, stored});
    }
    uint32_t Edit(uint32_t style) {
        m_edit = FrameCreate(m_parent, style, 1, GmGoldEditProc, nullptr, nullptr);
        return m_edit;
    }
    void Send(uint32_t msgId, uint32_t amount) {
        FrameSendMessage(m_edit, msgId, reinterpret_cast<void*>(uintptr_t(amount)), nullptr);
    }
    uint32_t Value() const {
        uint32_t value = 0;
        FrameSendMessage(m_edit, GM_GOLD_EDIT_MSG_GET_VALUE, nullptr, &value);
        return value;
    }
    std::wstring Shown(uint32_t code) const {
        wchar_t text[16] = L"";
        CtlEditGetText(FrameGetChild(m_edit, code), text, 16);
        return text;
    }
    void Type(uint32_t code, const wchar_t* text) {
        CtlEditSetText(FrameGetChild(m_edit, code), text);
        FrameNotify(FrameGetChild(m_edit, code), CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    void Spin(uint32_t code, uint32_t notifyId) { FrameNotify(FrameGetChild(m_edit, code), notifyId, 0, nullptr); }

    uint32_t m_parent = 0;
    uint32_t m_edit = 0;
};

}  // namespace

TEST_F(GmGoldTest, MovesBetweenCharacterAndStorageStopAtTheirLimits) {
    const struct {
        uint32_t carried, stored, deposit, withdraw;
    } cases[] = {
        {80000, 950000, 50000, 20000},
        {80000, 1000000, 0, 20000},
        {99999, 950000, 50000, 1},
        {99999, 0, 99999, 0},
        {100000, 950000, 50000, 0},
        {0, 999999, 0, 100000},
        // Amounts beyond the limits, as a server may send them, leave no room.
        {0xFFFFFFFF, 0xFFFFFFFF, 0, 0},
    };
    for (const auto& c : cases) {
        Gold(c.carried, c.stored);
        EXPECT_EQ(GmGoldGetMaxDeposit(), c.deposit) << c.carried << " " << c.stored;
        EXPECT_EQ(GmGoldGetMaxWithdraw(), c.withdraw) << c.carried << " " << c.stored;
    }
}

TEST_F(GmGoldTest, TypedPlatinumAndGoldProposeAValueWithinTheLimits) {
    Edit(0);
    Send(GM_GOLD_EDIT_MSG_SET_MAXIMUM, 50000);
    Send(GM_GOLD_EDIT_MSG_SET_VALUE, 12345);
    EXPECT_EQ(Shown(GM_GOLD_EDIT_CHILD_PLATINUM), L"12");
    EXPECT_EQ(Shown(GM_GOLD_EDIT_CHILD_GOLD), L"345");
    Type(GM_GOLD_EDIT_CHILD_PLATINUM, L"7");
    EXPECT_EQ(Value(), 7345u);
    Type(GM_GOLD_EDIT_CHILD_GOLD, L"9");
    EXPECT_EQ(Value(), 7009u);
    Type(GM_GOLD_EDIT_CHILD_PLATINUM, L"51");
    EXPECT_EQ(Value(), 7009u) << "beyond the maximum";
    EXPECT_EQ(Shown(GM_GOLD_EDIT_CHILD_PLATINUM), L"7");
    const std::vector<std::pair<uint32_t, uintptr_t>> heard = {{GM_GOLD_EDIT_NOTIFY_VALUE, 7345},
                                                               {GM_GOLD_EDIT_NOTIFY_VALUE, 7009}};
    EXPECT_EQ(s_goldHeard, heard);
}

TEST_F(GmGoldTest, SpinnersStepWithinTheLimitsAndNeverBelowNothing) {
    Edit(0);
    Send(GM_GOLD_EDIT_MSG_SET_MAXIMUM, 0xFFFFFFFF);
    const struct {
        uint32_t minimum, value, spinner, notifyId, expected;
    } cases[] = {
        {0, 500, GM_GOLD_EDIT_CHILD_PLATINUM_SPINNER, CTLSCROLL_NOTIFY_STEP_FORWARD, 500},
        {0, 1500, GM_GOLD_EDIT_CHILD_PLATINUM_SPINNER, CTLSCROLL_NOTIFY_STEP_FORWARD, 500},
        {800, 1500, GM_GOLD_EDIT_CHILD_PLATINUM_SPINNER, CTLSCROLL_NOTIFY_STEP_FORWARD, 800},
        {0, 1500, GM_GOLD_EDIT_CHILD_PLATINUM_SPINNER, CTLSCROLL_NOTIFY_STEP_BACK, 2500},
        {0, 0, GM_GOLD_EDIT_CHILD_GOLD_SPINNER, CTLSCROLL_NOTIFY_STEP_FORWARD, 0},
        {0, 0xFFFFFFFF - 500, GM_GOLD_EDIT_CHILD_PLATINUM_SPINNER, CTLSCROLL_NOTIFY_STEP_BACK, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        Send(GM_GOLD_EDIT_MSG_SET_MINIMUM, c.minimum);
        Send(GM_GOLD_EDIT_MSG_SET_VALUE, c.value);
        Spin(c.spinner, c.notifyId);
        EXPECT_EQ(Value(), c.expected) << c.value << " " << c.notifyId;
    }
}

TEST_F(GmGoldTest, AmountsOfTenMillionAndMoreShowTheirPlatinum) {
    Edit(0);
    Send(GM_GOLD_EDIT_MSG_SET_MAXIMUM, 0xFFFFFFFF);
    const struct {
        uint32_t value;
        const wchar_t* platinum;
    } cases[] = {{9999999, L"9999"}, {10000000, L"10000"}, {99999999, L"99999"}};
    for (const auto& c : cases) {
        Send(GM_GOLD_EDIT_MSG_SET_VALUE, c.value);
        EXPECT_EQ(Shown(GM_GOLD_EDIT_CHILD_PLATINUM), c.platinum) << c.value;
    }
}

TEST_F(GmGoldTest, TheEditFollowsTheGoldItsStyleNames) {
    Gold(80000, 950000);
    Edit(GM_GOLD_EDIT_STYLE_DEPOSIT);
    Send(GM_GOLD_EDIT_MSG_TAKE_MAXIMUM, 0);
    EXPECT_EQ(Value(), 50000u);
    s_goldHeard.clear();
    // The character spends 50,000.
    GmItemTestReceive(ItemMsgGetTables(), {334, GOLD_OWNER, 50000});
    EXPECT_EQ(Value(), 30000u);
    const std::vector<std::pair<uint32_t, uintptr_t>> heard = {{GM_GOLD_EDIT_NOTIFY_VALUE, 30000},
                                                               {GM_GOLD_EDIT_NOTIFY_MAXIMUM, 30000}};
    EXPECT_EQ(s_goldHeard, heard);
}

TEST_F(GmGoldTest, TheSplitDialogTellsTheAmountChosen) {
    Gold(2500, 0);
    const GmGoldSplitCreate create = {TextEncode(1098), TextEncode(1097)};
    uint32_t dialog = FrameCreate(m_parent, 0, 2, GmGoldSplitProc, const_cast<GmGoldSplitCreate*>(&create), nullptr);
    uint32_t ok = FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_OK);
    EXPECT_FALSE(FrameIsEnabled(ok));
    FrameNotify(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_MAX), 6, 0, nullptr);
    EXPECT_TRUE(FrameIsEnabled(ok));
    s_goldHeard.clear();
    FrameNotify(ok, 6, 0, nullptr);
    EXPECT_EQ(s_goldHeard, (std::vector<std::pair<uint32_t, uintptr_t>>{{GM_GOLD_SPLIT_NOTIFY_CHOSEN, 2500}}));
    EXPECT_FALSE(FrameGetChild(m_parent, 2));
}
