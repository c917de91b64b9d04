// The world map frame's camera of gmmapworldint.h and its conversions between frame pixels and
// map units.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "ui/game/map/gmmapworldint.h"

namespace {

// Keeps the camera's rectangle over the world map and converts points through it. Aiming writes a
// target, the clamp keeps it inside the bounds, and the rectangle is built from the smoothed
// centre and the blend when next asked for. The setters clear `valid`, and both conversions and
// the pointer scale go through the getter, so they agree on one rectangle.
float ClampCameraAxis(float target, float size, uint32_t lo, uint32_t hi) {
    // The strict test keeps the clamp's lower limit below its upper one: over 0..4000 with size
    // 1000, target 200 becomes 500. A view as wide as the bounds or wider stands at their middle.
    if (size < float(hi) - float(lo))
        return std::clamp(target, float(lo) + size / 2, float(hi) - size / 2);
    return (float(lo) + float(hi)) / 2;
}

}  // namespace

MathRect GmMapWorldCameraGetRect(GmMapWorldCamera* camera) {
    // Code that writes the smoothed centre, viewport or bounds directly must clear `valid`, or the
    // old rectangle is returned.
    if (camera->valid)
        return camera->rect;
    const float w = camera->viewport.x, h = camera->viewport.y, m = camera->blend;
    const GmMapArea& b = camera->bounds;
    // The whole world fits the frame's shorter side.
    const float s = w < h ? (float(b.x1) - float(b.x0)) / w : (float(b.y1) - float(b.y0)) / h;
    // At blend 0 the smoothed centre has no weight, so the view stands at the middle of the bounds
    // wherever the camera is aimed.
    const float cx = camera->smoothing.value[0] * m + (float(b.x0) + float(b.x1)) * 0.5f * (1 - m);
    const float cy = camera->smoothing.value[1] * m + (float(b.y0) + float(b.y1)) * 0.5f * (1 - m);
    const float halfW = (w * s * (1 - m) + m * w) * 0.5f, halfH = (m * h + (1 - m) * h * s) * 0.5f;
    camera->rect = {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
    camera->valid = true;
    return camera->rect;
}

void GmMapWorldCameraClamp(GmMapWorldCamera* camera, bool snap) {
    MathSmoothCd2Record& s = camera->smoothing;
    const GmMapArea& b = camera->bounds;
    s.target[0] = ClampCameraAxis(s.target[0], camera->viewport.x, b.x0, b.x1);
    s.target[1] = ClampCameraAxis(s.target[1], camera->viewport.y, b.y0, b.y1);
    // Without `snap` only the target moves and the visible centre stays where it was.
    if (snap) {
        s.value[0] = s.target[0];
        s.value[1] = s.target[1];
    }
    camera->valid = false;
}

void GmMapWorldCameraAim(GmMapWorldCamera* camera, Vec2 point, bool snap) {
    camera->smoothing.target[0] = point.x;
    camera->smoothing.target[1] = point.y;
    GmMapWorldCameraClamp(camera, snap);
}

Vec2 GmMapWorldCameraCentre(const GmMapWorldCamera* camera) {
    return {camera->smoothing.value[0], camera->smoothing.value[1]};
}

Vec2 GmMapWorldCameraTarget(const GmMapWorldCamera* camera) {
    return {camera->smoothing.target[0], camera->smoothing.target[1]};
}

void GmMapWorldCameraSetBlend(GmMapWorldCamera* camera, float blend) {
    camera->blend = blend;
    camera->valid = false;
}

Vec2 GmMapWorldMouseToPixels(const GmMapWorld* world, const FrameMsgMouse* msg) {
    ASSERT_MSG(msg, "msg");
    const Vec2& size = world->camera.viewport;
    return {(msg->x + 1) * 0.5f * size.x, (msg->y + 1) * 0.5f * size.y};
}

Vec2 GmMapWorldPixelsToMap(GmMapWorld* world, Vec2 pixels) {
    const MathRect r = GmMapWorldCameraGetRect(&world->camera);
    const Vec2& size = world->camera.viewport;
    // Pixel y runs up and map y runs down, hence the flip: pixel y 0 gives `r.y2`, the rectangle's
    // lower edge.
    return {r.x1 + pixels.x / size.x * (r.x2 - r.x1), r.y1 + (1 - pixels.y / size.y) * (r.y2 - r.y1)};
}

Vec2 GmMapWorldMapToPixels(GmMapWorld* world, Vec2 map) {
    const MathRect r = GmMapWorldCameraGetRect(&world->camera);
    const Vec2& size = world->camera.viewport;
    return {(map.x - r.x1) / (r.x2 - r.x1) * size.x, (1 - (map.y - r.y1) / (r.y2 - r.y1)) * size.y};
}

void GmMapWorldUpdatePointerScale(GmMapWorld* world) {
    const MathRect r = GmMapWorldCameraGetRect(&world->camera);
    GmMapViewSetPointerScale(&world->view, std::min(1.0f, (r.x2 - r.x1) / world->camera.viewport.x));
}
