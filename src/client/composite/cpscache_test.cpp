// The composite texture cache over archive files that ImageMagick makes.
#include "client/composite/cpscache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "engine/gr/grtextureint.h"
#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

// The full-resolution file; FILE_ID + 1 is its half-resolution variant.
const uint32_t FILE_ID = 0x5000;

// An uncompressed DDS image of `size` filled with `color`, with its full mip chain.
std::string Dds(const std::string& size, const std::string& color) {
    // "dds:-" sends the image to standard output, so result.out holds the bytes of the file.
    LinuxResult result = LinuxRun({"imagemagick"}, "convert -size " + size + " xc:'" + color +
                                                       "' -alpha on -define dds:compression=none dds:-");
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

// Each cache request answers a new handle, so the tests compare this shared data to tell whether
// two handles show the same texture.
CIGrTexture2dData* DataOf(HGrTexture texture) {
    return IGrTexture2dOf(IGrTextureGet(texture));
}

uint32_t PixelAt(HGrTexture texture, uint32_t x, uint32_t y, uint32_t level = 0) {
    CIGrTexture2dData* data = DataOf(texture);
    uint32_t pixel;
    // Rows are packed at four bytes per pixel and each level halves the width. In a 16 wide
    // texture, pixel (7, 7) of level 1 is at byte 4 * (7 * 8 + 7) = 252.
    std::memcpy(&pixel, data->m_bits[level] + 4 * (y * (data->m_dims.x >> level) + x), 4);
    return pixel;
}

class CpsCache : public ::testing::Test {
protected:
    void SetUp() override {
        m_archive = ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        // The cache looks files up by name alone, so it finds the test's files through the default
        // archive.
        ArchiveSetDefault(m_archive);
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown() override {
        // The cache outlives the fixture; without this, entries for FILE_ID would leak into the
        // next test.
        CompositeCacheFlush();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        HandleClose(m_archive);
    }
    void Put(uint32_t id, const std::string& bytes) {
        HFile file = FileOpenArchiveId(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        // Closed at once, so that the cache can find the finished file on its next request.
        HandleClose(file);
    }

    HArchive m_archive = nullptr;
    PropContext* m_context = nullptr;
};

TEST_F(CpsCache, AHalfResolutionFileStandsInTwiceAsLargeUntilTheFullOneArrives) {
    Put(FILE_ID + 1, Dds("8x8", "#ff0000"));
    bool placeholder = false;
    HGrTexture upscaled = CompositeCacheGetTexture(FILE_ID, COMPOSITE_CACHE_PLACEHOLDER, &placeholder);
    EXPECT_TRUE(placeholder);
    ASSERT_TRUE(DataOf(upscaled));
    EXPECT_EQ(16u, DataOf(upscaled)->m_dims.x);
    EXPECT_EQ(16u, DataOf(upscaled)->m_dims.y);
    // The 8x8 file has levels of 8, 4, 2 and 1; the scaled 16x16 level on top makes five.
    EXPECT_EQ(5u, DataOf(upscaled)->m_levels);
    // Samples the last pixel of the scaled level, of the first copied level and of the 1x1 level,
    // so both ways of filling the levels are covered.
    EXPECT_EQ(0xFFFF0000u, PixelAt(upscaled, 15, 15));
    EXPECT_EQ(0xFFFF0000u, PixelAt(upscaled, 7, 7, 1));
    EXPECT_EQ(0xFFFF0000u, PixelAt(upscaled, 0, 0, 4));

    // Asked for again before the full file: the same stand-in.
    HGrTexture again = CompositeCacheGetTexture(FILE_ID, COMPOSITE_CACHE_PLACEHOLDER, &placeholder);
    EXPECT_TRUE(placeholder);
    EXPECT_EQ(DataOf(upscaled), DataOf(again));

    Put(FILE_ID, Dds("16x16", "#00ff00"));
    HGrTexture full = CompositeCacheGetTexture(FILE_ID, 0, &placeholder);
    EXPECT_FALSE(placeholder);
    // The old handle is still open, so its data cannot have been freed and its address reused by
    // the new texture.
    EXPECT_NE(DataOf(upscaled), DataOf(full));
    HGrTexture cached = CompositeCacheGetTexture(FILE_ID, COMPOSITE_CACHE_PLACEHOLDER, &placeholder);
    EXPECT_FALSE(placeholder);
    EXPECT_EQ(DataOf(full), DataOf(cached));
    for (HGrTexture texture : {upscaled, again, full, cached})
        HandleClose(texture);
}

// Every mode must fall back to the solid square when neither file is local, and must leave it once
// the right file arrives. Only the plain half mode waits for FILE_ID + 1; the combined mode makes
// its half size from the full file.
TEST_F(CpsCache, NoLocalFileGivesASolidStandIn) {
    struct Case {
        uint32_t mode;
        uint32_t arrives;  // the file whose arrival replaces the stand-in
    } cases[] = {{0, FILE_ID}, {COMPOSITE_CACHE_HALF, FILE_ID + 1}, {COMPOSITE_CACHE_PLACEHOLDER, FILE_ID},
                 {COMPOSITE_CACHE_HALF | COMPOSITE_CACHE_PLACEHOLDER, FILE_ID}};
    for (const Case& c : cases) {
        CompositeCacheFlush();
        FileDeleteId(nullptr, FILE_ID);
        FileDeleteId(nullptr, FILE_ID + 1);
        bool placeholder = false;
        HGrTexture solid = CompositeCacheGetTexture(FILE_ID, c.mode, &placeholder);
        EXPECT_TRUE(placeholder) << c.mode;
        ASSERT_TRUE(DataOf(solid));
        EXPECT_EQ(4u, DataOf(solid)->m_dims.x);
        EXPECT_EQ(0xFF808080u, PixelAt(solid, 3, 3)) << c.mode;

        Put(c.arrives, Dds("8x8", "#0000ff"));
        HGrTexture loaded = CompositeCacheGetTexture(FILE_ID, c.mode, &placeholder);
        EXPECT_FALSE(placeholder) << c.mode;
        EXPECT_NE(DataOf(solid), DataOf(loaded)) << c.mode;
        // Closed only after the comparison, so the two addresses belong to live textures.
        HandleClose(solid);
        HandleClose(loaded);
    }
}

TEST_F(CpsCache, HalfAndFullRequestsAreKeptApart) {
    Put(FILE_ID, Dds("16x16", "#00ff00"));
    Put(FILE_ID + 1, Dds("8x8", "#ff0000"));
    // Starts as true, so the check below proves that the cache wrote false.
    bool placeholder = true;
    HGrTexture full = CompositeCacheGetTexture(FILE_ID, 0, &placeholder);
    EXPECT_FALSE(placeholder);
    HGrTexture half = CompositeCacheGetTexture(FILE_ID, COMPOSITE_CACHE_HALF, &placeholder);
    EXPECT_FALSE(placeholder);
    EXPECT_NE(DataOf(full), DataOf(half));
    HGrTexture fullAgain = CompositeCacheGetTexture(FILE_ID, COMPOSITE_CACHE_PLACEHOLDER, nullptr);
    EXPECT_EQ(DataOf(full), DataOf(fullAgain));
    for (HGrTexture texture : {full, half, fullAgain})
        HandleClose(texture);
}

}  // namespace
