// For the world map frame's tests: the frame over the map window tests' game map, under a parent
// that records its notifications, with the travel requests it broadcasts heard, its time steps,
// timers, fades and drawing driven by the test.
#pragma once

#include <vector>

#include "client/pref/pref.h"
#include "client/pref/pref_test.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmclick_test.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/map/gmmapwindow_test.h"
#include "ui/game/map/gmmapworld.h"
#include "ui/game/map/gmmapworldint.h"
#include "ui/uitravel.h"

const uint32_t WORLD_TEST_CODE = 133;
const Vec2 WORLD_TEST_SIZE = {1024, 768};

// What reached the parent and the interface shell.
struct WorldTestHeard {
    std::vector<uint32_t> notes;  // child code << 16 | notification
    std::vector<UiMsgTravelToMap> travels;
    uint32_t guildHallTravels = 0;
    uint32_t leaveGuildHall = 0;
};

inline WorldTestHeard& WorldHeard() {
    static WorldTestHeard heard;
    return heard;
}

inline uint32_t WorldTestParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId >= FRAME_NOTIFY_EX)
            WorldHeard().notes.push_back(note.childCode << 16 | note.notifyId);
        break;
    }
    case UI_MSG_TRAVEL_TO_MAP: WorldHeard().travels.push_back(*static_cast<const UiMsgTravelToMap*>(data)); break;
    case UI_MSG_TRAVEL_TO_INSTANCE: ++WorldHeard().guildHallTravels; break;
    case UI_MSG_TRAVEL_LEAVE_INSTANCE: ++WorldHeard().leaveGuildHall; break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

class GmMapWorldTest : public GmMapWindowTest {
protected:
    const wchar_t* ArchiveName() const override { return L"mapworld.dat"; }
    void SetUp() override {
        GmMapWindowTest::SetUp();
        PrefTestInitializeOnce();
        GmTestLoadProgramForms();
        PrefSetFlag(GM_MAP_WORLD_PREF_INSET, 0);
        WorldHeard() = {};
        m_parent = FrameCreate(0, 0, 1, WorldTestParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, WORLD_TEST_SIZE);
        for (uint32_t msgId : {UI_MSG_TRAVEL_TO_MAP, UI_MSG_TRAVEL_TO_INSTANCE, UI_MSG_TRAVEL_LEAVE_INSTANCE})
            FrameSubscribe(m_parent, msgId);
    }
    void TearDown() override {
        if (m_parent)
            FrameDestroy(m_parent);
        PrefSetFlag(GM_MAP_WORLD_PREF_INSET, 0);
        GmMapWindowTest::TearDown();
    }
    // The frame of world `world`, laid out over the parent.
    void OpenWorld(uint32_t world) {
        m_map = FrameCreate(m_parent, GM_MAP_WORLD_STYLE, WORLD_TEST_CODE, GmMapWorldProc,
                            reinterpret_cast<void*>(uintptr_t(world)), nullptr);
        IFrameLayoutPass();
        m_world = GmMapWorldTestGet(m_map);
        ASSERT_TRUE(m_world);
    }
    // A time step of `seconds`: the frame's time message, its fades, layout and drawing.
    void Step(float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        IFrameContentPass(seconds);
        IFrameLayoutPass();
        if (FrameIsValid(m_map)) {
            FrameMsgViewportRender record = {seconds, {0, 0, 1, 1}};
            IFrameSend(IFrameGet(m_map), FRAME_MSG_VIEWPORT_RENDER, &record, nullptr);
        }
        GrDeviceEndFrame(nullptr);
    }
    void Steps(uint32_t count, float seconds) {
        for (uint32_t i = 0; i < count; ++i)
            Step(seconds);
    }
    // A mouse message at frame pixel `pixel` with button number `button` and the held buttons.
    void MouseAt(uint32_t msgId, Vec2 pixel, uint32_t button, uint32_t held) {
        FrameMsgMouse mouse = {button, 0, pixel.x / WORLD_TEST_SIZE.x * 2 - 1, pixel.y / WORLD_TEST_SIZE.y * 2 - 1, 1,
                               held, 0};
        IFrameSend(IFrameGet(m_map), msgId, &mouse, nullptr);
    }
    // A click in the middle of frame `frameId` where it shows on the screen.
    void ClickOn(uint32_t frameId) {
        const MathRect shown = IFrameGet(frameId)->rect.window;
        GmTestClickAt(Vec2{(shown.x1 + shown.x2) / 2, (shown.y1 + shown.y2) / 2});
    }
    void Key(uint32_t key, uint32_t modifiers = 0) {
        FrameMsgKey msg = {key, 0, modifiers};
        IFrameSend(IFrameGet(m_map), FRAME_MSG_KEY_DOWN, &msg, nullptr);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_map, code); }
    uint32_t Tag(uint32_t mission) const { return Child(GM_MAP_WORLD_CHILD_TAG_FIRST + mission); }
    // A place of world `world` at map point (`x`, `y`), open to the character.
    void MakePlace(uint32_t mission, uint32_t world, uint32_t x, uint32_t y, uint32_t type = 0, uint32_t flags = 0) {
        ConstMissionClientData& record = m_records[mission];
        record.world = world;
        record.kind = type;
        record.flags = flags;
        record.x = x;
        record.y = y;
        record.small[2] = 0;
        record.small[3] = 4;  // no faction fill
        record.small[6] = 1440;
        record.successor = MISSIONS;
        ConstMissionTestSetClientData(m_records.data());
        CharCliLocationSetBit(mission, 0, 0);
    }
    // From the whole world, a click on the frame's middle and the zoom's 0.4 s.
    void ZoomInOnTheMiddle() {
        const Vec2 middle = {WORLD_TEST_SIZE.x / 2, WORLD_TEST_SIZE.y / 2};
        MouseAt(FRAME_MSG_MOUSE_DOWN, middle, 0, 1);
        MouseAt(FRAME_MSG_MOUSE_UP, middle, 0, 0);
        for (uint32_t i = 0; i < 9; ++i)
            Step(0.05f);
        ASSERT_EQ(m_world->state, GM_MAP_WORLD_ZOOMED_IN);
    }
    Vec2 Centre() const { return GmMapWorldCameraCentre(&m_world->camera); }

    uint32_t m_parent = 0;
    uint32_t m_map = 0;
    GmMapWorld* m_world = nullptr;
};
