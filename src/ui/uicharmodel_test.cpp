/*
 * Checks the weapon letter tables, the planning of equipment slots and the guard on releasing the
 * lights. The table and plan functions work on plain values, so no model, composite or item data
 * is set up, and the item ids can be made up. The death test relies on no test here taking a light
 * reference, which leaves the count at 0.
 */
#include "ui/uicharmodel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UiCharModel, WeaponLettersByType) {
    const struct {
        uint32_t type;
        const char* letters;
    } cases[] = {
        {1, "wstuhcr"}, {27, "wstuhcr"}, {5, "bswuhcr"}, {6, "phbuscr"}, {22, "rswcubh"},
        {36, "atrswch"}, {46, "usthbcr"},  // no item
        {0, "usthbcr"}, {255, "usthbcr"},  // types without a row of their own
    };
    // Building a std::string stops at the first zero byte, so only the letters are compared, not
    // the padding.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(UiCharModelWeaponLetters(c.type)), c.letters) << c.type;
    EXPECT_EQ(UiCharModelLetterSequence('a'), 0x8985FC25u);
    EXPECT_EQ(UiCharModelLetterSequence('u'), 0x8985FC38u);
    EXPECT_EQ(UiCharModelLetterSequence('y'), 0x8985FC3Bu);
    EXPECT_EQ(UiCharModelLetterSequence('\0'), 0x33E46F23u);
}

const uint32_t CHAR_MAIN_ITEM = 101;
const uint32_t CHAR_OFF_ITEM = 102;

TEST(UiCharModel, ATwoHandedMainWeaponEmptiesTheOffHand) {
    uint32_t items[ITEM_EQUIP_SLOTS] = {CHAR_MAIN_ITEM, CHAR_OFF_ITEM};
    uint32_t dyes[ITEM_EQUIP_SLOTS] = {7, 8};
    // Asking for either hand must give the same plan.
    for (uint32_t slot : {0u, 1u}) {
        UiCharModelSlotPlan plan = UiCharModelPlanSlot(items, dyes, slot, 0, true);
        ASSERT_EQ(plan.count, 2u);
        EXPECT_EQ(plan.set[0].slot, 1u);
        EXPECT_EQ(plan.set[0].item, 0u) << slot;
        EXPECT_EQ(plan.set[1].item, CHAR_MAIN_ITEM);
        EXPECT_EQ(plan.set[1].color, 7u);
        EXPECT_EQ(plan.animItem, CHAR_MAIN_ITEM);
    }
}

TEST(UiCharModel, TheMainHandChoosesTheStance) {
    uint32_t items[ITEM_EQUIP_SLOTS] = {CHAR_MAIN_ITEM, CHAR_OFF_ITEM};
    UiCharModelSlotPlan plan = UiCharModelPlanSlot(items, nullptr, 1, 0, false);
    EXPECT_EQ(plan.set[0].item, CHAR_OFF_ITEM);
    EXPECT_EQ(plan.set[1].item, CHAR_MAIN_ITEM);
    EXPECT_TRUE(plan.animate);
    EXPECT_EQ(plan.animItem, CHAR_MAIN_ITEM);
    // With the main hand emptied, the off-hand item takes over the choice of animation.
    items[0] = 0;
    plan = UiCharModelPlanSlot(items, nullptr, 1, 0, false);
    EXPECT_EQ(plan.animItem, CHAR_OFF_ITEM);
}

// Pairs each hide flag with its own slot, and also with a slot it must leave alone: hiding slot 7
// keeps item 44 and dye 4 in slot 4.
TEST(UiCharModel, HiddenSlotsAreClearedAndOthersSetAlone) {
    uint32_t items[ITEM_EQUIP_SLOTS] = {0, 0, 0, 0, 44, 0, 0, 77, 88};
    uint32_t dyes[ITEM_EQUIP_SLOTS] = {0, 0, 0, 0, 4, 0, 0, 5, 6};
    const struct {
        uint32_t slot, hide, item, color;
    } cases[] = {
        {4, UI_CHAR_MODEL_HIDE_HEAD, 0, 0},  {4, UI_CHAR_MODEL_HIDE_SLOT_7, 44, 4},
        {7, UI_CHAR_MODEL_HIDE_SLOT_7, 0, 0}, {8, UI_CHAR_MODEL_HIDE_SLOT_8, 0, 0},
        {8, UI_CHAR_MODEL_HIDE_HEAD, 88, 6},
    };
    for (const auto& c : cases) {
        UiCharModelSlotPlan plan = UiCharModelPlanSlot(items, dyes, c.slot, c.hide, false);
        ASSERT_EQ(plan.count, 1u);
        EXPECT_FALSE(plan.animate);
        EXPECT_EQ(plan.set[0].slot, c.slot);
        EXPECT_EQ(plan.set[0].item, c.item) << c.slot << " " << c.hide;
        EXPECT_EQ(plan.set[0].color, c.color);
    }
}

// The expected text is the message of the assertion that runs before the decrement.
TEST(UiCharModelDeathTest, ReleasingTheLightsMoreThanTakenIsFatal) {
    EXPECT_DEATH(UiCharModelLightRelease(), "s_charLightRefCount");
}

}  // namespace
