// "Aud DirectSound Output" (aud_output_win32.h): the device, its primary buffer and listener, and
// the looping mixing buffer that the mixer thread fills.
#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>
#include <mmreg.h>
#include <dsound.h>
#include <ks.h>
#include <ksmedia.h>

#include <cstring>

#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_output_win32.h"

namespace {

const int32_t MAX_DRIVERS = 32;
const int32_t SOFTWARE_CHANNELS = 32;
const uint32_t LATENCY_MS = 500;
const uint32_t MODE_DIRECT_BUFFER = 0x20000;
const uint32_t CAPS_EMULATED = 0x2;
const uint32_t CAPS_3D = 0x1;
const uint32_t CAPS_LEVEL9 = 0xFC;
const uint32_t BUFFER_RATE = 44100;

typedef HRESULT(WINAPI* CreateProc)(LPCGUID, IDirectSound**, IUnknown*);
typedef HRESULT(WINAPI* EnumerateProc)(LPDSENUMCALLBACKA, void*);

// What sample creation takes: the format, channels, bytes (compressed formats), length and mask.
struct SampleRecord {
    uint32_t format;
    int32_t channels;
    uint32_t bytes;
    uint32_t length;  // samples
    uint32_t channelMask;
};

struct DSoundOutput;

// A sample held in a DirectSound buffer: here the looping buffer the mixer writes into.
struct AudDSoundSample : AudSound {
    AudResult Release(bool free) override;
    AudResult Lock(uint32_t offset, uint32_t length, void** first, void** second, uint32_t* firstLength,
                   uint32_t* secondLength) override;
    AudResult Unlock(void* first, void* second, uint32_t firstLength, uint32_t secondLength) override;

