// The decoder's bit reader and decoding tables. A code table read from the stream becomes a
// CHuffDecoder whose lookups answer a packed entry: the code length to consume, the kind of
// symbol, its extra-bit count and its value, so that the decoding loop needs no second table.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/compress/cmpcodes.h"

// Reads the stream's 32-bit little-endian words from their top bit down. The rack holds the next
// bits left-aligned; past the last whole word every bit reads as 0.
struct CCmpBitReader {
    const uint8_t* m_next;  // next unread word
    const uint8_t* m_end;   // past the last whole word
    uint64_t m_rack;
    uint32_t m_count;       // valid bits in the rack; the bits below them are zero

    void Init(const void* data, uint32_t bytes) {
        m_next = static_cast<const uint8_t*>(data);
        m_end = m_next + (bytes & ~3u);
        m_rack = 0;
        m_count = 0;
        Refill();
    }

    // Tops the rack up to at least 33 bits, one word at a time and only when it runs short.
    void Refill() {
        if (m_count > 32)
            return;
        uint32_t word = 0;
        if (m_next < m_end) {
            std::memcpy(&word, m_next, sizeof(word));
            m_next += sizeof(word);
        }
        m_rack |= uint64_t(word) << (32 - m_count);
        m_count += 32;
    }

    uint32_t Peek32() const { return uint32_t(m_rack >> 32); }

    void Consume(uint32_t bitCount) {
        m_rack <<= bitCount;
        m_count -= bitCount;
    }

    // The next `bitCount` (0 to 31) bits, which the rack must hold.
    uint32_t Take(uint32_t bitCount) {
        uint32_t value = uint32_t((m_rack >> 32) >> (32 - bitCount));
        Consume(bitCount);
        return value;
    }

    // The next `bitCount` (0 to 31) bits.
    uint32_t Read(uint32_t bitCount) {
        Refill();
        return Take(bitCount);
    }
};

// A decoding-table entry: bits 0-7 the code length, 8-12 the extra-bit count, 13-15 the kind,
// 16-31 the value (a literal byte, a length or distance base, or for offsets the symbol).
const uint32_t CMP_ENTRY_LENGTH_MASK = 0xFF;
const uint32_t CMP_ENTRY_EXTRA_SHIFT = 8;
const uint32_t CMP_ENTRY_EXTRA_MASK = 0x1F;
const uint32_t CMP_ENTRY_KIND_SHIFT = 13;
const uint32_t CMP_ENTRY_KIND_MASK = 7u << CMP_ENTRY_KIND_SHIFT;
const uint32_t CMP_ENTRY_VALUE_SHIFT = 16;

enum ECmpKind : uint32_t {
    CMP_KIND_LITERAL,   // a literal byte, or a byte of the length-byte code
    CMP_KIND_WINDOW,    // a window match; value = length base
    CMP_KIND_DELTA,     // a delta match; value = length base
    CMP_KIND_DISTANCE,  // value = distance base
    CMP_KIND_OFFSET,    // value = delta-offset symbol
    CMP_KIND_LONG,      // the code is longer than the direct lookup: walk the long codes
    CMP_KIND_INVALID,   // no symbol of the alphabet: corrupt data
    CMP_KINDS
};

inline uint32_t ICmpEntryLength(uint32_t entry) {
    return entry & CMP_ENTRY_LENGTH_MASK;
}
inline uint32_t ICmpEntryExtra(uint32_t entry) {
    return (entry >> CMP_ENTRY_EXTRA_SHIFT) & CMP_ENTRY_EXTRA_MASK;
}
inline uint32_t ICmpEntryKind(uint32_t entry) {
    return entry & CMP_ENTRY_KIND_MASK;
}
inline uint32_t ICmpEntryValue(uint32_t entry) {
    return entry >> CMP_ENTRY_VALUE_SHIFT;
}
constexpr uint32_t ICmpKindBits(ECmpKind kind) {
    return uint32_t(kind) << CMP_ENTRY_KIND_SHIFT;
}

// An alphabet: its size and, per symbol, the entry without its code length.
struct CHuffAlphabet {
    uint32_t size;
    const uint32_t* info;
};

extern const CHuffAlphabet s_alphabetLitLen;       // method 0
extern const CHuffAlphabet s_alphabetLitLenDelta;  // method 1
extern const CHuffAlphabet s_alphabetDistance;
extern const CHuffAlphabet s_alphabetDelta;

class CHuffDecoder {
public:
    // Codes up to this length decode with one lookup.
    static const uint32_t ROOT_BITS = 11;

    // Reads a code table from the stream. A malformed one (a run below symbol 0, codes that do not
    // fit their lengths) leaves the table empty: every lookup answers symbol 0 with no bits.
    void Read(CCmpBitReader* reader, const CHuffAlphabet& alphabet);

    // Builds the table of `count` symbols with the code lengths `lengths` (0 to 31, 0xFF for no
    // code); answers false, leaving it empty, when they do not fit.
    bool Build(const CHuffAlphabet& alphabet, const uint8_t* lengths, uint32_t count);

    // Decodes the next symbol, consuming its code; the rack must hold at least 31 bits. The answer
    // is the symbol's entry; its kind is CMP_KIND_INVALID for bits that decode to no symbol.
    uint32_t Decode(CCmpBitReader* reader) const {
        uint32_t entry = m_root[reader->m_rack >> (64 - ROOT_BITS)];
        if (ICmpEntryKind(entry) == ICmpKindBits(CMP_KIND_LONG)) {
            entry = DecodeLong(reader->Peek32());
            reader->Consume(ICmpEntryLength(entry));
            reader->Refill();
            return entry;
        }
        reader->Consume(ICmpEntryLength(entry));
        return entry;
    }

private:
    static const uint32_t NO_CODE = 0xFF;

    // The codes of one length beyond ROOT_BITS. Within a length, symbols beyond the alphabet come
    // last and so hold the smallest codes; `outside` counts them.
    struct LongCode {
        uint32_t smallest;    // the smallest code, left-aligned in 32 bits
        uint32_t length;
        uint32_t outside;
        int32_t firstIndex;   // the alphabet's symbols of this length in m_longSymbols
        int32_t lastIndex;
    };

    void Clear(const CHuffAlphabet& alphabet);
    bool Assign(const uint8_t* lengths, uint32_t known, const uint32_t* outside);
    uint32_t DecodeLong(uint32_t bits) const;

    const uint32_t* m_info;
    uint32_t m_longCount;
    LongCode m_long[CMP_MAX_CODE_BITS - ROOT_BITS];
    uint16_t m_longSymbols[CMP_ALPHABET_MAX];
    uint32_t m_root[1u << ROOT_BITS];
};
