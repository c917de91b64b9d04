// Processor features by which the base's algorithms (CRC-32, SHA-1, SHA-256) pick a path at run
// time: the processor's own instructions where it has them, the portable code otherwise. Both
// paths of an algorithm give the same results; tests hide features to run the portable ones.
#pragma once

#include <cstdint>

const uint32_t CPU_FEATURE_SSSE3 = 0x01;   // byte shuffles
const uint32_t CPU_FEATURE_SSE41 = 0x02;   // word blends
const uint32_t CPU_FEATURE_PCLMUL = 0x04;  // carry-less multiply
const uint32_t CPU_FEATURE_SHA = 0x08;     // SHA-1 and SHA-256 rounds and message schedule

// Answers the CPU_FEATURE_* bits of this processor, less those a test hid. The processor is asked
// once; later calls cost a load.
uint32_t CpuFeatures();

// Whether every feature in `features` is there.
inline bool CpuHas(uint32_t features) {
    return (CpuFeatures() & features) == features;
}

// Hides the features in `mask` from CpuFeatures until the next call (0 shows them all again), so
// that a test can run the portable paths on any processor.
void CpuTestHideFeatures(uint32_t mask);
