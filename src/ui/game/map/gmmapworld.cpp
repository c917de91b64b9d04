// GmMapWorldProc of gmmapworld.h: the frame's record and children, its time steps, layout, keys
// and the client messages it follows.
#include "ui/game/map/gmmapworld.h"

#include <cmath>

#include "base/os/win32/oskeys.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/guild/guildcliui.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/map/gmmapart.h"
#include "ui/game/map/gmmapclassrecord.h"
#include "ui/game/map/gmmapworldint.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"

namespace {

// Runs the world map frame: it turns frame and client messages into changes of one record that
// holds the camera, the map view and the zoom state. Creation fills the record from the world's
// constants, picks the starting scale, then makes the marker, title and buttons. After that, time
// steps move the camera and pass its rectangle on to the view, layout does the same for a new
// size, and drawing only shows what those steps left. Client messages refresh the part of the view
// they concern. The record must exist before a message can reach these handlers, and the view
// inside it is torn down first.
const uint32_t WORLD_SUBSCRIPTIONS[] = {
    FRAME_MSG_TIME,          UI_MSG_MAP_EXPLORED_CHANGED, UI_MSG_GUILD_PLAYER_GUILD,     UI_MSG_GUILD_CHANGED,
    UI_MSG_GUILD_HALL_CHANGED, UI_MSG_GUILD_TERRITORIES_READY, UI_MSG_CHALLENGE_UPDATED, UI_MSG_CHALLENGE_CURRENT_MOVED,
    UI_MSG_CHALLENGE_CURRENT_SET, UI_MSG_CHALLENGE_CLEARED,   UI_MSG_CHALLENGE_REMOVED};

const float CAMERA_SMOOTH_TIME = 0.25f;
const float CHUNK_UNITS = 512;
// A world wider or taller than this (map units) has a whole-world scale besides the zoomed-in one.
const uint32_t ZOOMABLE_EXTENT = 2048;
// The player stands on the map once both coordinates leave this band around 0.
const float NO_POINT_BAND = 0.0001f;
// Explored changes are shown again this far (5000 world units) around the player.
const float WORLD_EXPLORED_REACH = 52.083332f;

const uint32_t TEXT_CLOSE = 40;
const uint32_t TEXT_LEAVE_GUILD_HALL = 512;
const uint32_t TEXT_INSET = 699;
const uint32_t TEXT_TITLE = 688;
const uint32_t TEXT_TITLE_OBSERVER = 689;
const uint32_t TEXT_TITLE_GAP = 2;
const uint32_t TEXT_TITLE_HINT = 698;

const uint32_t CLOSE_STYLE = 0x22100;
const uint32_t BUTTON_STYLE = 0x20100;
const int32_t BUTTON_DEPTH = 2;
const uint32_t WORLD_TITLE_STYLE = 0x4100;
const int32_t TITLE_DEPTH = 2;
const int32_t WORLD_TITLE_TEXT_STYLE = 8;
const int32_t MARKER_DEPTH = 1;
const float MARKER_SIZE = 32;
const uint32_t MARKER_ART = 23867;
const uint32_t PLAYER_MARKER_TEX_OP = 7;
const uint32_t PLAYER_MARKER_LAYER_FLAGS = 1225;

const uint32_t GAME_MASTER_KEY_FLAGS = 41;
const uint32_t INSET_KEY_FLAGS = 4;
const uint32_t MODIFIERS_GM_MOVE = KEY_MOD_CTRL | KEY_MOD_SHIFT;
const uint32_t MOUSE_INTERACTIVE = FRAME_MOUSE_LEFT | FRAME_MOUSE_RIGHT | FRAME_MOUSE_HOVER;

const float BUTTON_EDGE = 4;
const uint32_t BUTTON_EDGES = FRAME_EDGE_RIGHT;
const uint32_t BUTTON_PLACE = FRAME_PLACE_BOTTOM | FRAME_PLACE_RIGHT | FRAME_PLACE_TAKE_WIDTH;
const float BUTTON_MIN_WIDTH = 120;

// An area without width or height counts as empty, and so does one with swapped corners. The
// single-point area WorldCreate builds, such as {500, 300, 500, 300}, is therefore empty, which
// hides the player's marker.
bool WorldAreaIsEmpty(const GmMapArea& area) {
    return !(area.x0 < area.x1 && area.y0 < area.y1);
}

// Null when the current map id is outside the mission table, so callers must cope with having no
// record.
const ConstMissionClientData* CurrentRecord() {
    const uint32_t mapId = MissionCliGetMapId();
    return mapId < MISSIONS ? ConstMissionGetClientData(mapId) : nullptr;
}

// `code` becomes the button's child id, by which Layout and OnTimer find it again with
// FrameGetChild; `text` is a text id, encoded here for the button's creation parameter.
uint32_t CreateButton(uint32_t frameId, uint32_t style, uint32_t code, uint32_t text) {
    const uint32_t button =
        FrameCreate(frameId, style, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(text)), nullptr);
    FrameSetDepth(button, BUTTON_DEPTH);
    return button;
}

