// The world map over the in-game view (gmview.h): the view's child GM_VIEW_CHILD_WORLD_MAP, its
// user word telling whether it is opening, closing or open. It fades in and out over 0.3 s; while
// it is open the heads-up panels hide and the view takes no commands, clicks or wheel.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmview.h"
#include "ui/game/gmviewint.h"
#include "ui/game/map/gmmapworld.h"

namespace {

enum WorldMapPhase : uintptr_t {
    WORLD_MAP_OPENING = 0,
    WORLD_MAP_CLOSING = 1,
    WORLD_MAP_OPEN = 2,
};

const float WORLD_MAP_FADE_SECONDS = 0.3f;

// The world the player entered to play, WORLDS when that map lies on none.
uint32_t ParticipantWorld() {
    const uint32_t mapId = MissionCliGetParticipantMapId();
    return mapId < MISSIONS ? ConstMissionGetClientData(mapId)->world : WORLDS;
}

void OpenWorldMap(uint32_t view) {
    const uint32_t world = ParticipantWorld();
    if (world >= WORLDS) {
        LogMsg(2, "GmView: the map entered lies on no world map; no world map");
        return;
    }
    const uint32_t map = FrameCreate(view, GM_MAP_WORLD_STYLE, GM_VIEW_CHILD_WORLD_MAP, GmMapWorldProc,
                                     reinterpret_cast<void*>(uintptr_t(world)), nullptr);
    if (!FrameIsValid(map))
        return;
    FrameSetOpacity(map, 0);
    FrameSetUserData(map, WORLD_MAP_OPENING);
    FrameFadeOpacity(map, 0, 1, WORLD_MAP_FADE_SECONDS, 0);
    FrameSetTimer(view, GM_VIEW_TIMER_WORLD_MAP, WORLD_MAP_FADE_SECONDS);
    FrameSendMessage(map, GM_MAP_WORLD_MSG_INTERACTIVE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
}

void CloseWorldMap(uint32_t view, uint32_t map) {
    if (FrameGetUserData(map) == WORLD_MAP_OPENING) {
        FrameKillTimer(view, GM_VIEW_TIMER_WORLD_MAP);
    } else if (FrameGetUserData(map) == WORLD_MAP_OPEN) {
        IGmViewSetFlag(GM_VIEW_WORLD_MAP_OPEN, false);
        GmViewSetHiddenRange(view, GM_VIEW_SHOW_WORLD_MAP, true);
    }
    FrameSendMessage(map, GM_MAP_WORLD_MSG_INTERACTIVE, nullptr, nullptr);
    FrameSetUserData(map, WORLD_MAP_CLOSING);
    FrameFadeOpacity(map, 1, 0, WORLD_MAP_FADE_SECONDS, FRAME_FADE_DESTROY);
}

}  // namespace

void GmViewShowWorldMap(uint32_t view, bool show) {
    const uint32_t map = FrameGetChild(view, GM_VIEW_CHILD_WORLD_MAP);
    const bool closing = map && FrameGetUserData(map) == WORLD_MAP_CLOSING;
    if (!show) {
        if (map && !closing)
            CloseWorldMap(view, map);
        return;
    }
    if (map && !closing)
        return;
    // The map fading out goes at once: the new one takes its place.
    if (map)
        FrameDestroy(map);
    OpenWorldMap(view);
}

void GmViewToggleWorldMap(uint32_t view) {
    const uint32_t map = FrameGetChild(view, GM_VIEW_CHILD_WORLD_MAP);
    const uintptr_t phase = map ? FrameGetUserData(map) : WORLD_MAP_CLOSING;
    switch (phase) {
    case WORLD_MAP_CLOSING: GmViewShowWorldMap(view, true); break;
    case WORLD_MAP_OPENING:
    case WORLD_MAP_OPEN: GmViewShowWorldMap(view, false); break;
    default: ASSERT_NO_SWITCH_CASE(phase);
    }
}

void IGmViewWorldMapOpened(uint32_t view) {
    const uint32_t map = FrameGetChild(view, GM_VIEW_CHILD_WORLD_MAP);
    ASSERT_MSG(map, "worldMapFrameId");
    FrameSetUserData(map, WORLD_MAP_OPEN);
    IGmViewSetFlag(GM_VIEW_WORLD_MAP_OPEN, true);
    GmViewSetHiddenRange(view, GM_VIEW_SHOW_WORLD_MAP, false);
}

bool IGmViewWorldMapNotify(uint32_t view, const FrameNotifyRecord& notify) {
    if (notify.childCode != GM_VIEW_CHILD_WORLD_MAP || notify.notifyId != GM_MAP_WORLD_NOTIFY_CLOSE)
        return false;
    GmViewShowWorldMap(view, false);
    return true;
}
