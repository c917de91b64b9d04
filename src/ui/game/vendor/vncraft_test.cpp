// The crafting page: what a formula costs against what the player holds, the cells of its
// materials, the stacks a craft hands over, and the page's own cache of the player's materials.
#include "ui/game/vendor/vncraft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref_test.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/inventory/inv_test.h"
#include "ui/game/vendor/vnelementcache.h"
#include "ui/game/vendor/vnlistpage.h"
#include "ui/game/vendor/vnpage_test.h"
#include "ui/game/vendor/vnquantity.h"

namespace {

const uint32_t CRAFT_VENDOR = 30;
const uint32_t CRAFT_BAG = 170;
const uint32_t CRAFT_SWORD = 60, CRAFT_CHARM = 61, CRAFT_BOW = 62;
const uint32_t CRAFT_MATERIAL_FIRST = 100;

// The first formula of `count` materials of distinct elements with the given skill point cost.
uint32_t FindFormula(uint32_t count, bool skillPoints) {
    for (uint32_t index = 0; index < ITEM_FORMULAS; ++index) {
        const ConstItemFormula& f = *ConstItemGetFormula(index);
        if (f.count != count || (f.skillPointCost != 0) != skillPoints || !f.goldCost)
            continue;
        bool distinct = true;
        for (uint32_t i = 0; i < f.count; ++i)
            for (uint32_t j = 0; j < i; ++j)
                distinct = distinct && f.ingredients[i].element != f.ingredients[j].element;
        if (distinct)
            return index;
    }
    ADD_FAILURE() << "no formula of " << count << " materials";
    return 0;
}

// An item made by `formula`, `multiplier` units of it per craft.
void AddCraftable(uint32_t item, uint32_t formula, uint32_t multiplier, uint32_t flags) {
    GmItemTestReceive(ItemMsgGetTables(), {349, item, 0x80000001, 2, 0, 0, formula + 1, multiplier, flags, 0});
    GmItemTestReceive(ItemMsgGetTables(), {351, item, 900, 1, 0x100 + 900});
}

class VnCraftTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        InvTestCreateInventory();
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, CRAFT_BAG, 20, 0);
        InvTestSetGold(100000, 0);
        m_twoMaterials = FindFormula(2, false);
        m_withPoints = FindFormula(1, true);
        AddCraftable(CRAFT_SWORD, m_twoMaterials, 2, 0);
        AddCraftable(CRAFT_CHARM, m_withPoints, 1, VN_ITEM_DATA_SINGLE_CRAFT);
        AddCraftable(CRAFT_BOW, m_twoMaterials, 1, 0);
        m_window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
    }
    void TearDown() override {
        if (FrameIsValid(m_window))
            FrameDestroy(m_window);
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    const ConstItemFormula& Formula(uint32_t index) const { return *ConstItemGetFormula(index); }

    // A stack of `quantity` of `element` placed in the bag; answers its item.
    uint32_t Carry(uint32_t element, uint32_t quantity) {
        const uint32_t item = CRAFT_MATERIAL_FIRST + m_materials;
        InvTestAddItem({item, 11, quantity, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, element});
        InvTestPlace(item, CRAFT_BAG, m_materials++);
        return item;
    }

    uint32_t Offer(std::vector<uint32_t> items) {
        CharCliDialogMessage<CharCliDialogPriceList> offer = {{CHAR_TRANSACTION_CRAFT, CRAFT_VENDOR, 0, 0},
                                                              {0.0f, uint32_t(items.size()), items.data()}};
        FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &offer.head, nullptr);
        const uint32_t pages = FrameGetChild(m_window, VN_FRAME_CHILD_PAGES);
        uint32_t page = 0;
        for (uint32_t code = 0; CtlPageGetPageFrame(pages, code); ++code)
            page = CtlPageGetPageFrame(pages, code);
        return page;
    }
    static uint32_t List(uint32_t page) { return CtlViewGetPageFrame(FrameGetChild(page, VN_LIST_PAGE_CHILD_LIST)); }
    static uint32_t Detail(uint32_t page) { return FrameGetChild(page, VN_LIST_PAGE_CHILD_DETAIL); }
    static bool CraftEnabled(uint32_t page) { return FrameIsEnabled(FrameGetChild(page, VN_LIST_PAGE_CHILD_ACTION)); }
    static void Press(uint32_t page) {
        FrameSendMessage(FrameGetChild(page, VN_LIST_PAGE_CHILD_ACTION), CTLBTN_MSG_PRESS, nullptr, nullptr);
    }
    static void Answer(uint32_t msgId, uint32_t result = 0) {
        uint32_t answer[2] = {CHAR_TRANSACTION_CRAFT, result};
        FrameBroadcast(msgId, answer, 0);
    }
    static uint32_t MaxQuantity(uint32_t page) {
        const uint32_t field = FrameGetChild(Detail(page), VN_CRAFT_ITEM_CHILD_QUANTITY);
        FrameSendMessage(field, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void*>(uintptr_t(1000000)), nullptr);
        uint32_t value = 0;
        FrameSendMessage(field, VN_QUANTITY_MSG_GET_VALUE, nullptr, &value);
        return value;
    }
    // Which of the detail row's material cells show, as "1100".
    static std::string CellsShown(uint32_t page) {
        std::string shown;
        const uint32_t materials = FrameGetChild(Detail(page), VN_CRAFT_ITEM_CHILD_FORMULA);
        for (uint32_t cell = 0; cell < VN_CRAFT_FORMULA_CELLS; ++cell)
            shown += FrameIsShown(FrameGetChild(materials, cell)) ? '1' : '0';
        return shown;
    }

    uint32_t m_window = 0;
    uint32_t m_twoMaterials = 0, m_withPoints = 0;
    uint32_t m_materials = 0;
};

}  // namespace

