// The map window for observers: every agent view as a dot of its kind, in drawing order, on the
// map's own picture; a click selects an agent without pulling the view to it.
#include <optional>
#include <vector>

#include "client/agentview/avview_test.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcache.h"
#include "engine/gr/grdevice.h"
#include "ui/game/gmcontext.h"
#include "ui/game/gmview.h"
#include "ui/game/map/gmmapwindow.h"
#include "ui/game/map/gmmapwindowint.h"

namespace {

// The kinds in drawing order as the observer's map knows them: views' kind mask and dot style.
const uint32_t OBSERVED_TEST_MASKS[] = {0xFC0008, 0x140900, 0x40001, 0x1F8D0, 0x1F808, 0x5F900, 0x801};
const uint32_t OBSERVED_LAYER = 2;

std::vector<uint32_t> s_selected;

uint32_t SelectListener(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_SELECT_AGENT) {
        const auto* words = static_cast<const uint32_t*>(data);
        s_selected = {words[0], words[1]};
    }
    return FrameDefProc(hdr, data, result);
}

class GmMapObservedTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        GmContextCreate();
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
    }
    void TearDown() override {
        if (m_frame)
            FrameDestroy(m_frame);
        GmContextDestroy();
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        MissionCliSetMapInfo(1, 300, MISSION_MAP_GAME, 1, 0, 0);
        AvTest::TearDown();
    }
    void OpenWindow() {
        MissionCliSetMapInfo(1, 300, MISSION_MAP_GAME, 1, 0, 1);
        m_frame = FrameCreate(0, 0, 0, GmMapWindowProc, nullptr, nullptr);
        FrameSetRect(m_frame, Vec2{0, 0}, Vec2{40, 30});
        IFrameLayoutPass();
        m_window = GmMapWindowTestGet(m_frame);
        ASSERT_TRUE(m_window);
    }
    void Render() {
        float seconds = 0.1f;
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        FrameMsgViewportRender record = {seconds, {0, 0, 1, 1}};
        IFrameSend(IFrameGet(m_frame), FRAME_MSG_VIEWPORT_RENDER, &record, nullptr);
        GrDeviceEndFrame(nullptr);
    }
    // The frame-normalised point over world point `world` (the map's rectangle is 0..3072).
    Vec2 PointOver(Vec2 world) const {
        const GmMapViewport* v = m_window->viewport;
        const float zoom = v->Zoom();
        const Vec2 c = GmMapViewportCentre(v), map = {world.x / 96, (3072 - world.y) / 96};
        return {(map.x - c.x) / (v->width / zoom * 0.5f), -(map.y - c.y) / (v->height / zoom * 0.5f)};
    }

    uint32_t m_frame = 0;
    GmMapWindow* m_window = nullptr;

private:
    HGrDevice m_device = nullptr;
};


// Each agent is drawn once for every kind row its view matches, the rows in their order and the
// agents of a row in the views' order, at its place on the map's picture with y negated.
TEST_F(GmMapObservedTest, ObserversSeeEveryAgentOfEveryKind) {
    const struct {
        AgentId agent;
        Vec2 world;
        uint32_t kind;
    } views[] = {{11, {20, 20}, 0x800000}, {12, {280, 20}, 0x100},    {13, {20, 280}, 0x1},
                 {14, {280, 280}, 0x10},  {15, {150, 50}, 0x40000}, {16, {50, 150}, 0x2}};
    for (const auto& v : views)
        AddView(v.agent, v.world.x, v.world.y, v.kind);
    OpenWindow();
    ASSERT_EQ(m_window->layers.Count(), 3u);
    EXPECT_FLOAT_EQ(m_window->viewport->Zoom(), 2.5f);
    EXPECT_EQ(m_window->viewport->area.x1, 32u);
    Render();
    std::vector<uint32_t> expected;
    std::vector<Vec2> places;
    for (uint32_t mask : OBSERVED_TEST_MASKS) {
        for (const auto& v : views) {
            if (v.kind & mask) {
                expected.push_back(v.agent);
                places.push_back(Vec2{v.world.x / 96, -(3072 - v.world.y) / 96});
            }
        }
    }
    const TArray<uint32_t>& agents = GmMapLayerObservedTestAgents(m_window->layers[OBSERVED_LAYER]);
    const TArray<Vec2>& positions = GmMapLayerObservedTestPositions(m_window->layers[OBSERVED_LAYER]);
    ASSERT_EQ(std::vector<uint32_t>(agents.begin(), agents.end()), expected);
    for (uint32_t i = 0; i < positions.Count(); ++i) {
        EXPECT_NEAR(positions[i].x, places[i].x, 1e-3f) << i;
        EXPECT_NEAR(positions[i].y, places[i].y, 1e-3f) << i;
    }
}

// A click on a dot asks the view to select its agent (a double click with flags 3) and keeps the
// view where it is when that agent becomes the observed one; a change the player did not click
// recentres. A click beside every dot starts a drag.
TEST_F(GmMapObservedTest, AClickedAgentIsSelectedWithoutRecentring) {
    // On the walkable square of the views' map, farther apart than a dot reaches.
    AddView(13, 20, 20, 0x1);
    AddView(14, 280, 280, 0x1);
    OpenWindow();
    Render();
    const uint32_t listener = FrameCreate(0, 0, 0, SelectListener, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_SELECT_AGENT);
    s_selected.clear();
    const Vec2 dot = PointOver(Vec2{20, 20});
    FrameMsgMouse press = {1, 0, dot.x, dot.y, 1, 1, 0};
    IFrameSend(IFrameGet(m_frame), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(s_selected, (std::vector<uint32_t>{6, 13}));
    EXPECT_FALSE(m_window->dragging);
    press.doubleClick = 1;
    IFrameSend(IFrameGet(m_frame), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(s_selected, (std::vector<uint32_t>{3, 13}));
    const Vec2 before = GmMapViewportTarget(m_window->viewport);
    AvSetControlledAgent(13);
    EXPECT_FLOAT_EQ(GmMapViewportTarget(m_window->viewport).x, before.x);
    // Agent 14 stands in the view's left half: the view stops at the map's left edge.
    AvSetControlledAgent(14);
    EXPECT_FLOAT_EQ(GmMapViewportTarget(m_window->viewport).x, 8);
    // 2.8 map units (7 pixels at zoom 2.5) beside a dot is beyond it.
    const Vec2 beside = PointOver(Vec2{280 + 96 * 2.9f, 280});
    FrameMsgMouse miss = {1, 0, beside.x, beside.y, 1, 1, 0};
    IFrameSend(IFrameGet(m_frame), FRAME_MSG_MOUSE_DOWN, &miss, nullptr);
    EXPECT_TRUE(m_window->dragging);
    Render();
    FrameDestroy(listener);
}

}  // namespace
