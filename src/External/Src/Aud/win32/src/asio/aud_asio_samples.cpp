// Implements aud_asio_samples.h through the engine's own PCM conversion.
#include "External/Src/Aud/win32/src/asio/aud_asio_samples.h"

#include <cstring>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_kernels.h"

namespace {

// The engine's sample format of an ASIO type, or 0 for a type it has none of (64-bit float, the
// reduced 32-bit containers and unknown types).
uint32_t EngineFormat(int32_t type) {
    // Clearing bit 16 folds the little-endian types onto their big-endian twins, so 18 becomes 2
    // and gives PCM32. Type 40 keeps its higher bits and falls to the default.
    switch (type & ~16) {
    case 0:
        return AUD_FORMAT_PCM16;
    case 1:
        return AUD_FORMAT_PCM24;
    case 2:
        return AUD_FORMAT_PCM32;
    case 3:
        return AUD_FORMAT_FLOAT;
    default:
        return 0;
    }
}

bool Reduced(int32_t type) {
    return (type >= 8 && type <= 11) || (type >= 24 && type <= 27);
}

bool Double(int32_t type) {
    return type == 4 || type == 20;
}

}  // namespace

uint32_t AudAsioSampleBytes(int32_t type) {
    // Reduced and 64-bit float types have a size but no engine format, so they must be caught
    // before the switch, which would answer 0 for them.
    if (Reduced(type))
        return 4;
    if (Double(type))
        return 8;
    switch (EngineFormat(type)) {
    case AUD_FORMAT_PCM16:
        return 2;
    case AUD_FORMAT_PCM24:
        return 3;
    case AUD_FORMAT_PCM32:
    case AUD_FORMAT_FLOAT:
        return 4;
    default:
        return 0;
    }
}

void AudAsioWriteChannel(void* dest, int32_t type, const float* mix, uint32_t stride, uint32_t frames) {
    uint32_t bytes = AudAsioSampleBytes(type);
    if (!bytes || !dest)
        return;
    // Zero bytes mean silence in integer and floating-point samples alike, so one memset serves
    // whatever the type.
    if (!mix || Reduced(type)) {
        memset(dest, 0, size_t(bytes) * frames);
        return;
    }
    if (Double(type)) {
        double* out = static_cast<double*>(dest);
        // Values are widened without clamping, so a mix value of 1.5 arrives as 1.5. The index is
        // widened before multiplying so that it cannot wrap at 32 bits.
        for (uint32_t i = 0; i < frames; i++)
            out[i] = double(mix[size_t(i) * stride]);
        return;
    }
    AudPcmConvert(dest, mix, EngineFormat(type), AUD_FORMAT_FLOAT, frames, 1, stride, 1.0f);
}

bool AudAsioReadChannel(float* ring, uint32_t stride, const void* source, int32_t type, uint32_t frames) {
    if (!AudAsioSampleBytes(type) || !source)
        return false;
    if (Reduced(type)) {
        // Silence is stored rather than skipped, so old ring contents do not survive. With a
        // stride of 2, only entries 0, 2, 4 and so on change.
        for (uint32_t i = 0; i < frames; i++)
            ring[size_t(i) * stride] = 0.0f;
        return true;
    }
    if (Double(type)) {
        const double* in = static_cast<const double*>(source);
        for (uint32_t i = 0; i < frames; i++)
            ring[size_t(i) * stride] = float(in[i]);
        return true;
    }
    AudPcmConvert(ring, source, AUD_FORMAT_FLOAT, EngineFormat(type), frames, stride, 1, 1.0f);
    return true;
}
