// The impact sound file table: every group and target bit names its file, bit 512 sounds as bit
// 64, and groups or bits outside the table find nothing, also after the table is built again.
#include "client/agentview/avsoundtable.h"

#include <gtest/gtest.h>

#include <string>

#include "client/agentview/avsound.h"

namespace {

// The file ids by group 1..7 (rows) and target bit 1, 2, 4 ... 512 (columns).
const uint32_t SOUND_TEST_FILES[7][10] = {
    {79815, 87269, 79822, 79828, 175198, 89729, 79839, 79840, 175204, 79839},
    {78310, 111855, 78332, 78343, 175210, 111855, 78354, 78522, 175214, 78354},
    {78959, 78970, 78981, 78986, 175220, 111856, 79008, 79019, 175221, 79008},
    {175238, 175249, 175260, 175271, 175272, 175283, 175294, 175300, 175311, 175294},
    {205556, 205567, 205578, 205589, 205590, 205601, 205612, 205623, 205634, 205612},
    {205645, 205656, 205667, 205678, 205679, 205690, 205701, 205712, 205723, 205701},
    {80405, 79041, 79050, 79504, 175316, 111857, 79085, 79096, 175320, 79085},
};

std::wstring SoundTestName(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(fileId, name);
    return name;
}

}  // namespace

TEST(AvSoundTable, EveryGroupAndBitFindsItsFile) {
    AvSoundStartup();
    for (uint32_t group = 1; group <= 7; ++group) {
        for (uint32_t column = 0; column < 10; ++column) {
            const wchar_t* name = AvSoundFindImpactFile(group, 1u << column);
            ASSERT_NE(nullptr, name) << group << " " << column;
            EXPECT_EQ(SoundTestName(SOUND_TEST_FILES[group - 1][column]), name) << group << " " << column;
        }
        EXPECT_EQ(std::wstring(AvSoundFindImpactFile(group, 64)), AvSoundFindImpactFile(group, 512));
    }
    AvSoundShutdown();
}

TEST(AvSoundTable, GroupsAndBitsOutsideTheTableFindNothing) {
    AvSoundTable table;
    SoundTableBuild(&table, AV_IMPACT_SOUND_ROW_COUNT, AvImpactSoundRows());
    SoundTableBuild(&table, AV_IMPACT_SOUND_ROW_COUNT, AvImpactSoundRows());  // again: nothing twice, nothing lost
    struct Case {
        uint32_t group;
        uint32_t bit;
    };
    for (const Case& c : {Case{0, 1}, Case{8, 1}, Case{1, 1024}, Case{1, 3}, Case{1, 0}})
        EXPECT_EQ(nullptr, SoundTableFind(table, c.group, c.bit)) << c.group << " " << c.bit;
    EXPECT_EQ(AV_IMPACT_SOUND_ROW_COUNT, table.nodes.Count());
    uint32_t linked = 0;
    for (AvSoundFileNode* node = table.hash.Head(); node; node = table.hash.Next(node))
        ++linked;
    EXPECT_EQ(AV_IMPACT_SOUND_ROW_COUNT, linked);
    SoundTableBuild(&table, 3, AvImpactSoundRows());
    EXPECT_NE(nullptr, SoundTableFind(table, 1, 4));
    EXPECT_EQ(nullptr, SoundTableFind(table, 1, 8));
    SoundTableFree(&table);
}
