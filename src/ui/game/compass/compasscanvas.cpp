// The compass canvas of compasscanvas.h: its life, its flags, its pings and the player's input.
#include "ui/game/compass/compasscanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avflag.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "ui/game/compass/compasscanvasint.h"
#include "ui/game/compass/compassgeom.h"
#include "ui/game/compass/compassint.h"
#include "ui/game/gmcam.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"

namespace {

const uint32_t CANVAS_PREF_FIXED = 92;
const uint32_t CANVAS_MODEL_GROUP = 6;
const uint32_t CANVAS_STROKE_LAYER = 4;
// Pings and flags share a layer, which takes its models at once.
const uint32_t CANVAS_PING_LAYER = 8;
// A point is on the disc within this squared distance from its centre, in units of the square.
const float CANVAS_DISC_SQUARED = 0.1650390625f;
const float CANVAS_PING_RADIUS = 0.375f;
const uint32_t CANVAS_PING_RED = 0xFFFF0000;
const float CANVAS_PING_SECONDS = 3;
const float CANVAS_PING_QUAD_SCALE = 19.2f;
const uint32_t CANVAS_PING_SOUND = 63533;
const uint32_t CANVAS_FLAG_SOUND = 50466;
const uint32_t CANVAS_FLAG_IMAGES_HIGHLIGHTED = 4;
const float CANVAS_CELL_UNITS = 96;
const uint32_t CANVAS_NO_AGENT = 0;

struct CanvasArt {
    uint32_t file, textureFlags, texOp, layerFlags, sortOrder;
};
const CanvasArt CANVAS_STROKE = {50465, 16, 4, 482, 4};
const CanvasArt CANVAS_PING_QUAD = {50468, 32, 4, 410, 0};
const CanvasArt CANVAS_PING_RING = {49225, 32, 4, 2458, 0};

struct CanvasFlagVertex {
    float x, y, z, u, v;
};
const uint32_t CANVAS_FLAG_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
const uint16_t CANVAS_FLAG_INDICES[6] = {0, 1, 2, 2, 1, 3};

const float CANVAS_NO_POINT = INFINITY;

float CanvasWidth(const CompassCanvas* canvas) {
    return canvas->square.x2 - canvas->square.x1;
}

float CanvasHeight(const CompassCanvas* canvas) {
    return canvas->square.y2 - canvas->square.y1;
}

HGrMaterial CanvasMaterial(const CanvasArt& art) {
    return UiArtMaterial(art.file, art.textureFlags, art.texOp, art.layerFlags, 0, art.sortOrder);
}

HGrModel CanvasGroup(HGrModel model) {
    if (model)
        GrModelSetGroup(model, CANVAS_MODEL_GROUP);
    return model;
}

uint32_t CanvasWithAlpha(uint32_t color, float share) {
    uint32_t alpha = uint32_t(std::floor(float(color >> 24) * std::clamp(share, 0.0f, 1.0f)));
    return (color & 0x00FFFFFF) | alpha << 24;
}

// --- Flags ---

bool FlagPointPlaced(const CharCliPoint& point) {
    return point.x != CANVAS_NO_POINT || point.y != CANVAS_NO_POINT || point.plane != 0;
}

// Flag `command`'s image from the flag list: the first four by command, the highlighted ones after.
HGrModel FlagModel(const CompassCanvas* canvas, uint32_t command, bool highlight) {
    if (!canvas->flagImages)
        return nullptr;
    uint32_t image = (command < COMPASS_BUTTONS ? command : 1) + (highlight ? CANVAS_FLAG_IMAGES_HIGHLIGHTED : 0);
    Vec2 dims, pos;
    HGrMaterial material = FrameImageListGetImage(canvas->flagImages, image, &dims, &pos);
    const CanvasFlagVertex vertices[4] = {{-0.5f, 0.5f, 0, pos.x, pos.y},
                                          {0.5f, 0.5f, 0, pos.x + dims.x, pos.y},
                                          {-0.5f, -0.5f, 0, pos.x, pos.y + dims.y},
                                          {0.5f, -0.5f, 0, pos.x + dims.x, pos.y + dims.y}};
    HGrGeoset geoset = material ? GrGeosetCreate(4, CANVAS_FLAG_FVF, vertices, 6, CANVAS_FLAG_INDICES, 0) : nullptr;
    HGrModel model = geoset ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    return CanvasGroup(model);
}

void FlagShow(CompassCanvas* canvas, uint32_t command, const CharCliPoint& point, bool highlight) {
    CompassFlag& flag = canvas->flags[command];
    if (!flag.placed)
        flag.model = FlagModel(canvas, command, highlight);
    flag.placed = true;
    flag.world = {point.x, point.y};
}

// The flag slot of hero agent `agent`: its place among the party's heroes; COMPASS_COMMANDS when
// it is no hero of the party or beyond the seventh.
uint32_t FlagSlotOfAgent(uint32_t agent) {
    if (agent == CANVAS_NO_AGENT)
        return 0;
    uint32_t index = 0;
    for (uint32_t slot = 1; slot < COMPASS_COMMANDS; ++slot) {
        const CharCliHeroActive* hero = CharCliHeroEnum(&index);
        if (!hero)
            break;
        if (hero->agent == agent)
            return slot;
    }
    return COMPASS_COMMANDS;
}

void FlagsCreate(CompassCanvas* canvas) {
    CharCliPoint all;
    CharCliGetServerPoint(&all);
    if (FlagPointPlaced(all) && std::isfinite(all.x) && std::isfinite(all.y))
        FlagShow(canvas, 0, all, false);
    uint32_t index = 0;
    for (uint32_t slot = 1; slot < COMPASS_COMMANDS; ++slot) {
        const CharCliHeroActive* hero = CharCliHeroEnum(&index);
        if (!hero)
            break;
        if (FlagPointPlaced(hero->point) && std::isfinite(hero->point.x) && std::isfinite(hero->point.y))
            FlagShow(canvas, slot, hero->point, false);
    }
}

void FlagsUpdate(CompassCanvas* canvas) {
    const float scale = std::min(CanvasWidth(canvas), CanvasHeight(canvas)) * 32 / 256;
    for (const CompassFlag& flag : canvas->flags) {
        if (!flag.model)
            continue;
        Vec2 p = CompassCanvasProject(canvas, flag.world, COMPASS_DISC_RADIUS);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{p.x, canvas->square.y1 + p.y, 0});
        GrTransformScale(GR_TRANSFORM_WORLD, scale);
        GrModelSetTransform(flag.model, 0);
    }
}

