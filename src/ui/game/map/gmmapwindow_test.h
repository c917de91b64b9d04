// For the map window's tests: a game map of the test world whose area lies inside the world's
// rectangle, the window opened on it in a frame of the test's size, and its messages.
#pragma once

#include <vector>

#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/frame/frcache.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "ui/game/gmcontext.h"
#include "ui/game/map/gmmapview_test.h"
#include "ui/game/map/gmmapwindow.h"
#include "ui/game/map/gmmapwindowint.h"

const uint32_t WINDOW_TEST_MAP = 300;
const uint32_t WINDOW_TEST_PLAYER = 1;
// The map's area on the world map, and its world rectangle: 100 x 80 map units.
const GmMapArea WINDOW_TEST_AREA = {320, 320, 420, 400};
const MapRect WINDOW_TEST_RECT = {0, 0, 9600, 7680};
// Hero n of the party is agent WINDOW_TEST_HERO_AGENT + n.
const uint32_t WINDOW_TEST_HERO_AGENT = 40;

class GmMapWindowTest : public GmMapViewTest {
protected:
    // An archive of its own: the chunk art the view's tests leave in theirs (some of it mutated)
    // is no part of these tests.
    const wchar_t* ArchiveName() const override { return L"mapwindow.dat"; }
    void SetUp() override {
        GmMapViewTest::SetUp();
        GmContextCreate();
        m_records.assign(MISSIONS, ConstMissionClientData{});
        SetRecordArea();
        ConstMissionTestSetClientData(m_records.data());
        MapCreate(L"(null)", nullptr, 0);
        MapGetCurrent()->params.rect = WINDOW_TEST_RECT;
    }
    void TearDown() override {
        if (m_frame)
            FrameDestroy(m_frame);
        AvSetControlledAgent(0);
        CharCliContextReset();
        MapDestroy();
        ConstMissionTestSetClientData(nullptr);
        GmContextDestroy();
        GmMapViewTest::TearDown();
    }
    // The test map's record: a game map of the test world with WINDOW_TEST_AREA as both areas.
    void SetRecordArea() {
        ConstMissionClientData& here = m_records[WINDOW_TEST_MAP];
        here = {};
        here.world = VIEW_TEST_WORLD;
        here.kind = MISSION_MAP_GAME;
        const GmMapArea& a = WINDOW_TEST_AREA;
        for (uint32_t which = 0; which < 2; ++which) {
            here.compass[which][0] = a.x0;
            here.compass[which][1] = a.y0;
            here.compass[which][2] = a.x1;
            here.compass[which][3] = a.y1;
        }
    }
    // The player in the test map of map kind `kind`, as an observer for `observer`, with `heroes`
    // heroes in the party.
    static void EnterMap(uint32_t kind, uint32_t observer, uint32_t heroes = 0) {
        MissionCliSetMapInfo(WINDOW_TEST_PLAYER, WINDOW_TEST_MAP, kind, 1, 0, observer);
        for (uint32_t hero = 1; hero <= heroes; ++hero) {
            CharCliHeroData data = {};
            data.hero = hero;
            data.level = 20;
            HeroDataAdd(&data);
            HeroActivate(hero, WINDOW_TEST_HERO_AGENT + hero, 0, 0);
        }
    }
    // The window in a frame of `width` x `height` units, laid out.
    void OpenWindow(float width, float height) {
        m_frame = FrameCreate(0, 0, 0, GmMapWindowProc, nullptr, nullptr);
        FrameSetRect(m_frame, Vec2{0, 0}, Vec2{width, height});
        IFrameLayoutPass();
        m_window = GmMapWindowTestGet(m_frame);
        ASSERT_TRUE(m_window);
    }
    // One rendered frame of `seconds`: the window's update, then its drawing.
    void Render(float seconds) {
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        FrameMsgViewportRender record = {seconds, {0, 0, 1, 1}};
        IFrameSend(IFrameGet(m_frame), FRAME_MSG_VIEWPORT_RENDER, &record, nullptr);
        GrDeviceEndFrame(nullptr);
    }
    void Mouse(uint32_t msgId, Vec2 point, uint32_t buttons = 1, uint32_t modifiers = 0, uint32_t button = 1) {
        FrameMsgMouse mouse = {button, 0, point.x, point.y, 1, buttons, modifiers};
        IFrameSend(IFrameGet(m_frame), msgId, &mouse, nullptr);
    }
    void Wheel(int32_t delta) {
        FrameMsgMouse mouse = {uint32_t(delta), 0, 0, 0, 1, 0, 0};
        IFrameSend(IFrameGet(m_frame), FRAME_MSG_WHEEL, &mouse, nullptr);
    }
    // The frame-normalised point over map point `map`.
    Vec2 PointOver(Vec2 map) const {
        const GmMapViewport* v = m_window->viewport;
        const float zoom = v->Zoom();
        const Vec2 c = GmMapViewportCentre(v);
        return {(map.x - c.x) / (v->width / zoom * 0.5f), -(map.y - c.y) / (v->height / zoom * 0.5f)};
    }
    // The map point of world point `world` in the test map.
    static Vec2 MapOf(Vec2 world) {
        return {float(WINDOW_TEST_AREA.x0) + world.x / 96, float(WINDOW_TEST_AREA.y0) + (WINDOW_TEST_RECT.y1 - world.y) / 96};
    }
    GmMapLayer* Layer(uint32_t index) const { return m_window->layers[index]; }

    std::vector<ConstMissionClientData> m_records;
    uint32_t m_frame = 0;
    GmMapWindow* m_window = nullptr;
};
