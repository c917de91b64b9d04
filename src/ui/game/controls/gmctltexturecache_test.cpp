/*
 * Runs the texture cache through its public functions, with a counting loader standing in for the
 * archive. Each test gets a fresh cache, which the fixture destroys afterwards. Because
 * destruction asserts that no references remain, a test has to release whatever it acquired, and
 * it also closes the handles it was given.
 */
#include "ui/game/controls/gmctltexturecache.h"

#include <gtest/gtest.h>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/gr/grtextureint.h"
#include "testkit/death.h"
#include "ui/game/controls/gmctltexturecache_test.h"

namespace {

class GmCtlTextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = GmCtlTextureCacheCreate(); }
    void TearDown() override {
        if (m_cache)
            GmCtlTextureCacheDestroy(m_cache);
    }
    // The loader counts by name, so the id is turned into a name the same way the cache does it.
    static uint32_t Loads(uint32_t fileId) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdNameStream(fileId, 0, name);
        return GmCtlTextureCacheCountingLoader::Loads(name);
    }

    // As a member it is installed before SetUp creates the cache and removed after TearDown has
    // destroyed it.
    GmCtlTextureCacheCountingLoader m_loader;
    GmCtlTextureCache* m_cache = nullptr;
};

TEST_F(GmCtlTextureCacheTest, AcquireReleaseAcquireLoadsOnce) {
    HGrTexture first = nullptr;
    GmCtlTextureCacheAcquire(m_cache, 265559, &first);
    ASSERT_TRUE(first);
    GmCtlTextureCacheRelease(m_cache, 265559);
    HGrTexture second = nullptr;
    GmCtlTextureCacheAcquire(m_cache, 265559, &second);
    EXPECT_EQ(Loads(265559), 1u);
    // Two handles of one texture need not be equal, so the textures behind them are compared.
    EXPECT_EQ(IGrTextureGet(first), IGrTextureGet(second));
    EXPECT_EQ(GmCtlTextureCacheGetCount(m_cache), 1u);
    HandleClose(first);
    HandleClose(second);
    GmCtlTextureCacheRelease(m_cache, 265559);
}

// 150 textures, the first 120 referenced: only the 30 others go, although the maximum asked for is
// lower.
TEST_F(GmCtlTextureCacheTest, TrimDropsOnlyUnreferencedOldestFirst) {
    const uint32_t FIRST = 1000;
    for (uint32_t i = 0; i < 150; ++i) {
        if (i < 120)
            GmCtlTextureCacheAcquire(m_cache, FIRST + i, nullptr);
        else
            GmCtlTextureCachePreload(m_cache, FIRST + i);
    }
    GmCtlTextureCacheTrim(m_cache, 100);
    EXPECT_EQ(GmCtlTextureCacheGetCount(m_cache), 120u);
    for (uint32_t i = 0; i < 150; ++i)
        EXPECT_EQ(GmCtlTextureCacheHolds(m_cache, FIRST + i), i < 120) << i;
    for (uint32_t i = 0; i < 120; ++i)
        GmCtlTextureCacheRelease(m_cache, FIRST + i);
    // Now all are free: using one makes it the newest, so a trim to one keeps it.
    HGrTexture used = nullptr;
    // Passing a handle pointer matters: with null the acquire would not move the record to the
    // newest end.
    GmCtlTextureCacheAcquire(m_cache, FIRST + 5, &used);
    GmCtlTextureCacheRelease(m_cache, FIRST + 5);
    HandleClose(used);
    // Of the 120 left, 119 go from the oldest end, and the one just used survives.
    GmCtlTextureCacheTrim(m_cache, 1);
    EXPECT_EQ(GmCtlTextureCacheGetCount(m_cache), 1u);
    EXPECT_TRUE(GmCtlTextureCacheHolds(m_cache, FIRST + 5));
}

// Only textures loaded after a conversion is set are converted.
TEST_F(GmCtlTextureCacheTest, ConversionAppliesToLaterLoads) {
    HGrTexture before = nullptr, after = nullptr;
    GmCtlTextureCacheAcquire(m_cache, 1, &before);
    // The loader makes ARGB8888 textures, so the format alone shows whether a texture was
    // converted.
    GmCtlTextureCacheConversion dxt = {GR_FORMAT_DXT1, 64, 64};
    GmCtlTextureCacheSetConversion(m_cache, &dxt);
    // A new id is needed, as id 1 would be a hit and come back unconverted.
    GmCtlTextureCacheAcquire(m_cache, 2, &after);
    EXPECT_EQ(IGrTextureGet(before)->m_data->GetFormat(), uint32_t(GR_FORMAT_ARGB8888));
    EXPECT_EQ(IGrTextureGet(after)->m_data->GetFormat(), uint32_t(GR_FORMAT_DXT1));
    HandleClose(before);
    HandleClose(after);
    GmCtlTextureCacheRelease(m_cache, 1);
    GmCtlTextureCacheRelease(m_cache, 2);
}

TEST_F(GmCtlTextureCacheTest, MisuseIsFatal) {
    // Preloading makes the record exist without a reference, so the lookup in Get succeeds and the
    // count check is what fails.
    GmCtlTextureCachePreload(m_cache, 7);
    HGrTexture texture = nullptr;
    EXPECT_ASSERTION(GmCtlTextureCacheGet(m_cache, 7, &texture), "textureRecord->GetReferenceCount()");
    GmCtlTextureCacheAcquire(m_cache, 7, nullptr);
    EXPECT_ASSERTION(GmCtlTextureCacheDestroy(m_cache), "!imageRecord->GetReferenceCount()");
    // Gives back the reference that made Destroy fail, so that TearDown can destroy the cache.
    GmCtlTextureCacheRelease(m_cache, 7);
}

}  // namespace