    IDirectSoundBuffer* buffer = nullptr;
    IDirectSound3DBuffer* buffer3D = nullptr;
    DSoundOutput* owner = nullptr;
    uint32_t bytes = 0;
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
    CreateProc create;
    EnumerateProc enumerate;
    IDirectSound* device;
    IDirectSound3DListener* listener;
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
    AudDSoundSample* mixing;
    uint32_t memoryInUse;
    uint32_t memoryPeak;
    int32_t driverCount;
    char* driverNames[MAX_DRIVERS];
    GUID driverGuids[MAX_DRIVERS];
};

DSoundOutput* Self(AudOutputState* state) {
    return static_cast<DSoundOutput*>(state->pluginData);
}

AudResult AudDSoundSample::Lock(uint32_t offset, uint32_t length, void** first, void** second, uint32_t* firstLength,
                                uint32_t* secondLength) {
    if (!buffer)
        return AudResInvalidParam;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    if (FAILED(buffer->Lock(offset, length, &p1, &l1, &p2, &l2, 0)))
        return AudResOutputDriver;
    if (first)
        *first = p1;
    if (second)
        *second = p2;
    if (firstLength)
        *firstLength = l1;
    if (secondLength)
        *secondLength = l2;
    return AudResOk;
}

AudResult AudDSoundSample::Unlock(void* first, void* second, uint32_t firstLength, uint32_t secondLength) {
    if (!buffer)
        return AudResInvalidParam;
    return FAILED(buffer->Unlock(first, firstLength, second, secondLength)) ? AudResOutputDriver : AudResOk;
}

AudResult AudDSoundSample::Release(bool free) {
    if (buffer3D)
        buffer3D->Release();
    if (buffer)
        buffer->Release();
    buffer3D = nullptr;
    buffer = nullptr;
    if (owner)
        owner->memoryInUse = owner->memoryInUse > bytes ? owner->memoryInUse - bytes : 0;
    if (free)
        AudMemDelete(this, __FILE__, __LINE__);
    return AudResOk;
}

AudResult LoadLibraryOnce(DSoundOutput* self) {
    if (self->libraryLoaded)
        return AudResOk;
    if (!self->library && AudOsLoadLibrary("dsound.dll", &self->library) != AudResOk)
        return AudResOutputInit;
    if ((self->initFlags & 0xE00) && !self->library3D)
        AudOsLoadLibrary("dsound3d.dll", &self->library3D);
    self->level = 3;
    void* proc = nullptr;
    if (AudOsGetProcAddress(self->library, "DirectSoundCreate8", &proc) == AudResOk) {
        self->level = 8;
    } else if (AudOsGetProcAddress(self->library, "DirectSoundCreate", &proc) != AudResOk) {
        return AudResOutputInit;
    }
    self->create = reinterpret_cast<CreateProc>(proc);
    proc = nullptr;
    AudOsGetProcAddress(self->library, "DirectSoundEnumerateA", &proc);
    self->enumerate = reinterpret_cast<EnumerateProc>(proc);
    char folder[MAX_PATH];
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (self->level > 7 && n > 0 && n + 10 < MAX_PATH) {
        strcat(folder, "\\d3d9.dll");
        AudDiskFile probe;
        if (AudFileOpen(&probe, folder, 0, false, nullptr) == AudResOk) {
            AudFileClose(&probe);
            self->level = 9;
        }
    }
    self->libraryLoaded = true;
    return AudResOk;
}

BOOL CALLBACK AddDriver(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) {
    DSoundOutput* self = static_cast<DSoundOutput*>(context);
    // The primary device has no identifier of its own: it is the default, not a driver.
    if (!guid || self->driverCount >= MAX_DRIVERS)
        return TRUE;
    size_t length = strlen(description);
    char* name = static_cast<char*>(AudMemAlloc(length + 1, __FILE__, __LINE__, 0));
    if (!name)
        return TRUE;
    memcpy(name, description, length + 1);
    self->driverNames[self->driverCount] = name;
    self->driverGuids[self->driverCount] = *guid;
    self->driverCount++;
    return TRUE;
}

void FreeDrivers(DSoundOutput* self) {
    for (int32_t i = 0; i < self->driverCount; i++) {
        AudMemFree(self->driverNames[i], __FILE__, __LINE__, 0);
        self->driverNames[i] = nullptr;
    }
    self->driverCount = 0;
}

AudResult ReadDrivers(AudOutputState* state) {
    DSoundOutput* self = Self(state);
    AudResult result = LoadLibraryOnce(self);
    if (result != AudResOk)
        return result;
    if (state->output->driverListRead)
        return AudResOk;
    FreeDrivers(self);
    if (self->enumerate)
        self->enumerate(AddDriver, self);
    state->output->driverListRead = true;
    return AudResOk;
}

AudResult Shutdown(AudOutputState* state);

AudResult InitCom(DSoundOutput* self) {
    if (!self->comInitialized) {
        CoInitialize(nullptr);
        self->comInitialized = true;
    }
    return AudResOk;
}

// The device on driver `index` (a negative index: the default device).
AudResult CreateDevice(DSoundOutput* self, int32_t index) {
    const GUID* guid = index >= 0 && index < self->driverCount ? &self->driverGuids[index] : nullptr;
    if (FAILED(self->create(guid, &self->device, nullptr)) || !self->device)
        return AudResOutputInit;
    return AudResOk;
}

// The hardware the device reports: rates, 2D and 3D voices and the capability bits.
void ReadCaps(DSoundOutput* self, const DSCAPS& caps, uint32_t* bits, int32_t* count2D, int32_t* count3D) {
    self->minRate = float(caps.dwMinSecondarySampleRate);
    self->maxRate = float(caps.dwMaxSecondarySampleRate);
    *count2D = caps.dwFreeHwMixingStreamingBuffers ? int32_t(caps.dwFreeHwMixingStreamingBuffers) : SOFTWARE_CHANNELS;
    *count3D = int32_t(caps.dwFreeHw3DStreamingBuffers);
    if (!caps.dwMaxHw3DAllBuffers || caps.dwMaxHw3DAllBuffers > 200 || (caps.dwFlags & DSCAPS_EMULDRIVER))
        *count3D = 0;
    if (caps.dwFlags & DSCAPS_EMULDRIVER)
        *bits |= CAPS_EMULATED;
    if (*count3D) {
        *bits |= CAPS_3D;
    } else {
        self->minRate = 100.0f;
        self->maxRate = 200000.0f;
    }
}

uint32_t SpeakerModeOf(DWORD config, uint32_t current) {
    switch (DSSPEAKER_CONFIG(config)) {
        case DSSPEAKER_MONO: return AUD_SPEAKERMODE_MONO;
        case DSSPEAKER_HEADPHONE:
        case DSSPEAKER_STEREO: return AUD_SPEAKERMODE_STEREO;
        case DSSPEAKER_QUAD: return AUD_SPEAKERMODE_QUAD;
        case DSSPEAKER_SURROUND: return AUD_SPEAKERMODE_SURROUND;
        case DSSPEAKER_5POINT1: return AUD_SPEAKERMODE_5POINT1;
        case DSSPEAKER_7POINT1:
        case 8: return AUD_SPEAKERMODE_7POINT1;
        default: return current;
    }
}

AudResult DriverCount(AudOutputState* state, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    AudResult result = ReadDrivers(state);
    *count = result == AudResOk ? Self(state)->driverCount : 0;
    return result;
}

AudResult DriverInfo(AudOutputState* state, int32_t index, char* name, int32_t nameChars, void* id) {
    AudResult result = ReadDrivers(state);
    if (result != AudResOk)
        return result;
    DSoundOutput* self = Self(state);
    if (index < 0 || index >= self->driverCount)
        return AudResInvalidParam;
    if (name && nameChars > 0) {
        strncpy(name, self->driverNames[index], size_t(nameChars) - 1);
        name[nameChars - 1] = 0;
    }
    if (id)
        memcpy(id, &self->driverGuids[index], sizeof(GUID));
    return AudResOk;
}

AudResult DriverCaps(AudOutputState* state, int32_t index, uint32_t* caps, int32_t* minFrequency,
                     int32_t* maxFrequency, uint32_t* speakerMode, int32_t* count2D, int32_t* count3D,
                     int32_t* total) {
    DSoundOutput* self = Self(state);
    AudResult result = ReadDrivers(state);
    if (result != AudResOk)
        return result;
    if (!self->driverCount)
        return AudResOutputInit;
    InitCom(self);
    DSCAPS dscaps;
    memset(&dscaps, 0, sizeof(dscaps));
    dscaps.dwSize = sizeof(dscaps);
    if (CreateDevice(self, index) != AudResOk || FAILED(self->device->GetCaps(&dscaps))) {
        Shutdown(state);
        return AudResOutputInit;
    }
    uint32_t bits = 0;
    int32_t two = 0, three = 0;
    ReadCaps(self, dscaps, &bits, &two, &three);
    if (self->level > 8)
        bits |= CAPS_LEVEL9;
    if (caps)
        *caps |= bits;
    if (minFrequency)
        *minFrequency = int32_t(self->minRate);
    if (maxFrequency)
        *maxFrequency = int32_t(self->maxRate);
    if (count2D)
        *count2D = two;
    if (count3D)
        *count3D = three;
    if (total)
        *total = two + three;
    DWORD config = 0;
    if (speakerMode && SUCCEEDED(self->device->GetSpeakerConfig(&config)))
        *speakerMode = SpeakerModeOf(config, *speakerMode);
    Shutdown(state);
    return AudResOk;
}

AudResult OpenFull(AudOutputState* state, int32_t driver, uint32_t flags, int32_t* rate, int32_t, uint32_t*,
                   uint32_t*, uint32_t blockLength, int32_t blockCount, void* driverData) {
    DSoundOutput* self = Self(state);
    AudOutput* output = state->output;
    AudSystem* system = output->system;
    AudResult result = ReadDrivers(state);
    if (result != AudResOk)
        return result;
    if (!self->driverCount)
        return AudResOutputInit;
    auto fail = [state](AudResult code) {
        Shutdown(state);
        return code;
    };
    InitCom(self);
    self->initFlags = flags;
    if (CreateDevice(self, driver) != AudResOk)
        return fail(AudResOutputInit);
    HWND window = static_cast<HWND>(driverData);
    self->desktopWindow = !window;
    if (!window)
        window = GetDesktopWindow();
    if (FAILED(self->device->SetCooperativeLevel(window, DSSCL_PRIORITY)))
        return fail(AudResult(55));
    self->speakerMode = system->speakerMode;
    DSCAPS dscaps;
    memset(&dscaps, 0, sizeof(dscaps));
    dscaps.dwSize = sizeof(dscaps);
    if (FAILED(self->device->GetCaps(&dscaps)))
        return fail(AudResOutputInit);
    uint32_t bits = 0;
    ReadCaps(self, dscaps, &bits, &self->channels2D, &self->channels3D);
    self->no2D = dscaps.dwFreeHwMixingStreamingBuffers == 0;
    self->no3D = self->channels3D == 0;
    if (self->no3D)
        self->channels3D = SOFTWARE_CHANNELS;
    if (self->channels2D < system->hardwareMin2D)
        self->channels2D = 0;
    if (self->channels2D > system->hardwareMax2D)
        self->channels2D = system->hardwareMax2D;
    if (self->channels3D < system->hardwareMin3D)
        self->channels3D = 0;
    if (self->channels3D > system->hardwareMax3D)
        self->channels3D = system->hardwareMax3D;
    self->bufferLength = blockLength;
    int32_t count = blockCount;
    if (*rate > 0) {
        while (uint64_t(blockLength) * uint32_t(count) * 1000 / uint32_t(*rate) < LATENCY_MS)
            count++;
    }
    self->bufferCount = count;
    output->extraBlocks = count - blockCount;

    DSBUFFERDESC primaryDesc;
    memset(&primaryDesc, 0, sizeof(primaryDesc));
    primaryDesc.dwSize = self->level < 8 ? 20 : sizeof(DSBUFFERDESC);
    primaryDesc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    if (FAILED(self->device->CreateSoundBuffer(&primaryDesc, &primary, nullptr)) || !primary)
        return fail(AudResOutputAlloc);
    WAVEFORMATEX format;
    memset(&format, 0, sizeof(format));
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = BUFFER_RATE;
    format.nAvgBytesPerSec = BUFFER_RATE * 4;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    if (FAILED(primary->SetFormat(&format))) {
        primary->Release();
        return fail(AudResult(59));
    }
    if (FAILED(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&self->listener))))
        self->channels3D = 0;
    primary->Release();
    self->memoryInUse = self->memoryPeak = 0;
    self->lastDoppler = self->lastDistance = self->lastRolloff = -1.0f;
    return AudResOk;
}

