// The item unlock page: the components listed by group, the one chosen across the groups, its
// cost against the balance, the unlock request and the unlocked version taking the locked one's
// place, and the item-type buttons that ask for another list; the game server reads the unlock.
#include "ui/game/vendor/vnunlockitem.h"

#include <gtest/gtest.h>

#include "engine/frame/frtimer.h"
#include "ui/game/gmapi.h"
#include "ui/game/vendor/vnlearn_test.h"
#include "ui/game/vendor/vnpage_test.h"
#include "ui/game/vendor/vnprofbutton.h"
#include "ui/game/vendor/vnrewardpoints.h"
#include "ui/game/vendor/vnwire_test.h"
#include "ui/uictlgroupheader.h"

namespace {

// Components: of profession 3, of no profession, an insignia's upgrade; not a component, one
// for an item type nothing upgrades, and the unlocked versions of the first two.
const uint32_t ITEM_WARRIOR = 60, ITEM_COMMON = 61, ITEM_UPGRADE = 62, ITEM_SWORD = 63, ITEM_ODD = 64,
               ITEM_WARRIOR_UNLOCKED = 65, ITEM_MONK = 66;

class VnUnlockItemTest : public VnLearnTest {
protected:
    void SetUp() override {
        VnLearnTest::SetUp();
        Component(ITEM_WARRIOR, 3, 0, 1000);
        Component(ITEM_COMMON, 0, 0, 500);
        Component(ITEM_UPGRADE, 3, 27, 2000);
        Component(ITEM_ODD, 0, 3, 100);
        Component(ITEM_WARRIOR_UNLOCKED, 3, 0, 0);
        Component(ITEM_MONK, 5, 0, 100);
        AddItem(ITEM_SWORD, 2, 1, 0, 0);
        CharCliProfessionSet(CharCliAgentGetControlled(), 3, 0);
    }
    // A component for `target` items (0: any) of `profession` that takes `cost` points to unlock.
    static void Component(uint32_t item, uint32_t profession, uint32_t target, uint32_t cost) {
        GmItemTestReceive(ItemMsgGetTables(), {349, item, 0x80000001, 8, 0, 0, 0, 1, 0, 0});
        std::vector<uint32_t> details = {351, item, 900, 1, 0x100 + 900};
        details.resize(36, 0);
        details.push_back(2);
        details.push_back(603u << 20 | target << 8);
        details.push_back(614u << 20 | (cost & 0xFFFFF));
        GmItemTestReceive(ItemMsgGetTables(), details);
        GmItemTestReceive(ItemMsgGetTables(), {345, item, profession});
    }
    static void Items(std::vector<uint32_t> items, uint32_t kind = CHAR_TRANSACTION_UNLOCK_ITEM) {
        VnUnlockItemList list = {kind, uint32_t(items.size()), items.data()};
        FrameBroadcast(UI_MSG_VENDOR_UNLOCK_ITEM_LIST, &list, 0);
    }
    static void Replace(uint32_t oldItem, uint32_t newItem) {
        VnUnlockItemReplaced replaced = {CHAR_TRANSACTION_UNLOCK_ITEM, oldItem, newItem};
        FrameBroadcast(UI_MSG_VENDOR_UNLOCK_QUOTE, &replaced, 0);
    }
    static uint32_t Groups(uint32_t page) {
        return CtlViewGetPageFrame(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_GROUPS));
    }
    static uint32_t GroupList(uint32_t page, uint32_t group) {
        return FrameGetChild(CtlFrameListGetItemFrameId(Groups(page), group), VN_UNLOCK_ITEM_GROUP_CHILD_LIST);
    }
    // The rows of a group in list order.
    static std::vector<uint32_t> Rows(uint32_t page, uint32_t group) {
        std::vector<uint32_t> rows;
        const uint32_t list = GroupList(page, group);
        uint32_t frame = 0, code = 0;
        for (CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &frame, &code); frame;
             CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &frame, &code))
            rows.push_back(code);
        return rows;
    }
    static uint32_t DetailItem(uint32_t page) {
        const uint32_t detail = FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_DETAIL);
        if (!FrameIsShown(detail))
            return 0;
        uint32_t item = 0;
        FrameSendMessage(detail, VN_ITEM_MSG_GET_ITEM, nullptr, &item);
        return item;
    }
};

}  // namespace