// --- Pings ---

HGrModel PingQuad() {
    HGrMaterial material = CanvasMaterial(CANVAS_PING_QUAD);
    HGrModel quad = material ? GrBuildQuadModel(MathRect{-0.5f, -0.5f, 0.5f, 0.5f}, 0, GR_BUILD_MAP_UNIT, material)
                             : nullptr;
    HandleCloseSafe(material);
    return CanvasGroup(quad);
}

// The ring covers the whole disc; its texture transform draws the ring where the ping is.
HGrModel PingRing(const CompassCanvas* canvas) {
    const float w = CanvasWidth(canvas), h = CanvasHeight(canvas);
    if (!(w > 0) || !(h > 0))
        return nullptr;
    HGrMaterial material = CanvasMaterial(CANVAS_PING_RING);
    HGrModel ring = material ? GrBuildDiscModel(GrVec3{w / 2, h / 2, 0}, COMPASS_DISC_RADIUS * std::min(w, h), 16,
                                                GR_BUILD_MAP_UNIT, material)
                             : nullptr;
    HandleCloseSafe(material);
    if (!ring)
        return nullptr;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{0, canvas->square.y1, 0});
    GrModelSetTransform(ring, 0);
    return CanvasGroup(ring);
}

CompassPing* PingAdd(CompassCanvas* canvas, Vec2 world, uint32_t color) {
    if (canvas->pingCount >= COMPASS_PINGS)
        return nullptr;
    CompassPing& ping = canvas->pings[canvas->pingCount++];
    ping = {};
    ping.color = color;
    ping.world = world;
    ping.quad = PingQuad();
    ping.ring = PingRing(canvas);
    if (FrameIsVisible(canvas->frameId)) {
        wchar_t sound[FILE_ID_NAME_CHARS];
        FileMakeIdName(CANVAS_PING_SOUND, sound);
        ping.sound = SndPlay(sound, 0);
    }
    FrameInvalidate(canvas->frameId);
    return &ping;
}