AudResult NewHardwareSample(AudOutputState* state, uint32_t mode, const SampleRecord* record, AudDSoundSample** out) {
    DSoundOutput* self = Self(state);
    if (!out)
        return AudResInvalidParam;
    int32_t bits = 0;
    if (record) {
        AudFormatBits(record->format, &bits);
        if (!bits)
            return record->format == AUD_FORMAT_IMAADPCM || record->format == AUD_FORMAT_COMPRESSED_B
                       ? AudResNeedsSoftware
                       : AudResFormat;
        if (self->level < 9 && (bits > 16 || record->channels > 2))
            return AudResFormat;
    }
    AudDSoundSample* sample = *out;
    bool made = !sample;
    if (made) {
        sample = AudMemNew<AudDSoundSample>(__FILE__, __LINE__);
        if (!sample)
            return AudResNoMemory;
    }
    auto fail = [&](AudResult code) {
        if (made)
            sample->Release(true);
        return code;
    };
    if (!record) {
        *out = sample;
        return AudResOk;
    }
    uint64_t bytes = uint64_t(record->length) * uint32_t(bits) / 8 * uint32_t(record->channels);
    if (bytes > 0x7FFFFFFF)
        return fail(AudResNoMemory);
    sample->format = record->format;
    sample->bytes = uint32_t(bytes);
    bool threeD = (mode & AUD_MODE_3D) != 0;
    bool direct = (mode & MODE_DIRECT_BUFFER) != 0;
    DSBUFFERDESC desc;
    memset(&desc, 0, sizeof(desc));
    desc.dwSize = self->level < 8 ? 20 : sizeof(DSBUFFERDESC);
    if (self->no3D && threeD) {
        if (self->initFlags & 0x200)
            desc.guid3DAlgorithm = DS3DALG_NO_VIRTUALIZATION;
        else if (self->initFlags & 0x400)
            desc.guid3DAlgorithm = DS3DALG_HRTF_LIGHT;
        else if (self->initFlags & 0x800)
            desc.guid3DAlgorithm = DS3DALG_HRTF_FULL;
    }
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    if (self->desktopWindow)
        desc.dwFlags |= DSBCAPS_GLOBALFOCUS;
    if (!direct)
        desc.dwFlags |= DSBCAPS_LOCDEFER;
    bool pcm12 = record->format == AUD_FORMAT_PCM8 || record->format == AUD_FORMAT_PCM16;
    bool hardware;
    if (!threeD) {
        desc.dwFlags |= DSBCAPS_CTRLPAN;
        hardware = !self->no2D && record->channels <= 2 && pcm12;
    } else {
        desc.dwFlags |= DSBCAPS_CTRL3D;
        hardware = !self->no3D;
        if (record->channels > 2 || !pcm12)
            return fail(AudResFormat);
    }
    if (direct)
        desc.dwFlags |= hardware ? DSBCAPS_LOCHARDWARE : DSBCAPS_LOCSOFTWARE;
    WAVEFORMATEXTENSIBLE format;
    memset(&format, 0, sizeof(format));
    bool plain = self->level < 9 || threeD || (record->channels <= 2 && pcm12);
    format.Format.wFormatTag = plain ? WAVE_FORMAT_PCM : WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = WORD(record->channels);
    format.Format.nSamplesPerSec = BUFFER_RATE;
    format.Format.wBitsPerSample = WORD(bits);
    format.Format.nBlockAlign = WORD(bits * record->channels / 8);
    format.Format.nAvgBytesPerSec = format.Format.nBlockAlign * BUFFER_RATE;
    if (!plain) {
        static const DWORD MASKS[] = {0, 0x4, 0x3, 0x33, 0x37, 0x3F, 0x63F};
        format.Format.cbSize = 22;
        format.Samples.wValidBitsPerSample = WORD(bits);
        uint32_t mask = record->channelMask & 0xFFFFF;
        format.dwChannelMask = mask ? mask : self->speakerMode < 7 ? MASKS[self->speakerMode] : 0;
        format.SubFormat = record->format == AUD_FORMAT_FLOAT ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    }
    desc.dwBufferBytes = sample->bytes;
    desc.lpwfxFormat = &format.Format;
    if (FAILED(self->device->CreateSoundBuffer(&desc, &sample->buffer, nullptr)) || !sample->buffer)
        return fail(AudResOutputAlloc);
    sample->owner = self;
    self->memoryInUse += sample->bytes;
    if (self->memoryInUse > self->memoryPeak)
        self->memoryPeak = self->memoryInUse;
    if (threeD && direct &&
        FAILED(sample->buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&sample->buffer3D))))
        return fail(AudResOutputAlloc);
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    AudResult result = sample->Lock(0, sample->bytes, &first, &second, &firstLength, &secondLength);
    if (result != AudResOk)
        return fail(result);
    if (first)
        memset(first, 0, firstLength);
    if (second)
        memset(second, 0, secondLength);
    // A buffer whose clearing cannot be unlocked is not handed out half made.
    result = sample->Unlock(first, second, firstLength, secondLength);
    if (result != AudResOk)
        return fail(result);
    sample->buffer->SetCurrentPosition(0);
    sample->length = record->length;
    *out = sample;
    return AudResOk;
}

