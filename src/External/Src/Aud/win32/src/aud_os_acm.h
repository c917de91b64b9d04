// The audio engine's door to the operating system's Audio Compression Manager: WAV data of a
// format the engine does not read itself (ADPCM and the like) is converted to PCM block by block.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

// A WAVE format record in its extensible form, as it lies in a file (little-endian, 40 bytes).
struct AudWaveFormatRecord {
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint32_t byteRate;
    uint16_t blockAlign;
    uint16_t bits;
    uint16_t extraBytes;
    uint16_t validBits;
    uint32_t channelMask;
    uint8_t subFormat[16];
};
static_assert(sizeof(AudWaveFormatRecord) == 40, "a WAVE format record is 40 bytes");

struct AudOsAcmStream;

// Opens a non-real-time conversion of `format` (`formatBytes` bytes, its extension included) to
// the PCM format the manager suggests, which is written to `target`. AudResFormat when the
// manager has no converter for it.
AudResult AudOsAcmOpen(const void* format, uint32_t formatBytes, AudWaveFormatRecord* target,
                       AudOsAcmStream** stream);
// The PCM bytes that `sourceBytes` of the source format convert to; AudResFormat when the manager
// cannot say.
AudResult AudOsAcmSize(AudOsAcmStream* stream, uint32_t sourceBytes, uint32_t* targetBytes);
// Converts whole blocks of `source` into `target` and writes the bytes made. AudResFormat when the
// conversion fails.
AudResult AudOsAcmConvert(AudOsAcmStream* stream, const void* source, uint32_t sourceBytes, void* target,
                          uint32_t targetBytes, uint32_t* made);
// Closes the conversion; null is ignored.
void AudOsAcmClose(AudOsAcmStream* stream);
