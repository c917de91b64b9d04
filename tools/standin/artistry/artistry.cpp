// A stand-in of the outside adaptive-music library, written from what the sound system expects of
// it, for tests only. It plays a 440 Hz sine wave; the environment variable KV_ARTISTRY, read at
// initialisation, shapes it: "fail" declines to initialise, "decline" declines to start, and
// "chunk=N", "total=N", "rate=N", "channels=N", "bits=N", "volume=N" (comma-separated) set the
// most bytes one read answers, the bytes before the output ends, and the format and volume given.
// Built with KV_ARTISTRY_PARTIAL it lacks ArtistryGetVolume, as a library of another version might.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Settings {
    bool failInit = false;
    bool declineStart = false;
    uint32_t chunk = 0xFFFFFFFF;
    uint32_t total = 0xFFFFFFFF;
    uint32_t rate = 22050;
    uint32_t channels = 1;
    uint32_t bits = 16;
    int32_t volume = -300;
};

Settings s_settings;
bool s_initialized;
bool s_running;
uint64_t s_produced;
uint64_t s_sample;

void ReadSettings() {
    s_settings = Settings();
    char text[256];
    DWORD length = GetEnvironmentVariableA("KV_ARTISTRY", text, sizeof(text));
    if (!length || length >= sizeof(text))
        return;
    for (char* item = strtok(text, ","); item; item = strtok(nullptr, ",")) {
        char* equals = strchr(item, '=');
        long value = equals ? strtol(equals + 1, nullptr, 0) : 0;
        if (!strcmp(item, "fail"))
            s_settings.failInit = true;
        else if (!strcmp(item, "decline"))
            s_settings.declineStart = true;
        else if (!strncmp(item, "chunk=", 6))
            s_settings.chunk = uint32_t(value);
        else if (!strncmp(item, "total=", 6))
            s_settings.total = uint32_t(value);
        else if (!strncmp(item, "rate=", 5))
            s_settings.rate = uint32_t(value);
        else if (!strncmp(item, "channels=", 9))
            s_settings.channels = uint32_t(value);
        else if (!strncmp(item, "bits=", 5))
            s_settings.bits = uint32_t(value);
        else if (!strncmp(item, "volume=", 7))
            s_settings.volume = int32_t(value);
    }
}

#pragma pack(push, 1)
struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)

}  // namespace

extern "C" {

__declspec(dllexport) int ArtistryInitialize() {
    ReadSettings();
    s_initialized = !s_settings.failInit;
    return s_initialized ? 1 : 0;
}

__declspec(dllexport) void ArtistryDestroy() {
    s_initialized = false;
    s_running = false;
}

__declspec(dllexport) void ArtistrySetLogging(void*) {}

__declspec(dllexport) int ArtistryStart(const int32_t* params) {
    if (!s_initialized || s_settings.declineStart || !params || params[0] != 1)
        return 0;
    s_running = true;
    s_produced = 0;
    s_sample = 0;
    return 1;
}

__declspec(dllexport) void ArtistryStop() {
    s_running = false;
}

__declspec(dllexport) int ArtistryGetFormat(WaveFormat* format) {
    if (!s_running)
        return 0;
    uint32_t block = s_settings.channels * s_settings.bits / 8;
    format->formatTag = 1;
    format->channels = uint16_t(s_settings.channels);
    format->samplesPerSec = s_settings.rate;
    format->avgBytesPerSec = s_settings.rate * block;
    format->blockAlign = uint16_t(block);
    format->bitsPerSample = uint16_t(s_settings.bits);
    format->extraSize = 0;
    return 1;
}

__declspec(dllexport) uint32_t ArtistryGetData(void* buffer, uint32_t bytes) {
    if (!s_running)
        return 0;
    uint64_t left = s_settings.total - s_produced;
    uint64_t give = bytes;
    if (give > s_settings.chunk)
        give = s_settings.chunk;
    if (give > left)
        give = left;
    give &= ~uint64_t(1);
    int16_t* samples = static_cast<int16_t*>(buffer);
    for (uint64_t i = 0; i < give / 2; ++i, ++s_sample) {
        uint64_t frame = s_sample / (s_settings.channels ? s_settings.channels : 1);
        samples[i] = int16_t(12000.0 * sin(2.0 * 3.14159265358979 * 440.0 * double(frame) / s_settings.rate));
    }
    s_produced += give;
    return uint32_t(give);
}

#ifndef KV_ARTISTRY_PARTIAL
__declspec(dllexport) int32_t ArtistryGetVolume(uint32_t) {
    return s_settings.volume;
}
#endif
}
