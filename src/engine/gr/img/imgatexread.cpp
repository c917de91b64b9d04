// Implements the "ATEX"/"ATTX" recogniser and decoder of imgatex.h.
#include "engine/gr/img/imgatex.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgatexint.h"
#include "engine/gr/img/imgdxt.h"

namespace {

// Checks texture files and decodes their levels into block data. The recogniser walks the chain of
// level records and must accept a file before the decoder, which only asserts the same bounds, is
// run on it. For each level the decoder first reads run-coded passes from a bit stream, filling
// blocks that share a simple value and marking them in two masks. The stored words after the
// stream then fill the parts left unmarked, in block order. Terrain levels finish by mirroring
// inner blocks into their borders.
struct RunCode {
    uint8_t bits;
    uint8_t lengthMinusOne;
};

// Run-length codes by their first six bits: 1 is one block, 01 is 18, 00bbbb is 17 - bbbb.
struct RunTable {
    // Indexed by six peeked bits, so a shorter code fills each entry that starts with it; `bits`
    // tells how many to consume. For example 000101 is entry 5, which stores 11 and so means 12
    // blocks.
    RunCode code[64];
    RunTable() {
        for (uint32_t i = 0; i < 64; ++i) {
            if (i & 0x20)
                code[i] = {1, 0};
            else if (i & 0x10)
                code[i] = {2, ATEX_RUN_MAX - 1};
            else
                code[i] = {6, uint8_t(16 - (i & 0xF))};
        }
    }
};
const RunTable s_runTable;


// The masks and the reader are shared by the passes over one level and start afresh for the next.
struct LevelState {
    uint8_t* bits;
    uint32_t blockBytes;
    uint32_t colorOffset;  // of the colour part inside a block
    uint32_t blockCount;
    // A set bit means that the block's alpha part takes no stored words; `colorMask` says the same
    // of the colour part.
    uint32_t* alphaMask;
    uint32_t* colorMask;
    CImgWordReader reader;
};

uint8_t* BlockAt(LevelState& level, uint32_t block) { return level.bits + size_t(block) * level.blockBytes; }

// Reads runs over the blocks not marked in `candidates` and hands each block and its kind to
// `apply`. Kinds are 0 and 1, or 0, 1 and 2 when `threeValued`.
template <class Apply>
void ReadRuns(LevelState& level, const uint32_t* candidates, bool threeValued, Apply apply) {
    uint32_t block = 0;
    auto skipMarked = [&] {
        while (block < level.blockCount && ImgAtexMaskTest(candidates, block))
            ++block;
    };
    // The loop skips marked blocks only after it advances, so marked blocks at the very start need
    // this call.
    skipMarked();
    while (block < level.blockCount) {
        // Past the end of the stream the zero bits read as runs of 17 blocks of kind 0, so the
        // loop still ends on short input.
        const RunCode& code = s_runTable.code[IImgWordReaderPeek(&level.reader, 6)];
        IImgWordReaderSkip(&level.reader, code.bits);
        uint32_t kind = IImgWordReaderRead(&level.reader, 1);
        // A second bit follows only a first bit of 1: 0 is kind 0, 10 is kind 1 and 11 is kind 2.
        if (kind && threeValued)
            kind += IImgWordReaderRead(&level.reader, 1);
        // Marked blocks do not count towards the run, and a run longer than the blocks left is cut
        // at the end of the level.
        for (uint32_t n = 0; n <= code.lengthMinusOne && block < level.blockCount; ++n) {
            apply(block, kind);
            // Advancing after `apply` lets it mark the current block in the very mask being
            // scanned without upsetting the run.
            ++block;
            skipMarked();
        }
    }
}

// Expects a 16-byte block with 4-bit alpha: words 0 and 1 hold two 16-bit alpha rows each, word 3
// holds one byte of indices a row. An alpha row 0x4321 becomes 0x1234. The end points in word 2
// have no position and stay.
void MirrorLeftRight(uint32_t words[4]) {
    for (uint32_t w = 0; w < 2; ++w) {
        uint32_t v = words[w], out = 0;
        for (uint32_t row = 0; row < 2; ++row)
            for (uint32_t col = 0; col < 4; ++col)
                out |= ((v >> (16 * row + 4 * col)) & 0xF) << (16 * row + 4 * (3 - col));
        words[w] = out;
    }
    uint32_t v = words[3], out = 0;
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t col = 0; col < 4; ++col)
            out |= ((v >> (8 * row + 2 * col)) & 3) << (8 * row + 2 * (3 - col));
    words[3] = out;
}

