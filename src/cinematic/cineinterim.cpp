// The interim operations the cut-scene player calls (cineinterim.h).
#include "cinematic/cineinterim.h"

#include "base/rtl/log.h"

void PostProcEffectSetValue(float value) {
    LogMsg(0, "PostProcEffectSetValue (interim) %g", double(value));
}

void PostProcEffectSetLevels(float amount, float scale) {
    LogMsg(0, "PostProcEffectSetLevels (interim) %g %g", double(amount), double(scale));
}
