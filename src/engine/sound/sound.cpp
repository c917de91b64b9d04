/*
 * Each call is logged by name and returns without keeping any state, so their order has no effect
 * here. Numeric arguments are printed; file names are not.
 */
#include "engine/sound/sound.h"

#include "base/rtl/log.h"

void SndSetDeviceType(uint32_t type) {
    LogMsg(0, "SndSetDeviceType (interim) %u", type);
}

// The key prints in hex, as the SND_PARAM constants are written, the value in decimal.
void SndSetParam(uint32_t key, uint32_t value) {
    LogMsg(0, "SndSetParam (interim) 0x%08x %u", key, value);
}

void SndLoadConfig(const wchar_t*) {
    LogMsg(0, "SndLoadConfig (interim)");
}

void SndLoadReverbConfig(const wchar_t*) {
    LogMsg(0, "SndLoadReverbConfig (interim)");
}

void SndInitialize(uint32_t flags) {
    LogMsg(0, "SndInitialize (interim) %u", flags);
}

void SndSetAppActive(uint32_t active) {
    LogMsg(0, "SndSetAppActive (interim) %u", active);
}

void SndShutdown() {
    LogMsg(0, "SndShutdown (interim)");
}
