// The world map frame's parts (gmmapworld.h), shared by its files and its tests: the frame's
// record, its camera over the world map, the conversions between frame pixels and map units, and
// the steps its files call of each other.
//
// Coordinates: map units of the world map (x right, y down); frame pixels (y up from the frame's
// lower edge); frame-normalised mouse points (-1..1 across the frame, y up).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frinput.h"
#include "ui/game/map/gmmaphelpers.h"
#include "ui/game/map/gmmapview.h"

// Children of the frame.
enum GmMapWorldChild : uint32_t {
    GM_MAP_WORLD_CHILD_CLOSE = 0,
    GM_MAP_WORLD_CHILD_LEAVE_GUILD_HALL = 1,
    GM_MAP_WORLD_CHILD_INSET_BUTTON = 2,
    GM_MAP_WORLD_CHILD_MISSION_DIALOG = 3,
    GM_MAP_WORLD_CHILD_MARKER = 4,
    GM_MAP_WORLD_CHILD_TRAVEL = 5,
    GM_MAP_WORLD_CHILD_INSET = 6,
    GM_MAP_WORLD_CHILD_TITLE = 7,
    GM_MAP_WORLD_CHILD_TAG_FIRST = 8,  // + map id
};

// States: panning, zoomed in, the whole world, zooming in, zooming out; created before either scale.
enum GmMapWorldState : uint32_t {
    GM_MAP_WORLD_PANNING = 0,
    GM_MAP_WORLD_ZOOMED_IN = 2,
    GM_MAP_WORLD_WHOLE = 3,
    GM_MAP_WORLD_ZOOMING_IN = 4,
    GM_MAP_WORLD_ZOOMING_OUT = 5,
    GM_MAP_WORLD_CREATED = 6,
};

// Timers: the close after a travel request, and the hold that zooms out.
const uint32_t GM_MAP_WORLD_TIMER_CLOSE = 0;
const uint32_t GM_MAP_WORLD_TIMER_HOLD = 1;

// The map type of guild halls.
const uint32_t GM_MAP_TYPE_GUILD_HALL = 4;

// The flag preference that remembers whether the inset is open.
const uint32_t GM_MAP_WORLD_PREF_INSET = 70;
// The key that toggles the inset, and the game master's key that moves to the pointed place.
const uint32_t GM_MAP_WORLD_KEY_INSET = 182;
const uint32_t GM_MAP_WORLD_KEY_MOVE = 84;

// The camera over the world map: at blend 1 one frame pixel is one map unit around the centre, at
// blend 0 the whole world fits the frame.
struct GmMapWorldCamera {
    MathSmoothCd2Record smoothing = {};
    Vec2 viewport = {1, 1};
    float blend = 0;
    MathRect rect = {};
    bool valid = false;
    uint32_t worldSize[2] = {};
    GmMapArea bounds = {};
};

struct GmMapWorld {
    uint32_t frameId = 0;
    uint32_t worldId = 0;
    bool zoomable = false;
    Vec2 pressPoint = {};
    GmMapWorldCamera camera;
    Vec2 lastMouse = {};
    GmMapView view;
    bool separateMissionMap = false;
    uint32_t state = GM_MAP_WORLD_CREATED;
    float progress = 1.0f;
    GmMapArea area = {};
    uint32_t phase = 3;
    // The inset may open: the current map lies outside the world's picture and has a location.
    bool insetAllowed = false;
    // The player's last point on the map, kept for when no agent is controlled.
    Vec2 playerPoint = {};
};

// --- Camera (gmmapworldcamera.cpp) ---

// The visible rectangle in map units (x1, y1 upper left; x2, y2 lower right), cached until the
// centre, target, viewport or blend change.
MathRect GmMapWorldCameraGetRect(GmMapWorldCamera* camera);
// Keeps the target inside the bounds for the current viewport; with `snap` the centre stands there.
void GmMapWorldCameraClamp(GmMapWorldCamera* camera, bool snap);
// Aims the camera at `point`, clamped; with `snap` it stands there at once.
void GmMapWorldCameraAim(GmMapWorldCamera* camera, Vec2 point, bool snap);
Vec2 GmMapWorldCameraCentre(const GmMapWorldCamera* camera);
Vec2 GmMapWorldCameraTarget(const GmMapWorldCamera* camera);
void GmMapWorldCameraSetBlend(GmMapWorldCamera* camera, float blend);