// Elements 38 and 40 trade icons; an element past the last has none.
TEST(VnCraftIconTest, ElementsShowTheirOwnIconButTwo) {
    const struct {
        uint32_t element, icon;
    } cases[] = {{0, 0}, {37, 37}, {38, 40}, {39, 39}, {40, 38}, {41, VN_CRAFT_NO_ICON}, {0xFFFFFFFF, VN_CRAFT_NO_ICON}};
    for (const auto& c : cases)
        EXPECT_EQ(VnCraftElementIcon(c.element), c.icon) << c.element;
}

// A formula of two materials shows two cells; without skill points, no skill point cell.
TEST_F(VnCraftTest, TheCellsShowTheFormulasMaterials) {
    const uint32_t page = Offer({CRAFT_SWORD, CRAFT_CHARM});
    CtlFrameListSelect(List(page), CRAFT_SWORD);
    EXPECT_EQ(CellsShown(page), "1100");
    EXPECT_FALSE(FrameIsShown(FrameGetChild(Detail(page), VN_CRAFT_ITEM_CHILD_SKILL_POINTS)));
    CtlFrameListSelect(List(page), CRAFT_CHARM);
    EXPECT_EQ(CellsShown(page), "1000");
    EXPECT_TRUE(FrameIsShown(FrameGetChild(Detail(page), VN_CRAFT_ITEM_CHILD_SKILL_POINTS)));
}

// Materials picked up and dropped move the most the player can craft, in the detail row and the
// Craft button alike.
TEST_F(VnCraftTest, MaterialsCarriedBoundTheQuantity) {
    const ConstItemFormula& f = Formula(m_twoMaterials);
    const uint32_t page = Offer({CRAFT_SWORD});
    CtlFrameListSelect(List(page), CRAFT_SWORD);
    EXPECT_FALSE(CraftEnabled(page));
    // Two per craft of the multiplier: three crafts of the first, one of the second.
    Carry(f.ingredients[0].element, 3 * 2 * f.ingredients[0].amount);
    EXPECT_FALSE(CraftEnabled(page));
    const uint32_t second = Carry(f.ingredients[1].element, 2 * f.ingredients[1].amount + 1);
    EXPECT_TRUE(CraftEnabled(page));
    EXPECT_EQ(MaxQuantity(page), 1u);
    Carry(f.ingredients[1].element, 4 * f.ingredients[1].amount);
    EXPECT_EQ(MaxQuantity(page), 3u);
    uint32_t removed[4] = {INV_TEST_INVENTORY, second, 1, 1};
    FrameBroadcast(UI_MSG_ITEM_SLOT_REMOVED, removed, 0);
    EXPECT_EQ(MaxQuantity(page), 2u);
    // The gold too: a craft of the sword costs the formula's gold.
    InvTestSetGold(f.goldCost, 0);
    EXPECT_EQ(MaxQuantity(page), 1u);
    InvTestSetGold(f.goldCost - 1, 0);
    EXPECT_FALSE(CraftEnabled(page));
}