// Observers get a fixed title. For others the map's name is encoded on its own first, because it
// goes into the title as a nested segment, and the gap and hint are appended after it. Without a
// mission record the name falls back to text id 0.
void CreateTitle(uint32_t frameId) {
    TArray<wchar_t> title;
    if (MissionCliIsObserver()) {
        TextEncodeTo(&title, TEXT_TITLE_OBSERVER);
    } else {
        const ConstMissionClientData* record = CurrentRecord();
        TArray<wchar_t> name;
        TextEncodeTo(&name, record ? record->name : 0);
        TextEncodeArgsTo(&title, TEXT_TITLE, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_END);
        TextAppendTo(&title, TEXT_TITLE_GAP);
        TextAppendTo(&title, TEXT_TITLE_HINT);
    }
    const uint32_t text = FrameCreate(frameId, WORLD_TITLE_STYLE, GM_MAP_WORLD_CHILD_TITLE, CtlTextProc,
                                      const_cast<wchar_t*>(title.Ptr()), nullptr);
    FramePushClass(text, UiCtlTipProc, 0);
    FrameSetDepth(text, TITLE_DEPTH);
    FrameSetTextStyle(text, WORLD_TITLE_TEXT_STYLE);
}

// Needs `world->area` to be set already, since the marker is shown only for an area that isn't
// empty. A missing texture gives a null material, and the frame is still created, so the later
// placing code finds its child.
void CreateMarker(GmMapWorld* world) {
    HGrTexture texture = GmMapArtTexture(MARKER_ART, 0);
    HGrMaterial material =
        texture ? GrMaterialCreate(1, &texture, &PLAYER_MARKER_TEX_OP, &PLAYER_MARKER_LAYER_FLAGS, nullptr, nullptr, 0, 0) : nullptr;
    CtlImgImage image = {material, {1, 1}, {0, 0}, {MARKER_SIZE, MARKER_SIZE}};
    const uint32_t marker = FrameCreate(world->frameId, 0, GM_MAP_WORLD_CHILD_MARKER, CtlImgProc, &image, nullptr);
    // These are this function's own references; they are closed only after FrameCreate has been
    // handed the image that names the material.
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    FrameSetDepth(marker, MARKER_DEPTH);
    FrameSetRect(marker, Vec2{0, 0}, Vec2{MARKER_SIZE, MARKER_SIZE});
    GmMapWorldPlaceMarker(world);
    FrameShow(marker, !WorldAreaIsEmpty(world->area));
}

// Also the start for worlds too small to zoom, even when the player has no point on the map. Blend
// and detail go to 1 at once, so no zoom animation runs on opening.
void StartZoomedIn(GmMapWorld* world, Vec2 p) {
    world->state = GM_MAP_WORLD_ZOOMED_IN;
    GmMapWorldCameraSetBlend(&world->camera, 1);
    GmMapViewSetDetailAmount(&world->view, 1);
    GmMapWorldUpdatePointerScale(world);
    const GmMapArea& b = world->camera.bounds;
    // If either coordinate is exactly 0, the camera starts at the middle of the bounds instead:
    // bounds from 0 to 1024 on an axis give 512.
    const Vec2 centre = p.x != 0 && p.y != 0
                            ? p
                            : Vec2{(float(b.x0) + float(b.x1)) / 2, (float(b.y0) + float(b.y1)) / 2};
    GmMapWorldCameraAim(&world->camera, centre, true);
    // A world with a single scale has nothing to switch to, so its cursor is left alone.
    if (world->zoomable)
        GmMapWorldSetScaleCursor(world, true);
}

// Reached only for a zoomable world whose player has no place on it. The camera isn't aimed here,
// as there is no point to aim at.
void StartWhole(GmMapWorld* world) {
    world->state = GM_MAP_WORLD_WHOLE;
    GmMapWorldCameraSetBlend(&world->camera, 0);
    GmMapViewSetDetailAmount(&world->view, 0);
    GmMapWorldUpdatePointerScale(world);
    GmMapWorldSetScaleCursor(world, false);
}

