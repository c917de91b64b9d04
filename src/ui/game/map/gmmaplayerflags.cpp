// The map window's hero command flags of gmmapwindowint.h: the all-heroes flag and the flags of the
// first three heroes, each 32 pixels wide at its world point, in its second look near a shown marker.
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtransform.h"
#include "ui/game/compass/compassquad.h"
#include "ui/game/map/gmmapwindowint.h"

namespace {

// Keeps four flags, each a model with a quad in pixels around its own origin, and moves them by
// transform instead of rebuilding them. The create function makes the images and models first and
// then passes the client's current points to Set; later messages end in Set too. Set stores the
// point, shows or hides the model, picks its look and calls Place. A zoom change repeats Place
// alone, since the geometry does not depend on the zoom. Draw skips flags whose point is unset.
const uint32_t FLAG_ART = 256682;
const Coord2u FLAG_ART_DIMS = {128, 64};
const Coord2u FLAG_IMAGE_DIMS = {32, 32};
// Four flags a row; the second row is each flag near a marker.
const uint32_t FLAG_COLUMNS = 4;
// Must match the art: 128 / 32 gives four columns and 64 / 32 two rows.
const uint32_t FLAG_IMAGES = 8;
const uint32_t FLAG_IMAGE_FORMAT = 17;
const uint32_t FLAG_TEX_OP = 7;
const uint32_t FLAG_LAYER_FLAGS = 18;
const float FLAG_HALF = 16;
const uint32_t FLAG_WHITE = 0xFFFFFFFF;
// Two triangles sharing the diagonal from the top right corner (1) to the bottom left one (2).
const uint16_t FLAG_INDICES[6] = {0, 1, 2, 2, 1, 3};
// A flag within 384 world units of a shown marker is highlighted.
const float FLAG_NEAR_MARKER_SQUARED = 147456;

// The payload of the hero move message.
struct FlagHeroMove {
    uint32_t agent;
    CharCliPoint point;
};

// A point counts as unset when both coordinates are positive infinity. A single infinite
// coordinate, or a negative infinity, still counts as set.
bool FlagIsSet(Vec2 point) {
    return !(std::isinf(point.x) && point.x > 0 && std::isinf(point.y) && point.y > 0);
}

// Owns the image list and the models, which the destructor closes. Entry 0 is the flag of all
// heroes and entries 1 to 3 belong to the first three hero records.
struct GmMapLayerHeroFlags : GmMapLayer {
    explicit GmMapLayerHeroFlags(GmMapViewport* viewport) : GmMapLayer(viewport) {}
    ~GmMapLayerHeroFlags() override {
        for (Entry& entry : entries)
            HandleCloseSafe(entry.model);
        HandleCloseSafe(images);
    }
    void UiMessage(uint32_t msgId, const void* data, uint32_t value) override;
    void ZoomChanged() override;
    void Draw() override;
    void Set(uint32_t index, Vec2 point);
    void Place(uint32_t index);
    bool NearShownMarker(Vec2 point) const;
    // The flag's look of `row` over its geoset and material; false when the art is missing.
    bool Look(uint32_t index, uint32_t row, HGrGeoset* geoset, HGrMaterial* material) const;

