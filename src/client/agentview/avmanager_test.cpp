// The view manager: the table and its trimming, a second view for one agent, the frame tick and
// its cap, picking under the camera (straight-down rays included), suspension, tag masks and the
// focus marker.
#include "client/agentview/avmanager.h"

#include <cmath>

#include "client/agentview/avmanagerint.h"
#include "client/agentview/avview_test.h"
#include "engine/gr/grtransform.h"

namespace {

// A 640 x 480 screen: one pixel is 2/640 of the projection's width.
const float AV_PICK_TEST_PIXEL = 2.0f / 640.0f;

// Looks from `eye` at `target` through a 60-degree 4:3 perspective reaching 20000 units.
void AvPickTestCamera(const Vec3& eye, const Vec3& target, const Vec3& up) {
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 3.14159265f / 3, 20000, 4 / 3.0f, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    AvSetCamera(eye, target);
}

// One frame of views: update, then the render collection that decides visibility.
void AvTestFrame(float elapsed) {
    AvUpdate(elapsed);
    TArray<HGrModel> models;
    uint32_t first = 0, count = 0;
    AvRender(elapsed, &models, &first, &count);
}

}  // namespace

using AvManagerTest = AvTest;

TEST_F(AvManagerTest, RemovingTheHighestViewTrimsTheTable) {
    AvTestView* low = AddView(3, 50, 50);
    AvTestView* high = AddView(9, 250, 50);
    EXPECT_EQ(ManagerFindAgent(9), high);
    EXPECT_EQ(ManagerFindAgent(10), nullptr);
    EXPECT_EQ(ManagerFindGadget(3), low);
    EXPECT_EQ(AvManagerFindChar(3), nullptr);
    ManagerRemoveView(high);
    EXPECT_EQ(IAvManager().table.Count(), 4u);
    ManagerRemoveView(low);
    EXPECT_EQ(IAvManager().table.Count(), 0u);
}

TEST_F(AvManagerTest, ASecondViewForAnAgentReplacesTheFirst) {
    bool firstDestroyed = false;
    CreateArgs args;
    args.x = 50;
    args.y = 50;
    Create(args);
    ManagerAddView(MemNewObject<AvTestView>(__FILE__, __LINE__, 1, AV_KIND_GADGET, &firstDestroyed));
    AvTestView* second = MemNewObject<AvTestView>(__FILE__, __LINE__, 1, AV_KIND_GADGET);
    ManagerAddView(second);
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(ManagerFindAgent(1), second);

    TArray<AgentId> agents;
    ManagerEnumAgents(AV_KIND_GADGET, &agents);
    const float rect[4] = {0, 0, 3072, 3072};
    ManagerEnumAgentsInRect(rect, AV_KIND_GADGET, &agents);
    ASSERT_EQ(agents.Count(), 2u);  // once from the table, once from the partition
    EXPECT_EQ(agents[0], 1u);
    EXPECT_EQ(agents[1], 1u);
    EXPECT_EQ(IAvManager().otherViews.Head(), second);
    EXPECT_EQ(IAvManager().otherViews.Next(second), nullptr);
}

TEST_F(AvManagerTest, AZeroFrameDoesNothingAndLongStallsAreCapped) {
    AvTestView* view = AddView(1, 50, 50);
    AvUpdate(0);
    EXPECT_EQ(view->m_updates, 0u);

    // Over 70 minutes, beyond what rounding to milliseconds as a float takes, and beyond 2^31 ms,
    // with the server's clock as far ahead: the predicted world still goes forward.
    for (float stall : {4200.0f, 3.0e6f}) {
        uint32_t before = IAgentWorldTime(WORLD_ASYNC);
        Time(uint32_t(std::min(double(stall) * 1000, 2147483647.0)));
        AvUpdate(stall);
        EXPECT_GT(int32_t(IAgentWorldTime(WORLD_ASYNC) - before), 0) << stall;
    }
    EXPECT_EQ(view->m_updates, 2u);
}

