// The world map frame's input and motion of gmmapworldint.h: a click on the whole world zooms in
// on the clicked point, a held button zooms back out, a drag (or the middle button) pans, and the
// player's arrow follows the player and the camera's heading.
#include <algorithm>
#include <cmath>

#include "base/rtl/file.h"
#include "client/agentview/avapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmcam.h"
#include "ui/game/map/gmmapworldint.h"

namespace {

// Runs the world map as a state machine kept in GmMapWorld. A primary press on the whole map
// starts ZOOMING_IN, whose steps end in ZOOMED_IN; from there the hold timer starts ZOOMING_OUT,
// or a drag starts PANNING until its buttons are released. The step functions advance progress,
// turn it into the camera's blend and then place again what depends on the camera. Phase counts
// the tag changes within a transition, 2, 1, 0 going in and 0, 1, 2 going out. State and phase are
// set before the tags are restyled, which gets nothing but the world to go by.
const uint32_t BUTTON_PRIMARY = 0;
const uint32_t BUTTON_PAN = 2;
const uint32_t HELD_PRIMARY = 0x1;
// Buttons whose release ends a pan: the primary and the middle one.
const uint32_t HELD_PAN = 0x5;
const float HOLD_SECONDS = 0.2f;
// A press that moves this far (3 pixels, squared) pans instead of waiting for the hold.
const float PAN_START_SQUARED = 9;
// The fades are cut to fit the transition: 0.4 of 0.4 s is 0.16 s, so the tags are gone just when
// zooming in restyles them, and the 0.08 s left from 0.8 is one quick fade. Zooming out mirrors
// this, with a quick fade up to 0.2 and 0.16 s left from 0.6. Change one value and the others must
// follow.
const float TRANSITION_SECONDS = 0.4f;
const float FADE_TAGS_IN_SECONDS = 0.16f;
const float FADE_QUICK_SECONDS = 0.08f;
// Zooming in: the tags take their zoomed-in look at 0.4 and fade in from 0.8; zooming out: the
// tags fade back in from 0.6.
const float ZOOM_IN_RESTYLE = 0.4f;
const float ZOOM_IN_SHOW = 0.8f;
const float ZOOM_OUT_RESTYLE = 0.2f;
const float ZOOM_OUT_SHOW = 0.6f;

const uint32_t CURSOR_ZOOMED_IN_ART = 52793;
const uint32_t CURSOR_WHOLE_ART = 52795;
const FrameCursorHotspot CURSOR_SCALE_HOTSPOT = {11, 11};
const uint32_t CURSOR_PAN_ART = 89821;
const FrameCursorHotspot CURSOR_PAN_HOTSPOT = {6, 6};

const float MARKER_HALF = 16;

void SetCursor(uint32_t frameId, uint32_t art, FrameCursorHotspot hotspot) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    FrameSetCursorArt(frameId, name, hotspot);
}

void SetChildShown(const GmMapWorld* world, uint32_t code, bool shown) {
    if (const uint32_t child = FrameGetChild(world->frameId, code))
        FrameShow(child, shown);
}

void FadeChild(const GmMapWorld* world, uint32_t code, float from, float to, uint32_t flags) {
    if (const uint32_t child = FrameGetChild(world->frameId, code))
        FrameFadeOpacity(child, from, to, FADE_QUICK_SECONDS, flags);
}

void RestyleTags(GmMapWorld* world) {
    GmMapWorldStyleTags(world);
    GmMapWorldEnableTags(world);
}

void StartPan(GmMapWorld* world) {
    if (const uint32_t travel = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_TRAVEL))
        FrameDestroy(travel);
    world->state = GM_MAP_WORLD_PANNING;
    RestyleTags(world);
    SetCursor(world->frameId, CURSOR_PAN_ART, CURSOR_PAN_HOTSPOT);
}

