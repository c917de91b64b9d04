// Radix ordering of float keys of radix.h.
#include "base/rtl/radix.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const uint32_t RADIX_DIGITS = 4;
const uint32_t RADIX_BUCKETS = 256;
// Below this count a comparison sort of the words costs less than the radix passes, which cost
// the same per key whatever the count.
const uint32_t RADIX_COMPARE_BELOW = 4096;
// Below this count, a comparison sort of the words: too few keys to pay for the buckets.
const uint32_t RADIX_BUCKETS_FROM = 64;
// From this count on, the words: the places of the buckets would leave the signed 32-bit lanes
// they are computed in.
const uint32_t RADIX_BUCKETS_BELOW = 1u << 28;
// Buckets per key of the bucket order: the work words hold twice as many as keys.
const uint32_t RADIX_BUCKETS_PER_KEY = 2;
// The most moves per key, on average, of the insertion sort that finishes the bucket order: keys
// crowded into a few buckets are ordered by their words instead.
const uint32_t RADIX_MOVES_PER_KEY = 16;

// The least and the greatest of `count` (at least one) keys; false when a key is NaN. Four
// keys at a time: this pass reads every key once more than the ordering itself.
bool RadixKeyRange(const float* keys, uint32_t count, float* least, float* greatest) {
    __m128 low = _mm_set1_ps(keys[0]);
    __m128 high = low;
    __m128 nan = _mm_setzero_ps();
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 four = _mm_loadu_ps(keys + i);
        nan = _mm_or_ps(nan, _mm_cmpunord_ps(four, four));
        low = _mm_min_ps(low, four);
        high = _mm_max_ps(high, four);
    }
    for (; i < count; ++i) {
        const __m128 one = _mm_set1_ps(keys[i]);
        nan = _mm_or_ps(nan, _mm_cmpunord_ps(one, one));
        low = _mm_min_ps(low, one);
        high = _mm_max_ps(high, one);
    }
    if (_mm_movemask_ps(nan))
        return false;
    low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 0, 3, 2)));
    low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 3, 0, 1)));
    high = _mm_max_ps(high, _mm_shuffle_ps(high, high, _MM_SHUFFLE(1, 0, 3, 2)));
    high = _mm_max_ps(high, _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 3, 0, 1)));
    *least = _mm_cvtss_f32(low);
    *greatest = _mm_cvtss_f32(high);
    return true;
}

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

// Puts into `bucket` the place of each of `count` keys between `top` and the least key, `scale`
// places per unit, at most `buckets` - 1, and counts the keys of each place in `sizes` (zeroed).
// Four keys at a time, in doubles, which hold any finite distance between two floats and its place
// exactly enough that the place never rises as the key grows.
void RadixPlaceKeys(const float* keys, uint32_t count, double top, double scale, uint32_t buckets, uint32_t* bucket,
                    uint32_t* sizes) {
    const __m128d topTwice = _mm_set1_pd(top);
    const __m128d scaleTwice = _mm_set1_pd(scale);
    const __m128i last = _mm_set1_epi32(int32_t(buckets - 1));
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 four = _mm_loadu_ps(keys + i);
        const __m128d low = _mm_cvtps_pd(four);
        const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(four, four));
        const __m128i placesLow = _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(topTwice, low), scaleTwice));
        const __m128i placesHigh = _mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(topTwice, high), scaleTwice));
        const __m128i places = _mm_unpacklo_epi64(placesLow, placesHigh);
        const __m128i beyond = _mm_cmpgt_epi32(places, last);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bucket + i),
                         _mm_or_si128(_mm_and_si128(beyond, last), _mm_andnot_si128(beyond, places)));
        ++sizes[bucket[i]];
        ++sizes[bucket[i + 1]];
        ++sizes[bucket[i + 2]];
        ++sizes[bucket[i + 3]];
    }
    for (; i < count; ++i) {
        const uint32_t place = uint32_t((top - double(keys[i])) * scale);
        bucket[i] = place < buckets - 1 ? place : buckets - 1;
        ++sizes[bucket[i]];
    }
}

// Turns the `count` sizes of `buckets` into their starts: the sum of the sizes before each. Four
// at a time: there are twice as many buckets as keys.
void RadixSizesToStarts(uint32_t* buckets, uint32_t count) {
    __m128i total = _mm_setzero_si128();
    uint32_t b = 0;
    for (; b + 4 <= count; b += 4) {
        const __m128i sizes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buckets + b));
        __m128i sums = _mm_add_epi32(sizes, _mm_slli_si128(sizes, 4));
        sums = _mm_add_epi32(sums, _mm_slli_si128(sums, 8));
        sums = _mm_add_epi32(sums, total);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buckets + b), _mm_sub_epi32(sums, sizes));
        total = _mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 3, 3, 3));
    }
    uint32_t sum = uint32_t(_mm_cvtsi128_si32(total));
    for (; b < count; ++b) {
        const uint32_t size = buckets[b];
        buckets[b] = sum;
        sum += size;
    }
}

