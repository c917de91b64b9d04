// Interim decode thread of snddecode.h: no decoding; every task is done at once without sound.
#include "engine/sound/snddecode.h"

#include "base/rtl/log.h"

int SndDecodeInitialize() {
    return 1;
}

void SndDecodeShutdown() {}

void SndDecodeUpdate() {}

HDecodeTask SndDecodeTaskCreate(HFile, const void*, uint32_t, uint32_t, SndFilterChain*) {
    LogMsg(0, "SndDecodeTaskCreate (interim)");
    return nullptr;
}

int SndDecodeTaskPoll(HDecodeTask* task, SndDeviceSound** sound, uint32_t* bufferBytes, SndWaveFormat*) {
    *task = nullptr;
    *sound = nullptr;
    *bufferBytes = 0;
    return 1;
}

void SndDecodeFadeOut(SndDeviceSound*, uint32_t, int32_t) {}

int SndDecodeShouldStream(const void*, uint32_t, uint32_t) {
    return 0;
}