AudResult Begin(AudOutputState* state) {
    DSoundOutput* self = Self(state);
    AudSystem* system = state->output->system;
    int32_t rate = 0, channels = 0;
    uint32_t format = 0;
    AudSystemGetSoftwareFormat(system, &rate, &format, &channels, nullptr, nullptr, nullptr);
    SampleRecord record = {format, channels, 0, self->bufferLength * uint32_t(self->bufferCount), 0};
    AudResult result = NewHardwareSample(state, 0x2002A, &record, &self->mixing);
    if (result != AudResOk)
        return result;
    self->mixing->defaultFrequency = float(rate);
    self->mixing->format = format;
    self->mixing->channels = channels;
    self->mixing->system = system;
    result = AudOutputStartMixerThread(state->output);
    if (result != AudResOk)
        return result;
    IDirectSoundBuffer* buffer = self->mixing->buffer;
    if (FAILED(buffer->SetVolume(0)) || FAILED(buffer->SetFrequency(DWORD(rate))) || FAILED(buffer->SetPan(0)) ||
        FAILED(buffer->Play(0, 0, DSBPLAY_LOOPING)))
        return AudResOutputDriver;
    return AudResOk;
}

AudResult End(AudOutputState* state) {
    DSoundOutput* self = Self(state);
    if (!self->mixing)
        return AudResNotInitialized;
    self->mixing->buffer->Stop();
    AudOutputStopMixerThread(state->output);
    if (self->mixing->Release(true) == AudResOk)
        self->mixing = nullptr;
    return AudResOk;
}