// An item made one at a time offers one and counts as craftable whatever is missing.
TEST_F(VnCraftTest, ASingleCraftItemIsAlwaysOffered) {
    const uint32_t page = Offer({CRAFT_CHARM});
    CtlFrameListSelect(List(page), CRAFT_CHARM);
    EXPECT_TRUE(CraftEnabled(page));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(Detail(page), VN_CRAFT_ITEM_CHILD_QUANTITY)));
}

// A craft hands over the fewest stacks first until each material is paid, pays the gold, and
// keeps the button off until the server answers.
TEST_F(VnCraftTest, ACraftHandsOverTheSmallestStacksFirst) {
    CVnTestRequestRecorder recorder;
    const ConstItemFormula& f = Formula(m_twoMaterials);
    const uint32_t a = f.ingredients[0].amount, b = f.ingredients[1].amount;
    const uint32_t bigA = Carry(f.ingredients[0].element, 10 * a);
    const uint32_t smallA = Carry(f.ingredients[0].element, a);
    // The second material is paid exactly by its two small stacks: the large one stays.
    const uint32_t firstB = Carry(f.ingredients[1].element, b);
    const uint32_t secondB = Carry(f.ingredients[1].element, b);
    Carry(f.ingredients[1].element, 5 * b);
    const uint32_t page = Offer({CRAFT_BOW});
    CtlFrameListSelect(List(page), CRAFT_BOW);
    FrameSendMessage(FrameGetChild(Detail(page), VN_CRAFT_ITEM_CHILD_QUANTITY), VN_QUANTITY_MSG_SET_VALUE,
                     reinterpret_cast<void*>(uintptr_t(2)), nullptr);
    Press(page);
    EXPECT_FALSE(CraftEnabled(page));
    Press(page);
    const std::string given = std::to_string(smallA) + " " + std::to_string(bigA) + " " + std::to_string(firstB) + " " +
                              std::to_string(secondB);
    EXPECT_EQ(VnTestRequests(), (std::vector<std::string>{"3 " + std::to_string(2 * f.goldCost) + " [" + given +
                                                          "] 0 [" + std::to_string(CRAFT_BOW) + ":2]"}));
    Answer(UI_MSG_VENDOR_TRANSACT_DONE);
    EXPECT_TRUE(CraftEnabled(page));
    EXPECT_EQ(VnTestDoneSounds(), std::vector<uint32_t>{144760});
}

// Materials spread over more stacks than a request carries: nothing is sent, text 976 says why.
TEST_F(VnCraftTest, MoreStacksThanARequestCarriesAreRefusedAtHome) {
    CVnTestRequestRecorder recorder;
    const ConstItemFormula& f = Formula(m_twoMaterials);
    // Seventeen units per craft, paid by seventeen stacks of the first material.
    const uint32_t multiplier = 17;
    for (uint32_t i = 0; i < multiplier; ++i)
        Carry(f.ingredients[0].element, f.ingredients[0].amount);
    Carry(f.ingredients[1].element, multiplier * f.ingredients[1].amount);
    AddCraftable(CRAFT_BOW, m_twoMaterials, multiplier, 0);
    const uint32_t page = Offer({CRAFT_BOW});
    CtlFrameListSelect(List(page), CRAFT_BOW);
    ASSERT_TRUE(CraftEnabled(page));
    Press(page);
    EXPECT_TRUE(VnTestRequests().empty());
    const uint32_t dialog = FrameGetChild(page, VN_LIST_PAGE_CHILD_ERROR);
    ASSERT_TRUE(dialog);
    TArray<wchar_t> text;
    CtlTextMlGetCodedText(CtlViewGetPageFrame(FrameGetChild(FrameGetChild(dialog, 0), DLGMSG_CHILD_TEXT)), &text);
    EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncode(976)));
    EXPECT_TRUE(CraftEnabled(page));
}