TEST_F(AvManagerTest, PickFindsTheViewUnderThePointAndNoneFiftyPixelsOff) {
    AvTestView* view = AddView(1, 50, 50);
    AvTestFrame(0.016f);
    EXPECT_FALSE(view->m_culled);
    float middle = view->m_position.z - 40;
    AvPickTestCamera({-1150, 50, middle}, {50, 50, middle}, {0, 0, -1});
    EXPECT_EQ(ManagerPickAgent(AV_KIND_GADGET, 0, 0), view);
    EXPECT_TRUE(view->m_flags & VIEW_FLAG_HOVERED);
    EXPECT_EQ(ManagerPickAgent(AV_KIND_CHAR, 0, 0), nullptr);
    EXPECT_EQ(ManagerPickAgent(AV_KIND_GADGET, 50 * AV_PICK_TEST_PIXEL, 0), nullptr);
    EXPECT_FALSE(view->m_flags & VIEW_FLAG_HOVERED);

    // Without a controlled agent a hit at 500 units or nearer does not count.
    AvPickTestCamera({-350, 50, middle}, {50, 50, middle}, {0, 0, -1});
    EXPECT_EQ(ManagerPickAgent(AV_KIND_GADGET, 0, 0), nullptr);
}

TEST_F(AvManagerTest, AStraightDownRayPicksTheViewBelowIt) {
    AvTestView* view = AddView(1, 50, 50);
    AvTestFrame(0.016f);
    AvPickTestCamera({50, 50, view->m_position.z - 1000}, {50, 50, view->m_position.z}, {1, 0, 0});
    Vec3 near = GrTransformScreenToWorld(0, 0, 0);
    Vec3 far = GrTransformScreenToWorld(0, 0, 1);
    ASSERT_EQ(near.x, far.x);
    ASSERT_EQ(near.y, far.y);
    EXPECT_EQ(ManagerPickAgent(AV_KIND_GADGET, 0, 0), view);
    EXPECT_TRUE(view->m_flags & VIEW_FLAG_HOVERED);
    AvPickTestCamera({150, 50, view->m_position.z - 1000}, {150, 50, view->m_position.z}, {1, 0, 0});
    EXPECT_EQ(ManagerPickAgent(AV_KIND_GADGET, 0, 0), nullptr);
}

TEST_F(AvManagerTest, ViewsAreSeenWithinSevenCellsOfTheEye) {
    // Four chunks a side: 16 partition cells of 768 units.
    AvShutdown();
    MapGetCurrent()->params.rect = {0, 0, 12288, 12288};
    AvStartup();
    AvTestView* view = AddView(1, 50, 50);  // cell 0 of its row
    struct {
        float eyeX;
        bool culled;
    } const cases[] = {{100, false}, {6143, false}, {6144, true}, {12000, true}, {700, false}};
    for (const auto& c : cases) {
        AvSetCamera({c.eyeX, 50, -500}, {c.eyeX + 100, 50, 0});
        AvTestFrame(0.016f);
        EXPECT_EQ(view->m_culled, c.culled) << c.eyeX;
    }
}

TEST_F(AvManagerTest, SuspensionsNestAndTagMasksApplyOnChange) {
    AvTestView* gadget = AddView(1, 50, 50);
    AvTestView* item = AddView(2, 250, 50, AV_KIND_ITEM);
    ManagerSuspend();
    ManagerSuspend();
    EXPECT_FALSE(ManagerIsActive());
    EXPECT_TRUE(gadget->m_flags & VIEW_FLAG_SUSPENDED);
    ManagerResume();
    EXPECT_TRUE(item->m_flags & VIEW_FLAG_SUSPENDED);
    ManagerResume();
    EXPECT_TRUE(ManagerIsActive());
    EXPECT_FALSE(item->m_flags & VIEW_FLAG_SUSPENDED);

    ManagerSetAlwaysTagMask(AV_KIND_ITEM);
    EXPECT_TRUE(item->m_flags & VIEW_FLAG_TAG_KINDS);
    EXPECT_FALSE(gadget->m_flags & VIEW_FLAG_TAG_KINDS);
    AvTestView* later = AddView(3, 50, 250, AV_KIND_ITEM);
    EXPECT_TRUE(later->m_flags & VIEW_FLAG_TAG_KINDS);
    ManagerSetAlwaysTagMask(0);
    EXPECT_FALSE(item->m_flags & VIEW_FLAG_TAG_KINDS);
}

TEST_F(AvManagerTest, AnUnknownFocusMarkerIsIgnored) {
    AddView(1, 50, 50);
    ManagerSetControlledAgent(1);
    EXPECT_EQ(ManagerGetControlledAgent(), 1u);
    EXPECT_TRUE(ManagerTestModes(AV_MODE_NOT_PLAYER));  // no local player is known
    ManagerFocusMarker(7);
    EXPECT_EQ(ManagerGetControlledAgent(), 1u);
    ASSERT_FALSE(s_logged.empty());
    EXPECT_NE(s_logged.back().find(L"ManagerFocusMarker: unknown marker 7"), std::wstring::npos);
}