AudResult Shutdown(AudOutputState* state) {
    DSoundOutput* self = Self(state);
    if (self->mixing)
        End(state);
    if (self->listener)
        self->listener->Release();
    self->listener = nullptr;
    if (self->device)
        self->device->Release();
    self->device = nullptr;
    if (self->library3D)
        AudOsFreeLibrary(self->library3D);
    if (self->library)
        AudOsFreeLibrary(self->library);
    self->library = self->library3D = nullptr;
    self->libraryLoaded = false;
    self->create = nullptr;
    self->enumerate = nullptr;
    FreeDrivers(self);
    state->output->driverListRead = false;
    if (self->comInitialized) {
        CoUninitialize();
        self->comInitialized = false;
    }
    return AudResOk;
}

AudResult NativeObject(AudOutputState* state, void** handle) {
    if (!handle)
        return AudResInvalidParam;
    *handle = Self(state)->device;
    return AudResOk;
}

AudResult PlayCursor(AudOutputState* state, uint32_t* samples) {
    DSoundOutput* self = Self(state);
    if (!self->mixing || !samples)
        return AudResInvalidParam;
    DWORD play = 0, write = 0;
    if (FAILED(self->mixing->buffer->GetCurrentPosition(&play, &write)))
        return AudResOutputDriver;
    uint32_t bytes = state->output->extraBlocks ? write : play;
    AudBytesToSamples(bytes, samples, self->mixing->channels, self->mixing->format);
    return AudResOk;
}

