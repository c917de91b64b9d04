/*
 * Builds "Locations" payloads byte by byte and checks what the loader and the bloat step accept,
 * refuse and produce. Small helpers append the header, the list records and the end record to a
 * string, which a test then passes on whole, cut short or altered. The stripped form is written
 * out by hand and loaded after bloating, so both steps are checked against each other. Lists that
 * load are released with LocDestroy, and the fuzz test feeds mutations of valid payloads through
 * the same route.
 */
#include "engine/map/locations/locations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/map/services/mschunk.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"

namespace {

// Appends the value's bytes in memory order, which is how the loader copies them back. T must be a
// plain type without padding.
template <class T>
void Append(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

std::string Header() {
    std::string out;
    Append(&out, uint32_t(0x090923F8));
    Append(&out, uint32_t(0));
    return out;
}

void AppendBloatedList(std::string* out, uint8_t tag, std::initializer_list<MapLocation> entries) {
    Append(out, tag);
    // The length covers the 16-bit count and the entries: 2 + 16 * 2 = 34 for two.
    Append(out, uint32_t(2 + 16 * entries.size()));
    Append(out, uint16_t(entries.size()));
    for (const MapLocation& entry : entries)
        Append(out, entry);
}

// The tag byte 0xFF, followed by a 32-bit zero length except in the stripped form, which has no
// lengths.
std::string End(MapStage stage) {
    std::string out(1, '\xFF');
    if (stage != MAP_STAGE_STRIP)
        Append(&out, uint32_t(0));
    return out;
}

Locations* Load(const std::string& payload) {
    return LocLoad(uint32_t(payload.size()), payload.data());
}

TEST(Locations, HeaderAndEndAloneLoadTwoEmptyLists) {
    Locations* locations = Load(Header() + End(MAP_STAGE_BLOAT));
    ASSERT_NE(locations, nullptr);
    EXPECT_EQ(locations->lists[0].Count(), 0u);
    EXPECT_EQ(locations->lists[1].Count(), 0u);
    LocDestroy(locations);
}

TEST(Locations, RecordsOfOneTagAppendInFileOrder) {
    std::string payload = Header();
    AppendBloatedList(&payload, 0, {{1, 2, 3, 4}});
    AppendBloatedList(&payload, 1, {{9, 9, 9, 9}});
    // Returns to tag 0 after a record of tag 1, so the three entries show that a later record
    // extends its list instead of replacing it.
    AppendBloatedList(&payload, 0, {{5, 6, 7, 8}, {10, 11, 12, 13}});
    Locations* locations = Load(payload + End(MAP_STAGE_BLOAT));
    ASSERT_NE(locations, nullptr);
    ASSERT_EQ(locations->lists[0].Count(), 3u);
    EXPECT_EQ(locations->lists[0][0].x, 1.0f);
    EXPECT_EQ(locations->lists[0][1].x, 5.0f);
    EXPECT_EQ(locations->lists[0][2].value, 13.0f);
    EXPECT_EQ(locations->lists[1].Count(), 1u);
    LocDestroy(locations);
}

TEST(Locations, RefusesUnknownTagsShortEntriesAndAMissingEnd) {
    std::string withTag2 = Header();
    // The list is empty, so nothing but the tag can cause the refusal.
    AppendBloatedList(&withTag2, 2, {});
    std::string shortEntry = Header();
    AppendBloatedList(&shortEntry, 0, {{1, 2, 3, 4}});
    std::string wrongHeader = Header();
    // Byte 4 belongs to the header's second word, which must be zero.
    wrongHeader[4] = 1;
    // In order: an unknown tag, a last entry one byte short, whole entries without an end record,
    // a wrong header, and a header of 7 bytes instead of 8.
    for (const std::string& payload : {withTag2 + End(MAP_STAGE_BLOAT), shortEntry.substr(0, shortEntry.size() - 1),
                                       shortEntry, wrongHeader + End(MAP_STAGE_BLOAT), Header().substr(0, 7)})
        EXPECT_EQ(Load(payload), nullptr) << payload.size();
}

TEST(Locations, BloatScalesHeadingAndValue) {
    std::string stripped = Header();
    Append(&stripped, uint8_t(1));
    Append(&stripped, uint16_t(1));
    Append(&stripped, 10.0f);
    Append(&stripped, -20.0f);
    Append(&stripped, uint8_t(128));
    Append(&stripped, uint16_t(65535));
    stripped += End(MAP_STAGE_STRIP);
    TArray<uint8_t> bloated;
    ASSERT_TRUE(LocBloat(uint32_t(stripped.size()), stripped.data(), &bloated));
    Locations* locations = LocLoad(bloated.Count(), bloated.Ptr());
    ASSERT_NE(locations, nullptr);
    ASSERT_EQ(locations->lists[1].Count(), 1u);
    const MapLocation& entry = locations->lists[1][0];
    EXPECT_EQ(entry.x, 10.0f);
    EXPECT_EQ(entry.y, -20.0f);
    // 128 of 256 steps is half a turn. The value is 65535 * 65535 / 65536, which lands on 65534 as
    // a float.
    EXPECT_EQ(entry.heading, 3.1415927f);
    EXPECT_EQ(entry.value, 65534.0f);
    LocDestroy(locations);

    TArray<uint8_t> refused;
    // Drops the end tag and the two value bytes, leaving 9 of the entry's 11 bytes.
    std::string cut = stripped.substr(0, stripped.size() - 3);
    EXPECT_FALSE(LocBloat(uint32_t(cut.size()), cut.data(), &refused));
}

TEST(LocationsDeathTest, DestroyingNothingIsFatal) {
    // The assertion's text must contain the name of the null argument.
    EXPECT_ASSERTION(LocDestroy(nullptr), "locations");
}

TEST(LocationsFuzz, MutatedPayloadsLoadOrAreRefused) {
    std::string bloated = Header();
    AppendBloatedList(&bloated, 0, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    AppendBloatedList(&bloated, 1, {{1, 1, 1, 1}});
    bloated += End(MAP_STAGE_BLOAT);
    // Being volatile, it forces the entry reads below to happen, so a list with a wrong count
    // would really touch its memory.
    volatile float sink = 0;
    TestFuzz({bloated}, 107, 400, [&](const uint8_t* data, size_t bytes) {
        Locations* locations = LocLoad(uint32_t(bytes), data);
        if (!locations)
            return;
        for (const TArray<MapLocation>& list : locations->lists)
            for (const MapLocation& entry : list)
                sink = sink + entry.x + entry.heading;
        LocDestroy(locations);
    });
    std::string stripped = Header();
    Append(&stripped, uint8_t(0));
    Append(&stripped, uint16_t(2));
    // Two stripped entries of 11 bytes each, matching the count above.
    stripped += std::string(22, '\x11');
    stripped += End(MAP_STAGE_STRIP);
    TestFuzz({stripped}, 108, 400, [&](const uint8_t* data, size_t bytes) {
        TArray<uint8_t> out;
        if (LocBloat(uint32_t(bytes), data, &out)) {
            Locations* locations = LocLoad(out.Count(), out.Ptr());
            // Whatever the bloat step accepts, the loader must accept too; refusing the mutated
            // input is equally fine.
            ASSERT_NE(locations, nullptr);
            LocDestroy(locations);
        }
    });
}

}  // namespace