// The order matters: the area is settled first, because the view's map rectangle and the marker's
// visibility read it, and the starting scale is chosen before any child frame is made. The inset
// comes last, once its key and button exist.
void WorldCreate(GmMapWorld* world) {
    const uint32_t frameId = world->frameId;
    FrameSetHideWithUi(frameId, false);
    const ConstMissionClientData* record = CurrentRecord();
    const GmMapArea& bounds = world->camera.bounds;
    // Observers, and maps without a record, skip this block: their area and both mission-map
    // settings keep the values the record was made with.
    if (!MissionCliIsObserver() && record) {
        world->area = GmMapGetMissionArea(MissionCliGetMapId());
        // A mission area of all zeros means none is given, so the record's own point stands in as
        // an area of no size.
        if (!world->area.x0 && !world->area.y0 && !world->area.x1 && !world->area.y1)
            world->area = {record->x, record->y, record->x, record->y};
        // Map y grows downwards, so an area starting below the world's lower edge lies off the
        // world picture: with bounds ending at 4096, an area starting at 5000 is separate. The
        // inset further needs a point in the record, where one coordinate other than 0 is enough.
        world->separateMissionMap = world->area.y0 > bounds.y1;
        world->insetAllowed = world->separateMissionMap && (record->x || record->y);
    }
    // The test is strict: a world exactly 2048 units wide and tall stays at one scale, while 2049
    // on either axis makes it zoomable.
    world->zoomable = bounds.x1 - bounds.x0 > ZOOMABLE_EXTENT || bounds.y1 - bounds.y0 > ZOOMABLE_EXTENT;
    const Vec2 p = GmMapWorldGetPlayerPoint(world);
    const bool placed = std::fabs(p.x) >= NO_POINT_BAND && std::fabs(p.y) >= NO_POINT_BAND;
    if (!world->zoomable || placed)
        StartZoomedIn(world, p);
    else
        StartWhole(world);
    const GmMapArea& a = world->area;
    GmMapViewSetMapRect(&world->view, a.x0, a.y0, a.x1, a.y1);
    GmMapViewEnableTrail(&world->view, GmMapUsesTrail(MissionCliGetMap(), record ? record->flags : 0));
    // `mission` starts one past the last valid id, so it names no mission unless the client fills
    // it in.
    uint32_t current = 0, mission = MISSIONS;
    CharCliMsgPoint location = {};
    if (CharCliChallengeGetCurrent(&current, &location, &mission))
        GmMapWorldSetChallenge(world, current, mission, Vec2{location.x, location.y});
    CreateMarker(world);
    CreateTitle(frameId);
    CreateButton(frameId, CLOSE_STYLE, GM_MAP_WORLD_CHILD_CLOSE, TEXT_CLOSE);
    if (record && record->kind == GM_MAP_TYPE_GUILD_HALL)
        CreateButton(frameId, BUTTON_STYLE, GM_MAP_WORLD_CHILD_LEAVE_GUILD_HALL, TEXT_LEAVE_GUILD_HALL);
    if (MissionCliIsGameMaster())
        FrameRegisterKey(frameId, GM_MAP_WORLD_KEY_MOVE, GAME_MASTER_KEY_FLAGS);
    // Apart from the time message, which WorldMessage handles, each entry of the list has a case
    // in OnUiMessage. A new client message needs both the entry and the case.
    for (uint32_t msgId : WORLD_SUBSCRIPTIONS)
        FrameSubscribe(frameId, msgId);
    if (world->insetAllowed) {
        FrameRegisterKey(frameId, GM_MAP_WORLD_KEY_INSET, INSET_KEY_FLAGS);
        CreateButton(frameId, BUTTON_STYLE, GM_MAP_WORLD_CHILD_INSET_BUTTON, TEXT_INSET);
        if (PrefGetFlag(GM_MAP_WORLD_PREF_INSET))
            GmMapWorldOpenInset(world);
    }
}

