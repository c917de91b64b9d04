// The compass frame of compass.h: its record's life, its layout and per-frame update, and the
// routing of the toolkit's, the other frames' and the clients' messages to its parts.
#include "ui/game/compass/compass.h"

#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/party/partycliui.h"
#include "client/pref/pref.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "ui/game/compass/compassint.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmpanelrecord.h"

namespace {

// The player's choice to keep north up.
const uint32_t PREF_COMPASS_FIXED = 92;

// Used only while observing; for a player the centre is set without smoothing.
const float COMPASS_CENTRE_SMOOTH_TIME = 0.5f;
// A camera direction shorter than this keeps the last one.
const float COMPASS_MIN_DIRECTION_SQUARED = 0.001f;

// One sheet of equally sized images. `artDims` is the whole sheet and `imageDims` one image, so
// the count must fit the grid: 256 x 512 in cells of 64 x 64 has 32 places for 27 images, and 128
// x 64 in cells of 32 x 32 has exactly 8.
struct CompassImageArt {
    uint32_t file;
    Coord2u artDims;
    Coord2u imageDims;
    uint32_t count;
    uint32_t format;
};
const CompassImageArt COMPASS_BUTTON_ART = {256681, {256, 512}, {64, 64}, 27, 2};
const CompassImageArt COMPASS_FLAG_ART = {256682, {128, 64}, {32, 32}, 8, 17};
const uint32_t COMPASS_IMAGE_TEX_OP = 7;
const uint32_t COMPASS_IMAGE_LAYER_FLAGS = 18;

const uint32_t UI_MSG_HERO_FLAG_ALL_SET = 0x1000009F;
const uint32_t UI_MSG_CHALLENGE_LOCATION_UPDATED = 0x1000014F;
// Party changes the command buttons follow.
const uint32_t COMPASS_PARTY_MESSAGES[] = {UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HERO_ADDED,
                                           UI_MSG_PARTY_HERO_REMOVED, UI_MSG_PARTY_LEADER_CHANGED};
// The messages the frame must ask for by name. A new case in CompassClientMessage needs its
// message here or in the party list as well.
const uint32_t COMPASS_SUBSCRIPTIONS[] = {
    FRAME_MSG_RENDER,          UI_MSG_MINIMAP_DRAW,         UI_MSG_MINIMAP_PING,
    UI_MSG_PARTY_TARGET_CHANGED, UI_MSG_MAP_EXPLORED_CHANGED, UI_MSG_MARKER_CHANGED,
    UI_MSG_HERO_COMMAND_MOVE,  UI_MSG_HERO_FLAG_ALL_SET,    UI_MSG_CHALLENGE_UPDATED,
    UI_MSG_CHALLENGE_CLEARED,  UI_MSG_CHALLENGE_CURRENT_MOVED, UI_MSG_CHALLENGE_REMOVED,
    UI_MSG_CHALLENGE_CURRENT_SET, UI_MSG_CHALLENGE_LOCATION_UPDATED};

// The payloads of the hero flag messages and of the challenge messages.
struct CompassHeroMove {
    uint32_t agent;
    CharCliPoint point;
};
struct CompassChallengeNotice {
    uint32_t id;
    float x;
    float y;
};

// A challenge without a location carries positive infinity in both coordinates. One infinite
// coordinate alone does not mean this.
const float COMPASS_NO_POSITION = INFINITY;

HFrameImageList CompassCreateImages(const CompassImageArt& art) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art.file, name);
    return FrameImageListCreate(art.format, COMPASS_IMAGE_TEX_OP, COMPASS_IMAGE_LAYER_FLAGS, art.imageDims,
                                art.artDims, name, art.count);
}

// Makes only what does not depend on the size: the record, the image lists and the subscriptions.
// The parts that draw wait for the first rebuild, which knows the client rectangle.
void CompassCreate(const FrameMsgHdr* hdr) {
    Compass* compass = GmPanelRecordCreate<Compass>(hdr);
    compass->centre.smoothTime = COMPASS_CENTRE_SMOOTH_TIME;
    compass->buttonImages = CompassCreateImages(COMPASS_BUTTON_ART);
    compass->flagImages = CompassCreateImages(COMPASS_FLAG_ART);
    for (uint32_t msgId : COMPASS_SUBSCRIPTIONS)
        FrameSubscribe(hdr->frameId, msgId);
    for (uint32_t msgId : COMPASS_PARTY_MESSAGES)
        FrameSubscribe(hdr->frameId, msgId);
    FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0);
}

