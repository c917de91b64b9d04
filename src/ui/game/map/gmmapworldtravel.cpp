// The world map frame's ways out of gmmapworldint.h: its children's notifications, the travel
// dialog opened from a tag, the travel requests to the interface shell, the current challenge's
// pointers and the mission-map inset beside a map that lies outside the world's picture.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "ui/game/map/gmmapctllocationtag.h"
#include "ui/game/map/gmmapinfo.h"
#include "ui/game/map/gmmapwindow.h"
#include "ui/game/map/gmmapworld.h"
#include "ui/game/map/gmmapworldint.h"
#include "ui/uiapi.h"
#include "ui/uictldlg.h"
#include "ui/uitravel.h"

namespace {

// Turns what the player does on the world map's children into travel requests, dialogs and the
// inset. Notifications enter through one dispatcher, and the three ways to choose a destination (a
// tag, the travel dialog, the mission dialog) end in the same request function, which broadcasts
// the travel and starts the closing timer. Challenge pointers are converted to map units and
// handed to the view. The inset's state is its child frame plus a preference flag, and the
// player's arrow is hidden when the inset opens and shown again when it closes.
const uint32_t MAP_FLAG_REPLACED = 0x8000000;
const int32_t TRAVEL_DIALOG_DEPTH = 3;
// The travel dialog and the inset stand this far (frame pixels, map units) beside their place.
const float BESIDE = 28;
const float CLOSE_AFTER_TRAVEL_SECONDS = 0.5f;

const uint32_t INSET_STYLE = 0x300 | GM_MAP_WINDOW_STYLE_INSET;
const uint32_t INSET_DIALOG_FLAGS = UI_CTL_DLG_CLOSE | UI_CTL_DLG_NO_CLOSE_KEY | UI_CTL_DLG_NO_MOVE_NOTE;
const int32_t INSET_DEPTH = 1;

// The notification of the mission dialog a part of the interface may place as child 3, and its
// message answering the chosen destination.
const uint32_t MISSION_DIALOG_NOTIFY_CHOSEN = 11;
const uint32_t MISSION_DIALOG_MSG_DESTINATION = 80;
// The mission dialog fills this record through an untyped pointer, so the order and types of the
// fields have to match what it writes.
struct MissionDialogChoice {
    uint32_t mission;
    int32_t territory;
    int32_t language;
    uint32_t district;
};

// Infinity stands for "no pointer" in the calls to the view; (0, 0) could not, being a real map
// point.
const Vec2 NO_POINT = {INFINITY, INFINITY};

// The map a travel to `mission` goes to: its successor when the successor replaced it.
uint32_t TravelTarget(uint32_t mission) {
    // Only one step is taken: the successor's own replaced flag is not looked at. A replaced map
    // must name a successor below MISSIONS, which the assertion checks.
    const ConstMissionClientData& record = *ConstMissionGetClientData(mission);
    if (!(record.flags & MAP_FLAG_REPLACED))
        return mission;
    ASSERT_MSG(record.successor < MISSIONS, "MISSIONS != testMissionData.successor");
    return record.successor;
}

void ShowMarker(const GmMapWorld* world) {
    if (const uint32_t marker = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_MARKER))
        FrameShow(marker, true);
}

// Both ways of closing end here, the inset's own close notification and the toggle, so the arrow
// returns and the preference is cleared in either case.
void InsetClosed(GmMapWorld* world) {
    ShowMarker(world);
    PrefSetFlag(GM_MAP_WORLD_PREF_INSET, 0);
}

void TravelAtOnce(GmMapWorld* world, uint32_t mission) {
    // The travel flags are tested for the map whose tag was used, before a replaced map is
    // exchanged for its successor. The district preferences below are then looked up for the map
    // actually travelled to.
    if (!(GmMapGetMissionTravelFlags(mission) & GM_MAP_TRAVEL))
        return;
    mission = TravelTarget(mission);
    int32_t territory = 0;
    uint32_t language = 0;
    UiGetMissionDistrictPrefs(mission, &territory, &language);
    GmMapWorldRequestTravel(world, mission, territory, int32_t(language), 0);
}

