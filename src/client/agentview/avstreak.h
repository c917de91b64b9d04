// Streaks: fading ribbons drawn behind a moving model (a projectile's trail, a weapon's swing)
// between the two action points of the streak key on the model. While young a streak adds
// segments at its class's rate; every segment fades at the class's fade time, and the streak goes
// once all have faded. The render collection updates and draws them every frame. Main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "engine/gr/grmodel.h"
#include "engine/model/model.h"

typedef HHandle HStreak;

const uint32_t STREAK_CLASSES = 12;
// StreakCreate flag: the caller takes no handle; the module's list holds the only reference.
const uint32_t STREAK_NO_HANDLE = 0x1;

// A streak of class `streakClass` (below STREAK_CLASSES) on `model` that grows for `duration`
// seconds (capped below 60), or null: class 0, no model, a duration that is not a positive number,
// or a model without both streak points. Null with STREAK_NO_HANDLE too.
HStreak StreakCreate(uint32_t streakClass, HModel model, float duration, uint32_t flags);
// Advances every streak by `elapsed` seconds and adds the render models of the living ones to
// `models`; whether it added any.
bool StreakUpdateAll(float elapsed, TArray<HGrModel>* models);
void StreakShutdown();

// For tests: the streaks alive, and a streak's segments made and slots in use.
uint32_t StreakTestCount();
uint32_t StreakTestSegments(HStreak streak);
uint32_t StreakTestSlots(HStreak streak);
