/*
 * Turns a code table read from the bit stream into lookup tables that map upcoming bits to a
 * packed entry holding the symbol's kind, value, extra-bit count and code length. Read expands the
 * run-coded lengths with a fixed decoder of its own, Build takes lengths directly, and both hand
 * them to Assign, which gives out the codes. Codes of up to ROOT_BITS bits resolve in m_root,
 * longer ones through DecodeLong. A malformed table is not reported by Read; Clear replaces it
 * with one where everything reads as symbol 0.
 */
#include "base/compress/huffdecode.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t Info(ECmpKind kind, uint32_t value, uint32_t extraBits) {
    return ICmpKindBits(kind) | (extraBits << CMP_ENTRY_EXTRA_SHIFT) | (value << CMP_ENTRY_VALUE_SHIFT);
}

constexpr std::array<uint32_t, CMP_ALPHABET_LITLEN_DELTA> MakeLitLenInfo() {
    std::array<uint32_t, CMP_ALPHABET_LITLEN_DELTA> info{};
    for (uint32_t symbol = 0; symbol < CMP_LITERALS; ++symbol)
        info[symbol] = Info(CMP_KIND_LITERAL, symbol, 0);
    for (uint32_t code = 0; code < CMP_LENGTH_CODES; ++code) {
        info[CMP_SYMBOL_WINDOW + code] = Info(CMP_KIND_WINDOW, s_baseLength[code], s_extraBitsLength[code]);
        info[CMP_SYMBOL_DELTA + code] = Info(CMP_KIND_DELTA, s_baseLength[code], s_extraBitsLength[code]);
    }
    return info;
}

constexpr std::array<uint32_t, CMP_ALPHABET_DISTANCE> MakeDistanceInfo() {
    std::array<uint32_t, CMP_ALPHABET_DISTANCE> info{};
    for (uint32_t code = 0; code < CMP_ALPHABET_DISTANCE; ++code)
        info[code] = Info(CMP_KIND_DISTANCE, ICmpDistanceBase(code), ICmpDistanceExtraBits(code));
    return info;
}

// The value is the symbol itself, not a base, because its low bit carries the sign: DecodeBlock
// takes the base from symbol >> 1 and negates for odd symbols. Symbol 32 is code 16, +256 with 7
// extra bits; 33 is its negative twin.
constexpr std::array<uint32_t, CMP_ALPHABET_DELTA> MakeDeltaInfo() {
    std::array<uint32_t, CMP_ALPHABET_DELTA> info{};
    for (uint32_t symbol = 0; symbol < CMP_ALPHABET_DELTA; ++symbol)
        info[symbol] = Info(CMP_KIND_OFFSET, symbol, ICmpDistanceExtraBits(symbol >> 1));
    return info;
}

constexpr std::array<uint32_t, CMP_ALPHABET_LENGTH_BYTE> MakeLengthByteInfo() {
    std::array<uint32_t, CMP_ALPHABET_LENGTH_BYTE> info{};
    for (uint32_t byte = 0; byte < CMP_ALPHABET_LENGTH_BYTE; ++byte)
        info[byte] = Info(CMP_KIND_LITERAL, byte, 0);
    return info;
}

constexpr std::array<uint32_t, CMP_ALPHABET_LITLEN_DELTA> s_infoLitLen = MakeLitLenInfo();
constexpr std::array<uint32_t, CMP_ALPHABET_DISTANCE> s_infoDistance = MakeDistanceInfo();
constexpr std::array<uint32_t, CMP_ALPHABET_DELTA> s_infoDelta = MakeDeltaInfo();
constexpr std::array<uint32_t, CMP_ALPHABET_LENGTH_BYTE> s_infoLengthByte = MakeLengthByteInfo();

const uint32_t ENTRY_INVALID = ICmpKindBits(CMP_KIND_INVALID);
const uint32_t ENTRY_LONG = ICmpKindBits(CMP_KIND_LONG);
const uint64_t CODE_SPACE = uint64_t(1) << 32;  // left-aligned codes live below this
const uint32_t SLOT_BITS = 8;                   // the granularity at which uncovered codes are told apart

// The fixed code of the code-length bytes, built once.
const CHuffDecoder& LengthByteDecoder() {
    // Goes through Build, since Read needs this decoder before it can read any table.
    static const CHuffDecoder s_decoder = [] {
        CHuffDecoder decoder;
        decoder.Build({CMP_ALPHABET_LENGTH_BYTE, s_infoLengthByte.data()}, s_lengthByteBits.data(),
                      CMP_ALPHABET_LENGTH_BYTE);
        return decoder;
    }();
    return s_decoder;
}

}  // namespace

