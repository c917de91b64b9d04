// The wave-table unit: reads a sample held in memory directly and resamples it to the output rate,
// following its voice's loop points, loop count, direction, sentence and start and end times.
// Every software voice holds one. Positions and speeds are 32.32 fixed point.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_kernels.h"

struct AudVoice;

struct AudDspWaveTable {
    AudDsp dsp;  // first: the unit's operations see the wave table through it
    AudFixed position;  // frames, counted over the whole sentence of a sentence sound
    AudFixed speed;
    int32_t direction;  // 0 forward, 1 backward
    float frequency;    // the absolute frequency last set
    AudVoice* voice;    // loop start, length and count, mode and sentence index come from it
    AudSound* sample;
    uint64_t startTime;  // mixer clock; 0 none
    uint64_t endTime;
    int32_t outputRate;
};

// Builds the unit "Aud WaveTable Unit" in `storage` with `channels` and `format` (the group
// target's), at the system's rate.
AudResult AudDspWaveTableCreate(AudSystem* system, AudDspWaveTable* storage, int32_t channels, uint32_t format);
// A negative frequency plays backwards; a positive one plays forwards unless the voice loops back and
// forth. The speed is f / rate in 32.32, truncated.
void AudDspWaveTableSetFrequency(AudDspWaveTable* table, float frequency);
// AudResInvalidParam without a sample; otherwise frame min(position, the sample's length).
AudResult AudDspWaveTableSetPosition(AudDspWaveTable* table, uint32_t position);
