/*
 * Checks how saved slot orders are applied and written back, how slot counts are clipped and how
 * the player-versus-player sort behaves. The slot tests build a small list in name order, apply a
 * byte string to it and compare the resulting slots as text. The sort test runs through all
 * arrangements of one mixed list, because a comparison that is not a consistent order could pass
 * with a single arrangement.
 */
#include "ui/char/uichorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The first `characters` entries get names, the rest are empty places. At most five characters can
// be asked for, the size of the name table, which is sorted as the saved order expects.
std::vector<UiCharListEntry> OrderList(uint32_t characters, uint32_t slots) {
    static const wchar_t* names[] = {L"Ada", L"Bo", L"Cy", L"Di", L"Ed"};
    std::vector<UiCharListEntry> list;
    for (uint32_t i = 0; i < slots; ++i)
        list.push_back(UiCharListEntry{-1, i < characters ? names[i] : nullptr, true, false});
    return list;
}

// Each number is followed by a space, the last one too, so the expected strings end in one.
std::string Slots(const std::vector<UiCharListEntry>& list) {
    std::string slots;
    for (const UiCharListEntry& entry : list)
        slots += std::to_string(entry.slot) + " ";
    return slots;
}

TEST(UiChOrder, SavedOrdersThatNameTooMuchAreRewrittenAndShortOnesAreNot) {
    const struct {
        std::vector<uint8_t> saved;
        const char* slots;
        bool rewrite;
    } cases[] = {
        {{3, 1, 2, 4, 5}, "2 0 1 3 4 ", false},
        {{3, 1}, "2 0 1 3 4 ", false},           // a character was added: it takes the lowest free slot
        {{}, "0 1 2 3 4 ", false},
        {{2, 2, 1}, "1 2 0 3 4 ", true},          // slot 1 twice
        {{9, 1, 200, 2}, "2 0 3 1 4 ", true},     // slots beyond the list
        {{3, 1, 0, 2, 2}, "2 0 1 3 4 ", false},   // a zero ends the order
        {{1, 2, 3, 4, 5, 6}, "0 1 2 3 4 ", false},
    };
    for (const auto& c : cases) {
        // Three characters and two empty places share five slots. With {9, 1, 200, 2} entries 1
        // and 3 get slots 0 and 1, then entries 0, 2 and 4 take 2, 3 and 4. In the six-byte case
        // the last byte has no entry and is not read.
        std::vector<UiCharListEntry> list = OrderList(3, 5);
        bool rewrite = UiCharApplySlotOrder(list.data(), uint32_t(list.size()), c.saved.data(), uint32_t(c.saved.size()));
        EXPECT_EQ(Slots(list), c.slots) << c.saved.size();
        EXPECT_EQ(rewrite, c.rewrite) << c.slots;
    }
}

TEST(UiChOrder, TheWrittenOrderEndsInAZeroUnit) {
    std::vector<UiCharListEntry> list = OrderList(3, 5);
    const uint8_t saved[] = {3, 1, 2};
    UiCharApplySlotOrder(list.data(), 5, saved, 3);
    TArray<uint8_t> bytes;
    UiCharWriteSlotOrder(list.data(), 5, &bytes);
    ASSERT_EQ(bytes.Count(), 5u + 1 + 2);
    // The slots are 2, 0 and 1, each written one higher; the fourth entry has no name, so the
    // order ends there although it has a slot.
    const uint8_t expected[] = {3, 1, 2, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < bytes.Count(); ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;
    // An even count needs no byte to complete a 16-bit unit, so 4 + 2 bytes remain. The array of
    // the first call is reused and must shrink.
    UiCharWriteSlotOrder(list.data(), 4, &bytes);
    EXPECT_EQ(bytes.Count(), 6u);
    UiCharSortBySlot(list.data(), 5);
    // Bo has slot 0, Cy slot 1 and Ada slot 2.
    EXPECT_EQ(std::wstring(list[0].name), L"Bo");
    EXPECT_EQ(std::wstring(list[2].name), L"Ada");
}

TEST(UiChOrder, SlotCountsStopAtWhatAByteNames) {
    EXPECT_EQ(UiCharSlotCount(0), 2u);
    EXPECT_EQ(UiCharSlotCount(7), 9u);
    // 253 is the largest value that is not clipped: 2 + 253 = 255.
    EXPECT_EQ(UiCharSlotCount(253), 255u);
    EXPECT_EQ(UiCharSlotCount(0xFFFF), 255u);
    EXPECT_EQ(UiCharSlotCount(0x10001), 3u);
}

// Every starting arrangement ends in the same order: characters before empty places, undecodable
// ones after the decodable, player-versus-player first, then by name.
TEST(UiChOrder, PvpFirstIsOneOrderForEveryPermutation) {
    // Cat is player-versus-player but does not decode, so it must come after Amy and Ann. The two
    // empty places differ in their flags, which must not matter.
    std::vector<UiCharListEntry> list = {
        {0, L"Zed", true, true},   {1, L"Amy", true, false}, {2, L"Bob", true, true},
        {3, L"Cat", false, true},  {4, nullptr, true, false}, {5, L"Ann", true, false},
        {6, nullptr, false, false},
    };
    // The indices start ascending because next_permutation stops when it wraps around to that
    // order; any other start would skip arrangements.
    std::vector<uint32_t> order(list.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::string first;
    uint32_t permutations = 0;
    do {
        std::vector<UiCharListEntry> shuffled;
        for (uint32_t i : order)
            shuffled.push_back(list[i]);
        UiCharSortPvpFirst(shuffled.data(), uint32_t(shuffled.size()));
        std::string names;
        // The names are narrowed character by character, which holds for plain ASCII names like
        // these.
        for (const UiCharListEntry& entry : shuffled)
            names += entry.name ? std::string(entry.name, entry.name + std::wstring(entry.name).size()) + " " : "- ";
        if (first.empty())
            first = names;
        ASSERT_EQ(names, first);
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    // Seven entries have 7! = 5040 arrangements, so none was left out.
    EXPECT_EQ(permutations, 5040u);
    EXPECT_EQ(first, "Bob Zed Amy Ann Cat - - ");
}

}  // namespace
