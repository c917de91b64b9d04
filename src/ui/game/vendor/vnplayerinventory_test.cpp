// The player inventory list of the sell and customize pages, seen through the sell page: groups
// shown as the bag selector chooses, rows following the item client, and the selection moving
// when its row goes.
#include "ui/game/vendor/vnplayerinventory.h"

#include "engine/event/event.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "ui/game/vendor/vninventory_test.h"

namespace {


class VnPlayerInventoryTest : public VnInventoryTest {
protected:
    static void Broadcast(uint32_t msgId, std::vector<uint32_t> words) { FrameBroadcast(msgId, words.data(), 0); }
    static void Toggle(uint32_t page, uint32_t group) { CtlBtnPress(BagButton(page, group)); }
};

// Drawn on the recording back end, whose device outlives the pages' models.
class VnBagButtonDrawTest : public VnPlayerInventoryTest {
protected:
    // The images a frame shows, by where each quad's texture starts on its 256 x 128 page of
    // 32 x 32 images, eight to a row.
    static std::vector<uint32_t> ImagesShown(uint32_t frame) {
        std::vector<uint32_t> images;
        for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
            TArray<HGrModel> models;
            IFrameContentAppendLayer(IFrameGet(frame), layer, &models);
            for (HGrModel model : models) {
                const uint32_t column = uint32_t(FrameTestVertex(model, 0)[3] * 8);
                const uint32_t row = uint32_t(FrameTestVertex(model, 3)[4] * 4);
                images.push_back(row * 8 + column);
            }
        }
        return images;
    }

private:
    CFrameTestDevice m_device;
};

}  // namespace

// The equipped items show only when the selector's style asks; the bags as the preferences say;
// the bundle never; an empty group's header says so.
TEST_F(VnPlayerInventoryTest, GroupsShowAsTheSelectorAndThePreferencesSay) {
    const struct {
        const char* name;
        uint32_t backpack, pouch;
        std::vector<std::string> rows;
        uint32_t selected;
    } cases[] = {
        {"both bags", 1, 1, {"1:91", "1:92", "1:93", "2:94"}, VN_INV_ARROWS},
        {"the pouch", 0, 1, {"2:94"}, VN_INV_CLOAK},
        {"no bag", 0, 0, {}, 0},
    };
    for (const auto& c : cases) {
        PrefSetFlag(VnBagShowPref(0), c.backpack);
        PrefSetFlag(VnBagShowPref(1), c.pouch);
        const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
        EXPECT_EQ(ShownRows(page), c.rows) << c.name;
        EXPECT_EQ(Selected(page), c.selected) << c.name;
        EXPECT_EQ(CtlBtnIsChecked(BagButton(page, 0)), c.backpack != 0) << c.name;
        EXPECT_FALSE(CtlBtnIsChecked(BagButton(page, VN_BAG_SELECT_GROUP_EQUIPPED))) << c.name;
    }
    // The empty slots' buttons are off; the equipped group's header names it, and the third bag's
    // says it is empty.
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    EXPECT_TRUE(FrameIsEnabled(BagButton(page, 1)));
    EXPECT_FALSE(FrameIsEnabled(BagButton(page, 2)));
    EXPECT_EQ(HeaderText(page, VN_INV_GROUP_EQUIPPED), std::wstring(TextEncode(1042)));
    EXPECT_EQ(HeaderText(page, 3), std::wstring(TextEncodeArgs(1041, TEXT_PARAM_SEG1, TextEncode(1), TEXT_PARAM_END)));
    Toggle(page, VN_BAG_SELECT_GROUP_EQUIPPED);
    EXPECT_EQ(ShownRows(page)[0], "0:90");
}

// The bag buttons store their choice in the bags' preference flags; the equipped button in none.
TEST_F(VnPlayerInventoryTest, BagButtonsRememberTheirChoice) {
    const uint32_t flags[] = {61, 62, 63, 64, 79};
    for (uint32_t bag = 0; bag < VN_BAG_SELECT_BAGS; ++bag)
        EXPECT_EQ(VnBagShowPref(bag), flags[bag]);
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    Toggle(page, 1);
    EXPECT_EQ(PrefGetFlag(62), 0u);
    EXPECT_EQ(ShownRows(page), (std::vector<std::string>{"1:91", "1:92", "1:93"}));
    Toggle(page, 1);
    EXPECT_EQ(PrefGetFlag(62), 1u);
    EXPECT_EQ(PrefGetFlag(61), 1u);
}

