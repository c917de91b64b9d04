/*
 * Asks the processor once for its features, keeps the answer and takes away the bits a test has
 * hidden on each read, so a changed mask takes effect at the next call.
 */
#include "base/rtl/cpu.h"

#include <cpuid.h>

#include <atomic>

namespace {

// Leaf 1, ECX.
const uint32_t LEAF1_PCLMUL = 1u << 1;
const uint32_t LEAF1_SSSE3 = 1u << 9;
const uint32_t LEAF1_SSE41 = 1u << 19;
// Leaf 7, sub-leaf 0, EBX.
const uint32_t LEAF7_SHA = 1u << 29;

std::atomic<uint32_t> s_hidden{0};

uint32_t AskProcessor() {
    // __get_cpuid_max first tests, on i686, whether the identification instruction exists at all.
    unsigned maxLeaf = __get_cpuid_max(0, nullptr);
    if (maxLeaf < 1)
        return 0;
    unsigned eax, ebx, ecx, edx;
    __cpuid(1, eax, ebx, ecx, edx);
    uint32_t features = 0;
    if (ecx & LEAF1_PCLMUL)
        features |= CPU_FEATURE_PCLMUL;
    if (ecx & LEAF1_SSSE3)
        features |= CPU_FEATURE_SSSE3;
    if (ecx & LEAF1_SSE41)
        features |= CPU_FEATURE_SSE41;
    // Where the highest leaf is lower, asking for leaf 7 could return another leaf's data, so SHA
    // then counts as absent.
    if (maxLeaf >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        if (ebx & LEAF7_SHA)
            features |= CPU_FEATURE_SHA;
    }
    return features;
}

}  // namespace

uint32_t CpuFeatures() {
    static const uint32_t s_features = AskProcessor();
    return s_features & ~s_hidden.load(std::memory_order_relaxed);
}

void CpuTestHideFeatures(uint32_t mask) {
    s_hidden.store(mask, std::memory_order_relaxed);
}
