// Interim music of sndmusic.h.
#include "engine/sound/sndmusic.h"

void SndMusicDestroyAll() {}

void SndMusicFadeAll(uint32_t) {}

void SndMusicUpdate() {}

void SndMusicRefreshVolume(uint32_t) {}
void SndMusicStopAll() {}