void PingClose(CompassPing* ping) {
    HandleCloseSafe(ping->quad);
    HandleCloseSafe(ping->ring);
    HandleCloseSafe(ping->sound);
}

// Each second the ring grows from the ping's point and fades; a following ping's is half as large.
void PingPlace(const CompassCanvas* canvas, CompassPing* ping) {
    float phi = std::fmod(ping->age, 1.0f);
    float grown = std::max(ping->age > 1 ? 0.4f * phi : phi, 0.001f);
    float size = ping->follows ? 2.0f : 1.0f;
    if (ping->ring) {
        uint32_t color = CanvasWithAlpha(ping->color, 1 - phi * phi);
        GrModelSetColor(ping->ring, &color);
        Vec2 n = {(ping->world.x - canvas->centre.x) / COMPASS_RANGE, (ping->world.y - canvas->centre.y) / COMPASS_RANGE};
        Vec2 o = CompassRotate(n, canvas->direction);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, 0.5f, 0});
        GrTransformScale(GR_TRANSFORM_TEXTURE0, size / grown);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{-0.5f, -0.5f, 0});
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f * o.x, 0.5f * o.y, 0});
        GrModelSetTexTransform0(ping->ring, 0);
    }
    if (ping->quad) {
        Vec2 p = CompassCanvasProject(canvas, ping->world, CANVAS_PING_RADIUS);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{p.x, canvas->square.y1 + p.y, 0});
        GrTransformScale(GR_TRANSFORM_WORLD, CANVAS_PING_QUAD_SCALE);
        GrModelSetTransform(ping->quad, 0);
        uint32_t color = CanvasWithAlpha(ping->color, ping->age > 2 ? 1 - phi * phi : 1);
        GrModelSetColor(ping->quad, &color);
    }
}

void PingsUpdate(CompassCanvas* canvas) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < canvas->pingCount; ++i) {
        CompassPing& ping = canvas->pings[i];
        ping.age += canvas->seconds;
        if (ping.age > CANVAS_PING_SECONDS || (ping.agent && !AvValidate(ping.agent))) {
            PingClose(&ping);
            continue;
        }
        if (ping.follows) {
            Vec3 position;
            AvAgentGetPosition(&position, ping.agent);
            ping.world = {position.x, position.y};
        }
        PingPlace(canvas, &ping);
        canvas->pings[kept++] = ping;
    }
    if (kept == canvas->pingCount)
        return;
    canvas->pingCount = kept;
    FrameInvalidate(canvas->frameId);
}

// --- Input ---

// A local stroke begins, unless the last one's points still wait to be sent.
void StrokeBegin(CompassCanvas* canvas, Vec2 point) {
    if (canvas->outgoingCount)
        return;
    uint32_t id = canvas->freeIdCount ? canvas->freeIds[0] : canvas->nextId;
    CompassStroke* stroke = CompassStrokeAdd(canvas, COMPASS_OWNER_LOCAL, id, 0xFFFFFFFF);
    if (!stroke)
        return;
    if (canvas->freeIdCount) {
        std::memmove(canvas->freeIds, canvas->freeIds + 1, (canvas->freeIdCount - 1) * sizeof(uint32_t));
        canvas->freeIdCount -= 1;
    } else {
        canvas->nextId += 1;
    }
    canvas->strokeId = id;
    Vec2 world = CompassCanvasToWorld(canvas, point);
    CompassStrokeAppend(stroke, 0, world);
    CompassStrokeAppend(stroke, 0, world);
    canvas->lastPointTime = TimeGetMs();
    canvas->drawing = true;
}

CharKnot WorldToCell(Vec2 world) {
    return {int32_t(std::lround(world.x / CANVAS_CELL_UNITS)), int32_t(std::lround(world.y / CANVAS_CELL_UNITS))};
}

// Queues a point for the next packet; a packet holds at most what one game message carries.
void QueueCell(CompassCanvas* canvas, Vec2 world) {
    if (canvas->outgoingCount < CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT)
        canvas->outgoing[canvas->outgoingCount++] = WorldToCell(world);
}

