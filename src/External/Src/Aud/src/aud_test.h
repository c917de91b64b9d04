// What the engine's tests share: systems on the outputs that need no device, samples made through
// the software output, and tones to fill them with.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "testkit/linux.h"

// An initialised system on `output` with `channels` channels; null (and a test failure) otherwise.
inline AudSystem* AudTestSystem(uint32_t output, int32_t channels, uint32_t flags = 0, void* driverData = nullptr,
                                int32_t softwareVoices = -1) {
    AudSystem* system = nullptr;
    if (AudSystemCreate(&system) != AudResOk)
        return nullptr;
    if (softwareVoices >= 0)
        AudSystemSetChannelCount(system, softwareVoices);
    if (AudSystemSetOutput(system, output) != AudResOk ||
        AudSystemInit(system, channels, flags, driverData) != AudResOk) {
        AudSystemRelease(system);
        return nullptr;
    }
    return system;
}

// A software sample of 16-bit `pcm` (interleaved frames of `channels`) at `rate` hertz.
inline AudSound* AudTestSample(AudSystem* system, const std::vector<int16_t>& pcm, int32_t channels, int32_t rate,
                               uint32_t mode = AUD_MODE_SOFTWARE | AUD_MODE_2D | AUD_MODE_LOOP_OFF) {
    AudWaveFormat format;
    memset(&format, 0, sizeof(format));
    format.format = AUD_FORMAT_PCM16;
    format.channels = channels;
    format.frequency = rate;
    format.lengthSamples = uint32_t(pcm.size() / size_t(channels));
    AudSound* sound = nullptr;
    AudOutput* software = system->softwareOutput;
    if (software->description.createSample(&software->state, mode, &format, &sound) != AudResOk)
        return nullptr;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    uint32_t bytes = uint32_t(pcm.size() * sizeof(int16_t));
    if (AudSoundLock(sound, 0, bytes, &first, &second, &firstLength, &secondLength) != AudResOk)
        return nullptr;
    memcpy(first, pcm.data(), firstLength);
    AudSoundUnlock(sound, first, second, firstLength, secondLength);
    return sound;
}

// `frames` frames of a sine of `frequency` hertz at `rate`, of `amplitude` (of full scale), in
// every one of `channels`.
inline std::vector<int16_t> AudTestSine(double frequency, int32_t rate, uint32_t frames, double amplitude = 0.5,
                                        int32_t channels = 1) {
    std::vector<int16_t> pcm(size_t(frames) * size_t(channels));
    for (uint32_t f = 0; f < frames; f++) {
        double v = amplitude * 32767.0 * sin(2.0 * 3.14159265358979323846 * frequency * f / rate);
        for (int32_t c = 0; c < channels; c++)
            pcm[size_t(f) * size_t(channels) + size_t(c)] = int16_t(lround(v));
    }
    return pcm;
}

// The Linux path of `name` (relative to the test's folder) for tools that read or write it there.
inline std::string AudTestLinuxPath(const char* name) {
    char full[1024];
    std::string windows = _fullpath(full, name, sizeof(full)) ? std::string(full) : std::string(name);
    return LinuxPathOf(std::wstring(windows.begin(), windows.end()));
}

// The bytes of file `name`; empty when it cannot be read.
inline std::string AudTestReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The contents of the `data` chunk of a RIFF WAVE file's bytes; empty without one.
inline std::string AudTestWavData(const std::string& wav) {
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        uint32_t size = 0;
        memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0)
            return wav.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return std::string();
}

// A create-sound record for `bytes` of headerless PCM of `format` with `channels` at `rate` hertz.
inline AudCreateSoundInfo AudTestRawInfo(uint32_t bytes, int32_t channels, int32_t rate,
                                         uint32_t format = AUD_FORMAT_PCM16) {
    AudCreateSoundInfo info;
    memset(&info, 0, sizeof(info));
    info.size = AUD_CREATESOUNDINFO_SIZE;
    info.length = bytes;
    info.channels = channels;
    info.defaultFrequency = rate;
    info.format = format;
    return info;
}

// The 16-bit samples in `bytes` (an odd last byte is dropped).
inline std::vector<int16_t> AudTestSamples(const std::string& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}
