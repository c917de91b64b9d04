// Implements envlight.h.
#include "engine/map/envlight.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"

namespace {

// The fill light is the sun's intensity at this share, white.
const float ENV_FILL_SHARE = 0.35f;
// It comes from the viewer's side, turned this far (60 degrees) about a horizontal axis.
const float ENV_FILL_TURN = 1.0471976f;
// Cells of the default zone's light partition, in tiles.
const uint32_t ENV_LIGHT_PARTITION_TILES = 32;
const uint8_t ENV_WHITE[4] = {255, 255, 255, 255};

// Wraps the four bytes in a struct so that ColorOf can return them by value; callers keep the
// result in a local and pass its bytes as a pointer.
struct LightColor {
    uint8_t bytes[4];
};

LightColor ColorOf(const EnvColor3& color) {
    return {{color.b, color.g, color.r, 255}};
}

// The sun moves only in the vertical x-z plane. The default angle 0.7853982 gives about (0.707, 0,
// 0.707), and since positive z points down here, the light travels downward.
Vec3 SunDirection(float angle) {
    return {std::cos(angle), 0.0f, std::sin(angle)};
}

GrVec3 ToGr(const Vec3& v) {
    return {v.x, v.y, v.z};
}

// Nulling the handle makes a second EnvLightDestroy harmless, because a null handle is not closed
// again.
void CloseIfSet(HGrLight* handle) {
    if (*handle)
        HandleClose(*handle);
    *handle = nullptr;
}

}  // namespace

void EnvLightInit(EnvLight* lights) {
    *lights = {};
    // A valid horizontal axis must exist before the first update: if the first view is vertical,
    // EnvLightUpdate turns the fill about this one.
    lights->fillAxis = {0, -1, 0};
}

// Overwrites the handles without closing them, so it needs a struct fresh from EnvLightInit or
// EnvLightDestroy.
void EnvLightBind(EnvLight* lights, const MapRect& rect, const EnvRecord& global) {
    lights->sunDirection = SunDirection(global.sunAngle);
    const LightColor sunColor = ColorOf(global.sunColor);
    const LightColor secondColor = ColorOf(global.secondColor);
    lights->sun = GrLightCreate(GR_LIGHT_DIRECTIONAL, sunColor.bytes, global.sunIntensity);
    GrLightSetDirection(lights->sun, ToGr(lights->sunDirection), 0);
    GrLightSetColorSecondary(lights->sun, secondColor.bytes, global.secondIntensity);
    lights->zone1 = GrLightZoneCreate(0);
    // Gets no direction here, because that depends on the viewer; EnvLightUpdate sets it on each
    // call. With a sun intensity of 0.8 the fill starts at 0.28.
    lights->fill = GrLightCreateInZone(lights->zone1, GR_LIGHT_DIRECTIONAL, ENV_WHITE,
                                       global.sunIntensity * ENV_FILL_SHARE);
    lights->zone2 = GrLightZoneCreate(GR_LIGHT_ZONE_NO_DEFAULT);
    lights->sun2 = GrLightCreateInZone(lights->zone2, GR_LIGHT_DIRECTIONAL, sunColor.bytes, global.sunIntensity);
    GrLightSetDirection(lights->sun2, ToGr(lights->sunDirection), 0);
    GrLightSetColorSecondary(lights->sun2, secondColor.bytes, global.secondIntensity);
    GrLightZoneSetPartition(nullptr, {rect.x0, rect.y0, rect.x1, rect.y1}, ENV_LIGHT_PARTITION_TILES);
}

// `previous` must be the settings the lights hold now, as a value equal in both records is not
// sent again.
void EnvLightUpdate(EnvLight* lights, const Vec3& viewDir, const EnvRecord& previous, const EnvRecord& next) {
    lights->sunDirection = SunDirection(next.sunAngle);
    if (!EnvColor3Equal(next.sunColor, previous.sunColor) || next.sunIntensity != previous.sunIntensity) {
        const LightColor color = ColorOf(next.sunColor);
        GrLightSetColor(lights->sun, color.bytes, next.sunIntensity);
        GrLightSetColor(lights->sun2, color.bytes, next.sunIntensity);
        // The fill follows the sun's intensity but stays white, whatever the sun's colour. Like
        // every sun setter here, the two above go to sun and sun2 alike, which keeps zone 2 a true
        // copy.
        GrLightSetColor(lights->fill, ENV_WHITE, next.sunIntensity * ENV_FILL_SHARE);
    }
    if (!EnvColor3Equal(next.secondColor, previous.secondColor) || next.secondIntensity != previous.secondIntensity) {
        const LightColor color = ColorOf(next.secondColor);
        GrLightSetColorSecondary(lights->sun, color.bytes, next.secondIntensity);
        GrLightSetColorSecondary(lights->sun2, color.bytes, next.secondIntensity);
    }
    if (next.sunAngle != previous.sunAngle) {
        GrLightSetDirection(lights->sun, ToGr(lights->sunDirection), 0);
        GrLightSetDirection(lights->sun2, ToGr(lights->sunDirection), 0);
    }
    // Looking straight up or down leaves no horizontal axis: the fill keeps turning about the last.
    const float lengthSq = viewDir.x * viewDir.x + viewDir.y * viewDir.y;
    if (lengthSq > 0) {
        const float scale = MathRsqrtFast(lengthSq);
        // The view's horizontal part turned a quarter circle and scaled to about unit length, so
        // it is perpendicular to the view. Looking along (0.6, 0.8, 0) gives about (0.8, -0.6, 0).
        lights->fillAxis = {viewDir.y * scale, -viewDir.x * scale, 0};
    }
    Vec3 fill;
    // Starts from the reversed view direction, light shining back at the viewer, and swings it
    // aside by the fixed angle.
    MathRotateAboutAxis(&fill, {-viewDir.x, -viewDir.y, -viewDir.z}, lights->fillAxis, ENV_FILL_TURN);
    GrLightSetDirection(lights->fill, ToGr(fill), 0);
}

void EnvLightSelectZone(const EnvLight* lights, uint32_t zone) {
    switch (zone) {
    case 0:
        GrLightZoneResetCurrent();
        break;
    case 1:
        GrLightZoneSetCurrent(lights->zone1);
        break;
    case 2:
        GrLightZoneSetCurrent(lights->zone2);
        break;
    default:
        ASSERT_NO_SWITCH_CASE(zone);
    }
}

void EnvLightDestroy(EnvLight* lights) {
    CloseIfSet(&lights->sun);
    CloseIfSet(&lights->zone1);
    CloseIfSet(&lights->fill);
    CloseIfSet(&lights->zone2);
    CloseIfSet(&lights->sun2);
}
