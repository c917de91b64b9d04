#include "base/compress/huffencode.h"

#include <algorithm>
#include <array>

namespace {

const uint32_t RUN_MAX = 8;  // a length byte covers up to 8 symbols

// The codes of the fixed length-byte code, assigned once.
const uint32_t* LengthByteCodes() {
    static const std::array<uint32_t, CMP_ALPHABET_LENGTH_BYTE> s_codes = [] {
        std::array<uint32_t, CMP_ALPHABET_LENGTH_BYTE> codes{};
        ICmpAssignCodes(s_lengthByteBits.data(), CMP_ALPHABET_LENGTH_BYTE, codes.data());
        return codes;
    }();
    return s_codes.data();
}

}  // namespace

void ICmpHuffmanGroupCounts(const uint32_t* sortedFrequencies, uint32_t count,
                            uint32_t groupCount[CHuffEncoder::MAX_POSSIBLE_BITS + 1]) {
    ASSERT(count >= 2 && count <= CMP_ALPHABET_MAX);
    // Nodes 0 to count - 1 are the leaves, the rest the combinations in the order they are made;
    // the combinations come out in ascending weight, so two queues give the two lightest nodes.
    // A leaf goes before a combination of equal weight.
    const uint32_t nodes = 2 * count - 1;
    uint64_t weight[2 * CMP_ALPHABET_MAX];
    uint32_t parent[2 * CMP_ALPHABET_MAX];
    for (uint32_t i = 0; i < count; ++i)
        weight[i] = sortedFrequencies[i];
    int32_t nextLeaf = int32_t(count) - 1;  // the lightest leaf not yet taken
    uint32_t nextCombination = count;        // the lightest combination not yet taken
    for (uint32_t made = count; made < nodes; ++made) {
        uint32_t pair[2];
        for (uint32_t& taken : pair) {
            bool leaf = nextLeaf >= 0 && (nextCombination == made || weight[nextLeaf] <= weight[nextCombination]);
            taken = leaf ? uint32_t(nextLeaf--) : nextCombination++;
        }
        weight[made] = weight[pair[0]] + weight[pair[1]];
        parent[pair[0]] = made;
        parent[pair[1]] = made;
    }

    uint32_t depth[2 * CMP_ALPHABET_MAX];
    depth[nodes - 1] = 0;
    std::fill(groupCount, groupCount + CHuffEncoder::MAX_POSSIBLE_BITS + 1, 0);
    for (uint32_t node = nodes - 1; node-- > 0;) {
        depth[node] = depth[parent[node]] + 1;
        if (node < count) {
            ASSERT(depth[node] <= CHuffEncoder::MAX_POSSIBLE_BITS);
            ++groupCount[depth[node]];
        }
    }

    // Limit the depth to 31 as JPEG does (ISO/IEC 10918-1, Annex K.2): two leaves of the deepest
    // level become one a level up, and a leaf higher up splits into two one level below it.
    for (uint32_t i = CHuffEncoder::MAX_POSSIBLE_BITS; i > CMP_MAX_CODE_BITS; --i) {
        while (groupCount[i]) {
            uint32_t j = i - 2;
            while (!groupCount[j])
                --j;
            groupCount[i] -= 2;
            groupCount[i - 1] += 1;
            groupCount[j + 1] += 2;
            groupCount[j] -= 1;
        }
    }
    ASSERT(!groupCount[0]);
}

void CHuffEncoder::Build(const uint32_t* frequencies, uint32_t count) {
    ASSERT(count <= CMP_ALPHABET_MAX);
    std::fill(m_lengths, m_lengths + count, uint8_t(0));
    std::fill(m_codes, m_codes + count, 0u);
    m_symbolCount = 0;
    uint16_t used[CMP_ALPHABET_MAX];
    uint32_t usedCount = 0;
    for (uint32_t symbol = 0; symbol < count; ++symbol) {
        if (frequencies[symbol]) {
            used[usedCount++] = uint16_t(symbol);
            m_symbolCount = symbol + 1;
        }
    }
    if (usedCount < 2)
        return;  // none, or one symbol with a code of no bits

    // Most frequent first; equal frequencies in ascending symbol order.
    std::stable_sort(used, used + usedCount,
                     [&](uint16_t a, uint16_t b) { return frequencies[a] > frequencies[b]; });
    uint32_t sortedFrequencies[CMP_ALPHABET_MAX];
    for (uint32_t i = 0; i < usedCount; ++i)
        sortedFrequencies[i] = frequencies[used[i]];
    uint32_t groupCount[MAX_POSSIBLE_BITS + 1];
    ICmpHuffmanGroupCounts(sortedFrequencies, usedCount, groupCount);

    uint32_t next = 0;
    for (uint32_t length = 1; length <= CMP_MAX_CODE_BITS; ++length)
        for (uint32_t i = 0; i < groupCount[length]; ++i)
            m_lengths[used[next++]] = uint8_t(length);
    ICmpAssignCodes(m_lengths, m_symbolCount, m_codes);
}

void CHuffEncoder::WriteTable(CCmpBitWriter* writer) const {
    const uint32_t* lengthByteCodes = LengthByteCodes();
    writer->Write(16, m_symbolCount);
    int32_t symbol = int32_t(m_symbolCount) - 1;
    while (symbol >= 0) {
        uint32_t bitCount = m_lengths[symbol];
        uint32_t count = 0;  // symbols below this one in the run
        while (count + 1 < RUN_MAX && symbol - int32_t(count) - 1 >= 0 &&
               m_lengths[symbol - int32_t(count) - 1] == bitCount)
            ++count;
        ASSERT(count <= 7);
        ASSERT(bitCount <= 0x1f);
        uint32_t byte = count << 5 | bitCount;
        writer->Write(s_lengthByteBits[byte], lengthByteCodes[byte]);
        symbol -= int32_t(count) + 1;
    }
}
