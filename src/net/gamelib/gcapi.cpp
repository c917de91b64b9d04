#include "net/gamelib/gcapi.h"

#include "base/rtl/log.h"

uint32_t GcGetHomeTerritory() {
    LogMsg(0, "GcGetHomeTerritory (interim)");
    return 0;
}

bool GcSetAccountPrefs(uint32_t bytes, const void*) {
    LogMsg(0, "GcSetAccountPrefs (interim) %u bytes", bytes);
    return false;
}
