// The objective's pointer markers on the world map view (gmmapview.h): B spins on the objective,
// A points from the current map toward an objective elsewhere.
#include <cmath>

#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtransform.h"
#include "ui/game/map/gmmapart.h"
#include "ui/game/map/gmmapviewint.h"

namespace {

// Keeps two marker quads for the objective, of which at most one is drawn per call, chosen by the
// view's selectedPointer. Setting the targets decides which quads are visible and fixes the
// direction of A, while B is turned a little on each update. An infinite coordinate stands for a
// missing target, and every step checks for it. Drawing places the quad from the current target,
// scale and angle, so changing those needs no rebuild.
const uint32_t POINTER_ART = 111829;
const uint32_t POINTER_TEXTURE_FLAGS = 16;
const uint32_t POINTER_MODEL_GROUP = 6;
// The marker's side in map units at pointer scale 1; near the player it fades out within 36 units.
const float POINTER_SIDE = 24.0f;
const float POINTER_FADE_UNITS = 36.0f;
// One turn every 16 seconds.
const float POINTER_TURNS_PER_SECOND = 0.0625f;
const float TWO_PI = 6.2831853f;

bool IsSet(Vec2 target) {
    return !std::isinf(target.x) && !std::isinf(target.y);
}

// Pointer A shows the right half of the art, pointer B the left.
void ShowPointer(GmMapView* view, uint32_t k) {
    HGrModel model = view->pointerModel[k];
    if (!IsSet(view->pointerTarget[k])) {
        GrModelSetVisible(model, 0);
        return;
    }
    GrModelSetVisible(model, 1);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{k == GM_MAP_POINTER_A ? 0.5f : 0.0f, 0, 0});
    // Halving u makes the quad span half the texture's width; the shift of 0.5 selects the right
    // half for A.
    GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, 1, 1});
    GrModelSetTexTransform0(model, 0);
}

}  // namespace

void GmMapViewBuildPointers(GmMapView* view) {
    HGrTexture texture = GmMapArtTexture(POINTER_ART, POINTER_TEXTURE_FLAGS);
    const uint32_t texOp = 7, layerFlags = 2458;
    const int32_t texTransform = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, &texTransform, 992, 0);
    for (HGrModel& model : view->pointerModel) {
        // A unit quad centred on the origin, so that drawing can scale and turn it about its own
        // middle.
        model = GrBuildQuadModel(MathRect{-0.5f, -0.5f, 0.5f, 0.5f}, 0, 1, material);
        GrModelSetGroup(model, POINTER_MODEL_GROUP);
        GrModelSetVisible(model, 0);
    }
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
}

void GmMapViewSetPointers(GmMapView* view, int32_t index, Vec2 targetA, Vec2 targetB) {
    view->pointerIndex = index;
    view->pointerTarget[GM_MAP_POINTER_A] = targetA;
    view->pointerTarget[GM_MAP_POINTER_B] = targetB;
    // Only A's angle starts over; B keeps its angle, so setting targets again does not make the
    // spin jump. A also stays at 0 when the map rectangle is empty, since there is no centre to
    // point from.
    view->pointerAngle[GM_MAP_POINTER_A] = 0;
    const uint32_t* r = view->mapRect;
    if (IsSet(targetA) && r[0] < r[2] && r[1] < r[3]) {
        const Vec2 centre = {float(r[0] + r[2]) / 2, float(r[1] + r[3]) / 2};
        const Vec2 fromMap = {targetA.x - centre.x, targetA.y - centre.y};
        const Vec2 fromPlayer = {targetA.x - view->playerPos.x, targetA.y - view->playerPos.y};
        // Toward the target from the map, unless the player stands beyond it.
        const Vec2 dir = fromMap.x * fromPlayer.x + fromMap.y * fromPlayer.y >= 0 ? fromMap : fromPlayer;
        // With the map centre at (100, 100), the target at (200, 100) and the player at (250,
        // 100), the dot product is -5000, so the direction is (-50, 0), half a turn. y is negated
        // because map y grows downward.
        view->pointerAngle[GM_MAP_POINTER_A] = std::atan2(-dir.y, dir.x);
    }
    for (uint32_t k = 0; k < GM_MAP_POINTERS; ++k)
        ShowPointer(view, k);
}

void GmMapViewClearPointers(GmMapView* view) {
    GmMapViewSetPointers(view, -1, Vec2{INFINITY, INFINITY}, Vec2{INFINITY, INFINITY});
}

void GmMapViewSetPointerScale(GmMapView* view, float scale) {
    view->pointerScale = scale;
}

void GmMapViewSetPlayerPos(GmMapView* view, float x, float y) {
    // A position of (0, 0) counts as not yet known. Leaving it sets the targets again so that A's
    // direction uses the real position; later moves do not turn A.
    const bool first = view->playerPos.x == 0 && view->playerPos.y == 0;
    view->playerPos = {x, y};
    if (first)
        GmMapViewSetPointers(view, view->pointerIndex, view->pointerTarget[GM_MAP_POINTER_A],
                             view->pointerTarget[GM_MAP_POINTER_B]);
}

void GmMapViewSpinPointers(GmMapView* view, float elapsed) {
    if (!IsSet(view->pointerTarget[GM_MAP_POINTER_B]))
        return;
    float& angle = view->pointerAngle[GM_MAP_POINTER_B];
    // An elapsed time of 4 seconds takes off a quarter turn. Adding one turn below is enough for
    // steps of up to 16 seconds.
    angle -= elapsed * POINTER_TURNS_PER_SECOND * TWO_PI;
    if (angle < 0)
        angle += TWO_PI;
}

void GmMapViewDrawPointer(GmMapView* view) {
    const uint32_t k = view->selectedPointer;
    if (k >= GM_MAP_POINTERS || !IsSet(view->pointerTarget[k]))
        return;
    const Vec2 target = view->pointerTarget[k];
    HGrModel model = view->pointerModel[k];
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{target.x, -target.y, 0});
    GrTransformScale(GR_TRANSFORM_WORLD, POINTER_SIDE * view->pointerScale);
    GrTransformRotate(GR_TRANSFORM_WORLD, view->pointerAngle[k], GrVec3{0, 0, -1});
    GrModelSetTransform(model, 0);
    const float dx = target.x - view->playerPos.x, dy = target.y - view->playerPos.y;
    const float squared = dx * dx + dy * dy;
    // Squares are compared so the root is taken only within range. An alpha of 200 at 18 units
    // becomes 100, and at the target itself 0. The result overwrites selectedAlpha, so it must be
    // set afresh before the next draw or the fade is applied twice.
    if (view->detailAmount == 1.0f && squared <= POINTER_FADE_UNITS * POINTER_FADE_UNITS)
        view->selectedAlpha = uint32_t(std::floor(float(view->selectedAlpha) * std::sqrt(squared) / POINTER_FADE_UNITS));
    // White with alpha in the top byte, so selectedAlpha must not exceed 255.
    const uint32_t color = view->selectedAlpha << 24 | 0xFFFFFFu;
    GrModelSetColor(model, &color);
    GrModelsSetFrustum(1, &model);
    GrDeviceDraw(nullptr, 1, &model, 0);
}
