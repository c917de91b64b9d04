// The map window: where it places the current map and which layers it stacks, following the
// character, panning and zooming by mouse, drops on the map, and the inset.
#include "ui/game/map/gmmapwindow_test.h"

#include <cmath>

#include "base/rtl/mem.h"
#include "client/mission/missioncliint.h"
#include "engine/frame/frinput.h"

namespace {

const float WINDOW_W = 40, WINDOW_H = 30;
const uint32_t FOLLOW_MARKER = 5;

class GmMapWindowFollowTest : public GmMapWindowTest {
protected:
    // The window of the game map, following map marker FOLLOW_MARKER at world point `world`.
    void OpenFollowing(Vec2 world) {
        EnterMap(MISSION_MAP_GAME, 0);
        CharCliMarkerSet(FOLLOW_MARKER, world.x, world.y, 0, 0, 0, 0, nullptr);
        AvFocusMarker(FOLLOW_MARKER);
        OpenWindow(WINDOW_W, WINDOW_H);
    }
    static void MoveTo(Vec2 world) { CharCliMarkerSet(FOLLOW_MARKER, world.x, world.y, 0, 0, 0, 0, nullptr); }
    Vec2 Target() const { return GmMapViewportTarget(m_window->viewport); }
    Vec2 Centre() const { return GmMapViewportCentre(m_window->viewport); }
};

void ExpectNear(Vec2 got, Vec2 expected, const char* what) {
    EXPECT_NEAR(got.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-3f) << what;
}


// The game map shows the world map around its area, bounded by the world's rectangle; a map whose
// record names no area shows its place on the world map; observers see the map's own picture,
// zoomed to 2.5, with every agent. Hero flags come with heroes or henchmen, outside outposts.
TEST_F(GmMapWindowTest, TheWindowPlacesTheCurrentMapAndStacksItsLayers) {
    const ConstWorld* world = ConstWorldGet(VIEW_TEST_WORLD);
    const GmMapArea worldRect = {world->originX, world->originY, world->width, world->height};
    const GmMapArea place = {77, 66, 77, 66};
    const GmMapArea own = {0, 0, 100, 80};
    const struct {
        uint32_t kind, observer, heroes;
        bool noArea;
        uint32_t layers;
        GmMapArea area, bounds;
        float zoom;
    } cases[] = {
        {MISSION_MAP_GAME, 0, 0, false, 2, WINDOW_TEST_AREA, worldRect, 1.0f},
        {MISSION_MAP_GAME, 0, 2, false, 3, WINDOW_TEST_AREA, worldRect, 1.0f},
        {MISSION_MAP_OUTPOST, 0, 2, false, 2, WINDOW_TEST_AREA, worldRect, 1.0f},
        {MISSION_MAP_GAME, 0, 0, true, 2, place, place, 1.0f},
        {MISSION_MAP_GAME, 1, 0, false, 3, own, own, 2.5f},
    };
    for (const auto& c : cases) {
        GmContextGet()->worldMapZoom = 1.0f;
        if (c.noArea) {
            ConstMissionClientData& here = m_records[WINDOW_TEST_MAP];
            here = {};
            here.world = VIEW_TEST_WORLD;
            here.x = place.x0;
            here.y = place.y0;
        }
        EnterMap(c.kind, c.observer, c.heroes);
        OpenWindow(WINDOW_W, WINDOW_H);
        const GmMapViewport* v = m_window->viewport;
        EXPECT_EQ(m_window->layers.Count(), c.layers) << c.kind << c.observer << c.heroes;
        EXPECT_EQ(v->area.x0, c.area.x0);
        EXPECT_EQ(v->area.y1, c.area.y1);
        EXPECT_EQ(v->bounds.x0, c.bounds.x0);
        EXPECT_EQ(v->bounds.x1, c.bounds.x1);
        EXPECT_EQ(v->bounds.y1, c.bounds.y1);
        EXPECT_FLOAT_EQ(v->Zoom(), c.zoom);
        EXPECT_TRUE(v->IsFreeWindow());
        for (int frame = 0; frame < 3; ++frame)
            Render(0.1f);
        FrameDestroy(m_frame);
        m_frame = 0;
        CharCliContextReset();
        SetRecordArea();
    }
}

// The centre is kept where the view stays inside the bounds; on an axis the view is wider than
// the bounds it stays in their middle.
TEST_F(GmMapWindowTest, TheCentreKeepsTheViewInsideTheBounds) {
    EnterMap(MISSION_MAP_GAME, 0);
    OpenWindow(WINDOW_W, WINDOW_H);
    GmMapViewport* v = m_window->viewport;
    v->width = 400;
    v->height = 300;
    v->bounds = {0, 0, 1000, 200};
    const struct {
        float zoom;
        Vec2 point, expected;
    } cases[] = {
        {1, {100, 50}, {200, 100}}, {1, {900, 90}, {800, 100}},  {1, {500, 0}, {500, 100}},
        {2, {50, 20}, {100, 75}},   {2, {990, 150}, {900, 125}}, {3.5f, {-50, 300}, {57.142857f, 157.142857f}},
    };
    for (const auto& c : cases) {
        GmContextGet()->worldMapZoom = c.zoom;
        ExpectNear(GmMapViewportClampCentre(v, c.point), c.expected, "clamp");
    }
    // The inset draws at zoom 1 whatever the context holds.
    GmContextGet()->worldMapZoom = 3;
    GmMapViewport* inset = GmMapViewportCreate(m_frame, true);
    EXPECT_FLOAT_EQ(inset->Zoom(), 1.0f);
    EXPECT_FALSE(inset->IsFreeWindow());
    inset->width = 10;
    inset->height = 10;
    inset->SetCentre(Vec2{0, 0}, false);
    ExpectNear(GmMapViewportTarget(inset), Vec2{370, 360}, "inset centre");
    MemDeleteObject(inset);
}

// The view glides to the followed point and stays on it as it moves; the character walking while
// a button is held does not pull the view away, and after the release the view follows again once
// a second has passed since the point last moved.
TEST_F(GmMapWindowFollowTest, TheViewFollowsTheCharacterExceptDuringADrag) {
    OpenFollowing(Vec2{4800, 3840});
    const Vec2 start = MapOf(Vec2{4800, 3840});
    ExpectNear(Centre(), start, "snapped at the start");
    MoveTo(Vec2{4800 + 960, 3840});
    Render(0.1f);
    ExpectNear(Target(), Vec2{start.x + 10, start.y}, "aimed at the new point");
    EXPECT_LT(Centre().x, start.x + 10);
    for (int frame = 0; frame < 200; ++frame)
        Render(0.1f);
    ExpectNear(Centre(), Vec2{start.x + 10, start.y}, "arrived");

    // A press where no layer takes it starts a drag; moving the button pans by the mouse's travel.
    Mouse(FRAME_MSG_MOUSE_DOWN, Vec2{0.9f, 0.9f});
    ASSERT_TRUE(m_window->dragging);
    const Vec2 before = Centre();
    Mouse(FRAME_MSG_MOUSE_MOVE, Vec2{0.65f, 0.9f});
    ExpectNear(Centre(), Vec2{before.x + 0.25f * WINDOW_W / 2, before.y}, "panned");
    const Vec2 panned = Target();
    MoveTo(Vec2{4800, 3840 - 960});
    Render(0.1f);
    ExpectNear(Target(), panned, "held while dragging");
    EXPECT_FLOAT_EQ(m_window->followPause, 1.0f);
    Mouse(FRAME_MSG_MOUSE_UP, Vec2{0.25f, 0.5f}, 0);
    EXPECT_FALSE(m_window->dragging);
    MoveTo(Vec2{4800, 3840});
    Render(0.5f);
    ExpectNear(Target(), panned, "paused after the drag");
    MoveTo(Vec2{4800 + 96, 3840});
    Render(0.6f);
    ExpectNear(Target(), MapOf(Vec2{4800 + 96, 3840}), "following again");
}

// The wheel and the right-button drag keep the zoom within 1 to 3.5, in the game context.
TEST_F(GmMapWindowFollowTest, WheelAndRightDragZoomWithinTheRange) {
    OpenFollowing(Vec2{4800, 3840});
    const struct {
        int32_t delta;
        float zoom;
    } wheel[] = {{120, 1.5f}, {240, 2.5f}, {2400, 3.5f}, {-120, 3.0f}, {-4800, 1.0f}};
    for (const auto& c : wheel) {
        Wheel(c.delta);
        EXPECT_FLOAT_EQ(GmContextGet()->worldMapZoom, c.zoom) << c.delta;
    }
    Mouse(FRAME_MSG_MOUSE_DOWN, Vec2{0.9f, 0.9f}, 2, 0, 2);
    ASSERT_TRUE(m_window->dragging);
    const struct {
        float y, zoom;
    } drag[] = {{-0.9f, 1.0f}, {0.9f, 1.45f}, {0.9f, 1.45f}, {-1, 1.0f}};
    float y = 0.9f;
    for (const auto& c : drag) {
        Mouse(FRAME_MSG_MOUSE_MOVE, Vec2{0.9f, c.y}, 2);
        EXPECT_NEAR(GmContextGet()->worldMapZoom, c.zoom, 1e-5f) << y << " to " << c.y;
        y = c.y;
    }
    for (int i = 0; i < 12; ++i)
        Mouse(FRAME_MSG_MOUSE_MOVE, Vec2{0.5f, i % 2 ? 1.0f : -1.0f}, 2);
    EXPECT_GE(GmContextGet()->worldMapZoom, 1.0f);
    EXPECT_LE(GmContextGet()->worldMapZoom, 3.5f);
    Mouse(FRAME_MSG_MOUSE_UP, Vec2{0.5f, 0}, 0);
    Render(0.1f);
}

// A drop on the current map tells the parent the world point; one beyond the map's rectangle is
// refused, and the drop query answers the same.
TEST_F(GmMapWindowFollowTest, DropsOnTheMapReachTheParentAsWorldPoints) {
    OpenFollowing(Vec2{4800, 3840});
    const struct {
        Vec2 map;
        bool inside;
    } cases[] = {{MapOf(Vec2{4800, 3840}), true},
                 {MapOf(Vec2{100, 7600}), true},
                 {MapOf(Vec2{4800, 3840 + 7680}), false},
                 {MapOf(Vec2{-96, 100}), false}};
    for (const auto& c : cases) {
        const Vec2 point = PointOver(c.map);
        int32_t answer = -1;
        FrameMsgDropTarget query = {point.x, point.y, 0, nullptr, &answer, 0, 0};
        IFrameSend(IFrameGet(m_frame), FRAME_MSG_DROP_QUERY, &query, nullptr);
        EXPECT_EQ(answer, c.inside ? 1 : 0) << c.map.x << "," << c.map.y;
        const Vec2 world = GmMapViewportToWorld(m_window->viewport, GmMapViewportToMap(m_window->viewport, point));
        EXPECT_NEAR(world.x, (c.map.x - float(WINDOW_TEST_AREA.x0)) * 96, 0.05f);
    }
}

// A privileged player's modifier click moves the character: no drag starts, no layer sees it.
TEST_F(GmMapWindowFollowTest, APrivilegedModifierClickStartsNoDrag) {
    OpenFollowing(Vec2{4800, 3840});
    const uint32_t flags = IMissionCliGetContext()->playerFlags;
    IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_PRIVILEGED;
    Mouse(FRAME_MSG_MOUSE_DOWN, Vec2{0.5f, 0.5f}, 1, 6);
    EXPECT_FALSE(m_window->dragging);
    IMissionCliGetContext()->playerFlags = flags;
    Mouse(FRAME_MSG_MOUSE_DOWN, Vec2{0.9f, 0.9f}, 1, 6);
    EXPECT_TRUE(m_window->dragging);
}

}  // namespace
