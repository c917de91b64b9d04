// The countdown clock of gmclock.h.
#include "ui/game/gmclock.h"

#include "base/rtl/assertion.h"

void GmClockInit(GmClock* clock, uint32_t) {
    *clock = {0, 0};
}

HGrModel GmClockBuildModel(GmClock*, const MathRect&) {
    return nullptr;
}

void GmClockRelease(GmClock*) {}

void GmClockSet(GmClock* clock, float elapsed, float total) {
    ASSERT_MSG(elapsed <= total, "elapsed <= total");
    *clock = {elapsed, total};
}

uint32_t GmClockUpdate(GmClock* clock, float elapsed) {
    clock->elapsed += elapsed;
    return clock->elapsed < clock->total ? 1 : 0;
}
