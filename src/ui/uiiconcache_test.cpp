#include "ui/uiiconcache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every key a cache built a texture for, in order; the textures are none (null handles).
std::vector<uint64_t> s_built;

HGrTexture RecordBuild(uint64_t key) {
    s_built.push_back(key);
    return nullptr;
}

const uint32_t UI_TEST_ITEM_ICONS = 54;

TEST(UiIconCache, TheFiftyFifthItemEvictsTheLeastRecentlyUsed) {
    s_built.clear();
    CUiIconCache cache(UI_TEST_ITEM_ICONS, RecordBuild);
    for (uint64_t item = 1; item <= UI_TEST_ITEM_ICONS; ++item)
        cache.Get(item);
    EXPECT_EQ(cache.Count(), UI_TEST_ITEM_ICONS);
    // Asking again for item 1 makes it the most recent without building it again.
    cache.Get(1);
    EXPECT_EQ(s_built.size(), UI_TEST_ITEM_ICONS);
    cache.Get(55);
    EXPECT_EQ(cache.Count(), UI_TEST_ITEM_ICONS);
    // Item 2 was the least recently used: it is built again, item 1 is not.
    s_built.clear();
    cache.Get(1);
    EXPECT_TRUE(s_built.empty());
    cache.Get(2);
    EXPECT_EQ(s_built, std::vector<uint64_t>{2});
}

TEST(UiIconCache, AfterAFlushItFillsUpAgainBeforeEvicting) {
    s_built.clear();
    CUiIconCache cache(3, RecordBuild);
    cache.Get(1);
    cache.Get(2);
    cache.Get(3);
    cache.Flush();
    EXPECT_EQ(cache.Count(), 0u);
    cache.Get(4);
    cache.Get(5);
    cache.Get(6);
    cache.Drop(5);
    cache.Get(7);
    EXPECT_EQ(cache.Count(), 3u);
    s_built.clear();
    cache.Get(4);
    cache.Get(6);
    cache.Get(7);
    EXPECT_TRUE(s_built.empty());
}

}  // namespace
