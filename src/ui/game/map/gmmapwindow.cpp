// GmMapWindowProc of gmmapwindow.h: the window's record and layers, following the player, the
// player's arrow, panning, zooming, drops and the inset's wedge.
#include "ui/game/map/gmmapwindow.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/guild/guildcliui.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "engine/const/constmission.h"
#include "engine/frame/frame.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "engine/text/text.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmcontext.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/map/gmmapart.h"
#include "ui/game/map/gmmapclassrecord.h"
#include "ui/game/map/gmmapwindowint.h"

namespace {

// Runs the map window by turning frame messages into changes of one record, which holds the
// viewport, a stack of layers and the arrow model. Creation builds the viewport first, because the
// layers are made from it. On each render message the window finds the followed point, advances
// the glide, decides whether to recentre and then updates the layers and the arrow; drawing is a
// separate message. Mouse input reaches the layers first and becomes a pan or zoom drag when none
// takes the press. The zoom lives in the game context, while the drag state and the follow pause
// live in the record.
const uint32_t UI_MSG_FIRST = 0x10000000;
const uint32_t UI_MSG_LAST = 0x10000166;
const uint32_t WINDOW_SUBSCRIPTIONS[] = {
    FRAME_MSG_RENDER,          UI_MSG_MAP_EXPLORED_CHANGED, UI_MSG_HERO_COMMAND_MOVE,      UI_MSG_MAP_POINT_SET,
    UI_MSG_GUILD_TERRITORIES_READY, UI_MSG_CHALLENGE_UPDATED, UI_MSG_CHALLENGE_CLEARED,   UI_MSG_CHALLENGE_CURRENT_MOVED,
    UI_MSG_CHALLENGE_CURRENT_SET, UI_MSG_CHALLENGE_REMOVED,  UI_MSG_CHALLENGE_POSITION};

const uint32_t TEXT_MAP_TITLE = 699;
const uint32_t TEXT_MAP_TITLE_NAMED = 55784;
const float MISSION_MAP_ZOOM = 2.5f;
// A wheel delta of 120 changes the zoom by 0.5.
const float WHEEL_ZOOM_PER_UNIT = 1.0f / 240;
// The unit is the window's -1 to 1 range, so a drag from -0.9 to 0.9 adds 1.8 * 0.25 = 0.45.
const float DRAG_ZOOM_PER_UNIT = 0.25f;
// The followed point counts as moved beyond 0.02 map units.
const float FOLLOW_MOVED_SQUARED = 0.0004f;
// After the followed point moved during a drag, the view waits this long before following again.
const float FOLLOW_PAUSE_SECONDS = 1.0f;
// Observers wait longer, and for them the pause restarts on every update during a drag, whether or
// not the point moved.
const float FOLLOW_PAUSE_OBSERVER_SECONDS = 6.0f;
// Observers' view recentres once the followed point comes within an eighth of its side of an edge.
const float OBSERVER_MARGIN = 0.125f;

// Both bits, 2 and 4, must be set; one alone does not count.
const uint32_t MODIFIERS_MOVE = 6;
const uint32_t DRAG_BUTTON_PAN = 0x1;
const uint32_t DRAG_BUTTON_ZOOM = 0x2;
const uint32_t DRAG_CURSOR_ART = 89821;
const FrameCursorHotspot DRAG_CURSOR_HOTSPOT = {6, 6};

const uint32_t ARROW_ART = 23867;
const uint32_t ARROW_OBSERVER_ART = 158487;
const uint32_t ARROW_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
const uint32_t ARROW_TEXTURE_FLAGS = 0;
const uint32_t ARROW_LAYER_FLAGS = 402;
const uint32_t TEX_OP_MODULATE = 7;
// Two triangles that share the edge between vertices 1 and 2.
const uint16_t QUAD_INDICES[6] = {0, 1, 2, 2, 1, 3};

// The inset's wedge: a translucent black shadow from the inset's near edges to the anchor.
const uint32_t WEDGE_COLOR = 0x60000000;
const uint32_t WEDGE_LAYER = 0;
const uint32_t WEDGE_MODEL_GROUP = 6;

// The member order must match ARROW_FVF: a position followed by one pair of texture coordinates.
struct ArrowVertex {
    float x, y, z;
    float u, v;
};

bool IsObserver() {
    return MissionCliIsObserver();
}

// A single point counts as empty too, as does an area with no extent on just one axis.
bool AreaIsEmpty(const GmMapArea& area) {
    return !(area.x0 < area.x1 && area.y0 < area.y1);
}

// The list owns the layers until WindowDestroy deletes them. A null layer is left out, so the
// loops over the list need no check.
void AddLayer(GmMapWindow* window, GmMapLayer* layer) {
    if (layer)
        window->layers.Add(layer);
}

void ZoomChanged(GmMapWindow* window) {
    for (GmMapLayer* layer : window->layers)
        layer->ZoomChanged();
}

// The player commands heroes or henchmen: the hero flags have something to show.
bool CommandsHeroes() {
    if (CharCliHeroGetActiveCount())
        return true;
    // Henchmen count just for the party's leader, whereas an active hero is enough by itself.
    return PartyCliIsLeader() && PartyCliPartyGetHenchmanCount(PartyCliGetPlayerPartyId());
}

// The quad is 32 by 32, but y runs from -11.5 to 20.5, so the arrow turns about a point 4.5 below
// its middle. Returns null when the material or geoset could not be made; the local handles are
// closed either way.
HGrModel ArrowCreate() {
    const float lo = 1.0f / 64, hi = 63.0f / 64;
    const ArrowVertex vertices[4] = {
        {-16, 20.5f, 0, lo, lo}, {16, 20.5f, 0, hi, lo}, {-16, -11.5f, 0, lo, hi}, {16, -11.5f, 0, hi, hi}};
    HGrTexture texture = GmMapArtTexture(IsObserver() ? ARROW_OBSERVER_ART : ARROW_ART, ARROW_TEXTURE_FLAGS);
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &TEX_OP_MODULATE, &ARROW_LAYER_FLAGS, nullptr, nullptr, 0, 0);
    HGrGeoset geoset = GrGeosetCreate(4, ARROW_FVF, vertices, 6, QUAD_INDICES, 0);
    HGrModel model = material && geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    return model;
}

