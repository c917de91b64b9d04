// The paths an algorithm with a processor-specific form can take, for tests that check both: the
// processor's own instructions where it has them, and the portable code with every feature hidden.
#pragma once

#include <cstdint>

#include "base/rtl/cpu.h"

struct CpuTestPath {
    const char* name;
    uint32_t hidden;  // the CPU_FEATURE_* bits hidden while the path runs
};

inline const CpuTestPath CPU_TEST_PATHS[] = {{"processor", 0}, {"portable", ~0u}};

// Takes a path for the life of the object.
class CpuTestScopedPath {
public:
    explicit CpuTestScopedPath(const CpuTestPath& path) { CpuTestHideFeatures(path.hidden); }
    ~CpuTestScopedPath() { CpuTestHideFeatures(0); }
    CpuTestScopedPath(const CpuTestScopedPath&) = delete;
    CpuTestScopedPath& operator=(const CpuTestScopedPath&) = delete;
};
