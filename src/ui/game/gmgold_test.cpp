// Gold between character and storage: the limits of a move, and the gold edit and gold split
// dialog that ask for an amount within them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmgold.h"
#include "ui/game/gmgoldedit.h"
#include "ui/game/gmgoldlimits.h"
#include "ui/game/gmgoldsplit.h"
#include "ui/game/gmitem_test.h"

namespace {

// Drives the gold windows with simulated server messages, frame messages and mouse events, and
// checks what they show and what their parent hears. GmGoldTest creates a parent whose
// GoldParentProc records notifications in s_goldHeard; Gold changes the client's amounts, and Edit
// creates the control that Send, Type and Spin act on. GmGoldDisplayTest adds helpers of the same
// kind for the gold display. The whole file shares s_goldHeard, so SetUp empties it, and tests
// empty it again where earlier notifications would spoil a comparison.
const uint32_t GOLD_OWNER = 7;

// What a gold window's parent heard: notification id and value.
std::vector<std::pair<uint32_t, uintptr_t>> s_goldHeard;

// Ends notifications here with 0 and records those with ids from 6 up. GM_GOLD_EDIT_NOTIFY_VALUE
// and GM_GOLD_NOTIFY_DRAGGED are both 6, so an entry can be read only by knowing which window the
// test created.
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
        // Undoes SetUp in reverse order: the parent frame goes while what the base fixture set up
        // still stands.
        FrameDestroy(m_parent);
        GmItemWindowTest::TearDown();
    }
    // The server sets the carried and stored gold.
    static void Gold(uint32_t carried, uint32_t stored) {
        // Messages 334 and 335 take the present amounts away, then 319 and 320 add the new ones,
        // so the result does not depend on what an earlier call left. In between the gold is 0, a
        // state that a window following it can see.
        GmItemTestReceive(ItemMsgGetTables(), {334, GOLD_OWNER, uint32_t(ItemCliGetGold())});
        GmItemTestReceive(ItemMsgGetTables(), {335, GOLD_OWNER, uint32_t(ItemCliGetStorageGold())});
        GmItemTestReceive(ItemMsgGetTables(), {319, GOLD_OWNER, carried});
        GmItemTestReceive(ItemMsgGetTables(), {320, GOLD_OWNER, stored});
    }
    // m_edit keeps the new edit for Send, Value, Shown, Type and Spin, which therefore need this
    // call first.
    uint32_t Edit(uint32_t style) {
        m_edit = FrameCreate(m_parent, style, 1, GmGoldEditProc, nullptr, nullptr);
        return m_edit;
    }
    void Send(uint32_t msgId, uint32_t amount) {
        // The amount travels in the data pointer itself, not in memory behind it.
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
    // The text is set before the change is notified, because the edit reads its field while
    // handling the notification.
    void Type(uint32_t code, const wchar_t* text) {
        CtlEditSetText(FrameGetChild(m_edit, code), text);
        FrameNotify(FrameGetChild(m_edit, code), CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    // Notifies as the spinner would, so that the edit's own handling of a step is tested without a
    // mouse.
    void Spin(uint32_t code, uint32_t notifyId) { FrameNotify(FrameGetChild(m_edit, code), notifyId, 0, nullptr); }

    uint32_t m_parent = 0;
    uint32_t m_edit = 0;
};

}  // namespace

TEST_F(GmGoldTest, MovesBetweenCharacterAndStorageStopAtTheirLimits) {
    // Each limit is the smaller of the gold at the source and the room at the target, which ends
    // at 100,000 carried and 1,000,000 stored. In the first row the storage has 1,000,000 -
    // 950,000 = 50,000 left, less than the 80,000 carried, and the character has 100,000 - 80,000
    // = 20,000 left.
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
    // The maximum comes first: an edit without a style starts with a maximum of 0 and would clamp
    // 12,345 to 0.
    Send(GM_GOLD_EDIT_MSG_SET_MAXIMUM, 50000);
    Send(GM_GOLD_EDIT_MSG_SET_VALUE, 12345);
    EXPECT_EQ(Shown(GM_GOLD_EDIT_CHILD_PLATINUM), L"12");
    EXPECT_EQ(Shown(GM_GOLD_EDIT_CHILD_GOLD), L"345");
    // Typing platinum keeps the gold part: 7 * 1000 + 345 = 7345.
    Type(GM_GOLD_EDIT_CHILD_PLATINUM, L"7");
    EXPECT_EQ(Value(), 7345u);
    // Typing gold keeps the platinum part: 7345 - 345 + 9 = 7009.
    Type(GM_GOLD_EDIT_CHILD_GOLD, L"9");
    EXPECT_EQ(Value(), 7009u);
    // 51 * 1000 + 9 = 51,009 passes 50,000. The entry is refused, not cut to the maximum, and the
    // field goes back to 7.
    Type(GM_GOLD_EDIT_CHILD_PLATINUM, L"51");
    EXPECT_EQ(Value(), 7009u) << "beyond the maximum";
    EXPECT_EQ(Shown(GM_GOLD_EDIT_CHILD_PLATINUM), L"7");
    // Setting the maximum and the value by message notifies nothing, and neither does the refused
    // 51.
    const std::vector<std::pair<uint32_t, uintptr_t>> heard = {{GM_GOLD_EDIT_NOTIFY_VALUE, 7345},
                                                               {GM_GOLD_EDIT_NOTIFY_VALUE, 7009}};
    EXPECT_EQ(s_goldHeard, heard);
}

TEST_F(GmGoldTest, SpinnersStepWithinTheLimitsAndNeverBelowNothing) {
    Edit(0);
    Send(GM_GOLD_EDIT_MSG_SET_MAXIMUM, 0xFFFFFFFF);
    // A forward step takes gold away and a back step adds it, 1000 at a time for platinum. 500 -
    // 1000 would fall below zero and leaves 500 alone; 1500 - 1000 = 500 is lifted to the minimum
    // of 800; 4,294,966,795 + 1000 passes 32 bits and gives the maximum.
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
        // The rows share one edit, so the minimum comes first; otherwise the 800 of the third row
        // would still be in force when the fourth sets its value.
        Send(GM_GOLD_EDIT_MSG_SET_MINIMUM, c.minimum);
        Send(GM_GOLD_EDIT_MSG_SET_VALUE, c.value);
        Spin(c.spinner, c.notifyId);
        EXPECT_EQ(Value(), c.expected) << c.value << " " << c.notifyId;
    }
}