// Places the player's arrow (the observer camera's for observers) turned along the view.
void UpdateMarker(GmMapWindow* window) {
    GmMapViewport* viewport = window->viewport;
    // WindowUpdate has already refreshed this point through GmMapGetFollowPoint, so it is not
    // looked up again here.
    Vec2 position = viewport->followPoint;
    Vec3 direction;
    if (IsObserver()) {
        Vec3 eye, target;
        float fov;
        GmCamGetPosition(&eye, &target, &fov);
        position = GmMapWorldToMap(viewport->area, Vec2{eye.x, eye.y});
    }
    GmCamGetViewDirection(&direction, 0);
    const float squared = direction.x * direction.x + direction.y * direction.y;
    // A camera looking straight down has no heading: the arrow points north.
    Vec2 n = {0, 1};
    // Keeps zero, infinite and NaN lengths away from the reciprocal root, which would spoil the
    // transform.
    if (squared > 0 && std::isfinite(squared)) {
        const float scale = MathRsqrtFast(squared);
        n = {direction.x * scale, direction.y * scale};
    }
    GmMapViewportSetRenderTransforms(viewport);
    if (!window->markerModel)
        return;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{position.x, -position.y, 0});
    // The two axes turn the model from north to n. North (0,1) gives the identity; east (1,0)
    // gives {0,1} and {-1,0}, a quarter turn.
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, GrAxis{n.y, n.x, 0, 0}, GrAxis{-n.x, n.y, 0, 0}, GrAxis{0, 0, 1, 0});
    // Cancels the projection's enlargement, so the arrow keeps its size on screen: at zoom 2 its
    // 32 units shrink to 16 map units, which cover as much of the window as 32 do at zoom 1.
    GrTransformScale(GR_TRANSFORM_WORLD, 1.0f / viewport->Zoom());
    GrModelSetTransform(window->markerModel, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    const float opacity = std::clamp(FrameGetOpacity(window->frameId) * window->alpha, 0.0f, 1.0f);
    // The clamp above keeps the alpha within one byte: an opacity of 0.5 floors to 127 and gives
    // 0x7FFFFFFF.
    const uint32_t color = uint32_t(std::floor(opacity * 255)) << 24 | 0xFFFFFFu;
    GrModelSetColor(window->markerModel, &color);
}

