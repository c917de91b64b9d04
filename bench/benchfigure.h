// What every benchmark shares: the clock its speeds are measured with and the machine-readable
// line of each figure, `bench <name> <ours> <reference> <ratio>`, which scripts/bench collects
// from several runs to keep the median. A ratio above 1 means ours is better.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

// CPU seconds spent so far by the calling thread (`process` false) or by the whole process.
// Benchmarks time with them rather than with the wall clock, so that other work on a shared
// machine does not count against a figure (`openssl speed` times its own work the same way). A
// figure whose work runs on one thread takes that thread's time: helper threads, such as those
// that run reference tools, do not count.
inline double BenchCpuSeconds(bool process = false) {
    FILETIME creation, exit, kernel, user;
    BOOL ok = process ? GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)
                      : GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user);
    if (!ok)
        return 0;
    auto seconds = [](const FILETIME& time) {
        return double(uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// Runs `work` until `minSeconds` of the calling thread's CPU time have passed; answers MB/s of
// `bytes` per run. Runs go in growing batches between clock reads: under Wine a read costs as
// much as a short run.
template <class Work>
double BenchSpeed(double bytes, double minSeconds, Work work) {
    double start = BenchCpuSeconds();
    double seconds = 0;
    uint64_t runs = 0;
    uint64_t batch = 1;
    for (;;) {
        for (uint64_t n = 0; n < batch; ++n)
            work();
        runs += batch;
        seconds = BenchCpuSeconds() - start;
        if (seconds >= minSeconds)
            break;
        if (seconds < minSeconds / 50)
            batch *= 2;
    }
    return bytes * double(runs) / seconds / 1e6;
}

// Prints the machine-readable line of one figure, `ratio` above 1 meaning ours is better.
inline void BenchFigure(const char* name, double ours, double reference, double ratio) {
    std::printf("bench %s %.1f %.1f %.3f\n", name, ours, reference, ratio);
}
