// Selection: the target-change record and when it is posted, the second target, a character that
// comes back as the manual target, suspension, the edges of the automatic score and its hold.
#include "client/agentview/avselect.h"

#include <string>
#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avapi_test.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avflag.h"
#include "client/agentview/avghost.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"
#include "engine/map/mapquery.h"
#include "engine/model/mdltest_test.h"

namespace {

// The target cursor's model file.
const uint32_t SELECT_TEST_CURSOR_FILE = 9097;

// A kind bit that only the score rule's mask admits, as character views answer it.
const uint32_t SELECT_TEST_SCORED_KIND = 0x800;

using Words = std::vector<uint32_t>;

// The target-change records seen, each its six words.
std::vector<Words> TargetChanges(const CAvUiCapture& ui) {
    return ui.Of(UI_MSG_TARGET_CHANGED);
}

class AvSelectTest : public AvTest {
protected:
    static CCharView* AddCharView(AgentId agent) {
        CreateArgs args;
        args.agent = agent;
        args.x = 50;
        args.y = 50;
        Create(args);
        AvCharCreate(agent, 0);
        return AvCharFind(agent);
    }
};

}  // namespace

TEST_F(AvSelectTest, EveryChangePostsItsSixWordsAndTheSameTargetsPostNothing) {
    AddView(2, 50, 50);
    AddView(3, 250, 50);
    CAvUiCapture ui({{UI_MSG_TARGET_CHANGED, 6}});
    SelectSetTargets(2, 0);
    SelectSetTargets(2, 3);
    SelectSetTargets(2, 3);
    SelectSetTargets(0, 3);
    SelectSetTargets(9, 3);  // no view: taken as none
    EXPECT_EQ(TargetChanges(ui), (std::vector<Words>{
                                     {2, 1, 0, 0, 2, 1},
                                     {2, 0, 3, 1, 2, 0},
                                     {3, 1, 3, 0, 0, 1},
                                 }));
    EXPECT_TRUE(ManagerFindAgent(3)->m_flags & VIEW_FLAG_TARGETED);
    EXPECT_FALSE(ManagerFindAgent(2)->m_flags & VIEW_FLAG_TARGETED);
}

TEST_F(AvSelectTest, TheAutomaticTargetIsTheSecondUnlessTheManualOneIsHostileOrTheSame) {
    CCharView* manual = AddCharView(2);
    AddView(3, 250, 50);
    struct {
        uint8_t relation;
        AgentId autoTarget;
        bool second;
    } cases[] = {{CHAR_RELATION_NONE, 3, true}, {CHAR_RELATION_HOSTILE, 3, false}, {CHAR_RELATION_NONE, 2, false}};
    for (const auto& c : cases) {
        manual->m_relation = c.relation;
        SelectSetTargets(2, c.autoTarget);
        EXPECT_EQ((ManagerFindAgent(3)->m_flags & VIEW_FLAG_SECOND_TARGET) != 0, c.second) << int(c.relation);
        SelectSetTargets(0, 0);
        EXPECT_FALSE(ManagerFindAgent(3)->m_flags & VIEW_FLAG_SECOND_TARGET);
    }
}

TEST_F(AvSelectTest, AManualCharacterComesBackWithItsViewUnlessANewTargetWasChosen) {
    AddCharView(2);
    AddView(3, 250, 50);
    AvSelectSetTarget(2);
    AvCharDestroy(2);
    EXPECT_EQ(AvSelectGetTarget(), 0u);
    AvCharCreate(2, 0);
    EXPECT_EQ(AvSelectGetManualTarget(), 2u);

    AvCharDestroy(2);
    AvSelectSetTarget(3);
    AvCharCreate(2, 0);
    EXPECT_EQ(AvSelectGetManualTarget(), 3u);
}

TEST_F(AvSelectTest, ASuspensionClearsTheSelectionAndResumingRestoresIt) {
    AddView(2, 50, 50);
    AddView(3, 250, 50);
    AvSelectSetTarget(2);
    AvSelectSetHighlight(3);
    ManagerSuspend();
    EXPECT_EQ(AvSelectGetTarget(), 0u);
    EXPECT_EQ(AvSelectGetHighlight(), 0u);
    AvSelectSetTarget(3);  // ignored while suspended
    ManagerResume();
    EXPECT_EQ(AvSelectGetManualTarget(), 2u);
    EXPECT_EQ(AvSelectGetHighlight(), 3u);
    EXPECT_TRUE(ManagerFindAgent(3)->m_flags & VIEW_FLAG_HIGHLIGHTED);
}

TEST_F(AvSelectTest, TheScoreReachesExactly1250UnitsAndTheNearTermEndsAt168) {
    // The camera looks along +x; the focus point is at (1000, 1000).
    AvSetCamera({0, 1000, -100}, {100, 1000, 0});
    ManagerSetFocusPoint({1000, 1000, 0});
    struct {
        float dx;
        AgentId expected;
    } cases[] = {
        {1250, 2},  // straight ahead at the reach
        {1251, 0},
        {-167, 2},  // behind: only the near term counts
        {-168, 0},
        {0, 2},  // on the focus point
    };
    for (const auto& c : cases) {
        AvTestView* view = AddView(2, 50, 50, SELECT_TEST_SCORED_KIND);
        view->m_position = {1000 + c.dx, 1000, 0};
        AvSelectSetAutoTargetScored(1);
        EXPECT_EQ(AvSelectGetAutoTarget(), c.expected) << c.dx;
        AvSelectSetAutoTargetScored(0);
        ManagerRemoveView(view);
    }
}

