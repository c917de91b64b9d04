// The map window's layers over what the character client receives: markers on their pages, seen
// where explored, hit by clicks and hovered for their names; hero command flags from the hero and
// map point messages.
#include <cmath>

#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/map/gmmapwindow_test.h"

namespace {

const uint32_t MARKERS_LAYER = 1;
const uint32_t FLAGS_LAYER = 1;
const uint32_t SHOWN = 0xFFFFFFFF, HIDDEN = 0x00FFFFFF;

class GmMapLayerTest : public GmMapWindowTest {
protected:
    static void SetMarker(uint32_t id, Vec2 world, uint32_t flags = 0, const wchar_t* name = nullptr) {
        CharCliMarkerSet(id, world.x, world.y, 0, 0, flags, 0, name);
    }
    // Marker `id`'s quad after the next frame: centre, half side and colour.
    bool Quad(uint32_t id, Vec2* centre, float* half, uint32_t* color) {
        return GmMapLayerMarkersTestQuad(Layer(MARKERS_LAYER), id, centre, half, color);
    }
    // Whether a press over map point `map` started a drag (no layer took it); the drag ends.
    bool PressStartsDrag(Vec2 map) {
        Mouse(FRAME_MSG_MOUSE_DOWN, PointOver(map));
        const bool dragging = m_window->dragging;
        Mouse(FRAME_MSG_MOUSE_UP, PointOver(map), 0);
        return dragging;
    }
    static void CommandHero(uint32_t agent, Vec2 world) {
        const CharCliMsgPoint point = {world.x, world.y, 0, 0};
        CommandMoveToPoint(agent, &point);
    }
};


// Sixteen markers share a page; the seventeenth opens the second. A marker removed keeps its slot,
// drawn transparent, and takes it again when it comes back.
TEST_F(GmMapLayerTest, MarkersFillPagesOfSixteenAndKeepTheirSlots) {
    EnterMap(MISSION_MAP_GAME, 0);
    OpenWindow(40, 30);
    GmMapLayer* markers = Layer(MARKERS_LAYER);
    for (uint32_t i = 0; i < 17; ++i) {
        SetMarker(100 + i, Vec2{4800 + 96.0f * float(i), 3840});
        EXPECT_EQ(GmMapLayerMarkersTestSlot(markers, 100 + i), i);
        EXPECT_EQ(GmMapLayerMarkersTestPages(markers), i < 16 ? 1u : 2u) << i;
    }
    Render(0.1f);
    Vec2 centre;
    float half;
    uint32_t color;
    ASSERT_TRUE(Quad(116, &centre, &half, &color));
    EXPECT_FLOAT_EQ(centre.x, 370 + 16);
    EXPECT_FLOAT_EQ(centre.y, -360);
    EXPECT_EQ(color, SHOWN);
    CharCliMarkerRemove(103);
    Render(0.1f);
    ASSERT_TRUE(Quad(103, &centre, &half, &color));
    EXPECT_EQ(color, HIDDEN);
    EXPECT_FLOAT_EQ(centre.x, 0);
    SetMarker(103, Vec2{4800, 3840});
    EXPECT_EQ(GmMapLayerMarkersTestSlot(markers, 103), 3u);
    EXPECT_EQ(GmMapLayerMarkersTestPages(markers), 2u);
    Render(0.1f);
    ASSERT_TRUE(Quad(103, &centre, &half, &color));
    EXPECT_EQ(color, SHOWN);
    EXPECT_FLOAT_EQ(centre.x, 370);
    // Ids the server may choose, far beyond any array, are kept as they come.
    SetMarker(0xFFFFFFF0, Vec2{4800, 3840});
    EXPECT_EQ(GmMapLayerMarkersTestSlot(markers, 0xFFFFFFF0), 17u);
    Render(0.1f);
}

// Where the map is unexplored a marker is drawn transparent and can be neither clicked nor
// hovered; one shown always (flag bit 0) or in an explored cell can. A moved marker is drawn at
// its new place, and a new zoom keeps icons 32 pixels wide.
TEST_F(GmMapLayerTest, OnlyShownMarkersAreDrawnClickedAndHovered) {
    EnterMap(MISSION_MAP_GAME, 0);
    // Map (370, 360) lies in explored cell (11, 11); (330, 390) and (340.8, 347.9) in unexplored
    // cells.
    ExploreCells(32, 16, {{11, 11}});
    SetMarker(1, Vec2{4800, 3840}, 0, L"Alpha");
    SetMarker(2, Vec2{960, 960}, 0, L"Beta");
    SetMarker(3, Vec2{2000, 5000}, 1);
    OpenWindow(40, 30);
    Render(0.1f);
    const struct {
        uint32_t id;
        Vec2 map;
        uint32_t color;
    } cases[] = {{1, MapOf(Vec2{4800, 3840}), SHOWN}, {2, MapOf(Vec2{960, 960}), HIDDEN}, {3, MapOf(Vec2{2000, 5000}), SHOWN}};
    for (const auto& c : cases) {
        Vec2 centre;
        float half;
        uint32_t color;
        ASSERT_TRUE(Quad(c.id, &centre, &half, &color));
        EXPECT_EQ(color, c.color) << c.id;
        EXPECT_FLOAT_EQ(half, 16);
        EXPECT_NEAR(centre.x, c.map.x, 1e-3f);
        EXPECT_NEAR(centre.y, -c.map.y, 1e-3f);
        // A press 12 pixels off the marker still reaches it.
        EXPECT_EQ(PressStartsDrag(Vec2{c.map.x + 12, c.map.y}), c.color == HIDDEN) << c.id;
    }
    Mouse(FRAME_MSG_MOUSE_MOVE, PointOver(MapOf(Vec2{4800, 3840})), 0);
    EXPECT_TRUE(FrameHasTooltip(m_frame));
    Mouse(FRAME_MSG_MOUSE_MOVE, PointOver(MapOf(Vec2{960, 960})), 0);
    EXPECT_FALSE(FrameHasTooltip(m_frame));

    SetMarker(1, Vec2{4800 + 960, 3840}, 0, L"Alpha");
    Render(0.1f);
    Vec2 centre;
    float half;
    uint32_t color;
    ASSERT_TRUE(Quad(1, &centre, &half, &color));
    EXPECT_NEAR(centre.x, 380, 1e-3f);
    Wheel(240);
    Render(0.1f);
    ASSERT_TRUE(Quad(1, &centre, &half, &color));
    EXPECT_FLOAT_EQ(half, 8);
    EXPECT_NEAR(centre.x, 380, 1e-3f);
    // At zoom 2 a press reaches 6.5 map units.
    EXPECT_FALSE(PressStartsDrag(Vec2{380 + 6, 360}));
    EXPECT_TRUE(PressStartsDrag(Vec2{380 + 7, 360}));
}

// Hero flags follow the client's hero records and map point: the all-heroes flag and the first
// three heroes'; a fourth hero's move, or a hero gone, changes none; a point of +inf removes a
// flag; near a shown marker a flag takes its second look.
TEST_F(GmMapLayerTest, HeroFlagsFollowTheHeroMovesAndTheMapPoint) {
    EnterMap(MISSION_MAP_GAME, 0, 4);
    CommandHero(WINDOW_TEST_HERO_AGENT + 3, Vec2{100, 200});
    OpenWindow(40, 30);
    GmMapLayer* flags = Layer(FLAGS_LAYER);
    uint32_t row = 0;
    const Vec2 third = GmMapLayerHeroFlagsTestPoint(flags, 3, &row);
    EXPECT_FLOAT_EQ(third.x, 100);
    EXPECT_FLOAT_EQ(third.y, 200);
    EXPECT_TRUE(std::isinf(GmMapLayerHeroFlagsTestPoint(flags, 0, &row).x));

    SetMarker(9, Vec2{3000, 3000}, 1);
    const struct {
        uint32_t agent;  // 0: the map point of all heroes
        Vec2 point;
        uint32_t flag, row;
    } cases[] = {
        {WINDOW_TEST_HERO_AGENT + 1, {3000 + 383, 3000}, 1, 1},
        {WINDOW_TEST_HERO_AGENT + 1, {3000 + 384, 3000}, 1, 0},
        {WINDOW_TEST_HERO_AGENT + 2, {500, 600}, 2, 0},
        {0, {3000, 3100}, 0, 1},
        {0, {7000, 100}, 0, 0},
    };
    for (const auto& c : cases) {
        if (c.agent)
            CommandHero(c.agent, c.point);
        else
            CharCliSetServerPoint(c.point.x, c.point.y, 0);
        const Vec2 got = GmMapLayerHeroFlagsTestPoint(flags, c.flag, &row);
        EXPECT_FLOAT_EQ(got.x, c.point.x) << c.flag;
        EXPECT_EQ(row, c.row) << c.point.x;
        Render(0.1f);
    }
    // The fourth hero has no flag here, and an agent that is no hero places none.
    CommandHero(WINDOW_TEST_HERO_AGENT + 4, Vec2{1, 1});
    CommandHero(999, Vec2{1, 1});
    for (uint32_t flag = 0; flag < 4; ++flag)
        EXPECT_NE(GmMapLayerHeroFlagsTestPoint(flags, flag, &row).x, 1.0f) << flag;
    CommandHero(WINDOW_TEST_HERO_AGENT + 2, Vec2{INFINITY, INFINITY});
    EXPECT_TRUE(std::isinf(GmMapLayerHeroFlagsTestPoint(flags, 2, &row).x));
    Wheel(600);
    Render(0.1f);
}

}  // namespace
