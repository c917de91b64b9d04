// The salvage window: the options it offers, the chance it shows, the confirmation a materials
// salvage asks, how it ends, and the requests as the loopback game server reads them.
#include "ui/game/inventory/invsalvage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/item/itemmsg.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "ui/game/gmdoll_test.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/inventory/invrequest.h"

namespace {

// Opens the salvage window on a fixed set of items and drives it by sending its children's
// notifications. For each test the fixture builds the inventory, a listener for broadcasts and a
// parent frame, and Open replaces the window of the step before. The fixture's template parameter
// picks the world beneath it, one with a clock or one that can draw. The last test runs the same
// fixture against the loopback game server in a process of its own and compares the requests that
// arrive.
const uint32_t SALVAGE_ITEM = 70, SALVAGE_STACK = 71, SALVAGE_PART_A = 72, SALVAGE_PART_B = 73;
const uint32_t SALVAGE_TOOL = 74, SALVAGE_EXPERT_TOOL = 75, SALVAGE_NO_FORMULA = 76;
const uint32_t SALVAGE_WINDOW_CODE = 40;

// The third value is the quantity: only SALVAGE_STACK, with 3, counts as a stack. The fifth is the
// formula, where ITEM_FORMULAS means none, so SALVAGE_ITEM and SALVAGE_STACK can give materials.
// The last is the tool kind, 6 for the expert tool.
void SalvageTestBuildItems() {
    InvTestCreateInventory();
    InvTestAddItem({SALVAGE_ITEM, 24, 1, 0, 12, 0, 0});
    InvTestAddItem({SALVAGE_STACK, 11, 3, 0, 12, 0, 0});
    InvTestAddItem({SALVAGE_PART_A, 8, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddItem({SALVAGE_PART_B, 8, 1, 0, ITEM_FORMULAS, 0, 0});
    InvTestAddItem({SALVAGE_TOOL, 29, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_TOOL, 2});
    InvTestAddItem({SALVAGE_EXPERT_TOOL, 29, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_TOOL, 6});
    InvTestAddItem({SALVAGE_NO_FORMULA, 24, 1, 0, ITEM_FORMULAS, 0, 0});
}

// The window's world, with a clock: without a device, or with one (GmDollWindowTest) where a
// test draws the window.
class InvSalvageClockedTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
    }
};

template <class World>
class InvSalvageFixture : public World {
protected:
    void SetUp() override {
        World::SetUp();
        SalvageTestBuildItems();
        // Cleared once the items are in, so that a test does not count what building them
        // broadcast.
        s_invTestHeard.clear();
        m_listener = InvTestCreateListener();
        m_parent = FrameCreate(0, 0, 0, InvTestParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        // The parent takes an open salvage window with it, which has to happen while the item
        // client still holds the items.
        FrameDestroy(m_parent);
        FrameDestroy(m_listener);
        ItemCliReset();
        World::TearDown();
    }

    uint32_t Open(const InvSalvageCreate& create) {
        if (uint32_t open = Window())
            FrameDestroy(open);
        // Cleared only after the old window is destroyed, since its end may broadcast a salvage
        // state of its own.
        s_invTestHeard.clear();
        return FrameCreate(m_parent, 0x300, SALVAGE_WINDOW_CODE, InvSalvageProc, const_cast<InvSalvageCreate*>(&create),
                           nullptr);
    }
    uint32_t Window() const { return FrameGetChild(m_parent, SALVAGE_WINDOW_CODE); }
    uint32_t Child(uint32_t code) const { return FrameGetChild(Window(), code); }
    // The options listed, by code, in list order.
    std::vector<uint32_t> Options() const {
        std::vector<uint32_t> options;
        uint32_t item = 0, code = 0;
        uint32_t list = Child(INV_SALVAGE_CHILD_OPTIONS);
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
        // Each step asks for the item that follows `code`; an item of 0 ends the walk, at once for
        // an empty list.
        while (item) {
            options.push_back(code);
            CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code);
        }
        return options;
    }
    // 6 is the notification the window takes as a press of Salvage or Cancel.
    void Press(uint32_t code) const { FrameNotify(Child(code), 6, 0, nullptr); }
    void Choose(uint32_t option) const {
        // Stands for the player's click on an option, and so runs SalvageChoose in the window.
        FrameNotify(Child(INV_SALVAGE_CHILD_OPTIONS), CTL_FRAMELIST_NOTIFY_SELECTED, option, nullptr);
    }
    size_t StatesHeard() const { return InvTestHeardOf(UI_MSG_SALVAGE_STATE).size(); }

