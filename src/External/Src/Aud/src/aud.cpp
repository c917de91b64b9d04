// The entry points (aud.h): each validates its object and forwards to the object's operation.
#include "External/Src/Aud/src/aud.h"

#include "External/Src/Aud/src/aud_systemi.h"

// Guards the sound system's flat interface and converts between sample counts and byte counts.
// Each call on a system first runs the validation macro, which returns the failure code from the
// calling function itself, so nothing after it sees a rejected system. Most calls then pass their
// arguments on untouched and leave further checks to the internal operation, while a few answer
// straight from the system's fields. The format helpers at the end need no system and work by
// arithmetic alone.
#define AUD_VALIDATE_SYSTEM(system)                      \
    do {                                                 \
        AudResult valid = IAudSystemValidate(system);    \
        if (valid != AudResOk)                           \
            return valid;                                \
    } while (0)

AudResult AudSystemRelease(AudSystem* system) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemRelease(system);
}

AudResult AudSystemSetOutput(AudSystem* system, uint32_t outputType) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemSetOutput(system, outputType);
}

AudResult AudSystemGetNumDrivers(AudSystem* system, int32_t* count) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemGetNumDrivers(system, count);
}

AudResult AudSystemGetDriverInfo(AudSystem* system, int32_t index, char* name, int32_t nameChars, void* id) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemGetDriverInfo(system, index, name, nameChars, id);
}

AudResult AudSystemGetDriverCaps(AudSystem* system, int32_t index, uint32_t* caps, int32_t* minFrequency,
                                 int32_t* maxFrequency, uint32_t* speakerMode) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemGetDriverCaps(system, index, caps, minFrequency, maxFrequency, speakerMode);
}

// Validation comes first, so a bad system is reported even when `driver` is null too.
AudResult AudSystemGetDriver(AudSystem* system, int32_t* driver) {
    AUD_VALIDATE_SYSTEM(system);
    if (!driver)
        return AudResInvalidParam;
    *driver = system->driver;
    return AudResOk;
}

// This count is separate from the `maxChannels` given to AudSystemInit: it limits the voices mixed
// in software.
AudResult AudSystemSetChannelCount(AudSystem* system, int32_t count) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemSetSoftwareChannels(system, count);
}

AudResult AudSystemSetDspBufferSize(AudSystem* system, uint32_t length, int32_t count) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemSetDspBufferSize(system, length, count);
}

AudResult AudSystemSetSpeakerMode(AudSystem* system, uint32_t mode) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemSetSpeakerMode(system, mode);
}

AudResult AudSystemInit(AudSystem* system, int32_t maxChannels, uint32_t flags, void* driverData) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemInit(system, maxChannels, flags, driverData);
}

AudResult AudSystemUpdate(AudSystem* system) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemUpdate(system);
}

AudResult AudSystemSet3DSettings(AudSystem* system, float dopplerScale, float distanceFactor, float rolloffScale) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemSet3DSettings(system, dopplerScale, distanceFactor, rolloffScale);
}

AudResult AudSystemSet3DListener(AudSystem* system, int32_t listener, const AudVector* position,
                                 const AudVector* velocity, const AudVector* forward, const AudVector* up) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemSetListener(system, listener, position, velocity, forward, up);
}

AudResult AudSystemGetHardwareChannels(AudSystem* system, int32_t* count2D, int32_t* count3D, int32_t* total) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemGetHardwareChannels(system, count2D, count3D, total);
}

AudResult AudSystemCreateSound(AudSystem* system, const char* nameOrData, uint32_t mode, AudCreateSoundInfo* info,
                               AudSound** sound) {
    AUD_VALIDATE_SYSTEM(system);
    return IAudSystemCreateSound(system, nameOrData, mode, info, sound);
}

AudResult AudSystemGetChannel(AudSystem* system, int32_t index, AudChannelHandle* channel) {
    AUD_VALIDATE_SYSTEM(system);
    // The range check also keeps the index within its 12 bits of the handle. System 1 and channel
    // 5 give (0x1000 | 5) << 16 = 0x10050000, whose low 16 bits are the zero reuse count. On
    // failure `*channel` is not written.
    if (!channel || index < 0 || index >= system->channelCount)
        return AudResInvalidParam;
    *channel = (system->index << 12 | (uint32_t(index) & 0xFFF)) << 16;
    return AudResOk;
}