void TravelFromDialog(GmMapWorld* world, uint32_t dialog) {
    GmMapTravelDestination destination = {};
    // A dialog that does not answer, or answers with an id out of range, causes no request and
    // stays open.
    if (!FrameSendMessage(dialog, GM_MAP_INFO_MSG_GET_DESTINATION, nullptr, &destination) ||
        destination.mission >= MISSIONS) {
        LogMsg(2, "GmMapWorld: the travel dialog names no map; no travel");
        return;
    }
    GmMapWorldRequestTravel(world, TravelTarget(destination.mission), int32_t(destination.territory),
                            int32_t(destination.language), uint32_t(destination.district));
    if (FrameIsValid(world->frameId))
        FrameDestroy(dialog);
}

void TravelFromMissionDialog(GmMapWorld* world, uint32_t dialog) {
    // The id starts as MISSIONS, so a dialog that leaves the record unfilled is caught by the
    // assertion. Unlike the other two ways to travel, this one passes the chosen map on without
    // exchanging it for a successor.
    MissionDialogChoice choice = {MISSIONS, 0, 0, 0};
    FrameSendMessage(dialog, MISSION_DIALOG_MSG_DESTINATION, nullptr, &choice);
    ASSERT_MSG(choice.mission < MISSIONS, "MISSIONS != dialogMission.mission");
    GmMapWorldRequestTravel(world, choice.mission, choice.territory, choice.language, choice.district);
}

// Gives (0, 0) when there is no current map, so the inset's placing needs no case of its own for
// that.
Vec2 CurrentLocation() {
    const uint32_t mapId = MissionCliGetMapId();
    if (mapId >= MISSIONS)
        return {0, 0};
    const ConstMissionClientData& record = *ConstMissionGetClientData(mapId);
    return {float(record.x), float(record.y)};
}

}  // namespace

void GmMapWorldOnChildNotify(GmMapWorld* world, FrameNotifyRecord* notify) {
    const uint32_t code = notify->childCode;
    // Tag codes form a range rather than single values, so they are handled before the switch:
    // code 108 is the tag of map 100. Notifications of a tag other than open and travel are
    // dropped.
    if (code >= GM_MAP_WORLD_CHILD_TAG_FIRST && code < GM_MAP_WORLD_CHILD_TAG_FIRST + MISSIONS) {
        const uint32_t mission = code - GM_MAP_WORLD_CHILD_TAG_FIRST;
        if (notify->notifyId == GM_MAP_LOCATION_NOTIFY_OPEN)
            GmMapWorldOpenTravelDialog(world, mission);
        else if (notify->notifyId == GM_MAP_LOCATION_NOTIFY_TRAVEL)
            TravelAtOnce(world, mission);
        return;
    }
    switch (code) {
    case GM_MAP_WORLD_CHILD_TRAVEL:
        if (notify->notifyId == GM_MAP_INFO_NOTIFY_TRAVEL)
            TravelFromDialog(world, notify->childId);
        break;
    case GM_MAP_WORLD_CHILD_MISSION_DIALOG:
        if (notify->notifyId == MISSION_DIALOG_NOTIFY_CHOSEN)
            TravelFromMissionDialog(world, notify->childId);
        break;
    case GM_MAP_WORLD_CHILD_INSET_BUTTON:
        if (notify->notifyId == FRAME_NOTIFY_EX)
            GmMapWorldToggleInset(world);
        break;
    case GM_MAP_WORLD_CHILD_INSET:
        if (notify->notifyId == FRAME_NOTIFY_CLOSE)
            InsetClosed(world);
        break;
    case GM_MAP_WORLD_CHILD_CLOSE:
        // The map does not close itself here; it passes the wish on to its parent.
        if (notify->notifyId == FRAME_NOTIFY_EX)
            FrameNotify(world->frameId, GM_MAP_WORLD_NOTIFY_CLOSE, 0, nullptr);
        break;
    case GM_MAP_WORLD_CHILD_LEAVE_GUILD_HALL:
        if (notify->notifyId == FRAME_NOTIFY_EX)
            FrameBroadcast(UI_MSG_TRAVEL_LEAVE_INSTANCE, nullptr, 0);
        break;
    default: break;
    }
}

