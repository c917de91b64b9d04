/*
 * Checks which entries the character list accepts and what a play record carries over. Both tests
 * build their entries with one helper, whose summary bytes follow a known pattern, so a copied
 * summary can be told from a zeroed one.
 */
#include "ui/char/uichlist.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "testkit/death.h"

namespace {

GcCharacterEntry ListEntry(const wchar_t* name, uint32_t summaryBytes) {
    GcCharacterEntry entry = {};
    std::wcsncpy(entry.name, name, GC_CHARACTER_NAME_CHARS);
    entry.summaryBytes = summaryBytes;
    // Byte i holds i + 1, so the last of 64 bytes is 64 and no byte is zero.
    for (uint32_t i = 0; i < sizeof(entry.summary); ++i)
        entry.summary[i] = uint8_t(i + 1);
    entry.id[0] = 0xAB;
    return entry;
}

TEST(UiChList, OnlyListedCharactersWithWholeNamesAreShown) {
    EXPECT_TRUE(UiCharIsListed(ListEntry(L"Aster Vale", 8)));
    GcCharacterEntry requested = ListEntry(L"Aster Vale", 8);
    requested.requested = 3600;
    EXPECT_FALSE(UiCharIsListed(requested));
    GcCharacterEntry endless = ListEntry(L"", 8);
    // Fills the whole field and leaves no room for a terminator.
    for (wchar_t& c : endless.name)
        c = L'x';
    EXPECT_FALSE(UiCharIsListed(endless));
    GcCharacterEntry full = ListEntry(L"Nineteen Characters", 8);
    EXPECT_TRUE(UiCharIsListed(full));
}

TEST(UiChList, ThePlayRecordCarriesOnlyASummaryThatFits) {
    const struct {
        uint32_t bytes, copied;
    } cases[] = {{8, 8}, {64, 64}, {65, 0}, {0xFFFFFFFF, 0}};
    for (const auto& c : cases) {
        UiCharPlayRecord record;
        UiCharMakePlayRecord(ListEntry(L"Aster Vale", c.bytes), 2, &record);
        EXPECT_EQ(record.summaryBytes, c.copied) << c.bytes;
        EXPECT_EQ(record.summary[0], c.copied ? 1 : 0);
        EXPECT_EQ(record.summary[63], c.copied == 64 ? 64 : 0);
        EXPECT_EQ(record.status, 2u);
        EXPECT_EQ(record.id[0], 0xAB);
        EXPECT_EQ(std::wstring(record.name), L"Aster Vale");
    }
    UiCharPlayRecord record;
    // Status 4 is the first value past the allowed 0 to 3.
    EXPECT_ASSERTION(UiCharMakePlayRecord(ListEntry(L"Aster Vale", 8), 4, &record), "status < FRIEND_STATUSES");
}

}  // namespace