// The parts go before the image lists, since the canvas and the command buttons were handed those
// lists. The record goes last because it holds the pointers to all of them.
void CompassDestroy(const FrameMsgHdr* hdr, Compass* compass) {
    CompassCanvasDestroy(compass->canvas);
    CompassModelDestroy(compass->model);
    CompassMapDestroy(compass->map);
    CompassTargetDestroy(compass->targets);
    CompassMarkerDestroy(compass->markers);
    if (compass->aiControl)
        CompassAiControlDestroy(compass->aiControl);
    HandleCloseSafe(compass->buttonImages);
    HandleCloseSafe(compass->flagImages);
    GmPanelRecordDestroy<Compass>(hdr);
}

void CompassUpdate(Compass* compass, float seconds);

// Runs on each drawn message: it works out the layout, creates the parts or moves them to the new
// square, and lets them add content for the invalid layers. The five parts of the disc are created
// together, so elsewhere a non-null `map` stands for all of them.
void CompassRebuild(Compass* compass, const FrameMsgDraw& draw) {
    compass->size = {draw.client.x2 - draw.client.x1, draw.client.y2 - draw.client.y1};
    compass->layout = CompassLayoutFor(compass->size);
    const MathRect& square = compass->layout.square;
    // The command buttons have a life of their own: they are created at the first rebuild that
    // finds command 0 available and then kept until the frame is destroyed. The party messages
    // cause such a rebuild, so the buttons can appear when a hero joins.
    if (compass->aiControl)
        CompassAiControlSetLayout(compass->aiControl, compass->layout);
    else if (CompassCommandAvailable(0))
        compass->aiControl = CompassAiControlCreate(compass->layout, compass->buttonImages);
    if (compass->map) {
        CompassMarkerSetRect(compass->markers, square);
        CompassModelSetRect(compass->model, square);
        CompassMapSetRect(compass->map, square);
        CompassTargetSetRect(compass->targets, square);
        CompassCanvasSetRect(compass->canvas, square);
    } else {
        compass->markers = CompassMarkerCreate(square);
        compass->model = CompassModelCreate(square);
        compass->map = CompassMapCreate(square);
        compass->targets = CompassTargetCreate(compass->frameId, square);
        compass->canvas = CompassCanvasCreate(compass->frameId, square, compass->flagImages);
    }
    const CompassContent content = {compass->frameId, draw.invalidLayers};
    if (compass->aiControl)
        CompassAiControlDraw(compass->aiControl, content);
    CompassMarkerAddContent(compass->markers, content);
    CompassCanvasAddContent(compass->canvas, content);
    CompassModelAddContent(compass->model, content);
    CompassMapAddContent(compass->map, content);
    CompassTargetAddContent(compass->targets, content);
    // Places the content just added by the current centre and orientation. Zero seconds means that
    // a redraw does not advance an observer's glide.
    CompassUpdate(compass, 0);
}

// The controlled agent's rendered position, else the observed marker's, else the last target.
Vec2 CompassFollowedPoint(const Compass* compass) {
    AgentId agent = AvGetControlledAgent();
    if (agent && AvValidate(agent)) {
        Vec3 position;
        AvAgentGetPosition(&position, agent);
        return {position.x, position.y};
    }
    CharCliMarkerData marker;
    if (uint32_t markerId = AvGetFocusMarker(); markerId && CharCliMarkerGetData(markerId, &marker))
        return {marker.x, marker.y};
    // With neither an agent nor a marker to follow, the last target is returned, so the centre has
    // no new place to go to.
    return {compass->centre.target[0], compass->centre.target[1]};
}

// Observers glide after what they follow; players see their own agent at the centre at once.
Vec2 CompassMoveCentre(Compass* compass, float seconds) {
    MathSmoothCd2Record& centre = compass->centre;
    Vec2 target = CompassFollowedPoint(compass);
    centre.target[0] = target.x;
    centre.target[1] = target.y;
    // In the player's case the value is written along with the target, so the record holds the
    // present position if observing begins later.
    if (MissionCliIsObserver()) {
        MathSmoothCd2(&centre, seconds);
    } else {
        centre.value[0] = target.x;
        centre.value[1] = target.y;
    }
    return {centre.value[0], centre.value[1]};
}

// Flattens the camera's view direction onto the ground plane and scales it to length 1. A view of
// (0.3, 0.4) has a squared length of 0.25, so the scale is about 2 and the direction about (0.6,
// 0.8). A view nearly straight down, such as (0.02, 0.02), gives 0.0008 and leaves the old
// direction standing.
void CompassTurn(Compass* compass) {
    Vec3 view;
    GmCamGetViewDirection(&view, 0);
    float squared = view.x * view.x + view.y * view.y;
    // Written as a negated comparison so that a NaN length also returns here; `squared <= limit`
    // would let it through.
    if (!(squared > COMPASS_MIN_DIRECTION_SQUARED))
        return;
    float scale = MathRsqrtFast(squared);
    compass->direction = {view.x * scale, view.y * scale};
}

