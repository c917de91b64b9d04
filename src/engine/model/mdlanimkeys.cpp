// The key index search of mdlanimkeys.h, which events and visibility switches use once a frame.
#include "engine/model/mdlanimkeys.h"

uint32_t IMdlAnimKeyIndex(const void* times, uint32_t count, int32_t t) {
    if (!count)
        return 0;
    if (t >= IMdlAnimKeyTime(times, count - 1))
        return count - 1;
    uint32_t index = 0;
    uint32_t lo = 0, hi = count;  // the answer lies in [lo, hi)
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (IMdlAnimKeyTime(times, mid) <= t) {
            index = mid;
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return index;
}
