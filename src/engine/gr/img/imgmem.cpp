// Implements image and cube image blocks of imgmem.h.
#include "engine/gr/img/imgmem.h"

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"

namespace {

const size_t SLOT_BYTES = sizeof(uint8_t*);
// A table gets at least this many slots, so short chains can gain levels without a new table.
const uint32_t MIN_LEVEL_SLOTS = 12;
const uint32_t SPARE_LEVEL_SLOTS = 5;
// How much larger than its layout a heap block may be and still be taken for an image.
const size_t VALIDATE_SLACK = 4096;

// Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
size_t Align4(size_t value) { return (value + 3) & ~size_t(3); }

// Zero, or a count not below the full chain for dims, means the full chain; a smaller count is
// taken as given.
uint32_t LevelCountFor(const Coord2u& dims, uint32_t levels) {
    uint32_t full = ImgCalcLevelCount(dims);
    uint32_t count = (levels && levels < full) ? levels : full;
    ASSERT(count);
    return count;
}

// Leaves at least five slots beyond the levels: 1 or 7 levels give 12 slots, 8 levels give 13. The
// slots after the last level are null, and ImgResizeLevels relies on that to find the end.
uint32_t LevelSlotsFor(uint32_t levels) {
    return levels + SPARE_LEVEL_SLOTS > MIN_LEVEL_SLOTS ? levels + SPARE_LEVEL_SLOTS : MIN_LEVEL_SLOTS;
}

void CheckBlockSize(const Coord2u& blockSize) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
}

// Step 6 of validation: each level pointer where the layout puts it, the spare slots null.
bool LevelTableMatches(const uint8_t* const* table, const uint8_t* base, uint32_t bitCount,
                       const Coord2u& blockSize, const Coord2u& dims, uint32_t levels, uint32_t levelSlots,
                       size_t firstOffset) {
    // Repeats the walk of ImgFillLevelTable, so the two must change together. The caller must
    // already have checked that levelSlots slots lie inside the block.
    size_t offset = firstOffset;
    for (uint32_t level = levels; level-- > 0;) {
        if (table[level] != base + offset)
            return false;
        offset = Align4(offset + ImgCalcLevelSize(bitCount, blockSize, dims, level));
    }
    for (uint32_t slot = levels; slot < levelSlots; ++slot)
        if (table[slot])
            return false;
    return true;
}

}  // namespace

// Gives the sizes of the three parts of a block: pointer table, optional palette and level data.
// Each level is padded to 4 bytes, so levels of 64, 16 and 4 bytes need 84.
void ImgCalcLayout(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t levels,
                   uint32_t levelSlots, bool withPalette, size_t* tableBytes, size_t* paletteBytes,
                   size_t* dataBytes) {
    // At least one slot must remain for the null that ends the table.
    ASSERT(levelSlots > levels);
    *tableBytes = SLOT_BYTES * levelSlots;
    *paletteBytes = withPalette ? IMG_PALETTE_BYTES : 0;
    size_t data = 0;
    for (uint32_t level = 0; level < levels; ++level)
        data += Align4(ImgCalcLevelSize(bitCount, blockSize, dims, level));
    *dataBytes = data;
}

// Places the smallest level first and level 0 last. With firstOffset 96 and levels of 64, 16 and 4
// bytes, level 2 starts at 96, level 1 at 100 and level 0 at 116, ending at 180. Larger levels can
// thus be added or dropped at the end of the block without moving the smaller ones, which
// ImgResizeLevels depends on.
void ImgFillLevelTable(void* block, uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims,
                       uint32_t levels, uint32_t levelSlots, size_t firstOffset) {
    uint8_t** table = static_cast<uint8_t**>(block);
    uint8_t* base = static_cast<uint8_t*>(block);
    size_t offset = firstOffset;
    for (uint32_t level = levels; level-- > 0;) {
        table[level] = base + offset;
        offset = Align4(offset + ImgCalcLevelSize(bitCount, blockSize, dims, level));
    }
    for (uint32_t slot = levels; slot < levelSlots; ++slot)
        table[slot] = nullptr;
}