CompassStroke* StrokeDrawn(CompassCanvas* canvas) {
    return canvas->drawing ? CompassStrokeFind(canvas, COMPASS_OWNER_LOCAL, canvas->strokeId) : nullptr;
}

// Sends what the player drew since the last packet, one packet every 250 ms.
void StrokeSend(CompassCanvas* canvas, int32_t elapsed) {
    const int32_t period = 250;
    if (elapsed < canvas->sendTimer) {
        canvas->sendTimer -= elapsed;
        return;
    }
    canvas->sendTimer = period - canvas->sendTimer;
    if (!canvas->outgoingCount)
        return;
    CharCliCompassDraw(canvas->strokeId, canvas->outgoingCount, canvas->outgoing);
    canvas->outgoingCount = 0;
}

bool WorldUsable(Vec2 world) {
    return std::isfinite(world.x) && std::isfinite(world.y);
}

}  // namespace

// --- Shared with the strokes ---

Vec2 CompassCanvasProject(const CompassCanvas* canvas, Vec2 world, float radius) {
    const float w = CanvasWidth(canvas), h = CanvasHeight(canvas);
    const float scale = COMPASS_DISC_RADIUS / COMPASS_RANGE;
    Vec2 r = CompassRotate({(world.x - canvas->centre.x) * scale, (world.y - canvas->centre.y) * scale},
                           canvas->direction);
    float squared = r.x * r.x + r.y * r.y;
    if (squared > radius * radius) {
        float inverse = MathRsqrtFast(squared);
        r = {r.x * inverse * radius, r.y * inverse * radius};
    }
    return {(r.x + 0.5f) * w, (r.y + 0.5f) * h};
}

Vec2 CompassCanvasToWorld(const CompassCanvas* canvas, Vec2 point) {
    Vec2 centre = {0, 0};
    Vec2 direction = {1, 0};
    AgentId agent = AvGetControlledAgent();
    if (agent && AvValidate(agent)) {
        Vec3 position;
        AvAgentGetPosition(&position, agent);
        centre = {position.x, position.y};
        Vec3 view;
        GmCamGetViewDirection(&view, 0);
        direction = {0, 1};
        if (!PrefGetFlag(CANVAS_PREF_FIXED) && view.x * view.x + view.y * view.y > 0) {
            direction = {view.x, view.y};
            MathNormalizeFast2(&direction);
        }
    }
    return CompassUnproject(canvas->square, centre, direction, point);
}

void CompassCanvasAddPing(CompassCanvas* canvas, Vec2 world, uint32_t color) {
    PingAdd(canvas, world, color);
}

// --- The canvas ---

CompassCanvas* CompassCanvasCreate(uint32_t frameId, const MathRect& square, HFrameImageList flagImages) {
    auto* canvas = MemNewObject<CompassCanvas>(__FILE__, __LINE__);
    std::memset(static_cast<void*>(canvas), 0, sizeof(*canvas));
    canvas->frameId = frameId;
    canvas->flagImages = flagImages ? HandleDuplicate(flagImages) : nullptr;
    canvas->direction = {0, 1};
    for (uint32_t i = 0; i < COMPASS_LOCAL_IDS; ++i)
        canvas->freeIds[i] = COMPASS_LOCAL_IDS - 1 - i;
    canvas->freeIdCount = COMPASS_LOCAL_IDS;
    canvas->nextId = COMPASS_LOCAL_IDS;
    canvas->sendTimer = 250;
    canvas->lastUpdate = TimeGetMs();
    canvas->strokeSet = GrDynasetCreate(COMPASS_QUAD_FVF, 0);
    HGrMaterial material = CanvasMaterial(CANVAS_STROKE);
    canvas->strokeModel =
        material && canvas->strokeSet ? GrModelCreate(1, &canvas->strokeSet, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(material);
    CanvasGroup(canvas->strokeModel);
    CompassCanvasSetRect(canvas, square);
    FlagsCreate(canvas);
    return canvas;
}

void CompassCanvasDestroy(CompassCanvas* canvas) {
    if (!canvas)
        return;
    for (uint32_t i = 0; i < canvas->pingCount; ++i)
        PingClose(&canvas->pings[i]);
    for (CompassFlag& flag : canvas->flags)
        HandleCloseSafe(flag.model);
    HandleCloseSafe(canvas->strokeModel);
    HandleCloseSafe(canvas->strokeSet);
    HandleCloseSafe(canvas->flagImages);
    MemDeleteObject(canvas);
}

void CompassCanvasSetRect(CompassCanvas* canvas, const MathRect& square) {
    canvas->square = square;
    if (!canvas->strokeModel)
        return;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{0, square.y1, 0});
    GrModelSetTransform(canvas->strokeModel, 0);
}