TEST_F(AvSelectTest, TheNearestRuleTakesAgentsWithin200UnitsOfTheFocus) {
    ManagerSetFocusPoint({1000, 1000, 0});
    AvTestView* view = AddView(2, 50, 50, AV_KIND_GADGET);
    view->m_position = {1000, 1200, 0};
    AvSelectSetAutoTargetNearest(1);
    EXPECT_EQ(AvSelectGetAutoTarget(), 2u);
    view->m_position = {1000, 1200.5f, 0};
    SelectUpdateAuto();
    EXPECT_EQ(AvSelectGetAutoTarget(), 0u);
}

TEST_F(AvSelectTest, TheAutomaticTargetHoldsAgainstTenPercentMoreWhileItsTimerRuns) {
    // Both stand behind the focus point as seen from the camera, so only the near term scores:
    // 95 units scores 6.9 percent more than 100, and 92 units 11 percent more.
    AvSetCamera({1000, 1000, -100}, {1100, 1000, 0});
    ManagerSetFocusPoint({1000, 1000, 0});
    AvTestView* held = AddView(2, 50, 50, SELECT_TEST_SCORED_KIND);
    held->m_position = {900, 1000, 0};
    AvSelectSetAutoTargetScored(1);
    ASSERT_EQ(AvSelectGetAutoTarget(), 2u);

    AvTestView* challenger = AddView(3, 250, 50, SELECT_TEST_SCORED_KIND);
    challenger->m_position = {905, 1000, 0};
    SelectUpdateAuto();
    EXPECT_EQ(AvSelectGetAutoTarget(), 2u);
    challenger->m_position = {908, 1000, 0};
    SelectUpdateAuto();
    EXPECT_EQ(AvSelectGetAutoTarget(), 3u);

    // Once the timer has run out the better score wins at the next choice.
    challenger->m_position = {870, 1000, 0};
    SelectUpdateAuto();
    ASSERT_EQ(AvSelectGetAutoTarget(), 2u);  // the switch back started a new hold
    challenger->m_position = {905, 1000, 0};
    SelectTick(0.25f);
    EXPECT_EQ(AvSelectGetAutoTarget(), 3u);
}

namespace {

// The target cursor's model with a half-second sequence of key 0, as the cursor plays it.
void WriteCursorModel() {
    static const std::string model =
        MdlTestWrite(R"({"skeleton": {"sequences": [{"key": 0, "start": 0, "end": 50000}]}})");
    HFile file = FileOpenArchiveId(nullptr, SELECT_TEST_CURSOR_FILE, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, model.data(), uint32_t(model.size())));
    HandleClose(file);
}

void CursorFrame() {
    TArray<HGrModel> models;
    GhostUpdateAll(0.01f, &models);
}

}  // namespace

TEST_F(AvSelectTest, TheTargetCursorStandsOnTheGroundReplacesTheLastAndGoesAfterItsSequence) {
    WriteCursorModel();
    AvSelectSetTargetCursor({{250, 60}, 0, 0});
    const Ghost* first = SelectTestTargetCursor();
    ASSERT_NE(first, nullptr);
    Vec3 at = GhostTestPosition(first);
    EXPECT_EQ(at.x, 250.0f);
    EXPECT_EQ(at.y, 60.0f);
    // The map's ground there (the test map lies at -100), not the point's own height.
    EXPECT_EQ(at.z, MapGetAltitude({250, 60, 0, nullptr}, 1.0f));
    EXPECT_NE(at.z, 0.0f);
    AvSelectSetTargetCursor({{40, 70}, 0, 0});
    EXPECT_EQ(GhostTestCount(), 1u);
    EXPECT_EQ(GhostTestPosition(SelectTestTargetCursor()).x, 40.0f);

    // Its sequence played, the cursor is gone and forgotten: its record, reused by a party flag,
    // is not released by the next cursor.
    TriggerUpdate(0.51f);
    EXPECT_EQ(GhostTestCount(), 0u);
    EXPECT_EQ(SelectTestTargetCursor(), nullptr);
    CursorFrame();
    AvFlagSet(0, {{100, 100}, 0, 0});
    AvSelectSetTargetCursor({{40, 70}, 0, 0});
    EXPECT_EQ(GhostTestCount(), 2u);

    // Suspended views show none; the one shown goes.
    AvSuspend();
    AvSelectSetTargetCursor({{40, 70}, 0, 0});
    EXPECT_EQ(SelectTestTargetCursor(), nullptr);
    EXPECT_EQ(GhostTestCount(), 1u);
    AvResume();
    AvFlagClear(0);
}