// Puts table, palette and levels into one allocation, so a single MemFree of the result releases
// them all. A non-null palette argument requests palette space and receives a pointer into that
// block, which must not be freed separately.
ImgLevels ImgAllocBits(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t levels,
                       uint32_t** palette) {
    CheckBlockSize(blockSize);
    uint32_t count = LevelCountFor(dims, levels);
    uint32_t levelSlots = LevelSlotsFor(count);
    size_t tableBytes, paletteBytes, dataBytes;
    ImgCalcLayout(bitCount, blockSize, dims, count, levelSlots, palette != nullptr, &tableBytes, &paletteBytes,
                  &dataBytes);
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(tableBytes + paletteBytes + dataBytes, 0, __FILE__, __LINE__));
    ImgFillLevelTable(block, bitCount, blockSize, dims, count, levelSlots, tableBytes + paletteBytes);
    if (palette)
        *palette = reinterpret_cast<uint32_t*>(block + tableBytes);
    return reinterpret_cast<ImgLevels>(block);
}

ImgLevels ImgAlloc(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t** palette) {
    ASSERT(format < GR_FORMATS);
    uint32_t** wanted = nullptr;
    // The caller's pointer is cleared first, so it stays null for a format without a palette. A
    // paletted format with a null argument gets a block with no palette space.
    if (palette) {
        *palette = nullptr;
        if (ImgFmtClassify(format) & IMG_FMT_PALETTED)
            wanted = palette;
    }
    return ImgAllocBits(ImgFmtGetBitCount(format), ImgFmtGetBlockSize(format), dims, levels, wanted);
}

// One allocation holds an array of face pointers followed by the faces, each with its own level
// table and data. A face can be used like a plain image but not freed or resized on its own.
ImgLevels* ImgAllocCubeBits(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t levels) {
    CheckBlockSize(blockSize);
    uint32_t count = LevelCountFor(dims, levels);
    uint32_t levelSlots = LevelSlotsFor(count);
    size_t tableBytes, paletteBytes, dataBytes;
    ImgCalcLayout(bitCount, blockSize, dims, count, levelSlots, false, &tableBytes, &paletteBytes, &dataBytes);
    ASSERT(!paletteBytes);
    size_t faceBytes = tableBytes + dataBytes;
    size_t headBytes = SLOT_BYTES * IMG_CUBE_FACES;
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(headBytes + IMG_CUBE_FACES * faceBytes, 0, __FILE__, __LINE__));
    ImgLevels* faces = reinterpret_cast<ImgLevels*>(block);
    for (uint32_t face = 0; face < IMG_CUBE_FACES; ++face) {
        // Faces are equally spaced, so face 2 starts at headBytes + 2 * faceBytes;
        // ImgValidateCubeBits checks the same spacing.
        uint8_t* faceBlock = block + headBytes + face * faceBytes;
        faces[face] = reinterpret_cast<ImgLevels>(faceBlock);
        ImgFillLevelTable(faceBlock, bitCount, blockSize, dims, count, levelSlots, tableBytes);
    }
    return faces;
}

ImgLevels* ImgAllocCube(uint32_t format, const Coord2u& dims, uint32_t levels) {
    ASSERT(format < GR_FORMATS);
    // The cube layout reserves no palette space, so paletted formats are ruled out here.
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    return ImgAllocCubeBits(ImgFmtGetBitCount(format), ImgFmtGetBlockSize(format), dims, levels);
}