// Frame pixels of a frame-normalised mouse point.
Vec2 GmMapWorldMouseToPixels(const GmMapWorld* world, const FrameMsgMouse* msg);
// Map point under frame pixels `pixels`, and the frame pixels of map point `map`.
Vec2 GmMapWorldPixelsToMap(GmMapWorld* world, Vec2 pixels);
Vec2 GmMapWorldMapToPixels(GmMapWorld* world, Vec2 map);

// The pointers' size follows the scale: min(1, map units per pixel).
void GmMapWorldUpdatePointerScale(GmMapWorld* world);

// --- Zoom, pan and the player's arrow (gmmapworldzoom.cpp) ---

void GmMapWorldMouseDown(GmMapWorld* world, const FrameMsgMouse& mouse);
void GmMapWorldMouseMove(GmMapWorld* world, const FrameMsgMouse& mouse);
void GmMapWorldMouseUp(GmMapWorld* world, const FrameMsgMouse& mouse);
// Button 0 held 0.2 s in place: the zoomed-in map starts to zoom out.
void GmMapWorldHoldTimer(GmMapWorld* world);
void GmMapWorldZoomInStep(GmMapWorld* world, float dt);
void GmMapWorldZoomOutStep(GmMapWorld* world, float dt);
// The frame cursor of the zoomed-in (`in`) or whole-world scale.
void GmMapWorldSetScaleCursor(const GmMapWorld* world, bool in);
// Where the player stands on the world map: (0, 0) for observers, the map's point for a map
// outside the world's picture, else the controlled agent (the last one seen without).
Vec2 GmMapWorldGetPlayerPoint(GmMapWorld* world);
// Gives the view the player's point and turns the arrow (child 4) to the camera's heading.
void GmMapWorldPlaceMarker(GmMapWorld* world);
// The arrow's texture transform for the camera's view direction: its picture, pointing up, turned
// about its middle to the heading on the ground (north up when the camera looks straight down).
CtlImgPartTransform GmMapWorldArrowRotation(Vec3 viewDirection);

// --- Location tags (gmmapworldtags.cpp) ---

// The anchor of map `mission`'s tag: its location, else the centre of its area.
Vec2 GmMapWorldGetMissionPoint(uint32_t mission);
// Makes a tag for every place the player may see now (with `cull` only those near the visible
// rectangle) and destroys the others.
void GmMapWorldUpdateTags(GmMapWorld* world, bool cull);
void GmMapWorldPlaceTags(GmMapWorld* world);
// The tags' look, input and opacity for the current state and phase.
bool GmMapWorldTagsZoomedOut(const GmMapWorld* world);
bool GmMapWorldTagsEnabled(const GmMapWorld* world);
void GmMapWorldStyleTags(GmMapWorld* world);
void GmMapWorldEnableTags(GmMapWorld* world);
void GmMapWorldFadeTags(GmMapWorld* world, float from, float to, float seconds);

// --- Travel, challenge pointers and the inset (gmmapworldtravel.cpp) ---

void GmMapWorldOnChildNotify(GmMapWorld* world, FrameNotifyRecord* notify);
void GmMapWorldOpenTravelDialog(GmMapWorld* world, uint32_t mission);
// Asks for travel to `mission` (a guild hall by the own guild's key), then closes the map soon.
void GmMapWorldRequestTravel(GmMapWorld* world, uint32_t mission, int32_t territory, int32_t language,
                             uint32_t district);
// Points the view at challenge `id` in map `mission` (MISSIONS: none) at world point `location`.
void GmMapWorldSetChallenge(GmMapWorld* world, uint32_t id, uint32_t mission, Vec2 location);
void GmMapWorldOpenInset(GmMapWorld* world);
void GmMapWorldToggleInset(GmMapWorld* world);
void GmMapWorldPlaceInset(GmMapWorld* world);
// The inset's rectangle on the world map beside the current map's location.
MathRect GmMapWorldGetInsetRect(const GmMapWorld* world);

// --- For tests ---

// The record of world map frame `frameId`; null for another frame.
GmMapWorld* GmMapWorldTestGet(uint32_t frameId);
