/*
 * Checks the image block layout by allocating images and comparing pointers with offsets worked
 * out by hand. The tests share no state: each allocates its own block and releases it with one
 * MemFree, except the death tests, whose calls are expected to stop at an assertion. Offsets are
 * counted in pointer slots plus bytes, so the expectations hold for any pointer size. The
 * validators are run both on matching arguments and on wrong ones, so that a validator which
 * accepts everything would also fail here.
 */
#include "engine/gr/img/imgmem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "testkit/death.h"

namespace {

const size_t SLOT = sizeof(uint8_t*);

// Works because the image address is also the block address, so the table pointer can be
// subtracted from a level pointer.
size_t OffsetOf(ImgLevels image, uint32_t level) {
    return size_t(image[level] - reinterpret_cast<uint8_t*>(image));
}

}  // namespace

TEST(ImgMem, LayoutPutsSmallestLevelFirst) {
    ImgLevels image = ImgAlloc(GR_FORMAT_DXT1, Coord2u(256, 256), 0, nullptr);
    // DXT1 takes half a byte per pixel, so level 0 is 256 * 256 / 2 = 32768 bytes. The 4x4, 2x2
    // and 1x1 levels each still need one whole 8-byte block.
    const uint32_t sizes[] = {32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
    size_t offset = 14 * SLOT;
    // Walks from level 8 up to level 0, the order in memory, so `offset` is the sum of the smaller
    // levels plus the 14 table slots.
    for (uint32_t level = 9; level-- > 0;) {
        EXPECT_EQ(offset, OffsetOf(image, level)) << level;
        offset += sizes[level];
    }
    EXPECT_EQ(nullptr, image[9]);
    EXPECT_EQ(1, ImgValidate(image, GR_FORMAT_DXT1, Coord2u(256, 256), 0, false));
    EXPECT_EQ(0, ImgValidate(image, GR_FORMAT_DXT1, Coord2u(256, 256), 8, false));
    // Slot 10 lies behind the terminator in slot 9, so this shows that the unused slots must stay
    // null too.
    image[10] = image[0];
    EXPECT_EQ(0, ImgValidate(image, GR_FORMAT_DXT1, Coord2u(256, 256), 0, false));
    MemFree(image);
}

TEST(ImgMem, PaletteAndAlignment) {
    uint32_t* palette = nullptr;
    ImgLevels image = ImgAlloc(GR_FORMAT_P8, Coord2u(2, 2), 1, &palette);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(image) + 12 * SLOT, reinterpret_cast<uint8_t*>(palette));
    EXPECT_EQ(12 * SLOT + 1024, OffsetOf(image, 0));
    EXPECT_EQ(1, ImgValidate(image, GR_FORMAT_P8, Coord2u(2, 2), 1, true));
    EXPECT_EQ(0, ImgValidate(image, GR_FORMAT_P8, Coord2u(2, 2), 1, false));
    MemFree(image);

    // Any non-null value will do: it proves that ImgAlloc itself writes the null for a format
    // without a palette.
    palette = reinterpret_cast<uint32_t*>(&palette);
    image = ImgAlloc(GR_FORMAT_RGB888, Coord2u(3, 1), 2, &palette);
    EXPECT_EQ(nullptr, palette);
    EXPECT_EQ(12 * SLOT, OffsetOf(image, 1));
    EXPECT_EQ(12 * SLOT + 4, OffsetOf(image, 0));  // the 3-byte level is padded to 4
    MemFree(image);

    image = ImgAlloc(GR_FORMAT_ARGB8888, Coord2u(256, 256), 3, nullptr);
    EXPECT_NE(nullptr, image[2]);
    EXPECT_EQ(nullptr, image[3]);
    MemFree(image);
    // 20 exceeds the full chain of 256x256, which is 9 levels (256 down to 1), so the table must
    // end at slot 9.
    image = ImgAlloc(GR_FORMAT_ARGB8888, Coord2u(256, 256), 20, nullptr);
    EXPECT_NE(nullptr, image[8]);
    EXPECT_EQ(nullptr, image[9]);
    MemFree(image);
}

TEST(ImgMem, ResizeKeepsTheLowerLevels) {
    // Grows by a top level and drops it again, in place or by moving: the pixels must follow.
    for (uint32_t levels : {8u, 40u}) {
        // Both rounds begin with 8 levels, the full chain of 128x128.
        ImgLevels image = ImgAlloc(GR_FORMAT_DXT5, Coord2u(128, 128), levels == 40 ? 0 : levels, nullptr);
        for (uint32_t level = 0; level < 8; ++level)
            std::memset(image[level], int(level + 1), ImgFmtCalcLevelSize(GR_FORMAT_DXT5, Coord2u(128, 128), level));
        // The new 256x256 level becomes level 0 and the old level n becomes n + 1. A level filled
        // with n + 1 therefore holds its own new index, and level 0 is left out of the check
        // because it has no defined content.
        image = ImgFmtResizeLevels(image, GR_FORMAT_DXT5, Coord2u(256, 256), 0);
        EXPECT_EQ(1, ImgValidate(image, GR_FORMAT_DXT5, Coord2u(256, 256), 0, false) ||
                         ImgValidate(image, GR_FORMAT_DXT5, Coord2u(256, 256), 9, false));
        for (uint32_t level = 1; level < 9; ++level)
            EXPECT_EQ(int(level), image[level][0]) << level;
        image = ImgFmtResizeLevels(image, GR_FORMAT_DXT5, Coord2u(128, 128), 0);
        for (uint32_t level = 0; level < 8; ++level)
            EXPECT_EQ(int(level + 1), image[level][0]) << level;
        EXPECT_EQ(nullptr, image[8]);
        MemFree(image);
    }
}

TEST(ImgMem, CubeFacesFollowTheTable) {
    ImgLevels* faces = ImgAllocCube(GR_FORMAT_RGB565, Coord2u(64, 64), 7);
    uint8_t* base = reinterpret_cast<uint8_t*>(faces);
    size_t faceBytes = size_t(reinterpret_cast<uint8_t*>(faces[1]) - reinterpret_cast<uint8_t*>(faces[0]));
    EXPECT_EQ(base + 6 * SLOT, reinterpret_cast<uint8_t*>(faces[0]));
    size_t data = 0;
    for (uint32_t level = 0; level < 7; ++level)
        data += (ImgFmtCalcLevelSize(GR_FORMAT_RGB565, Coord2u(64, 64), level) + 3) & ~size_t(3);
    // For 64x64 at 2 bytes a pixel the levels sum to 10924 bytes, the 2-byte last level being
    // rounded up to 4. Each face also carries its own 12-slot level table.
    EXPECT_EQ(12 * SLOT + data, faceBytes);
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(base + 6 * SLOT + face * faceBytes, reinterpret_cast<uint8_t*>(faces[face]));
    EXPECT_EQ(1, ImgValidateCube(faces, GR_FORMAT_RGB565, Coord2u(64, 64), 7));
    EXPECT_EQ(0, ImgValidateCube(faces, GR_FORMAT_RGB565, Coord2u(64, 64), 6));
    MemFree(faces);
}

TEST(ImgMemDeathTest, PalettedCubesAreRefused) {
    EXPECT_ASSERTION(ImgAllocCube(GR_FORMAT_P8, Coord2u(4, 4), 1), "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    // The width 3 is not a power of two, which ImgAllocBits refuses.
    EXPECT_ASSERTION(ImgAllocBits(8, Coord2u(3, 4), Coord2u(4, 4), 1, nullptr), "MathIsPow2(blockSize.x)");
}
