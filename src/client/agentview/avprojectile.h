// Projectiles: models that fly from a start point to an end point in a fixed time on a ballistic
// arc clearing the terrain between them, optionally trailing a streak, and sound where they land.
// The character and gadget views launch them; the module owns them and removes each when its
// flight is over. The agent views' render collection advances and draws them every frame. Main
// thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

struct Projectile;

// The arc of a flight: horizontal velocity, initial vertical velocity and the vertical
// acceleration g (positive pulls toward larger z, downward); z(t) = z0 + t (vz + g t).
struct ProjectileArc {
    float vx, vy, vz, g;
};

// Plans the arc from `start` to `end` in `flightTime` seconds over the ground profile `profile`
// (points (x, y, z) in order from the start, at least one; rewritten in place): it lands on the
// end, or on the ground above an end below it, and, for flights over 0.25 s, passes above every
// profile point. False when no arc fits (no horizontal speed, g beyond 7200, |vz| beyond 5000).
bool ProjectilePlanArc(const Vec3& start, const Vec3& end, float flightTime, TArray<Vec3>* profile,
                       ProjectileArc* arc);

// A projectile of the model file `fileName` from `start` to `end` in `flightTime` seconds (flags
// bit 0: tail first), or null: a time or point that is not a finite number, a time not above 0, a
// model file still loading, a horizontal distance outside 12..5000 units or no arc.
Projectile* ProjectileCreate(const wchar_t* fileName, const Vec3& start, const Vec3& end, float flightTime,
                             uint32_t flags);
// The projectile trails a streak of `streakClass` (1..11) from its first update; others are ignored.
void ProjectileSetStreak(Projectile* projectile, uint32_t streakClass);
// Advances every projectile by `elapsed` seconds, adding the flying ones to `models`; those whose
// flight is over sound their impact (unless a second or more late) and go.
void ProjectileUpdateAll(float elapsed, TArray<HGrModel>* models);
void ProjectileShutdown();
// For tests: the number of flying projectiles.
uint32_t ProjectileTestCount();
