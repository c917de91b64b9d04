/*
 * Indexes a literal list of three names and checks the stored offsets, the names read back through
 * them, and the null result for positions past the end. An empty list and a second indexing of the
 * same pack cover the edges.
 */
#include "engine/map/services/mspathpack.h"

#include <gtest/gtest.h>

#include "base/rtl/str.h"
#include "testkit/death.h"

namespace {

// Three names and the empty one that ends the list.
const wchar_t PATH_PACK_LIST[] = L"Rock.mdl\0Tower\\Gate.mdl\0b\0";

}  // namespace

TEST(MsPathPack, IndexesEveryNameUpToTheEmptyOne) {
    MsPathPack pack;
    MsPathPackInit(&pack, PATH_PACK_LIST);
    ASSERT_EQ(pack.m_charIndex.Count(), 3u);
    EXPECT_EQ(pack.m_charIndex[0], 0u);
    // "Rock.mdl" has 8 characters and a terminator, so the second name starts at 9; that one has
    // 14, which puts the third at 9 + 14 + 1 = 24.
    EXPECT_EQ(pack.m_charIndex[1], 9u);
    EXPECT_EQ(pack.m_charIndex[2], 24u);
    EXPECT_STREQ(MsPathPackGetName(pack, 1), L"Tower\\Gate.mdl");
    EXPECT_STREQ(MsPathPackGetName(pack, 2), L"b");
}

TEST(MsPathPack, AnIndexBeyondTheListHasNoName) {
    // 3 is the first position past the three names.
    const uint32_t beyond[] = {3, 0xFFFF, 0xFFFFFFFF};
    MsPathPack pack;
    MsPathPackInit(&pack, PATH_PACK_LIST);
    for (uint32_t index : beyond)
        EXPECT_EQ(MsPathPackGetName(pack, index), nullptr) << index;
}

TEST(MsPathPack, AnEmptyListHasNoNames) {
    MsPathPack pack;
    MsPathPackInit(&pack, L"");
    EXPECT_EQ(pack.m_charIndex.Count(), 0u);
    EXPECT_EQ(MsPathPackGetName(pack, 0), nullptr);
}

TEST(MsPathPackDeathTest, APackIsIndexedOnce) {
    MsPathPack pack;
    MsPathPackInit(&pack, PATH_PACK_LIST);
    EXPECT_ASSERTION(MsPathPackInit(&pack, PATH_PACK_LIST), "!m_charIndex.Count()");
}