// Components go to the group of their profession, upgrades to the group of none; what is no
// component, or upgrades no type, is left out; the player's profession and none start open.
TEST_F(VnUnlockItemTest, ComponentsAreGroupedByProfession) {
    const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_ITEM);
    ASSERT_TRUE(page);
    Items({ITEM_WARRIOR, ITEM_COMMON, ITEM_UPGRADE, ITEM_SWORD, ITEM_ODD, 999, ITEM_WARRIOR, ITEM_MONK});
    EXPECT_EQ(Rows(page, 3), std::vector<uint32_t>{ITEM_WARRIOR});
    EXPECT_EQ(Rows(page, 0), (std::vector<uint32_t>{ITEM_COMMON, ITEM_UPGRADE}));
    EXPECT_EQ(Rows(page, 5), std::vector<uint32_t>{ITEM_MONK});
    EXPECT_FALSE(CtlFrameListGetItemFrameId(Groups(page), 2));
    const struct {
        uint32_t group;
        bool open;
    } cases[] = {{3, true}, {0, true}, {5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameIsShown(GroupList(page, c.group)), c.open) << c.group;
    // A group of upgrades alone has no header.
    Items({ITEM_UPGRADE});
    EXPECT_FALSE(FrameGetChild(CtlFrameListGetItemFrameId(Groups(page), 0), VN_UNLOCK_ITEM_GROUP_CHILD_HEADER));
    // A list of another kind is no one's here.
    Items({ITEM_WARRIOR}, CHAR_TRANSACTION_UNLOCK_SKILL);
    EXPECT_EQ(Rows(page, 0), std::vector<uint32_t>{ITEM_UPGRADE});
}

// One choice across the groups: the detail row shows it with its cost, and the unlock is on when
// the balance covers it; an item of another group takes the choice over.
TEST_F(VnUnlockItemTest, OneItemIsChosenAcrossTheGroups) {
    const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_ITEM);
    Items({ITEM_WARRIOR, ITEM_COMMON, ITEM_UPGRADE});
    EXPECT_EQ(DetailItem(page), 0u);
    const struct {
        uint32_t group, item, balance, points;
        TextId costText;
        bool allowed;
    } cases[] = {
        {3, ITEM_WARRIOR, 999, 1000, 1075, false}, {3, ITEM_WARRIOR, 1000, 1000, 1075, true},
        {0, ITEM_COMMON, 500, 500, 1075, true},    {0, ITEM_UPGRADE, 1999, 2000, 1075, false},
        {0, ITEM_UPGRADE, 2000, 2000, 1075, true},
    };
    for (const auto& c : cases) {
        SetStats(0, 0, c.balance);
        CtlFrameListSelect(GroupList(page, c.group), c.item);
        EXPECT_EQ(DetailItem(page), c.item);
        const uint32_t cost = FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_COST);
        EXPECT_TRUE(FrameIsShown(cost));
        TArray<wchar_t> text;
        CtlTextGetCodedText(FrameGetChild(cost, VN_REWARD_POINTS_CHILD_TEXT), &text);
        EXPECT_EQ(std::wstring(text.Ptr()), TextEncodeArgs(c.costText, TEXT_PARAM_NUM1, c.points, TEXT_PARAM_END));
        EXPECT_EQ(Enabled(page, VN_UNLOCK_ITEM_CHILD_UNLOCK), c.allowed) << c.item << " " << c.balance;
    }
    EXPECT_FALSE(CtlFrameListGetSelection(GroupList(page, 3)).hasSelection) << "the other group let go";
    EXPECT_EQ(CtlFrameListGetSelection(Groups(page)).code, 0u);
    // The balance rising turns the unlock on without choosing again.
    SetStats(0, 0, 0);
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_ITEM_CHILD_UNLOCK));
    SetStats(0, 0, 5000);
    EXPECT_TRUE(Enabled(page, VN_UNLOCK_ITEM_CHILD_UNLOCK));
}

