// Level filters: a smoothed loudness level per millisecond of a sound's PCM, read back while the
// sound plays (SndGetLevel).
//
// Interim: level filters are not built yet; a sound asking for one gets none and reads level 0.
#pragma once

#include <cstdint>

struct SndFilterChain;

// A new filter chain for a sound's data, or null.
SndFilterChain* SndFilterCreate();
// Drops the caller's reference on `chain` (null is accepted).
void SndFilterRelease(SndFilterChain* chain);
// Advances `chain` by `ms` and gives its current level.
float SndFilterAdvance(SndFilterChain* chain, uint32_t ms);
// Starts the chain over for a new playing.
void SndFilterReset(SndFilterChain* chain);