void CompassCanvasAddContent(const CompassCanvas* canvas, const CompassContent& content) {
    if (canvas->strokeModel)
        CompassContentAdd(content, 1, &canvas->strokeModel, CANVAS_STROKE_LAYER);
    HGrModel models[COMPASS_PINGS * 2 + COMPASS_COMMANDS];
    uint32_t count = 0;
    for (uint32_t i = 0; i < canvas->pingCount; ++i) {
        for (HGrModel model : {canvas->pings[i].ring, canvas->pings[i].quad}) {
            if (model)
                models[count++] = model;
        }
    }
    for (const CompassFlag& flag : canvas->flags) {
        if (flag.model)
            models[count++] = flag.model;
    }
    CompassContentAdd(content, count, models, CANVAS_PING_LAYER);
}

void CompassCanvasUpdate(CompassCanvas* canvas, Vec2 centre, Vec2 direction) {
    canvas->centre = centre;
    canvas->direction = direction;
    uint32_t now = TimeGetMs();
    int32_t elapsed = std::max(int32_t(now - canvas->lastUpdate), 0);
    canvas->seconds = float(elapsed) / 1000;
    PingsUpdate(canvas);
    FlagsUpdate(canvas);
    StrokeSend(canvas, elapsed);
    CompassStrokeBuildRibbons(canvas);
    canvas->lastUpdate = now;
}

bool CompassCanvasInDisc(const CompassCanvas* canvas, Vec2 point) {
    const float w = CanvasWidth(canvas), h = CanvasHeight(canvas);
    if (!(w > 0) || !(h > 0))
        return false;
    float dx = point.x / w - 0.5f, dy = (point.y - canvas->square.y1) / h - 0.5f;
    return dx * dx + dy * dy < CANVAS_DISC_SQUARED;
}

void CompassCanvasMouseDown(CompassCanvas* canvas, Vec2 point, CompassCanvasAction action, uint32_t command) {
    if (action == COMPASS_CANVAS_BEGIN_STROKE) {
        StrokeBegin(canvas, point);
        return;
    }
    if (command == COMPASS_COMMAND_NONE || !CompassCanvasInDisc(canvas, point))
        return;
    CompassSendFlag(command, AgentPoint{CompassCanvasToWorld(canvas, point), 0, 0});
}

void CompassCanvasMouseMove(CompassCanvas* canvas, Vec2 point) {
    CompassStroke* stroke = StrokeDrawn(canvas);
    if (!stroke || !stroke->count)
        return;
    Vec2 world = CompassCanvasToWorld(canvas, point);
    uint32_t now = TimeGetMs();
    if (int32_t(now - canvas->lastPointTime) <= 25) {
        stroke->points[stroke->count - 1] = {0, 0, world};
        return;
    }
    canvas->lastPointTime = now;
    if (!canvas->outgoingCount && stroke->count == 2)
        QueueCell(canvas, stroke->points[0].world);
    if (CompassStrokeAppend(stroke, 0, world))
        QueueCell(canvas, world);
}

void CompassCanvasMouseUp(CompassCanvas* canvas, Vec2 point) {
    CompassStroke* stroke = StrokeDrawn(canvas);
    canvas->drawing = false;
    if (!stroke || !stroke->count)
        return;
    Vec2 world = CompassCanvasToWorld(canvas, point);
    stroke->points[stroke->count - 1] = {0, 0, world};
    QueueCell(canvas, world);
    // A click without drawing is a ping: the server shows a one-point drawing as one to the others.
    if (stroke->count <= 2 && canvas->outgoingCount == 1) {
        PingAdd(canvas, world, CANVAS_PING_RED);
        CompassStrokeFree(canvas, stroke);
    }
}

