// The storage window: its pages by the storage bags and the material storage, the gold buttons
// within the caps, the tabs that hand dropped items to their pages, and the gold requests as the
// loopback game server reads them.
#include "ui/game/inventory/invaccount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "client/pref/pref.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlpage.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmgold.h"
#include "ui/game/gmgoldsplit.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uictlpanelborder.h"

namespace {

// Drives a real storage window through its frame messages and checks what a player would see or
// send. Each test builds an inventory in the item client, opens the window over it, then reads
// child frames back or feeds notifications and drops into them. Requests to move items are caught
// by a listener frame, while gold requests are checked by a separate run whose script replays
// button presses and compares the traced messages. The inventory has to exist before the window
// opens, and the remembered page is a preference shared by all tests, so the fixture resets it on
// both sides.
const uint32_t ACCOUNT_BAG_ID_FIRST = 170;  // storage bag i has id ACCOUNT_BAG_ID_FIRST + i
const uint32_t ACCOUNT_MATERIALS_BAG_ID = 190;
const uint32_t ACCOUNT_SWORD = 60, ACCOUNT_MATERIAL = 61;
const uint32_t ACCOUNT_MATERIAL_ELEMENT = 3;

// The player inventory with `bags` storage bags of five slots, the material storage, a sword and
// a stack of a material.
void AccountTestBuildInventory(uint32_t bags) {
    // The bags and items go into a fresh inventory, so a test that builds several in turn calls
    // ItemCliReset between them.
    InvTestCreateInventory();
    for (uint32_t i = 0; i < bags; ++i)
        InvTestAddBag(INV_TEST_BAG_KIND_STORAGE, INV_BAG_SLOT_STORAGE_FIRST + i, ACCOUNT_BAG_ID_FIRST + i, 5, 0);
    // The material storage has one slot per element rather than five, and it is in the inventory
    // even when a test does not offer it to the window.
    InvTestAddBag(INV_TEST_BAG_KIND_MATERIALS, 5, ACCOUNT_MATERIALS_BAG_ID, ITEM_ELEMENTS, 0);
    // Neither item is placed in a bag here; a test that needs one to lie somewhere calls
    // InvTestPlace itself.
    InvTestAddItem({ACCOUNT_SWORD, 2, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddItem({ACCOUNT_MATERIAL, 11, 4, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, ACCOUNT_MATERIAL_ELEMENT});
}

// Owns the window under test and the listener that records requests. Helpers look frames up by
// child code on every call instead of keeping ids, because Open replaces the window and with it
// all its children.
class InvAccountTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        // The tabs' hover timers count against the clock, which a fresh context has yet to be given.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        PrefSetValue(INV_ACCOUNT_PREF_PAGE, 0);
        // What an earlier test made the listener hear would otherwise be counted among this test's
        // requests.
        s_invTestHeard.clear();
        m_listener = InvTestCreateListener();
    }
    void TearDown() override {
        // The window goes before the item client is reset, and both go before the base fixture
        // takes down what they were built on.
        FrameDestroy(m_window);
        FrameDestroy(m_listener);
        PrefSetValue(INV_ACCOUNT_PREF_PAGE, 0);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    // Opens the window anew, destroying the one before it, so a test can call this repeatedly to
    // see how the window starts from the current inventory and preference.
    void Open(bool materials) {
        if (m_window)
            FrameDestroy(m_window);
        // Only the second word matters to the window; the first is the record's unused one.
        InvAccountCreate create = {0, materials ? 1u : 0u};
        m_window = FrameCreate(0, 0x300, 0, InvAccountProc, &create, nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_window, code); }
    uint32_t Pages() const { return Child(INV_ACCOUNT_CHILD_PAGES); }
    // A tab shares the page control with its page, so its code is the complement of the page's:
    // the tab of page 2 has code 0xFFFFFFFD.
    uint32_t Tab(uint32_t page) const { return FrameGetChild(Pages(), ~page); }
    // The pages that exist, each "e" enabled or "d" disabled, "-" missing.
    std::string PageStates() const {
        std::string states;
        // The bound is inclusive, so the string has 15 characters: 14 storage pages, then the
        // material storage.
        for (uint32_t page = 0; page <= INV_ACCOUNT_PAGE_MATERIALS; ++page)
            states += !CtlPageGetPageFrame(Pages(), page) ? '-' : CtlPageIsPageEnabled(Pages(), page) ? 'e' : 'd';
        return states;
    }
    bool Enabled(uint32_t code) const { return FrameIsEnabled(Child(code)); }
    // Asks a tab whether it would take a drag and returns the effect it writes through the
    // record's pointer. The message goes straight to the tab's frame, so the toolkit's mouse hit
    // test plays no part in the answer.
    int32_t TabQuery(uint32_t page, uint32_t code, uint32_t item) const {
        int32_t effect = 0;
        FrameMsgDropTarget drop = {0, 0, code, &item, &effect, 0, 0};
        IFrameSend(IFrameGet(Tab(page)), FRAME_MSG_DROP_QUERY, &drop, nullptr);
        return effect;
    }
    // Drops an item on a tab without asking first, which shows that the tab checks the item again
    // on the drop itself.
    void TabDrop(uint32_t page, uint32_t item, uint32_t modifiers) const {
        int32_t effect = 0;
        FrameMsgDropTarget drop = {0, 0, INV_DRAG_ITEM, &item, &effect, modifiers, 0};
        IFrameSend(IFrameGet(Tab(page)), FRAME_MSG_DROP, &drop, nullptr);
    }

    uint32_t m_listener = 0;
    uint32_t m_window = 0;
};

// Storage pages exist for all 14 bags and are disabled where the bag is absent, whereas the
// material page is missing altogether unless it is offered. With nine bags and the materials that
// gives nine "e", five "d" and a last "e".
TEST_F(InvAccountTest, PagesFollowTheStorageBagsAndTheMaterialStorage) {
    const struct {
        const char* name;
        uint32_t bags;
        bool materials;
        const char* states;
    } cases[] = {
        {"one bag", 1, false, "eddddddddddddd-"},
        {"nine bags and the materials", 9, true, "eeeeeeeeeddddde"},
        {"fourteen bags", 14, false, "eeeeeeeeeeeeee-"},
    };
    for (const auto& c : cases) {
        AccountTestBuildInventory(c.bags);
        // The window of the previous round is still open while the inventory is replaced, and is
        // destroyed here.
        Open(c.materials);
        EXPECT_EQ(PageStates(), c.states) << c.name;
        ItemCliReset();
    }
}

TEST_F(InvAccountTest, APageOfABagNotBoughtIsEmpty) {
    AccountTestBuildInventory(1);
    const uint32_t backpackId = 150;
    InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 0, backpackId, 5, 0);
    // The sword lies in the bag of slot 0, so a page that showed some other bag in place of its
    // absent one would have a first slot and fail below.
    InvTestPlace(ACCOUNT_SWORD, backpackId, 0);
    Open(false);
    const uint32_t firstSlot = INV_BAG_SLOT_CHILD_FIRST;
    // Page 0 has its bag and must show a slot, which proves that the child code used in the loop
    // is the right one.
    EXPECT_TRUE(FrameGetChild(CtlPageGetPageFrame(Pages(), 0), firstSlot));
    for (uint32_t page = 1; page < INV_ACCOUNT_STORAGE_PAGES; ++page)
        EXPECT_FALSE(FrameGetChild(CtlPageGetPageFrame(Pages(), page), firstSlot)) << page;
}

// The border stays only when the window has a single usable page; a second bag or the material
// storage is enough to remove it.
TEST_F(InvAccountTest, ASingleBagKeepsItsBorder) {
    const struct {
        const char* name;
        uint32_t bags;
        bool materials, border;
    } cases[] = {
        {"one bag", 1, false, true},
        {"one bag and the materials", 1, true, false},
        {"two bags", 2, false, false},
    };
    for (const auto& c : cases) {
        AccountTestBuildInventory(c.bags);
        Open(c.materials);
        uint32_t page = CtlPageGetPageFrame(Pages(), 0);
        EXPECT_EQ(FrameHasClass(page, UiCtlPanelBorderProc), c.border) << c.name;
        ItemCliReset();
    }
}

// With four bags, pages 0 to 3 are enabled. Remembering 3 therefore opens page 3, while 4 and 7
// name pages that exist but are disabled, and the window falls back to page 0.
TEST_F(InvAccountTest, TheRememberedPageIsChosenUnlessItIsDisabled) {
    AccountTestBuildInventory(4);
    const struct {
        uint32_t remembered;
        int32_t current;
    } cases[] = {{3, 3}, {4, 0}, {7, 0}};
    for (const auto& c : cases) {
        PrefSetValue(INV_ACCOUNT_PREF_PAGE, c.remembered);
        Open(true);
        EXPECT_EQ(CtlPageGetCurrent(Pages()), c.current) << c.remembered;
    }
    // Choosing a page remembers it.
    FrameNotify(Pages(), CTL_PAGE_NOTIFY_CHANGED, 3, nullptr);
    // The last remembered value was 7 and the page shown was 0, so a 3 can only come from the
    // notification.
    EXPECT_EQ(PrefGetValue(INV_ACCOUNT_PREF_PAGE), 3u);
}

// The second Open builds a new window, so the page can only have come through the preference. All
// 14 bags are present to keep pages 8 and 13 enabled.
TEST_F(InvAccountTest, EveryPageIsRememberedForTheNextOpening) {
    AccountTestBuildInventory(14);
    for (uint32_t page : {8u, 13u, INV_ACCOUNT_PAGE_MATERIALS}) {
        Open(true);
        FrameNotify(Pages(), CTL_PAGE_NOTIFY_CHANGED, page, nullptr);
        Open(true);
        EXPECT_EQ(CtlPageGetCurrent(Pages()), int32_t(page)) << page;
    }
}

// Depositing needs carried gold and room below 1000000 in storage; withdrawing needs stored gold
// and room below 100000 on the character. At 99999 carried and 5 stored both are possible, at
// 100000 only the deposit is.
TEST_F(InvAccountTest, TheGoldButtonsKeepToTheCaps) {
    AccountTestBuildInventory(1);
    Open(false);
    const struct {
        uint32_t carried, stored;
        bool deposit, withdraw;
    } cases[] = {
        {0, 0, false, false},       {1, 0, true, false},       {0, 1, false, true},
        {100000, 5, true, false},   {99999, 5, true, true},    {5, 1000000, false, true},
        {5, 999999, true, true},    {100000, 1000000, false, false},
    };
    for (const auto& c : cases) {
        // The window stays open across the cases, so its buttons have to follow the change of gold
        // by themselves.
        InvTestSetGold(c.carried, c.stored);
        EXPECT_EQ(Enabled(INV_ACCOUNT_CHILD_DEPOSIT), c.deposit) << c.carried << " " << c.stored;
        EXPECT_EQ(Enabled(INV_ACCOUNT_CHILD_WITHDRAW), c.withdraw) << c.carried << " " << c.stored;
    }
}

// The dialog depends on how much could move, not on how much there is. With 5 carried and 999999
// stored there is room for one piece, so no question is asked; with 2 carried and an empty storage
// two could move, so the dialog opens.
TEST_F(InvAccountTest, OneGoldMovesAtOnceAndMoreAsksHowMuch) {
    AccountTestBuildInventory(1);
    Open(false);
    const struct {
        uint32_t carried, stored, button, dialog;
        bool asks;
    } cases[] = {
        {1, 0, INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, false},
        {5, 999999, INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, false},
        {2, 0, INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, true},
        {99999, 7, INV_ACCOUNT_CHILD_WITHDRAW, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG, false},
        {0, 7, INV_ACCOUNT_CHILD_WITHDRAW, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG, true},
    };
    for (const auto& c : cases) {
        InvTestSetGold(c.carried, c.stored);
        FrameNotify(Child(c.button), 6, 0, nullptr);
        EXPECT_EQ(Child(c.dialog) != 0, c.asks) << c.carried << " " << c.stored;
        // A dialog left open would be found by the next case that looks for the same child.
        if (uint32_t dialog = Child(c.dialog))
            FrameDestroy(dialog);
    }
    // Stored gold dragged to where it is taken is taken out.
    InvTestSetGold(0, 7);
    // The notification carries the address of this record, which lives only as long as this scope.
    FrameMsgDragSource drag = {0, 0, GM_GOLD_DRAG_STORED, nullptr, 5, 0, 0};
    FrameNotify(Child(INV_ACCOUNT_CHILD_GOLD), GM_GOLD_NOTIFY_DRAGGED, reinterpret_cast<uintptr_t>(&drag), nullptr);
    EXPECT_TRUE(Child(INV_ACCOUNT_CHILD_WITHDRAW_DIALOG));
}

// Nine bags enable pages 0 to 8, so page 11 stands for a bag not bought. The queries check which
// drags are accepted, the drops after them which move requests result.
TEST_F(InvAccountTest, TabsHandDroppedItemsToTheirPages) {
    AccountTestBuildInventory(9);
    Open(true);
    const struct {
        const char* name;
        uint32_t page, code, item;
        int32_t effect;
    } cases[] = {
        {"a sword on a storage tab", 2, INV_DRAG_ITEM, ACCOUNT_SWORD, 5},
        {"a sword on the material tab", INV_ACCOUNT_PAGE_MATERIALS, INV_DRAG_ITEM, ACCOUNT_SWORD, 0},
        {"a material on the material tab", INV_ACCOUNT_PAGE_MATERIALS, INV_DRAG_ITEM, ACCOUNT_MATERIAL, 5},
        {"a bag item", 2, INV_DRAG_BAG_ITEM, ACCOUNT_SWORD, 0},
        {"a tab of a bag not bought", 11, INV_DRAG_ITEM, ACCOUNT_SWORD, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TabQuery(c.page, c.code, c.item), c.effect) << c.name;
    TabDrop(2, ACCOUNT_SWORD, 0);
    // The modifier turns this drop into a split, which ends up as the 1 in the last word of its
    // request.
    TabDrop(INV_ACCOUNT_PAGE_MATERIALS, ACCOUNT_MATERIAL, INV_SPLIT_MODIFIER);
    // This drop and the next are refused, so just two requests may be heard.
    TabDrop(INV_ACCOUNT_PAGE_MATERIALS, ACCOUNT_SWORD, 0);
    TabDrop(11, ACCOUNT_SWORD, 0);
    std::vector<std::vector<uint32_t>> requests;
    for (const InvTestHeard& heard : InvTestHeardOf(UI_MSG_ITEM_MOVE_REQUEST))
        requests.push_back({heard.words[0], heard.words[1], heard.words[2], heard.words[3]});
    // Page 2 becomes bag slot 7 + 2 = 9 with any free slot, while the material goes to bag slot 5
    // and the slot of its own element, 3.
    const std::vector<std::vector<uint32_t>> expected = {
        {ACCOUNT_SWORD, INV_BAG_SLOT_STORAGE_FIRST + 2, INV_SLOT_ANY, 0},
        {ACCOUNT_MATERIAL, 5, ACCOUNT_MATERIAL_ELEMENT, 1}};
    EXPECT_EQ(requests, expected);
    // A split drop shows the page the stack goes to before the quantity is asked.
    EXPECT_EQ(CtlPageGetCurrent(Pages()), int32_t(INV_ACCOUNT_PAGE_MATERIALS));
}

// Twelve of the 14 storage tabs are disabled here and still need the flag: refusing a drag is left
// to the tab's answer to the query, not to the hit test.
TEST_F(InvAccountTest, EveryTabIsADropTarget) {
    AccountTestBuildInventory(2);
    Open(true);
    for (uint32_t page = 0; page <= INV_ACCOUNT_PAGE_MATERIALS; ++page)
        EXPECT_TRUE(IFrameGet(Tab(page))->mouse.flags & FRAME_MOUSE_DROP) << page;
}

TEST_F(InvAccountTest, TheWindowStacksGoldButtonsAndPagesFromTheTop) {
    AccountTestBuildInventory(2);
    InvTestPlace(ACCOUNT_SWORD, ACCOUNT_BAG_ID_FIRST, 1);
    Open(true);
    // Layout needs a size, which the window has no parent to receive from.
    FrameSetRect(m_window, Vec2{0, 0}, Vec2{300, 500});
    IFrameLayoutPass();
    auto top = [&](uint32_t code) {
        Vec2 position = {}, size = {};
        FrameGetRects(Child(code), &position, &size, nullptr, nullptr);
        EXPECT_GT(size.x, 0) << code;
        EXPECT_GT(size.y, 0) << code;
        // Heights grow upwards, so the upper edge is position plus size and a larger value is
        // nearer the top.
        return position.y + size.y;
    };
    EXPECT_GT(top(INV_ACCOUNT_CHILD_GOLD), top(INV_ACCOUNT_CHILD_DEPOSIT));
    EXPECT_GT(top(INV_ACCOUNT_CHILD_DEPOSIT), top(INV_ACCOUNT_CHILD_WITHDRAW));
    EXPECT_GT(top(INV_ACCOUNT_CHILD_WITHDRAW), top(INV_ACCOUNT_CHILD_PAGES));
}

TEST_F(InvAccountTest, TheGoldSplitDialogIsPlacedInsideTheWindowWithItsControls) {
    // The split dialog takes its layout from the program's forms, which have to be loaded before
    // it is created.
    GmTestLoadProgramForms();
    AccountTestBuildInventory(1);
    Open(false);
    FrameSetRect(m_window, Vec2{0, 0}, Vec2{340, 500});
    const struct {
        uint32_t carried, stored, button, dialog;
    } cases[] = {
        {2, 0, INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG},
        {0, 7, INV_ACCOUNT_CHILD_WITHDRAW, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG},
    };
    for (const auto& c : cases) {
        InvTestSetGold(c.carried, c.stored);
        IFrameLayoutPass();
        FrameNotify(Child(c.button), 6, 0, nullptr);
        // The dialog came into being after the last pass, so its controls have no rectangles until
        // this one.
        IFrameLayoutPass();
        uint32_t dialog = Child(c.dialog);
        // The checks below use the dialog as a parent frame, so the test stops here without it.
        ASSERT_TRUE(dialog) << c.dialog;
        EXPECT_EQ(GmTestMisplaced({{"dialog", m_window, c.dialog}}), "") << c.dialog;
        EXPECT_EQ(GmTestMisplaced({{"prompt", dialog, GM_GOLD_SPLIT_CHILD_PROMPT},
                                   {"edit", dialog, GM_GOLD_SPLIT_CHILD_EDIT},
                                   {"max", dialog, GM_GOLD_SPLIT_CHILD_MAX},
                                   {"ok", dialog, GM_GOLD_SPLIT_CHILD_OK},
                                   {"cancel", dialog, GM_GOLD_SPLIT_CHILD_CANCEL}}),
                  "")
            << c.dialog;
        FrameDestroy(dialog);
    }
}

// The storage window inside the program that a run against the loopback game server starts.
class InvAccountPeerWorld : public InvPeerWorld<InvAccountTest> {
public:
    // Notification 6 from a button starts a move; from a split dialog it brings the chosen amount
    // as its value. The test below names the messages these steps must produce.
    void Body() override {
        AccountTestBuildInventory(1);
        Open(false);
        const struct {
            uint32_t carried, stored, button;
        } presses[] = {{1, 0, INV_ACCOUNT_CHILD_DEPOSIT}, {99999, 7, INV_ACCOUNT_CHILD_WITHDRAW}};
        for (const auto& press : presses) {
            InvTestSetGold(press.carried, press.stored);
            FrameNotify(Child(press.button), 6, 0, nullptr);
        }
        // The split dialogs' amounts, the second more than the caps allow now.
        InvTestSetGold(500, 999000);
        FrameNotify(Child(INV_ACCOUNT_CHILD_DEPOSIT), 6, 0, nullptr);
        FrameNotify(Child(INV_ACCOUNT_CHILD_DEPOSIT_DIALOG), 6, 300, nullptr);
        // The gold is still 500 and 999000, since a request does not change it locally here; each
        // amount is worked out from those two numbers.
        FrameNotify(Child(INV_ACCOUNT_CHILD_DEPOSIT), 6, 0, nullptr);
        FrameNotify(Child(INV_ACCOUNT_CHILD_DEPOSIT_DIALOG), 6, 5000, nullptr);
        FrameNotify(Child(INV_ACCOUNT_CHILD_WITHDRAW), 6, 0, nullptr);
        FrameNotify(Child(INV_ACCOUNT_CHILD_WITHDRAW_DIALOG), 6, 2500, nullptr);
    }
};

void AccountPeerScript() {
    static InvAccountPeerWorld s_world;
    s_world.Run();
}

// Each traced message holds the carried and stored gold after the move. From 500 and 999000,
// depositing 300 gives 200 and 999300; depositing 5000 is cut to the 500 carried, giving 0 and
// 999500; withdrawing 2500 gives 3000 and 996500.
TEST(InvAccountPeerTest, GoldMovesReachTheGameServerWithinTheCaps) {
    const TestGameRequestRun run = {ItemMsgRegister, AccountPeerScript, 122, 122};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") +
                                   "122 [0, 1]|122 [100000, 6]|122 [200, 999300]|122 [0, 999500]|122 [3000, 996500]|\n"));
}

}  // namespace
