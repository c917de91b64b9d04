#include "base/crypt/bignum.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/array.h"
#include "base/rtl/math.h"

static_assert(std::endian::native == std::endian::little, "numbers are read and shown as their words' bytes");

namespace {

const uint32_t BIGNUM_CHUNK = 64;
const uint32_t BITS_PER_WORD = 32;

// Room for the temporaries of a key exchange up to 1024 bits (a product of two 32-word numbers and
// a shift) without touching the heap; larger ones move to the heap as they grow.
const uint32_t STACK_WORDS = 80;

// A number whose words start out in this object, on the caller's stack.
struct StackBignum {
    Bignum num;
    uint32_t buffer[STACK_WORDS];

    StackBignum() {
        num.words = buffer;
        num.alloc = STACK_WORDS;
        num.count = 0;
        num.chunk = BIGNUM_CHUNK;
        num.notOwned = true;
    }
    StackBignum(const StackBignum&) = delete;
    StackBignum& operator=(const StackBignum&) = delete;
    ~StackBignum() { BignumDestruct(&num); }
};

// Sets the word count, growing by the array rule; new words are zero. Words that are not the
// number's own move to a heap block of its own when they must grow.
void SetCount(Bignum* number, uint32_t count) {
    if (count > number->alloc) {
        uint32_t alloc = ArrayCalcAlloc(count, number->alloc, &number->chunk);
        if (number->notOwned) {
            auto* words = static_cast<uint32_t*>(MemAlloc(size_t(alloc) * sizeof(uint32_t), 0, __FILE__, __LINE__));
            std::memcpy(words, number->words, size_t(number->count) * sizeof(uint32_t));
            number->words = words;
            number->notOwned = false;
        } else {
            number->words = static_cast<uint32_t*>(ArrayRealloc(number->words, size_t(alloc) * sizeof(uint32_t),
                                                                size_t(number->count) * sizeof(uint32_t)));
        }
        number->alloc = alloc;
    }
    if (count > number->count)
        std::memset(number->words + number->count, 0, size_t(count - number->count) * sizeof(uint32_t));
    number->count = count;
}

void Normalise(Bignum* number) {
    while (number->count && !number->words[number->count - 1])
        --number->count;
}

// Adds `value` into the words from `index` on, carrying upward; the carry never runs past `count`.
void AddAt(uint32_t* words, uint32_t index, uint32_t count, uint64_t value) {
    while (value) {
        ASSERT_MSG(index < count, "!carry");
        uint64_t sum = uint64_t(words[index]) + uint32_t(value);
        words[index++] = uint32_t(sum);
        value = (value >> 32) + (sum >> 32);
    }
}

// Fills `product` with `count` words, column by column from the most significant down.
// `column(k, &low, &high)` sums the low and high halves of the partial products of column k. A
// column reads operand words at or below its index only and is written after every column above
// it, so the product may overwrite an operand.
template <class Column>
void MultiplyColumns(Bignum* product, uint32_t count, Column column) {
    SetCount(product, count);
    uint32_t* p = product->words;
    p[count - 1] = 0;
    for (uint32_t k = count - 1; k-- > 0;) {
        uint64_t low = 0;
        uint64_t high = 0;
        column(k, &low, &high);
        p[k] = uint32_t(low);
        AddAt(p, k + 1, count, (low >> 32) + high);
    }
    Normalise(product);
}

inline void AddProduct(uint32_t x, uint32_t y, uint64_t* low, uint64_t* high) {
    uint64_t m = uint64_t(x) * y;
    *low += uint32_t(m);
    *high += m >> 32;
}

// -1, 0 or 1 comparing the `count` words at `a` and `b`.
int CompareWords(const uint32_t* a, const uint32_t* b, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) {
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

// The division with a divisor whose top word has its top bit set. The window of the numerator
// that a quotient word comes from is its `denomCount` words at the quotient word's index plus the
// word above them, which lies past the numerator's end for the first quotient word.
void DivideNormalised(const Bignum* dividend, const Bignum* divisor, Bignum* remainder, Bignum* quotient) {
    ASSERT_MSG(MathHighBitPos(divisor->words[divisor->count - 1]) == BITS_PER_WORD - 1,
               "MathHighBitPos(b[b.Count() - 1]) == 8 * sizeof(Val) - 1");
    if (BignumCompare(dividend, divisor) < 0) {
        if (remainder)
            BignumCopy(remainder, dividend);
        if (quotient)
            BignumSetValue(quotient, 0);
        return;
    }

    // The divisor is copied before any output is written, in case it is one of them.
    StackBignum divisorCopy;
    const Bignum* denom = divisor;
    if (divisor == remainder || divisor == quotient) {
        BignumCopy(&divisorCopy.num, divisor);
        denom = &divisorCopy.num;
    }
    StackBignum work;
    Bignum* numer = remainder ? remainder : &work.num;
    BignumCopy(numer, dividend);

    const uint32_t numerCount = numer->count;
    const uint32_t denomCount = denom->count;
    if (quotient)
        SetCount(quotient, numerCount - denomCount + 1);
    const uint32_t* d = denom->words;
    // Dividing by one more than the divisor's top word never overestimates a quotient word.
    const uint64_t t = uint64_t(d[denomCount - 1]) + 1;

    for (uint32_t quotientIndex = numerCount - denomCount + 1; quotientIndex-- > 0;) {
        uint32_t* r = numer->words + quotientIndex;
        bool inside = quotientIndex + denomCount < numerCount;
        uint32_t high = inside ? r[denomCount] : 0;
        ASSERT(high < t);
        uint64_t estimate = (uint64_t(high) << 32 | r[denomCount - 1]) / t;

        uint64_t carry = 0;
        uint32_t borrow = 0;
        for (uint32_t j = 0; j < denomCount; ++j) {
            uint64_t product = estimate * d[j] + carry;
            carry = product >> 32;
            uint64_t difference = uint64_t(r[j]) - uint32_t(product) - borrow;
            r[j] = uint32_t(difference);
            borrow = uint32_t(difference >> 63);
        }
        uint64_t top = uint64_t(high) - carry - borrow;
        ASSERT_MSG(!(top >> 63), "!borrow");
        high = uint32_t(top);

        while (high || CompareWords(r, d, denomCount) >= 0) {
            ++estimate;
            borrow = 0;
            for (uint32_t j = 0; j < denomCount; ++j) {
                uint64_t difference = uint64_t(r[j]) - d[j] - borrow;
                r[j] = uint32_t(difference);
                borrow = uint32_t(difference >> 63);
            }
            ASSERT_MSG(high >= borrow, "!borrow");
            high -= borrow;
        }
        if (inside)
            r[denomCount] = high;
        ASSERT_MSG(!inside || !r[denomCount],
                   "(quotientIndex + denomCount == numerCount) || !(*numer)[quotientIndex + denomCount]");
        if (quotient)
            quotient->words[quotientIndex] = uint32_t(estimate);
    }

    numer->count = std::min(numerCount, denomCount);
    Normalise(numer);
    if (quotient)
        Normalise(quotient);
}

}  // namespace

void BignumConstruct(Bignum* number) {
    number->words = nullptr;
    number->alloc = 0;
    number->count = 0;
    number->chunk = BIGNUM_CHUNK;
    number->notOwned = false;
}

void BignumDestruct(Bignum* number) {
    if (!number->notOwned)
        MemFree(number->words);
    number->words = nullptr;
    number->alloc = 0;
    number->count = 0;
    number->notOwned = false;
}

void BignumInitValue(Bignum* number, uint32_t value) {
    BignumConstruct(number);
    BignumSetValue(number, value);
}

void BignumInitBytes(Bignum* number, uint32_t bytes, const void* data) {
    BignumConstruct(number);
    BignumSetBytes(number, bytes, data);
}

void BignumSetBytes(Bignum* number, uint32_t bytes, const void* data) {
    ASSERT(data || !bytes);
    uint32_t count = uint32_t((uint64_t(bytes) + 3) / 4);
    SetCount(number, count);
    if (count) {
        number->words[count - 1] = 0;
        std::memcpy(number->words, data, bytes);
    }
    Normalise(number);
}

const uint8_t* BignumGetBytes(const Bignum* number, uint32_t* bytes) {
    *bytes = number->count * uint32_t(sizeof(uint32_t));
    return reinterpret_cast<const uint8_t*>(number->words);
}

void BignumCopy(Bignum* dest, const Bignum* source) {
    if (dest == source)
        return;
    SetCount(dest, source->count);
    if (source->count)
        std::memcpy(dest->words, source->words, size_t(source->count) * sizeof(uint32_t));
}

void BignumSetValue(Bignum* dest, uint32_t value) {
    SetCount(dest, value ? 1 : 0);
    if (value)
        dest->words[0] = value;
}

int BignumCompare(const Bignum* a, const Bignum* b) {
    uint32_t thisCount = a->count;
    uint32_t compCount = b->count;
    ASSERT_MSG(!thisCount || a->words[thisCount - 1], "!thisCount || (*this)[thisCount - 1]");
    ASSERT_MSG(!compCount || b->words[compCount - 1], "!compCount || a[compCount - 1]");
    if (thisCount != compCount)
        return thisCount > compCount ? 1 : -1;
    return CompareWords(a->words, b->words, thisCount);
}

void BignumMultiply(Bignum* product, const Bignum* a, const Bignum* b) {
    const uint32_t aCount = a->count;
    const uint32_t bCount = b->count;
    if (!aCount || !bCount) {
        product->count = 0;
        return;
    }
    MultiplyColumns(product, aCount + bCount, [&](uint32_t k, uint64_t* low, uint64_t* high) {
        // Read the words afresh: growing the product may have moved an operand that it is.
        const uint32_t* x = a->words;
        const uint32_t* y = b->words;
        uint32_t first = k >= bCount ? k - (bCount - 1) : 0;
        uint32_t last = std::min(k, aCount - 1);
        for (uint32_t i = first; i <= last; ++i)
            AddProduct(x[i], y[k - i], low, high);
    });
}

void BignumSquare(Bignum* square, const Bignum* a) {
    const uint32_t count = a->count;
    if (!count) {
        square->count = 0;
        return;
    }
    MultiplyColumns(square, 2 * count, [&](uint32_t k, uint64_t* low, uint64_t* high) {
        const uint32_t* x = a->words;
        // Each cross product x[i] × x[k - i] with i below k - i stands for two.
        for (uint32_t i = k >= count ? k - (count - 1) : 0; i < k - i; ++i)
            AddProduct(x[i], x[k - i], low, high);
        *low <<= 1;
        *high <<= 1;
        if (k % 2 == 0)
            AddProduct(x[k / 2], x[k / 2], low, high);
    });
}

void BignumShiftLeft(Bignum* dest, const Bignum* source, uint32_t bits) {
    ASSERT_MSG(bits < BITS_PER_WORD, "b < 8 * sizeof(Val)");
    const uint32_t count = source->count;
    if (!count) {
        dest->count = 0;
        return;
    }
    SetCount(dest, count + 1);
    // From the top down, so that the destination may be the source.
    const uint32_t* s = source->words;
    uint32_t* d = dest->words;
    d[count] = bits ? s[count - 1] >> (BITS_PER_WORD - bits) : 0;
    for (uint32_t i = count - 1; i > 0; --i)
        d[i] = s[i] << bits | (bits ? s[i - 1] >> (BITS_PER_WORD - bits) : 0);
    d[0] = s[0] << bits;
    Normalise(dest);
}

void BignumShiftRight(Bignum* dest, const Bignum* source, uint32_t bits) {
    ASSERT_MSG(bits < BITS_PER_WORD, "b < 8 * sizeof(Val)");
    const uint32_t count = source->count;
    SetCount(dest, count);
    // From the bottom up, so that the destination may be the source.
    const uint32_t* s = source->words;
    uint32_t* d = dest->words;
    for (uint32_t i = 0; i < count; ++i)
        d[i] = s[i] >> bits | (bits && i + 1 < count ? s[i + 1] << (BITS_PER_WORD - bits) : 0);
    Normalise(dest);
}

void BignumDivide(const Bignum* dividend, const Bignum* divisor, Bignum* remainder, Bignum* quotient) {
    ASSERT_MSG(!quotient || quotient != remainder, "instance != remainder");
    ASSERT_MSG(divisor->count && divisor->words[divisor->count - 1], "b.Count() && b[b.Count() - 1]");
    uint32_t shift = BITS_PER_WORD - 1 - MathHighBitPos(divisor->words[divisor->count - 1]);
    if (!shift) {
        DivideNormalised(dividend, divisor, remainder, quotient);
        return;
    }
    // Scaled so that the divisor's top bit is set; the quotient is the same, the remainder scaled.
    StackBignum numer;
    StackBignum denom;
    BignumShiftLeft(&numer.num, dividend, shift);
    BignumShiftLeft(&denom.num, divisor, shift);
    DivideNormalised(&numer.num, &denom.num, remainder, quotient);
    if (remainder)
        BignumShiftRight(remainder, remainder, shift);
}

void BignumMod(Bignum* result, const Bignum* dividend, const Bignum* divisor) {
    ASSERT_MSG(divisor->count && divisor->words[divisor->count - 1], "b.Count() && b[b.Count() - 1]");
    DivideNormalised(dividend, divisor, result, nullptr);
}

void BignumPowMod(Bignum* result, const Bignum* base, const Bignum* exponent, const Bignum* modulus) {
    StackBignum copies[3];
    const Bignum** operands[3] = {&base, &exponent, &modulus};
    for (uint32_t n = 0; n < 3; ++n) {
        if (*operands[n] == result) {
            BignumCopy(&copies[n].num, result);
            *operands[n] = &copies[n].num;
        }
    }

    // The window table: base, base² and base³ mod m for the exponent's bit pairs 1, 2 and 3.
    StackBignum product;
    StackBignum square;
    StackBignum cube;
    BignumMultiply(&product.num, base, base);
    BignumDivide(&product.num, modulus, &square.num, nullptr);
    BignumMultiply(&product.num, &square.num, base);
    BignumDivide(&product.num, modulus, &cube.num, nullptr);
    const Bignum* table[4] = {nullptr, base, &square.num, &cube.num};

    // The running value is kept scaled by 2^shift so that it can be reduced by the scaled modulus,
    // whose top bit is set; a square of it is scaled twice and shifted back once.
    uint32_t shift = BITS_PER_WORD - 1 - MathHighBitPos(modulus->words[modulus->count - 1]);
    StackBignum scaledModulus;
    BignumShiftLeft(&scaledModulus.num, modulus, shift);
    BignumSetBitRange(result, shift, 1);

    bool started = false;
    for (uint32_t word = exponent->count; word-- > 0;) {
        for (int bit = BITS_PER_WORD - 2; bit >= 0; bit -= 2) {
            uint32_t pair = (exponent->words[word] >> bit) & 3;
            started = started || pair;
            if (!started)
                continue;
            for (int n = 0; n < 2; ++n) {
                BignumSquare(&product.num, result);
                BignumShiftRight(&product.num, &product.num, shift);
                BignumMod(result, &product.num, &scaledModulus.num);
            }
            if (pair) {
                BignumMultiply(&product.num, result, table[pair]);
                BignumMod(result, &product.num, &scaledModulus.num);
            }
        }
    }
    BignumShiftRight(result, result, shift);
    // Only a zero exponent leaves an unreduced value (1), which only the modulus 1 does not hold.
    if (BignumCompare(result, modulus) >= 0)
        BignumDivide(result, modulus, result, nullptr);
}

void BignumSetBitRange(Bignum* number, uint32_t first, uint32_t count) {
    uint64_t end = uint64_t(first) + count;
    SetCount(number, 0);
    if (!count)
        return;
    SetCount(number, uint32_t((end + BITS_PER_WORD - 1) / BITS_PER_WORD));
    for (uint64_t bit = first; bit < end; ++bit)
        number->words[bit / BITS_PER_WORD] |= 1u << (bit % BITS_PER_WORD);
}

void BignumSetRandom(Bignum* number, uint32_t bits, Bignum* seed) {
    ASSERT_MSG(seed != number, "seed != this");
    uint32_t count = uint32_t((uint64_t(bits) + BITS_PER_WORD - 1) / BITS_PER_WORD);
    if (!count) {
        number->count = 0;
        return;
    }
    if (!seed->count)
        SetCount(seed, 1);
    SetCount(number, count);

    // Two multiplicative steps per output word, each giving 16 bits, over the seed's words in turn;
    // a seed word is perturbed first when the output word has its index.
    uint32_t index = 0;
    for (uint32_t j = 0; j < count; ++j) {
        uint32_t c = seed->words[index] ^ (index == j ? 0x75BD924u : 0u);
        uint32_t word = 0;
        for (uint32_t half = 0; half < 2; ++half) {
            c = (c * 48271u + c / 44488u) & 0x7FFFFFFF;
            word |= (c & 0xFFFF) << (16 * half);
        }
        seed->words[index] = c;
        number->words[j] = word;
        if (++index == seed->count)
            index = 0;
    }
    if (bits % BITS_PER_WORD)
        number->words[count - 1] &= (1u << (bits % BITS_PER_WORD)) - 1;
    Normalise(number);
    // The next fill starts with the seed word that comes next.
    std::rotate(seed->words, seed->words + index, seed->words + seed->count);
}
