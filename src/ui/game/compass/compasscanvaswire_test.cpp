// The compass canvas against the loopback game server, which reads the request by its own field
// list: a click on the disc without a controlled agent (the compass then looks east from (0, 0))
// sends a drawing of one point, the cell under the click, at the next packet; a flag placed on the
// disc for all heroes goes as the party's flag point, one for a hero of the party as that hero's.
#include <cmath>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/compass/compass_test.h"
#include "ui/game/compass/compasscanvas.h"

namespace {

const uint32_t CANVAS_WIRE_DRAW = 41;
const uint32_t CANVAS_WIRE_HERO_FLAG = 24;
const uint32_t CANVAS_WIRE_PARTY_FLAG = 25;
const uint32_t CANVAS_WIRE_ALL_HEROES = 0;
const uint32_t CANVAS_WIRE_FIRST_HERO = 1;

// Runs `act` on a canvas in a frame world of its own inside the program the run starts, with a
// game clock of its own; the program's context, whose event layer runs the connection, is current
// afterwards.
void WithCanvas(void (*act)(CompassCanvas* canvas)) {
    PropContext* program = PropContextGet();
    PropContext* world = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(world);
    TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
    IFrameUiScaleUpdate(1024, 768);
    IFrameRootCreate();
    const uint32_t frame = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    FrameSetRect(frame, Vec2{0, 0}, Vec2{100, 110});
    CompassCanvas* canvas = CompassCanvasCreate(frame, MathRect{0, 10, 100, 110}, nullptr);
    act(canvas);
    CompassCanvasDestroy(canvas);
    FrameDestroy(frame);
    IFrameRootDestroy();
    IFrameReleaseParkedIds();
    PropContextSet(program);
    PropContextDestroy(world);
}

void CanvasWireScript() {
    WithCanvas([](CompassCanvas* canvas) {
        // A fifth of the square right of the centre: 2215 units south when looking east, cell (0, -23).
        CompassCanvasMouseDown(canvas, Vec2{70, 60}, COMPASS_CANVAS_BEGIN_STROKE, COMPASS_COMMAND_NONE);
        CompassCanvasMouseUp(canvas, Vec2{70, 60});
        TimeAdvance(300);
        CompassCanvasUpdate(canvas, Vec2{0, 0}, Vec2{1, 0});
    });
}

// In a game map: the flag of all heroes at a world point goes out; the first hero's, with no hero in
// the party, and one at no usable point do not.
void FlagWireScript() {
    WithCanvas([](CompassCanvas* canvas) {
        MissionCliSetMapInfo(1, 300, MISSION_MAP_GAME, 0, 0, 0);
        CompassCanvasPlaceFlagAtWorld(canvas, Vec2{960, -480}, CANVAS_WIRE_FIRST_HERO);
        CompassCanvasPlaceFlagAtWorld(canvas, Vec2{NAN, 0}, CANVAS_WIRE_ALL_HEROES);
        CompassCanvasPlaceFlagAtWorld(canvas, Vec2{960, -480}, CANVAS_WIRE_ALL_HEROES);
    });
}

// In a game map with one hero in the party: the first hero's flag goes out for that hero's agent;
// the second hero's, whom the party lacks, does not.
void HeroFlagWireScript() {
    WithCanvas([](CompassCanvas* canvas) {
        CompassTestEnterMap(MISSION_MAP_GAME, 1);
        CompassCanvasPlaceFlagAtWorld(canvas, Vec2{-192, 288}, CANVAS_WIRE_FIRST_HERO + 1);
        CompassCanvasPlaceFlagAtWorld(canvas, Vec2{-192, 288}, CANVAS_WIRE_FIRST_HERO);
    });
}

void CanvasWireNoTables() {}

}  // namespace

TEST(CompassCanvasWireTest, AClickOnTheDiscSendsItsCellAsADrawingOfOnePoint) {
    EXPECT_EXIT(TestGameRequestsRun({CanvasWireNoTables, CanvasWireScript, CANVAS_WIRE_DRAW, CANVAS_WIRE_DRAW}),
                ::testing::ExitedWithCode(0), TestLiteralPattern("trace: 41 [7, [4293459968]]|\n"));
}

TEST(CompassCanvasWireTest, AFlagForAllHeroesGoesAsThePartysFlagPoint) {
    EXPECT_EXIT(
        TestGameRequestsRun({CanvasWireNoTables, FlagWireScript, CANVAS_WIRE_HERO_FLAG, CANVAS_WIRE_PARTY_FLAG}),
        ::testing::ExitedWithCode(0), TestLiteralPattern("trace: 25 [[960.0, -480.0], 0]|\n"));
}

TEST(CompassCanvasWireTest, AFlagForAHeroOfThePartyGoesAsThatHerosFlagPoint) {
    EXPECT_EXIT(
        TestGameRequestsRun({CanvasWireNoTables, HeroFlagWireScript, CANVAS_WIRE_HERO_FLAG, CANVAS_WIRE_PARTY_FLAG}),
        ::testing::ExitedWithCode(0),
        TestLiteralPattern("trace: 24 [" + std::to_string(COMPASS_TEST_HERO_AGENT + CANVAS_WIRE_FIRST_HERO) +
                           ", [-192.0, 288.0], 0]|\n"));
}