// A bag button shows its group's picture in its state: the fourth and fifth bag share the first's.
TEST(VnBagButtonImageTest, EachGroupHasItsPictureInFourStates) {
    const struct {
        uint32_t group, picture;
    } groups[] = {{0, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 0}, {VN_BAG_SELECT_GROUP_EQUIPPED, 16}};
    const struct {
        const char* name;
        bool enabled, checked, pushed;
        uint32_t look;
    } states[] = {
        {"off", false, false, false, 1},     {"off and checked", false, true, true, 1},
        {"pushed", true, false, true, 1},    {"pushed and checked", true, true, true, 3},
        {"released", true, false, false, 0}, {"checked", true, true, false, 2},
    };
    for (const auto& g : groups)
        for (const auto& s : states)
            EXPECT_EQ(VnBagButtonImage(g.group, s.enabled, s.checked, s.pushed), g.picture + s.look)
                << g.group << " " << s.name;
}

// Each bag button draws its own group's picture in its state: the backpack and the pouch shown,
// the empty bag slots off, the equipped items not shown.
TEST_F(VnBagButtonDrawTest, EachBagButtonDrawsItsGroupsPicture) {
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    IFrameLayoutPass();
    IFrameContentPass(0);
    const struct {
        uint32_t group, image;
    } cases[] = {{VN_BAG_SELECT_GROUP_EQUIPPED, 16}, {0, 2}, {1, 6}, {2, 9}, {3, 13}, {4, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ImagesShown(BagButton(page, c.group)), std::vector<uint32_t>{c.image}) << c.group;
}

// The button under the mouse lays the highlight over its picture; the others show their picture alone.
TEST_F(VnBagButtonDrawTest, TheButtonUnderTheMouseIsHighlighted) {
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    IFrameLayoutPass();
    IFrameContentPass(0);
    // The button's middle in root coordinates, from where the root's origin lies in the button's.
    Vec2 size;
    FrameGetRects(BagButton(page, 1), nullptr, &size, nullptr, nullptr);
    const Vec2 origin = IFrameMouseToFrame(IFrameGet(BagButton(page, 1)), Vec2{0, 0});
    const Vec2 root = FrameGetRootSize();
    const EventMouse event = {0, 0, (size.x / 2 - origin.x) / root.x, (size.y / 2 - origin.y) / root.y, 0, 0};
    const EventHdr hdr = {EVENT_MODE_SOURCE, EVENT_MOUSE_MOVE, sizeof(event), nullptr, nullptr};
    IFrameOnMouseMove(&hdr, &event);
    ASSERT_TRUE(FrameIsMouseOver(BagButton(page, 1)));
    IFrameContentPass(0);
    EXPECT_EQ(ImagesShown(BagButton(page, 1)).size(), 2u);
    for (uint32_t group : {0u, 2u, VN_BAG_SELECT_GROUP_EQUIPPED})
        EXPECT_EQ(ImagesShown(BagButton(page, group)).size(), 1u) << group;
}

// Hiding the selected item's group, or taking its item away, moves the selection to the next
// shown item after it, else the one before it, else none.
TEST_F(VnPlayerInventoryTest, TheSelectionMovesWhenItsRowGoes) {
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    Press(page, VN_INV_GROUP_BACKPACK, VN_INV_JUNK);
    ASSERT_EQ(Selected(page), VN_INV_JUNK);
    // The junk goes: the pouch's cloak follows it.
    InvTestPlace(VN_INV_JUNK, VN_INV_POUCH, 1);
    EXPECT_EQ(Selected(page), VN_INV_CLOAK);
    EXPECT_EQ(ShownRows(page), (std::vector<std::string>{"1:91", "1:92", "2:94", "2:93"}));
    // The last row of the last shown group goes: the one before it.
    Press(page, VN_INV_GROUP_POUCH, VN_INV_JUNK);
    Toggle(page, 1);
    EXPECT_EQ(Selected(page), VN_INV_GEM);
    // Hiding the backpack too leaves nothing: nothing is selected and Sell is off.
    Toggle(page, 0);
    EXPECT_EQ(Selected(page), 0u);
    EXPECT_FALSE(FrameIsEnabled(Action(page)));
    // Showing a group selects its first row again.
    Toggle(page, 1);
    EXPECT_EQ(Selected(page), VN_INV_CLOAK);
}

// Items placed, moved and changed follow in the list; other inventories' items and bags do not.
TEST_F(VnPlayerInventoryTest, TheListFollowsThePlayersItemsOnly) {
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    AddItem(96, 11, 1, 0, 5);
    InvTestPlace(96, VN_INV_POUCH, 2);
    EXPECT_EQ(ShownRows(page), (std::vector<std::string>{"1:91", "1:92", "1:93", "2:94", "2:96"}));
    Broadcast(UI_MSG_ITEM_SLOT_ADDED, {VN_INV_OTHER_OWNER, 97, 0, 5});
    Broadcast(UI_MSG_ITEM_SLOT_REMOVED, {VN_INV_OTHER_OWNER, VN_INV_GEM, 0, 1});
    Broadcast(UI_MSG_ITEM_EQUIP_SLOT_REMOVED, {VN_INV_OTHER_OWNER, VN_INV_SWORD, 0});
    Broadcast(UI_MSG_ITEM_SLOT_ADDED, {INV_TEST_INVENTORY, 98, 7, 0});
    EXPECT_EQ(ShownRows(page), (std::vector<std::string>{"1:91", "1:92", "1:93", "2:94", "2:96"}));
    // A bag of another inventory leaves the player's buttons alone.
    Broadcast(UI_MSG_ITEM_BAG_REMOVED, {VN_INV_OTHER_OWNER, 0});
    EXPECT_TRUE(FrameIsEnabled(BagButton(page, 0)));
    EXPECT_TRUE(CtlBtnIsChecked(BagButton(page, 0)));
    Broadcast(UI_MSG_ITEM_BAG_ADDED, {VN_INV_OTHER_OWNER, 2, 70});
    EXPECT_FALSE(FrameIsEnabled(BagButton(page, 2)));
    // The player's bag taken from its slot: its button goes off and its group hides.
    Broadcast(UI_MSG_ITEM_BAG_REMOVED, {INV_TEST_INVENTORY, 1});
    EXPECT_FALSE(FrameIsEnabled(BagButton(page, 1)));
    EXPECT_EQ(ShownRows(page), (std::vector<std::string>{"1:91", "1:92", "1:93"}));
    Broadcast(UI_MSG_ITEM_BAG_ADDED, {INV_TEST_INVENTORY, 1, VN_INV_POUCH_ITEM});
    EXPECT_TRUE(FrameIsEnabled(BagButton(page, 1)));
    EXPECT_EQ(ShownRows(page).size(), 5u);
    // The worn sword comes off into the backpack: its row moves there.
    Toggle(page, VN_BAG_SELECT_GROUP_EQUIPPED);
    InvTestPlace(VN_INV_SWORD, VN_INV_BACKPACK, 4);
    EXPECT_EQ(ShownRows(page)[3], "1:90");
    EXPECT_EQ(HeaderText(page, VN_INV_GROUP_EQUIPPED),
              std::wstring(TextEncodeArgs(1041, TEXT_PARAM_SEG1, TextEncode(1042), TEXT_PARAM_END)));
}

// The bag rows answer the page's questions; the equipped ones are not found.
TEST_F(VnPlayerInventoryTest, OnlyBagRowsAreFound) {
    const uint32_t page = Offer(CHAR_TRANSACTION_SELL);
    Toggle(page, VN_BAG_SELECT_GROUP_EQUIPPED);
    for (uint32_t item : {VN_INV_GEM, VN_INV_SWORD, VN_INV_BUNDLE}) {
        uint32_t frame = 7;
        VnPlayerInventoryRow row = {item, &frame};
        FrameSendMessage(Inventory(page), VN_PLAYER_INVENTORY_MSG_GET_ROW, &row, nullptr);
        bool shown = false;
        VnPlayerInventoryShown query = {item, &shown};
        FrameSendMessage(Inventory(page), VN_PLAYER_INVENTORY_MSG_IS_SHOWN, &query, nullptr);
        EXPECT_EQ(frame != 0, item == VN_INV_GEM) << item;
        EXPECT_EQ(shown, item == VN_INV_GEM) << item;
    }
}
