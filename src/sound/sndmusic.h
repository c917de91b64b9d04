// Streaming music: one long track plays at a time, streamed by the decode thread from its file or
// from the adaptive-music library. A new track does not cut the current one: the current track
// fades out and the newest requested track follows (a track held with SND_FLAG_MUSIC_HOLD plays
// to its end first). Tracks are controlled through HMusic handles. Game thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "sound/sound.h"

typedef HHandle HMusic;

const uint32_t SND_MUSIC_KEY = HandleKey("amus");
// The longest fade a track is given by SndMusicFadeAll.
const uint32_t SND_MUSIC_MAX_FADE_MS = 3500;
// The fade of a track stopped any other way.
const uint32_t SND_MUSIC_DEFAULT_FADE_MS = 1000;

// A new track of the file `name` requested with `info` (which must not ask for no handle), queued
// behind the playing one, which stops unless held. While the null device is current the handle has
// no track and is never active. Close it with HandleClose: the track then stops.
HMusic SndMusicCreate(const wchar_t* name, const SndInfo& info);
// Whether `music` still has its track.
bool SndMusicIsActive(HMusic music);
// The volume (0..1) of the track of `music`; sent at once.
void SndMusicSetVolume(HMusic music, float volume);
// Destroys the waiting tracks and stops the playing one with its own fade.
void SndMusicStopAll();
// As SndMusicStopAll, the playing track fading over `ms` (at most 3500; 0 stops it at once).
void SndMusicFadeAll(uint32_t ms);
// Destroys every track at once.
void SndMusicDestroyAll();
// The per-frame step (SndUpdate).
void SndMusicUpdate();
// For type 3 only: the playing track's volume is computed and sent again.
void SndMusicRefreshVolume(uint32_t type);

// --- For tests only ---
// The millisecond clock of envelope steps (null: the sound clock).
void SndMusicTestSetClock(uint32_t (*clock)());
// The state of the track of `music` (0 open .. 4 done), or -1 without one; the tracks queued.
int32_t SndMusicTestGetState(HMusic music);
uint32_t SndMusicTestCount();