// Moves the camera first and then advances the zoom state and the view, so that the view's update
// works from this step's rectangle and scale.
void OnTime(GmMapWorld* world, float dt) {
    GmMapWorldCamera& camera = world->camera;
    const MathSmoothCd2Record& s = camera.smoothing;
    // Compared before the smoothing runs, so the step that finally reaches the target still counts
    // as movement and refreshes the view. Testing afterwards would leave the view one step short
    // of the target.
    if (s.target[0] != s.value[0] || s.target[1] != s.value[1])
        camera.valid = false;
    MathSmoothCd2(&camera.smoothing, dt);
    if (!camera.valid) {
        const MathRect rect = GmMapWorldCameraGetRect(&camera);
        GmMapViewSetStreamRect(&world->view, rect.x1, rect.y1, rect.x2, rect.y2);
        GmMapViewSetViewRect(&world->view, rect.x1, rect.y1, rect.x2, rect.y2);
        GmMapWorldUpdateTags(world, true);
        GmMapWorldPlaceTags(world);
    }
    // The whole-world state falls to the default, having neither marker nor inset to place here.
    switch (world->state) {
    case GM_MAP_WORLD_ZOOMED_IN:
        GmMapWorldPlaceMarker(world);
        GmMapWorldPlaceInset(world);
        break;
    case GM_MAP_WORLD_ZOOMING_IN: GmMapWorldZoomInStep(world, dt); break;
    case GM_MAP_WORLD_ZOOMING_OUT: GmMapWorldZoomOutStep(world, dt); break;
    default: break;
    }
    GmMapViewUpdate(&world->view, dt);
    GmMapViewSetTransparency(&world->view, std::fmin(std::fmax(FrameGetOpacity(world->frameId), 0.0f), 1.0f));
}

// Centres the title across the full width, then shifts it left if it would run into the buttons.
// With a width of 800 and a title of 400, x is 200 and the title ends at 600; if the buttons leave
// space up to 556, x becomes 156.
void PlaceTitle(uint32_t frameId, float width, const MathRect& margins) {
    const uint32_t title = FrameGetChild(frameId, GM_MAP_WORLD_CHILD_TITLE);
    if (!title)
        return;
    Vec2 size;
    FrameMeasure(&size, title, Vec2{width, 0});
    float x = (width - size.x) / 2;
    // Beside the buttons rather than under them.
    if (x + size.x > margins.x2)
        x = margins.x2 - size.x;
    FrameSetRect(title, Vec2{x, 0}, size);
}

// A frame without width or height is ignored, which keeps the last usable camera size. Otherwise
// the camera takes the new size and is clamped before its rectangle is read, as the view and the
// tags are placed from that rectangle.
void Layout(GmMapWorld* world, const FrameMsgLayout& layout) {
    const float w = layout.clientWidth, h = layout.clientHeight;
    if (w <= 0 || h <= 0)
        return;
    GmMapWorldCamera& camera = world->camera;
    camera.viewport = {w, h};
    GmMapWorldCameraClamp(&camera, true);
    const MathRect rect = GmMapWorldCameraGetRect(&camera);
    GmMapViewSetViewRect(&world->view, rect.x1, rect.y1, rect.x2, rect.y2);
    GmMapWorldUpdatePointerScale(world);
    // Depends on the order of the state enumerators: the states up to zoomed-in count as settled.
    // While a zoom runs, the view's stream rectangle is left as it is and only the view rectangle
    // follows the new size.
    const bool settled = world->state <= GM_MAP_WORLD_ZOOMED_IN;
    if (settled)
        GmMapViewSetStreamRect(&world->view, rect.x1, rect.y1, rect.x2, rect.y2);
    GmMapWorldUpdateTags(world, settled);
    GmMapWorldPlaceTags(world);
    MathRect margins = {0, 0, w, h};
    FrameMarginsAdjust(BUTTON_EDGE, BUTTON_EDGES, &margins);
    // Both buttons are placed against the same `margins`, each taking its width from what is left,
    // so the title has to be placed after this loop. A button that wasn't created is skipped.
    for (uint32_t code : {GM_MAP_WORLD_CHILD_CLOSE, GM_MAP_WORLD_CHILD_LEAVE_GUILD_HALL}) {
        if (const uint32_t button = FrameGetChild(world->frameId, code)) {
            FrameMarginsParams params = {FRAME_MARGINS_WIDTH_MIN, BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0};
            FrameMarginsPlace(button, BUTTON_PLACE, &margins, &params);
        }
    }
    PlaceTitle(world->frameId, w, margins);
    // Stands at a fixed offset and takes nothing from the margins, so it doesn't move the title.
    if (const uint32_t insetButton = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_INSET_BUTTON)) {
        Vec2 size;
        FrameMeasure(&size, insetButton, Vec2{0, 0});
        size.x = std::fmax(size.x, BUTTON_MIN_WIDTH);
        FrameSetRect(insetButton, Vec2{BUTTON_EDGE, BUTTON_EDGE}, size);
    }
}

