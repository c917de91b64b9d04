// Canonical Huffman codes as the terrain's height streams carry them: per length a count of
// codes, then the symbols in code order. Only decoding exists.
#pragma once

#include "engine/map/terrain/bitstore.h"

#include <cstdint>

const uint32_t HUFFMAN_MAX_LENGTH = 31;
const uint32_t HUFFMAN_FAST_BITS = 8;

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

// Releases the symbols of `table`.
void HuffmanTableFree(HuffmanTable* table);
