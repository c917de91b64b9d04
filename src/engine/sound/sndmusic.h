// Streaming music: one track plays at a time, the newest request waits its turn.
//
// Interim: music is not built yet; there is never a track.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/sound/sound.h"

typedef HHandle HMusic;

// A new music track of the file `name` requested with `info`; interim: no track is made.
HMusic SndMusicCreate(const wchar_t* name, const SndInfo& info);
// Whether the track of `music` still exists.
bool SndMusicIsActive(HMusic music);
// The volume (0..1) of the track of `music`.
void SndMusicSetVolume(HMusic music, float volume);

// Destroys every track at once.
void SndMusicDestroyAll();
// Stops every track, the playing one with a fade of `ms` (at most 3500).
void SndMusicFadeAll(uint32_t ms);
// The per-frame step.
void SndMusicUpdate();
// For type 3 only: the playing track's volume is computed and sent again.
void SndMusicRefreshVolume(uint32_t type);
// Destroys waiting tracks and stops the playing one with its own fade time.
void SndMusicStopAll();
