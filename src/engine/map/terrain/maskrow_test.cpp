// Run-length mask rows: the format's vectors, and rows that decode short or long.
#include "engine/map/terrain/maskrow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the codec against hand-written byte sequences, by a round trip over a generated image,
// and with input or output of the wrong size. Encode codes a single row into a roomy buffer and
// trims it to the count returned, so that a test can compare whole vectors; Row builds a row of
// one repeated byte.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& row, uint32_t bits) {
    std::vector<uint8_t> out(4096);
    size_t count = 0;
    EXPECT_TRUE(MaskRowsEncode(row.data(), bits, uint32_t(row.size()), 1, out.size(), out.data(), &count));
    out.resize(count);
    return out;
}

std::vector<uint8_t> Row(uint32_t bits, uint8_t fill) {
    return std::vector<uint8_t>((bits + 7) / 8, fill);
}

}  // namespace

TEST(MaskRow, EncodesTheFormatsVectors) {
    // 0xAA begins with a 1, so the code is an empty run of zeros and then 272 runs of one element.
    std::vector<uint8_t> alternating(1, 0);
    alternating.insert(alternating.end(), 272, 1);
    const struct {
        const char* name;
        std::vector<uint8_t> row;
        uint32_t bits;
        std::vector<uint8_t> coded;
    } cases[] = {
        {"zeros", Row(272, 0), 272, {255, 18}},
        {"ones", Row(272, 0xFF), 272, {0, 255, 18}},
        {"alternating from 1", Row(272, 0xAA), 272, alternating},
        {"254 zeros", Row(254, 0), 254, {254}},
        {"508 zeros", Row(508, 0), 508, {255, 254}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.coded, Encode(c.row, c.bits)) << c.name;
        // The fill differs from every expected row, so a byte the decoder fails to write shows up
        // in the comparison.
        std::vector<uint8_t> decoded(c.row.size(), 0x5A);
        ASSERT_TRUE(MaskRowsDecode(c.coded.size(), c.coded.data(), decoded.data(), c.bits, uint32_t(decoded.size()), 1))
            << c.name;
        // Bits past the row's length are the writer's padding.
        if (c.bits % 8)
            decoded.back() = uint8_t(decoded.back() | (c.row.back() & ((1 << (8 - c.bits % 8)) - 1)));
        // The rows with a partial last byte are all zeros, so the padding is expected to be zero
        // too.
        EXPECT_EQ(c.row, decoded) << c.name;
    }
}

TEST(MaskRow, RoundTripsRowsOfRuns) {
    const uint32_t bits = 272, stride = 34, rows = 40;
    std::vector<uint8_t> image(stride * rows);
    uint32_t seed = 11;
    for (uint8_t& byte : image) {
        // A fixed seed makes the image the same on every run. About 40 bytes in 256 are mixed
        // bits, the rest 0xFF or 0, which gives both short runs and long ones that cross bytes.
        seed = seed * 1664525 + 1013904223;
        byte = (seed >> 24) < 40 ? uint8_t(seed >> 8) : (seed >> 20) & 1 ? 0xFF : 0;
    }
    // The worst row takes one byte per bit and a leading 0, 273 bytes for 272 bits; nine per image
    // byte allows 306.
    std::vector<uint8_t> coded(stride * rows * 9);
    size_t count = 0;
    MaskRowsEncode(image.data(), bits, stride, rows, coded.size(), coded.data(), &count);
    std::vector<uint8_t> decoded(image.size());
    ASSERT_TRUE(MaskRowsDecode(count, coded.data(), decoded.data(), bits, stride, rows));
    EXPECT_EQ(image, decoded);
}

TEST(MaskRow, RefusesRowsOfTheWrongLength) {
    std::vector<uint8_t> out(34 * 2, 0);
    // The first row is complete at 254 + 18 = 272, the second stops at 271 when the input ends.
    const std::vector<uint8_t> shortLast = {255, 18, 255, 17};
    EXPECT_FALSE(MaskRowsDecode(shortLast.size(), shortLast.data(), out.data(), 272, 34, 2));
    // 254 + 254 = 508 passes the 272 elements of the row.
    const std::vector<uint8_t> overrun = {255, 255};
    EXPECT_FALSE(MaskRowsDecode(overrun.size(), overrun.data(), out.data(), 272, 34, 1));
    const std::vector<uint8_t> empty;
    EXPECT_FALSE(MaskRowsDecode(0, empty.data(), out.data(), 272, 34, 1));
}

TEST(MaskRow, DropsBytesPastTheOutputLimit) {
    const std::vector<uint8_t> row = Row(272, 0xAA);
    std::vector<uint8_t> out(10, 0xEE);
    size_t count = 0;
    EXPECT_TRUE(MaskRowsEncode(row.data(), 272, 34, 1, 5, out.data(), &count));
    EXPECT_EQ(5u, count);
    // The byte just past the limit keeps its fill, although the full code would need 273 bytes.
    EXPECT_EQ(0xEE, out[5]);
}
