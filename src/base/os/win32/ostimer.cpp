// The multimedia timer's resolution of ostime.h.
#include <windows.h>

#include <mmsystem.h>

#include "base/os/win32/ostime.h"

uint32_t OsTimeChoosePeriod(uint32_t minimum, uint32_t maximum) {
    uint32_t period = minimum < 1 ? 1 : minimum;
    // The maximum is applied last and so wins when the limits conflict: 5 and 3 give 3.
    return period > maximum ? maximum : period;
}

uint32_t OsTimeBeginPeriod() {
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR)
        return 0;
    uint32_t period = OsTimeChoosePeriod(caps.wPeriodMin, caps.wPeriodMax);
    // Answering the period itself lets the caller hand the same value to OsTimeEndPeriod, as
    // Windows requires.
    return timeBeginPeriod(period) == TIMERR_NOERROR ? period : 0;
}

void OsTimeEndPeriod(uint32_t period) {
    if (period)
        timeEndPeriod(period);
}
