// Three of the audio engine's effect units beside sox's effects of the same kind, in the same run:
// the room reverb beside `reverb`, the pitch shifter beside `pitch`, the parametric equaliser
// beside `equalizer`, each over the same minute of stereo 48 kHz noise. Figures are seconds of
// sound processed per second of CPU time; sox is timed by its CPU time as a child process and
// writes to the null output. Ratios above 1 mean ours is faster. Every run's output must hash to
// the recorded one, so that a faster unit cannot pass with other samples.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_dsp_effect.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "benchfigure.h"
#include "benchhash.h"
#include "testkit/linux.h"

namespace {

const int RUNS = 3;
const int RATE = 48000;
const int SECONDS = 60;
const uint32_t BLOCK = 1024;

struct Effect {
    const char* name;
    int32_t type;
    float parameters[3];  // set in order where not negative
    const char* sox;
    uint64_t hash;  // of the output samples
};

const Effect EFFECTS[] = {
    {"reverb", AUD_EFFECT_REVERB, {0.5f, 0.5f, 0.33f}, "reverb 50 50 100", 0xB6C6E2451537903Bull},
    {"pitch", AUD_EFFECT_PITCH_SHIFTER, {1.5f, 1024.0f, -1.0f}, "pitch 700", 0xFFDC0DB0E8D06CE6ull},
    {"parameq", AUD_EFFECT_PARAMEQ, {5000.0f, 1.0f, 2.0f}, "equalizer 5000 1o 6", 0x0FE08A25C811F33Full},
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<float> Noise() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(size_t(RATE) * SECONDS * 2);
    for (float& s : samples)
        s = uniform(random);
    return samples;
}

// Runs `effect` over `in` into `out` (as long as `in`); answers the CPU seconds it took.
double OursSeconds(AudSystem* system, const Effect& effect, const std::vector<float>& in, std::vector<float>* out) {
    AudDsp* dsp = nullptr;
    if (IAudSystemCreateDspByType(system, effect.type, &dsp) != AudResOk)
        return 0;
    for (int32_t i = 0; i < 3; i++) {
        if (effect.parameters[i] >= 0)
            AudDspSetParameter(dsp, i, effect.parameters[i]);
    }
    uint32_t frames = uint32_t(in.size() / 2);
    double start = BenchCpuSeconds();
    for (uint32_t done = 0; done < frames; done += BLOCK) {
        uint32_t n = std::min(BLOCK, frames - done);
        dsp->description.desc.read(&dsp->state, const_cast<float*>(in.data()) + size_t(done) * 2,
                                   out->data() + size_t(done) * 2, n, 2, 2);
    }
    double seconds = BenchCpuSeconds() - start;
    AudDspRelease(dsp, true);
    return seconds;
}

double SoxSeconds(const Effect& effect) {
    std::string timer =
        "import os, subprocess, statistics\n"
        "subprocess.run('sox -n -r 48000 -c 2 -b 16 in.wav synth " + std::to_string(SECONDS) +
        " whitenoise vol 0.5', shell=True, check=True)\n"
        "times = []\n"
        "for _ in range(3):\n"
        "    before = os.times()\n"
        "    subprocess.run('sox in.wav -n " + std::string(effect.sox) + "', shell=True, check=True)\n"
        "    after = os.times()\n"
        "    times.append(after.children_user + after.children_system - before.children_user - "
        "before.children_system)\n"
        "print('%.6f' % statistics.median(times))\n";
    LinuxResult result = LinuxRun({"python3", "sox"}, "python3 -c " + LinuxQuote(timer));
    if (result.exitCode != 0) {
        std::printf("%s: sox could not be run: %s\n", effect.name, result.err.c_str());
        return 0;
    }
    return std::atof(result.out.c_str());
}

}  // namespace

int main() {
    AudSystem* system = nullptr;
    if (AudSystemCreate(&system) != AudResOk || AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND_NRT) != AudResOk ||
        AudSystemInit(system, 8, 0, nullptr) != AudResOk) {
        std::printf("the audio system did not start\n");
        return 1;
    }
    system->softwareRate = RATE;
    system->outputChannels = 2;
    std::vector<float> in = Noise();
    int status = 0;
    for (const Effect& effect : EFFECTS) {
        std::vector<double> ours;
        std::vector<float> out(in.size());
        bool same = true;
        for (int run = 0; run < RUNS; ++run) {
            ours.push_back(OursSeconds(system, effect, in, &out));
            uint64_t hash = BenchHash(out.data(), out.size() * sizeof(float));
            if (hash != effect.hash) {
                std::printf("%s: the output differs from its recorded result (hash %016llx)\n", effect.name,
                            static_cast<unsigned long long>(hash));
                same = false;
            }
        }
        if (!same) {
            status = 1;
            continue;
        }
        double mine = Median(ours);
        double theirs = SoxSeconds(effect);
        if (mine <= 0 || theirs <= 0)
            continue;
        std::printf("%s: %d s of stereo sound: ours %.3f s, sox %.3f s of CPU time\n", effect.name, SECONDS, mine,
                    theirs);
        std::string figure = std::string("aud_effect_realtime_") + effect.name;
        BenchFigure(figure.c_str(), SECONDS / mine, SECONDS / theirs, theirs / mine);
    }
    AudSystemRelease(system);
    return status;
}
