/*
 * Cross-checks the constant tables of maps, chapters and world tiles against one another and
 * against fixed expected numbers. The first two tests walk from a world or chapter to its maps,
 * then look each map up and check that its own record points back. The tile test walks the chunk
 * grid of the worlds and compares archive file ids. In these tables MISSIONS doubles as the value
 * for "no map", so it is filtered out before a lookup.
 */
#include "engine/const/constmission.h"

#include <gtest/gtest.h>

#include <set>

#include "base/rtl/file.h"
#include "testkit/death.h"

TEST(ConstMissionTest, MapsBelongToTheirWorldsAndChapters) {
    std::set<uint32_t> listed;
    for (uint32_t world = 0; world < CONST_MAP_WORLDS; ++world) {
        uint32_t count = 0;
        const uint32_t* maps = ConstMissionGetWorldMissions(world, &count);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(ConstMissionGetClientData(maps[i])->world, world);
            // A failed insert means that a map was listed before, by this world or an earlier one.
            EXPECT_TRUE(listed.insert(maps[i]).second);
        }
    }
    // Indexed by world, so a further world needs its own entry here. The six counts add up to 875.
    const uint32_t counts[] = {362, 15, 168, 183, 123, 24};
    for (uint32_t world = 0; world < CONST_MAP_WORLDS; ++world) {
        uint32_t count = 0;
        ConstMissionGetWorldMissions(world, &count);
        EXPECT_EQ(count, counts[world]);
    }
    // Two map ids are listed by no world; with 875 listed, MISSIONS has to be 877.
    EXPECT_EQ(listed.size(), MISSIONS - 2);
    for (uint32_t chapter = 0; chapter < CHAPTERS; ++chapter) {
        for (uint32_t map : ConstMissionGetChapterData(chapter)->maps) {
            if (map != MISSIONS) {
                EXPECT_EQ(ConstMissionGetClientData(map)->chapter, chapter);
            }
        }
    }
    EXPECT_EQ(ConstMissionGetClientData(248)->partyMax, 8u);
    for (uint32_t map = 0; map < MISSIONS; ++map) {
        const ConstMissionClientData* data = ConstMissionGetClientData(map);
        // Checked in one direction only: a successor without the flag would pass.
        if (data->flags & MISSION_FLAG_SUCCESSOR) {
            EXPECT_NE(data->successor, MISSIONS) << map;
        }
    }
    EXPECT_ASSERTION(ConstMissionGetClientData(MISSIONS), "index < arrsize(s_missionClientData)");
}

TEST(ConstMissionTest, ChaptersNameTheirMapsAndListAsManyAsTheirCount) {
    // `count` is the length of the chapter's list, not of `maps`: chapter 0 names three maps but
    // lists 2, and chapter 4 names none but lists 3.
    const struct {
        uint32_t maps[3];
        uint32_t count;
    } chapters[CHAPTERS] = {
        {{248, 315, 280}, 2}, {{55, 316, 148}, 2},           {{194, 317, 416}, 1},
        {{449, 498, 514}, 2}, {{MISSIONS, MISSIONS, MISSIONS}, 3}, {{MISSIONS, MISSIONS, MISSIONS}, 3},
    };
    for (uint32_t chapter = 0; chapter < CHAPTERS; ++chapter) {
        SCOPED_TRACE(testing::Message() << "chapter " << chapter);
        const ConstMissionChapterData* data = ConstMissionGetChapterData(chapter);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(data->maps[i], chapters[chapter].maps[i]);
        // Stops the test on a mismatch, because the loop below reads as many list entries as the
        // table claims.
        ASSERT_EQ(data->count, chapters[chapter].count);
        // A list shorter than its count would be read past its end: what lies beyond is no map
        // of this chapter.
        for (uint32_t i = 0; i < data->count; ++i) {
            uint32_t map = data->list[i];
            // MISSIONS itself is allowed as an empty entry; anything above it would fail the
            // assertion inside the lookup below.
            ASSERT_LE(map, MISSIONS) << i;
            if (map != MISSIONS) {
                EXPECT_EQ(ConstMissionGetClientData(map)->chapter, chapter) << i;
            }
        }
    }
}

// Names run along x first, then y. World 0 is 16 chunks wide, so chunk {15, 31} comes 31 * 16 + 15
// = 511 places after {0, 0}.
TEST(ConstMissionTest, TilesAreFoundRowByRow) {
    EXPECT_EQ(ConstWorldGet(0)->chunkCX, 16u);
    EXPECT_EQ(ConstWorldGet(1)->originX, 286u);
    std::set<uint32_t> ids;
    for (uint32_t world = 0; world < WORLDS; ++world) {
        const ConstWorld* data = ConstWorldGet(world);
        EXPECT_EQ(data->tileSize, 512u);
        for (uint32_t y = 0; y < data->chunkCY; ++y) {
            for (uint32_t x = 0; x < data->chunkCX; ++x) {
                const wchar_t* file = ConstWorldMapGetChunkFile(world, {x, y});
                // Worlds from 7 on have no chunk files at all, while those below must have one for
                // each chunk of their grid.
                EXPECT_EQ(file == nullptr, world >= 7);
                if (file) {
                    EXPECT_TRUE(ids.insert(ExtractArchiveFileId(file, nullptr)).second);
                }
            }
        }
    }
    // The last tile of world 0's finest level is the 512th name.
    EXPECT_EQ(ExtractArchiveFileId(ConstWorldMapGetChunkFile(0, {15, 31}), nullptr),
              ExtractArchiveFileId(ConstWorldMapGetChunkFile(0, {0, 0}), nullptr) + 511);
    EXPECT_EQ(ConstWorldMapGetChunkFile(7, {99, 99}), nullptr);
    EXPECT_NE(ConstWorldMapGetSatelliteFile(0, {1, 3}), nullptr);
    // Valid x runs from 0 to 15 here, so 16 is the first value out of range.
    EXPECT_ASSERTION(ConstWorldMapGetChunkFile(0, {16, 0}), "chunk.x < worldData.chunkCX");
    EXPECT_ASSERTION(ConstWorldMapGetParchmentFile(0, {0, 8}), "parchment.y < worldData.parchmentCY");
}

TEST(ConstMissionTest, ChaptersHaveThreeTexts) {
    EXPECT_EQ(ConstChapterGetText1(0), 41844u);
    EXPECT_EQ(ConstChapterGetText2(1), 2155u);
    EXPECT_EQ(ConstChapterGetName(5), 72579u);
    EXPECT_ASSERTION(ConstChapterGetName(CHAPTERS), "chapter < CHAPTERS");
}
