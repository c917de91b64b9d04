// The agent sounds' choices: footstep keys by tile type, step type and foot; the armour rustle by
// equipment; damage types to sound classes; impact files by class and target bit; and the
// hit-rate window that decides when a crowd joins in.
#include "client/agentview/avsound.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "base/rtl/file.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"

namespace {

class AvSoundTest : public AvTest {};

std::wstring AgentSoundFileName(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return name;
}

}  // namespace

TEST(AvSoundChoice, FootstepKeysByTileStepAndFoot) {
    struct Case {
        uint32_t foot, step, tile, key;
    } cases[] = {
        {0, 1, 1, 0xD5197425},  {1, 1, 1, 0xD51974AF},  {1, 10, 11, 0xE5AC3F78}, {0, 0, 1, 0xD5197636},
        {0, 1, 12, 0x3634EAA8}, {1, 10, 12, 0x3634F798}, {0, 3, 7, 0x4FB097EC},  {0, 1, 13, 0},
        {0, 11, 11, 0},         {0, 200, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, AvSoundFootstepKey(c.foot, c.step, c.tile)) << c.foot << " " << c.step << " " << c.tile;
}

TEST(AvSoundChoice, ArmourRustleTakesTheFirstBitInItsOrderAndClassesFollowDamageTypes) {
    struct Foley {
        uint32_t set, bits, file;
    } foley[] = {{1, 0x22, 230128}, {0, 0x240, 230106}, {0, 0x42, 230040}, {1, 0x40, 230062}, {0, 0x1, 0}, {2, 0x20, 0}};
    for (const Foley& f : foley)
        EXPECT_EQ(f.file, AvSoundArmorFoleyFile(f.set, f.bits)) << f.set << " " << f.bits;
    const uint32_t classes[14] = {3, 3, 3, 9, 12, 13, 8, 10, 14, 3, 3, 11, 3, 10};
    for (uint32_t type = 0; type < 14; ++type)
        EXPECT_EQ(classes[type], AvSoundGetSoundClass(type)) << type;
}

TEST_F(AvSoundTest, ImpactFilesComeFromTheTableOrTheClassDefault) {
    EXPECT_EQ(std::wstring(AvSoundFindImpactFile(1, 1)), AvSoundImpactFile(nullptr, 1, 1));
    EXPECT_EQ(AgentSoundFileName(111858), AvSoundImpactFile(nullptr, 8, 1));
    EXPECT_EQ(AgentSoundFileName(111860), AvSoundImpactFile(nullptr, 14, 0x200));
    // Class 0 without model sounds: the table's group 3.
    EXPECT_EQ(std::wstring(AvSoundFindImpactFile(3, 2)), AvSoundImpactFile(nullptr, 0, 2));
}

TEST_F(AvSoundTest, TheHitRateWindowCountsTheLastFourBuckets) {
    const Vec3 at = {100, 100, 0};
    for (int i = 0; i < 20; ++i)
        AvSoundPlayImpact(nullptr, 3, 0x2, at, 0, false, false, false);
    EXPECT_EQ(20u, AvSoundTestImpactCount());
    TriggerUpdate(4.5f);
    AvSoundPlayImpact(nullptr, 3, 0x2, at, 0, false, false, false);
    EXPECT_EQ(21u, AvSoundTestImpactCount());
    TriggerUpdate(1.5f);  // the first bucket leaves the window
    AvSoundPlayImpact(nullptr, 3, 0x2, at, 0, false, false, false);
    EXPECT_EQ(2u, AvSoundTestImpactCount());
    TriggerUpdate(14.0f);  // long quiet: the window starts afresh
    AvSoundPlayImpact(nullptr, 3, 0x2 | 0x40, at, 0, true, true, true);
    EXPECT_EQ(1u, AvSoundTestImpactCount());
}
