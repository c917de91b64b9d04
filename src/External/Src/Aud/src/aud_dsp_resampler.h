// The resampler unit: turns a source at its own rate and sample format into float frames at the
// mixer's rate. It pulls blocks from its source (a callback, or else the units connected as its
// inputs) into a ring of two blocks with guard frames on both sides, steps through the ring with a
// 32.32 position and speed, and keeps the logical play position with loop wrapping. Software
// voices create one for every DSP unit they play.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_kernels.h"

struct AudVoice;

// Fills `frames` frames of `channels` into `destination` in the resampler's source format (zeros
// after the source's end); answers non-zero once the source has ended.
typedef int32_t (*AudResamplerSource)(void* state, void* destination, uint32_t frames, int32_t channels);

const uint32_t AUD_RESAMPLER_GUARD = 4;
const int64_t AUD_RESAMPLER_NO_END = -1;

struct AudDspResampler {
    AudDsp dsp;  // first: the unit's operations see the resampler through it
    AudFixed logical;  // play position in source frames
    AudFixed speed;
    float frequency;
    int32_t outputRate;
    AudFixed readPosition;  // in the ring
    void* bufferAlloc;
    uint8_t* ring;  // G guard frames precede it; 2G copied frames follow its 2B frames
    uint32_t blockLength;  // B
    uint32_t ringLength;   // 2B
    uint32_t writePosition;
    int64_t endPosition;  // ring position where the source's data ends, or AUD_RESAMPLER_NO_END
    int32_t blocksToFetch;
    uint32_t format;
    int32_t channels;          // of the source
    int32_t capacityChannels;  // the ring holds frames of at most this many
    uint32_t length;  // source frames, AUD_LENGTH_UNKNOWN when not known
    uint32_t loopStart;
    uint32_t loopLength;
    int32_t loopCount;
    uint32_t loopMode;
    uint64_t startTime;  // mixer clock; 0 none
    uint64_t endTime;
    AudResamplerSource source;  // null: pull the inputs
    void* sourceState;
    AudVoice* owner;
};

// Creates "Aud Resampler Unit" from `description` (its block length, format and channel count when
// given, else the system's block length, float and the system's maximum input channels) into a
// new record. AudResNoMemory when the ring cannot be made.
AudResult AudDspResamplerCreate(AudSystem* system, const AudDspDescriptionInternal& description,
                                AudDspResampler** resampler);
// The source of frames: `callback(state, ...)` in `format` with `channels` (at most the ring's).
AudResult AudDspResamplerSetSource(AudDspResampler* resampler, AudResamplerSource callback, void* state,
                                   uint32_t format, int32_t channels);
// Speed := frequency / output rate in 32.32, truncated.
void AudDspResamplerSetFrequency(AudDspResampler* resampler, float frequency);
// Starts the ring over at logical position `position`.
AudResult AudDspResamplerSetPosition(AudDspResampler* resampler, uint32_t position);
// Queues `input` as the unit to resample and starts the ring over at position 0.
AudResult AudDspResamplerAttachInput(AudDspResampler* resampler, AudDsp* input);
