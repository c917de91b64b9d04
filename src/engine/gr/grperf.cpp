#include "engine/gr/grperf.h"

#include "base/rtl/assertion.h"

uint32_t GrPerfGetCounter(uint32_t counter, uint32_t period) {
    ASSERT(counter < GR_COUNTERS);
    ASSERT(period < GR_PERIODS);
    return 0;
}
