/*
 * Supplies the prefix codes of the compressed stream. The fixed lengths for the length bytes are
 * expanded at compile time from a list of groups into one entry per byte value, and the build
 * stops if they do not form a complete code. ICmpAssignCodes turns such lengths, or those of
 * another table, into code values and keeps no state.
 */
#include "base/compress/cmpcodes.h"

#include <array>

#include "base/rtl/assertion.h"

namespace {

// The lengths the format fixes for the code-length bytes; every other byte value has 16 bits.
struct LengthGroup {
    uint8_t bits;
    std::array<uint8_t, 16> bytes;
    // Needed because unused slots of bytes are zero, and 0x00 is itself a listed byte value.
    uint8_t count;
};

constexpr LengthGroup LENGTH_GROUPS[] = {
    {3, {0x08, 0x09, 0x0A}, 3},
    {4, {0x00, 0x07, 0x0B, 0x0C}, 4},
    {5, {0x06, 0x29, 0x2A, 0xE0}, 4},
    {6, {0x04, 0x05, 0x20, 0x28, 0x2B, 0x2C, 0x40, 0x4A}, 8},
    {7, {0x03, 0x0D, 0x25, 0x26, 0x27, 0x48, 0x49}, 7},
    {8, {0x24, 0x47, 0x4B, 0x4C, 0x69, 0x6A}, 6},
    {9, {0x23, 0x46, 0x60, 0x63, 0x67, 0x68, 0x88, 0x89, 0xA0, 0xE8}, 10},
    {10, {0x01, 0x02, 0x2D, 0x43, 0x44, 0x45, 0x65, 0x66, 0x80, 0x87, 0x8A, 0xA8, 0xA9, 0xC0, 0xC9, 0xE9}, 16},
    {11, {0x0E, 0x4D, 0x64, 0x6B, 0x6C, 0x84, 0x85, 0x8B, 0xA4, 0xA5, 0xAA, 0xC8, 0xE5}, 13},
    {12, {0x83, 0x86, 0xA6, 0xA7, 0xC7, 0xCA, 0xE7}, 7},
    {13, {0x22, 0x2E, 0x8C, 0xC4, 0xE4, 0xE6}, 6},
    {14, {0x4E, 0x6D, 0xC6, 0xEC}, 4},
    {15, {0x0F, 0x10, 0x11, 0x8D, 0xAB, 0xAC, 0xCC, 0xEA}, 8},
};

constexpr std::array<uint8_t, CMP_ALPHABET_LENGTH_BYTE> MakeLengthByteBits() {
    std::array<uint8_t, CMP_ALPHABET_LENGTH_BYTE> bits{};
    for (uint8_t& b : bits)
        b = 16;
    for (const LengthGroup& group : LENGTH_GROUPS)
        for (uint32_t i = 0; i < group.count; ++i)
            bits[group.bytes[i]] = group.bits;
    return bits;
}

// The code is complete: its Kraft sum is exactly one.
constexpr bool IsComplete(const std::array<uint8_t, CMP_ALPHABET_LENGTH_BYTE>& bits) {
    // Counted in units of 2^-16, so a 3-bit code adds 8192 and a 16-bit code adds 1; a full code
    // space is 65536.
    uint64_t sum = 0;
    for (uint8_t b : bits)
        sum += uint64_t(1) << (16 - b);
    return sum == (uint64_t(1) << 16);
}

constexpr std::array<uint8_t, CMP_ALPHABET_LENGTH_BYTE> s_bits = MakeLengthByteBits();
static_assert(IsComplete(s_bits));

}  // namespace

const std::array<uint8_t, CMP_ALPHABET_LENGTH_BYTE> s_lengthByteBits = s_bits;

void ICmpAssignCodes(const uint8_t* lengths, uint32_t count, uint32_t* codes) {
    // Signed, so that lengths which over-subscribe the space drive it below zero, where the
    // assertion catches them.
    int64_t code = 0;
    for (uint32_t length = 1; length <= CMP_MAX_CODE_BITS; ++length) {
        // Lengths 1, 2, 2 give the codes 1, 01, 00. The space is then used up and code is -1,
        // which this step keeps at -1 for the longer lengths.
        code = 2 * code + 1;
        for (uint32_t symbol = 0; symbol < count; ++symbol) {
            if (lengths[symbol] != length)
                continue;
            ASSERT(code >= 0);
            codes[symbol] = uint32_t(code--);
        }
    }
    for (uint32_t symbol = 0; symbol < count; ++symbol)
        if (!lengths[symbol])
            codes[symbol] = 0;
}
