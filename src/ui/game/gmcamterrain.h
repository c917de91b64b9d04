// How the game camera keeps its eye out of the ground: before the eye is placed its pitch is raised
// so that the line from the target to the eye clears the terrain behind the target (terrain
// clearance); after it is placed it is dropped as a sphere onto the terrain triangles about it and
// raised to where the sphere first touches. Both read the current map.
#pragma once

#include <cstdint>

#include "ui/game/gmcamview.h"

// The pitch to use for an eye `distance` from `target` in the horizontal `direction` (toward the
// target from the eye, negated here): `pitch` raised so that the line clears the terrain profile
// plus a margin growing to 40 at the eye. `pitch` unchanged for a direction (0, 0) or with
// GM_CAM_VIEW_NO_CLEARANCE.
float GmCamClearancePitch(GmCamView* view, const Vec2& direction, float pitch, float distance, const Vec3& target);

// The same with slopes (z change per unit of horizontal distance from the target toward the eye):
// queries the terrain profile into the view's line list.
float GmCamClearanceSlope(GmCamView* view, const Vec2& direction, float slope, float distance, const Vec3& target);

// The cleared slope of `count` (at least 2) profile points running from `target` outward. A
// profile whose distances from the target stop growing where the camera's circle is reached ends
// the search with the slope found so far.
float GmCamProfileSlope(const Vec3* points, uint32_t count, float slope, float distance, const Vec3& target);

// `point` raised to the centre of a sphere of `radius` dropped from far above onto the terrain
// triangles under it, where the sphere first touches; unchanged outside the map's rectangle, over
// no terrain cells or when the sphere touches nothing above it.
Vec3 GmCamLiftAboveTerrain(const Vec3& point, float radius);
