// The views' cut-scene mode and what the cut-scene player asks of characters: the shadow mode
// saved at the begin comes back at the end, a cut-scene's end takes up the hands' items the
// character client holds, and fades keep to 0..1.
#include "client/agentview/avapi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/agentview/avcharview.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avview_test.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"

namespace {

const uint32_t CINE_TEST_MAIN_ITEM = 100;

class AvCinematicTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        AgentRegisterDef(KV_AGENTDEF_CHAR, CharCliAgentDefCreate);
    }

    // A player character of the character client, with its view, holding `mainItem` in its main
    // hand and nothing in the other.
    static CCharView* AddHoldingChar(AgentId agent, uint32_t mainItem) {
        CreateArgs args;
        args.agent = agent;
        args.ownerKey = CHAR_CLASS_PLAYER_BASE + agent;
        args.x = 50;
        args.y = 50;
        Create(args);
        AgentAdvance(0);
        CharCliChar* character = ICharCliFindChar(agent);
        EXPECT_TRUE(character);
        if (character)
            character->m_items[0] = mainItem;
        return AvCharFind(agent);
    }

    // The codes and the first two words of the actions queued on `view`.
    static std::vector<std::vector<uint32_t>> Queued(const CCharView* view) {
        std::vector<std::vector<uint32_t>> queued;
        for (auto* a = view->m_actionQueue.Head(); a; a = view->m_actionQueue.Next(a))
            queued.push_back({uint32_t(a->code), a->arg[0], a->arg[1]});
        return queued;
    }
};

}  // namespace

TEST_F(AvCinematicTest, TheEndRestoresTheShadowModeOfTheBeginAndResumesTheViews) {
    AvPrefSet(AV_PREF_SHADOWS, 2);
    AvBeginCinematic();
    EXPECT_EQ(AvIsCinematic(), 1u);
    EXPECT_FALSE(ManagerIsActive());
    EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), 1u);
    // Changed meanwhile, and a second begin: neither is what the end returns to.
    AvPrefSet(AV_PREF_SHADOWS, 0);
    AvBeginCinematic();
    AvEndCinematic();
    EXPECT_EQ(AvIsCinematic(), 0u);
    EXPECT_TRUE(ManagerIsActive());
    EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), 2u);
    // An end without a cut-scene changes nothing.
    AvPrefSet(AV_PREF_SHADOWS, 0);
    AvEndCinematic();
    EXPECT_TRUE(ManagerIsActive());
    EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), 0u);
}

TEST_F(AvCinematicTest, CharactersTakeUpTheirHeldItemsAndPutThemAway) {
    CCharView* view = AddHoldingChar(5, CINE_TEST_MAIN_ITEM);
    ASSERT_TRUE(view);
    using Actions = std::vector<std::vector<uint32_t>>;
    AvBeginCinematic();
    AvEndCinematic();
    // Equip (9) of the main hand only: the empty hand is skipped.
    EXPECT_EQ(Queued(view), (Actions{{9, 0, CINE_TEST_MAIN_ITEM}}));
    view->Flush();
    AvCharRestoreEquipment(5, 1);
    EXPECT_EQ(Queued(view), (Actions{{27, 0, 0}, {27, 1, 0}}));
    view->Flush();
    AvCharRestoreEquipment(5, 0);
    EXPECT_EQ(Queued(view), (Actions{{9, 0, CINE_TEST_MAIN_ITEM}}));
    view->Flush();
    AvCharRestoreEquipment(6, 0);  // no view
}

TEST_F(AvCinematicTest, FadesKeepToTheirRangeAndDropWhatIsNoNumber) {
    CCharView* view = AddHoldingChar(5, 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(AvCharFadeTo(6, 0.5f, 0), 0u);
    EXPECT_EQ(AvCharFadeTo(5, NAN, 0), 0u);
    EXPECT_EQ(view->m_alpha, 255u);
    EXPECT_EQ(AvCharFadeTo(5, -3.0f, 0), 1u);
    EXPECT_EQ(view->m_fade, 0.0f);
    EXPECT_EQ(AvCharFadeTo(5, 7.0f, 2000), 1u);
    EXPECT_EQ(view->m_fadeTarget, 1.0f);
    AvUpdate(1.0f);
    EXPECT_EQ(view->m_alpha, 127u);
    AvUpdate(1.5f);
    EXPECT_EQ(view->m_alpha, 255u);
}