    uint32_t m_listener = 0;
    uint32_t m_parent = 0;
};

using InvSalvageTest = InvSalvageFixture<InvSalvageClockedTest>;
// Drawing reads the preferences.
class InvSalvageDrawnTest : public InvSalvageFixture<GmDollWindowTest> {
protected:
    void SetUp() override {
        InvSalvageFixture<GmDollWindowTest>::SetUp();
        PrefTestInitializeOnce();
    }
};

TEST_F(InvSalvageTest, OptionsFollowTheComponentsTheFormulaAndTheTool) {
    // Codes 0 to 2 are components by index and 3 is the materials, so a gap at index 1 gives {0,
    // 2, 3}. The ids 900 to 905 were not added to the inventory; each counts as 0 and leaves
    // nothing to list.
    const struct {
        const char* name;
        InvSalvageCreate create;
        std::vector<uint32_t> options;
    } cases[] = {
        {"two components and materials", {SALVAGE_ITEM, {SALVAGE_PART_A, 0, SALVAGE_PART_B}, SALVAGE_ITEM, SALVAGE_TOOL},
         {0, 2, 3}},
        {"an expert tool takes no materials", {SALVAGE_ITEM, {SALVAGE_PART_A}, SALVAGE_ITEM, SALVAGE_EXPERT_TOOL}, {0}},
        {"no formula, no materials", {SALVAGE_NO_FORMULA, {0, SALVAGE_PART_B}, SALVAGE_NO_FORMULA, SALVAGE_TOOL}, {1}},
        {"nothing at all", {SALVAGE_NO_FORMULA, {}, SALVAGE_NO_FORMULA, SALVAGE_TOOL}, {}},
        {"items the client does not know", {900, {901, 902, 903}, 904, 905}, {}},
    };
    for (const auto& c : cases) {
        Open(c.create);
        EXPECT_EQ(Options(), c.options) << c.name;
    }
}

TEST_F(InvSalvageDrawnTest, AnOptionsPictureLiesOnTheOpenTabsSlotBackground) {
    Open({SALVAGE_ITEM, {SALVAGE_PART_A}, SALVAGE_ITEM, SALVAGE_TOOL});
    uint32_t option = 0, code = 0;
    CtlFrameListGetItemRelative(Child(INV_SALVAGE_CHILD_OPTIONS), CTL_FRAMELIST_FIRST, 0, &option, &code);
    ASSERT_TRUE(option);
    // The window needs a size before the layout pass can place the option, and the content pass
    // then builds the models read below.
    FrameSetRect(Window(), Vec2{0, 0}, Vec2{300, 400});
    IFrameLayoutPass();
    IFrameContentPass(0);
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(option), 0, &models);
    ASSERT_EQ(models.Count(), 1u);
    // The 39 x 48 picture's place; image 13 of the 52 x 64 backgrounds, four a row on the sheet.
    const float* lowerLeft = FrameTestVertex(models[0], 0);
    const float* upperRight = FrameTestVertex(models[0], 3);
    EXPECT_FLOAT_EQ(upperRight[0] - lowerLeft[0], 39);
    EXPECT_FLOAT_EQ(std::abs(upperRight[1] - lowerLeft[1]), 48);
    // Image 13 lies in column 13 % 4 = 1, so its left edge is 52 texels in; with half a texel
    // added that is 52.5 of the sheet's 256.
    EXPECT_FLOAT_EQ(lowerLeft[3], 52.5f / 256);
}

TEST_F(InvSalvageTest, TheChanceFallsWithTheSalvageTitlesTiers) {
    const wchar_t* name = TextEncode(5);
    // The chance is 50 less 3 for each tier point: 2 + 3 gives 35, while 10 + 10 would give -10
    // and is held at 0. Kind 6 gives 0 before the titles are looked at.
    const struct {
        const char* name;
        uint32_t first, second, toolKind, chance;
    } cases[] = {
        {"no titles", 0, 0, 2, 50}, {"tiers summing to 5", 2, 3, 2, 35}, {"an expert tool", 2, 3, 6, 0},
        {"tiers past 16", 10, 10, 2, 0},
    };
    for (const auto& c : cases) {
        // Word 1 is the tier's value, the number that InvSalvageChance adds up over both titles.
        const uint32_t tiers[2][2] = {{0, c.first}, {0, c.second}};
        for (uint32_t i = 0; i < 2; ++i) {
            CharCliTitleTierSet(7 + i, tiers[i], name);
            // Title 45 or 46 at tier 7 or 8, held when its value is above 0.
            const uint32_t block[CHAR_TITLE_WORDS] = {0, tiers[i][1], 7 + i};
            CharCliTitleSet(45 + i, block, name, nullptr);
        }
        EXPECT_EQ(InvSalvageChance(c.toolKind), c.chance) << c.name;
    }
}

