// What the "ATEX" reader, writer and expander share: the word bit stream, the block parts of each
// format, the run codes and the values of colour and alpha parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgint.h"

const uint32_t ATEX_HEADER_BYTES = 12;
const uint32_t ATEX_LEVEL_HEADER_BYTES = 8;
const uint32_t ATEX_LEVEL_FLAGS_LIMIT = 32;
const uint32_t ATEX_RUN_MAX = 18;

// A level's bit mask over its blocks, one bit a block.
inline bool ImgAtexMaskTest(const uint32_t* mask, uint32_t block) { return mask[block >> 5] & (1u << (block & 31)); }
inline void ImgAtexMaskSet(uint32_t* mask, uint32_t block) { mask[block >> 5] |= 1u << (block & 31); }
// Block columns and rows (mod 32) left out of a terrain level: 0, 1, 30 and 31.
const uint32_t TERRAIN_BORDERS = 0xC0000003;
const uint32_t ATEX_TERRAIN_SIDE = 256;
const uint32_t ATEX_TERRAIN_BLOCKS_PER_ROW = ATEX_TERRAIN_SIDE / 4;
// The colour part a transparent DXT1 block is given: end points 0xFFFE, 0xFFFF, every index 3.
const uint32_t ATEX_TRANSPARENT_ENDPOINTS = 0xFFFFFFFE;

// Reads a stream of 32-bit little-endian words from bit 31 down; past the last word it yields
// zero bits and no longer advances.
struct CImgWordReader {
    const uint8_t* m_next;
    const uint8_t* m_end;  // end of the last whole word
    uint64_t m_rack;       // unread bits, top-aligned
    uint32_t m_rackBits;
    uint32_t m_bitsRead;
};

void IImgWordReaderInit(CImgWordReader* reader, const uint8_t* data, size_t bytes);
// The next `bitCount` (1 to 24) bits without consuming them.
uint32_t IImgWordReaderPeek(CImgWordReader* reader, uint32_t bitCount);
void IImgWordReaderSkip(CImgWordReader* reader, uint32_t bitCount);
uint32_t IImgWordReaderRead(CImgWordReader* reader, uint32_t bitCount);

// Writes a stream of 32-bit little-endian words from bit 31 down; a full word that would pass
// `m_end` is dropped.
struct CImgWordWriter {
    uint8_t* m_next;
    uint8_t* m_end;
    uint32_t m_free;  // free bits of the pending word, 32 when empty
    uint32_t m_pending;
};

void IImgWordWriterInit(CImgWordWriter* writer, uint8_t* data, uint8_t* end);
// Writes the low `bitCount` (below 32) bits of `value`, which has no bits above them.
void IImgWordWriterWrite(CImgWordWriter* writer, uint32_t bitCount, uint32_t value);
// Stores a partly filled pending word and empties the writer.
void IImgWordWriterFlush(CImgWordWriter* writer);

// Block parts of `format` (a block format): an 8-byte alpha part first when `HasAlphaPart`, an
// 8-byte colour part (end points, indices) after it when `HasColorPart`.
bool IImgAtexHasAlphaPart(uint32_t format);
bool IImgAtexHasColorPart(uint32_t format);
uint32_t IImgAtexFileCodeOfFormat(uint32_t format);  // "DXT1" ... "DXTN" as a u32, 0 for others
uint32_t IImgAtexFormatOfCode(uint32_t code);        // GR_FORMATS for an unknown code

// Whether block column or row `index` of a terrain level is left out of the file.
inline bool IImgAtexIsBorder(uint32_t index) { return (1u << (index & 31)) & TERRAIN_BORDERS; }

// The colour (0xAARRGGBB) of texel 0 of a colour part, read alike in every format: a c0 <= c1
// part's fourth colour has alpha 0 even beside an alpha block.
uint32_t IImgAtexColorPartValue(uint32_t endpoints, uint32_t indices);
// The alpha of an interpolated alpha block whose 16 indices all equal `k`.
uint32_t IImgAtexAlphaValue(uint32_t a0, uint32_t a1, uint32_t k);
// Whether all 16 indices of the interpolated alpha block at `block` are equal; gives the index.
bool IImgAtexAlphaIndicesEqual(const uint8_t* block, uint32_t* k);
