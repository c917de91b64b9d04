// Canonical Huffman decoding of huffman.h.
#include "engine/map/terrain/huffman.h"

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

#include <algorithm>

void HuffmanTableInit(HuffmanTable* table, uint32_t alphabetSize, uint32_t maxLength) {
    ASSERT(alphabetSize && maxLength && maxLength <= HUFFMAN_MAX_LENGTH);
    table->alphabetSize = alphabetSize;
    table->symbolCount = 0;
    table->maxLength = maxLength;
    MemZero(table->counts, sizeof(table->counts));
    table->symbols = nullptr;
}

void HuffmanTableFree(HuffmanTable* table) {
    MemFree(table->symbols);
    table->symbols = nullptr;
    table->symbolCount = 0;
}

bool HuffmanReadTable(HuffmanTable* table, BitStoreReader* reader, uint32_t widthBits) {
    HuffmanTableFree(table);
    const uint32_t countWidth = BitStoreRead(reader, widthBits) + 1;
    // The reader moves at most 31 bits at a time; a wider count is not a table we wrote.
    if (countWidth >= 32)
        return false;
    uint64_t symbolCount = 0;
    for (uint32_t l = 1; l <= table->maxLength; ++l) {
        table->counts[l] = BitStoreRead(reader, countWidth);
        symbolCount += table->counts[l];
    }
    if (!reader->windowBits || symbolCount > table->alphabetSize)
        return false;
    table->symbolCount = uint32_t(symbolCount);
    const uint32_t symbolBits = MathHighBitPos(table->alphabetSize - 1) + 1;
    table->symbols = static_cast<uint32_t*>(
        MemAlloc(sizeof(uint32_t) * (table->symbolCount ? table->symbolCount : 1), 0, __FILE__, __LINE__));
    for (uint32_t i = 0; i < table->symbolCount; ++i)
        table->symbols[i] = BitStoreRead(reader, symbolBits);
    return true;
}

bool HuffmanBuild(HuffmanDecoder* decoder, const HuffmanTable* table) {
    decoder->table = table;
    MemZero(decoder->fastLength, sizeof(decoder->fastLength));
    uint32_t code = 0;
    uint32_t index = 0;
    for (uint32_t l = 1; l <= table->maxLength; ++l) {
        const uint32_t count = table->counts[l];
        decoder->lastCode[l] = -1;
        if (count) {
            // Codes of length l are below 2^l; more of them oversubscribe the code space and
            // would land outside the fast table and before the length's first symbol.
            if (uint64_t(code) + count > (uint64_t(1) << l))
                return false;
            decoder->firstIndex[l] = index;
            decoder->firstCode[l] = code;
            decoder->lastCode[l] = int32_t(code + count - 1);
            if (l <= HUFFMAN_FAST_BITS) {
                const uint32_t spread = HUFFMAN_FAST_BITS - l;
                for (uint32_t i = 0; i < count; ++i) {
                    const uint32_t first = (code + i) << spread;
                    for (uint32_t k = 0; k < (1u << spread); ++k) {
                        decoder->fastSymbol[first + k] = table->symbols[index + i];
                        decoder->fastLength[first + k] = uint8_t(l);
                    }
                }
            }
            code += count;
            index += count;
        }
        code <<= 1;
    }
    return true;
}

uint32_t HuffmanDecode(const HuffmanDecoder* decoder, BitStoreReader* reader) {
    const uint32_t t = BitStorePeek8(reader);
    if (decoder->fastLength[t]) {
        BitStoreSkip(reader, decoder->fastLength[t]);
        return decoder->fastSymbol[t];
    }
    uint32_t length;
    const uint32_t symbol = HuffmanDecodeLong(decoder, reader->window, &length);
    BitStoreSkip(reader, length);
    return symbol;
}

uint32_t HuffmanDecodeLong(const HuffmanDecoder* decoder, uint32_t window, uint32_t* length) {
    // The window holds the next 32 bits of the stream, so each length is tried on its top bits,
    // and the code is consumed in one step rather than a bit at a time.
    const HuffmanTable* table = decoder->table;
    for (uint32_t l = HUFFMAN_FAST_BITS + 1; l <= table->maxLength; ++l) {
        const uint32_t v = window >> (32 - l);
        const int32_t last = decoder->lastCode[l];
        if (last != -1 && v <= uint32_t(last) && v >= decoder->firstCode[l]) {
            *length = l;
            return table->symbols[decoder->firstIndex[l] + v - decoder->firstCode[l]];
        }
    }
    // No code: the bits of the longest length are spent all the same.
    *length = std::max(HUFFMAN_FAST_BITS, table->maxLength);
    return 0;
}

void HuffmanBuildLookup(HuffmanLookup* lookup, const HuffmanDecoder* decoder) {
    const HuffmanTable* table = decoder->table;
    uint32_t longest = 1;
    for (uint32_t l = 1; l <= table->maxLength; ++l)
        if (table->counts[l])
            longest = l;
    const uint32_t bits = std::min(longest, HUFFMAN_LOOKUP_MAX_BITS);
    lookup->decoder = decoder;
    lookup->bits = bits;
    // Canonical codes fill the prefixes from 0 up without a gap; what lies above the last one
    // begins a longer code or none.
    uint32_t filled = 0;
    for (uint32_t l = 1; l <= bits; ++l) {
        if (decoder->lastCode[l] == -1)
            continue;
        const uint32_t spread = bits - l;
        for (uint32_t code = decoder->firstCode[l]; code <= uint32_t(decoder->lastCode[l]); ++code) {
            const uint32_t symbol = table->symbols[decoder->firstIndex[l] + code - decoder->firstCode[l]];
            filled = (code + 1) << spread;
            std::fill(lookup->entries + (code << spread), lookup->entries + filled, symbol << 8 | l);
        }
    }
    std::fill(lookup->entries + filled, lookup->entries + (1u << bits), 0u);
}
