// The compass canvas: which points are on the disc, a click that pings and a drag that draws,
// pings that end (after three seconds, with their agent, or never beyond eight), drawings received
// from the server drawn as ribbons until they fade, and server drawings and flags that do not fit
// being refused.
#include "ui/game/compass/compasscanvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/char/cli/chclimsg.h"
#include "engine/frame/frameint.h"
#include "engine/map/map.h"
#include "ui/game/compass/compass_test.h"

namespace {

const MathRect CANVAS_TEST_SQUARE = {0, 10, 100, 110};
const Vec2 CANVAS_TEST_CENTRE = {0, 0};
const Vec2 CANVAS_TEST_NORTH_UP = {0, 1};
const uint32_t CANVAS_TEST_OWNER = 9;

class CompassCanvasTest : public CompassTest {
protected:
    void SetUp() override {
        CompassTest::SetUp();
        m_frame = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_frame, Vec2{0, 0}, Vec2{100, 110});
        m_canvas = CompassCanvasCreate(m_frame, CANVAS_TEST_SQUARE, nullptr);
    }
    void TearDown() override {
        CompassCanvasDestroy(m_canvas);
        FrameDestroy(m_frame);
        CompassTest::TearDown();
    }
    // The next frame, `ms` after the last one.
    void Update(uint32_t ms = COMPASS_TEST_FRAME_MS) {
        AdvanceClock(ms);
        CompassCanvasUpdate(m_canvas, CANVAS_TEST_CENTRE, CANVAS_TEST_NORTH_UP);
    }
    void Receive(uint32_t owner, uint32_t id, std::initializer_list<CharCliKnot> cells) {
        CompassCanvasAddRemoteStroke(m_canvas, CompassRemoteStroke{owner, id, uint32_t(cells.size()), cells.begin()});
    }
    uint32_t Pings() const { return CompassCanvasTestGetPingCount(m_canvas); }
    uint32_t Vertices() const { return CompassCanvasTestGetRibbonVertices(m_canvas); }

    uint32_t m_frame = 0;
    CompassCanvas* m_canvas = nullptr;
};