void CompassUpdate(Compass* compass, float seconds) {
    // The flag drag is asked for through `dragPending` and begun here, at the next update. It
    // comes before the check of `map` because it needs none of the parts.
    if (compass->dragPending) {
        FrameDragDropBegin(compass->frameId, 0, FRAME_DRAG_DROP_ON_PRESS, 0, nullptr, 0);
        FrameInvalidate(compass->frameId);
        compass->dragPending = false;
    }
    if (!compass->map)
        return;
    Vec2 centre = CompassMoveCentre(compass, seconds);
    CompassTurn(compass);
    // A fixed compass has north, +y, up. The camera direction is still worked out, because the
    // targets are given both vectors.
    Vec2 orientation = PrefGetFlag(PREF_COMPASS_FIXED) ? Vec2{0, 1} : compass->direction;
    CompassCanvasUpdate(compass->canvas, centre, orientation);
    CompassModelRotate(compass->model, orientation);
    CompassMapUpdate(compass->map, centre, orientation);
    CompassTargetUpdate(compass->targets, centre, orientation, compass->direction, seconds);
    CompassMarkerUpdate(compass->markers, centre, orientation);
}

// Decides whether a point belongs to the compass, so that the corners around the round shape do
// not. The button ring is asked first, as it does not need the other parts; a marker counts even
// where the disc itself would not.
uint32_t CompassHitTest(const Compass* compass, Vec2 point) {
    if (compass->aiControl && CompassAiControlInRing(compass->aiControl, point))
        return 1;
    if (!compass->map)
        return 0;
    Vec2 position;
    if (CompassMarkerPick(compass->markers, point, &position))
        return 1;
    return CompassCanvasInDisc(compass->canvas, point);
}

// Keeps NaN and infinite coordinates away from the geometry of the parts.
bool CompassMouseUsable(const FrameMsgMouse& mouse) {
    return std::isfinite(mouse.x) && std::isfinite(mouse.y);
}

// Only button 0 acts, and only once the parts exist. A press on a command button must not reach
// the canvas, or it would begin a stroke under the button.
void CompassMouseDown(Compass* compass, const FrameMsgMouse& mouse) {
    if (!CompassMouseUsable(mouse) || mouse.button != 0 || !compass->map)
        return;
    Vec2 point = {mouse.x, mouse.y};
    // The command buttons act on the release.
    if (compass->aiControl && CompassAiControlHitTest(compass->aiControl, compass->frameId, point).button !=
                                  COMPASS_BUTTON_NONE)
        return;
    CompassCanvasMouseDown(compass->canvas, point, COMPASS_CANVAS_BEGIN_STROKE, compass->mode);
}

void CompassMouseMove(Compass* compass, const FrameMsgMouse& mouse) {
    if (!CompassMouseUsable(mouse))
        return;
    Vec2 point = {mouse.x, mouse.y};
    if (compass->aiControl)
        CompassAiControlHover(compass->aiControl, compass->frameId, point);
    if (compass->canvas)
        CompassCanvasMouseMove(compass->canvas, point);
}

void CompassMouseRelease(Compass* compass, const FrameMsgMouse& mouse) {
    if (!CompassMouseUsable(mouse))
        return;
    Vec2 point = {mouse.x, mouse.y};
    // The command buttons are served first, but the canvas is told of the release in either case,
    // so a stroke begun on the disc gets its end wherever the mouse is let go.
    CompassMouseUp(compass, point);
    if (compass->canvas)
        CompassCanvasMouseUp(compass->canvas, point);
}

// A challenge message shows its location, or clears the quest marker when it has none; only the
// current challenge, when there is one, is shown.
void CompassChallengeChanged(Compass* compass, const CompassChallengeNotice& notice) {
    uint32_t current = 0;
    // With challenge 7 current, a notice for 9 is dropped; with no current challenge, a notice for
    // any id goes on.
    if (CharCliChallengeGetCurrent(&current, nullptr, nullptr) && current != notice.id)
        return;
    // Must come before the finite check, which would also catch this pair and leave the old quest
    // marker on show.
    if (notice.x == COMPASS_NO_POSITION && notice.y == COMPASS_NO_POSITION) {
        CompassTargetClearQuest(compass->targets);
        return;
    }
    // NaN, negative infinity or a single infinite coordinate is no place to draw. The notice is
    // logged and the quest marker stays as it was.
    if (!std::isfinite(notice.x) || !std::isfinite(notice.y)) {
        LogMsg(2, "Compass: challenge %u names no point as its location, ignored", notice.id);
        return;
    }
    CompassTargetSetQuest(compass->targets, notice.id, Vec2{notice.x, notice.y}, true);
}