void SetTitle(uint32_t frameId) {
    const uint32_t mapId = MissionCliGetMapId();
    // A map id out of range is treated like a map without a name and gets the plain title.
    const uint32_t name = mapId < MISSIONS ? ConstMissionGetClientData(mapId)->name : 0;
    if (!name) {
        FrameSetTitle(frameId, TextEncode(TEXT_MAP_TITLE));
        return;
    }
    TArray<wchar_t> title, map;
    TextEncodeTo(&title, TEXT_MAP_TITLE);
    TextEncodeTo(&map, name);
    // The window title and the map's name are encoded separately and passed as pointers, so both
    // arrays must live until this call has finished.
    FrameSetTitle(frameId, TextEncodeArgs(TEXT_MAP_TITLE_NAMED, TEXT_PARAM_SEG1, title.Ptr(), TEXT_PARAM_SEG2,
                                          map.Ptr(), TEXT_PARAM_END));
}

// The record comes first, then the viewport, then the layers that take the viewport. The order in
// which layers are added is the order they draw in, and presses are offered in reverse.
void WindowCreate(const FrameMsgHdr* hdr) {
    GmMapWindow* window = GmPanelRecordCreate<GmMapWindow>(hdr);
    const uint32_t frameId = hdr->frameId;
    window->viewport = GmMapViewportCreate(frameId, FrameTestStyles(frameId, GM_MAP_WINDOW_STYLE_INSET) != 0);
    if (GmMapIsMissionMapMode()) {
        // Set before the layers exist, so they need no ZoomChanged. It replaces the zoom held in
        // the game context.
        GmMapViewportSetZoom(window->viewport, MISSION_MAP_ZOOM);
        AddLayer(window, GmMapLayerMissionImageCreate(window->viewport));
    } else {
        AddLayer(window, GmMapLayerWorldCreate(window->viewport));
    }
    if (MissionCliGetMap() != MISSION_MAP_OUTPOST && CommandsHeroes())
        AddLayer(window, GmMapLayerHeroFlagsCreate(window->viewport));
    AddLayer(window, GmMapLayerMarkersCreate(window->viewport));
    if (IsObserver())
        AddLayer(window, GmMapLayerObservedCreate(window->viewport));
    FrameSetMouseFlags(frameId, FRAME_MOUSE_MIDDLE | FRAME_MOUSE_WHEEL, 0);
    SetTitle(frameId);
    FrameSetMouseFlags(frameId, FRAME_MOUSE_DROP, 0);
    for (uint32_t msgId : WINDOW_SUBSCRIPTIONS)
        FrameSubscribe(frameId, msgId);
    window->markerModel = ArrowCreate();
    UpdateMarker(window);
    // The snap opens the window on the followed point instead of gliding there. WindowLayout
    // clamps the target again when it sets the size.
    window->viewport->SetCentre(GmMapGetFollowPoint(window->viewport), true);
}

// The layers go before the viewport they were created with, and the record goes last because it
// holds the pointers to both.
void WindowDestroy(const FrameMsgHdr* hdr, GmMapWindow* window) {
    HandleCloseSafe(window->markerModel);
    for (GmMapLayer* layer : window->layers)
        MemDeleteObject(layer);
    MemDeleteObject(window->viewport);
    GmPanelRecordDestroy<GmMapWindow>(hdr);
}

