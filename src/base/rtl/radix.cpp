// Radix ordering of float keys of radix.h.
#include "base/rtl/radix.h"

#include <algorithm>
#include <cstring>

namespace {

const uint32_t RADIX_DIGITS = 4;
const uint32_t RADIX_BUCKETS = 256;
// Below this count a comparison sort of the packed words beats the radix passes, whose cost per
// key does not shrink with the count.
const uint32_t RADIX_COMPARE_BELOW = 4096;

// A word whose unsigned order is the keys' descending order: positive floats order as their bits,
// negative ones reversed; -0 is +0 first, so that the two stay equal.
inline uint32_t RadixDescendingWord(float key) {
    uint32_t bits;
    std::memcpy(&bits, &key, sizeof(bits));
    if (bits == 0x80000000u)
        bits = 0;
    uint32_t ascending = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

}  // namespace

bool RadixOrderDescending(const float* keys, uint32_t count, uint32_t* order, uint64_t* work) {
    uint64_t* from = work;
    uint64_t* to = work + count;
    for (uint32_t i = 0; i < count; ++i) {
        if (keys[i] != keys[i])
            return false;
        // The index below the word keeps equal keys in their order, and makes every word unique.
        from[i] = (uint64_t(RadixDescendingWord(keys[i])) << 32) | i;
    }
    if (count < RADIX_COMPARE_BELOW) {
        std::sort(from, from + count);
        for (uint32_t i = 0; i < count; ++i)
            order[i] = uint32_t(from[i]);
        return true;
    }
    uint32_t counts[RADIX_DIGITS][RADIX_BUCKETS] = {};
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t digit = 0; digit < RADIX_DIGITS; ++digit)
            ++counts[digit][(from[i] >> (32 + 8 * digit)) & 0xFF];
    }
    // The digits that order something; the last of them writes the order itself.
    uint32_t digits[RADIX_DIGITS];
    uint32_t digitCount = 0;
    for (uint32_t digit = 0; digit < RADIX_DIGITS; ++digit) {
        // A digit all keys share orders nothing.
        if (counts[digit][(from[0] >> (32 + 8 * digit)) & 0xFF] != count)
            digits[digitCount++] = digit;
    }
    if (!digitCount) {
        for (uint32_t i = 0; i < count; ++i)
            order[i] = i;
        return true;
    }
    for (uint32_t pass = 0;; ++pass) {
        uint32_t digit = digits[pass];
        uint32_t shift = 32 + 8 * digit;
        uint32_t offsets[RADIX_BUCKETS];
        uint32_t total = 0;
        for (uint32_t bucket = 0; bucket < RADIX_BUCKETS; ++bucket) {
            offsets[bucket] = total;
            total += counts[digit][bucket];
        }
        if (pass + 1 == digitCount) {
            for (uint32_t i = 0; i < count; ++i)
                order[offsets[(from[i] >> shift) & 0xFF]++] = uint32_t(from[i]);
            return true;
        }
        for (uint32_t i = 0; i < count; ++i)
            to[offsets[(from[i] >> shift) & 0xFF]++] = from[i];
        uint64_t* swap = from;
        from = to;
        to = swap;
    }
}