// Adds or drops levels at the large end of the chain; dims is the size of the new level 0, and the
// levels kept must have the same sizes in both chains. The block must have no palette. The result
// may be a new block with the old one freed, so callers must go on with the returned pointer.
// Added levels are not filled in.
ImgLevels ImgResizeLevels(ImgLevels block, uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims,
                          uint32_t levels) {
    CheckBlockSize(blockSize);
    uint32_t count = LevelCountFor(dims, levels);
    uint32_t prevLevels = 0;
    while (block[prevLevels])
        ++prevLevels;
    ASSERT(prevLevels);
    if (count == prevLevels)
        return block;

    uint8_t* base = reinterpret_cast<uint8_t*>(block);
    // The smallest level comes first in the data, so its offset is the size of everything ahead of
    // the pixels, and dividing by the slot size gives the slots available.
    size_t firstOffset = size_t(block[prevLevels - 1] - base);
    size_t capacity = firstOffset / SLOT_BYTES;
    // One slot beyond the levels is needed for the closing null.
    if (capacity >= count + 1) {
        size_t tableBytes, paletteBytes, dataBytes;
        ImgCalcLayout(bitCount, blockSize, dims, count, count + 1, false, &tableBytes, &paletteBytes, &dataBytes);
        // Only the end of the block changes, as the smallest levels stay at firstOffset. The old
        // pointer is used afterwards, so this step relies on the block not moving; if it fails,
        // the code below makes a new one.
        if (MemRealloc(block, firstOffset + dataBytes, MEM_IN_PLACE, __FILE__, __LINE__)) {
            // Level indices shift although the data stays put: growing from 3 to 5 turns the old
            // level 0 into level 2. Filling up to capacity also clears slots a longer chain had
            // used.
            ImgFillLevelTable(block, bitCount, blockSize, dims, count, uint32_t(capacity), firstOffset);
            return block;
        }
    }

    ImgLevels fresh = ImgAllocBits(bitCount, blockSize, dims, count, nullptr);
    if (count > prevLevels) {
        uint32_t added = count - prevLevels;
        // Growing from 3 to 5 gives added = 2, so old levels 0 to 2 land in new levels 2 to 4, and
        // new levels 0 and 1 are left for the caller to fill.
        for (uint32_t level = added; level < count; ++level)
            MemCopy(fresh[level], block[level - added], ImgCalcLevelSize(bitCount, blockSize, dims, level));
    } else {
        uint32_t removed = prevLevels - count;
        // Shrinking from 5 to 3 gives removed = 2, so new level 0 takes old level 2 and the two
        // largest levels are dropped.
        for (uint32_t level = 0; level < count; ++level)
            MemCopy(fresh[level], block[level + removed], ImgCalcLevelSize(bitCount, blockSize, dims, level));
    }
    MemFree(block);
    return fresh;
}

ImgLevels ImgFmtResizeLevels(ImgLevels block, uint32_t format, const Coord2u& dims, uint32_t levels) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    return ImgResizeLevels(block, ImgFmtGetBitCount(format), ImgFmtGetBlockSize(format), dims, levels);
}