void CompassCanvasPlaceFlagAtScreen(CompassCanvas*, Vec2 screenPoint, uint32_t command) {
    if (command == COMPASS_COMMAND_NONE || !MapIsCreated())
        return;
    GrVec3 nearPoint = GrTransformScreenToWorld(screenPoint.x, screenPoint.y, 0);
    GrVec3 farPoint = GrTransformScreenToWorld(screenPoint.x, screenPoint.y, 1);
    Vec3 ray = {farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
    float squared = ray.x * ray.x + ray.y * ray.y + ray.z * ray.z;
    if (!(squared > 0) || !std::isfinite(squared))
        return;
    float inverse = MathRsqrtFast(squared);
    Vec3 hit;
    uint32_t pathMap = 0;
    if (!MapIntersectLine(nearPoint, Vec3{ray.x * inverse, ray.y * inverse, ray.z * inverse}, &hit, &pathMap))
        return;
    CompassSendFlag(command, AgentPoint{{hit.x, hit.y}, pathMap, 0});
}

void CompassCanvasPlaceFlagAtWorld(CompassCanvas*, Vec2 worldPoint, uint32_t command) {
    if (command == COMPASS_COMMAND_NONE || !WorldUsable(worldPoint))
        return;
    CompassSendFlag(command, AgentPoint{worldPoint, 0, 0});
}

void CompassCanvasClearFlags(CompassCanvas*, uint32_t command) {
    const AgentPoint nowhere = {{CANVAS_NO_POINT, CANVAS_NO_POINT}, 0, 0};
    for (uint32_t i = 0; i < COMPASS_COMMANDS; ++i) {
        if ((command == COMPASS_EVERY_FLAG || command == i) && CompassIsFlagPlaced(i))
            CompassSendFlag(i, nowhere);
    }
}

void CompassCanvasSetFlag(CompassCanvas* canvas, uint32_t agent, const CharCliPoint& point, bool nearMarker) {
    uint32_t slot = FlagSlotOfAgent(agent);
    if (slot >= COMPASS_COMMANDS) {
        LogMsg(2, "Compass: flag of agent %u, which is no hero of the party, ignored", agent);
        return;
    }
    CompassFlag& flag = canvas->flags[slot];
    if (FlagPointPlaced(point)) {
        if (!WorldUsable({point.x, point.y})) {
            LogMsg(2, "Compass: flag of agent %u at no usable point, ignored", agent);
            return;
        }
        if (!flag.placed)
            UiPlaySound(CANVAS_FLAG_SOUND, false);
        FlagShow(canvas, slot, point, nearMarker);
        // The flag in the world stands on the map's ground; before a map there is none.
        if (MapIsCreated())
            AvFlagSet(slot, AgentPoint{{point.x, point.y}, point.plane, point.extra});
    } else {
        AvFlagClear(slot);
        HandleCloseSafe(flag.model);
        flag = {};
    }
    FrameInvalidate(canvas->frameId);
}

void CompassCanvasPingAt(CompassCanvas* canvas, const CompassRemotePing& ping) {
    PingAdd(canvas, Vec2{float(ping.x) * CANVAS_CELL_UNITS, float(ping.y) * CANVAS_CELL_UNITS}, ping.color);
}

void CompassCanvasPingAgent(CompassCanvas* canvas, uint32_t agent) {
    if (agent == CANVAS_NO_AGENT)
        return;
    if (CompassPing* ping = PingAdd(canvas, Vec2{0, 0}, CANVAS_PING_RED)) {
        ping->agent = agent;
        ping->follows = true;
    }
}

uint32_t CompassCanvasTestGetPingCount(const CompassCanvas* canvas) {
    return canvas->pingCount;
}

bool CompassCanvasTestHasFlag(const CompassCanvas* canvas, uint32_t command) {
    return command < COMPASS_COMMANDS && canvas->flags[command].placed;
}

uint32_t CompassCanvasTestGetRibbonVertices(const CompassCanvas* canvas) {
    return canvas->ribbonVertices;
}
