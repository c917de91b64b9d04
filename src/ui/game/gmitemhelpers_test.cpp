// The item operations: whose inventory is whose, which request a move or an equip becomes, and
// equip masks the server may send out of range.
#include "ui/game/gmitemhelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/char/cli/chclimsg.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "testkit/logcapture.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmitemsplit.h"
#include "ui/game/gmviewitemmove.h"
#include "ui/game/inventory/invrequest.h"

namespace {

// Builds a small world of one player, one hero and a few items from server messages, then compares
// the requests that the item operations issue with expected strings. The fixture swaps the request
// table for HELPER_RECORDER, whose functions write each call as text into s_helperRequests instead
// of sending it. That vector is shared, so the fixture clears it before a test and the table loops
// clear it before each case. The closing test drives the same operations through the view's equip
// and move handlers; the mask test needs no world and runs without the fixture.
const uint32_t HELPER_PLAYER = 21;
const uint32_t HELPER_AGENT = 5;
const uint32_t HELPER_HERO_AGENT = 50;
const uint32_t HELPER_PLAYER_INVENTORY = 7;
const uint32_t HELPER_HERO_INVENTORY = 9;
// Item 5 a stack of 3 and bag item 8 loose in the backpack of bag slot 0 (bag 101); bag item 7
// provides the bag of slot 1 (bag 104); item 20 worn by the player in equip slot 3, item 30 by the
// hero in equip slot 2.
const uint32_t HELPER_STACK = 5, HELPER_BAG_LOOSE = 8, HELPER_BAG_IN_USE = 7, HELPER_WORN = 20, HELPER_HERO_WORN = 30;

// File scope lets the recorder's lambdas reach it: they have to convert to plain function pointers
// and therefore cannot capture anything.
std::vector<std::string> s_helperRequests;

void Heard(const std::string& request) {
    s_helperRequests.push_back(request);
}

// The entries follow the field order of GmItemRequests. Targets are written as bag:slot, where the
// bag is a bag id for the unequip requests and a bag slot, possibly -1, for the moves.
const GmItemRequests HELPER_RECORDER = {
    [](uint32_t item) { Heard("equip " + std::to_string(item)); },
    [](uint32_t agent, uint32_t item) { Heard("equip " + std::to_string(item) + " on " + std::to_string(agent)); },
    [](uint32_t equipSlot, uint32_t bagId, uint32_t slot) {
        Heard("unequip " + std::to_string(equipSlot) + " to " + std::to_string(bagId) + ":" + std::to_string(slot));
    },
    [](uint32_t agent, uint32_t equipSlot, uint32_t bagId, uint32_t slot) {
        Heard("unequip " + std::to_string(equipSlot) + " of " + std::to_string(agent) + " to " + std::to_string(bagId) +
              ":" + std::to_string(slot));
    },
    [](uint32_t item, int32_t bag, uint32_t slot) {
        Heard("move " + std::to_string(item) + " to " + std::to_string(bag) + ":" + std::to_string(slot));
        // The suffix matters: the lambda's return type is deduced, and a plain 1 would make it
        // int, which does not convert to a function pointer returning uint32_t.
        return 1u;
    },
    [](uint32_t item, uint32_t quantity, int32_t bag, uint32_t slot) {
        Heard("split " + std::to_string(quantity) + " of " + std::to_string(item) + " to " + std::to_string(bag) + ":" +
              std::to_string(slot));
        return 1u;
    },
    [](uint32_t item, int32_t bag, uint32_t slot) {
        Heard("move bag " + std::to_string(item) + " to " + std::to_string(bag) + ":" + std::to_string(slot));
        return 1u;
    },
};

class GmItemHelpersTest : public GmItemWindowTest {
protected:
    // The base fixture has to come first, because it creates the property context in which the
    // item client keeps what the following messages teach it.
    void SetUp() override {
        GmItemWindowTest::SetUp();
        s_helperRequests.clear();
        GmItemTestSetRequests(&HELPER_RECORDER);
        GmItemTestBuildPlayerAndHero(HELPER_PLAYER, HELPER_AGENT, HELPER_HERO_AGENT, HELPER_HERO_INVENTORY);
        BuildInventories();
    }
    void TearDown() override {
        // The request table is global to the process, so the default is put back before the world
        // goes; otherwise the recorder would stay in force for later tests.
        GmItemTestSetRequests(nullptr);
        GmItemWindowTest::TearDown();
    }

