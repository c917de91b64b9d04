// Mixes 64 voices of 44.1 kHz tones, resampled, into the audio engine's wave writer at 48 kHz
// stereo, and has sox mix the same 64 files into the same format in the same run. Prints each
// side's real-time factor (seconds of audio made per second of wall time), the median of three
// runs, and ours as a share of sox's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "testkit/linux.h"

namespace {

const int VOICES = 64;
const int FILES = 8;
const int SECONDS = 10;
const int RATE = 48000;
const int RUNS = 3;

// The 16-bit mono samples of a WAV file sox wrote, or none.
std::vector<int16_t> ReadWav(const std::string& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    size_t at = 12;
    while (bytes.size() >= 12 && at + 8 <= bytes.size()) {
        uint32_t size = 0;
        memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            size = uint32_t(std::min<size_t>(size, bytes.size() - at - 8));
            samples.resize(size / 2);
            memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds of wall time our engine takes for SECONDS of the 64-voice mix.
double OurMix(const std::vector<std::vector<int16_t>>& tones, const std::string& output) {
    AudSystem* system = nullptr;
    AudSystemCreate(&system);
    AudSystemSetChannelCount(system, VOICES);
    AudSystemSetOutput(system, AUD_OUTPUT_WAVWRITER_NRT);
    if (AudSystemInit(system, VOICES, 0, const_cast<char*>(output.c_str())) != AudResOk) {
        std::printf("the engine did not start\n");
        std::exit(1);
    }
    std::vector<AudSound*> sounds;
    for (const std::vector<int16_t>& tone : tones) {
        AudWaveFormat format;
        memset(&format, 0, sizeof(format));
        format.format = AUD_FORMAT_PCM16;
        format.channels = 1;
        format.frequency = 44100;
        format.lengthSamples = uint32_t(tone.size());
        AudSound* sound = nullptr;
        AudOutput* software = system->softwareOutput;
        software->description.createSample(&software->state, AUD_MODE_SOFTWARE | AUD_MODE_2D | AUD_MODE_LOOP_OFF,
                                           &format, &sound);
        memcpy(sound->data, tone.data(), tone.size() * 2);
        sounds.push_back(sound);
    }
    auto start = std::chrono::steady_clock::now();
    for (int v = 0; v < VOICES; v++) {
        AudChannelHandle channel = 0;
        AudSystemPlaySound(system, -1, sounds[size_t(v % FILES)], false, &channel);
        AudChannelSetVolume(channel, 1.0f / VOICES);
    }
    int blocks = SECONDS * RATE / 1024;
    for (int b = 0; b < blocks; b++)
        AudSystemUpdate(system);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    AudSystemRelease(system);
    return seconds;
}

}  // namespace

int main() {
    std::filesystem::path folder = std::filesystem::absolute("aud_bench_files");
    std::filesystem::create_directories(folder);
    std::string linuxFolder = LinuxPathOf(folder.wstring());
    if (linuxFolder.empty()) {
        std::printf("no Linux side\n");
        return 1;
    }
    std::string inputs;
    std::string make = "cd " + LinuxQuote(linuxFolder);
    for (int f = 0; f < FILES; f++) {
        std::string name = "tone" + std::to_string(f) + ".wav";
        make += " && sox -n -r 44100 -b 16 -c 1 " + name + " synth " + std::to_string(SECONDS) + " sine " +
                std::to_string(220 + 110 * f) + " vol 0.5";
    }
    LinuxResult made = LinuxRun({"sox"}, make);
    if (made.exitCode != 0) {
        std::printf("sox could not make the tones: %s\n", made.err.c_str());
        return 1;
    }
    for (int v = 0; v < VOICES; v++)
        inputs += " tone" + std::to_string(v % FILES) + ".wav";
    std::vector<std::vector<int16_t>> tones;
    for (int f = 0; f < FILES; f++)
        tones.push_back(ReadWav((folder / ("tone" + std::to_string(f) + ".wav")).string()));

    std::vector<double> ours, theirs;
    for (int run = 0; run < RUNS; run++) {
        ours.push_back(double(SECONDS) / OurMix(tones, (folder / "ours.wav").string()));
        LinuxResult sox =
            LinuxRun({"sox", "coreutils", "mawk"},
                     "cd " + LinuxQuote(linuxFolder) + " && s=$(date +%s.%N) && sox -m" + inputs +
                         " -r 48000 -c 2 -b 16 mix.wav && e=$(date +%s.%N) && awk \"BEGIN { print $e - $s }\"");
        if (sox.exitCode != 0) {
            std::printf("sox could not mix: %s\n", sox.err.c_str());
            return 1;
        }
        theirs.push_back(double(SECONDS) / std::atof(sox.out.c_str()));
    }
    double a = Median(ours), b = Median(theirs);
    std::printf("64 voices of 44.1 kHz tones resampled into 48 kHz stereo 16-bit, %d s of audio\n", SECONDS);
    std::printf("  real-time factor  ours %.1f  sox -m %.1f  ours/sox %.2f\n", a, b, a / b);
    std::printf("bench aud_mix64 %.2f %.2f %.3f\n", a, b, a / b);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