void WindowUpdate(GmMapWindow* window, float dt) {
    GmMapViewport* viewport = window->viewport;
    const Vec2 q = GmMapGetFollowPoint(viewport);
    const float dx = q.x - window->lastFollow.x, dy = q.y - window->lastFollow.y;
    // Compares with the point of the previous update, not with the view's centre, as lastFollow is
    // replaced every time.
    const bool moved = dx * dx + dy * dy > FOLLOW_MOVED_SQUARED;
    window->lastFollow = q;
    // The max ends the countdown at exactly 0, which the equality tests below rely on. A pause of
    // 1 becomes 0.5 after 0.5 seconds and 0 after another 0.6.
    if (window->followPause != 0)
        window->followPause = std::max(0.0f, window->followPause - dt);
    // Runs before any recentring below, so a target set in this update starts to pull the view in
    // the next one.
    MathSmoothCd2(&viewport->smoothing, dt);
    const bool observer = IsObserver();
    if (window->dragging) {
        // The player walking while a button is held does not pull the view away.
        if (moved || observer)
            window->followPause = observer ? FOLLOW_PAUSE_OBSERVER_SECONDS : FOLLOW_PAUSE_SECONDS;
    } else if (observer) {
        const float zoom = viewport->Zoom();
        const float w = viewport->width / zoom, h = viewport->height / zoom;
        // The shorter side sets the margin for both axes. A view of 40 by 30 gets 3.75, so the
        // point may stray 16.25 sideways and 11.25 up or down from the centre.
        const float margin = std::min(w, h) * OBSERVER_MARGIN;
        const Vec2 c = GmMapViewportCentre(viewport);
        const bool inside = q.x >= c.x - w / 2 + margin && q.x <= c.x + w / 2 - margin && q.y >= c.y - h / 2 + margin &&
                            q.y <= c.y + h / 2 - margin;
        if (!inside && window->followPause == 0)
            viewport->SetCentre(q, false);
    } else if (moved && window->followPause == 0) {
        // Needs movement in this very update: after a pan the view stays where it was put until
        // the player walks again.
        viewport->SetCentre(q, false);
    }
    // Layers are updated during a drag as well, after the viewport has its centre for this update.
    for (GmMapLayer* layer : window->layers)
        layer->Update(dt);
    UpdateMarker(window);
}