// Both literal/length alphabets share one info table and differ only in size; symbols past the
// size still take code space but decode as invalid.
const CHuffAlphabet s_alphabetLitLen = {CMP_ALPHABET_LITLEN, s_infoLitLen.data()};
const CHuffAlphabet s_alphabetLitLenDelta = {CMP_ALPHABET_LITLEN_DELTA, s_infoLitLen.data()};
const CHuffAlphabet s_alphabetDistance = {CMP_ALPHABET_DISTANCE, s_infoDistance.data()};
const CHuffAlphabet s_alphabetDelta = {CMP_ALPHABET_DELTA, s_infoDelta.data()};

void CHuffDecoder::Clear(const CHuffAlphabet& alphabet) {
    m_info = alphabet.info;
    m_longCount = 0;
    // An uncovered code reads as symbol 0 with no bits.
    std::fill(std::begin(m_root), std::end(m_root), m_info[0]);
}

void CHuffDecoder::Read(CCmpBitReader* reader, const CHuffAlphabet& alphabet) {
    const CHuffDecoder& lengthCode = LengthByteDecoder();
    uint32_t symbolCount = reader->Read(16);
    uint32_t known = std::min(symbolCount, alphabet.size);
    uint8_t lengths[CMP_ALPHABET_MAX];
    // NO_CODE has to differ from 0, which is a real length: that of a lone symbol with a code of
    // no bits.
    std::fill(lengths, lengths + known, uint8_t(NO_CODE));
    uint32_t outside[CMP_MAX_CODE_BITS + 1] = {};
    uint32_t total = 0;

    // Runs of equal lengths, from the top symbol down.
    int32_t symbol = int32_t(symbolCount) - 1;
    while (symbol >= 0) {
        reader->Refill();
        uint32_t byte = ICmpEntryValue(lengthCode.Decode(reader));
        // The top three bits hold the run less one, the low bits the length: 0x80 is five symbols
        // of length 0, 0x01 one symbol of length 1.
        int32_t run = int32_t(byte >> 5) + 1;
        uint32_t length = byte & CMP_MAX_CODE_BITS;
        // The run would pass below symbol 0. The reader stays just after this byte, where the next
        // table is then read.
        if (run - 1 > symbol) {
            Clear(alphabet);
            return;
        }
        // Length 0 marks unused symbols, except in a table of one symbol, where it is that
        // symbol's code.
        if (length || symbolCount == 1) {
            for (int32_t s = symbol; s > symbol - run; --s) {
                if (uint32_t(s) < known)
                    lengths[s] = uint8_t(length);
                else
                    ++outside[length];
            }
            total += uint32_t(run);
        }
        symbol -= run;
    }
    // Only unused symbols: the top one is the block's only symbol, with a code of no bits.
    if (symbolCount && !total) {
        // With a count of 66 and only unused symbols, symbol 65 gets the empty code.
        if (symbolCount - 1 < known)
            lengths[symbolCount - 1] = 0;
        else
            ++outside[0];
    }
    m_info = alphabet.info;
    if (!Assign(lengths, known, outside))
        Clear(alphabet);
}

bool CHuffDecoder::Build(const CHuffAlphabet& alphabet, const uint8_t* lengths, uint32_t count) {
    // Lengths past the alphabet are dropped here, whereas Read counts them as outside symbols.
    const uint32_t outside[CMP_MAX_CODE_BITS + 1] = {};
    m_info = alphabet.info;
    if (Assign(lengths, std::min(count, alphabet.size), outside))
        return true;
    Clear(alphabet);
    return false;
}