TEST_F(GmGoldTest, AmountsOfTenMillionAndMoreShowTheirPlatinum) {
    Edit(0);
    Send(GM_GOLD_EDIT_MSG_SET_MAXIMUM, 0xFFFFFFFF);
    // The rows cross from four platinum digits to five: 9,999,999 / 1000 gives 9999, while
    // 10,000,000 gives 10000 and needs the fifth character.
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
    // Creating the edit raised its maximum from 0 to 50,000 and notified that; just what follows
    // is compared.
    s_goldHeard.clear();
    // The character spends 50,000.
    GmItemTestReceive(ItemMsgGetTables(), {334, GOLD_OWNER, 50000});
    EXPECT_EQ(Value(), 30000u);
    // The 30,000 still carried is now less than the 50,000 of room in the storage. The clamped
    // value is told first, then the maximum that caused it.
    const std::vector<std::pair<uint32_t, uintptr_t>> heard = {{GM_GOLD_EDIT_NOTIFY_VALUE, 30000},
                                                               {GM_GOLD_EDIT_NOTIFY_MAXIMUM, 30000}};
    EXPECT_EQ(s_goldHeard, heard);
}

TEST_F(GmGoldTest, TheSplitDialogTellsTheAmountChosen) {
    Gold(2500, 0);
    const GmGoldSplitCreate create = {TextEncode(1098), TextEncode(1097)};
    uint32_t dialog = FrameCreate(m_parent, 0, 2, GmGoldSplitProc, const_cast<GmGoldSplitCreate*>(&create), nullptr);
    uint32_t ok = FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_OK);
    // Nothing is chosen yet, so OK is disabled until Max takes the 2500 carried.
    EXPECT_FALSE(FrameIsEnabled(ok));
    FrameNotify(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_MAX), 6, 0, nullptr);
    EXPECT_TRUE(FrameIsEnabled(ok));
    // Drops what was heard up to here, so that the comparison covers OK alone.
    s_goldHeard.clear();
    FrameNotify(ok, 6, 0, nullptr);
    EXPECT_EQ(s_goldHeard, (std::vector<std::pair<uint32_t, uintptr_t>>{{GM_GOLD_SPLIT_NOTIFY_CHOSEN, 2500}}));
    // Choosing also closes the dialog: code 2 no longer names a child of the parent.
    EXPECT_FALSE(FrameGetChild(m_parent, 2));
}

