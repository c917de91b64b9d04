// The countdown clock: a shaded sector over a rectangle of the interface that shrinks as the time
// of a countdown passes. The skill widgets lay it over skill icons.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

// A countdown: `elapsed` of `total` seconds. Interim: it keeps the time and shows no face.
struct GmClock {
    float elapsed;
    float total;
};
// Starts the clock at `elapsed` 0 of nothing.
void GmClockInit(GmClock* clock, uint32_t flags);
// The clock's face over `rect`, a model the caller owns. Interim: no face, null.
HGrModel GmClockBuildModel(GmClock* clock, const MathRect& rect);
// Releases what the clock shares with the others. Interim: nothing is shared.
void GmClockRelease(GmClock* clock);
// Sets `elapsed` (at most `total`) of `total` seconds.
void GmClockSet(GmClock* clock, float elapsed, float total);
// Advances the clock by `elapsed` seconds; 0 once the countdown has ended.
uint32_t GmClockUpdate(GmClock* clock, float elapsed);
