// The countdown clock: a shaded sector over a rectangle of the interface that shrinks as the time
// of a countdown passes, showing the time left. The skill widgets lay it over skill icons; each
// clock is initialised with its total, given a rectangle and a model once, updated every frame by
// its owner until the countdown ends, and then released.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grmodel.h"

struct GmClock {
    HGrDynaset vertices;  // the sector's triangles, rebuilt in place
    float elapsed;
    MathRect rect;
    float total;
};

// Starts the clock at elapsed 0 of `total` seconds over an empty rectangle. The first clock makes
// the translucent material all clocks share.
void GmClockInit(GmClock* clock, float total);
// Releases the clock's vertices; the last clock releases the shared material.
void GmClockRelease(GmClock* clock);
// Sets `elapsed` of `total` seconds (elapsed is kept within 0..total) and rebuilds the sector.
void GmClockSet(GmClock* clock, float elapsed, float total);
// Advances the clock by `elapsed` seconds, never past the total, and rebuilds the sector. Returns
// 1 while time is left, 0 once the countdown has ended.
uint32_t GmClockUpdate(GmClock* clock, float elapsed);
// Places the clock over `rect` (a valid rectangle) and returns a new model of its sector, which the
// caller owns; null when the device cannot make one.
HGrModel GmClockBuildModel(GmClock* clock, const MathRect& rect);