// Each key acts only under its own conditions: the move key needs Ctrl and Shift held together,
// and the inset key works only while the map is fully zoomed in.
void OnKey(GmMapWorld* world, const FrameMsgKey& key) {
    if (key.key == GM_MAP_WORLD_KEY_MOVE && (key.modifiers & MODIFIERS_GM_MOVE) == MODIFIERS_GM_MOVE) {
        // The game master's key moves to the pointed place; watchers move nothing.
        if (!MissionCliIsGameMaster() || MissionCliIsObserver() || std::isinf(world->lastMouse.x) || !MapIsCreated())
            return;
        const uint32_t mapId = MissionCliGetMapId();
        if (mapId >= MISSIONS)
            return;
        const Vec2 m = GmMapWorldPixelsToMap(world, world->lastMouse);
        const GmMapArea a = GmMapGetMissionArea(mapId);
        MapRect rect;
        MapGetRect(&rect);
        // Goes from map units to world units at 96 to one and turns y over. With the area starting
        // at (320, 320) and a map rectangle from (0, 0) to (9600, 7680), map point (330, 340)
        // becomes x = 10 * 96 = 960 and y = 7680 - 20 * 96 = 5760.
        CharCliMoveToPoint((m.x - float(a.x0)) * 96 + rect.x0, rect.y1 - (m.y - float(a.y0)) * 96, 0);
    } else if (key.key == GM_MAP_WORLD_KEY_INSET && world->state == GM_MAP_WORLD_ZOOMED_IN && world->insetAllowed) {
        GmMapWorldToggleInset(world);
    }
}

// The close timer doesn't close the map itself: it sends a press to the close button, and does
// nothing if that child is gone.
void OnTimer(GmMapWorld* world, const FrameMsgTimer& timer) {
    if (timer.code == GM_MAP_WORLD_TIMER_CLOSE) {
        if (const uint32_t close = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_CLOSE))
            FrameSendMessage(close, CTLBTN_MSG_PRESS, nullptr, nullptr);
    } else if (timer.code == GM_MAP_WORLD_TIMER_HOLD) {
        GmMapWorldHoldTimer(world);
    }
}

// A notice about a challenge other than the current one is dropped. When the client has no current
// challenge, the notice is taken as it comes.
void OnChallenge(GmMapWorld* world, const void* data) {
    if (!data)
        return;
    const auto& notice = *static_cast<const GmMapChallengeNotice*>(data);
    uint32_t current = 0;
    if (CharCliChallengeGetCurrent(&current, nullptr, nullptr) && current != notice.id)
        return;
    GmMapWorldSetChallenge(world, notice.id, notice.mission, Vec2{notice.x, notice.y});
}

// A client message; whether the frame follows it.
bool OnUiMessage(GmMapWorld* world, uint32_t msgId, const void* data, uintptr_t value) {
    switch (msgId) {
    case UI_MSG_MAP_EXPLORED_CHANGED: {
        // Only a square around the player is refreshed, about 52 map units to each side, rather
        // than the whole world.
        const Vec2 p = GmMapWorldGetPlayerPoint(world);
        GmMapViewUpdateExplored(&world->view, p.x - WORLD_EXPLORED_REACH, p.y - WORLD_EXPLORED_REACH, p.x + WORLD_EXPLORED_REACH,
                                p.y + WORLD_EXPLORED_REACH);
        return true;
    }
    case UI_MSG_GUILD_PLAYER_GUILD:
    case UI_MSG_GUILD_CHANGED:
    case UI_MSG_GUILD_HALL_CHANGED: GmMapWorldUpdateTags(world, false); return true;
    case UI_MSG_GUILD_TERRITORIES_READY: GmMapViewRebuildFrontiers(&world->view); return true;
    case UI_MSG_CHALLENGE_UPDATED:
    case UI_MSG_CHALLENGE_CURRENT_MOVED:
    case UI_MSG_CHALLENGE_CURRENT_SET: OnChallenge(world, data); return true;
    case UI_MSG_CHALLENGE_CLEARED: GmMapViewClearPointers(&world->view); return true;
    case UI_MSG_CHALLENGE_REMOVED:
        // Here the value word carries the removed challenge's id; the pointers are cleared only if
        // they show that challenge.
        if (int32_t(uint32_t(value)) == world->view.pointerIndex)
            GmMapViewClearPointers(&world->view);
        return true;
    default: return false;
    }
}

