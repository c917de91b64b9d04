// The game camera's solver: every controller ends its frame here with the point it wants to look
// at. It moves the view's yaw, pitch, distance and height toward their goals, places the eye and
// the look-behind eye on a sphere about the target point, keeps both out of the terrain, under
// the sea-level plane's ceiling and in front of obstacles, smooths the points and the field of view,
// and advances the view's timers.
#pragma once

#include "ui/game/gmcamview.h"

// One frame of `dt` seconds at blend `rate` (exactly 6 eases the view's last rate toward 6) looking
// at `target`; `facing` gives the yaw of a view that has none yet, `fov` the field of view to reach.
void GmCamSolve(GmCamView* view, float dt, float rate, const Vec3& target, const Vec2& facing, float fov);
