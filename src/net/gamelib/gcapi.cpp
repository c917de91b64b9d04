/*
 * Logs each call and keeps no state, so no call depends on an earlier one. Initialising succeeds
 * for any port, while account preferences are always refused.
 */
#include "net/gamelib/gcapi.h"

#include "base/rtl/log.h"

bool GcApiInitialize(uint32_t port) {
    LogMsg(0, "GcApiInitialize (interim) %u", port);
    return true;
}

void GcApiShutdown() {
    LogMsg(0, "GcApiShutdown (interim)");
}

void GcSetAuthServer(const wchar_t*) {
    LogMsg(0, "GcSetAuthServer (interim)");
}

uint32_t GcGetHomeTerritory() {
    LogMsg(0, "GcGetHomeTerritory (interim)");
    return 0;
}

// The block itself is not read; only its size reaches the log.
bool GcSetAccountPrefs(uint32_t bytes, const void*) {
    LogMsg(0, "GcSetAccountPrefs (interim) %u bytes", bytes);
    return false;
}