// Agent 0 stands for the flag of all heroes. The canvas is also told whether some marker lies near
// the point.
void CompassSetFlag(Compass* compass, uint32_t agent, const CharCliPoint& point) {
    bool nearMarker = CompassMarkerNearest(compass->markers, Vec2{point.x, point.y}) != 0;
    CompassCanvasSetFlag(compass->canvas, agent, point, nearMarker);
}

// The clients' messages: they change what the parts show, which exist from the first rebuild on.
void CompassClientMessage(Compass* compass, uint32_t msgId, const void* data, uint32_t value) {
    // Handled before the check of `map`: a party change only asks for a redraw, and the rebuild
    // does the rest.
    for (uint32_t party : COMPASS_PARTY_MESSAGES) {
        if (msgId == party) {
            FrameInvalidate(compass->frameId);
            return;
        }
    }
    // Before the first rebuild there is no part to take these messages, so they are dropped and
    // not kept for later.
    if (!compass->map)
        return;
    switch (msgId) {
    case UI_MSG_MINIMAP_DRAW:
        CompassCanvasAddRemoteStroke(compass->canvas, *static_cast<const CompassRemoteStroke*>(data));
        break;
    case UI_MSG_MINIMAP_PING:
        CompassCanvasPingAt(compass->canvas, *static_cast<const CompassRemotePing*>(data));
        break;
    case UI_MSG_HERO_COMMAND_MOVE: {
        const auto* move = static_cast<const CompassHeroMove*>(data);
        CompassSetFlag(compass, move->agent, move->point);
        break;
    }
    case UI_MSG_HERO_FLAG_ALL_SET: CompassSetFlag(compass, 0, *static_cast<const CharCliPoint*>(data)); break;
    case UI_MSG_MAP_EXPLORED_CHANGED: CompassMarkerRefresh(compass->markers); break;
    // Here `value` is the message's last parameter taken as a number and not as a pointer; the
    // removed challenge below uses it the same way.
    case UI_MSG_MARKER_CHANGED: CompassMarkerChanged(compass->markers, value); break;
    case UI_MSG_PARTY_TARGET_CHANGED:
        // The second word is the agent to ping; zero means that there is none.
        if (uint32_t agent = static_cast<const uint32_t*>(data)[1])
            CompassCanvasPingAgent(compass->canvas, agent);
        break;
    case UI_MSG_CHALLENGE_UPDATED:
    case UI_MSG_CHALLENGE_CURRENT_MOVED:
    case UI_MSG_CHALLENGE_CURRENT_SET:
    case UI_MSG_CHALLENGE_LOCATION_UPDATED:
        CompassChallengeChanged(compass, *static_cast<const CompassChallengeNotice*>(data));
        break;
    case UI_MSG_CHALLENGE_CLEARED: CompassTargetClearQuest(compass->targets); break;
    case UI_MSG_CHALLENGE_REMOVED:
        // The removal of a challenge other than the one shown leaves the marker alone.
        if (CompassTargetGetQuest(compass->targets) == value)
            CompassTargetClearQuest(compass->targets);
        break;
    default: break;
    }
}

// The messages other frames send (70 to 77).
uint32_t CompassOwnMessage(Compass* compass, uint32_t msgId, void* data) {
    switch (msgId) {
    case COMPASS_MSG_PLACE_AT_SCREEN: {
        if (compass->mode == COMPASS_COMMAND_NONE)
            return 0;
        // Without a point or a canvas no flag is placed, but the command still ends and the answer
        // is still 1.
        if (data && compass->canvas)
            CompassCanvasPlaceFlagAtScreen(compass->canvas, *static_cast<const Vec2*>(data), compass->mode);
        compass->mode = COMPASS_COMMAND_NONE;
        // Redraws the compass now that no command is selected.
        FrameInvalidate(compass->frameId);
        return 1;
    }
    case COMPASS_MSG_PLACE_AT_WORLD:
        if (compass->mode == COMPASS_COMMAND_NONE)
            return 0;
        if (data && compass->canvas)
            CompassCanvasPlaceFlagAtWorld(compass->canvas, *static_cast<const Vec2*>(data), compass->mode);
        compass->mode = COMPASS_COMMAND_NONE;
        FrameInvalidate(compass->frameId);
        // Answers 0 even when a flag was placed, unlike the screen variant.
        return 0;
    case COMPASS_MSG_COMMAND_SELECTED: return compass->mode != COMPASS_COMMAND_NONE;
    case COMPASS_MSG_SHOW_POLYLINE:
        if (data && compass->canvas) {
            const auto* line = static_cast<const CompassPolyline*>(data);
            CompassCanvasDraw(compass->canvas, line->count, line->points);
        }
        return 0;
    // The key travels in the pointer itself, so `data` must not be read through here; key 0
    // arrives as null and is valid.
    case COMPASS_MSG_COMMAND_KEY: CompassCommandKey(compass, uint32_t(reinterpret_cast<uintptr_t>(data))); return 0;
    case COMPASS_MSG_CLEAR_FLAGS:
        if (compass->canvas)
            CompassCanvasClearFlags(compass->canvas, COMPASS_EVERY_FLAG);
        CompassCancelCommand(compass);
        return 0;
    case COMPASS_MSG_GET_COMMAND: return compass->mode;
    case COMPASS_MSG_FLAG_PLACED: return CompassIsFlagPlaced(uint32_t(reinterpret_cast<uintptr_t>(data)));
    default: return 0;
    }
}

