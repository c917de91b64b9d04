/*
 * Saves character summaries and checks the bytes that reach the store. The fixture puts three
 * hooks in place of the real sources: one answers a composite from file-level variables, one
 * decides which item ids are known, one records each block handed over for storing. SetUp fills
 * those variables with a composite that can be saved, so a test changes only what it is about. A
 * save is started by calling UiGameSaveCharSummary or by broadcasting a refresh to the game frame,
 * and Stored() decodes the recorded block for the checks.
 */
#include "ui/uitravel.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/prop.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "ui/char/uichsummary.h"
#include "ui/uigame.h"

namespace {

CompositeSummary s_shown;
bool s_hasComposite;
std::vector<std::vector<uint8_t>> s_stored;

// Answers the same composite for whichever player is asked about; without one the summary is
// cleared as well, so no leftover of s_shown can reach the save.
bool ShownComposite(HCompositePlayer, CompositeSummary* summary) {
    *summary = s_hasComposite ? s_shown : CompositeSummary{};
    return s_hasComposite;
}
// The bytes are copied, so they can be read after the save has returned and its buffer is gone.
void StoreSummary(const wchar_t*, const uint8_t*, uint32_t bytes, const void* summary) {
    const uint8_t* block = static_cast<const uint8_t*>(summary);
    s_stored.emplace_back(block, block + bytes);
}
// The items of this composite system: ids 1 to 999.
const uint32_t KNOWN_ITEM = 321;
// 1000 is the first id refused above zero, and the "unknown item" case uses just that one.
bool KnownItem(uint32_t id) {
    return id && id < 1000;
}
const UiSummarySaveHooks s_summaryRecorder = {ShownComposite, KnownItem, StoreSummary};

class UiCharSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiSummarySaveTestSetHooks(&s_summaryRecorder);
        s_stored.clear();
        s_hasComposite = true;
        s_shown = {};
        s_shown.appearance = CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, 3);
        s_shown.count = 1;
        s_shown.ids[0] = KNOWN_ITEM;
        s_shown.colors[0] = 9;
    }
    void TearDown() override { UiSummarySaveTestSetHooks(nullptr); }

    UiCharSummary Stored() {
        UiCharSummary summary;
        // EXPECT is used because gtest's ASSERT macros need a function that returns void; a
        // failure runs on, so the block is indexed only when there is one.
        EXPECT_EQ(s_stored.size(), 1u);
        if (!s_stored.empty()) {
            EXPECT_TRUE(UiCharSummaryDecode(&summary, uint32_t(s_stored[0].size()), s_stored[0].data(), nullptr));
        }
        return summary;
    }
};

TEST_F(UiCharSaveTest, AGivenMapIsStoredWithItsValueAndTheComposite) {
    UiGameSaveCharSummary(5, 77);
    ASSERT_LE(s_stored.size(), 1u);
    UiCharSummary summary = Stored();
    EXPECT_EQ(summary.map, 5u);
    EXPECT_EQ(summary.value, 77u);
    EXPECT_EQ(summary.flag, 1u);
    EXPECT_EQ(UiCharSummaryGetPrimaryProfession(summary), 3u);
    ASSERT_EQ(summary.equipment.Count(), 1u);
    EXPECT_EQ(summary.equipment[0].compositeId, KNOWN_ITEM);
    EXPECT_EQ(summary.equipment[0].color, 9u);
    EXPECT_LE(s_stored[0].size(), 64u);
}

// What the server showed on the composite is checked before anything is saved.
TEST_F(UiCharSaveTest, TheCurrentMapIsStoredWithTheValueTheServerGaveTheMissionClient) {
    // The map and the value are set under a context of this test's own. The outer context goes
    // back before that one is destroyed, so the current context is not left dangling.
    PropContext* outer = PropContextGet();
    PropContext* own = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(own);
    MissionCliSetMapInfo(12, 300, MISSION_MAP_OUTPOST, 4, 2, 0);
    MissionCliSetItemValue(99);
    // MISSIONS as the map asks for the current one: map 300 and value 99 come from the mission
    // client, and the argument 1 is not used.
    UiGameSaveCharSummary(MISSIONS, 1);
    UiCharSummary summary = Stored();
    EXPECT_EQ(summary.map, 300u);
    EXPECT_EQ(summary.value, 99u);
    PropContextSet(outer);
    PropContextDestroy(own);
}

TEST_F(UiCharSaveTest, NothingIsSavedWithoutACompositeOrWithWhatTheClientDoesNotKnow) {
    const struct {
        const char* what;
        bool hasComposite;
        uint32_t profession;
        uint32_t item;
        uint32_t map;
    } cases[] = {
        {"no composite", false, 3, KNOWN_ITEM, 5},
        {"profession 11", true, 11, KNOWN_ITEM, 5},
        {"profession 15", true, 15, KNOWN_ITEM, 5},
        {"unknown item", true, 3, 1000, 5},
        {"no current map", true, 3, KNOWN_ITEM, MISSIONS},
    };
    // The last row asks for the current map, so it is refused only if none is set at this point.
    ASSERT_EQ(MissionCliGetMapId(), MISSIONS);
    // Each turn sets every varied field again, so a row fails for its own reason and not for one
    // left by the row before.
    for (const auto& c : cases) {
        s_stored.clear();
        s_hasComposite = c.hasComposite;
        s_shown.appearance = CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, c.profession);
        s_shown.ids[0] = c.item;
        UiGameSaveCharSummary(c.map, 1);
        EXPECT_TRUE(s_stored.empty()) << c.what;
    }
}

TEST_F(UiCharSaveTest, TheGameFrameSavesOnTheServersRequest) {
    uint32_t game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
    // The first word is the map and the third the value; the middle one is not checked here.
    uint32_t request[3] = {12, 0xAB, 34};
    FrameBroadcast(UI_MSG_CHAR_SUMMARY_REFRESH, request, 0);
    UiCharSummary summary = Stored();
    EXPECT_EQ(summary.map, 12u);
    EXPECT_EQ(summary.value, 34u);
    s_hasComposite = false;
    FrameDestroy(game);
}

}  // namespace
