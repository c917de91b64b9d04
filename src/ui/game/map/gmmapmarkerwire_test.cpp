// The world map against the loopback game server, which reads the request by its own field list:
// an observer's click on a marker asks the server to follow it.
#include "base/rtl/prop.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/map/gmmapwindow_test.h"

namespace {

const uint32_t MARKER_WIRE_FOLLOW = 65;
const uint32_t MARKER_WIRE_MARKER = 7;
const Vec2 MARKER_WIRE_PLACE = {4800, 3840};

// The map window of an observer in a world of its own inside the program the run starts; the
// program's context is current again afterwards.
class MarkerWireWorld : public GmMapWindowTest {
public:
    void TestBody() override {}
    void Run() {
        PropContext* program = PropContextGet();
        PropContextSet(nullptr);
        SetUp();
        // An observer's map window shows the mission map, every marker on it.
        EnterMap(MISSION_MAP_GAME, 1);
        CharCliMarkerSet(MARKER_WIRE_MARKER, MARKER_WIRE_PLACE.x, MARKER_WIRE_PLACE.y, 0, 0, 0, 0, L"Alpha");
        OpenWindow(40, 30);
        Render(0.1f);
        const Vec2 point = PointOver(GmMapWorldToMap(m_window->viewport->area, MARKER_WIRE_PLACE));
        Mouse(FRAME_MSG_MOUSE_DOWN, point);
        Mouse(FRAME_MSG_MOUSE_UP, point, 0);
        // The last shown device window's end would end the program's run before it reads the
        // requests: the device is hidden first.
        GrDeviceSetMode(m_device, GR_MODE_HIDDEN);
        GrDeviceApplySettings(m_device);
        TearDown();
        PropContextSet(program);
    }
};

void MarkerWireNoTables() {}

void MarkerWireScript() {
    static MarkerWireWorld s_world;
    s_world.Run();
}

}  // namespace

TEST(GmMapMarkerWireTest, AnObserversClickOnAMarkerAsksToFollowIt) {
    EXPECT_EXIT(TestGameRequestsRun({MarkerWireNoTables, MarkerWireScript, MARKER_WIRE_FOLLOW, MARKER_WIRE_FOLLOW}),
                ::testing::ExitedWithCode(0), TestLiteralPattern("trace: 65 [7]|\n"));
}