// The rectangle, pointers, tags, arrow and inset after the blend changed.
void AfterTransitionStep(GmMapWorld* world) {
    GmMapViewSetDetailAmount(&world->view, world->camera.blend);
    // Clear valid before asking for the rectangle, so that it is worked out for the new blend.
    world->camera.valid = false;
    const MathRect rect = GmMapWorldCameraGetRect(&world->camera);
    GmMapWorldUpdatePointerScale(world);
    GmMapWorldPlaceTags(world);
    GmMapWorldPlaceMarker(world);
    GmMapWorldPlaceInset(world);
    GmMapViewSetViewRect(&world->view, rect.x1, rect.y1, rect.x2, rect.y2);
}

// Eases the zoom, with no speed at either end: 0.25 gives 0.1875 - 0.03125 = 0.156. The clamp
// matters because the curve falls again past 1.
float Smoothstep(float p) {
    p = std::clamp(p, 0.0f, 1.0f);
    return 3 * p * p - 2 * p * p * p;
}

}  // namespace

void GmMapWorldSetScaleCursor(const GmMapWorld* world, bool in) {
    if (in)
        SetCursor(world->frameId, CURSOR_ZOOMED_IN_ART, CURSOR_SCALE_HOTSPOT);
    else
        SetCursor(world->frameId, CURSOR_WHOLE_ART, CURSOR_SCALE_HOTSPOT);
}

void GmMapWorldMouseDown(GmMapWorld* world, const FrameMsgMouse& mouse) {
    const Vec2 pixels = GmMapWorldMouseToPixels(world, &mouse);
    if (world->state == GM_MAP_WORLD_WHOLE && mouse.button == BUTTON_PRIMARY) {
        world->progress = 0;
        world->state = GM_MAP_WORLD_ZOOMING_IN;
        world->phase = 2;
        RestyleTags(world);
        GmMapWorldCameraAim(&world->camera, GmMapWorldPixelsToMap(world, pixels), true);
        // The zoomed-in picture starts loading before the zoom reaches it.
        const Vec2 c = GmMapWorldCameraCentre(&world->camera), half = {world->camera.viewport.x / 2,
                                                                         world->camera.viewport.y / 2};
        // Built from the aimed centre and the viewport's size, not from GmMapWorldCameraGetRect,
        // because the blend has not moved yet. Centre (1000, 900) with a viewport of 800 by 600
        // gives x from 600 to 1400 and y from 600 to 1200.
        GmMapViewSetStreamRect(&world->view, c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y);
        GmMapWorldFadeTags(world, 1, 0, FADE_TAGS_IN_SECONDS);
    } else if (world->state == GM_MAP_WORLD_ZOOMED_IN) {
        if (mouse.button == BUTTON_PAN) {
            StartPan(world);
        } else if (mouse.button == BUTTON_PRIMARY && world->zoomable) {
            // The press is still undecided: the timer zooms out, unless GmMapWorldMouseMove first
            // sees enough travel from pressPoint and kills it.
            FrameSetTimer(world->frameId, GM_MAP_WORLD_TIMER_HOLD, HOLD_SECONDS);
            world->pressPoint = pixels;
        }
    }
}

void GmMapWorldMouseMove(GmMapWorld* world, const FrameMsgMouse& mouse) {
    const Vec2 pixels = GmMapWorldMouseToPixels(world, &mouse);
    // Infinite coordinates mean that no mouse position is known yet. Taking the first one for both
    // points makes dx and dy 0, so it cannot start a pan by itself.
    if (std::isinf(world->lastMouse.x) && std::isinf(world->lastMouse.y))
        world->lastMouse = world->pressPoint = pixels;
    const float dx = pixels.x - world->pressPoint.x, dy = pixels.y - world->pressPoint.y;
    // Travel of (2, 2) gives 8 and waits, (3, 0) gives 9 and pans. The move that starts the pan
    // leaves the camera alone; the next one is measured from lastMouse, so the map does not jump.
    if (world->state == GM_MAP_WORLD_ZOOMED_IN && (mouse.buttonState & HELD_PRIMARY) &&
        dx * dx + dy * dy >= PAN_START_SQUARED) {
        FrameKillTimer(world->frameId, GM_MAP_WORLD_TIMER_HOLD);
        StartPan(world);
    } else if (world->state == GM_MAP_WORLD_PANNING) {
        // Both points are converted before the camera moves. The centre shifts against the mouse,
        // so that the map follows it: 10 map units to the right take the centre 10 units to the
        // left.
        const Vec2 from = GmMapWorldPixelsToMap(world, world->lastMouse), to = GmMapWorldPixelsToMap(world, pixels);
        const Vec2 c = GmMapWorldCameraCentre(&world->camera);
        GmMapWorldCameraAim(&world->camera, Vec2{c.x - (to.x - from.x), c.y - (to.y - from.y)}, true);
        const MathRect rect = GmMapWorldCameraGetRect(&world->camera);
        GmMapViewSetStreamRect(&world->view, rect.x1, rect.y1, rect.x2, rect.y2);
        GmMapViewSetViewRect(&world->view, rect.x1, rect.y1, rect.x2, rect.y2);
        GmMapWorldUpdateTags(world, true);
        GmMapWorldPlaceTags(world);
        GmMapWorldPlaceMarker(world);
        GmMapWorldPlaceInset(world);
    }
    world->lastMouse = pixels;
}

