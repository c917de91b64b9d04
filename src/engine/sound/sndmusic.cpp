// Interim music of sndmusic.h.
#include "engine/sound/sndmusic.h"

// Any request for music yields a null handle, no track counts as active, and the other calls do
// nothing.
void SndMusicDestroyAll() {}

void SndMusicFadeAll(uint32_t) {}

void SndMusicUpdate() {}

void SndMusicRefreshVolume(uint32_t) {}
void SndMusicStopAll() {}

HMusic SndMusicCreate(const wchar_t*, const SndInfo&) {
    return nullptr;
}

bool SndMusicIsActive(HMusic) {
    return false;
}

void SndMusicSetVolume(HMusic, float) {}