// Two crafters' pages at once share the player's materials, and either closes without the other
// losing them.
TEST_F(VnCraftTest, TwoCraftingPagesShareTheMaterials) {
    const ConstItemFormula& f = Formula(m_twoMaterials);
    Carry(f.ingredients[0].element, 2 * f.ingredients[0].amount);
    const uint32_t first = Offer({CRAFT_SWORD});
    const uint32_t second = Offer({CRAFT_SWORD});
    Carry(f.ingredients[1].element, 2 * f.ingredients[1].amount);
    FrameDestroy(first);
    EXPECT_EQ(VnElementCacheGetTotal(f.ingredients[1].element), 2 * f.ingredients[1].amount);
    CtlFrameListSelect(List(second), CRAFT_SWORD);
    EXPECT_TRUE(CraftEnabled(second));
}

// Materials of another inventory (a hero's), or in bags the player does not carry, never count.
TEST_F(VnCraftTest, OnlyThePlayersCarriedMaterialsCount) {
    const ConstItemFormula& f = Formula(m_twoMaterials);
    const uint32_t element = f.ingredients[0].element;
    const uint32_t page = Offer({CRAFT_SWORD});
    const uint32_t heroOwner = INV_TEST_INVENTORY + 1, stored = 8;
    InvTestAddItem({CRAFT_MATERIAL_FIRST + 50, 11, 7, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, element});
    for (const auto& [owner, bagSlot] : {std::pair{heroOwner, 1u}, std::pair{INV_TEST_INVENTORY, stored}}) {
        uint32_t added[4] = {owner, CRAFT_MATERIAL_FIRST + 50, bagSlot, 0};
        FrameBroadcast(UI_MSG_ITEM_SLOT_ADDED, added, 0);
    }
    EXPECT_EQ(VnElementCacheGetTotal(element), 0u);
    Carry(element, 3);
    EXPECT_EQ(VnElementCacheGetTotal(element), 3u);
    (void)page;
}

// A material cell shows the amount needed, red while the player holds less, its element's icon
// (none past the last element) and a tooltip; the skill point cell compares with the unspent points.
TEST_F(VnCraftTest, ACellShowsTheShortfallInRed) {
    const uint32_t cell = FrameCreate(0, 4096 | 8192, 1, VnCraftCellProc, nullptr, nullptr);
    const struct {
        VnCraftCellShow show;
        uint32_t color;
        bool icon;
    } cases[] = {
        {{3, 10, 4}, 0xFFFC423B, true}, {{3, 10, 10}, 0xFFFFEAB8, true}, {{ITEM_ELEMENTS, 1, 0}, 0xFFFC423B, false}};
    for (const auto& c : cases) {
        VnCraftCellShow show = c.show;
        FrameSendMessage(cell, VN_CRAFT_CELL_MSG_SHOW, &show, nullptr);
        uint32_t color = 0;
        CtlTextGetColor(FrameGetChild(cell, VN_CRAFT_CELL_CHILD_AMOUNT), &color);
        EXPECT_EQ(color, c.color) << c.show.held;
        EXPECT_EQ(FrameIsShown(FrameGetChild(cell, VN_CRAFT_CELL_CHILD_ICON)), c.icon) << c.show.element;
        EXPECT_TRUE(FrameHasTooltip(cell));
    }
    FrameDestroy(cell);
    const uint32_t points = FrameCreate(0, 0, 2, VnCraftSkillPointProc, nullptr, nullptr);
    for (const auto& [needed, color] : {std::pair{0u, 0xFFFFFFFFu}, std::pair{1u, 0xFFFF0000u}}) {
        FrameSendMessage(points, VN_CRAFT_CELL_MSG_SHOW, reinterpret_cast<void*>(uintptr_t(needed)), nullptr);
        uint32_t shown = 0;
        CtlTextGetColor(FrameGetChild(points, VN_CRAFT_CELL_CHILD_AMOUNT), &shown);
        EXPECT_EQ(shown, color) << needed;
    }
    FrameDestroy(points);
}