// The three transforms are saved around the whole pass, since the window and its layers share
// them, and popped in reverse order. The second loop puts what layers draw in DrawOver above
// everything from the first.
void WindowDraw(GmMapWindow* window) {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_WORLD);
    for (GmMapLayer* layer : window->layers)
        layer->Draw();
    for (GmMapLayer* layer : window->layers)
        layer->DrawOver();
    if (window->markerModel && !AreaIsEmpty(window->viewport->area)) {
        // Sets the view again for the arrow, so it does not depend on what the layers left in the
        // transforms.
        GmMapViewportSetRenderTransforms(window->viewport);
        GrModelsSetFrustum(1, &window->markerModel);
        GrDeviceDraw(nullptr, 1, &window->markerModel, 0);
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void WindowMouseDown(GmMapWindow* window, const FrameMsgMouse& mouse) {
    const Vec2 point = {mouse.x, mouse.y};
    // Comes before layers and drag, so this click starts neither. Without the privilege, the same
    // modifiers fall through to an ordinary press.
    if (MissionCliIsPrivileged() && (mouse.modifiers & MODIFIERS_MOVE) == MODIFIERS_MOVE) {
        const Vec2 world = GmMapViewportToWorld(window->viewport, GmMapViewportToMap(window->viewport, point));
        CharCliMoveToPoint(world.x, world.y, 0);
        return;
    }
    // Goes from the last layer added to the first, so the one drawn on top gets the press first.
    // Testing before the decrement ends the unsigned count without wrapping, also for an empty
    // list.
    for (uint32_t i = window->layers.Count(); i-- > 0;) {
        if (window->layers[i]->MouseDown(mouse))
            return;
    }
    window->dragging = true;
    window->dragPoint = point;
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(DRAG_CURSOR_ART, art);
    FrameSetCursorArt(window->frameId, art, DRAG_CURSOR_HOTSPOT);
}

void WindowMouseMove(GmMapWindow* window, const FrameMsgMouse& mouse) {
    if (!window->dragging) {
        // Layers hear about mouse moves just while no drag is going on.
        for (GmMapLayer* layer : window->layers)
            layer->MouseMove(mouse);
        return;
    }
    GmMapViewport* viewport = window->viewport;
    const Vec2 point = {mouse.x, mouse.y};
    if (mouse.buttonState & DRAG_BUTTON_PAN) {
        // Both points are converted with the same centre and zoom, so their difference is the
        // mouse's travel in map units. Going from x 0.9 to 0.65 in a view 40 wide moves the centre
        // 5 to the right.
        const Vec2 from = GmMapViewportToMap(viewport, window->dragPoint), to = GmMapViewportToMap(viewport, point);
        const Vec2 centre = GmMapViewportCentre(viewport);
        // The snap keeps the map under the cursor; a glide would lag behind it.
        viewport->SetCentre(Vec2{centre.x + from.x - to.x, centre.y + from.y - to.y}, true);
    }
    // With both buttons held, the pan has already set the target, and the zoom then clamps that
    // new target.
    if (mouse.buttonState & DRAG_BUTTON_ZOOM) {
        GmMapViewportSetZoom(viewport, viewport->Zoom() + (point.y - window->dragPoint.y) * DRAG_ZOOM_PER_UNIT);
        ZoomChanged(window);
    }
    // Moved on last, because pan and zoom both measure from the previous point.
    window->dragPoint = point;
}

void WindowWheel(GmMapWindow* window, const FrameMsgMouse& mouse) {
    // In wheel messages the button field carries the signed delta; the cast keeps a turn of -120
    // negative, which lowers the zoom by 0.5.
    const float delta = float(int32_t(mouse.button));
    GmMapViewportSetZoom(window->viewport, GmContextGet()->worldMapZoom + delta * WHEEL_ZOOM_PER_UNIT);
    ZoomChanged(window);
}

// The world point of a frame-normalised point; false when it lies off the current map.
bool DropPoint(const GmMapWindow* window, Vec2 point, Vec2* world) {
    if (!MapIsCreated())
        return false;
    *world = GmMapViewportToWorld(window->viewport, GmMapViewportToMap(window->viewport, point));
    MapRect rect;
    MapGetRect(&rect);
    // The near edges belong to the map and the far edges do not. The world point is written even
    // when it lies outside, so callers must go by the result.
    return world->x >= rect.x0 && world->x < rect.x1 && world->y >= rect.y0 && world->y < rect.y1;
}

void WindowDrop(GmMapWindow* window, const FrameMsgDropTarget& drop) {
    Vec2 world;
    // The value points at a local variable, so the parent must read or copy the point during the
    // notification.
    if (DropPoint(window, Vec2{drop.x, drop.y}, &world))
        FrameNotify(window->frameId, GM_MAP_WINDOW_NOTIFY_DROP, reinterpret_cast<uintptr_t>(&world), nullptr);
}

void WindowDropQuery(const GmMapWindow* window, const FrameMsgDropTarget& drop) {
    Vec2 world;
    // A query with a nonzero dataWord, or with nowhere to put the answer, is left unanswered here.
    if (drop.dataWord == 0 && drop.dropResult)
        *drop.dropResult = DropPoint(window, Vec2{drop.x, drop.y}, &world) ? 1 : 0;
}

void WindowLayout(GmMapWindow* window, const FrameMsgLayout& layout) {
    window->width = window->viewport->width = layout.clientWidth;
    window->height = window->viewport->height = layout.clientHeight;
    // Must follow the new sizes, which the clamp reads: a larger window may need its centre
    // further from the bounds.
    window->viewport->SetCentre(GmMapViewportTarget(window->viewport), true);
}

// The inset's shadow wedge from its near edges to the anchor, in the frame's content layer 0.
void DrawTail(const GmMapWindow* window, const FrameMsgDraw& draw) {
    Vec2 anchor;
    FrameConvertPoint(&anchor, FrameGetParent(window->frameId), window->anchor, window->frameId);
    const float left = draw.window.x1 + 5, top = draw.window.y1 + 4, right = draw.window.x2 - 4,
                bottom = draw.window.y2 + 3;
    // Picks the edges nearest the anchor: ex2 and ey3 are the near ones, ex0 and ey1 the far ones.
    // Vertex 0 is the anchor, 1 the near corner, 2 the other end of the near horizontal edge and 3
    // the other end of the near vertical edge.
    const bool flipX = (left + right) * 0.5f > anchor.x, flipY = (top + bottom) * 0.5f > anchor.y;
    const float ex0 = flipX ? right : left, ex2 = flipX ? left : right;
    const float ey1 = flipY ? bottom : top, ey3 = flipY ? top : bottom;
    const Vec3 vertices[4] = {{anchor.x, anchor.y, 0}, {ex2, ey3, 0}, {ex0, ey3, 0}, {ex2, ey1, 0}};
    uint16_t indices[6];
    uint32_t count = 0;
    // One triangle for each axis on which the anchor lies beyond the inset. With edges 0 to 100
    // and 0 to 80, an anchor at (150, 40) gives just the side triangle (150,40), (100,80),
    // (100,0), while (150, 120) gives both.
    if (anchor.y < std::min(top, bottom) || anchor.y > std::max(top, bottom)) {
        for (uint16_t i : {0, 2, 1})
            indices[count++] = i;
    }
    if (anchor.x < std::min(left, right) || anchor.x > std::max(left, right)) {
        for (uint16_t i : {0, 1, 3})
            indices[count++] = i;
    }
    // An anchor within the inset on both axes needs no wedge.
    if (!count)
        return;
    HGrTexture texture = GrTextureCreateSolid(WEDGE_COLOR);
    HGrMaterial material = GrMaterialCreate(1, &texture, &TEX_OP_MODULATE, nullptr, nullptr, nullptr, 0, 0);
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION, vertices, count, indices, 0);
    HGrModel model = material && geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    if (model) {
        GrModelSetGroup(model, WEDGE_MODEL_GROUP);
        FrameContentAddModels(window->frameId, 1, &model, WEDGE_LAYER, true);
    }
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
}