// Returns 1 if the block has the layout that ImgAllocBits builds for these arguments, otherwise 0,
// also for null. The slot count is not stored, so it is worked out from the table and then
// everything is checked against it.
int ImgValidate(const void* block, uint32_t format, const Coord2u& dims, uint32_t levels, bool withPalette) {
    ASSERT(format < GR_FORMATS);
    uint32_t bitCount = ImgFmtGetBitCount(format);
    Coord2u blockSize = ImgFmtGetBlockSize(format);
    CheckBlockSize(blockSize);
    if (!block)
        return 0;
    uint32_t count = LevelCountFor(dims, levels);
    size_t heapBytes = MemSize(block);
    // Must come before the table is read: it guarantees room for count pointers and a closing
    // null.
    if (heapBytes <= SLOT_BYTES * count + SLOT_BYTES)
        return 0;
    const uint8_t* base = static_cast<const uint8_t*>(block);
    const uint8_t* const* table = static_cast<const uint8_t* const*>(block);
    bool palette = withPalette && (ImgFmtClassify(format) & IMG_FMT_PALETTED);
    size_t paletteBytes = palette ? IMG_PALETTE_BYTES : 0;
    // Signed, because a block that is not an image can hold a pointer below its own start.
    intptr_t firstOffset = table[count - 1] - base;
    if (firstOffset < intptr_t(paletteBytes))
        return 0;
    // Reverses the layout: offset 96 without a palette and with 8-byte slots gives 12. A remainder
    // is dropped here, but LevelTableMatches then rejects it, since offset 100 also gives 12 slots
    // and the first level is expected at 96.
    uint32_t levelSlots = uint32_t((size_t(firstOffset) - paletteBytes) / SLOT_BYTES);
    // Ensures a spare slot, as ImgCalcLayout asserts, and keeps the later walk over the table
    // inside the heap block.
    if (levelSlots <= count || SLOT_BYTES * levelSlots >= heapBytes)
        return 0;
    size_t tableBytes, dataBytes;
    ImgCalcLayout(bitCount, blockSize, dims, count, levelSlots, palette, &tableBytes, &paletteBytes, &dataBytes);
    size_t total = tableBytes + paletteBytes + dataBytes;
    // The heap block may be somewhat larger than the layout, but one far larger is taken to be
    // something else.
    if (heapBytes < total || heapBytes > total + VALIDATE_SLACK)
        return 0;
    return LevelTableMatches(table, base, bitCount, blockSize, dims, count, levelSlots, tableBytes + paletteBytes);
}

// Works like ImgValidate for a cube block: the slot count is derived from face 0 and must then
// hold for the other faces too.
int ImgValidateCubeBits(const void* block, uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims,
                        uint32_t levels) {
    CheckBlockSize(blockSize);
    if (!block)
        return 0;
    uint32_t count = LevelCountFor(dims, levels);
    size_t headBytes = SLOT_BYTES * IMG_CUBE_FACES;
    size_t heapBytes = MemSize(block);
    if (heapBytes <= SLOT_BYTES * count + headBytes + SLOT_BYTES)
        return 0;
    const uint8_t* base = static_cast<const uint8_t*>(block);
    const uint8_t* const* faces = static_cast<const uint8_t* const*>(block);
    // Checked before faces[0] is followed, so the table read next is known to lie within this
    // block.
    if (faces[0] != base + headBytes)
        return 0;
    const uint8_t* const* face0 = reinterpret_cast<const uint8_t* const*>(faces[0]);
    intptr_t firstOffset = face0[count - 1] - faces[0];
    if (firstOffset < 0)
        return 0;
    uint32_t levelSlots = uint32_t(size_t(firstOffset) / SLOT_BYTES);
    if (levelSlots <= count || headBytes + SLOT_BYTES * levelSlots >= heapBytes)
        return 0;
    size_t tableBytes, paletteBytes, dataBytes;
    ImgCalcLayout(bitCount, blockSize, dims, count, levelSlots, false, &tableBytes, &paletteBytes, &dataBytes);
    size_t faceBytes = tableBytes + dataBytes;
    size_t total = IMG_CUBE_FACES * faceBytes + headBytes;
    if (heapBytes < total || heapBytes > total + VALIDATE_SLACK + SLOT_BYTES * IMG_CUBE_FACES)
        return 0;
    // Each face pointer must match the computed position, and each table is compared using offsets
    // from its own face, not from the start of the block.
    for (uint32_t face = 0; face < IMG_CUBE_FACES; ++face) {
        const uint8_t* faceBase = base + headBytes + face * faceBytes;
        if (faces[face] != faceBase)
            return 0;
        if (!LevelTableMatches(reinterpret_cast<const uint8_t* const*>(faceBase), faceBase, bitCount, blockSize,
                               dims, count, levelSlots, tableBytes))
            return 0;
    }
    return 1;
}

int ImgValidateCube(const void* block, uint32_t format, const Coord2u& dims, uint32_t levels) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    return ImgValidateCubeBits(block, ImgFmtGetBitCount(format), ImgFmtGetBlockSize(format), dims, levels);
}
