// Interim profile readers of sound.h: categories and reverb environments are not read yet.
#include "base/rtl/log.h"
#include "engine/sound/sound.h"

void SndLoadConfig(const wchar_t*) {
    LogMsg(0, "SndLoadConfig (interim)");
}

void SndLoadReverbConfig(const wchar_t*) {
    LogMsg(0, "SndLoadReverbConfig (interim)");
}
