// Mixes 64 voices of 44.1 kHz tones, linearly resampled, panned and scaled, into the audio
// engine's 48 kHz stereo 16-bit output, and has a plain loop mix the same decoded voices with the
// same gains and the same truncation to 16 bits in the same run. The two outputs must match bit for
// bit, else the benchmark fails. Prints each side's real-time factor (seconds of audio made per CPU
// second of the mixing thread), the median of three runs, and ours as a share of the loop's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "benchfigure.h"

namespace {

const int VOICES = 64;
const int FILES = 8;
const int SECONDS = 30;
const int SOURCE_RATE = 44100;
const int RATE = 48000;
const uint32_t BLOCK = 1024;
// Mixed before the timed part, so that the engine's level ramps from silence are over.
const uint32_t WARM_BLOCKS = 1;
const uint32_t BLOCKS = SECONDS * RATE / BLOCK - WARM_BLOCKS;
const int RUNS = 3;
// Mixes of the whole length timed in each run: the thread clock under Wine ticks too coarsely
// for one.
const int PASSES = 6;
// Frames read past a voice's last one by the linear resampler, zeros as in the engine's samples.
const size_t TAIL = 4;

typedef std::vector<int16_t> Pcm;

// Tones of 220, 330, ... Hz at half scale.
std::vector<Pcm> MakeTones() {
    std::vector<Pcm> tones;
    for (int f = 0; f < FILES; f++) {
        Pcm tone(size_t(SECONDS) * SOURCE_RATE + TAIL, 0);
        double step = 2 * 3.14159265358979323846 * (220 + 110 * f) / SOURCE_RATE;
        for (size_t i = 0; i + TAIL < tone.size(); i++)
            tone[i] = int16_t(std::lround(16383.0 * std::sin(step * double(i))));
        tones.push_back(tone);
    }
    return tones;
}

float PanOf(int voice) {
    return -1.0f + 2.0f * float(voice) / float(VOICES - 1);
}

// The levels of a mono voice panned to `pan` at `volume`, as the engine's constant-power law
// makes them.
void GainsOf(int voice, float* left, float* right) {
    float e = (PanOf(voice) + 1.0f) * 0.5f;
    float volume = 1.0f / VOICES;
    *left = volume * sqrtf(1.0f - e);
    *right = volume * sqrtf(e);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU seconds of this thread the engine takes to mix BLOCKS blocks into `out`.
double EngineMix(const std::vector<Pcm>& tones, Pcm* out) {
    AudSystem* system = nullptr;
    AudSystemCreate(&system);
    AudSystemSetChannelCount(system, VOICES);
    AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND_NRT);
    if (AudSystemInit(system, VOICES, 0, nullptr) != AudResOk) {
        std::printf("the engine did not start\n");
        std::exit(1);
    }
    int32_t rate = 0, channels = 0;
    uint32_t format = 0;
    AudSystemGetSoftwareFormat(system, &rate, &format, &channels, nullptr, nullptr, nullptr);
    if (rate != RATE || format != AUD_FORMAT_PCM16 || channels != 2 || system->blockLength != BLOCK ||
        system->resampleMethod != 1) {
        std::printf("the engine's default format is not 48 kHz stereo 16-bit linear in blocks of %u\n", BLOCK);
        std::exit(1);
    }
    std::vector<AudSound*> sounds;
    for (const Pcm& tone : tones) {
        AudWaveFormat waveFormat;
        memset(&waveFormat, 0, sizeof(waveFormat));
        waveFormat.format = AUD_FORMAT_PCM16;
        waveFormat.channels = 1;
        waveFormat.frequency = SOURCE_RATE;
        waveFormat.lengthSamples = uint32_t(tone.size() - TAIL);
        AudSound* sound = nullptr;
        AudOutput* software = system->softwareOutput;
        software->description.createSample(&software->state, AUD_MODE_SOFTWARE | AUD_MODE_2D | AUD_MODE_LOOP_OFF,
                                           &waveFormat, &sound);
        memcpy(sound->data, tone.data(), (tone.size() - TAIL) * 2);
        sounds.push_back(sound);
    }
    for (int v = 0; v < VOICES; v++) {
        AudChannelHandle channel = 0;
        AudSystemPlaySound(system, -1, sounds[size_t(v % FILES)], false, &channel);
        AudChannelSetPan(channel, PanOf(v));
        AudChannelSetVolume(channel, 1.0f / VOICES);
    }
    Pcm warm(size_t(BLOCK) * 2);
    for (uint32_t b = 0; b < WARM_BLOCKS; b++)
        AudOutputMix(system->output, warm.data(), BLOCK);
    out->assign(size_t(BLOCKS) * BLOCK * 2, 0);
    double start = BenchCpuSeconds();
    for (uint32_t b = 0; b < BLOCKS; b++)
        AudOutputMix(system->output, out->data() + size_t(b) * BLOCK * 2, BLOCK);
    double seconds = BenchCpuSeconds() - start;
    AudSystemRelease(system);
    return seconds;
}

// The same mix as a plain loop: for each block, each voice resampled linearly with the engine's
// 32.32 step and added with its two gains into a float block, which is then truncated to 16 bits.
double LoopMix(const std::vector<Pcm>& tones, Pcm* out) {
    const uint64_t speed = uint64_t(double(float(SOURCE_RATE)) / double(RATE) * 4294967296.0);
    std::vector<uint64_t> positions(VOICES, speed * BLOCK * WARM_BLOCKS);
    std::vector<float> lefts(VOICES), rights(VOICES);
    for (int v = 0; v < VOICES; v++)
        GainsOf(v, &lefts[size_t(v)], &rights[size_t(v)]);
    std::vector<float> mixed(size_t(BLOCK) * 2);
    out->assign(size_t(BLOCKS) * BLOCK * 2, 0);
    double start = BenchCpuSeconds();
    for (uint32_t b = 0; b < BLOCKS; b++) {
        std::fill(mixed.begin(), mixed.end(), 0.0f);
        for (int v = 0; v < VOICES; v++) {
            const int16_t* source = tones[size_t(v % FILES)].data();
            uint64_t position = positions[size_t(v)];
            float left = lefts[size_t(v)], right = rights[size_t(v)];
            for (uint32_t f = 0; f < BLOCK; f++) {
                size_t i = size_t(position >> 32);
                float t = float(uint32_t(position)) * (1.0f / 4294967296.0f);
                float x0 = float(source[i]) * (1.0f / 32768.0f);
                float x1 = float(source[i + 1]) * (1.0f / 32768.0f);
                float x = x0 * (1.0f - t) + x1 * t;
                mixed[2 * f] += x * left;
                mixed[2 * f + 1] += x * right;
                position += speed;
            }
            positions[size_t(v)] = position;
        }
        int16_t* target = out->data() + size_t(b) * BLOCK * 2;
        for (uint32_t s = 0; s < BLOCK * 2; s++) {
            float x = mixed[s] * 32768.0f;
            target[s] = x < -32768.0f ? int16_t(-32768) : x > 32767.0f ? int16_t(32767) : int16_t(x);
        }
    }
    return BenchCpuSeconds() - start;
}

}  // namespace

