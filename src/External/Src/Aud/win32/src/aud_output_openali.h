// The OpenAL output's own records, shared by its output and voice files: the output object with
// its AL sources, the hardware voice that renders a sound through its own DSP chain and streams it
// to sources it borrows, and the memory sample such a voice plays.
#pragma once

#include <windows.h>

#include <cstdint>

#include "External/Src/Aud/src/aud_dsp_wavetable.h"
#include "External/Src/Aud/src/aud_sample_software.h"
#include "External/Src/Aud/src/aud_voice.h"
#include "External/Src/Aud/win32/src/aud_openal_api.h"
#include "External/Src/Aud/win32/src/aud_output_timerfeed.h"

struct AudDspResampler;
struct OpenALOutput;

const int32_t AUD_OPENAL_MAX_DEVICES = 32;
const int32_t AUD_OPENAL_RATE = 44100;
// A voice streams one sound channel to each of at most this many sources.
const int32_t AUD_OPENAL_VOICE_SOURCES = 16;

// EAX levels, best first; 0 is none. EAX 2 to 4 share their numbers with the DirectSound output's.
enum AudOpenALEax {
    AUD_OPENAL_EAX_NONE = 0,
    AUD_OPENAL_EAX_5 = 1,
    AUD_OPENAL_EAX_4 = 2,
    AUD_OPENAL_EAX_3 = 3,
    AUD_OPENAL_EAX_2 = 4
};

typedef int32_t (*AudEaxSetProc)(const GUID*, uint32_t, uint32_t, void*, uint32_t);
typedef int32_t (*AudEaxGetProc)(const GUID*, uint32_t, uint32_t, void*, uint32_t);

extern const GUID AUD_EAX5_SOURCE;
extern const GUID AUD_EAX5_SLOTS[4];

struct AudOpenALSource {
    bool inUse;
    uint32_t name;
    uint32_t* buffers;  // the output's N buffer names
};

// A sound held in memory for the OpenAL voices: the software sample's data, guard and lock.
struct AudOpenALSample : AudSoftwareSample {};

struct AudVoiceOpenAL : AudVoice {
    AudResult Init(int32_t index, AudSystem* system, AudOutput* output, void* extra) override;
    AudResult Close() override;
    AudResult AllocDsp(AudDsp* played) override;
    AudResult Alloc() override;
    AudResult Start() override;
    AudResult Stop(int32_t reserved, bool clearState, bool release) override;
    AudResult Free(int32_t reserved, bool clearState) override;
    AudResult SetPaused(bool paused) override;
    AudResult SetVolume(float volume) override;
    AudResult SetFrequency(float frequency) override;
    AudResult SetPan(float pan, float frontBack) override;
    // EAX 5 sends the levels to the sources as millibels per speaker; other kinds derive a volume
    // and a pan as every voice does.
    AudResult SetSpeakerMix(const float levels[8]) override;
    AudResult SetSpeakerLevels(int32_t speaker, const float* levels, int32_t count) override;
    AudResult SetPosition(uint32_t position, uint32_t unit) override;
    AudResult GetPosition(uint32_t* position, uint32_t unit) override;
    AudResult SetLoopPoints(uint32_t start, uint32_t length) override;
    AudResult SetLoopCount(int32_t count) override;
    AudResult SetMode(uint32_t mode) override;
    AudResult Set3DAttributes() override;
    AudResult Set3DMinMaxDistance() override;
    AudResult Set3DOcclusion(float direct, float reverb) override;
    AudResult SetReverbProperties(const AudReverbChannelProperties* properties) override;
    AudResult GetReverbProperties(AudReverbChannelProperties* properties) override;
    AudResult IsPlaying(bool* playing) override;
    AudResult GetSpectrum(float* values, int32_t count, int32_t channel, int32_t window) override;
    AudResult GetWaveData(float* values, int32_t count, int32_t channel) override;
    AudResult GetDspHead(AudDsp** head) override;
    // Puts every source's EAX properties back to the kind's defaults (AudResOutputDriver when AL
    // refuses); nothing without EAX.
    virtual AudResult ResetEax();

    // Renders the blocks the sources have played (all N on the first fill) and queues them; the
    // first fill, or a voice that ran dry, starts every source at once.
    void Refill();
    bool Is3D() const { return (mode & AUD_MODE_3D) != 0; }

    AudOpenALEax eax = AUD_OPENAL_EAX_NONE;
    OpenALOutput* owner = nullptr;
    AudDsp* head = nullptr;  // `headUnit` once made
    AudDsp headUnit = {};
    AudDspWaveTable* waveTable = nullptr;  // `waveTableUnit` once made
    AudDspWaveTable waveTableUnit = {};
    AudDspResampler* resampler = nullptr;  // made for each DSP playback
    AudDsp* lowpass = nullptr;
    int32_t sourceCount = 0;
    AudOpenALSource* sources[AUD_OPENAL_VOICE_SOURCES] = {};
    int16_t* block16 = nullptr;   // L samples
    float* blockFloat = nullptr;  // L frames of up to 16 channels as read, then one channel
    bool firstFill = false;

private:
    AudResult ConnectChain(AudDsp* source);
    AudResult PrepareSources();
    AudResult SetEax5Record(const AudReverbChannelProperties& record);
    // One source's speaker levels, and its flag that applies them (AudResOutputDriver when AL refuses).
    AudResult SetEax5SourceSpeakers(uint32_t source, const void* levels, uint32_t bytes);
    AudResult ForEachSourceEax(const GUID& set, uint32_t property, const void* value, uint32_t bytes);
};

struct OpenALOutput {
    AudOutputTimerFeed feed;  // first: the feeder finds itself from the output
    bool libraryLoaded;
    bool opened;
    AudOpenALApi al;
    ALCdevice* device;
    ALCcontext* context;
    int32_t deviceCount;
    char* devices[AUD_OPENAL_MAX_DEVICES];
    int32_t blockCount;      // N
    uint32_t blockLength;    // L, samples
    uint32_t blockBytes;     // L x channels x 2
    uint8_t* mix;            // N blocks
    uint32_t writePosition;  // samples, 0 .. N x L - 1
    int32_t voiceCount;
    AudVoiceOpenAL* voices;
    int32_t sourceCount;
    AudOpenALSource* sources;
    int32_t firstMixSource;
    int32_t mixFormat;
    int32_t maxSources;
    int32_t channels;
    AudOpenALEax eax;
    AudEaxSetProc eaxSet;
    AudEaxGetProc eaxGet;
    void* eaxSetBufferMode;
    void* eaxGetBufferMode;
    bool mixMuted;  // the mix sources send nothing to the reverb
};
