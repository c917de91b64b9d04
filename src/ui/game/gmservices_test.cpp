// The game interface's small services: map icons, text display times, item type names.
#include <gtest/gtest.h>

#include <vector>

#include "client/char/cli/chcliapi.h"
#include "engine/const/constmission.h"
#include "ui/game/gmapi.h"
#include "ui/game/gmcam_test.h"

namespace {

// Checks three lookups of the game interface: how long a text stays up, which text names an item
// type, and which icon a map gets. The first two are plain calls with expected results. The icon
// tests run on a fixture that swaps in an editable copy of the map records and writes the
// character's completion sets, then undoes both.
TEST(GmTextDisplayTime, ASecondAndMoreForEveryCharacter) {
    // One second plus 0.075 for each character: "Hold" has 4, giving 1.3, and the last text has 6
    // with its space, giving 1.45, so accented and Korean letters count as one each.
    EXPECT_FLOAT_EQ(GmGetTextDisplayTime(L""), 1.0f);
    EXPECT_FLOAT_EQ(GmGetTextDisplayTime(L"Hold"), 1.3f);
    EXPECT_FLOAT_EQ(GmGetTextDisplayTime(L"\u00c9t\u00e9 \ub3c4\uc6c0"), 1.45f);
}

TEST(GmItemTypeText, TheTypeAndItsTagAndMarkChooseTheText) {
    const uint32_t tagged = 0x10000, marked = 0x100000, any = 0x4000000;
    // Type 2 shows the flags working together: both give 8624, the mark alone 8636, neither gives
    // no text. The flag 0x4000000 overrides the type, so type 0 with the tag yields 39906 instead
    // of 53717.
    const struct {
        uint32_t type, flags, text;
    } cases[] = {
        {0, tagged, 53717},
        {19, marked, 8629},
        {7, 0, 8629},
        {2, tagged | marked, 8624},
        {2, marked, 8636},
        {2, 0, GM_ITEM_TYPE_NO_TEXT},
        {27, tagged, 8628},
        {32, marked, 21697},
        {36, marked, 39540},
        // Only the mark names these.
        {12, tagged, GM_ITEM_TYPE_NO_TEXT},
        {22, tagged | marked, 39660},
        {24, marked, 39661},
        {1, tagged | marked, GM_ITEM_TYPE_NO_TEXT},
        {99, 0, GM_ITEM_TYPE_NO_TEXT},
        {99, any, 39906},
        {0, any | tagged, 39906},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmGetItemTypeText(c.type, c.flags), c.text) << c.type << " " << std::hex << c.flags;
}

class GmMissionIconTest : public GmCamTest {
protected:
    static constexpr uint32_t LOCKABLE_MAP = 120;
    static constexpr uint32_t PREREQUISITE_MAP = 121;
    static constexpr uint32_t OWN_ICON = 7;

    void SetUp() override {
        GmCamTest::SetUp();
        const ConstMissionClientData* generated = ConstMissionGetClientData(0);
        m_maps.assign(generated, generated + MISSIONS);
        ConstMissionClientData& map = m_maps[LOCKABLE_MAP];
        map.world = 4;
        map.flags = 0x100;
        map.small[6] = PREREQUISITE_MAP;
        map.kind = OWN_ICON;
        // The records are used in place, so a test may edit m_maps afterwards and see the effect
        // at once; the vector must not be resized while installed.
        ConstMissionTestSetClientData(m_maps.data());
    }
    void TearDown() override {
        // Uninstalled before the fixture's vector goes away, or the records would dangle.
        ConstMissionTestSetClientData(nullptr);
        Complete({{}, {}, {}, {}, {}});
        GmCamTest::TearDown();
    }
    // The character's five completion sets, by the maps set in each.
    static void Complete(const std::vector<std::vector<uint32_t>>& maps) {
        // One bit per map: map 120 is bit 24 of word 3, as 120 / 32 = 3 and 120 % 32 = 24. The
        // argument must hold a list for each set, empty ones included.
        std::vector<std::vector<uint32_t>> words(CHAR_COMPLETION_SETS, std::vector<uint32_t>(MISSIONS / 32 + 1));
        uint32_t bytes[CHAR_COMPLETION_SETS];
        const uint32_t* pointers[CHAR_COMPLETION_SETS];
        for (uint32_t set = 0; set < CHAR_COMPLETION_SETS; ++set) {
            for (uint32_t map : maps[set])
                words[set][map / 32] |= 1u << (map % 32);
            // An empty set is passed with a size of 0 bytes.
            bytes[set] = maps[set].empty() ? 0 : uint32_t(words[set].size() * 4);
            pointers[set] = words[set].data();
        }
        CharCliMissionCompleteSetAll(bytes, pointers);
    }

    std::vector<ConstMissionClientData> m_maps;
};

TEST_F(GmMissionIconTest, TheTriadMapNeedsEachOfItsThreeMissionsInEitherFirstSet) {
    const struct {
        std::vector<uint32_t> first, second;
        uint32_t icon;
    } cases[] = {
        {{116, 117, 118}, {}, 5}, {{116}, {117, 118}, 5}, {{116, 117}, {}, 10}, {{}, {116, 117}, 10}, {{}, {}, 10},
    };
    for (const auto& c : cases) {
        // The third and fourth sets hold all three missions in every case, so the cases expecting
        // 10 prove that those sets do not count.
        Complete({c.first, c.second, {116, 117, 118}, {116, 117, 118}, {}});
        EXPECT_EQ(GmGetMissionIconType(38), c.icon) << c.first.size() << " " << c.second.size();
    }
}

TEST_F(GmMissionIconTest, ALockableLocationIsLockedUntilReachedOrCompleted) {
    Complete({{}, {}, {}, {}, {}});
    EXPECT_EQ(GmGetMissionIconType(LOCKABLE_MAP), 10u);
    // Its prerequisite reached.
    Complete({{}, {}, {}, {}, {PREREQUISITE_MAP}});
    EXPECT_EQ(GmGetMissionIconType(LOCKABLE_MAP), OWN_ICON);
    // Completed itself.
    Complete({{}, {LOCKABLE_MAP}, {}, {}, {}});
    EXPECT_EQ(GmGetMissionIconType(LOCKABLE_MAP), OWN_ICON);
    // Cleared again so that an unlocked icon below comes from the changed record, not from
    // completion.
    Complete({{}, {}, {}, {}, {}});
    // On a world that locks nothing, without the flag, or with no prerequisite.
    m_maps[LOCKABLE_MAP].world = 3;
    EXPECT_EQ(GmGetMissionIconType(LOCKABLE_MAP), OWN_ICON);
    m_maps[LOCKABLE_MAP].world = 5;
    EXPECT_EQ(GmGetMissionIconType(LOCKABLE_MAP), 10u);
    m_maps[LOCKABLE_MAP].flags = 0x200;
    EXPECT_EQ(GmGetMissionIconType(LOCKABLE_MAP), OWN_ICON);
    // The flag is put back so that only the prerequisite differs in the last check.
    m_maps[LOCKABLE_MAP].flags = 0x100;
    m_maps[LOCKABLE_MAP].small[6] = 1440;
    EXPECT_EQ(GmGetMissionIconType(LOCKABLE_MAP), OWN_ICON);
}

}  // namespace