namespace {

// A gold display under the test's parent: what it shows.
class GmGoldDisplayTest : public GmGoldTest {
protected:
    // Each display takes child code 2, so loops destroy the old one before the next round creates
    // its own.
    uint32_t Display(uint32_t style) {
        m_display = FrameCreate(m_parent, style, 2, GmGoldProc, nullptr, nullptr);
        return m_display;
    }
    void SetAmount(uint32_t amount) {
        FrameSendMessage(m_display, GM_GOLD_MSG_SET_AMOUNT, reinterpret_cast<void*>(uintptr_t(amount)), nullptr);
    }
    // The text of child `code`; "-" when it is hidden.
    std::wstring Text(uint32_t code) const {
        uint32_t child = FrameGetChild(m_display, code);
        if (!FrameIsShown(child))
            return L"-";
        // The control's text is encoded and has to be decoded before it compares with plain
        // strings. An empty text gives an empty string, distinct from the "-" of a hidden child.
        TArray<wchar_t> decoded;
        CtlTextGetDecodedText(child, &decoded);
        return decoded.Count() ? decoded.Ptr() : L"";
    }
    uint32_t Colour() const {
        uint32_t colour = 0;
        CtlTextGetColor(FrameGetChild(m_display, GM_GOLD_CHILD_GOLD_TEXT), &colour);
        return colour;
    }

    uint32_t m_display = 0;
};

}  // namespace

TEST_F(GmGoldDisplayTest, AmountsShowAsPlatinumAndGold) {
    // 1005 splits into 1 and 5, without padding zeros. Below 1000 the platinum part hides unless
    // the style keeps it as 0, while the gold part shows even when it is 0. The largest 32-bit
    // amount, 4,294,967,295, gives 4294967 and 295.
    const struct {
        uint32_t style;
        uint32_t amount;
        const wchar_t* platinum;
        const wchar_t* gold;
    } cases[] = {
        {0, 1005, L"1", L"5"},
        {0, 999, L"-", L"999"},
        {GM_GOLD_STYLE_ALWAYS_PLATINUM, 999, L"0", L"999"},
        {0, 1000, L"1", L"0"},
        {0, 0xFFFFFFFF, L"4294967", L"295"},
        {GM_GOLD_STYLE_SINGLE, 1005, L"-", L"1005"},
    };
    for (const auto& c : cases) {
        Display(c.style);
        SetAmount(c.amount);
        EXPECT_EQ(Text(GM_GOLD_CHILD_PLATINUM_TEXT), c.platinum) << c.amount << " " << c.style;
        EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), c.gold) << c.amount << " " << c.style;
        // The platinum icon comes and goes with its number, but the label exists as a child just
        // in the single style.
        EXPECT_EQ(FrameIsShown(FrameGetChild(m_display, GM_GOLD_CHILD_PLATINUM_ICON)), std::wstring(c.platinum) != L"-");
        EXPECT_EQ(FrameGetChild(m_display, GM_GOLD_CHILD_LABEL) != 0, (c.style & GM_GOLD_STYLE_SINGLE) != 0);
        FrameDestroy(m_display);
    }
}

TEST_F(GmGoldDisplayTest, CarriedAndStoredDisplaysFollowTheirGold) {
    Gold(2500, 40000);
    Display(GM_GOLD_STYLE_CARRIED);
    // No amount was sent: the display took the 2500 by itself when it was created.
    EXPECT_EQ(Text(GM_GOLD_CHILD_PLATINUM_TEXT), L"2");
    EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), L"500");
    Gold(7, 40000);
    EXPECT_EQ(Text(GM_GOLD_CHILD_PLATINUM_TEXT), L"-");
    EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), L"7");
    FrameDestroy(m_display);

    Display(GM_GOLD_STYLE_STORED);
    EXPECT_EQ(Text(GM_GOLD_CHILD_PLATINUM_TEXT), L"40");
    // Both amounts change, so showing the carried 3000 here would give 3 and 0 and fail.
    Gold(3000, 1234);
    EXPECT_EQ(Text(GM_GOLD_CHILD_PLATINUM_TEXT), L"1");
    EXPECT_EQ(Text(GM_GOLD_CHILD_GOLD_TEXT), L"234");
}