// The canonical assignment: per length from 0 up, ascending symbols take descending codes, the
// symbols beyond the alphabet after the alphabet's own.
bool CHuffDecoder::Assign(const uint8_t* lengths, uint32_t known, const uint32_t* outside) {
    uint32_t counts[CMP_MAX_CODE_BITS + 1] = {};
    for (uint32_t s = 0; s < known; ++s)
        if (lengths[s] != NO_CODE)
            ++counts[lengths[s]];
    uint32_t starts[CMP_MAX_CODE_BITS + 2] = {};
    for (uint32_t length = 0; length <= CMP_MAX_CODE_BITS; ++length)
        starts[length + 1] = starts[length] + counts[length];
    // A counting sort by length that keeps symbols ascending within each length; `next` advances
    // while `starts` stays intact for the loop below.
    uint16_t sorted[CMP_ALPHABET_MAX];
    uint32_t next[CMP_MAX_CODE_BITS + 1];
    std::copy(starts, starts + CMP_MAX_CODE_BITS + 1, next);
    for (uint32_t s = 0; s < known; ++s)
        if (lengths[s] != NO_CODE)
            sorted[next[lengths[s]]++] = uint16_t(s);

    std::fill(std::begin(m_root), std::end(m_root), m_info[0]);
    m_longCount = 0;
    int32_t longSymbols = 0;
    uint64_t bottom = CODE_SPACE;  // the lowest code given, left-aligned; below it nothing is covered
    int64_t code = 0;
    for (uint32_t length = 0; length <= CMP_MAX_CODE_BITS; ++length) {
        // `code` is the highest free code, and its highest child is one bit longer. One symbol of
        // 1 bit and two of 3 bits get 1, then 011 and 010. After a code of no bits it stays at -1,
        // so any further symbol fails the check below.
        if (length)
            code = 2 * code + 1;
        uint32_t count = counts[length] + outside[length];
        if (!count)
            continue;
        // More symbols than codes left: three of length 1 give 1 - 3 + 1 = -1. The root may be
        // partly filled by now, so callers clear it.
        if (code >= (int64_t(1) << length) || code - int64_t(count) + 1 < 0)
            return false;
        const uint16_t* symbols = sorted + starts[length];
        if (length <= ROOT_BITS) {
            // A short code owns every root slot that begins with its bits.
            uint32_t span = 1u << (ROOT_BITS - length);
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t entry = (i < counts[length] ? m_info[symbols[i]] : ENTRY_INVALID) | length;
                uint32_t first = uint32_t(code - i) << (ROOT_BITS - length);
                std::fill(m_root + first, m_root + first + span, entry);
            }
        } else {
            // Groups are added by growing length and so by falling codes, the order DecodeLong
            // relies on.
            LongCode& group = m_long[m_longCount++];
            group.length = length;
            group.outside = outside[length];
            group.firstIndex = longSymbols;
            for (uint32_t i = 0; i < count; ++i) {
                // Several long codes can share a root slot; they all write the same marker.
                m_root[uint32_t(code - i) >> (length - ROOT_BITS)] = ENTRY_LONG;
                if (i < counts[length])
                    m_longSymbols[longSymbols++] = symbols[i];
            }
            group.lastIndex = longSymbols - 1;
            // Includes the outside symbols, which hold the group's lowest codes.
            group.smallest = uint32_t(code - count + 1) << (32 - length);
        }
        code -= count;
        bottom = uint64_t(code + 1) << (32 - length);
    }

    // Bits below every code read as symbol 0 with no bits, except within the 8-bit slot where the
    // lowest (long) code begins: there they decode to nothing.
    if (bottom < CODE_SPACE && (bottom & ((1u << (32 - SLOT_BITS)) - 1))) {
        // A lowest code of 011111111111 gives bottom 0x7FF00000 and slot start 0x7F000000. Root
        // entries between them become invalid; bits below the code but in its own root slot are
        // turned down by DecodeLong.
        uint64_t slotStart = bottom & ~uint64_t((1u << (32 - SLOT_BITS)) - 1);
        std::fill(m_root + (slotStart >> (32 - ROOT_BITS)), m_root + (bottom >> (32 - ROOT_BITS)), ENTRY_INVALID);
    }
    return true;
}

// `bits` is left-aligned like `smallest`, so the first group not above it is the only candidate.
uint32_t CHuffDecoder::DecodeLong(uint32_t bits) const {
    for (uint32_t i = 0; i < m_longCount; ++i) {
        const LongCode& group = m_long[i];
        if (group.smallest > bits)
            continue;
        uint32_t fromSmallest = (bits - group.smallest) >> (32 - group.length);
        if (fromSmallest < group.outside)
            return ENTRY_INVALID;
        // Symbols ascend while codes descend, so the index counts back from the last. If symbols 4
        // and 9 hold 12-bit codes 0x7FF and 0x7FE, bits starting 0x7FF are 1 above the smallest
        // and give symbol 4.
        int32_t index = group.lastIndex - int32_t(fromSmallest - group.outside);
        if (index < group.firstIndex)
            return ENTRY_INVALID;
        return m_info[m_longSymbols[index]] | group.length;
    }
    return ENTRY_INVALID;
}