uint32_t WindowMessage(const FrameMsgHdr* hdr, GmMapWindow* window, void* data, void* result) {
    const uint32_t msgId = hdr->msgId;
    // Messages in this range go to all layers and end here without the default procedure. For them
    // the result pointer carries a plain number, not an address.
    if (msgId >= UI_MSG_FIRST && msgId <= UI_MSG_LAST) {
        const uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(result));
        for (GmMapLayer* layer : window->layers)
            layer->UiMessage(msgId, data, value);
        return 0;
    }
    switch (msgId) {
    case FRAME_MSG_DRAWN:
        // The wedge is rebuilt when content layer 0, where DrawTail puts it, is invalid; bit 0
        // stands for that layer.
        if (!window->viewport->IsFreeWindow() && (static_cast<const FrameMsgDraw*>(data)->invalidLayers & 1))
            DrawTail(window, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_MOUSE_DOWN: WindowMouseDown(window, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_MOVE: WindowMouseMove(window, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_MOUSE_UP:
        // A release after a press that a layer took has no drag to end and leaves the cursor
        // alone. The release of either button ends a drag.
        if (window->dragging) {
            window->dragging = false;
            FrameClearCursor(window->frameId);
        }
        break;
    case FRAME_MSG_WHEEL: WindowWheel(window, *static_cast<const FrameMsgMouse*>(data)); break;
    case FRAME_MSG_DROP: WindowDrop(window, *static_cast<const FrameMsgDropTarget*>(data)); break;
    case FRAME_MSG_DROP_QUERY: WindowDropQuery(window, *static_cast<const FrameMsgDropTarget*>(data)); break;
    case FRAME_MSG_VIEWPORT_RENDER: WindowDraw(window); break;
    case FRAME_MSG_LAYOUT: WindowLayout(window, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_RENDER: WindowUpdate(window, *static_cast<const float*>(data)); break;
    case GM_MAP_WINDOW_MSG_ANCHOR:
        // A null point keeps the previous anchor.
        if (data)
            window->anchor = *static_cast<const Vec2*>(data);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// The base query and creation are handled before the record is looked up, because WindowCreate is
// what makes it. Messages that find no record get the default handling.
uint32_t GmMapWindowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_UNIT_COORDS;
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_CREATE:
        WindowCreate(hdr);
        return FrameDefProc(hdr, data, result);
    default: break;
    }
    GmMapWindow* window = GmPanelRecordGet<GmMapWindow>(hdr);
    if (!window)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_DESTROY) {
        // Frees the record, so window must not be used afterwards; the default procedure still
        // receives the message.
        WindowDestroy(hdr, window);
        return FrameDefProc(hdr, data, result);
    }
    return WindowMessage(hdr, window, data, result);
}

GmMapWindow* GmMapWindowTestGet(uint32_t frameId) {
    return GmMapClassRecord<GmMapWindow>(frameId, GmMapWindowProc);
}
