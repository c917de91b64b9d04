/*
 * Checks how a character summary is decoded from bytes and how it takes an update from the world.
 * The decode tests dirty a summary first, so that a field the decode resets can be told from one
 * it leaves alone. The update tests apply updates to one summary in a row, so each answer depends
 * on what the calls before it stored.
 */
#include "ui/char/uichsummary.h"

#include <gtest/gtest.h>

namespace {

TEST(UiChSummary, EightBytesHoldTheAppearanceAlone) {
    UiCharSummary summary;
    summary.level = 9;
    summary.map = 12;
    summary.instanceKey[3] = 1;
    summary.value = 5;
    // The appearance is stored low byte first: 78 56 34 12 reads as 0x12345678.
    const uint8_t bytes[8] = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
    bool valid = false;
    EXPECT_TRUE(UiCharSummaryDecode(&summary, 8, bytes, &valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(summary.appearance, 0x12345678u);
    EXPECT_EQ(summary.map, 0u);
    EXPECT_FALSE(UiCharSummaryHasInstanceKey(summary));
    EXPECT_EQ(summary.value, UI_CHAR_SUMMARY_DEFAULT_VALUE);
    // The rest stays as it was: a new summary keeps chapter 1 and level 0.
    EXPECT_EQ(summary.level, 9u);
    EXPECT_EQ(summary.chapter, 1u);
    const uint8_t empty[1] = {0};
    EXPECT_TRUE(UiCharSummaryDecode(&summary, 1, empty, &valid));
    EXPECT_EQ(summary.appearance, 0u);
}

// What the codec does not read leaves the defaults and an invalid summary.
TEST(UiChSummary, AnUnreadBlockLeavesTheDefaults) {
    UiCharSummary summary;
    summary.appearance = 77;
    summary.chapter = 3;
    summary.level = 20;
    summary.equipment.Add(UiCharSummaryItem{1, 2, 3});
    const uint8_t bytes[2] = {1, 0};
    bool valid = true;
    EXPECT_FALSE(UiCharSummaryDecode(&summary, 2, bytes, &valid));
    EXPECT_FALSE(valid);
    EXPECT_EQ(summary.appearance, 0u);
    EXPECT_EQ(summary.chapter, 1u);
    EXPECT_EQ(summary.level, 0u);
    // Both start nonzero, so the zeros expected below prove that the failed lookup wrote them.
    uint32_t id = 9, color = 9;
    EXPECT_FALSE(UiCharSummaryGetItem(summary, 0, &id, &color));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(color, 0u);
}

UiCharSummaryUpdate SummaryUpdate(uint32_t pvp, uint32_t chapter, uint32_t map, const uint8_t* key) {
    // An update holds pointers, not copies, so the arrays are static to outlive this call; `key`
    // must likewise outlive the returned update.
    static const uint32_t ids[] = {500, 501}, colors[] = {3, 4}, flags[] = {0, 1};
    return UiCharSummaryUpdate{pvp, true, map, 42, key, 0x100, chapter, 2, ids, colors, flags, 2, 15, 0};
}

TEST(UiChSummary, AnUpdateReportsOnlyChanges) {
    const uint8_t key[UI_CHAR_SUMMARY_KEY_BYTES] = {1};
    UiCharSummary summary;
    UiCharSummaryUpdate update = SummaryUpdate(0, 2, 900, key);
    EXPECT_TRUE(UiCharSummaryApplyUpdate(&summary, update));
    EXPECT_EQ(summary.map, 900u);
    EXPECT_TRUE(UiCharSummaryHasInstanceKey(summary));
    EXPECT_EQ(summary.equipment.Count(), 2u);
    // The first call stored these values, so the second finds nothing that differs.
    EXPECT_FALSE(UiCharSummaryApplyUpdate(&summary, update));
    update.flag = 1;
    EXPECT_FALSE(UiCharSummaryApplyUpdate(&summary, update));
    // Without setLocation the new map is ignored: 5 is no change and 900 is still stored at the
    // end.
    update.setLocation = false;
    update.map = 5;
    EXPECT_FALSE(UiCharSummaryApplyUpdate(&summary, update));
    update.level = 16;
    EXPECT_TRUE(UiCharSummaryApplyUpdate(&summary, update));
    EXPECT_EQ(summary.map, 900u);
}

// A player-versus-player character of the first campaign is stored in none, so the same values
// differ again next time.
TEST(UiChSummary, APvpCharacterOfTheFirstCampaignKeepsNone) {
    const uint8_t key[UI_CHAR_SUMMARY_KEY_BYTES] = {};
    UiCharSummary summary;
    UiCharSummaryUpdate update = SummaryUpdate(1, 1, 900, key);
    EXPECT_TRUE(UiCharSummaryApplyUpdate(&summary, update));
    EXPECT_EQ(summary.chapter, 0u);
    EXPECT_TRUE(UiCharSummaryApplyUpdate(&summary, update));
}

}  // namespace