    // Messages are ordered by what they refer to: the inventories, then the items, then the bags,
    // one of which names a bag item, and finally the places of items in those bags.
    static void BuildInventories() {
        const MsgTables* items = ItemMsgGetTables();
        GmItemTestReceive(items, {323, HELPER_PLAYER_INVENTORY, 0});
        GmItemTestReceive(items, {323, HELPER_HERO_INVENTORY, 1});
        GmItemTestAdd(HELPER_STACK, 2, 3);
        GmItemTestAdd(HELPER_BAG_LOOSE, ITEM_TYPE_BAG, 1);
        GmItemTestAdd(HELPER_BAG_IN_USE, ITEM_TYPE_BAG, 1);
        GmItemTestAdd(HELPER_WORN, 2, 1);
        GmItemTestAdd(HELPER_HERO_WORN, 2, 1);
        const uint32_t basic = 1, equipment = 2;
        GmItemTestReceive(items, {318, HELPER_PLAYER_INVENTORY, basic, 0, 101, 5, 0});
        // The last field names the bag item that provides this bag. The other bags pass 0 there,
        // so only item 7 counts as a bag in use.
        GmItemTestReceive(items, {318, HELPER_PLAYER_INVENTORY, basic, 1, 104, 3, HELPER_BAG_IN_USE});
        GmItemTestReceive(items, {318, HELPER_PLAYER_INVENTORY, equipment, 0, 102, 9, 0});
        GmItemTestReceive(items, {318, HELPER_HERO_INVENTORY, equipment, 0, 109, 9, 0});
        // The placements give inventory, item, bag id and slot. For bags 102 and 109, which are of
        // the equipment kind, that slot is the equip slot the move tests expect back: 3 for the
        // player's item and 2 for the hero's.
        GmItemTestReceive(items, {317, HELPER_PLAYER_INVENTORY, HELPER_STACK, 101, 0});
        GmItemTestReceive(items, {317, HELPER_PLAYER_INVENTORY, HELPER_BAG_LOOSE, 101, 1});
        GmItemTestReceive(items, {317, HELPER_PLAYER_INVENTORY, HELPER_WORN, 102, 3});
        GmItemTestReceive(items, {317, HELPER_HERO_INVENTORY, HELPER_HERO_WORN, 109, 2});
    }
};

}  // namespace

TEST_F(GmItemHelpersTest, AgentsAndInventoriesFindEachOther) {
    EXPECT_EQ(GmItemGetAgentInventory(HELPER_AGENT), HELPER_PLAYER_INVENTORY);
    EXPECT_EQ(GmItemGetAgentInventory(HELPER_HERO_AGENT), HELPER_HERO_INVENTORY);
    // One past the hero's id belongs to nobody, which shows that an unknown but valid id gives 0
    // and not somebody else's inventory.
    EXPECT_EQ(GmItemGetAgentInventory(HELPER_HERO_AGENT + 1), 0u);
    EXPECT_EQ(GmItemGetInventoryAgent(HELPER_PLAYER_INVENTORY), HELPER_AGENT);
    EXPECT_EQ(GmItemGetInventoryAgent(HELPER_HERO_INVENTORY), HELPER_HERO_AGENT);
    EXPECT_EQ(GmItemGetInventoryAgent(HELPER_HERO_INVENTORY + 1), 0u);
}

TEST_F(GmItemHelpersTest, AgentIdsBeyondTheServersRangeAreLoggedAndOwnNothing) {
    // The values lie just outside 1..65535 on both sides, plus the largest uint32_t.
    for (uint32_t agent : {0u, 0x10000u, 0xFFFFFFFFu}) {
        // A new capture for each agent makes every id produce its own log line; a shared one would
        // be satisfied by the first.
        CTestLogCapture log;
        EXPECT_EQ(GmItemGetAgentInventory(agent), 0u) << agent;
        EXPECT_FALSE(log.Lines().empty()) << agent;
    }
    CTestLogCapture log;
    EXPECT_EQ(GmItemGetInventoryAgent(0), 0u);
    EXPECT_FALSE(log.Lines().empty());
}