AudResult AudSystemGetSoftwareFormat(AudSystem* system, int32_t* rate, uint32_t* format, int32_t* outputChannels,
                                     int32_t* maxInputChannels, int32_t* resampleMethod, int32_t* bits) {
    AUD_VALIDATE_SYSTEM(system);
    if (rate)
        *rate = system->softwareRate;
    if (format)
        *format = system->softwareFormat;
    if (outputChannels)
        *outputChannels = system->outputChannels;
    if (maxInputChannels)
        *maxInputChannels = system->maxInputChannels;
    if (resampleMethod)
        *resampleMethod = system->resampleMethod;
    // Worked out from the format on each call, so it cannot disagree with it. The helper's result
    // code is not passed on, and an unknown format leaves `*bits` as it was.
    if (bits)
        AudFormatBits(system->softwareFormat, bits);
    return AudResOk;
}

// --- Formats ---

AudResult AudFormatBits(uint32_t format, int32_t* bits) {
    // Indexed by the format number, so its order must follow the AUD_FORMAT_ constants. A 0 means
    // that a sample has no fixed number of bits.
    static const int32_t BITS[AUD_FORMATS] = {0, 8, 16, 24, 32, 32, 0, 0, 0, 0, 0};
    if (format >= AUD_FORMATS)
        return AudResFormat;
    // With a null `bits` the call merely tests whether the format is known.
    if (bits)
        *bits = BITS[format];
    return AudResOk;
}

// The products are formed in 64 bits, so samples times bits cannot overflow, but the result is cut
// to 32 bits and has to fit there. `bytes` must not be null.
AudResult AudSamplesToBytes(uint32_t samples, uint32_t* bytes, int32_t channels, uint32_t format) {
    if (format >= AUD_FORMATS)
        return AudResFormat;
    uint64_t perChannel;
    switch (format) {
        // Block formats round up to whole blocks, as a partly filled block still takes its full
        // size: 15 samples need 2 blocks, so 16 bytes per channel.
        case AUD_FORMAT_ADPCM14: perChannel = 8 * ((uint64_t(samples) + 13) / 14); break;
        case AUD_FORMAT_IMAADPCM: perChannel = 36 * ((uint64_t(samples) + 63) / 64); break;
        case AUD_FORMAT_ADPCM28: perChannel = 16 * ((uint64_t(samples) + 27) / 28); break;
        case AUD_FORMAT_COMPRESSED_A:
        case AUD_FORMAT_COMPRESSED_B: perChannel = samples; break;
        // Plain formats scale by their bit width: 100 samples of 16 bits take 200 bytes, or 400 in
        // stereo. AUD_FORMAT_NONE has width 0 and gives 0 bytes.
        default: {
            int32_t bits = 0;
            AudFormatBits(format, &bits);
            perChannel = uint64_t(samples) * uint32_t(bits) / 8;
        }
    }
    *bytes = uint32_t(perChannel * uint32_t(channels));
    return AudResOk;
}

// Not an exact inverse of AudSamplesToBytes, because padding counts as samples: 15 mono samples in
// the 14-sample format become 16 bytes, and these convert back to 28.
AudResult AudBytesToSamples(uint32_t bytes, uint32_t* samples, int32_t channels, uint32_t format) {
    if (format >= AUD_FORMATS)
        return AudResFormat;
    // Zero is refused because the total is divided by the channel count at the end.
    if (channels == 0)
        return AudResInvalidParam;
    uint64_t perAll;
    switch (format) {
        // Scales by the block ratio without rounding to whole blocks, so 10 bytes give 140 / 8 =
        // 17 samples over all channels.
        case AUD_FORMAT_ADPCM14: perAll = uint64_t(bytes) * 14 / 8; break;
        case AUD_FORMAT_IMAADPCM: perAll = uint64_t(bytes) * 64 / 36; break;
        case AUD_FORMAT_ADPCM28: perAll = uint64_t(bytes) * 28 / 16; break;
        case AUD_FORMAT_COMPRESSED_A:
        case AUD_FORMAT_COMPRESSED_B: perAll = bytes; break;
        default: {
            int32_t bits = 0;
            AudFormatBits(format, &bits);
            // Testing the width avoids a division by zero for AUD_FORMAT_NONE, which gives 0
            // samples. Leftover bytes are dropped: 3 bytes of 16-bit data hold 1 sample.
            perAll = bits ? uint64_t(bytes) * 8 / uint32_t(bits) : 0;
        }
    }
    *samples = uint32_t(perAll / uint32_t(channels));
    return AudResOk;
}

#undef AUD_VALIDATE_SYSTEM