    struct Entry {
        HGrModel model = nullptr;
        // Starts unset, so a flag is not drawn before it gets a point.
        Vec2 point = {INFINITY, INFINITY};
        uint32_t row = 0;
    };
    HFrameImageList images = nullptr;
    Entry entries[4];
};

// Images are numbered along the rows: flag 2 in row 1 is image 1 * 4 + 2 = 6. Both outputs are
// cleared first, so the caller can close them after a failure as well. It must do so, because the
// material may be set even when the geoset could not be made.
bool GmMapLayerHeroFlags::Look(uint32_t index, uint32_t row, HGrGeoset* geoset, HGrMaterial* material) const {
    *geoset = nullptr;
    *material = nullptr;
    if (!images)
        return false;
    Vec2 dims, pos;
    *material = FrameImageListGetImage(images, row * FLAG_COLUMNS + index, &dims, &pos);
    const float s0 = pos.x, t0 = pos.y, s1 = pos.x + dims.x, t1 = pos.y + dims.y;
    // Corners are in pixels with y upward, while t grows down the image, so the upper corners take
    // t0.
    const CompassQuadVertex vertices[4] = {{-FLAG_HALF, FLAG_HALF, 0, FLAG_WHITE, s0, t0},
                                           {FLAG_HALF, FLAG_HALF, 0, FLAG_WHITE, s1, t0},
                                           {-FLAG_HALF, -FLAG_HALF, 0, FLAG_WHITE, s0, t1},
                                           {FLAG_HALF, -FLAG_HALF, 0, FLAG_WHITE, s1, t1}};
    *geoset = *material ? GrGeosetCreate(4, COMPASS_QUAD_FVF, vertices, 6, FLAG_INDICES, 0) : nullptr;
    return *geoset;
}

bool GmMapLayerHeroFlags::NearShownMarker(Vec2 point) const {
    uint32_t index = 0;
    CharCliMarkerData marker;
    while (CharCliMarkerEnum(&index, &marker)) {
        const float dx = marker.x - point.x, dy = marker.y - point.y;
        // Squared distances avoid a root. The comparison is strict: 383 units away gives 146689
        // and is near, 384 gives exactly 147456 and is not.
        if (dx * dx + dy * dy < FLAG_NEAR_MARKER_SQUARED && GmMapMarkerIsShown(viewport->area, marker))
            return true;
    }
    return false;
}

// Moves the quad to the map point of its world point. Map y grows downward and the drawn y upward,
// hence the minus sign. Scaling by 1 / zoom cancels the view's zoom: at zoom 2 the half side of 16
// becomes 8 map units, which is again 16 pixels.
void GmMapLayerHeroFlags::Place(uint32_t index) {
    Entry& entry = entries[index];
    if (!entry.model)
        return;
    const Vec2 map = GmMapWorldToMap(viewport->area, entry.point);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{map.x, -map.y, 0});
    GrTransformScale(GR_TRANSFORM_WORLD, 1.0f / viewport->Zoom());
    GrModelSetTransform(entry.model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void GmMapLayerHeroFlags::Set(uint32_t index, Vec2 point) {
    Entry& entry = entries[index];
    // Stored before the model is checked, so the point is kept even when the art is missing.
    entry.point = point;
    if (!entry.model)
        return;
    const bool visible = FlagIsSet(point);
    GrModelSetVisible(entry.model, visible);
    // An unset flag stops here: infinity must not reach the distance test or the transform, and
    // the old row stays in the entry.
    if (!visible)
        return;
    entry.row = NearShownMarker(point) ? 1 : 0;
    HGrGeoset geoset;
    HGrMaterial material;
    // When the look cannot be made the model keeps the one it had, but is still moved.
    if (Look(index, entry.row, &geoset, &material)) {
        GrModelSetGeometry(entry.model, 0, geoset);
        GrModelSetMaterial(entry.model, 0, material);
    }
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    Place(index);
}

void GmMapLayerHeroFlags::UiMessage(uint32_t msgId, const void* data, uint32_t) {
    // Both messages handled below read their payload, so one without data is dropped first.
    if (!data)
        return;
    if (msgId == UI_MSG_MAP_POINT_SET) {
        const auto* point = static_cast<const CharCliPoint*>(data);
        Set(0, Vec2{point->x, point->y});
        return;
    }
    if (msgId != UI_MSG_HERO_COMMAND_MOVE)
        return;
    // The flag of the hero's place among the hero records; later heroes have none, and a move
    // for an agent that is no hero (the client drops those) places nothing.
    const auto* move = static_cast<const FlagHeroMove*>(data);
    uint32_t cursor = 0;
    // Starts at 1 because entry 0 is not a hero's. The cursor and the index advance together, so
    // the second hero record is flag 2.
    for (uint32_t index = 1; index < FLAG_COLUMNS; ++index) {
        const CharCliHeroActive* hero = CharCliHeroEnum(&cursor);
        if (!hero)
            return;
        if (hero->agent == move->agent) {
            Set(index, Vec2{move->point.x, move->point.y});
            return;
        }
    }
}

void GmMapLayerHeroFlags::ZoomChanged() {
    for (uint32_t index = 0; index < FLAG_COLUMNS; ++index) {
        // Unset points are passed over, as Place would put infinity into the transform.
        if (FlagIsSet(entries[index].point))
            Place(index);
    }
}

void GmMapLayerHeroFlags::Draw() {
    GmMapViewportSetRenderTransforms(viewport);
    for (Entry& entry : entries) {
        if (!entry.model || !FlagIsSet(entry.point))
            continue;
        GrModelsSetFrustum(1, &entry.model);
        GrDeviceDraw(nullptr, 1, &entry.model, 0);
    }
}

}  // namespace

GmMapLayer* GmMapLayerHeroFlagsCreate(GmMapViewport* viewport) {
    auto* layer = MemNewObject<GmMapLayerHeroFlags>(__FILE__, __LINE__, viewport);
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(FLAG_ART, art);
    layer->images =
        FrameImageListCreate(FLAG_IMAGE_FORMAT, FLAG_TEX_OP, FLAG_LAYER_FLAGS, FLAG_IMAGE_DIMS, FLAG_ART_DIMS, art, FLAG_IMAGES);
    for (uint32_t index = 0; index < FLAG_COLUMNS; ++index) {
        HGrGeoset geoset;
        HGrMaterial material;
        // The models begin with the plain look; Set below replaces it for a flag near a marker.
        // Without art the entry stays without a model, which the other methods check for.
        if (layer->Look(index, 0, &geoset, &material))
            layer->entries[index].model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        HandleCloseSafe(geoset);
        HandleCloseSafe(material);
    }
    CharCliPoint all;
    CharCliGetServerPoint(&all);
    layer->Set(0, Vec2{all.x, all.y});
    uint32_t cursor = 0;
    for (uint32_t index = 1; index < FLAG_COLUMNS; ++index) {
        const CharCliHeroActive* hero = CharCliHeroEnum(&cursor);
        // A place with no hero gets the unset point, which hides its model.
        layer->Set(index, hero ? Vec2{hero->point.x, hero->point.y} : Vec2{INFINITY, INFINITY});
    }
    return layer;
}

// The layer must come from GmMapLayerHeroFlagsCreate, as the cast is not checked, and the index
// must be below 4. For an unset flag the row is the last one chosen.
Vec2 GmMapLayerHeroFlagsTestPoint(GmMapLayer* layer, uint32_t index, uint32_t* row) {
    const auto& entry = static_cast<GmMapLayerHeroFlags*>(layer)->entries[index];
    *row = entry.row;
    return entry.point;
}