TEST_F(GmItemHelpersTest, AMoveBecomesTheRequestItsItemNeeds) {
    // Each row exercises one branch of GmItemMoveToBag. All 3 of the stack make a move, while 2 of
    // 3 make a split. For worn items the bag slot turns into a bag id, so slot 1 becomes 104 and
    // slot 0 becomes 101, and -1 becomes id 0. An empty string stands for no request at all.
    const struct {
        uint32_t item, quantity;
        int32_t bag;
        uint32_t slot;
        const char* request;
    } cases[] = {
        {HELPER_STACK, 3, 1, 2, "move 5 to 1:2"},
        {HELPER_STACK, 2, 1, 2, "split 2 of 5 to 1:2"},
        {HELPER_STACK, 3, -1, 0, "move 5 to -1:0"},
        {HELPER_BAG_LOOSE, 1, 1, 0, "move bag 8 to 1:0"},
        {HELPER_BAG_IN_USE, 1, 0, 4, ""},
        {HELPER_WORN, 1, 1, 2, "unequip 3 to 104:2"},
        {HELPER_WORN, 1, -1, 0, "unequip 3 to 0:0"},
        {HELPER_HERO_WORN, 1, 0, 1, "unequip 2 of 50 to 101:1"},
    };
    for (const auto& c : cases) {
        s_helperRequests.clear();
        GmItemMoveToBag(c.item, c.quantity, c.bag, c.slot);
        std::string heard = s_helperRequests.empty() ? "" : s_helperRequests[0];
        EXPECT_EQ(heard, c.request) << c.item << " x" << c.quantity;
        // Only the first request is compared above, so this catches a move that sends a second
        // one.
        EXPECT_LE(s_helperRequests.size(), 1u);
    }
}

TEST_F(GmItemHelpersTest, EquippingReachesThePlayerOrTheHero) {
    GmItemEquip(HELPER_STACK, HELPER_AGENT);
    // The same item goes to both agents, so only the target decides between the request without an
    // agent and the one that names it.
    GmItemEquip(HELPER_STACK, HELPER_HERO_AGENT);
    EXPECT_EQ(s_helperRequests, (std::vector<std::string>{"equip 5", "equip 5 on 50"}));
}

TEST(GmItemMask, MasksNameWeaponsAndArmourAndNothingBeyondTheSlots) {
    // The rows take the edges of each group: 0x001 and 0x002 are the weapon bits, 0x004 and 0x100
    // the lowest and highest armour bits. 0x200 is the first bit past the slots. 0xFFFFFFFF
    // contains valid bits too, yet names neither, because one excess bit spoils the mask.
    const struct {
        uint32_t mask;
        bool armor, weapon;
    } cases[] = {
        {0x001, false, true}, {0x002, false, true},  {0x004, true, false},  {0x100, true, false},
        {0x1FF, true, true},  {0x000, false, false}, {0x200, false, false}, {0xFFFFFFFF, false, false},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        EXPECT_EQ(GmItemMaskHasArmor(c.mask), c.armor) << std::hex << c.mask;
        EXPECT_EQ(GmItemMaskHasWeapon(c.mask), c.weapon) << std::hex << c.mask;
        // An empty mask names nothing but is valid, so it must not log; only values above 0x1FF
        // may.
        EXPECT_EQ(log.Lines().empty(), c.mask <= EQUIP_MASK_ALL) << std::hex << c.mask;
    }
}