// Reverses the four rows: the 16-bit alpha rows swap both within and across the two words, and the
// index rows are the bytes of word 3 in reverse.
void MirrorTopBottom(uint32_t words[4]) {
    uint32_t first = words[0], second = words[1];
    words[0] = second >> 16 | second << 16;
    words[1] = first >> 16 | first << 16;
    uint32_t v = words[3];
    words[3] = v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24;
}

void RebuildTerrainBorders(LevelState& level) {
    for (uint32_t i = 0; i < level.blockCount; ++i) {
        uint32_t x = i % ATEX_TERRAIN_BLOCKS_PER_ROW, y = i / ATEX_TERRAIN_BLOCKS_PER_ROW;
        bool borderX = IImgAtexIsBorder(x), borderY = IImgAtexIsBorder(y);
        if (!borderX && !borderY)
            continue;
        // Flipping the low two bits reflects a border block onto the inner block at equal distance
        // from the edge: 0 takes 3, 1 takes 2, 30 takes 29 and 31 takes 28. Sources are thus never
        // borders themselves, so the order of the loop does not matter. A corner block is
        // reflected both ways.
        uint32_t xSource = borderX ? x ^ 3 : x;
        uint32_t ySource = borderY ? y ^ 3 : y;
        ASSERT_MSG(!IImgAtexIsBorder(xSource), "!(1 << (xSource & 31) & TERRAIN_BORDERS)");
        ASSERT_MSG(!IImgAtexIsBorder(ySource), "!(1 << (ySource & 31) & TERRAIN_BORDERS)");
        const uint8_t* source = BlockAt(level, ySource * ATEX_TERRAIN_BLOCKS_PER_ROW + xSource);
        uint32_t words[4];
        for (uint32_t w = 0; w < 4; ++w)
            words[w] = IImgLoad32(source + 4 * w);
        if (borderX)
            MirrorLeftRight(words);
        if (borderY)
            MirrorTopBottom(words);
        uint8_t* dest = BlockAt(level, i);
        for (uint32_t w = 0; w < 4; ++w)
            IImgStore32(dest + 4 * w, words[w]);
    }
}