TEST_F(GmGoldDisplayTest, PricesAboveWhatThePlayerHasTurnRed) {
    // Each afford style is tried at its limit and one above it: 500 carried, or 500 + 1000 = 1500
    // with the stored gold. A price equal to the gold is affordable.
    const struct {
        uint32_t style;
        uint32_t price;
        uint32_t colour;
    } cases[] = {
        {GM_GOLD_STYLE_AFFORD_CARRIED, 500, GM_GOLD_COLOR},
        {GM_GOLD_STYLE_AFFORD_CARRIED, 501, GM_GOLD_COLOR_UNAFFORDABLE},
        {GM_GOLD_STYLE_AFFORD_ALL, 1500, GM_GOLD_COLOR},
        {GM_GOLD_STYLE_AFFORD_ALL, 1501, GM_GOLD_COLOR_UNAFFORDABLE},
        {0, 999999, GM_GOLD_COLOR},
    };
    for (const auto& c : cases) {
        Gold(500, 1000);
        Display(c.style);
        SetAmount(c.price);
        EXPECT_EQ(Colour(), c.colour) << c.style << " " << c.price;
        // The gold grows to pay for it: the price turns back.
        Gold(500 + c.price, 1000);
        // The price is not sent again, so the display has to compare it anew when the gold
        // changes. For 501 the carried gold is now 1001.
        EXPECT_EQ(Colour(), GM_GOLD_COLOR) << c.style << " " << c.price;
        FrameDestroy(m_display);
    }
}

TEST_F(GmGoldDisplayTest, OnlyIconsOfTrackedGoldAreDragSources) {
    Gold(10, 10);
    // An icon without a source style disables itself, so its enabled state tells whether it can be
    // dragged. GM_GOLD_STYLE_NO_DRAG wins over the carried style.
    const struct {
        uint32_t style;
        bool source;
    } cases[] = {{GM_GOLD_STYLE_CARRIED, true},
                 {GM_GOLD_STYLE_STORED, true},
                 {GM_GOLD_STYLE_CARRIED | GM_GOLD_STYLE_NO_DRAG, false},
                 {0, false}};
    for (const auto& c : cases) {
        Display(c.style);
        for (uint32_t icon : {GM_GOLD_CHILD_GOLD_ICON, GM_GOLD_CHILD_PLATINUM_ICON})
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(m_display, icon)), c.source) << c.style;
        FrameDestroy(m_display);
    }
}

TEST_F(GmGoldDisplayTest, ThePartsLineUpFromTheEdgeTheStyleNames) {
    for (uint32_t style : {0u, GM_GOLD_STYLE_FROM_LEFT}) {
        Display(style);
        FrameSetRect(m_display, Vec2{0, 0}, Vec2{600, 20});
        SetAmount(12345);
        // The parts get their places in the layout pass, so it runs after the size and amount are
        // set and before the rectangles are read.
        IFrameLayoutPass();
        Vec2 platinum, platinumIcon, gold, goldIcon, size;
        FrameGetRects(FrameGetChild(m_display, GM_GOLD_CHILD_PLATINUM_TEXT), &platinum, nullptr, nullptr, nullptr);
        FrameGetRects(FrameGetChild(m_display, GM_GOLD_CHILD_PLATINUM_ICON), &platinumIcon, nullptr, nullptr, nullptr);
        FrameGetRects(FrameGetChild(m_display, GM_GOLD_CHILD_GOLD_TEXT), &gold, nullptr, nullptr, nullptr);
        FrameGetRects(FrameGetChild(m_display, GM_GOLD_CHILD_GOLD_ICON), &goldIcon, &size, nullptr, nullptr);
        EXPECT_LT(platinum.x, platinumIcon.x);
        EXPECT_LT(platinumIcon.x, gold.x);
        EXPECT_LT(gold.x, goldIcon.x);
        EXPECT_EQ(size.x, 20);  // icons as tall as the display, at most 32
        EXPECT_EQ(gold.y, -1);
        // From the left, the first part starts at 0; otherwise the last part ends at the display's
        // width of 600, give or take rounding.
        if (style)
            EXPECT_EQ(platinum.x, 0);
        else
            EXPECT_NEAR(goldIcon.x + size.x, 600, 0.05);
        FrameDestroy(m_display);
    }
}