// Unpacks each toolkit message for its handler. Answers go back through the result pointers inside
// the payloads, so the return value is 0 for every message.
uint32_t CompassToolkitMessage(const FrameMsgHdr* hdr, Compass* compass, void* data) {
    switch (hdr->msgId) {
    // The record is gone after this call, so nothing that follows may use `compass`.
    case FRAME_MSG_DESTROY: CompassDestroy(hdr, compass); break;
    case FRAME_MSG_DRAWN: CompassRebuild(compass, *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_HIT_CLIENT: {
        auto* hit = static_cast<FrameMsgHitTest*>(data);
        *hit->result = CompassHitTest(compass, hit->point);
        break;
    }
    case FRAME_MSG_MOUSE_DOWN: CompassMouseDown(compass, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_OVER:
        // Null data tells that the mouse has left, which ends the hover of the command buttons.
        if (!data && compass->aiControl)
            CompassAiControlLeave(compass->aiControl, compass->frameId);
        break;
    case FRAME_MSG_DRAG_END: CompassDragEnded(compass, *static_cast<const FrameMsgDragSource*>(data)); break;
    case FRAME_MSG_DRAG_QUERY: CompassDragCursor(compass, *static_cast<const FrameMsgDragSource*>(data)); break;
    case FRAME_MSG_DROP: CompassDrop(compass, *static_cast<const FrameMsgDropTarget*>(data)); break;
    case FRAME_MSG_DROP_TARGET:
        // Null data tells that the drag is no longer over the compass.
        if (!data)
            CompassClearTooltip(compass);
        break;
    case FRAME_MSG_DROP_QUERY: CompassDragOver(compass, *static_cast<const FrameMsgDropTarget*>(data)); break;
    case FRAME_MSG_MOUSE_MOVE: CompassMouseMove(compass, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_UP: CompassMouseRelease(compass, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        *measure->result = CompassMeasure(Vec2{measure->availWidth, measure->availHeight});
        break;
    }
    case FRAME_MSG_TIMER:
        // Code 0 is the timer of the command keys; any other code is ignored.
        if (static_cast<const FrameMsgTimer*>(data)->code == 0)
            CompassKeyTimer(compass);
        break;
    case FRAME_MSG_RENDER: CompassUpdate(compass, *static_cast<const float*>(data)); break;
    default: break;
    }
    return 0;
}

}  // namespace

// Sorts messages by number: creation first, then the compass's own range from FRAME_MSG_EX to 77,
// then everything above it as client messages, and the rest as toolkit messages. A new message of
// its own past 77 has to move the upper bound, or it would be taken for a client message.
uint32_t CompassProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        CompassCreate(hdr);
        return 0;
    }
    // Creation is dealt with above because no record exists until then. Without a record every
    // other message is answered with 0.
    auto* compass = GmPanelRecordGet<Compass>(hdr);
    if (!compass)
        return 0;
    if (hdr->msgId >= FRAME_MSG_EX && hdr->msgId <= COMPASS_MSG_FLAG_PLACED)
        return CompassOwnMessage(compass, hdr->msgId, data);
    if (hdr->msgId > COMPASS_MSG_FLAG_PLACED) {
        // For client messages the third parameter may hold a plain number, so it is passed on as a
        // value and not read as a result pointer.
        CompassClientMessage(compass, hdr->msgId, data, uint32_t(reinterpret_cast<uintptr_t>(result)));
        return 0;
    }
    return CompassToolkitMessage(hdr, compass, data);
}