// The unlock asks for the chosen item once; the unlocked version takes its place and stays
// chosen, shown as unlocked; a refusal shows its text.
TEST_F(VnUnlockItemTest, AnUnlockedItemTakesTheLockedOnesPlace) {
    CVnTestRequestRecorder recorder;
    SetStats(0, 0, 5000);
    const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_ITEM);
    Items({ITEM_COMMON, ITEM_WARRIOR, ITEM_MONK});
    Component(ITEM_MONK, 3, 0, 100);
    Items({ITEM_COMMON, ITEM_WARRIOR, ITEM_MONK});
    CtlFrameListSelect(GroupList(page, 3), ITEM_WARRIOR);
    Press(page, VN_UNLOCK_ITEM_CHILD_UNLOCK);
    Press(page, VN_UNLOCK_ITEM_CHILD_UNLOCK);
    EXPECT_EQ(VnTestRequests(), std::vector<std::string>{"15 0 [] 0 [60:1]"});
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_UNLOCK_ITEM, 2);
    EXPECT_TRUE(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_ERROR));
    EXPECT_TRUE(Enabled(page, VN_UNLOCK_ITEM_CHILD_UNLOCK));
    Press(page, VN_UNLOCK_ITEM_CHILD_UNLOCK);
    EXPECT_TRUE(VnTestDoneSounds().empty()) << "a refusal";
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_UNLOCK_ITEM, 0);
    EXPECT_EQ(VnTestDoneSounds(), std::vector<uint32_t>{144759});
    Replace(ITEM_WARRIOR, ITEM_WARRIOR_UNLOCKED);
    EXPECT_EQ(Rows(page, 3), (std::vector<uint32_t>{ITEM_WARRIOR_UNLOCKED, ITEM_MONK}));
    EXPECT_EQ(CtlFrameListGetSelection(GroupList(page, 3)).code, ITEM_WARRIOR_UNLOCKED);
    EXPECT_EQ(DetailItem(page), ITEM_WARRIOR_UNLOCKED);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_COST)));
    EXPECT_FALSE(Enabled(page, VN_UNLOCK_ITEM_CHILD_UNLOCK));
    const uint32_t row = CtlFrameListGetItemFrameId(GroupList(page, 3), ITEM_WARRIOR_UNLOCKED);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(row, VN_UNLOCK_ITEM_ROW_CHILD_TAG)));
    EXPECT_FALSE(FrameIsShown(
        FrameGetChild(CtlFrameListGetItemFrameId(GroupList(page, 3), ITEM_MONK), VN_UNLOCK_ITEM_ROW_CHILD_TAG)));
    // The last item replaced by none: its row goes and the detail with it.
    CtlFrameListSelect(GroupList(page, 3), ITEM_MONK);
    Replace(ITEM_MONK, 0);
    EXPECT_EQ(Rows(page, 3), std::vector<uint32_t>{ITEM_WARRIOR_UNLOCKED});
    EXPECT_EQ(VnTestRequests().size(), 2u);
}

// Each type button stands for its type; the type-0 button starts checked; checking another
// empties the list and asks the server for that type's list.
TEST_F(VnUnlockItemTest, TypeButtonsAskForTheirTypesList) {
    const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_ITEM);
    for (uint32_t i = 0; i < VN_UNLOCK_ITEM_TYPE_COUNT; ++i) {
        const uint32_t button = FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + i);
        EXPECT_EQ(VnFilterButtonGet(button), VN_UNLOCK_ITEM_TYPES[i]);
        EXPECT_EQ(CtlBtnIsChecked(button), i == 0);
        EXPECT_EQ(FrameHasTooltip(button), VnUnlockItemTypeTip(VN_UNLOCK_ITEM_TYPES[i]) != nullptr);
    }
    EXPECT_TRUE(VnTestAnswers().empty());
    Items({ITEM_WARRIOR});
    CtlFrameListSelect(GroupList(page, 3), ITEM_WARRIOR);
    const struct {
        uint32_t child, answer;
    } cases[] = {{VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + 11, 0xF000028},
                 {VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + 1, 0xF00001B},
                 {VN_UNLOCK_ITEM_CHILD_TYPE_FIRST, 0xF000000}};
    for (const auto& c : cases) {
        VnTestAnswers().clear();
        CtlBtnPress(FrameGetChild(page, c.child));
        EXPECT_EQ(VnTestAnswers(), std::vector<uint32_t>{c.answer});
        EXPECT_TRUE(CtlFrameListIsEmpty(Groups(page)));
        EXPECT_EQ(DetailItem(page), 0u);
        EXPECT_FALSE(Enabled(page, VN_UNLOCK_ITEM_CHILD_UNLOCK));
    }
}

