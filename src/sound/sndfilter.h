// Level filters: a smoothed loudness level per millisecond of a sound's 16-bit PCM, computed as the
// decode thread produces the samples and read back by the game while the sound plays (for example
// to move a speaking character's mouth). Filters form chains; a chain's reference count lives on
// its last filter. The decode thread feeds, the game thread reads and resets, neither locks: a
// read may see a ring entry from before or after a concurrent write.
#pragma once

#include <cstdint>

struct SndFilterChain;

// Filter kinds; only the level filter exists.
const uint32_t SND_FILTER_LEVEL = 0;

// Where reads start after a reset: 200 ms behind the start of the ring.
const uint32_t SND_FILTER_READ_START = 200;

// A new chain of one filter of `kind` (which must be SND_FILTER_LEVEL), holding one reference.
SndFilterChain* SndFilterCreate(uint32_t kind = SND_FILTER_LEVEL);

// Adds, respectively drops, a reference of `chain`; the last one frees it. Null is accepted.
void SndFilterAddRef(SndFilterChain* chain);
void SndFilterRelease(SndFilterChain* chain);

// Prepares every filter of `chain` for PCM of `samplesPerSec` with a ring of `ringSize` entries
// (one a millisecond; at least one is kept), reading on by `advanceMs` entries a read; resets it.
void SndFilterInit(SndFilterChain* chain, uint32_t samplesPerSec, uint32_t ringSize, uint32_t advanceMs);

// Lets every filter of `chain` analyse `bytes` bytes of interleaved signed 16-bit samples; a last
// odd byte is no sample.
void SndFilterFeed(SndFilterChain* chain, const void* data, uint32_t bytes);

// Sets the advance of every filter of `chain` to `ms` and gives its first filter's level.
float SndFilterAdvance(SndFilterChain* chain, uint32_t ms);

// Starts reading again SND_FILTER_READ_START entries into the ring (taken modulo its size).
void SndFilterReset(SndFilterChain* chain);

// --- For tests only ---
// The read and write indexes of the chain's first filter.
void SndFilterTestGetIndexes(SndFilterChain* chain, uint32_t* readIndex, uint32_t* writeIndex);
