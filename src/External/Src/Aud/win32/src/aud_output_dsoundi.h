// The DirectSound output's own records, shared by its output, voice and capture files: the output
// object, the sample held in a DirectSound buffer and the hardware voice that plays one.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <cstdint>

#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_voice.h"

struct AudReverbProperties;
struct AudReverbChannelProperties;
struct DSoundOutput;

typedef HRESULT(WINAPI* AudDSoundCreateProc)(LPCGUID, IDirectSound**, IUnknown*);
typedef HRESULT(WINAPI* AudDSoundEnumerateProc)(LPDSENUMCALLBACKA, void*);
typedef HRESULT(WINAPI* AudDSoundCaptureCreateProc)(LPCGUID, IDirectSoundCapture**, IUnknown*);

const int32_t AUD_DSOUND_MAX_DRIVERS = 32;
// The sample mode bit of a buffer that one channel plays as it is, never duplicated.
const uint32_t AUD_DSOUND_DIRECT_BUFFER = 0x20000;

// Which EAX the device answered to at open; the 3D voices use the matching per-voice reverb.
enum AudDSoundEax { AUD_DSOUND_EAX_NONE = 0, AUD_DSOUND_EAX_4 = 2, AUD_DSOUND_EAX_3 = 3, AUD_DSOUND_EAX_2 = 4 };

// A sample held in a DirectSound buffer: a hardware sound, or the looping buffer the mixer fills.
struct AudDSoundSample : AudSound {
    AudResult Release(bool free) override;
    AudResult Lock(uint32_t offset, uint32_t length, void** first, void** second, uint32_t* firstLength,
                   uint32_t* secondLength) override;
    AudResult Unlock(void* first, void* second, uint32_t firstLength, uint32_t secondLength) override;

    IDirectSoundBuffer* buffer = nullptr;
    IDirectSound3DBuffer* buffer3D = nullptr;
    DSoundOutput* owner = nullptr;
    bool software = false;
    bool linked = false;  // one of the system's sounds, made through its sample creation
    uint32_t bytes = 0;
};

// A hardware voice: a duplicate of its sample's buffer (the buffer itself for a direct one) that
// every voice operation turns into a DirectSound call.
struct AudVoiceDSound : AudVoice {
    AudResult Init(int32_t index, AudSystem* system, AudOutput* output, void* extra) override;
    AudResult Alloc() override;
    AudResult Start() override;
    AudResult Free(int32_t reserved, bool clearState) override;
    AudResult SetPaused(bool paused) override;
    AudResult SetVolume(float volume) override;
    AudResult SetFrequency(float frequency) override;
    AudResult SetPan(float pan, float frontBack) override;
    AudResult SetPosition(uint32_t position, uint32_t unit) override;
    AudResult GetPosition(uint32_t* position, uint32_t unit) override;
    AudResult Set3DAttributes() override;
    AudResult Set3DMinMaxDistance() override;
    AudResult Set3DOcclusion(float direct, float reverb) override;
    AudResult SetReverbProperties(const AudReverbChannelProperties* properties) override;
    AudResult GetReverbProperties(AudReverbChannelProperties* properties) override;
    AudResult IsPlaying(bool* playing) override;
    AudResult SetMode(uint32_t mode) override;

    AudDSoundSample* Sample() const { return static_cast<AudDSoundSample*>(sound); }
    DWORD PlayFlags() const;
    DWORD Apply3D() const;
    // The property set of the voice's 3D buffer, asked for on first use (AudResUnsupported without).
    AudResult PropertySet();

    AudDSoundEax eax = AUD_DSOUND_EAX_NONE;
    bool software = false;
    DSoundOutput* owner = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    IDirectSound3DBuffer* buffer3D = nullptr;
    IKsPropertySet* propertySet = nullptr;
    uint32_t extra = 0;
};