AudResult LockRegion(AudOutputState* state, uint32_t offset, uint32_t length, void** first, void** second,
                     uint32_t* firstLength, uint32_t* secondLength) {
    DSoundOutput* self = Self(state);
    if (!self->mixing)
        return AudResInvalidParam;
    return self->mixing->Lock(offset, length, first, second, firstLength, secondLength);
}

AudResult UnlockRegion(AudOutputState* state, void* first, void* second, uint32_t firstLength,
                       uint32_t secondLength) {
    DSoundOutput* self = Self(state);
    if (!self->mixing)
        return AudResInvalidParam;
    return self->mixing->Unlock(first, second, firstLength, secondLength);
}

AudResult SampleChannelLimit(AudOutputState*, uint32_t mode, uint32_t, int32_t* channels) {
    *channels = (mode & AUD_MODE_3D) ? 1 : 8;
    return AudResOk;
}

AudResult ApplyReverb(AudOutputState*, const void*) {
    // Hardware reverb belongs to the hardware voices, which this output does not keep.
    return AudResOk;
}

}  // namespace

const AudOutputDescription* AudDirectSoundOutputDescription() {
    static AudOutputDescription s_description = [] {
        AudOutputDescription d;
        memset(&d, 0, sizeof(d));
        d.name = "Aud DirectSound Output";
        d.version = 0x10100;
        d.polling = 1;
        d.getNumDrivers = DriverCount;
        d.close = Shutdown;
        d.getHandle = NativeObject;
        d.getPosition = PlayCursor;
        d.lock = LockRegion;
        d.unlock = UnlockRegion;
        d.type = int32_t(AUD_OUTPUT_DSOUND);
        d.instanceSize = sizeof(DSoundOutput);
        d.getSampleMaxChannels = SampleChannelLimit;
        d.getDriverInfo = DriverInfo;
        d.getDriverCapsHardware = DriverCaps;
        d.initEx = OpenFull;
        d.start = Begin;
        d.stop = End;
        d.setReverbProperties = ApplyReverb;
        return d;
    }();
    return &s_description;
}