int main() {
    std::vector<Pcm> tones = MakeTones();
    std::vector<double> ours, theirs;
    for (int run = 0; run < RUNS; run++) {
        double engineSeconds = 0, loopSeconds = 0;
        for (int pass = 0; pass < PASSES; pass++) {
            Pcm engine, loop;
            engineSeconds += EngineMix(tones, &engine);
            loopSeconds += LoopMix(tones, &loop);
            if (engine != loop) {
                size_t at = size_t(std::mismatch(engine.begin(), engine.end(), loop.begin()).first - engine.begin());
                std::printf("FAILED: the engine's mix differs from the loop's at sample %zu (frame %zu): %d against %d\n",
                            at, at / 2, engine[at], loop[at]);
                return 1;
            }
        }
        double audioSeconds = double(PASSES) * BLOCKS * BLOCK / RATE;
        ours.push_back(audioSeconds / engineSeconds);
        theirs.push_back(audioSeconds / loopSeconds);
    }
    double a = Median(ours), b = Median(theirs);
    std::printf("64 voices of 44.1 kHz tones resampled into 48 kHz stereo 16-bit, %d x %u blocks of %u frames\n", PASSES,
                BLOCKS, BLOCK);
    std::printf("  real-time factor (CPU)  ours %.1f  plain loop %.1f  ours/loop %.2f; outputs identical\n", a, b,
                a / b);
    BenchFigure("aud_mix64", a, b, a / b);
    return 0;
}
