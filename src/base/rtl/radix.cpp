// Radix ordering of float keys of radix.h.
#include "base/rtl/radix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const uint32_t RADIX_DIGITS = 4;
const uint32_t RADIX_BUCKETS = 256;
// Below this count the words are spread into buckets and sorted there: the radix passes cost the
// same per key whatever the count, too much for a few thousand keys.
const uint32_t RADIX_COMPARE_BELOW = 4096;
// Below this count, or when the buckets would not spread the keys, a comparison sort of the words.
const uint32_t RADIX_BUCKETS_FROM = 64;
// The most keys a bucket may hold for the insertion sort that finishes the bucket order.
const uint32_t RADIX_BUCKET_MOST = 32;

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

// Orders the words `from` of keys from `least` to `greatest` (finite, apart) into `order`, with
// `to` as scratch. A key's bucket is its place between the greatest and the least key, one bucket
// per key: depths spread over a range, so a bucket holds a key or two. The place never rises as
// the key grows, so the buckets follow the word order and one insertion sort over them all
// finishes it. False, `order` holding scratch, when a bucket would hold too many keys for that.
bool OrderByBuckets(const float* keys, uint32_t count, float least, float greatest, const uint64_t* from, uint64_t* to,
                    uint32_t* order) {
    uint32_t* bucket = order;
    uint32_t starts[RADIX_COMPARE_BELOW];
    std::fill(starts, starts + count, 0u);
    const double scale = double(count) / (double(greatest) - double(least));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t place = uint32_t((double(greatest) - double(keys[i])) * scale);
        bucket[i] = place < count - 1 ? place : count - 1;
        if (++starts[bucket[i]] > RADIX_BUCKET_MOST)
            return false;
    }
    uint32_t total = 0;
    for (uint32_t b = 0; b < count; ++b) {
        const uint32_t keysHere = starts[b];
        starts[b] = total;
        total += keysHere;
    }
    for (uint32_t i = 0; i < count; ++i)
        to[starts[bucket[i]]++] = from[i];
    for (uint32_t i = 1; i < count; ++i) {
        const uint64_t word = to[i];
        uint32_t k = i;
        for (; k > 0 && word < to[k - 1]; --k)
            to[k] = to[k - 1];
        to[k] = word;
    }
    for (uint32_t i = 0; i < count; ++i)
        order[i] = uint32_t(to[i]);
    return true;
}

}  // namespace

bool RadixOrderDescending(const float* keys, uint32_t count, uint32_t* order, uint64_t* work) {
    uint64_t* from = work;
    uint64_t* to = work + count;
    float least = count ? keys[0] : 0;
    float greatest = least;
    for (uint32_t i = 0; i < count; ++i) {
        if (keys[i] != keys[i])
            return false;
        // The index below the word keeps equal keys in their order, and makes every word unique.
        from[i] = (uint64_t(RadixDescendingWord(keys[i])) << 32) | i;
        least = std::min(least, keys[i]);
        greatest = std::max(greatest, keys[i]);
    }
    if (count < RADIX_COMPARE_BELOW) {
        if (count >= RADIX_BUCKETS_FROM && std::isfinite(least) && std::isfinite(greatest) && greatest > least &&
            OrderByBuckets(keys, count, least, greatest, from, to, order))
            return true;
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