void GmMapWorldOpenTravelDialog(GmMapWorld* world, uint32_t mission) {
    // Places that may be seen but not travelled to keep their tag, yet open no dialog.
    if (!(GmMapGetMissionTravelFlags(mission) & GM_MAP_TRAVEL))
        return;
    // One travel dialog exists at a time. The old one goes first, so that two children never share
    // the code by which it is looked up.
    if (const uint32_t open = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_TRAVEL))
        FrameDestroy(open);
    const ConstMissionClientData& record = *ConstMissionGetClientData(mission);
    const Vec2 point = GmMapWorldMapToPixels(world, Vec2{float(record.x), float(record.y)});
    GmMapInfoCreate create = {mission, point.x, point.y};
    const uint32_t dialog =
        FrameCreate(world->frameId, 0, GM_MAP_WORLD_CHILD_TRAVEL, GmMapInfoProc, &create, nullptr);
    if (!FrameIsValid(dialog))
        return;
    FrameSetDepth(dialog, TRAVEL_DIALOG_DEPTH);
    Vec2 size;
    FrameMeasure(&size, dialog, Vec2{0, 0});
    const Vec2& frame = world->camera.viewport;
    // The dialog opens towards the middle of the frame: in a frame 1024 wide, a dialog 300 wide
    // stands at x 228 for a point at 200, and at 572 for a point at 900. The same rule is used for
    // y.
    const float x = point.x < frame.x / 2 ? point.x + BESIDE : point.x - size.x - BESIDE;
    const float y = point.y < frame.y / 2 ? point.y + BESIDE : point.y - size.y - BESIDE;
    FrameSetRect(dialog, Vec2{x, y}, size);
}

void GmMapWorldRequestTravel(GmMapWorld* world, uint32_t mission, int32_t territory, int32_t language,
                             uint32_t district) {
    // Nothing is sent for a port map and the closing timer is not started, so the world map stays
    // open.
    const ConstMissionClientData& record = *ConstMissionGetClientData(mission);
    // A map reached by ship is travelled to through a port, never directly.
    if (record.flags & GM_MAP_FLAG_PORT)
        return;
    if (record.kind == GM_MAP_TYPE_GUILD_HALL) {
        // The request carries the player's guild data instead of a map id; territory, language and
        // district are not used for a guild hall.
        FrameBroadcast(UI_MSG_TRAVEL_TO_INSTANCE, const_cast<uint8_t*>(GuildCliGetPlayerGuildData()), 0);
    } else {
        UiMsgTravelToMap request = {mission, territory, language, district};
        FrameBroadcast(UI_MSG_TRAVEL_TO_MAP, &request, 0);
    }
    if (FrameIsValid(world->frameId))
        FrameSetTimer(world->frameId, GM_MAP_WORLD_TIMER_CLOSE, CLOSE_AFTER_TRAVEL_SECONDS);
}

void GmMapWorldSetChallenge(GmMapWorld* world, uint32_t id, uint32_t mission, Vec2 location) {
    // MISSIONS itself is a valid value meaning no map, so only larger ids are logged and replaced.
    if (mission > MISSIONS) {
        LogMsg(2, "GmMapWorld: challenge %u names map %u; taken as none", id, mission);
        mission = MISSIONS;
    }
    // Coordinates that are infinite or not a number are replaced before the conversion, which
    // therefore sees finite values only.
    const Vec2 converted = std::isinf(location.x) || std::isinf(location.y) || std::isnan(location.x) ||
                                   std::isnan(location.y)
                               ? NO_POINT
                               : GmMapWorldToMap(world->area, location);
    // For the current map, or none, the challenge's point goes in as the last argument and the one
    // before it stays empty. For another map the challenge's point moves to the earlier argument,
    // and the last becomes the pointer target that leads to that map.
    if (mission == MISSIONS || mission == MissionCliGetMapId())
        GmMapViewSetPointers(&world->view, int32_t(id), NO_POINT, converted);
    else
        GmMapViewSetPointers(&world->view, int32_t(id), converted, GmMapGetMissionPointerTarget(world->area, mission));
    // Tags are refreshed without culling, so places far outside the visible rectangle get theirs
    // too.
    GmMapWorldUpdateTags(world, false);
}

