// Frame pacing of the interactive event context at 60 frames per second, beside the reference a
// plain thread gets by sleeping to each deadline with millisecond sleeps, in the same run. Both
// run with the timer resolution raised to 1 ms, as the program does. Prints the median and the
// spread of the frame period in microseconds, and how much tighter the scheduler's spread is.
#include <windows.h>
#include <timeapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "benchfigure.h"
#include "engine/event/event.h"

namespace {

const uint32_t FPS = 60;
const size_t FRAMES = 301;

uint64_t Counter() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return uint64_t(counter.QuadPart);
}

struct Figures {
    double median;
    double p5;
    double p95;
    double deviation;
    double worst;
};

Figures Analyse(const std::vector<uint64_t>& starts) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> periods;
    for (size_t i = 1; i < starts.size(); ++i)
        periods.push_back(double(starts[i] - starts[i - 1]) * 1e6 / double(frequency.QuadPart));
    double mean = 0;
    for (double period : periods)
        mean += period;
    mean /= double(periods.size());
    double variance = 0;
    for (double period : periods)
        variance += (period - mean) * (period - mean);
    std::sort(periods.begin(), periods.end());
    Figures figures;
    figures.median = periods[periods.size() / 2];
    figures.p5 = periods[periods.size() * 5 / 100];
    figures.p95 = periods[periods.size() * 95 / 100];
    figures.deviation = std::sqrt(variance / double(periods.size()));
    figures.worst = periods.back();
    return figures;
}

void Print(const char* name, const Figures& figures) {
    std::printf("%-22s median %8.1f us  p5 %8.1f  p95 %8.1f  stddev %7.1f  worst %8.1f\n", name, figures.median,
                figures.p5, figures.p95, figures.deviation, figures.worst);
}

// The reference: sleep to each deadline in whole milliseconds.
std::vector<uint64_t> SleepPaced() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    uint64_t period = uint64_t(frequency.QuadPart) / FPS;
    std::vector<uint64_t> starts;
    uint64_t deadline = Counter();
    while (starts.size() < FRAMES) {
        deadline += period;
        uint64_t now = Counter();
        if (now < deadline)
            Sleep(DWORD((deadline - now) * 1000 / uint64_t(frequency.QuadPart)));
        starts.push_back(Counter());
    }
    return starts;
}

std::vector<uint64_t> s_frames;

void OnFrame(const EventHdr*, const void*) {
    s_frames.push_back(Counter());
    if (s_frames.size() == FRAMES)
        EventContextQuit();
}

void OnStart(const EventHdr*, const void*) {
    EventSetFrameRate(FPS);
    EventRegisterHandler(EVENT_FRAME, OnFrame, 0);
}

}  // namespace

int main() {
    timeBeginPeriod(1);
    Figures reference = Analyse(SleepPaced());
    EventContextCreate(OnStart, 0, nullptr, nullptr);
    ExeRun();
    Figures scheduler = Analyse(s_frames);
    timeEndPeriod(1);

    std::printf("frame period at %u frames per second (target %.1f us), %zu frames each\n", FPS, 1e6 / FPS,
                FRAMES - 1);
    Print("event scheduler", scheduler);
    Print("reference Sleep loop", reference);
    double schedulerSpread = scheduler.p95 - scheduler.p5;
    double referenceSpread = reference.p95 - reference.p5;
    std::printf("spread p95-p5: scheduler %.1f us, reference %.1f us, reference / scheduler %.2f\n",
                schedulerSpread, referenceSpread, referenceSpread / std::max(1.0, schedulerSpread));
    BenchFigure("frame-spread-us", schedulerSpread, referenceSpread, referenceSpread / std::max(1.0, schedulerSpread));
    return 0;
}