namespace {

// The in-game view as far as the item requests need it: it hands its notifications on.
uint32_t ItemRequestViewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The message id is tested first because data is a FrameNotifyRecord only for this message.
    // Notifications that the split handler does not claim fall through to the default procedure.
    if (hdr->msgId == FRAME_MSG_NOTIFY && GmViewItemSplitNotify(*static_cast<const FrameNotifyRecord*>(data)))
        return 0;
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// The inventory windows' requests as the view carries them out: an equip on the controlled
// character or a hero, a whole stack moved, a split stack moved by the count the player chose in
// the quantity dialog, a single item moved without asking; requests without an item or agent
// change nothing.
TEST_F(GmItemHelpersTest, TheViewCarriesOutTheInventorysMoveAndEquipRequests) {
    const uint32_t view = FrameCreate(0, 0, 1, ItemRequestViewProc, nullptr, nullptr);
    // The last three rows must stay silent: no item, no agent, and agent 51, which is neither the
    // controlled character nor a hero. GmItemEquip asserts on such input, so the view's handler
    // has to stop them before calling it.
    const struct {
        GmItemEquipRequest equip;
        std::vector<std::string> heard;
    } equips[] = {
        {{HELPER_STACK, HELPER_AGENT}, {"equip 5"}},
        {{HELPER_STACK, HELPER_HERO_AGENT}, {"equip 5 on 50"}},
        {{0, HELPER_AGENT}, {}},
        {{HELPER_STACK, 0}, {}},
        {{HELPER_STACK, HELPER_HERO_AGENT + 1}, {}},
    };
    for (const auto& c : equips) {
        s_helperRequests.clear();
        // The table is const, so the handler is given the address of a local copy.
        GmItemEquipRequest request = c.equip;
        GmViewItemEquipRequested(view, UI_MSG_ITEM_EQUIP_REQUEST, &request);
        EXPECT_EQ(s_helperRequests, c.heard) << c.equip.item << " on " << c.equip.agent;
    }
    // The fields are item, bag, slot and a flag that asks for a split. INV_SLOT_ANY becomes -1 as
    // a bag but goes through as 255 as a slot. The loose bag sets the flag and still moves at
    // once, since a quantity of 1 leaves nothing to divide. Item 99 was never added, so nothing is
    // requested.
    const struct {
        InvItemMoveRequest move;
        std::vector<std::string> heard;
    } moves[] = {
        {{HELPER_STACK, 1, 4, 0}, {"move 5 to 1:4"}},
        {{HELPER_STACK, INV_SLOT_ANY, INV_SLOT_ANY, 0}, {"move 5 to -1:255"}},
        {{HELPER_BAG_LOOSE, 1, INV_SLOT_ANY, 1}, {"move bag 8 to 1:255"}},
        {{99, 1, 4, 0}, {}},
    };
    for (const auto& c : moves) {
        s_helperRequests.clear();
        InvItemMoveRequest request = c.move;
        GmViewItemMoveRequested(view, UI_MSG_ITEM_MOVE_REQUEST, &request);
        EXPECT_EQ(s_helperRequests, c.heard) << c.move.item;
        // None of these moves may leave a quantity dialog open, or the split case below could find
        // an old one.
        EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_ITEM_SPLIT), 0u) << c.move.item;
    }
    s_helperRequests.clear();
    // With the flag set and 3 in the stack, the request must wait for the dialog, so nothing has
    // been recorded when it opens.
    InvItemMoveRequest split = {HELPER_STACK, 1, 2, 1};
    GmViewItemMoveRequested(view, UI_MSG_ITEM_MOVE_REQUEST, &split);
    const uint32_t dialog = FrameGetChild(view, GM_VIEW_CHILD_ITEM_SPLIT);
    ASSERT_NE(dialog, 0u) << "a stack of 3 asks how many";
    EXPECT_TRUE(s_helperRequests.empty());
    // The test confirms without touching the count, so the 1 in the expected split is the number
    // the dialog starts with.
    FrameNotify(FrameGetChild(dialog, GM_ITEM_SPLIT_CHILD_OK), 6, 0, nullptr);
    EXPECT_EQ(s_helperRequests, std::vector<std::string>{"split 1 of 5 to 1:2"});
    // Confirming also has to close the dialog, leaving its child code free in the view.
    EXPECT_EQ(FrameGetChild(view, GM_VIEW_CHILD_ITEM_SPLIT), 0u);
    FrameDestroy(view);
}
