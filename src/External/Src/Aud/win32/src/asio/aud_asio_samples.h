// Conversion between the engine's float mix and the sample types of ASIO channels. Big-endian
// types are taken as if little-endian; 32-bit containers with fewer valid bits carry silence.
#pragma once

#include <cstdint>

// Bytes of one sample of ASIO type `type`; 0 for a type the output does not know.
uint32_t AudAsioSampleBytes(int32_t type);

// Writes `frames` values of `mix` (every `stride`-th float) to a channel buffer of type `type`;
// null `mix` writes silence. A type the output does not know is left alone.
void AudAsioWriteChannel(void* dest, int32_t type, const float* mix, uint32_t stride, uint32_t frames);

// Reads `frames` samples of a channel buffer of type `type` into every `stride`-th float of
// `ring`. False (nothing written) for a type the output does not know.
bool AudAsioReadChannel(float* ring, uint32_t stride, const void* source, int32_t type, uint32_t frames);
