// Implements the "ATEX"/"ATTX" writer of imgatex.h.
#include "engine/gr/img/imgatex.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgatexint.h"
#include "engine/gr/img/imgdxt.h"

namespace {

// The header stores each side in two bytes, so 65535 is the largest side it can hold.
const uint32_t ATEX_MAX_SIDE = 65535;
// The bits a replaced block saves: its stored part.
const uint32_t BLOCK_PART_BITS = 64;

// The working state of one level. A set bit in alphaMask or colorMask means that part of the block
// is already described by the coded bits or the level flags and is left out of the stored data.
// One instance serves all levels, with its masks cleared between them.
struct WriteLevel {
    const uint8_t* bits;
    uint32_t format;
    uint32_t blockBytes;
    uint32_t colorOffset;
    uint32_t blockCount;
    uint32_t* alphaMask;
    uint32_t* colorMask;
    uint8_t* kinds;  // one per block, for the coding being tried
    CImgWordWriter writer;
};


const uint8_t* BlockAt(const WriteLevel& level, uint32_t block) {
    return level.bits + size_t(block) * level.blockBytes;
}

// What TryCoding needs to know about one coding. A set bit in candidates excludes a block, and the
// pointer may be the very mask the coding later marks. When threeValued is set the kinds run from
// 0 to 2, otherwise from 0 to 1; kind 0 means the block stays stored.
struct CodingPlan {
    uint32_t flag;
    const uint32_t* candidates;
    bool threeValued;
    uint32_t headerBits;
    uint32_t headerValue;
    bool markAlpha;
    bool markColor;
};

// Must agree with the codes written in TryCoding: length 1 is the one-bit value 1, length 18 the
// two-bit value 01, and lengths 2 to 17 are six bits holding 17 - length. Those six-bit values run
// from 15 down to 0, so their upper two bits are 00 and collide with neither shorter code.
uint32_t RunLengthBits(uint32_t length) { return length == 1 ? 1 : length == ATEX_RUN_MAX ? 2 : 6; }

// With three kinds, 0 is written as 0, 1 as 10 and 2 as 11, so leaving a block stored costs one
// bit less than replacing it.
uint32_t KindBits(const CodingPlan& coding, uint32_t kind) { return coding.threeValued && kind ? 2 : 1; }

// Walks the runs of the candidates' kinds: runs of one kind, at most 18 blocks long.
template <class Visit>
void ForEachRun(const WriteLevel& level, const CodingPlan& coding, Visit visit) {
    uint32_t runKind = 0, runLength = 0;
    for (uint32_t block = 0; block < level.blockCount; ++block) {
        // Excluded blocks do not end a run: if block 4 is excluded, blocks 3 and 5 of the same
        // kind form one run of two.
        if (ImgAtexMaskTest(coding.candidates, block))
            continue;
        uint32_t kind = level.kinds[block];
        if (runLength && (kind != runKind || runLength == ATEX_RUN_MAX)) {
            visit(runLength, runKind);
            runLength = 0;
        }
        runKind = kind;
        ++runLength;
    }
    if (runLength)
        visit(runLength, runKind);
}

// Uses the coding when describing its blocks as runs costs fewer bits than storing them.
uint32_t TryCoding(WriteLevel& level, const CodingPlan& coding) {
    // The sums need 64 bits: the largest level has 16384 x 16384 = 2^28 blocks, and 64 bits saved
    // on each makes 2^34.
    uint64_t cost = coding.headerBits, saving = 0;
    for (uint32_t block = 0; block < level.blockCount; ++block)
        if (!ImgAtexMaskTest(coding.candidates, block) && level.kinds[block])
            saving += BLOCK_PART_BITS;
    ForEachRun(level, coding, [&](uint32_t length, uint32_t kind) { cost += RunLengthBits(length) + KindBits(coding, kind); });
    // A tie counts as a loss, which also covers a level with nothing to replace. Nothing has been
    // written or marked yet, so the next coding starts from unchanged state. For example, four
    // replaceable blocks in one run cost 6 + 1 = 7 bits against 256 saved.
    if (cost >= saving)
        return 0;

    if (coding.headerBits)
        IImgWordWriterWrite(&level.writer, coding.headerBits, coding.headerValue);
    ForEachRun(level, coding, [&](uint32_t length, uint32_t kind) {
        if (length == 1)
            IImgWordWriterWrite(&level.writer, 1, 1);
        else if (length == ATEX_RUN_MAX)
            IImgWordWriterWrite(&level.writer, 2, 1);
        else
            IImgWordWriterWrite(&level.writer, 6, 17 - length);
        if (coding.threeValued)
            IImgWordWriterWrite(&level.writer, kind ? 2 : 1, kind ? kind + 1 : 0);
        else
            IImgWordWriterWrite(&level.writer, 1, kind);
    });
    // The masks may change only after the runs are written, because candidates can point at one of
    // them: marking earlier would make the walk skip the blocks it has to describe.
    for (uint32_t block = 0; block < level.blockCount; ++block) {
        if (ImgAtexMaskTest(coding.candidates, block) || !level.kinds[block])
            continue;
        if (coding.markAlpha)
            ImgAtexMaskSet(level.alphaMask, block);
        if (coding.markColor)
            ImgAtexMaskSet(level.colorMask, block);
    }
    return coding.flag;
}

// Finds DXT1 blocks that are transparent throughout: every index is 3 and the first end point is
// not above the second, which selects the three-colour reading where index 3 is transparent. Both
// masks are marked, so CodeSolidColor passes over these blocks.
uint32_t CodeTransparent(WriteLevel& level) {
    for (uint32_t block = 0; block < level.blockCount; ++block) {
        const uint8_t* part = BlockAt(level, block) + level.colorOffset;
        uint32_t ends = IImgLoad32(part);
        level.kinds[block] = IImgLoad32(part + 4) == 0xFFFFFFFF && (ends & 0xFFFF) <= (ends >> 16);
    }
    return TryCoding(level, {ATEX_LEVEL_TRANSPARENT, level.colorMask, false, 0, 0, true, true});
}

// Counts the values of the candidates as they are met; the first value to lead keeps the lead
// among equal counts.
struct ValueVote {
    uint32_t counts[256] = {};
    uint32_t best = 0;
    uint32_t bestCount = 0;
    void Add(uint32_t value) {
        // The strict comparison decides ties: for 5, 7, 7, 5 the lead goes from 5 to 7 at the
        // third value, and the last 5 only draws level, so 7 stays best.
        if (++counts[value] > bestCount) {
            bestCount = counts[value];
            best = value;
        }
    }
};

// The one alpha of every texel of an alpha part, or -1 when they differ.
int BlockAlpha(const WriteLevel& level, uint32_t block, bool fourBit) {
    const uint8_t* part = BlockAt(level, block);
    if (fourBit) {
        // Multiplying by 0x11111111 copies the lowest nibble into all eight places, so 0xA gives
        // 0xAAAAAAAA; both words must equal that pattern for the sixteen alphas to agree.
        uint32_t w0 = IImgLoad32(part), w1 = IImgLoad32(part + 4);
        uint32_t v = w0 & 0xF;
        return w0 == v * 0x11111111u && w1 == w0 ? int(v) : -1;
    }
    uint32_t k;
    if (!IImgAtexAlphaIndicesEqual(part, &k))
        return -1;
    return int(IImgAtexAlphaValue(part[0], part[1], k));
}

// Votes for the most common non-zero uniform alpha, then sorts the blocks into kind 1 (alpha 0),
// kind 2 (the winner) and kind 0 (stored). Eight-bit alphas 0, 0, 255 and mixed give kinds 1, 1,
// 2, 0, costing 8 header bits plus 8 + 3 + 2 for the runs, 21 in all, against 192 saved.
uint32_t CodeAlpha(WriteLevel& level, bool fourBit) {
    ValueVote vote;
    for (uint32_t block = 0; block < level.blockCount; ++block) {
        if (ImgAtexMaskTest(level.alphaMask, block))
            continue;
        int alpha = BlockAlpha(level, block, fourBit);
        // Alpha 0 has a kind of its own, so it stays out of the vote and cannot take the header's
        // one value.
        if (alpha > 0)
            vote.Add(uint32_t(alpha));
    }
    uint32_t bestAlpha = vote.best;
    if (fourBit)
        ASSERT(bestAlpha <= 0x0f);
    for (uint32_t block = 0; block < level.blockCount; ++block) {
        int alpha = ImgAtexMaskTest(level.alphaMask, block) ? -1 : BlockAlpha(level, block, fourBit);
        // If nothing was voted for, bestAlpha is 0, and the alpha > 0 test keeps kind 2 empty.
        level.kinds[block] = alpha == 0 ? 1 : (alpha > 0 && uint32_t(alpha) == bestAlpha) ? 2 : 0;
    }
    uint32_t flag = fourBit ? ATEX_LEVEL_ALPHA4 : ATEX_LEVEL_ALPHA8;
    return TryCoding(level, {flag, level.alphaMask, true, fourBit ? 4u : 8u, bestAlpha, true, false});
}

// The four words are the indices 0, 1, 2 and 3 repeated over all sixteen texels. A block with
// equal end points but mixed indices does not pass and stays stored.
bool IsSolidIndexWord(uint32_t indices) {
    return indices == 0 || indices == 0x55555555 || indices == 0xAAAAAAAA || indices == 0xFFFFFFFF;
}

// The colour of a one-colour block, or 0 (alpha 0, never chosen) when it has none.
uint32_t BlockSolidColor(const WriteLevel& level, uint32_t block) {
    const uint8_t* part = BlockAt(level, block) + level.colorOffset;
    uint32_t indices = IImgLoad32(part + 4);
    return IsSolidIndexWord(indices) ? IImgAtexColorPartValue(IImgLoad32(part), indices) : 0;
}

// Replaces the blocks of the level's most frequent solid colour, among those that survive being
// rebuilt. It runs after the other codings, so parts they have already marked are neither counted
// nor replaced again.
uint32_t CodeSolidColor(WriteLevel& level) {
    bool dxt1 = level.format == GR_FORMAT_DXT1;
    TArray<uint32_t> colors;
    for (uint32_t block = 0; block < level.blockCount; ++block) {
        if (ImgAtexMaskTest(level.colorMask, block))
            continue;
        uint32_t color = BlockSolidColor(level, block);
        if (color >> 24)
            colors.Add(color);
    }
    // Sorting puts equal colours side by side, so the length of each group is its count.
    std::sort(colors.begin(), colors.end());
    // The reader rebuilds a replaced block from the colour alone, so only colours whose rebuilt
    // block shows that same colour are replaced; the others would come back changed.
    uint32_t best = 0, bestCount = 0;
    for (uint32_t i = 0; i < colors.Count();) {
        uint32_t j = i;
        while (j < colors.Count() && colors[j] == colors[i])
            ++j;
        // bestCount grows only when a colour passes the rebuild test, so a frequent colour that
        // fails does not shut out a rarer one that passes. On equal counts the smaller value wins.
        if (j - i > bestCount) {
            uint32_t solid[2];
            ImgDxtColorBlockSolid(solid, colors[i], dxt1);
            if (IImgAtexColorPartValue(solid[0], solid[1]) == colors[i]) {
                best = colors[i];
                bestCount = j - i;
            }
        }
        i = j;
    }
    if (!bestCount)
        return 0;
    // The kinds still hold the previous coding's values and have to be set afresh for every block.
    // A block without a solid colour yields 0, which cannot equal best, whose top byte is
    // non-zero.
    for (uint32_t block = 0; block < level.blockCount; ++block)
        level.kinds[block] = !ImgAtexMaskTest(level.colorMask, block) && BlockSolidColor(level, block) == best;
    return TryCoding(level, {ATEX_LEVEL_SOLID_COLOR, level.colorMask, false, 24, best & 0xFFFFFF, false, true});
}

// Takes the border blocks out of both masks' candidates, so they are neither coded nor stored; the
// level flag alone records that they were left out.
void MarkTerrainBorders(WriteLevel& level) {
    ASSERT(level.blockCount);
    for (uint32_t i = 0; i < level.blockCount; ++i) {
        if (IImgAtexIsBorder(i % ATEX_TERRAIN_BLOCKS_PER_ROW) || IImgAtexIsBorder(i / ATEX_TERRAIN_BLOCKS_PER_ROW)) {
            ImgAtexMaskSet(level.alphaMask, i);
            ImgAtexMaskSet(level.colorMask, i);
        }
    }
}

uint8_t* StoreWord(uint8_t* cursor, uint32_t value) {
    IImgStore32(cursor, value);
    return cursor + 4;
}

}  // namespace

