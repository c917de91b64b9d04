// The engine's own codecs, registered in this order at system creation: the tag reader (collects
// ID3 tags and moves the file's start past leading ones, then refuses the file), WAV (RIFF WAVE:
// PCM, float and their extensible forms directly, other formats through the operating system's
// converters) and raw (headerless PCM described by the caller, the sound system's road).
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/win32/src/aud_os_acm.h"

const AudCodecDescription* AudTagCodecDescription();
const AudCodecDescription* AudWavCodecDescription();
const AudCodecDescription* AudRawCodecDescription();

// --- The WAV codec's state, which its chunk walker fills ---

const uint32_t AUD_WAV_CUE_NAME_CHARS = 256;

struct AudWavCue {
    char name[AUD_WAV_CUE_NAME_CHARS];
    uint32_t identifier;
    uint32_t offset;  // PCM frames
};

struct AudWavCodec {
    AudWaveFormat* waveFormat;
    uint8_t* format;       // the `fmt ` chunk, at least 40 bytes, zero-filled past the chunk
    uint32_t formatBytes;  // its allocation
    uint32_t dataLength;   // bytes of the `data` chunk
    int64_t dataStart;     // file offset of the data, -1 until found
    uint32_t factSamples;
    uint32_t loopStart;
    uint32_t loopEnd;
    AudWaveFormatRecord target;  // what reading produces
    AudOsAcmStream* converter;   // null for PCM and float
    uint32_t sourceBlock;
    uint8_t* sourceBuffer;
    uint32_t targetBlock;
    uint8_t* targetBuffer;
    int32_t cueCount;
    AudWavCue* cues;
};

// Walks the chunks from the file's position (just after "WAVE" or a list's type) until `end`
// bytes (counted from that type word) are walked, filling the codec's format copy, data length and
// start, fact count, first sampler loop and cue points with their labels. The end of the file ends
// the walk with success; AudResNoMemory, AudResFormat for chunk sizes the file cannot hold, or the
// file's failure otherwise.
AudResult AudWavReadChunks(AudCodecState* state, uint32_t end);

// The little-endian word at `p`.
uint32_t AudWavLe32(const uint8_t* p);

// The wave codec's own data of a codec state.
AudWavCodec* AudWavOf(AudCodecState* state);
