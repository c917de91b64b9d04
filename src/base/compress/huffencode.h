// The compressor's bit writer and encoding tables: Huffman code lengths from symbol frequencies,
// limited to 31 bits, and the code table as the stream carries it.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/compress/cmpcodes.h"
#include "base/rtl/assertion.h"

// Writes 32-bit little-endian words filled from their top bit. When the output is full, further
// words are dropped; the caller sees it in `Overflowed` and stores the data instead.
class CCmpBitWriter {
public:
    // Writes into `bytes` bytes at `data` (only whole words are used), starting with the 4-bit method.
    void Init(void* data, uint32_t bytes, uint32_t method) {
        m_next = static_cast<uint8_t*>(data);
        m_end = m_next + (bytes & ~3u);
        m_rack = 0;
        m_count = 0;
        m_overflowed = false;
        Write(4, method);
    }

    // Appends the low `bitCount` (0 to 31) bits of `value`, which must have no bits above them.
    void Write(uint32_t bitCount, uint32_t value) {
        ASSERT_MSG(!(value & ~((uint64_t(1) << bitCount) - 1)), "!(value & ~((1 << bitCount) - 1))");
        if (!bitCount)
            return;
        m_rack |= uint64_t(value) << (64 - m_count - bitCount);
        m_count += bitCount;
        if (m_count >= 32) {
            Store(uint32_t(m_rack >> 32));
            m_rack <<= 32;
            m_count -= 32;
        }
    }

    // Stores the pending bits, zero-padded to a word.
    void Flush() {
        if (m_count)
            Store(uint32_t(m_rack >> 32));
        m_rack = 0;
        m_count = 0;
    }

    bool Overflowed() const { return m_overflowed; }

    // Bytes stored so far, since `start`.
    uint32_t BytesFrom(const void* start) const { return uint32_t(m_next - static_cast<const uint8_t*>(start)); }

private:
    void Store(uint32_t word) {
        if (m_next == m_end) {
            m_overflowed = true;
            return;
        }
        std::memcpy(m_next, &word, sizeof(word));
        m_next += sizeof(word);
    }

    uint8_t* m_next;
    uint8_t* m_end;
    uint64_t m_rack;    // pending bits, left-aligned
    uint32_t m_count;   // below 32 between calls
    bool m_overflowed;
};

// One alphabet's code for one block: per symbol its code length (0 for unused) and code.
class CHuffEncoder {
public:
    static const uint32_t MAX_POSSIBLE_BITS = 48;  // the deepest tree before the lengths are limited

    // Builds the code from `count` frequencies: Huffman lengths limited to 31 bits, canonical codes.
    // The only used symbol of an alphabet gets a code of no bits.
    void Build(const uint32_t* frequencies, uint32_t count);

    // Writes the code table: the symbol count, then the lengths from the top symbol down in runs.
    void WriteTable(CCmpBitWriter* writer) const;

    void WriteSymbol(CCmpBitWriter* writer, uint32_t symbol) const {
        writer->Write(m_lengths[symbol], m_codes[symbol]);
    }

    uint32_t SymbolCount() const { return m_symbolCount; }
    uint32_t Length(uint32_t symbol) const { return m_lengths[symbol]; }
    uint32_t Code(uint32_t symbol) const { return m_codes[symbol]; }

private:
    uint32_t m_symbolCount;  // the highest used symbol + 1
    uint8_t m_lengths[CMP_ALPHABET_MAX];
    uint32_t m_codes[CMP_ALPHABET_MAX];
};

// The Huffman code lengths of `count` (at least 2) symbols whose frequencies are given in
// descending order (`sortedFrequencies`), limited to 31 bits: `groupCount[L]` symbols get length L,
// the most frequent the shortest.
void ICmpHuffmanGroupCounts(const uint32_t* sortedFrequencies, uint32_t count,
                            uint32_t groupCount[CHuffEncoder::MAX_POSSIBLE_BITS + 1]);