namespace {

// The mouse pressed at `from` and released at `to`, in root coordinates.
void GoldMouseDrag(Vec2 from, Vec2 to) {
    // Mouse events give positions as fractions of the root size: 300 on a root 1200 wide is 0.25.
    const Vec2 root = FrameGetRootSize();
    // The order matters: a move without buttons brings the pointer over the icon, the press starts
    // the drag, a move with the button held carries it along, and the release ends it.
    const struct {
        uint32_t id;
        EventHandler handler;
        uint32_t buttons;
        Vec2 point;
    } steps[] = {{EVENT_MOUSE_MOVE, IFrameOnMouseMove, 0, from},
                 {EVENT_BUTTON_DOWN, IFrameOnButtonDown, 1, from},
                 {EVENT_MOUSE_MOVE, IFrameOnMouseMove, 1, to},
                 {EVENT_BUTTON_UP, IFrameOnButtonUp, 0, to}};
    for (const auto& step : steps) {
        const EventMouse event = {0, 0, step.point.x / root.x, step.point.y / root.y, step.buttons, 0};
        const EventHdr hdr = {EVENT_MODE_SOURCE, step.id, sizeof(event), nullptr, nullptr};
        step.handler(&hdr, &event);
    }
}

}  // namespace

TEST_F(GmGoldDisplayTest, DraggingAnIconWithGoldTellsTheParentWhenTheDragEnds) {
    // With 10 gold the end of the drag is heard once; with none the icon starts no drag.
    const struct {
        uint32_t carried;
        size_t heard;
    } cases[] = {{10, 1}, {0, 0}};
    for (const auto& c : cases) {
        Gold(c.carried, 0);
        s_goldHeard.clear();
        Display(GM_GOLD_STYLE_CARRIED | GM_GOLD_STYLE_FROM_LEFT);
        FrameSetRect(m_display, Vec2{100, 100}, Vec2{300, 32});
        IFrameLayoutPass();
        Vec2 icon, size;
        FrameGetRects(FrameGetChild(m_display, GM_GOLD_CHILD_GOLD_ICON), &icon, &size, nullptr, nullptr);
        // Presses the middle of the icon, whose place is relative to the display at 100, 100, and
        // releases outside the display, which ends at 400, 132.
        GoldMouseDrag(Vec2{100 + icon.x + size.x / 2, 100 + size.y / 2}, Vec2{700, 600});
        // Drags are counted by id alone. Their recorded value is the address of drag data that
        // need not outlive the notification, so it is not read.
        size_t dragged = 0;
        for (const auto& heard : s_goldHeard)
            dragged += heard.first == GM_GOLD_NOTIFY_DRAGGED;
        EXPECT_EQ(dragged, c.heard) << c.carried;
        FrameDestroy(m_display);
    }
}

// Laid out by the program's forms in the gold split dialog, the gold edit gives each of its
// numbers, spinners and coins a place of its own.
TEST_F(GmGoldTest, TheProgramsFormsGiveEveryPartOfTheEditItsPlace) {
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{640, 480});
        const GmGoldSplitCreate create = {TextEncode(1098), TextEncode(1097)};
        const uint32_t dialog =
            FrameCreate(m_parent, 0, 2, GmGoldSplitProc, const_cast<GmGoldSplitCreate*>(&create), nullptr);
        IFrameLayoutPass();
        const uint32_t edit = FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_EDIT);
        GmTestEndLayoutChild(GmTestMisplaced({{"platinum", edit, GM_GOLD_EDIT_CHILD_PLATINUM},
                                              {"platinum spinner", edit, GM_GOLD_EDIT_CHILD_PLATINUM_SPINNER},
                                              {"platinum coin", edit, GM_GOLD_EDIT_CHILD_PLATINUM_ICON},
                                              {"gold", edit, GM_GOLD_EDIT_CHILD_GOLD},
                                              {"gold spinner", edit, GM_GOLD_EDIT_CHILD_GOLD_SPINNER},
                                              {"gold coin", edit, GM_GOLD_EDIT_CHILD_GOLD_ICON}}));
    };
    // As a death test the layout runs in a process of its own, so the loaded forms do not stay for
    // other tests. The statement must end that process with code 0; returning normally fails the
    // test.
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}