void DecodeLevel(LevelState& level, uint32_t format, const Coord2u& levelDims, const uint8_t* record,
                 uint32_t recordBytes) {
    uint32_t flags = IImgLoad32(record + 4);
    const uint8_t* data = record + ATEX_LEVEL_HEADER_BYTES;
    uint32_t dataBytes = recordBytes - ATEX_LEVEL_HEADER_BYTES;
    IImgWordReaderInit(&level.reader, data, dataBytes);
    bool alphaPart = IImgAtexHasAlphaPart(format), colorPart = IImgAtexHasColorPart(format);
    bool dxt23 = format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3;

    bool terrain = (flags & ATEX_LEVEL_TERRAIN_BORDERS) && dxt23 && levelDims.x == ATEX_TERRAIN_SIDE &&
                   levelDims.y == ATEX_TERRAIN_SIDE;
    // Border blocks are marked in both masks before any run is read, because runs and stored words
    // leave them out.
    if (terrain) {
        for (uint32_t i = 0; i < level.blockCount; ++i) {
            if (IImgAtexIsBorder(i % ATEX_TERRAIN_BLOCKS_PER_ROW) || IImgAtexIsBorder(i / ATEX_TERRAIN_BLOCKS_PER_ROW)) {
                ImgAtexMaskSet(level.alphaMask, i);
                ImgAtexMaskSet(level.colorMask, i);
            }
        }
    }
    // The passes must run in this order, since they share one bit stream and each skips the blocks
    // marked earlier.
    if ((flags & ATEX_LEVEL_TRANSPARENT) && format == GR_FORMAT_DXT1) {
        ReadRuns(level, level.colorMask, false, [&](uint32_t block, uint32_t kind) {
            if (!kind)
                return;
            uint8_t* dest = BlockAt(level, block) + level.colorOffset;
            IImgStore32(dest, ATEX_TRANSPARENT_ENDPOINTS);
            IImgStore32(dest + 4, 0xFFFFFFFF);
            ImgAtexMaskSet(level.alphaMask, block);
            ImgAtexMaskSet(level.colorMask, block);
        });
    }
    bool alpha4 = (flags & ATEX_LEVEL_ALPHA4) && dxt23;
    bool alpha8 = (flags & ATEX_LEVEL_ALPHA8) && (format == GR_FORMAT_DXT4 || format == GR_FORMAT_DXT5 ||
                                                  format == GR_FORMAT_DXTA || format == GR_FORMAT_DXTL);
    if (alpha4 || alpha8) {
        uint32_t v = IImgWordReaderRead(&level.reader, alpha4 ? 4 : 8);
        // Only terrain borders can be marked in `colorMask` by now, as the transparent pass is for
        // DXT1 alone, so it serves as the candidates here too.
        ReadRuns(level, level.colorMask, true, [&](uint32_t block, uint32_t kind) {
            if (!kind)
                return;
            uint8_t* dest = BlockAt(level, block);
            uint32_t words[2] = {0, 0};
            // Kind 1 leaves both words zero, which is alpha 0 in either layout. For 4-bit alpha
            // the product repeats the value in each texel: 0xA gives 0xAAAAAAAA.
            if (kind == 2)
                words[0] = words[1] = alpha4 ? v * 0x11111111u : 0;
            // Both end points get the value and the indices stay 0, so each texel reads the first
            // end point: 0x80 gives 0x8080.
            if (kind == 2 && alpha8)
                words[0] = v | v << 8;
            IImgStore32(dest, words[0]);
            IImgStore32(dest + 4, words[1]);
            ImgAtexMaskSet(level.alphaMask, block);
        });
    }
    if ((flags & ATEX_LEVEL_SOLID_COLOR) && colorPart) {
        uint32_t c = IImgWordReaderRead(&level.reader, 24);
        uint32_t solid[2];
        ImgDxtColorBlockSolid(solid, c, format == GR_FORMAT_DXT1);
        // Blocks made transparent above are skipped, so their colour part is not overwritten.
        ReadRuns(level, level.colorMask, false, [&](uint32_t block, uint32_t kind) {
            if (!kind)
                return;
            uint8_t* dest = BlockAt(level, block) + level.colorOffset;
            IImgStore32(dest, solid[0]);
            IImgStore32(dest + 4, solid[1]);
            ImgAtexMaskSet(level.colorMask, block);
        });
    }

    // Stored words follow the bit stream; a word wanted past the record reads as 0.
    size_t start = flags ? (size_t(level.reader.m_bitsRead) + 31) / 32 * 4 : 0;
    // `start` comes from the bits consumed because the reader loads words ahead: after 40 bits the
    // stored words begin at byte 8, though `m_next` may already stand at 12. Odd bytes at the end
    // of the record are ignored.
    size_t words = start < dataBytes ? (dataBytes - start) / 4 : 0;
    const uint8_t* cursor = data + start;
    const uint8_t* end = cursor + 4 * words;
    auto next = [&]() -> uint32_t {
        if (cursor >= end)
            return 0;
        uint32_t value = IImgLoad32(cursor);
        cursor += 4;
        return value;
    };
    if (alphaPart) {
        for (uint32_t i = 0; i < level.blockCount; ++i) {
            if (ImgAtexMaskTest(level.alphaMask, i))
                continue;
            uint8_t* dest = BlockAt(level, i);
            // The two words need separate statements, as each call of `next` moves the cursor.
            IImgStore32(dest, next());
            IImgStore32(dest + 4, next());
        }
    }
    if (colorPart) {
        // Colour parts are stored split, first the end points of the unmarked blocks and then
        // their indices. With blocks 0 and 2 unmarked the order is end points 0, end points 2,
        // indices 0, indices 2.
        for (uint32_t part = 0; part < 2; ++part)
            for (uint32_t i = 0; i < level.blockCount; ++i)
                if (!ImgAtexMaskTest(level.colorMask, i))
                    IImgStore32(BlockAt(level, i) + level.colorOffset + 4 * part, next());
    }
    // Has to come last, since the inner blocks it copies from are complete only now.
    if (terrain)
        RebuildTerrainBorders(level);
}

}  // namespace