void GmMapWorldMouseUp(GmMapWorld* world, const FrameMsgMouse& mouse) {
    // The pan goes on while either button is down: letting go of the primary one with the middle
    // one held leaves 0x4, which is still in HELD_PAN.
    if (world->state != GM_MAP_WORLD_PANNING || (mouse.buttonState & HELD_PAN))
        return;
    world->state = GM_MAP_WORLD_ZOOMED_IN;
    RestyleTags(world);
    if (world->zoomable)
        GmMapWorldSetScaleCursor(world, true);
    else
        FrameClearCursor(world->frameId);
}

void GmMapWorldHoldTimer(GmMapWorld* world) {
    // The timer can fire after the state has changed, for instance while the middle button pans,
    // which does not kill it.
    if (world->state != GM_MAP_WORLD_ZOOMED_IN || !world->zoomable)
        return;
    world->state = GM_MAP_WORLD_ZOOMING_OUT;
    SetChildShown(world, GM_MAP_WORLD_CHILD_INSET, false);
    SetChildShown(world, GM_MAP_WORLD_CHILD_INSET_BUTTON, false);
    world->progress = 0;
    world->phase = 0;
    GmMapWorldUpdateTags(world, false);
    RestyleTags(world);
    GmMapWorldFadeTags(world, 1, 0, FADE_QUICK_SECONDS);
    FadeChild(world, GM_MAP_WORLD_CHILD_MARKER, 1, 0, 0);
    FadeChild(world, GM_MAP_WORLD_CHILD_TRAVEL, 1, 0, FRAME_FADE_DESTROY);
    // FRAME_FADE_DESTROY removes this child only when its fade ends, so it is disabled now to take
    // no input while it vanishes.
    if (const uint32_t travel = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_TRAVEL))
        FrameEnable(travel, false);
}

// The phase checks are separate ifs, so a long frame can pass through both: a dt of 0.5 makes
// progress 1.25, which restyles, fades in and finishes in one call.
void GmMapWorldZoomInStep(GmMapWorld* world, float dt) {
    world->progress += dt / TRANSITION_SECONDS;
    if (world->phase == 2 && world->progress >= ZOOM_IN_RESTYLE) {
        world->phase = 1;
        RestyleTags(world);
    }
    if (world->phase == 1 && world->progress >= ZOOM_IN_SHOW) {
        world->phase = 0;
        GmMapWorldFadeTags(world, 0, 1, FADE_QUICK_SECONDS);
        FadeChild(world, GM_MAP_WORLD_CHILD_MARKER, 0, 1, 0);
    }
    if (world->progress >= 1) {
        world->state = GM_MAP_WORLD_ZOOMED_IN;
        SetChildShown(world, GM_MAP_WORLD_CHILD_INSET, true);
        SetChildShown(world, GM_MAP_WORLD_CHILD_INSET_BUTTON, true);
        GmMapWorldCameraSetBlend(&world->camera, 1);
        GmMapWorldUpdateTags(world, true);
        RestyleTags(world);
        GmMapWorldSetScaleCursor(world, true);
    } else {
        GmMapWorldCameraSetBlend(&world->camera, Smoothstep(world->progress));
    }
    AfterTransitionStep(world);
}

