// The inventory window: which bag opens on creation and by tabs, keys and the in-game view's
// messages, what closes it, the trash's refusals and its destruction as the loopback game server
// reads it.
#include "ui/game/inventory/inv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/item/itemcliui.h"
#include "client/item/itemmsg.h"
#include "client/pref/pref.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/gmdoll_test.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invequipment.h"
#include "ui/game/inventory/invslot.h"

namespace {

const uint32_t WINDOW_PREF_BAG = 9;
const uint32_t WINDOW_BAG_ITEM_FIRST = 20, WINDOW_BAG_ID_FIRST = 100, WINDOW_PLAIN = 40;

// Bags in bag slots 0, 1 and 4; a plain item in bag 0.
void WindowTestBuildInventory() {
    InvTestCreateInventory();
    for (uint32_t bagSlot : {0u, 1u, 4u}) {
        InvTestAddItem({WINDOW_BAG_ITEM_FIRST + bagSlot, 3, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, bagSlot, WINDOW_BAG_ID_FIRST + bagSlot, 5,
                      WINDOW_BAG_ITEM_FIRST + bagSlot);
    }
    InvTestAddItem({WINDOW_PLAIN, 11, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestPlace(WINDOW_PLAIN, WINDOW_BAG_ID_FIRST, 0);
}

// The equipment panel's doll draws with a device of its own.
class InvWindowTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        GmDollWindowTest::SetUp();
        PrefTestInitializeOnce();
        WindowTestBuildInventory();
        s_invTestNotes.clear();
        s_invTestQueryAnswer = 0;
        m_parent = FrameCreate(0, 0, 0, InvTestParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        PrefSetValue(WINDOW_PREF_BAG, 0);
        ItemCliReset();
        GmDollWindowTest::TearDown();
    }

    void Open(uint32_t remembered, uint32_t answer) {
        PrefSetValue(WINDOW_PREF_BAG, remembered);
        s_invTestQueryAnswer = answer;
        m_window = FrameCreate(m_parent, 0x300, 1, InvProc, nullptr, nullptr);
        s_invTestQueryAnswer = 0;
    }
    // The bag panels that are shown; -1 for none.
    int32_t OpenBag() const {
        int32_t open = -1;
        for (uint32_t bagSlot = 0; bagSlot < INV_BAG_TABS; ++bagSlot) {
            uint32_t panel = FrameGetChild(m_window, bagSlot);
            if (panel && FrameIsShown(panel)) {
                EXPECT_EQ(open, -1) << "two bags shown";
                open = int32_t(bagSlot);
            }
        }
        return open;
    }
    void Control(uint32_t msgId, uint32_t bagSlot) {
        FrameSendMessage(m_window, msgId, reinterpret_cast<void*>(uintptr_t(bagSlot)), nullptr);
    }
    uint32_t Tab(uint32_t tab) const { return FrameGetChild(FrameGetChild(m_window, INV_CHILD_BAGS), tab); }
    void ClickTab(uint32_t tab) const {
        const Vec2 point = {5, 5};
        FrameNotify(Tab(tab), INV_SLOT_NOTIFY_CLICK, reinterpret_cast<uintptr_t>(&point), nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_window = 0;
};

TEST_F(InvWindowTest, TheRememberedBagAndTheViewsAnswerChooseTheFirstBag) {
    const struct {
        const char* name;
        uint32_t remembered, answer;
        int32_t open;
    } cases[] = {
        {"nothing remembered", 0, 0, -1},
        {"bag 1 remembered", 2, 0, 1},
        {"the view holds the choice", 2, 1, 4},
        {"remembered bag slot without a bag", 4, 0, -1},
    };
    for (const auto& c : cases) {
        Open(c.remembered, c.answer);
        EXPECT_EQ(OpenBag(), c.open) << c.name;
        FrameDestroy(m_window);
    }
}

// The window sizes itself to its contents: the space it is offered does not widen it.
TEST_F(InvWindowTest, TheWindowMeasuresItsContentsWhateverSpaceItIsOffered) {
    Open(0, 0);
    Vec2 narrow = {0, 0}, wide = {0, 0};
    FrameMeasure(&narrow, m_window, Vec2{2000, 2000});
    FrameMeasure(&wide, m_window, Vec2{4000, 2000});
    EXPECT_GT(narrow.x, 0.0f);
    EXPECT_LT(narrow.x, 2000.0f);
    EXPECT_EQ(wide.x, narrow.x);
}

TEST_F(InvWindowTest, TabsOpenBagsAndTheToggleClosesTheOpenOne) {
    Open(0, 0);
    ClickTab(1);
    EXPECT_EQ(OpenBag(), 1);
    EXPECT_EQ(PrefGetValue(WINDOW_PREF_BAG), 2u);
    ClickTab(1);
    EXPECT_EQ(OpenBag(), 1);
    Control(INV_MSG_TOGGLE_BAG, 1);
    EXPECT_EQ(OpenBag(), -1);
    // The view asks for the equippable bag only in place of another open one.
    Control(INV_MSG_OPEN_EQUIPPABLE, 0);
    EXPECT_EQ(OpenBag(), -1);
    Control(INV_MSG_OPEN_BAG, 0);
    Control(INV_MSG_OPEN_EQUIPPABLE, 0);
    EXPECT_EQ(OpenBag(), 4);
    // A tab of a bag slot without a bag opens nothing.
    ClickTab(2);
    EXPECT_EQ(OpenBag(), -1);
}

TEST_F(InvWindowTest, TheViewIsToldOfOpenedBagsAndChosenTabsButTheEquippableOne) {
    Open(0, 0);
    ClickTab(0);
    ClickTab(4);
    auto opened = InvTestNotesOf(INV_NOTIFY_BAG_OPENED);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].value, 0u);
    EXPECT_EQ(opened[1].value, 4u);
    EXPECT_EQ(InvTestNotesOf(INV_NOTIFY_BAG_CHOSEN).size(), 1u);
}

TEST_F(InvWindowTest, SwappingTheOpenBagClosesItAndTheRememberedBagStays) {
    Open(2, 0);
    ASSERT_EQ(OpenBag(), 1);
    InvTestBroadcast(UI_MSG_ITEM_BAG_SLOTS_SWAPPED, {INV_TEST_INVENTORY + 5, 1, 0});
    EXPECT_EQ(OpenBag(), 1);
    InvTestBroadcast(UI_MSG_ITEM_BAG_SLOTS_SWAPPED, {INV_TEST_INVENTORY, 0, 1});
    EXPECT_EQ(OpenBag(), -1);
    EXPECT_EQ(PrefGetValue(WINDOW_PREF_BAG), 2u);
    Control(INV_MSG_REOPEN, 0);
    EXPECT_EQ(OpenBag(), 1);
}

TEST_F(InvWindowTest, TheTrashRefusesTheFirstBagAndBagsHoldingItems) {
    Open(0, 0);
    uint32_t trash = FrameGetChild(FrameGetChild(m_window, INV_CHILD_BAGS), INV_BAGS_CHILD_TRASH);
    const struct {
        uint32_t code, item;
        int32_t effect;
    } cases[] = {
        {INV_DRAG_ITEM, WINDOW_PLAIN, 4},
        {INV_DRAG_BAG_ITEM, WINDOW_BAG_ITEM_FIRST, 0},
        {INV_DRAG_BAG_ITEM, WINDOW_BAG_ITEM_FIRST + 1, 4},
        {INV_DRAG_GOLD, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t effect = -1;
        uint32_t item = c.item;
        FrameMsgDropTarget target = {0, 0, c.code, &item, &effect, 0, 0};
        IFrameSend(IFrameGet(trash), FRAME_MSG_DROP_QUERY, &target, nullptr);
        EXPECT_EQ(effect, c.effect) << c.code << " " << c.item;
    }
}

TEST_F(InvWindowTest, TheTrashAsksFirstAndLeavesAnItemTheServerTookMeanwhile) {
    Open(0, 0);
    uint32_t trash = FrameGetChild(FrameGetChild(m_window, INV_CHILD_BAGS), INV_BAGS_CHILD_TRASH);
    int32_t effect = 0;
    uint32_t item = WINDOW_PLAIN;
    FrameMsgDropTarget target = {0, 0, INV_DRAG_ITEM, &item, &effect, 0, 0};
    IFrameSend(IFrameGet(trash), FRAME_MSG_DROP, &target, nullptr);
    EXPECT_EQ(effect, 4);
    uint32_t question = FrameGetChild(trash, INV_TRASH_CHILD_CONFIRM);
    ASSERT_NE(question, 0u);
    // The server replaces the item with nothing while the player reads the question.
    GmItemTestReceive(ItemMsgGetTables(), {348, 0, WINDOW_PLAIN});
    ASSERT_FALSE(ItemCliValidate(WINDOW_PLAIN));
    // Destroying what is gone would be a fatal assertion in the item client.
    FrameNotify(question, DLGMSG_NOTIFY_BUTTON_5, 0, nullptr);
}

// The program's form file gives the tab row and the equipment panel their size in the window and
// every tab, the trash, slot, menu and the doll a place of its own in them: without it the player
// could neither reach a bag nor throw an item away.
TEST_F(InvWindowTest, TheProgramsFormsGiveEveryTabSlotAndTheTrashAPlaceOfItsOwn) {
    GmTestLoadProgramForms();
    Open(2, 0);
    FrameSetRect(m_window, Vec2{0, 0}, Vec2{400, 800});
    IFrameLayoutPass();
    const uint32_t bags = FrameGetChild(m_window, INV_CHILD_BAGS);
    const uint32_t equipment = FrameGetChild(m_window, INV_CHILD_EQUIPMENT);
    const std::vector<GmTestPlacedChild> parts = {{"tab row", m_window, INV_CHILD_BAGS},
                                                  {"equipment", m_window, INV_CHILD_EQUIPMENT},
                                                  {"bag panel", m_window, 1}};
    const std::vector<GmTestPlacedChild> tabs = {{"Slot1", bags, 0}, {"Slot2", bags, 1},
                                                 {"Slot3", bags, 2}, {"Slot4", bags, 3},
                                                 {"Slot5", bags, 4}, {"Trash", bags, INV_BAGS_CHILD_TRASH}};
    const uint32_t slot = INV_EQUIPMENT_SLOT_CHILD_FIRST, menu = INV_EQUIPMENT_CHILD_VIS_CAPE;
    const std::vector<GmTestPlacedChild> equipped = {{"PrimaryHand", equipment, slot},
                                                     {"SecondaryHand", equipment, slot + 1},
                                                     {"ChestArmor", equipment, slot + 2},
                                                     {"LegArmor", equipment, slot + 3},
                                                     {"Helm", equipment, slot + 4},
                                                     {"Boots", equipment, slot + 5},
                                                     {"Gloves", equipment, slot + 6},
                                                     {"Costume1", equipment, slot + 7},
                                                     {"Costume2", equipment, slot + 8},
                                                     {"Cape", equipment, INV_EQUIPMENT_CHILD_CAPE},
                                                     {"Doll", equipment, INV_EQUIPMENT_CHILD_DOLL},
                                                     {"VisCape", equipment, menu},
                                                     {"VisHelm", equipment, menu + 1},
                                                     {"VisCostume1", equipment, menu + 2},
                                                     {"VisCostume2", equipment, menu + 3},
                                                     {"Gold", equipment, INV_EQUIPMENT_CHILD_GOLD},
                                                     {"SaveLoad", equipment, INV_EQUIPMENT_CHILD_TEMPLATES},
                                                     {"ConfigEquipSets", equipment, INV_EQUIPMENT_CHILD_SET_BUTTON}};
    EXPECT_EQ(GmTestMisplaced(parts) + GmTestMisplaced(tabs) + GmTestMisplaced(equipped), "");
}

// The trash's question stands whole on the screen over the inventory window: a child of the small
// trash tab deep in the window, it would open at the tab's corner under the equipment panel and
// the bag panel, which are drawn after the tab row.
TEST_F(InvWindowTest, TheTrashsQuestionOpensOnTheScreenOverTheWindow) {
    GmTestLoadProgramForms();
    Open(1, 0);
    FrameSetRect(m_window, Vec2{0, 0}, Vec2{250, 620});
    IFrameLayoutPass();
    uint32_t trash = FrameGetChild(FrameGetChild(m_window, INV_CHILD_BAGS), INV_BAGS_CHILD_TRASH);
    int32_t effect = 0;
    uint32_t item = WINDOW_PLAIN;
    FrameMsgDropTarget target = {0, 0, INV_DRAG_ITEM, &item, &effect, 0, 0};
    IFrameSend(IFrameGet(trash), FRAME_MSG_DROP, &target, nullptr);
    IFrameLayoutPass();
    uint32_t question = FrameGetChild(trash, INV_TRASH_CHILD_CONFIRM);
    ASSERT_NE(question, 0u);
    MathRect rect = IFrameGet(question)->rect.window;
    Vec2 screen = FrameGetRootSize();
    EXPECT_TRUE(rect.x1 >= 0 && rect.y1 >= 0 && rect.x2 <= screen.x && rect.y2 <= screen.y)
        << rect.x1 << " " << rect.y1 << " " << rect.x2 << " " << rect.y2;
    int32_t questionDepth = IFrameCacheDrawDepth(IFrameGet(question));
    ASSERT_GE(questionDepth, 0);
    uint32_t count = 0;
    Frame* const* drawn = IFrameCacheDrawList(&count);
    std::vector<uint32_t> covering;
    for (uint32_t index = uint32_t(questionDepth) + 1; index < count; ++index) {
        uint32_t id = drawn[index]->msg.id;
        MathRect other = drawn[index]->rect.window;
        bool overlaps = other.x1 < rect.x2 && rect.x1 < other.x2 && other.y1 < rect.y2 && rect.y1 < other.y2;
        if (overlaps && FrameIsAncestor(m_window, id) && !FrameIsAncestor(question, id))
            covering.push_back(FrameGetChildCode(id));
    }
    EXPECT_EQ(covering, std::vector<uint32_t>{});
    FrameDestroy(question);
}

// The trash inside the program that a run against the loopback game server starts: an item dropped
// on it and kept, then dropped again and destroyed by the question's first button (text 23).
class InvTrashPeerWorld : public InvPeerWorld<GmItemWindowTest> {
public:
    void Body() override {
        WindowTestBuildInventory();
        const uint32_t trash = FrameCreate(0, 0, INV_BAGS_CHILD_TRASH, InvTrashProc, nullptr, nullptr);
        for (uint32_t answer : {DLGMSG_NOTIFY_BUTTON_2, DLGMSG_NOTIFY_BUTTON_5}) {
            int32_t effect = 0;
            uint32_t item = WINDOW_PLAIN;
            FrameMsgDropTarget target = {0, 0, INV_DRAG_ITEM, &item, &effect, 0, 0};
            IFrameSend(IFrameGet(trash), FRAME_MSG_DROP, &target, nullptr);
            FrameNotify(FrameGetChild(trash, INV_TRASH_CHILD_CONFIRM), answer, 0, nullptr);
        }
    }
};

void TrashPeerScript() {
    static InvTrashPeerWorld s_world;
    s_world.Run();
}

TEST(InvTrashPeerTest, OnlyTheQuestionsDestroyButtonSendsTheDestruction) {
    const TestGameRequestRun run = {ItemMsgRegister, TrashPeerScript, 103, 103};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "103 [" + std::to_string(WINDOW_PLAIN) + "]|\n"));
}

}  // namespace