// `*format` and `*dims` may be overwritten even when the result is false; `*levels` is set only on
// success.
bool ImgAtexRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    // The file header and one level header take 12 + 8 bytes.
    if (bytes < 20)
        return false;
    uint32_t code = IImgLoad32(file);
    if (code != ATEX_FILE_ATEX && code != ATEX_FILE_ATTX)
        return false;
    *format = IImgAtexFormatOfCode(IImgLoad32(file + 4));
    if (*format == GR_FORMATS)
        return false;
    *dims = Coord2u(IImgLoad16(file + 8), IImgLoad16(file + 10));
    if (!ImgCheckFileDims("ImgAtexRead", *format, *dims))
        return false;
    // Offsets are 64-bit: a record size near 4 GB must not wrap back into the data.
    uint64_t offset = ATEX_HEADER_BYTES;
    uint32_t count = 0;
    while (offset != bytes) {
        // Both sides have shrunk to nothing, so the chain is full and bytes after it are ignored.
        if ((dims->x >> count) == 0 && (dims->y >> count) == 0)
            break;
        if (offset + ATEX_LEVEL_HEADER_BYTES > bytes) {
            LogMsg(2, "ImgAtexRead: level %u header cut off", count);
            return false;
        }
        uint32_t recordBytes = IImgLoad32(file + offset);
        uint32_t flags = IImgLoad32(file + offset + 4);
        // A record must be longer than its header, because decoding subtracts the 8 header bytes
        // from an unsigned size and a smaller one would wrap round.
        if (recordBytes <= ATEX_LEVEL_HEADER_BYTES || offset + recordBytes > bytes || flags >= ATEX_LEVEL_FLAGS_LIMIT)
            return false;
        ++count;
        offset += recordBytes;
    }
    if (!count)
        return false;
    *levels = count;
    return true;
}

// `levels` may not exceed the count that ImgAtexRead gave for the same data, and `image` must
// already have room for that many levels.
void ImgAtexDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                   ImgLevels image, uint32_t* palette) {
    ASSERT(!palette);
    const uint8_t* file = static_cast<const uint8_t*>(data);
    // Partial blocks at the edges count as whole: 10 by 6 texels make 3 * 2 = 6 blocks.
    uint32_t blocks0 = ((dims.x + 3) / 4) * ((dims.y + 3) / 4);
    // One bit a block, rounded up to whole words. The top level has the most blocks, so masks
    // sized for it serve the smaller ones: 256 by 256 texels need 4096 bits, or 512 bytes a mask.
    size_t maskBytes = (size_t(blocks0) + 31) / 32 * 4;
    uint32_t* masks = static_cast<uint32_t*>(MemAlloc(2 * maskBytes, 0, __FILE__, __LINE__));
    LevelState level;
    level.blockBytes = ImgDxtBlockBytes(format);
    level.colorOffset = IImgAtexHasAlphaPart(format) ? 8 : 0;
    level.alphaMask = masks;
    level.colorMask = masks + maskBytes / 4;

    uint64_t offset = ATEX_HEADER_BYTES;
    for (uint32_t n = 0; n < levels; ++n) {
        ASSERT_MSG(offset + ATEX_LEVEL_HEADER_BYTES <= bytes, "offset + sizeof(AtexLevel) <= bytes");
        uint32_t recordBytes = IImgLoad32(file + offset);
        ASSERT_MSG(recordBytes > ATEX_LEVEL_HEADER_BYTES, "levelInfo.bytes > sizeof(AtexLevel)");
        ASSERT_MSG(offset + recordBytes <= bytes, "offset + levelInfo.bytes <= bytes");
        Coord2u levelDims = ImgCalcLevelDims(dims, n);
        level.bits = image[n];
        level.blockCount = ((levelDims.x + 3) / 4) * ((levelDims.y + 3) / 4);
        // Marks left from the level before would make blocks of this one count as filled.
        MemZero(masks, 2 * maskBytes);
        DecodeLevel(level, format, levelDims, file + offset, recordBytes);
        offset += recordBytes;
    }
    MemFree(masks);
}
