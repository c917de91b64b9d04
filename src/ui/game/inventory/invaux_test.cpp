// The auxiliary bag window: its slots and their rows, how taking items out ends it, and the request
// its button sends as the loopback game server reads it.
#include "ui/game/inventory/invaux.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/inventory/inv_test.h"

namespace {

const uint32_t AUX_TEST_BAG_KIND = 3;  // the item client's kind of the auxiliary bag
const uint32_t AUX_TEST_BAG_SLOT = 6;
const uint32_t AUX_TEST_BAG_ID = 106;
const uint32_t AUX_TEST_ITEM_FIRST = 60;
const uint32_t AUX_TEST_SLOT_REMOVED = 0x100000EF;

// The auxiliary bag of `capacity` slots holding one item in each of `slots`: item
// AUX_TEST_ITEM_FIRST + slot.
void AuxTestBuildBag(uint32_t capacity, const std::vector<uint32_t>& slots) {
    InvTestCreateInventory();
    InvTestAddBag(AUX_TEST_BAG_KIND, AUX_TEST_BAG_SLOT, AUX_TEST_BAG_ID, capacity, 0);
    for (uint32_t slot : slots) {
        InvTestAddItem({AUX_TEST_ITEM_FIRST + slot, 11, 1, 0, ITEM_FORMULAS, 0, 0});
        InvTestPlace(AUX_TEST_ITEM_FIRST + slot, AUX_TEST_BAG_ID, slot);
    }
}

class InvAuxTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        m_parent = FrameCreate(0, 0, 0, InvTestParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{800, 600});
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    void Open() { m_window = FrameCreate(m_parent, 0x300, 0, InvAuxProc, nullptr, nullptr); }
    bool IsOpen() const { return FrameIsValid(m_window); }
    uint32_t Slot(uint32_t index) const { return FrameGetChild(m_window, INV_AUX_SLOT_CHILD_FIRST + index); }
    uint32_t SlotItem(uint32_t index) const {
        uint32_t item = 0;
        FrameSendMessage(Slot(index), 70, nullptr, &item);
        return item;
    }
    void PressAcceptAll() const { FrameNotify(FrameGetChild(m_window, INV_AUX_CHILD_ACCEPT_ALL), 6, 0, nullptr); }

    uint32_t m_parent = 0;
    uint32_t m_window = 0;
};

TEST_F(InvAuxTest, SlotsShowTheBagInRowsOfFourFromTheTop) {
    AuxTestBuildBag(6, {0, 4, 5});
    Open();
    const struct {
        uint32_t index, item;
        Vec2 position;
    } slots[] = {
        {0, AUX_TEST_ITEM_FIRST, {0, 152}},      {1, 0, {41, 152}}, {3, 0, {123, 152}},
        {4, AUX_TEST_ITEM_FIRST + 4, {0, 102}}, {5, AUX_TEST_ITEM_FIRST + 5, {41, 102}},
    };
    FrameSetRect(m_window, Vec2{0, 0}, Vec2{170, 200});
    IFrameLayoutPass();
    for (const auto& slot : slots) {
        EXPECT_EQ(SlotItem(slot.index), slot.item) << slot.index;
        Vec2 position = {-1, -1}, size = {};
        FrameGetRects(Slot(slot.index), &position, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(position.x, slot.position.x) << slot.index;
        EXPECT_FLOAT_EQ(position.y, slot.position.y) << slot.index;
        EXPECT_FLOAT_EQ(size.x, 39) << slot.index;
        EXPECT_FLOAT_EQ(size.y, 48) << slot.index;
    }
    EXPECT_FALSE(Slot(6));
}

// In the program the form file puts the button at the window's foot, below two rows of slots.
TEST_F(InvAuxTest, TheProgramsFormPutsTheButtonBelowTheSlots) {
    GmTestLoadProgramForms();
    AuxTestBuildBag(8, {0, 7});
    Open();
    FrameSetRect(m_window, Vec2{0, 0}, Vec2{162, 132});
    IFrameLayoutPass();
    std::vector<GmTestPlacedChild> children = {{"AcceptAll", m_window, INV_AUX_CHILD_ACCEPT_ALL}};
    for (uint32_t index = 0; index < 8; ++index)
        children.push_back({"slot", m_window, INV_AUX_SLOT_CHILD_FIRST + index});
    EXPECT_EQ(GmTestMisplaced(children), "");
}

TEST_F(InvAuxTest, TheWindowEndsWhenTheLastItemIsTakenOut) {
    AuxTestBuildBag(4, {1, 2});
    Open();
    const uint32_t inventory = INV_TEST_INVENTORY;
    const struct {
        const char* name;
        std::vector<uint32_t> words;
        uint32_t slotOneItem;
        bool open;
    } steps[] = {
        {"another bag", {inventory, AUX_TEST_ITEM_FIRST + 1, 0, 1}, AUX_TEST_ITEM_FIRST + 1, true},
        {"another inventory", {inventory + 1, AUX_TEST_ITEM_FIRST + 1, 6, 1}, AUX_TEST_ITEM_FIRST + 1, true},
        // An empty slot reads as item 0: it counts nothing.
        {"item 0", {inventory, 0, 6, 0}, AUX_TEST_ITEM_FIRST + 1, true},
        {"the first item", {inventory, AUX_TEST_ITEM_FIRST + 1, 6, 1}, 0, true},
        {"the first item again", {inventory, AUX_TEST_ITEM_FIRST + 1, 6, 1}, 0, true},
        {"the last item", {inventory, AUX_TEST_ITEM_FIRST + 2, 6, 2}, 0, false},
    };
    for (const auto& step : steps) {
        InvTestBroadcast(AUX_TEST_SLOT_REMOVED, step.words);
        ASSERT_EQ(IsOpen(), step.open) << step.name;
        if (step.open) {
            EXPECT_EQ(SlotItem(1), step.slotOneItem) << step.name;
        }
    }
}

// The auxiliary window inside the program that a run against the loopback game server starts.
class InvAuxPeerWorld : public InvPeerWorld<InvAuxTest> {
public:
    void Body() override {
        AuxTestBuildBag(4, {0});
        Open();
        PressAcceptAll();
        // Nothing is left once the item is out; the window is gone with it.
        InvTestBroadcast(AUX_TEST_SLOT_REMOVED, {INV_TEST_INVENTORY, AUX_TEST_ITEM_FIRST, 6, 0});
        ItemCliReset();
        AuxTestBuildBag(4, {});
        Open();
        PressAcceptAll();
        // The server took the bag away while the window stayed.
        ItemCliReset();
        AuxTestBuildBag(4, {2});
        Open();
        ItemCliReset();
        PressAcceptAll();
        FrameDestroy(m_window);
    }
};

void AuxPeerScript() {
    static InvAuxPeerWorld s_world;
    s_world.Run();
}

TEST(InvAuxPeerTest, AcceptAllAsksOnlyWhileItemsAreLeft) {
    const TestGameRequestRun run = {ItemMsgRegister, AuxPeerScript, 113, 113};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "113 [106]|\n"));
}

}  // namespace
