// The element cache: the player's materials by element, fewest first, kept as items come, change
// and go, its nodes reused, and shared by the crafting pages open at once.
#include "ui/game/vendor/vnelementcache.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/item/itemcli.h"
#include "testkit/logcapture.h"
#include "ui/game/inventory/inv_test.h"

namespace {

const uint32_t FIRE = 3, WATER = 7;
const uint32_t BAG = 170;

// Carried items: materials of two elements, a sword, and a material whose element is missing.
const InvTestItem ASH = {40, 11, 5, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, FIRE};
const InvTestItem EMBER = {41, 11, 2, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, FIRE};
const InvTestItem COAL = {42, 11, 5, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, FIRE};
const InvTestItem DEW = {43, 11, 9, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, WATER};
const InvTestItem SWORD = {44, 2, 1, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, FIRE};
const InvTestItem DUST = {45, 11, 4, 0, ITEM_FORMULAS, 0, 0};

class VnElementCacheTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        InvTestCreateInventory();
        InvTestAddBag(INV_TEST_BAG_KIND_BASIC, 1, BAG, 10, 0);
        uint32_t slot = 0;
        for (const InvTestItem& item : {ASH, EMBER, COAL, DEW, SWORD, DUST}) {
            InvTestAddItem(item);
            InvTestPlace(item.item, BAG, slot++);
        }
    }
    void TearDown() override {
        ItemCliReset();
        GmItemWindowTest::TearDown();
    }

    static std::vector<uint32_t> Items(uint32_t element) {
        std::vector<uint32_t> items;
        int32_t iterator = 0;
        while (uint32_t item = VnElementCacheEnum(element, &iterator))
            items.push_back(item);
        EXPECT_EQ(VnElementCacheEnum(element, &iterator), 0u) << "the end stays the end";
        return items;
    }
    static void SetQuantity(uint32_t item, uint32_t quantity) {
        GmItemTestReceive(ItemMsgGetTables(), {312, item, quantity});
    }
};

}  // namespace

// The carried materials are cached by element, fewest first and equal ones as they came; other
// items and a material without element are left out, the latter with a warning.
TEST_F(VnElementCacheTest, CarriedMaterialsAreCachedByElementFewestFirst) {
    CTestLogCapture log;
    VnElementCacheCreate();
    EXPECT_EQ(Items(FIRE), (std::vector<uint32_t>{EMBER.item, ASH.item, COAL.item}));
    EXPECT_EQ(VnElementCacheGetTotal(FIRE), 12u);
    EXPECT_EQ(Items(WATER), (std::vector<uint32_t>{DEW.item}));
    EXPECT_EQ(VnElementCacheGetTotal(WATER), 9u);
    EXPECT_EQ(VnElementCacheGetTotal(0), 0u);
    EXPECT_TRUE(Items(0).empty());
    EXPECT_EQ(log.Count(L"VnElementCache: material item 45 has no element"), 1u);
    VnElementCacheDestroy();
}

// A grown item moves behind every item of smaller or equal quantity; an unchanged one stays.
TEST_F(VnElementCacheTest, AChangedQuantityMovesTheItem) {
    VnElementCacheCreate();
    EXPECT_EQ(VnElementCacheUpdateItem(ASH.item), 0u);
    SetQuantity(EMBER.item, 5);
    EXPECT_EQ(VnElementCacheUpdateItem(EMBER.item), 1u);
    EXPECT_EQ(Items(FIRE), (std::vector<uint32_t>{ASH.item, COAL.item, EMBER.item}));
    EXPECT_EQ(VnElementCacheGetTotal(FIRE), 15u);
    SetQuantity(COAL.item, 1);
    EXPECT_EQ(VnElementCacheUpdateItem(COAL.item), 1u);
    EXPECT_EQ(Items(FIRE), (std::vector<uint32_t>{COAL.item, ASH.item, EMBER.item}));
    EXPECT_EQ(VnElementCacheGetTotal(FIRE), 11u);
    EXPECT_EQ(VnElementCacheUpdateItem(SWORD.item), 0u);
    VnElementCacheDestroy();
}

// Items come and go; a removed item's node is reused before the node array grows, so the cache
// of a long crafting session stays as large as what the player carries.
TEST_F(VnElementCacheTest, RemovedItemsFreeTheirNodesForTheNext) {
    VnElementCacheCreate();
    EXPECT_EQ(VnElementCacheRemoveItem(ASH.item), 1u);
    EXPECT_EQ(VnElementCacheRemoveItem(ASH.item), 0u);
    EXPECT_EQ(VnElementCacheRemoveItem(SWORD.item), 0u);
    EXPECT_EQ(VnElementCacheGetTotal(FIRE), 7u);
    EXPECT_EQ(Items(FIRE), (std::vector<uint32_t>{EMBER.item, COAL.item}));
    const InvTestItem spark = {46, 11, 20, 0, ITEM_FORMULAS, INV_TEST_MODIFIER_ELEMENT, WATER};
    InvTestAddItem(spark);
    EXPECT_EQ(VnElementCacheAddItem(spark.item), 1u);
    EXPECT_EQ(VnElementCacheAddItem(spark.item), 0u) << "a second add of the same item";
    EXPECT_EQ(VnElementCacheAddItem(SWORD.item), 0u);
    EXPECT_EQ(Items(WATER), (std::vector<uint32_t>{DEW.item, spark.item}));
    EXPECT_EQ(VnElementCacheGetTotal(WATER), 29u);
    // The iterator names the node that comes next: the new item took the first node, the one the
    // removed item left, not a fifth.
    int32_t iterator = 0;
    EXPECT_EQ(VnElementCacheEnum(WATER, &iterator), DEW.item);
    EXPECT_EQ(iterator, 1);
    // An item the item client has forgotten still leaves the cache.
    ItemCliReset();
    EXPECT_EQ(VnElementCacheRemoveItem(COAL.item), 1u);
    EXPECT_EQ(VnElementCacheGetTotal(FIRE), 2u);
    VnElementCacheDestroy();
}

// Two crafting pages open at once share the cache; it lives until the last one closes.
TEST_F(VnElementCacheTest, TwoCraftingPagesShareTheCache) {
    VnElementCacheCreate();
    VnElementCacheCreate();
    EXPECT_EQ(VnElementCacheGetTotal(FIRE), 12u);
    EXPECT_EQ(VnElementCacheRemoveItem(ASH.item), 1u);
    VnElementCacheDestroy();
    EXPECT_EQ(VnElementCacheGetTotal(FIRE), 7u);
    VnElementCacheDestroy();
    VnElementCacheCreate();
    EXPECT_EQ(VnElementCacheGetTotal(FIRE), 12u);
    VnElementCacheDestroy();
}
