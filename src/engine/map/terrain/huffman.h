// Canonical Huffman codes as the terrain's height streams carry them: per length a count of
// codes, then the symbols in code order. Only decoding exists.
#pragma once

#include "engine/map/terrain/bitstore.h"

#include <cstdint>

const uint32_t HUFFMAN_MAX_LENGTH = 31;
const uint32_t HUFFMAN_FAST_BITS = 8;
const uint32_t HUFFMAN_LOOKUP_MAX_BITS = 11;

struct HuffmanTable {
    uint32_t alphabetSize;
    uint32_t symbolCount;
    uint32_t maxLength;
    uint32_t counts[HUFFMAN_MAX_LENGTH + 1];   // codes per length; counts[0] = 0
    uint32_t* symbols;                         // symbolCount entries, in code order
};

struct HuffmanDecoder {
    const HuffmanTable* table;
    uint32_t fastSymbol[1 << HUFFMAN_FAST_BITS];
    uint8_t fastLength[1 << HUFFMAN_FAST_BITS];   // 0: the prefix starts a longer code
    uint32_t firstIndex[HUFFMAN_MAX_LENGTH + 1];
    uint32_t firstCode[HUFFMAN_MAX_LENGTH + 1];
    int32_t lastCode[HUFFMAN_MAX_LENGTH + 1];     // -1 when the length has no codes
};

// A wider table than the decoder's own, for loops that decode many symbols from one table: a
// code of up to `bits` bits is found in one look-up.
struct HuffmanLookup {
    const HuffmanDecoder* decoder;  // for the longer codes
    uint32_t bits;
    uint32_t entries[1 << HUFFMAN_LOOKUP_MAX_BITS];  // symbol << 8 | code length; 0: a longer code
};

// An empty table for an alphabet of `alphabetSize` symbols and codes of 1 to `maxLength` bits
// (maxLength at most HUFFMAN_MAX_LENGTH).
void HuffmanTableInit(HuffmanTable* table, uint32_t alphabetSize, uint32_t maxLength);

// Reads a stored table from `reader`, the count width taking `widthBits` bits. Fails when the
// stream ends within the counts, a count width exceeds 31 bits or more symbols are coded than
// the alphabet has.
bool HuffmanReadTable(HuffmanTable* table, BitStoreReader* reader, uint32_t widthBits);

// Builds the decoding tables of `table`, which must outlive `decoder`. Fails when the counts
// give more codes of a length than that length can hold.
bool HuffmanBuild(HuffmanDecoder* decoder, const HuffmanTable* table);

// Decodes one symbol; a bit pattern that matches no code gives symbol 0.
uint32_t HuffmanDecode(const HuffmanDecoder* decoder, BitStoreReader* reader);

// Decodes a code longer than HUFFMAN_FAST_BITS, the next stream bits being `window` from bit 31 on,
// and stores the bits it takes in `*length`. A pattern that matches no code gives symbol 0, as
// HuffmanDecode does.
uint32_t HuffmanDecodeLong(const HuffmanDecoder* decoder, uint32_t window, uint32_t* length);

// Builds `lookup` over `decoder`, which must outlive it, in as many bits as the longest code has,
// at most HUFFMAN_LOOKUP_MAX_BITS.
void HuffmanBuildLookup(HuffmanLookup* lookup, const HuffmanDecoder* decoder);

// Decodes the symbol that begins `window` (the next stream bits from bit 63 on) as HuffmanDecode
// does, and stores the bits it takes in `*length`.
inline uint32_t HuffmanLookupDecode(const HuffmanLookup* lookup, uint64_t window, uint32_t* length) {
    const uint32_t entry = lookup->entries[window >> (64 - lookup->bits)];
    if (!entry)
        return HuffmanDecodeLong(lookup->decoder, uint32_t(window >> 32), length);
    *length = entry & 0xFF;
    return entry >> 8;
}

// Releases the symbols of `table`.
void HuffmanTableFree(HuffmanTable* table);