// Appends one texture to out: the file header, then for each level a record of its byte count,
// flags, coded runs and the parts no coding replaced. A false return leaves out as it was.
bool ImgAtexWrite(const ImgLevels image, uint32_t format, const Coord2u& dims, uint32_t levelCount,
                  uint32_t fileCode, TArray<uint8_t>* out) {
    if (!(ImgFmtClassify(format) & IMG_FMT_COMPRESSED) || !dims.x || !dims.y || dims.x > ATEX_MAX_SIDE ||
        dims.y > ATEX_MAX_SIDE || !levelCount)
        return false;
    uint32_t bitCount = ImgFmtGetBitCount(format);
    const Coord2u blockSize(DXT_BLOCK_CX, DXT_BLOCK_CY);
    // The bound is summed in 64 bits: a 65535x65535 level of 16-byte blocks alone is 2^32 bytes.
    uint64_t bound = ATEX_HEADER_BYTES;
    for (uint32_t n = 0; n < levelCount; ++n)
        bound += ATEX_LEVEL_HEADER_BYTES + ImgCalcLevelSize64(bitCount, blockSize, dims, n);
    uint32_t start = out->Count();
    if (start + bound >= MAX_ALLOC) {
        LogMsg(2, "ImgAtexWrite: a %ux%u texture of %u levels is too large to write", dims.x, dims.y, levelCount);
        return false;
    }
    // The array is grown once to the upper bound and cut to the real length at the end, so base,
    // end and cursor stay valid throughout.
    out->SetCount(uint32_t(start + bound));
    uint8_t* base = out->Ptr() + start;
    uint8_t* end = base + bound;

    IImgStore32(base, fileCode);
    uint32_t code = IImgAtexFileCodeOfFormat(format);
    if (!code)
        ASSERT_NO_SWITCH_CASE(format);
    IImgStore32(base + 4, code);
    // The sides are stored low byte first: 300 is written as 0x2C, 0x01.
    base[8] = uint8_t(dims.x);
    base[9] = uint8_t(dims.x >> 8);
    base[10] = uint8_t(dims.y);
    base[11] = uint8_t(dims.y >> 8);

    WriteLevel level;
    level.format = format;
    level.blockBytes = ImgDxtBlockBytes(format);
    level.colorOffset = IImgAtexHasAlphaPart(format) ? 8 : 0;
    uint32_t blocks0 = ((dims.x + 3) / 4) * ((dims.y + 3) / 4);
    size_t maskWords = (size_t(blocks0) + 31) / 32;
    // One allocation holds both masks and then the kinds, the words first to keep them aligned. It
    // is sized for level 0, which has the most blocks: 256 x 256 texels make 4096 blocks, so 1024
    // bytes of masks and 4096 of kinds.
    uint8_t* scratch = static_cast<uint8_t*>(MemAlloc(8 * maskWords + blocks0, 0, __FILE__, __LINE__));
    level.alphaMask = reinterpret_cast<uint32_t*>(scratch);
    level.colorMask = level.alphaMask + maskWords;
    level.kinds = scratch + 8 * maskWords;
    bool alphaPart = IImgAtexHasAlphaPart(format), colorPart = IImgAtexHasColorPart(format);
    bool dxt23 = format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3;

    uint8_t* cursor = base + ATEX_HEADER_BYTES;
    for (uint32_t n = 0; n < levelCount; ++n) {
        Coord2u levelDims = ImgCalcLevelDims(dims, n);
        level.bits = image[n];
        level.blockCount = ((levelDims.x + 3) / 4) * ((levelDims.y + 3) / 4);
        // Marks of the previous level must not carry over. The kinds need no clearing, since each
        // coding fills them before TryCoding reads them.
        MemZero(scratch, 8 * maskWords);
        uint8_t* record = cursor;
        IImgWordWriterInit(&level.writer, record + ATEX_LEVEL_HEADER_BYTES, end);
        uint32_t flags = 0;
        // The borders have to be marked before any coding runs, because the codings choose their
        // candidates by these masks.
        if (fileCode == ATEX_FILE_ATTX && n == 0 && dxt23 && dims.x == ATEX_TERRAIN_SIDE &&
            dims.y == ATEX_TERRAIN_SIDE) {
            flags |= ATEX_LEVEL_TERRAIN_BORDERS;
            MarkTerrainBorders(level);
        }
        if (format == GR_FORMAT_DXT1)
            flags |= CodeTransparent(level);
        else if (dxt23)
            flags |= CodeAlpha(level, true);
        else if (alphaPart && format != GR_FORMAT_DXTN)
            flags |= CodeAlpha(level, false);
        if (colorPart)
            flags |= CodeSolidColor(level);
        // The pending bits must be flushed before m_next is read, as the stored parts follow
        // directly after them.
        IImgWordWriterFlush(&level.writer);

        cursor = level.writer.m_next;
        if (alphaPart) {
            for (uint32_t i = 0; i < level.blockCount; ++i) {
                if (ImgAtexMaskTest(level.alphaMask, i))
                    continue;
                cursor = StoreWord(cursor, IImgLoad32(BlockAt(level, i)));
                cursor = StoreWord(cursor, IImgLoad32(BlockAt(level, i) + 4));
            }
        }
        if (colorPart) {
            // Colour parts are stored in two sweeps, the end points of all remaining blocks first
            // and then their index words.
            for (uint32_t part = 0; part < 2; ++part)
                for (uint32_t i = 0; i < level.blockCount; ++i)
                    if (!ImgAtexMaskTest(level.colorMask, i))
                        cursor = StoreWord(cursor, IImgLoad32(BlockAt(level, i) + level.colorOffset + 4 * part));
        }
        uint32_t recordBytes = uint32_t(cursor - record);
        ASSERT_MSG(recordBytes <= 2 * sizeof(uint32_t) + ImgCalcLevelSize(bitCount, blockSize, dims, n),
                   "levelInfo->bytes <= 2 * sizeof(dword) + ImgCalcLevelSize(bitCount, Coord2u(DXT_BLOCK_CX, "
                   "DXT_BLOCK_CY), dims, level)");
        // The record's first two words are filled in last, since its size and flags are known only
        // now.
        IImgStore32(record, recordBytes);
        IImgStore32(record + 4, flags);
    }
    MemFree(scratch);
    out->SetCount(uint32_t(cursor - out->Ptr()));
    return true;
}

bool ImgAtexWriteAtex(const ImgLevels image, const uint32_t*, uint32_t format, const Coord2u& dims,
                      uint32_t levelCount, TArray<uint8_t>* out) {
    return ImgAtexWrite(image, format, dims, levelCount, ATEX_FILE_ATEX, out);
}

// Differs from ImgAtexWriteAtex in the file code, which also lets a DXT2 or DXT3 texture of the
// terrain size drop its border blocks at level 0.
bool ImgAtexWriteAttx(const ImgLevels image, const uint32_t*, uint32_t format, const Coord2u& dims,
                      uint32_t levelCount, TArray<uint8_t>* out) {
    return ImgAtexWrite(image, format, dims, levelCount, ATEX_FILE_ATTX, out);
}