TEST_F(InvSalvageTest, MaterialsBesideComponentsAreConfirmedFirst) {
    Open({SALVAGE_ITEM, {SALVAGE_PART_A}, SALVAGE_ITEM, SALVAGE_TOOL});
    // The window starts on its first component, so the materials must be chosen before Salvage can
    // lead to the confirmation.
    Choose(INV_SALVAGE_OPTION_MATERIALS);
    Press(INV_SALVAGE_CHILD_SALVAGE);
    ASSERT_TRUE(Window());
    ASSERT_TRUE(Child(INV_SALVAGE_CHILD_CONFIRM));
    EXPECT_FALSE(FrameIsEnabled(Window()));
    // Declined: the player may choose again.
    FrameNotify(Child(INV_SALVAGE_CHILD_CONFIRM), DLGMSG_NOTIFY_BUTTON_4, 0, nullptr);
    EXPECT_TRUE(FrameIsEnabled(Window()));
    Press(INV_SALVAGE_CHILD_SALVAGE);
    FrameNotify(Child(INV_SALVAGE_CHILD_CONFIRM), DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
    EXPECT_FALSE(Window());
    // The item is not a stack, so its end sends one state; the declined round before it sent none.
    EXPECT_EQ(StatesHeard(), 1u);
}

TEST_F(InvSalvageTest, HowTheWindowEnds) {
    // A component: at once.
    Open({SALVAGE_ITEM, {SALVAGE_PART_A}, SALVAGE_ITEM, SALVAGE_TOOL});
    // Nothing is chosen beforehand: the only component is already the initial option.
    Press(INV_SALVAGE_CHILD_SALVAGE);
    EXPECT_FALSE(Window());
    // Materials of a stack: the window stays for the next of the stack, and only its Cancel still
    // takes the mouse.
    Open({SALVAGE_STACK, {}, SALVAGE_STACK, SALVAGE_TOOL});
    // With no component to give up, the materials are requested without a confirmation.
    Press(INV_SALVAGE_CHILD_SALVAGE);
    ASSERT_TRUE(Window());
    EXPECT_TRUE(FrameIsEnabledInTree(Child(INV_SALVAGE_CHILD_CANCEL)));
    EXPECT_FALSE(FrameIsEnabledInTree(Child(INV_SALVAGE_CHILD_SALVAGE)));
    EXPECT_FALSE(FrameIsEnabledInTree(Child(INV_SALVAGE_CHILD_OPTIONS)));
    // The tool used up ends it; another item taken away does not.
    InvTestBroadcast(UI_MSG_ITEM_SLOT_REMOVED, {INV_TEST_INVENTORY, SALVAGE_PART_A, 0, 0});
    EXPECT_TRUE(Window());
    // Word 1 now names the window's own tool, unlike the broadcast before it.
    InvTestBroadcast(UI_MSG_ITEM_SLOT_REMOVED, {INV_TEST_INVENTORY, SALVAGE_TOOL, 0, 0});
    EXPECT_FALSE(Window());
    // Open cleared what was heard, so the state sent by the first window of this test is not
    // counted.
    EXPECT_EQ(StatesHeard(), 0u) << "a stack keeps its salvage state";
    // Closing cancels.
    Open({SALVAGE_ITEM, {}, SALVAGE_ITEM, SALVAGE_TOOL});
    uint32_t handled = 0;
    IFrameSend(IFrameGet(Window()), FRAME_MSG_CLOSE_QUERY, nullptr, &handled);
    EXPECT_FALSE(Window());
    // This item is single, so cancelling it sends the state that the stack above left out.
    EXPECT_EQ(StatesHeard(), 1u);
}

// The salvage window inside the program that a run against the loopback game server starts.
class InvSalvagePeerWorld : public InvPeerWorld<InvSalvageTest> {
public:
    // Plays six answers over five windows: component 1, a cancel, materials after confirmation,
    // materials without components, and for the stack first its materials and then a cancel by
    // closing.
    void Body() override {
        const InvSalvageCreate withParts = {SALVAGE_ITEM, {SALVAGE_PART_A, SALVAGE_PART_B}, SALVAGE_ITEM, SALVAGE_TOOL};
        Open(withParts);
        Choose(1);
        Press(INV_SALVAGE_CHILD_SALVAGE);
        Open(withParts);
        Press(INV_SALVAGE_CHILD_CANCEL);
        Open(withParts);
        Choose(INV_SALVAGE_OPTION_MATERIALS);
        Press(INV_SALVAGE_CHILD_SALVAGE);
        FrameNotify(Child(INV_SALVAGE_CHILD_CONFIRM), DLGMSG_NOTIFY_BUTTON_6, 0, nullptr);
        Open({SALVAGE_ITEM, {}, SALVAGE_ITEM, SALVAGE_TOOL});
        Press(INV_SALVAGE_CHILD_SALVAGE);
        // The rest of a stack is given up by closing the window.
        Open({SALVAGE_STACK, {}, SALVAGE_STACK, SALVAGE_TOOL});
        // The window survives this press because the stack holds 3, which is what lets the close
        // query below reach it.
        Press(INV_SALVAGE_CHILD_SALVAGE);
        uint32_t handled = 0;
        IFrameSend(IFrameGet(Window()), FRAME_MSG_CLOSE_QUERY, nullptr, &handled);
    }
};

void SalvagePeerScript() {
    static InvSalvagePeerWorld s_world;
    s_world.Run();
}

TEST(InvSalvagePeerTest, TheChoiceReachesTheGameServer) {
    const TestGameRequestRun run = {ItemMsgRegister, SalvagePeerScript, 117, 121};
    // The trace keeps the order of Body: 121 carries the chosen component's index, 120 stands for
    // each materials request and 118 for each cancel, the last one coming from the closed stack
    // window.
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "121 [1]|118 []|120 []|120 []|120 []|118 []|\n"));
}

}  // namespace
