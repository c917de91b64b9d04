// Streaks: fading ribbons behind moving edges (the swoosh behind a blade, a wing-tip trail).
// Each emitter follows one edge given by two points and periodically drops a cross-section of it
// into a ring of segments; the ribbon between them fades as they age. The model builder makes
// streaks from model files, so emitters with bad values are refused with a warning. Graphics
// thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grcloud.h"

typedef HHandle HGrStreak;

// Emitter flags.
const uint32_t GR_STREAK_NO_FADE = 0x1;
const uint32_t GR_STREAK_TEXTURE_FIXED = 0x2;
const uint32_t GR_STREAK_BY_DISTANCE = 0x4;

// The most segments all emitters of a streak may hold: two vertices each, 16-bit indices.
const uint32_t GR_STREAK_MAX_SEGMENTS = 32768;

// A streak placed by transform `group`.
HGrStreak GrStreakCreate(uint32_t group);
// Appends an emitter whose segments live `lifeTime` (> 0) and drop every `period` (> 0), its
// texture repeating `textureScale` times per life time. Returns its index, or -1 with a warning
// (also when its ring would take the streak beyond GR_STREAK_MAX_SEGMENTS).
int32_t GrStreakAddEmitter(HGrStreak streak, float lifeTime, float period, float textureScale, uint32_t flags);
// Moves emitter `emitter`'s edge to `a`, `b` after `elapsed` seconds; the points drift at
// `velocityA`, `velocityB` once dropped.
void GrStreakUpdateEmitter(HGrStreak streak, uint32_t emitter, float elapsed, const GrVec3& a, const GrVec3& velocityA,
                           const GrVec3& b, const GrVec3& velocityB);
// The streak's bounds become the union of its emitters'.
void GrStreakUpdateBounds(HGrStreak streak);
// Sets emitter `emitter`'s ARGB colour.
void GrStreakSetColor(HGrStreak streak, uint32_t emitter, uint32_t color);
