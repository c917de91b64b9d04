/*
 * Keeps a set of bits in an array of 32-bit words, with bit n at position n % 32 of word n / 32.
 * Bits past the last word read as clear, so writers grow the array on demand, and operations that
 * can leave zero words at the end trim them off.
 */
#include "base/rtl/bitarray.h"

namespace {

const uint32_t BITS_PER_WORD = 32;

// Grows the array to at least `words` words; the new words are zero.
void GrowWords(TBitArray* array, uint32_t words) {
    uint32_t old = array->Count();
    if (words <= old)
        return;
    array->SetCount(words);
    // SetCount does not initialize plain elements, so stale memory would show up as set bits.
    array->ZeroRange(old, words - old);
}

// Inverting the words turns a search for clear bits into one for set bits. The first mask applies
// to the starting word alone: from word 1 with mask 0xFFFFFFF0, a word of 0x21 gives bit 37. Clear
// bits beyond the stored words are not reported; the answer is then -1.
int FindNext(const TBitArray& array, uint32_t wordIndex, uint32_t firstMask, uint32_t invert) {
    uint32_t mask = firstMask;
    for (uint32_t word = wordIndex; word < array.Count(); ++word) {
        uint32_t bits = (array[word] ^ invert) & mask;
        if (bits)
            return int(word * BITS_PER_WORD + uint32_t(__builtin_ctz(bits)));
        mask = ~0u;
    }
    return -1;
}

}  // namespace

void BitArraySet(TBitArray* array, uint32_t bit) {
    uint32_t word = bit / BITS_PER_WORD;
    GrowWords(array, word + 1);
    (*array)[word] |= 1u << (bit % BITS_PER_WORD);
}

void BitArrayClear(TBitArray* array, uint32_t bit) {
    uint32_t word = bit / BITS_PER_WORD;
    // A bit past the end is already clear.
    if (word >= array->Count())
        return;
    (*array)[word] &= ~(1u << (bit % BITS_PER_WORD));
    BitArrayTrim(array, array->Count());
}

bool BitArrayTest(const TBitArray& array, uint32_t bit) {
    uint32_t word = bit / BITS_PER_WORD;
    return word < array.Count() && (array[word] >> (bit % BITS_PER_WORD) & 1);
}

void BitArraySetBits(TBitArray* array, uint32_t pos, uint32_t count, uint32_t value) {
    // Shifting by 32 is undefined, so a full-width count is accepted before the shift.
    ASSERT((count == 8 * sizeof(value)) || !(value >> count));
    if (!count)
        return;
    uint32_t lastWord = uint32_t((uint64_t(pos) + count - 1) / BITS_PER_WORD);
    GrowWords(array, lastWord + 1);
    // Each round fills one word at most. Eight bits of 0xAB at position 28 put 0xB into the top of
    // word 0, then 0xA into the bottom of word 1.
    while (count) {
        uint32_t word = pos / BITS_PER_WORD;
        uint32_t shift = pos % BITS_PER_WORD;
        uint32_t piece = BITS_PER_WORD - shift < count ? BITS_PER_WORD - shift : count;
        ASSERT(piece <= 8 * sizeof(unsigned));
        uint32_t pieceMask = piece == BITS_PER_WORD ? ~0u : (1u << piece) - 1;
        uint32_t& target = (*array)[word];
        target = (target & ~(pieceMask << shift)) | ((value & pieceMask) << shift);
        value = piece == BITS_PER_WORD ? 0 : value >> piece;
        pos += piece;
        count -= piece;
    }
    // Only a write that reached the last word can have left it zero.
    if (lastWord == array->Count() - 1)
        BitArrayTrim(array, array->Count());
}

void BitArraySetFromBytes(TBitArray* array, const void* data, uint32_t bytes) {
    // Rounds up to whole words: 5 bytes need 2.
    GrowWords(array, uint32_t((uint64_t(bytes) * 8 + 31) / 32));
    ASSERT_MSG(array->Bytes() >= bytes, "Bytes() >= bytes");
    if (bytes)
        std::memcpy(array->Ptr(), data, bytes);
    BitArrayTrim(array, array->Count());
}

void BitArrayOr(TBitArray* array, const TBitArray& other) {
    GrowWords(array, other.Count());
    for (uint32_t word = other.Count(); word-- > 0;)
        (*array)[word] |= other[word];
    BitArrayTrim(array, array->Count());
}

int BitArrayFindNextSet(const TBitArray& array, uint32_t wordIndex, uint32_t firstMask) {
    return FindNext(array, wordIndex, firstMask, 0);
}

int BitArrayFindNextClear(const TBitArray& array, uint32_t wordIndex, uint32_t firstMask) {
    return FindNext(array, wordIndex, firstMask, ~0u);
}

void BitArrayTrim(TBitArray* array, uint32_t count) {
    ASSERT_MSG(count <= array->Count(), "count <= this->m_count");
    while (count && !(*array)[count - 1])
        --count;
    array->SetCount(count);
}

void BitArraySetSize(TBitArray* array, uint32_t alloc, uint32_t count) {
    // The count is taken as given, without trimming.
    array->SetAlloc(alloc, count);
}