// The tooltips: insignia and the two-handed pair are named by texts of their own; other types by
// their item-type texts, two when both exist.
TEST_F(VnUnlockItemTest, TypeTipsNameTheirTypes) {
    EXPECT_EQ(std::wstring(VnUnlockItemTypeTip(40)),
              TextEncodeArgs(54505, TEXT_PARAM_SEG1, TextEncode(39906), TEXT_PARAM_END));
    const std::wstring first = TextEncodeArgs(54505, TEXT_PARAM_SEG1, TextEncode(39659), TEXT_PARAM_END);
    const std::wstring second = TextEncodeArgs(54505, TEXT_PARAM_SEG1, TextEncode(39661), TEXT_PARAM_END);
    EXPECT_EQ(std::wstring(VnUnlockItemTypeTip(12)),
              TextEncodeArgs(54506, TEXT_PARAM_SEG1, first.c_str(), TEXT_PARAM_SEG2, second.c_str(), TEXT_PARAM_END));
    for (uint32_t type : {0u, 27u, 2u, 15u, 5u, 26u, 32u, 35u, 36u, 22u}) {
        const uint32_t a = GmGetItemTypeText(type, type ? 0x10000 : 0x100000);
        const uint32_t b = GmGetItemTypeText(type, type ? 0x100000 : 0x10000);
        const wchar_t* tip = VnUnlockItemTypeTip(type);
        if (a == GM_ITEM_TYPE_NO_TEXT && b == GM_ITEM_TYPE_NO_TEXT) {
            EXPECT_EQ(tip, nullptr) << type;
            continue;
        }
        ASSERT_NE(tip, nullptr) << type;
        const uint32_t shown = a != GM_ITEM_TYPE_NO_TEXT ? a : b;
        EXPECT_NE(std::wstring(tip).find(TextEncode(shown)), std::wstring::npos) << type;
    }
}

namespace {

// A component chosen and unlocked.
class VnUnlockItemWire : public VnWireWorld<VnUnlockItemTest> {
public:
    void Act() override {
        SetStats(0, 0, 5000);
        const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_ITEM);
        Items({ITEM_WARRIOR});
        CtlFrameListSelect(GroupList(page, 3), ITEM_WARRIOR);
        Press(page, VN_UNLOCK_ITEM_CHILD_UNLOCK);
    }
};

// The weapon type's buttons pressed in turn, from the last to the first: each asks for its type's list.
class VnUnlockItemTypesWire : public VnWireWorld<VnUnlockItemTest> {
public:
    static constexpr uint32_t PRESSED[] = {11, 1, 0};

    void Act() override {
        const uint32_t page = OfferKind(CHAR_TRANSACTION_UNLOCK_ITEM);
        for (uint32_t button : PRESSED)
            CtlBtnPress(FrameGetChild(page, VN_UNLOCK_ITEM_CHILD_TYPE_FIRST + button));
    }
};

}  // namespace

// Each type button's answer names its item type; the first button, checked from the start, asks
// again when pressed after another.
TEST(VnUnlockItemWireTest, TheTypeButtonsAskTheServerForTheirTypes) {
    std::string trace;
    for (uint32_t button : VnUnlockItemTypesWire::PRESSED)
        trace += "57 [" + std::to_string(0xF000000 + VN_UNLOCK_ITEM_TYPES[button]) + "]|";
    VnWireExpect<VnUnlockItemTypesWire>(57, 57, trace);
}

// The unlock is a transaction of kind 15 that gives nothing and receives one of the item.
TEST(VnUnlockItemWireTest, TheUnlockReachesTheServer) {
    VnWireExpect<VnUnlockItemWire>(75, 75, "75 [15, 0, [], [], 0, [" + std::to_string(ITEM_WARRIOR) + "], [1]]|");
}