TEST_F(CompassCanvasTest, TheDiscIsTheCircleOfItsRadiusInTheSquare) {
    const struct {
        Vec2 point;
        bool inside;
    } cases[] = {
        {{50, 60}, true}, {{50 + 40, 60}, true}, {{50, 60 - 40}, true}, {{50 + 41, 60}, false},
        {{50, 60 + 41}, false}, {{30 + 1, 60 - 30 - 1}, true}, {{50 - 29, 60 + 29}, false}, {{0, 10}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, CompassCanvasInDisc(m_canvas, c.point)) << c.point.x << ", " << c.point.y;
}

TEST_F(CompassCanvasTest, AClickWithoutMovingPingsAndADragDraws) {
    CompassCanvasMouseDown(m_canvas, Vec2{50, 60}, COMPASS_CANVAS_BEGIN_STROKE, COMPASS_COMMAND_NONE);
    CompassCanvasMouseUp(m_canvas, Vec2{50, 60});
    EXPECT_EQ(1u, Pings());
    Update();
    EXPECT_EQ(0u, Vertices()) << "the click's stroke is gone";
    // Points 30 ms apart: a stroke of four knots.
    Update(1000);
    CompassCanvasMouseDown(m_canvas, Vec2{40, 60}, COMPASS_CANVAS_BEGIN_STROKE, COMPASS_COMMAND_NONE);
    for (float x : {45.0f, 50.0f}) {
        AdvanceClock(30);
        CompassCanvasMouseMove(m_canvas, Vec2{x, 60});
    }
    CompassCanvasMouseUp(m_canvas, Vec2{55, 60});
    Update();
    EXPECT_EQ(2u * (4 * 4 - 3), Vertices());
    EXPECT_EQ(1u, Pings());
}

TEST_F(CompassCanvasTest, PingsEndAfterThreeSecondsOrWithTheirAgentAndNeverPassEight) {
    for (int32_t i = 0; i < 10; ++i)
        CompassCanvasPingAt(m_canvas, CompassRemotePing{i, -i, 0xFF00FF00});
    EXPECT_EQ(COMPASS_PINGS, Pings());
    Update(2900);
    EXPECT_EQ(COMPASS_PINGS, Pings());
    Update(200);
    EXPECT_EQ(0u, Pings());
    // No agent 77 is in view: its ping goes at the next frame.
    CompassCanvasPingAgent(m_canvas, 77);
    CompassCanvasPingAgent(m_canvas, 0);
    EXPECT_EQ(1u, Pings());
    Update();
    EXPECT_EQ(0u, Pings());
}

TEST_F(CompassCanvasTest, AReceivedDrawingIsARibbonUntilItFadesAndOnePointIsAPing) {
    Receive(CANVAS_TEST_OWNER, 1, {{3, 4}});
    EXPECT_EQ(1u, Pings());
    // Two knots: one segment of four steps, two vertices each.
    Receive(CANVAS_TEST_OWNER, 2, {{0, 0}, {10, 10}});
    Update();
    EXPECT_EQ(10u, Vertices());
    Receive(CANVAS_TEST_OWNER, 2, {{20, 10}});
    Update();
    EXPECT_EQ(2u * (4 * 3 - 3), Vertices());
    Update(5100);
    EXPECT_EQ(0u, Vertices());
}

TEST_F(CompassCanvasTest, ServerDrawingsBeyondWhatTheCanvasHoldsAreRefused) {
    const CharCliKnot cells[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT + 1] = {};
    CompassCanvasAddRemoteStroke(m_canvas, CompassRemoteStroke{CANVAS_TEST_OWNER, 1, 17, cells});
    CompassCanvasAddRemoteStroke(m_canvas, CompassRemoteStroke{CANVAS_TEST_OWNER, 1, 3, nullptr});
    Update();
    EXPECT_EQ(0u, Vertices());
    // More strokes than the canvas keeps, each of more points than a stroke holds.
    for (uint32_t owner = 1; owner <= COMPASS_STROKES + 4; ++owner) {
        for (uint32_t packet = 0; packet <= COMPASS_STROKE_POINTS / CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT; ++packet)
            CompassCanvasAddRemoteStroke(m_canvas, CompassRemoteStroke{owner, 7, 16, cells});
    }
    Update();
    EXPECT_EQ(COMPASS_STROKES * 2 * (4 * COMPASS_STROKE_POINTS - 3), Vertices());
}

TEST_F(CompassCanvasTest, FlagsFollowTheClientAndAFlagOfNoHeroIsIgnored) {
    CompassTestEnterMap(MISSION_MAP_GAME, 2);
    // The flags on the ground stand on the map's terrain.
    MapCreate(L"(null)", nullptr, 0);
    CompassCanvasSetFlag(m_canvas, COMPASS_TEST_HERO_AGENT + 2, CharCliPoint{100, 200, 0, 0}, false);
    EXPECT_TRUE(CompassCanvasTestHasFlag(m_canvas, 2));
    CompassCanvasSetFlag(m_canvas, 0, CharCliPoint{100, 200, 0, 0}, true);
    EXPECT_TRUE(CompassCanvasTestHasFlag(m_canvas, 0));
    CompassCanvasSetFlag(m_canvas, COMPASS_TEST_HERO_AGENT + 2, CharCliPoint{INFINITY, INFINITY, 0, 0}, false);
    EXPECT_FALSE(CompassCanvasTestHasFlag(m_canvas, 2));
    // An agent that is no hero of the party, and a point that is none.
    CompassCanvasSetFlag(m_canvas, 999, CharCliPoint{1, 2, 0, 0}, false);
    CompassCanvasSetFlag(m_canvas, COMPASS_TEST_HERO_AGENT + 1, CharCliPoint{NAN, 2, 0, 0}, false);
    EXPECT_FALSE(CompassCanvasTestHasFlag(m_canvas, 1));
    Update();
    MapDestroy();
}

}  // namespace