// The three transforms are saved around the view's drawing and restored in reverse order, so
// whatever it sets doesn't carry over to what is drawn next. The pointer is drawn second, over the
// map.
void Draw(GmMapWorld* world) {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GmMapViewDraw(&world->view);
    GmMapViewDrawPointer(&world->view);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void Create(const FrameMsgHdr* hdr, void* data) {
    // The world id travels in the creation pointer itself, not in memory it points to. Missing
    // data becomes WORLDS, which the assertion below rejects.
    const uintptr_t param = data ? uintptr_t(*static_cast<void* const*>(data)) : WORLDS;
    ASSERT_MSG(param < WORLDS, "worldId < WORLDS");
    GmMapWorld* world = GmPanelRecordCreate<GmMapWorld>(hdr);
    world->worldId = uint32_t(param);
    const ConstWorld* record = ConstWorldGet(world->worldId);
    GmMapWorldCamera& camera = world->camera;
    camera.smoothing.smoothTime = CAMERA_SMOOTH_TIME;
    // The record's last two values are used from here on as the right and lower edges, not as
    // extents to add to the origin.
    camera.bounds = {record->originX, record->originY, record->width, record->height};
    // Chunk counts become map units, 512 to a chunk: 4 chunks make 2048.
    camera.worldSize[0] = uint32_t(record->chunkCX * CHUNK_UNITS);
    camera.worldSize[1] = uint32_t(record->chunkCY * CHUNK_UNITS);
    // Infinity stands for no mouse position yet; OnKey tests for it before using the point.
    world->lastMouse = world->pressPoint = {INFINITY, INFINITY};
    // Must come before WorldCreate, which sets the view's detail, map rectangle, trail and
    // challenge pointer.
    GmMapViewInit(&world->view, world->worldId, GM_MAP_VIEW_OVERLAYS);
    WorldCreate(world);
}

// Cases that break still go on to FrameDefProc, while those that return keep the message from it:
// key presses, measuring, the interactive switch and the client messages OnUiMessage accepts.
uint32_t WorldMessage(const FrameMsgHdr* hdr, GmMapWorld* world, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_KEY_DOWN: OnKey(world, *static_cast<const FrameMsgKey*>(data)); return 1;
    case FRAME_MSG_MOUSE_DOWN: GmMapWorldMouseDown(world, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_MOVE: GmMapWorldMouseMove(world, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_UP: GmMapWorldMouseUp(world, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_NOTIFY: GmMapWorldOnChildNotify(world, static_cast<FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_VIEWPORT_RENDER: Draw(world); break;
    case FRAME_MSG_LAYOUT: Layout(world, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = {measure.availWidth, measure.availHeight};
        return 0;
    }
    case FRAME_MSG_TIMER: OnTimer(world, *static_cast<const FrameMsgTimer*>(data)); break;
    case FRAME_MSG_TIME: OnTime(world, static_cast<const FrameMsgTime*>(data)->smoothed); break;
    // `data` is only a yes or no here and is never read through; the mouse flags are set or
    // cleared as one group.
    case GM_MAP_WORLD_MSG_INTERACTIVE:
        if (data)
            FrameSetMouseFlags(world->frameId, MOUSE_INTERACTIVE, 0);
        else
            FrameSetMouseFlags(world->frameId, 0, MOUSE_INTERACTIVE);
        return 0;
    default:
        // For client messages the `result` argument carries the value word rather than a place to
        // write to, hence the cast.
        if (OnUiMessage(world, hdr->msgId, data, uintptr_t(result)))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// The style query and creation are handled before the record is looked up, since neither can count
// on one. Any other message that finds no record gets the default handling.
uint32_t GmMapWorldProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_UNIT_COORDS;
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_CREATE:
        Create(hdr, data);
        return FrameDefProc(hdr, data, result);
    default: break;
    }
    GmMapWorld* world = GmPanelRecordGet<GmMapWorld>(hdr);
    if (!world)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_DESTROY) {
        // The view lives inside the record, so it has to be destroyed while the record still
        // exists.
        GmMapViewDestroy(&world->view);
        GmPanelRecordDestroy<GmMapWorld>(hdr);
        return FrameDefProc(hdr, data, result);
    }
    return WorldMessage(hdr, world, data, result);
}

GmMapWorld* GmMapWorldTestGet(uint32_t frameId) {
    return GmMapClassRecord<GmMapWorld>(frameId, GmMapWorldProc);
}