struct DSoundOutput {
    bool libraryLoaded;
    bool comInitialized;
    bool desktopWindow;
    bool changesPending;
    uint32_t initFlags;
    int32_t level;
    void* library;
    void* library3D;
    AudDSoundCreateProc create;
    AudDSoundEnumerateProc enumerate;
    AudDSoundEnumerateProc captureEnumerate;
    AudDSoundCaptureCreateProc captureCreate;
    IDirectSound* device;
    IDirectSound3DListener* listener;
    IDirectSoundCapture* capture;
    IDirectSoundCaptureBuffer* captureBuffer;
    AudSound* recordSound;  // what the running capture records into
    AudDSoundEax eax;
    uint32_t eaxProperties;  // bit n: listener property n answers get and set
    IKsPropertySet* eaxSet;
    AudDSoundSample* eaxProbe;
    bool no2D;
    bool no3D;
    float minRate;
    float maxRate;
    uint32_t bufferLength;
    int32_t bufferCount;
    float lastDoppler;
    float lastDistance;
    float lastRolloff;
    uint32_t speakerMode;
    int32_t channels2D;
    int32_t channels3D;
    AudVoiceDSound* voices2D;
    AudVoiceDSound* voices3D;
    AudDSoundSample* mixing;
    uint32_t memoryInUse;
    uint32_t memoryPeak;
    int32_t driverCount;
    char* driverNames[AUD_DSOUND_MAX_DRIVERS];
    GUID driverGuids[AUD_DSOUND_MAX_DRIVERS];
    int32_t captureCount;
    bool captureListRead;
    char* captureNames[AUD_DSOUND_MAX_DRIVERS];
    GUID captureGuids[AUD_DSOUND_MAX_DRIVERS];
};

// --- EAX (aud_dsound_eax.cpp) ---

// Probes the device for EAX 4, 3 or 2 through a 3D probe sample; keeps the objects of a probe that
// succeeds (true) and releases those of one that fails.
bool IAudDSoundProbeEax(AudOutputState* state, AudDSoundEax level);
// The probe itself, on a property set already in hand (the tests hand it a recording one).
bool IAudDSoundProbeEaxOn(DSoundOutput* self, IKsPropertySet* set, AudDSoundEax level);
// Forgets which EAX 4 effect slots were loaded, so that each test starts as a fresh process.
void IAudDSoundTestResetEaxSlots();
// Releases the EAX objects of the current level and clears it.
void IAudDSoundReleaseEax(DSoundOutput* self);
// Sends the global reverb record to the listener (EAX 2, 3) or an effect slot (EAX 4).
AudResult IAudDSoundApplyEax(DSoundOutput* self, const AudReverbProperties* properties);

// Sends a voice's reverb record through its property set at `level`, or reads it back.
AudResult IAudDSoundSetVoiceEax(IKsPropertySet* set, AudDSoundEax level, const AudReverbChannelProperties* properties);
AudResult IAudDSoundGetVoiceEax(IKsPropertySet* set, AudDSoundEax level, AudReverbChannelProperties* properties);

// DirectSound's attenuation in millibels of a volume factor (0 to 1) for a sample of `format`, and
// its pan in millibels of a pan of -1 to 1.
int32_t AudDSoundVolumeToMillibels(float volume, uint32_t format);
int32_t AudDSoundPanToMillibels(float pan);

// --- Capture (aud_dsound_capture.cpp) ---

void IAudDSoundFreeCaptureList(DSoundOutput* self);
// Stops and releases the capture buffer and device; what the record stop does.
void IAudDSoundStopCapture(DSoundOutput* self);
void IAudDSoundSetRecordCallbacks(AudOutputDescription* d);

// --- Output internals the voices and capture call (aud_output_dsound.cpp) ---

AudResult IAudDSoundLoadLibrary(DSoundOutput* self);
// Adds an enumerated device to a driver list of the output (names, identifiers, count): the
// default device (null identifier) is skipped, and so is any past the list's 32.
void IAudDSoundAddListed(char** names, GUID* guids, int32_t* count, const GUID* guid, const char* description);
AudResult IAudDSoundNewSample(AudOutputState* state, uint32_t mode, const AudWaveFormat* format, AudSound** out);

// `v` as DirectSound takes it, its z negated for a right-handed system.
D3DVECTOR AudDSoundVector(const AudVector& v, bool negateZ);

// Millibels of a factor, the way DirectSound's volume and pan take them: truncated toward zero.
int32_t AudMillibels(float factor);