void GmMapWorldZoomOutStep(GmMapWorld* world, float dt) {
    world->progress += dt / TRANSITION_SECONDS;
    // The tags take their zoomed-out look while they are faded out.
    if (world->phase == 0 && world->progress >= ZOOM_OUT_RESTYLE) {
        world->phase = 1;
        GmMapWorldStyleTags(world);
    }
    if (world->phase == 1 && world->progress >= ZOOM_OUT_SHOW) {
        world->phase = 2;
        GmMapWorldFadeTags(world, 0, 1, FADE_TAGS_IN_SECONDS);
    }
    if (world->progress >= 1) {
        world->state = GM_MAP_WORLD_WHOLE;
        GmMapWorldSetScaleCursor(world, false);
        GmMapWorldCameraSetBlend(&world->camera, 0);
        GmMapWorldEnableTags(world);
    } else {
        // The same curve run backwards: progress 0.25 gives Smoothstep(0.75) = 0.844, which is 1 -
        // 0.156.
        GmMapWorldCameraSetBlend(&world->camera, Smoothstep(1 - world->progress));
    }
    AfterTransitionStep(world);
}

// An observer gets (0, 0), and a separate mission map gives the mission's own point. Otherwise the
// controlled agent's position is converted and remembered in playerPoint, so that the last known
// point is returned while there is no valid agent.
Vec2 GmMapWorldGetPlayerPoint(GmMapWorld* world) {
    if (MissionCliIsObserver())
        return {0, 0};
    const uint32_t mapId = MissionCliGetMapId();
    if (world->separateMissionMap && mapId < MISSIONS)
        return GmMapWorldGetMissionPoint(mapId);
    const AgentId agent = AvGetControlledAgent();
    if (agent && AvValidate(agent)) {
        Vec3 position;
        AvAgentGetPosition(&position, agent);
        world->playerPoint = GmMapWorldToMap(world->area, Vec2{position.x, position.y});
    }
    return world->playerPoint;
}

void GmMapWorldPlaceMarker(GmMapWorld* world) {
    const Vec2 p = GmMapWorldGetPlayerPoint(world);
    // The view is told the point even when there is no arrow frame to move or the area is empty.
    GmMapViewSetPlayerPos(&world->view, p.x, p.y);
    const GmMapArea& a = world->area;
    const uint32_t marker = FrameGetChild(world->frameId, GM_MAP_WORLD_CHILD_MARKER);
    if (!marker || !(a.x0 < a.x1 && a.y0 < a.y1))
        return;
    const Vec2 pixels = GmMapWorldMapToPixels(world, p);
    FrameSetPosition(marker, Vec2{pixels.x - MARKER_HALF, pixels.y - MARKER_HALF});
    Vec3 direction;
    GmCamGetViewDirection(&direction, 0);
    const CtlImgPartTransform rotation = GmMapWorldArrowRotation(direction);
    CtlImgSetPartTexTransforms(marker, 1, &rotation);
}

// Turns the texture about its centre by the heading's unit vector (nx, ny); the last column keeps
// (0.5, 0.5) in place. North, (0, 1), gives the identity; east, (1, 0), reads (u, v) from (v, 1 -
// u), a quarter turn.
CtlImgPartTransform GmMapWorldArrowRotation(Vec3 viewDirection) {
    const float squared = viewDirection.x * viewDirection.x + viewDirection.y * viewDirection.y;
    // A camera looking straight down has no heading: the arrow points north.
    float nx = 0, ny = 1;
    // A zero length cannot be scaled to 1, and an infinite or NaN one fails here too, so all of
    // them keep the default.
    if (squared > 0 && std::isfinite(squared)) {
        const float scale = MathRsqrtFast(squared);
        nx = viewDirection.x * scale;
        ny = viewDirection.y * scale;
    }
    return {0, {{ny, nx, 0, (1 - ny - nx) / 2}, {-nx, ny, 0, (1 + nx - ny) / 2}, {0, 0, 1, 0}}};
}
