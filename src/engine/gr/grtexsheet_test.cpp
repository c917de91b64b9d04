// Texture sheets: where rectangles land, that they never overlap, that every cell comes back when
// freed, and images copied into rectangles.
#include "engine/gr/grtexsheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/rtl/mem.h"
#include "testkit/death.h"

namespace {

// One live allocation of the random test. The handle does not tell where its rectangle lies, so
// both are kept side by side; the list of these is the model the sheet is checked against.
struct Allocated {
    HGrTexture texture;
    ImgRect rect;
};

// Rectangles are half-open: x1 and y1 lie just outside. Neighbours that share an edge therefore do
// not overlap: rows 0 to 64 and 64 to 128 fail the test 64 < 64.
bool Overlap(const ImgRect& a, const ImgRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

TEST(GrTextureSheet, RowsPackAndCellsComeBack) {
    HGrTextureSheet sheet = GrTextureSheetCreate({256, 256});
    CIGrTextureSheet* ptr = IGrTextureSheetGet(sheet);
    ImgRect rect;
    HGrTexture a = GrTextureSheetAlloc(sheet, {256, 64}, &rect);
    EXPECT_EQ(0u, rect.y0);
    EXPECT_EQ(64u, rect.y1);
    HGrTexture b = GrTextureSheetAlloc(sheet, {256, 64}, &rect);
    EXPECT_EQ(64u, rect.y0);
    // Two rows of 256 x 64 take 32768 of the 65536 texels, so 32768 are left.
    EXPECT_EQ(256u * 128, IGrTextureSheetGetFreeTexels(ptr));
    // Too large for what is free: refused without touching the tree.
    EXPECT_EQ(nullptr, GrTextureSheetAlloc(sheet, {256, 160}, &rect));
    // 256 x 160 is 40960 texels, more than the 32768 still free, so the probe must agree with the
    // refused allocation.
    EXPECT_FALSE(GrTextureSheetTestFit(sheet, {256, 160}));
    EXPECT_TRUE(GrTextureSheetTestFit(sheet, {16, 16}));
    EXPECT_EQ(256u * 128, IGrTextureSheetGetFreeTexels(ptr));
    HandleClose(a);
    HandleClose(b);
    EXPECT_TRUE(IGrTextureSheetIsEmpty(ptr));

    // Four 64 x 64 cells merge back into the single root leaf.
    std::vector<HGrTexture> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(GrTextureSheetAlloc(sheet, {64, 64}, &rect));
    EXPECT_FALSE(IGrTextureSheetIsEmpty(ptr));
    for (HGrTexture cell : cells)
        HandleClose(cell);
    EXPECT_TRUE(IGrTextureSheetIsEmpty(ptr));
    // An empty sheet must also count all 256 x 256 texels as free, so the two pieces of
    // bookkeeping are checked against each other.
    EXPECT_EQ(65536u, IGrTextureSheetGetFreeTexels(ptr));

    // Full exactly when every texel is taken.
    HGrTexture whole = GrTextureSheetAlloc(sheet, {256, 256}, &rect);
    EXPECT_TRUE(GrTextureSheetIsFull(sheet));
    HandleClose(whole);
    EXPECT_FALSE(GrTextureSheetIsFull(sheet));

    // A rectangle outliving its sheet only deletes its record when it goes.
    HGrTexture survivor = GrTextureSheetAlloc(sheet, {32, 32}, &rect);
    // The sheet goes first on purpose; `ptr` must not be used from here on.
    HandleClose(sheet);
    HandleClose(survivor);
}

TEST(GrTextureSheet, RandomAllocationsNeverOverlapAndAllComeBack) {
    // The fixed seed repeats the same sequence on each run, so the step printed by a failing
    // assertion can be reached again.
    std::mt19937 random(17);
    HGrTextureSheet sheet = GrTextureSheetCreate({512, 512});
    CIGrTextureSheet* ptr = IGrTextureSheetGet(sheet);
    std::vector<Allocated> live;
    const uint32_t sides[] = {8, 16, 32, 64, 128};
    for (int step = 0; step < 2000; ++step) {
        // About one step in three frees something. Allocations outnumber frees, so the sheet fills
        // up and refusals get tested too.
        if (!live.empty() && random() % 3 == 0) {
            size_t index = random() % live.size();
            HandleClose(live[index].texture);
            live.erase(live.begin() + long(index));
        } else {
            Coord2u dims(sides[random() % 5], sides[random() % 5]);
            // The probe has to come before the allocation, which changes what is free.
            bool fits = GrTextureSheetTestFit(sheet, dims);
            ImgRect rect;
            HGrTexture texture = GrTextureSheetAlloc(sheet, dims, &rect);
            if (!fits) {
                EXPECT_EQ(nullptr, texture);  // a refused probe is never a possible fit
            }
            // The reverse is not demanded: a probe that said yes may still be followed by a
            // refusal, which leaves the model as it was.
            if (!texture)
                continue;
            EXPECT_EQ(dims.x, rect.x1 - rect.x0);
            EXPECT_EQ(dims.y, rect.y1 - rect.y0);
            EXPECT_LE(rect.x1, 512u);
            EXPECT_LE(rect.y1, 512u);
            for (const Allocated& other : live)
                ASSERT_FALSE(Overlap(rect, other.rect)) << step;
            live.push_back({texture, rect});
        }
        // The sum is made anew from the model at each step, so a miscount shows at the step that
        // caused it. One live 128 x 64 rectangle leaves 262144 - 8192 = 253952 texels.
        uint32_t used = 0;
        for (const Allocated& allocated : live)
            used += (allocated.rect.x1 - allocated.rect.x0) * (allocated.rect.y1 - allocated.rect.y0);
        ASSERT_EQ(512u * 512 - used, IGrTextureSheetGetFreeTexels(ptr)) << step;
    }
    for (const Allocated& allocated : live)
        HandleClose(allocated.texture);
    EXPECT_TRUE(IGrTextureSheetIsEmpty(ptr));
    EXPECT_EQ(512u * 512, IGrTextureSheetGetFreeTexels(ptr));
    HandleClose(sheet);
}

TEST(GrTextureSheet, ImagesAreCopiedIntoTheirRectangles) {
    CIGrTextureSheet* sheet = IGrTextureSheetCreate({64, 64}, GR_FORMAT_ARGB8888, GR_TEXTURE_SINGLE_LEVEL);
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, {16, 16}, 1, nullptr);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image[0]);
    // Each pixel carries its own index below an opaque alpha, so a copied pixel tells where it
    // came from: row 7, column 15 is 127, or 0xFF00007F.
    for (uint32_t i = 0; i < 256; ++i)
        pixels[i] = 0xFF000000 | i;
    ImgRect first;
    ImgRect second;
    CIGrTexture* a = IGrTextureSheetAlloc(sheet, {16, 8}, image, GR_FORMAT_ARGB8888, {16, 16}, 1, &first);
    CIGrTexture* b = IGrTextureSheetAlloc(sheet, {16, 8}, image, GR_FORMAT_ARGB8888, {16, 16}, 1, &second);
    CIGrTexture2dData* data = IGrTexture2dOf(a);
    // Both rectangles lie in one sheet texture, so one data object serves both checks.
    EXPECT_EQ(data, IGrTexture2dOf(b));
    uint32_t pixel;
    // Row 7, column 15 of the image lands at the same place in each rectangle.
    std::memcpy(&pixel, data->m_bits[0] + 4 * ((second.y0 + 7) * 64 + second.x0 + 15), 4);
    EXPECT_EQ(0xFF000000u | (7 * 16 + 15), pixel);
    std::memcpy(&pixel, data->m_bits[0] + 4 * ((first.y0 + 7) * 64 + first.x0 + 15), 4);
    EXPECT_EQ(0xFF000000u | (7 * 16 + 15), pixel);
    // Either state will do: while a whole upload is pending, AddDirty records no rectangle.
    EXPECT_TRUE(data->m_dirtyLink.IsLinked() || data->m_uploadPending);
    a->Release();
    b->Release();
    IGrTextureSheetDestroy(sheet);
    MemFree(image);
}