MathRect GmMapWorldGetInsetRect(const GmMapWorld* world) {
    // Without a created map the rectangle stays zero and the inset has no extent.
    MapRect rect = {};
    if (MapIsCreated())
        MapGetRect(&rect);
    const float e = (rect.x1 - rect.x0) / 96, g = (rect.y1 - rect.y0) / 96;
    const Vec2 loc = CurrentLocation();
    const GmMapArea& b = world->camera.bounds;
    // The inset goes on the side with more room. With bounds from 0 to 4096 and a map 9600 across,
    // `e` is 100: a location at x 300 puts the left edge at 328, one at 3900 puts it at 3772.
    const float x0 = loc.x < (float(b.x1) - float(b.x0)) / 2 ? loc.x + BESIDE : loc.x - e - BESIDE;
    const float y0 = loc.y < (float(b.y1) - float(b.y0)) / 2 ? loc.y + BESIDE : loc.y - g - BESIDE;
    return {x0, y0, x0 + e, y0 + g};
}

void GmMapWorldOpenInset(GmMapWorld* world) {
    if (const uint32_t marker = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_MARKER))
        FrameShow(marker, false);
    const uint32_t inset = FrameCreate(world->frameId, INSET_STYLE, GM_MAP_WORLD_CHILD_INSET, GmMapWindowProc, nullptr,
                                       nullptr);
    if (!FrameIsValid(inset))
        return;
    FramePushClass(inset, UiCtlDlgProc, INSET_DIALOG_FLAGS);
    FrameSetDepth(inset, INSET_DEPTH);
    // Placing finds the inset by its child code, so it can only follow the creation.
    GmMapWorldPlaceInset(world);
    PrefSetFlag(GM_MAP_WORLD_PREF_INSET, 1);
    const MathRect rect = GmMapWorldGetInsetRect(world);
    const Vec2 centre = {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
    const MathRect visible = GmMapWorldCameraGetRect(&world->camera);
    const Vec2 current = GmMapWorldCameraCentre(&world->camera);
    // The camera moves only when the inset's middle is out of view; an inset that is partly cut
    // off but has its middle visible leaves the view alone. The aim does not snap, so just the
    // target changes here.
    const bool inside = centre.x >= visible.x1 && centre.x < visible.x2 && centre.y >= visible.y1 &&
                        centre.y < visible.y2;
    if (!inside && (centre.x != current.x || centre.y != current.y))
        GmMapWorldCameraAim(&world->camera, centre, false);
}

void GmMapWorldToggleInset(GmMapWorld* world) {
    // The child frame itself tells whether the inset is open. Its closing work is called directly
    // after the destruction and does not wait for a close notification.
    if (const uint32_t inset = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_INSET)) {
        FrameDestroy(inset);
        InsetClosed(world);
        return;
    }
    GmMapWorldOpenInset(world);
}

void GmMapWorldPlaceInset(GmMapWorld* world) {
    const uint32_t inset = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_INSET);
    if (!inset)
        return;
    // The anchor and the rectangle are both computed from the camera's present view, so this has
    // to run again whenever the camera or the frame size changes.
    Vec2 anchor = GmMapWorldMapToPixels(world, CurrentLocation());
    FrameSendMessage(inset, GM_MAP_WINDOW_MSG_ANCHOR, &anchor, nullptr);
    const MathRect rect = GmMapWorldGetInsetRect(world);
    // Map y runs down and pixel y up, so the lower left pixel corner comes from `y2`. With (0, 0)
    // to (1024, 768) visible at one unit per pixel, an inset from (328, 428) to (428, 528) gets
    // its corner at pixel (328, 240) and a size of 100 by 100.
    const Vec2 lower = GmMapWorldMapToPixels(world, Vec2{rect.x1, rect.y2});
    const Vec2 upper = GmMapWorldMapToPixels(world, Vec2{rect.x2, rect.y1});
    FrameSetRect(inset, lower, Vec2{upper.x - lower.x, upper.y - lower.y});
    FrameInvalidate(inset);
}