// Orders `count` keys from `least` to `greatest` (finite, apart) into `order`, with `work` (4 x
// `count` words) as scratch. A key's bucket is its place between the greatest and the least key,
// two buckets per key: depths spread over a range, so most keys have a bucket of their own. The
// place never rises as the key grows, so the buckets follow the descending order and one insertion
// sort over them all finishes it; it moves only the keys that share a bucket, each move a branch
// the processor fails to foresee, the dearest step here, which the second bucket per key halves.
// It moves a key only past greater ones, so equal keys keep the index order the buckets were
// filled in. False, `order` holding scratch, when the keys crowd so few buckets that the insertion
// sort would take more than RADIX_MOVES_PER_KEY moves per key.
bool RadixOrderByBuckets(const float* keys, uint32_t count, float least, float greatest, uint32_t* work,
                         uint32_t* order) {
    const uint32_t buckets = RADIX_BUCKETS_PER_KEY * count;
    uint32_t* bucket = work;
    uint32_t* starts = work + count;
    float* sorted = reinterpret_cast<float*>(starts + buckets);
    std::fill(starts, starts + buckets, 0u);
    RadixPlaceKeys(keys, count, double(greatest), double(buckets) / (double(greatest) - double(least)), buckets, bucket,
                   starts);
    RadixSizesToStarts(starts, buckets);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t place = starts[bucket[i]]++;
        order[place] = i;
        sorted[place] = keys[i];
    }
    uint64_t movesLeft = uint64_t(RADIX_MOVES_PER_KEY) * count;
    for (uint32_t i = 1; i < count; ++i) {
        const float key = sorted[i];
        // Most keys are in place already: a bucket of their own.
        if (!(sorted[i - 1] < key))
            continue;
        const uint32_t index = order[i];
        uint32_t k = i;
        for (; k > 0 && sorted[k - 1] < key; --k) {
            sorted[k] = sorted[k - 1];
            order[k] = order[k - 1];
        }
        sorted[k] = key;
        order[k] = index;
        if (movesLeft < i - k)
            return false;
        movesLeft -= i - k;
    }
    return true;
}

// Orders `count` keys by their words: a comparison sort for a few thousand keys, else a pass per
// byte of the words that some keys differ in.
void RadixOrderByWords(const float* keys, uint32_t count, uint32_t* order, uint64_t* work) {
    uint64_t* from = work;
    uint64_t* to = work + count;
    // The index below the word keeps equal keys in their order, and makes every word unique.
    for (uint32_t i = 0; i < count; ++i)
        from[i] = (uint64_t(RadixDescendingWord(keys[i])) << 32) | i;
    if (count < RADIX_COMPARE_BELOW) {
        std::sort(from, from + count);
        for (uint32_t i = 0; i < count; ++i)
            order[i] = uint32_t(from[i]);
        return;
    }
    uint32_t counts[RADIX_DIGITS][RADIX_BUCKETS] = {};
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t digit = 0; digit < RADIX_DIGITS; ++digit)
            ++counts[digit][(from[i] >> (32 + 8 * digit)) & 0xFF];
    }
    // The digits that order something (some do: the keys are not all equal); the last of them
    // writes the order itself.
    uint32_t digits[RADIX_DIGITS];
    uint32_t digitCount = 0;
    for (uint32_t digit = 0; digit < RADIX_DIGITS; ++digit) {
        // A digit all keys share orders nothing.
        if (counts[digit][(from[0] >> (32 + 8 * digit)) & 0xFF] != count)
            digits[digitCount++] = digit;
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
            return;
        }
        for (uint32_t i = 0; i < count; ++i)
            to[offsets[(from[i] >> shift) & 0xFF]++] = from[i];
        uint64_t* swap = from;
        from = to;
        to = swap;
    }
}

}  // namespace

bool RadixOrderDescending(const float* keys, uint32_t count, uint32_t* order, uint64_t* work) {
    if (!count)
        return true;
    float least, greatest;
    if (!RadixKeyRange(keys, count, &least, &greatest))
        return false;
    // All keys equal (both zeros among them): they keep their order.
    if (!(greatest > least)) {
        for (uint32_t i = 0; i < count; ++i)
            order[i] = i;
        return true;
    }
    if (count >= RADIX_BUCKETS_FROM && count < RADIX_BUCKETS_BELOW && std::isfinite(least) && std::isfinite(greatest) &&
        RadixOrderByBuckets(keys, count, least, greatest, reinterpret_cast<uint32_t*>(work), order))
        return true;
    RadixOrderByWords(keys, count, order, work);
    return true;
}
