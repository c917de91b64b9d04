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
#include "External/Src/Aud/win32/src/aud_output_dsoundi.h"
#include "External/Src/Aud/src/aud_voice.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

const int32_t MAX_DRIVERS = AUD_DSOUND_MAX_DRIVERS;
// Stands in for a voice count when the device reports no free hardware streaming voices: ReadCaps
// uses it for 2D, OpenFull for 3D.
const int32_t SOFTWARE_CHANNELS = 32;
// Least length of the mixing buffer in milliseconds; OpenFull adds blocks until it is reached.
const uint32_t LATENCY_MS = 500;
// A mode bit: the buffer's place, hardware or software, is fixed when it is created instead of
// when it is played.
const uint32_t MODE_DIRECT_BUFFER = AUD_DSOUND_DIRECT_BUFFER;
const uint32_t CAPS_EMULATED = 0x2;
const uint32_t CAPS_3D = 0x1;
const uint32_t CAPS_LEVEL9 = 0xFC;
const uint32_t CAPS_EAX4 = 0x400;
const uint32_t CAPS_EAX3 = 0x200;
const uint32_t CAPS_EAX2 = 0x100;
// Buffers are created at this rate whatever the sound's own rate is; Begin then moves the mixing
// buffer to the mixer's rate with SetFrequency.
const uint32_t BUFFER_RATE = 44100;

typedef AudDSoundCreateProc CreateProc;
typedef AudDSoundEnumerateProc EnumerateProc;

// What sample creation takes: the format, channels, bytes (compressed formats), length and mask.
struct SampleRecord {
    uint32_t format;
    int32_t channels;
    uint32_t bytes;
    uint32_t length;  // samples
    // Zero leaves the choice to NewHardwareSample, which then takes a mask from the speaker mode.
    uint32_t channelMask;
};

DSoundOutput* Self(AudOutputState* state) {
    return static_cast<DSoundOutput*>(state->pluginData);
}

}  // namespace

// Locks a byte range of the circular buffer. A range that runs past the end comes back in two
// parts: in a 1000-byte buffer, offset 900 and length 300 give 100 bytes at the end and 200 at the
// start. Without a wrap the second pointer is null. Each output pointer may be null if the caller
// does not want it.
AudResult AudDSoundSample::Lock(uint32_t offset, uint32_t length, void** first, void** second, uint32_t* firstLength,
                                uint32_t* secondLength) {
    if (!buffer)
        return AudResInvalidParam;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    HRESULT hr = buffer->Lock(offset, length, &p1, &l1, &p2, &l2, 0);
    // A bad range is told apart from the other failures, which are all reported as a driver error,
    // a lost buffer among them.
    if (hr == DSERR_INVALIDPARAM)
        return AudResInvalidParam;
    if (FAILED(hr))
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

// Takes back the regions that Lock returned. For 8-bit sound every byte of the given lengths is
// converted in place, so the caller must have written fresh signed data to all of them: a byte
// left from an earlier unlock would be flipped back.
AudResult AudDSoundSample::Unlock(void* first, void* second, uint32_t firstLength, uint32_t secondLength) {
    if (!buffer)
        return AudResInvalidParam;
    // The engine's 8-bit data is signed; DirectSound plays unsigned 8-bit.
    if (format == AUD_FORMAT_PCM8) {
        // Flipping the top bit maps signed to unsigned: 0 becomes 0x80, -128 (0x80) becomes 0 and
        // 127 (0x7F) becomes 0xFF. A region cleared to zero therefore ends up as unsigned silence.
        uint8_t* regions[2] = {static_cast<uint8_t*>(first), static_cast<uint8_t*>(second)};
        // A null region counts as empty, which covers the usual lock without a wrap.
        uint32_t lengths[2] = {first ? firstLength : 0, second ? secondLength : 0};
        for (int32_t r = 0; r < 2; r++) {
            for (uint32_t i = 0; i < lengths[r]; i++)
                regions[r][i] ^= 0x80;
        }
    }
    return FAILED(buffer->Unlock(first, firstLength, second, secondLength)) ? AudResOutputDriver : AudResOk;
}

// Drops the DirectSound buffer and its share of the memory count. A linked sample, one that
// IAudDSoundNewSample has attached to the system, is first stopped everywhere and then finished by
// AudSound::Release; others, such as the mixing buffer or a half-made sample, are deleted here
// when free is set.
AudResult AudDSoundSample::Release(bool free) {
    if (linked) {
        if (!system)
            return AudResNotInitialized;
        // An open still in progress may be using this sample, so wait until it has ended, well or
        // badly.
        while (openState != AUD_OPENSTATE_READY && openState != AUD_OPENSTATE_ERROR)
            AudOsSleep(2);
        // The channels that play it hold duplicates of its buffer: they stop before it goes.
        AudResult result = IAudSystemStopSound(system, this);
        // Nothing has been released yet at this point, so after a failed stop the sample is still
        // whole.
        if (result != AudResOk)
            return result;
    }
    // The owner is set once the buffer exists, so a sample that failed before that takes nothing
    // off the total. The count is unsigned and stops at zero instead of wrapping.
    if (owner)
        owner->memoryInUse = owner->memoryInUse > bytes ? owner->memoryInUse - bytes : 0;
    if (buffer3D)
        buffer3D->Release();
    if (buffer)
        buffer->Release();
    // With free false the object lives on; the null buffer makes later Lock and Unlock calls
    // return AudResInvalidParam.
    buffer3D = nullptr;
    buffer = nullptr;
    if (linked)
        return AudSound::Release(free);
    if (free)
        AudMemDelete(this, __FILE__, __LINE__);
    return AudResOk;
}

// Appends one device to a pair of parallel arrays, names[i] belonging to guids[i]. The name is a
// heap copy that the list's owner must free. Devices beyond AUD_DSOUND_MAX_DRIVERS, or whose name
// cannot be allocated, are left out without an error.
void IAudDSoundAddListed(char** names, GUID* guids, int32_t* count, const GUID* guid, const char* description) {
    // The default device has no identifier of its own: it is not one of the list's devices.
    if (!guid || !description || *count >= AUD_DSOUND_MAX_DRIVERS)
        return;
    size_t length = strlen(description);
    char* name = static_cast<char*>(AudMemAlloc(length + 1, __FILE__, __LINE__, 0));
    if (!name)
        return;
    memcpy(name, description, length + 1);
    names[*count] = name;
    guids[*count] = *guid;
    (*count)++;
}

// Loads dsound.dll once and looks up its entry points, until Shutdown clears libraryLoaded. The
// creation function is required; enumeration and capture are optional and leave null pointers when
// missing. The level found here decides later which structure sizes and sample formats are used.
AudResult IAudDSoundLoadLibrary(DSoundOutput* self) {
    if (self->libraryLoaded)
        return AudResOk;
    if (!self->library && AudOsLoadLibrary("dsound.dll", &self->library) != AudResOk)
        return AudResOutputInit;
    // 0xE00 covers the three flags 0x200, 0x400 and 0x800 by which NewHardwareSample picks a 3D
    // algorithm. Failing to load this library is not an error.
    if ((self->initFlags & 0xE00) && !self->library3D)
        AudOsLoadLibrary("dsound3d.dll", &self->library3D);
    // The level starts at 3, rises to 8 if DirectSoundCreate8 is exported, and to 9 if d3d9.dll is
    // also found in the system directory.
    self->level = 3;
    void* proc = nullptr;
    if (AudOsGetProcAddress(self->library, "DirectSoundCreate8", &proc) == AudResOk) {
        self->level = 8;
    } else if (AudOsGetProcAddress(self->library, "DirectSoundCreate", &proc) != AudResOk) {
        return AudResOutputInit;
    }
    self->create = reinterpret_cast<CreateProc>(proc);
    // Cleared before each optional lookup, so a missing export cannot be left with the address of
    // the previous one.
    proc = nullptr;
    AudOsGetProcAddress(self->library, "DirectSoundEnumerateA", &proc);
    self->enumerate = reinterpret_cast<EnumerateProc>(proc);
    char folder[MAX_PATH];
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    // The appended name needs 9 characters and a terminator, hence the 10. GetSystemDirectoryA
    // returns 0 on failure and the size it needs when the buffer is too small; both are turned
    // away here before strcat.
    if (self->level > 7 && n > 0 && n + 10 < MAX_PATH) {
        strcat(folder, "\\d3d9.dll");
        AudDiskFile probe;
        // The file is opened merely to learn that it exists and is closed at once.
        if (AudFileOpen(&probe, folder, 0, false, nullptr) == AudResOk) {
            AudFileClose(&probe);
            self->level = 9;
        }
    }
    // The newer capture function is preferred and the older one is the fallback. Having neither
    // still lets playback work.
    proc = nullptr;
    if (AudOsGetProcAddress(self->library, "DirectSoundCaptureCreate8", &proc) != AudResOk)
        AudOsGetProcAddress(self->library, "DirectSoundCaptureCreate", &proc);
    self->captureCreate = reinterpret_cast<AudDSoundCaptureCreateProc>(proc);
    proc = nullptr;
    AudOsGetProcAddress(self->library, "DirectSoundCaptureEnumerateA", &proc);
    self->captureEnumerate = reinterpret_cast<EnumerateProc>(proc);
    // Set last, so a load that failed part way is tried again on the next call.
    self->libraryLoaded = true;
    return AudResOk;
}

namespace {

AudResult LoadLibraryOnce(DSoundOutput* self) {
    return IAudDSoundLoadLibrary(self);
}

BOOL CALLBACK AddDriver(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) {
    DSoundOutput* self = static_cast<DSoundOutput*>(context);
    IAudDSoundAddListed(self->driverNames, self->driverGuids, &self->driverCount, guid, description);
    // TRUE keeps the enumeration going, even after a device that was not added.
    return TRUE;
}

// Frees the name copies and empties the list. The GUIDs stay in their array but lie beyond
// driverCount, which bounds the reads.
void FreeDrivers(DSoundOutput* self) {
    for (int32_t i = 0; i < self->driverCount; i++) {
        AudMemFree(self->driverNames[i], __FILE__, __LINE__, 0);
        self->driverNames[i] = nullptr;
    }
    self->driverCount = 0;
}

// Makes sure that the library is loaded and the device list filled. The list is read once and kept
// until Shutdown clears driverListRead, so indexes stay the same between the calls that count,
// describe and open drivers.
AudResult ReadDrivers(AudOutputState* state) {
    DSoundOutput* self = Self(state);
    AudResult result = LoadLibraryOnce(self);
    if (result != AudResOk)
        return result;
    if (state->output->driverListRead)
        return AudResOk;
    // The enumeration appends, so the old entries must go first or they would be listed twice.
    FreeDrivers(self);
    if (self->enumerate)
        self->enumerate(AddDriver, self);
    state->output->driverListRead = true;
    return AudResOk;
}

AudResult Shutdown(AudOutputState* state);

// The device on driver `index` (a negative index: the default device).
AudResult CreateDevice(DSoundOutput* self, int32_t index) {
    // An index past the end also means the default device: with 3 drivers, 5 is treated like -1.
    // DirectSound takes a null GUID as the default.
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
    // The 3D count is trusted only if the device reports between 1 and 200 3D buffers in all and
    // its driver is not emulated. Otherwise it becomes 0, which callers read as no 3D hardware.
    if (!caps.dwMaxHw3DAllBuffers || caps.dwMaxHw3DAllBuffers > 200 || (caps.dwFlags & DSCAPS_EMULDRIVER))
        *count3D = 0;
    if (caps.dwFlags & DSCAPS_EMULDRIVER)
        *bits |= CAPS_EMULATED;
    if (*count3D) {
        *bits |= CAPS_3D;
    } else {
        // Without 3D hardware the rates the device reported are replaced by this fixed range.
        self->minRate = 100.0f;
        self->maxRate = 200000.0f;
    }
}

// Translates a DirectSound speaker setup. DSSPEAKER_CONFIG strips the speaker angle that Windows
// packs into the same value; a setup not listed here keeps the caller's current mode.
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

// On failure the count is written as 0, so the caller does not read a stale value.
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
        // strncpy adds no terminator when the name is cut, so the last place is reserved for one:
        // "Speakers" with nameChars 8 becomes "Speaker".
        strncpy(name, self->driverNames[index], size_t(nameChars) - 1);
        name[nameChars - 1] = 0;
    }
    // The caller's id must have room for a whole GUID, 16 bytes.
    if (id)
        memcpy(id, &self->driverGuids[index], sizeof(GUID));
    return AudResOk;
}

// Opens the device just long enough to question it, then closes everything through Shutdown, which
// also drops the library and the driver list; the next call loads them again. It must therefore
// run before the output is opened, since it uses the same device pointer and would close what is
// in use.
AudResult DriverCaps(AudOutputState* state, int32_t index, uint32_t* caps, int32_t* minFrequency,
                     int32_t* maxFrequency, uint32_t* speakerMode, int32_t* count2D, int32_t* count3D,
                     int32_t* total) {
    DSoundOutput* self = Self(state);
    AudResult result = ReadDrivers(state);
    if (result != AudResOk)
        return result;
    if (!self->driverCount)
        return AudResOutputInit;
    AudOsComInitialize(&self->comInitialized);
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
    // The newest EAX version is tried first and the first success ends the search, so at most one
    // of the three bits is set.
    if (three) {
        // Each probe's objects go with it: this device is only borrowed to read the caps.
        if (IAudDSoundProbeEax(state, AUD_DSOUND_EAX_4))
            bits |= CAPS_EAX4;
        else if (IAudDSoundProbeEax(state, AUD_DSOUND_EAX_3))
            bits |= CAPS_EAX3;
        else if (IAudDSoundProbeEax(state, AUD_DSOUND_EAX_2))
            bits |= CAPS_EAX2;
        IAudDSoundReleaseEax(self);
    }
    // The bits are added to what the caller already has there, not written over it.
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
    // Must come before Shutdown, which releases the device. The caller's value of speakerMode is
    // also an input: it is kept when the setup is unknown or cannot be read.
    DWORD config = 0;
    if (speakerMode && SUCCEEDED(self->device->GetSpeakerConfig(&config)))
        *speakerMode = SpeakerModeOf(config, *speakerMode);
    Shutdown(state);
    return AudResOk;
}

// A pool of `count` hardware voices of one EAX kind, in one array the output owns.
AudResult MakePool(AudOutputState* state, int32_t count, AudDSoundEax eax, AudChannelPool** pool,
                   AudVoiceDSound** voices) {
    // No voices wanted is a success and leaves the pool and array untouched; Tick copes with a
    // missing 3D pool.
    if (count <= 0)
        return AudResOk;
    AudOutput* output = state->output;
    AudResult result = AudChannelPoolCreate(output, 0, count, pool);
    if (result != AudResOk)
        return result == AudResInvalidParam ? AudResNoMemory : result;
    *voices = AudMemNewArray<AudVoiceDSound>(size_t(count), __FILE__, __LINE__);
    if (!*voices)
        return AudResNoMemory;
    // Each pool slot points into the array, so the array has to outlive the pool. If a slot fails,
    // the pool and array made so far stay with the output, and the caller's Shutdown frees them.
    for (int32_t i = 0; i < count; i++) {
        (*voices)[i].eax = eax;
        result = AudChannelPoolSetVoice(*pool, i, &(*voices)[i], nullptr);
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

// Opens the device for playback: cooperative level, voice counts, mixing buffer size, primary
// buffer and listener, EAX, then the voice pools. The mixing buffer itself is not made until
// Begin.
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
    // From here on every failure goes through Shutdown, which releases whatever has been made up
    // to then.
    auto fail = [state](AudResult code) {
        Shutdown(state);
        return code;
    };
    AudOsComInitialize(&self->comInitialized);
    self->initFlags = flags;
    IAudDSoundReleaseEax(self);
    if (CreateDevice(self, driver) != AudResOk)
        return fail(AudResOutputInit);
    HWND window = static_cast<HWND>(driverData);
    // Remembered because buffers made later then need global focus: the desktop window stands in
    // for the program's own, and DirectSound mutes ordinary buffers when their window loses focus.
    self->desktopWindow = !window;
    if (!window)
        window = GetDesktopWindow();
    // Must precede the primary buffer's SetFormat, which DirectSound refuses below priority level.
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
    // Too few voices means none, too many are cut to the maximum. With limits 16 and 64, a count
    // of 8 becomes 0, 32 stays and 96 becomes 64. The 3D count follows the same rule.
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
    // Adds blocks until the buffer holds at least LATENCY_MS. With 1024-sample blocks at 48000 Hz,
    // 4 blocks are 85 ms, so the count grows to 24, which is 512 ms, and extraBlocks becomes 20.
    // The product is 64-bit so it does not overflow, and the block length must be above zero for
    // the loop to end.
    if (*rate > 0) {
        while (uint64_t(blockLength) * uint32_t(count) * 1000 / uint32_t(*rate) < LATENCY_MS)
            count++;
    }
    self->bufferCount = count;
    output->extraBlocks = count - blockCount;

    DSBUFFERDESC primaryDesc;
    memset(&primaryDesc, 0, sizeof(primaryDesc));
    // Before level 8 DirectSound expects the older 20-byte structure, which ends before
    // guid3DAlgorithm.
    primaryDesc.dwSize = self->level < 8 ? 20 : sizeof(DSBUFFERDESC);
    // DirectSound hands out the listener only from a primary buffer made with 3D control. Size and
    // format stay zero, as it requires for a primary buffer.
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
    // Without a listener there can be no 3D voices: the zero count means no 3D pool is made.
    if (FAILED(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&self->listener))))
        self->channels3D = 0;
    // The listener holds its own reference, so the primary buffer need not be kept.
    primary->Release();
    // Runs before the pools are made because the 3D voices are given self->eax. Unlike in
    // DriverCaps, the result of the probe is kept until Shutdown.
    if (self->channels3D && !self->no3D) {
        if (!IAudDSoundProbeEax(state, AUD_DSOUND_EAX_4) && !IAudDSoundProbeEax(state, AUD_DSOUND_EAX_3))
            IAudDSoundProbeEax(state, AUD_DSOUND_EAX_2);
    }
    result = MakePool(state, self->channels2D, AUD_DSOUND_EAX_NONE, &output->pool2D, &self->voices2D);
    if (result != AudResOk)
        return fail(result);
    result = MakePool(state, self->channels3D, self->eax, &output->pool3D, &self->voices3D);
    if (result != AudResOk)
        return fail(result);
    self->memoryInUse = self->memoryPeak = 0;
    // No ordinary scale is -1, so the first Tick sees a change and sends the listener's settings.
    self->lastDoppler = self->lastDistance = self->lastRolloff = -1.0f;
    return AudResOk;
}

// Makes a sample with a cleared DirectSound buffer, or gives a buffer to the sample already in
// *out. A null record yields the bare sample without a buffer. On failure a sample made here is
// released again, while one the caller brought is left for the caller to free.
AudResult NewHardwareSample(AudOutputState* state, uint32_t mode, const SampleRecord* record, AudDSoundSample** out) {
    DSoundOutput* self = Self(state);
    if (!out)
        return AudResInvalidParam;
    int32_t bits = 0;
    if (record) {
        AudFormatBits(record->format, &bits);
        // Formats without a fixed sample size cannot go into a DirectSound buffer. The two
        // compressed ones get their own result, so the caller can tell them from an unsupported
        // format.
        if (!bits)
            return record->format == AUD_FORMAT_IMAADPCM || record->format == AUD_FORMAT_COMPRESSED_B
                       ? AudResNeedsSoftware
                       : AudResFormat;
        // More than 16 bits or two channels needs the extensible wave format, which is used from
        // level 9.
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
    // Worked out in 64 bits so that a long sound is refused below and does not wrap to a small
    // size. For example, 24576 samples of 16-bit stereo make 98304 bytes.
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
    // The algorithm matters where DirectSound does the 3D work in software. If several flags are
    // set, the first one tested wins.
    if (self->no3D && threeD) {
        if (self->initFlags & 0x200)
            desc.guid3DAlgorithm = DS3DALG_NO_VIRTUALIZATION;
        else if (self->initFlags & 0x400)
            desc.guid3DAlgorithm = DS3DALG_HRTF_LIGHT;
        else if (self->initFlags & 0x800)
            desc.guid3DAlgorithm = DS3DALG_HRTF_FULL;
    }
    // Begin sets volume and frequency and PlayCursor reads the position; DirectSound permits the
    // first two only on buffers created with these flags.
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    if (self->desktopWindow)
        desc.dwFlags |= DSBCAPS_GLOBALFOCUS;
    // Deferred placement excludes the explicit hardware and software flags, so those are added
    // below for direct buffers alone.
    if (!direct)
        desc.dwFlags |= DSBCAPS_LOCDEFER;
    bool pcm12 = record->format == AUD_FORMAT_PCM8 || record->format == AUD_FORMAT_PCM16;
    bool hardware;
    if (!threeD) {
        // Pan and 3D control exclude each other in DirectSound, so each branch sets just one of
        // them.
        desc.dwFlags |= DSBCAPS_CTRLPAN;
        hardware = !self->no2D && record->channels <= 2 && pcm12;
    } else {
        desc.dwFlags |= DSBCAPS_CTRL3D;
        hardware = !self->no3D;
        // 3D buffers are limited to 8 or 16-bit PCM with one or two channels.
        if (record->channels > 2 || !pcm12)
            return fail(AudResFormat);
    }
    if (direct)
        desc.dwFlags |= hardware ? DSBCAPS_LOCHARDWARE : DSBCAPS_LOCSOFTWARE;
    sample->software = !hardware;
    sample->mode = mode;
    WAVEFORMATEXTENSIBLE format;
    memset(&format, 0, sizeof(format));
    // The plain header is enough for 8 or 16-bit mono and stereo; from level 9 anything else is
    // described by the extensible one.
    bool plain = self->level < 9 || threeD || (record->channels <= 2 && pcm12);
    format.Format.wFormatTag = plain ? WAVE_FORMAT_PCM : WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = WORD(record->channels);
    format.Format.nSamplesPerSec = BUFFER_RATE;
    format.Format.wBitsPerSample = WORD(bits);
    format.Format.nBlockAlign = WORD(bits * record->channels / 8);
    format.Format.nAvgBytesPerSec = format.Format.nBlockAlign * BUFFER_RATE;
    if (!plain) {
        static const DWORD MASKS[] = {0, 0x4, 0x3, 0x33, 0x37, 0x3F, 0x63F};
        // The size of the part that follows WAVEFORMATEX: 2 bytes of valid bits, 4 of channel mask
        // and 16 of subformat GUID.
        format.Format.cbSize = 22;
        format.Samples.wValidBitsPerSample = WORD(bits);
        // A mask from the sound wins. If it is zero, as for the mixing buffer, the table is
        // indexed by speaker mode, with 7 and above giving 0 so that the index stays inside its
        // seven entries.
        uint32_t mask = record->channelMask & 0xFFFFF;
        format.dwChannelMask = mask ? mask : self->speakerMode < 7 ? MASKS[self->speakerMode] : 0;
        format.SubFormat = record->format == AUD_FORMAT_FLOAT ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    }
    desc.dwBufferBytes = sample->bytes;
    desc.lpwfxFormat = &format.Format;
    if (FAILED(self->device->CreateSoundBuffer(&desc, &sample->buffer, nullptr)) || !sample->buffer)
        return fail(AudResOutputAlloc);
    // From here Release takes these bytes off the total again, including when a later step in this
    // method fails.
    sample->owner = self;
    self->memoryInUse += sample->bytes;
    if (self->memoryInUse > self->memoryPeak)
        self->memoryPeak = self->memoryInUse;
    if (threeD && direct &&
        FAILED(sample->buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&sample->buffer3D))))
        return fail(AudResOutputAlloc);
    // A new DirectSound buffer has undefined contents and would play as noise, so it is filled
    // with silence. Unlock turns the zeros into 0x80 for 8-bit sound.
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

}  // namespace

// Creates a sound for the engine, or completes the one passed in *out, and attaches it to the
// system. *out is written on success only.
AudResult IAudDSoundNewSample(AudOutputState* state, uint32_t mode, const AudWaveFormat* format, AudSound** out) {
    if (!out)
        return AudResInvalidParam;
    AudDSoundSample* sample = static_cast<AudDSoundSample*>(*out);
    AudResult result;
    if (!format) {
        result = NewHardwareSample(state, mode, nullptr, &sample);
    } else {
        if (format->channels <= 0)
            return AudResFormat;
        SampleRecord record = {format->format, format->channels, format->lengthBytes, format->lengthSamples,
                               format->layout};
        result = NewHardwareSample(state, mode, &record, &sample);
    }
    if (result != AudResOk)
        return result;
    AudWaveFormat none;
    memset(&none, 0, sizeof(none));
    const AudWaveFormat& f = format ? *format : none;
    // Put back as lengthBytes after attaching, so the sound's byte length is that of its
    // DirectSound buffer and not the one the format carries.
    uint32_t bytes = sample->bytes;
    // A sound opened from a file is made first without a format and given its buffer once the
    // codec knows it: each call takes the format it brings.
    IAudSoundAttach(sample, state->output->system, f, mode);
    sample->lengthBytes = bytes;
    // From now on Release stops the channels that play it and ends in AudSound::Release.
    sample->linked = true;
    *out = sample;
    return AudResOk;
}

namespace {

AudResult CreateSample(AudOutputState* state, uint32_t mode, const AudWaveFormat* format, AudSound** sample) {
    return IAudDSoundNewSample(state, mode, format, sample);
}

// Creates the mixing buffer and starts it looping. If a later step fails, the buffer stays in
// self->mixing, and Shutdown then stops the thread and frees it through End.
AudResult Begin(AudOutputState* state) {
    DSoundOutput* self = Self(state);
    AudSystem* system = state->output->system;
    int32_t rate = 0, channels = 0;
    uint32_t format = 0;
    AudSystemGetSoftwareFormat(system, &rate, &format, &channels, nullptr, nullptr, nullptr);
    // The length covers the whole ring: 24 blocks of 1024 samples give 24576.
    SampleRecord record = {format, channels, 0, self->bufferLength * uint32_t(self->bufferCount), 0};
    AudResult result = NewHardwareSample(state, 0x2002A, &record, &self->mixing);
    if (result != AudResOk)
        return result;
    // The sample is not attached to the system, so the fields that PlayCursor needs for its
    // conversion are filled in by hand.
    self->mixing->defaultFrequency = float(rate);
    self->mixing->format = format;
    self->mixing->channels = channels;
    self->mixing->system = system;
    // The thread starts before playback; until it has filled a block, the cleared buffer plays
    // silence.
    result = AudOutputStartMixerThread(state->output);
    if (result != AudResOk)
        return result;
    IDirectSoundBuffer* buffer = self->mixing->buffer;
    // The buffer was created at BUFFER_RATE, so the frequency has to be set to the mixer's rate.
    // DirectSound counts volume as attenuation, so 0 is full volume, and pan 0 is the centre.
    if (FAILED(buffer->SetVolume(0)) || FAILED(buffer->SetFrequency(DWORD(rate))) || FAILED(buffer->SetPan(0)) ||
        FAILED(buffer->Play(0, 0, DSBPLAY_LOOPING)))
        return AudResOutputDriver;
    return AudResOk;
}

AudResult End(AudOutputState* state) {
    DSoundOutput* self = Self(state);
    if (!self->mixing)
        return AudResNotInitialized;
    // The thread must have stopped before the buffer is released, because it fills the buffer
    // through LockRegion and UnlockRegion.
    self->mixing->buffer->Stop();
    AudOutputStopMixerThread(state->output);
    if (self->mixing->Release(true) == AudResOk)
        self->mixing = nullptr;
    return AudResOk;
}

// Frees a pool and then the voice array its slots point into. The array's length is read first,
// since it is kept in the pool.
void ReleasePool(AudChannelPool** pool, AudVoiceDSound** voices) {
    int32_t count = *pool ? (*pool)->count : 0;
    if (*pool)
        AudChannelPoolRelease(*pool);
    *pool = nullptr;
    AudMemDeleteArray(*voices, size_t(count), __FILE__, __LINE__);
    *voices = nullptr;
}

// Undoes OpenFull and Begin from any stage, since each object is checked before it is released.
// Also used after a failed open and to end DriverCaps.
AudResult Shutdown(AudOutputState* state) {
    DSoundOutput* self = Self(state);
    AudOutput* output = state->output;
    if (self->mixing)
        End(state);
    IAudDSoundReleaseEax(self);
    ReleasePool(&output->pool2D, &self->voices2D);
    // If both names refer to the same pool, the second is dropped so that it is not released
    // twice.
    if (output->pool3D == output->pool2D)
        output->pool3D = nullptr;
    ReleasePool(&output->pool3D, &self->voices3D);
    // A recording still running would keep the capture device for good.
    if (self->captureBuffer || self->capture)
        IAudDSoundStopCapture(self);
    if (self->listener)
        self->listener->Release();
    self->listener = nullptr;
    if (self->device)
        self->device->Release();
    self->device = nullptr;
    // The libraries go after the buffers, listener and device, whose code lives in them. The
    // function pointers are cleared below because they would point into unloaded code.
    if (self->library3D)
        AudOsFreeLibrary(self->library3D);
    if (self->library)
        AudOsFreeLibrary(self->library);
    self->library = self->library3D = nullptr;
    self->libraryLoaded = false;
    self->create = nullptr;
    self->enumerate = nullptr;
    self->captureCreate = nullptr;
    self->captureEnumerate = nullptr;
    FreeDrivers(self);
    IAudDSoundFreeCaptureList(self);
    state->output->driverListRead = false;
    AudOsComUninitialize(&self->comInitialized);
    return AudResOk;
}

AudResult NativeObject(AudOutputState* state, void** handle) {
    return AudOutputAnswerHandle(Self(state)->device, handle);
}

// Reports the position in the mixing buffer in samples. In 16-bit stereo, for instance, byte 8192
// is sample 2048.
AudResult PlayCursor(AudOutputState* state, uint32_t* samples) {
    DSoundOutput* self = Self(state);
    if (!self->mixing || !samples)
        return AudResInvalidParam;
    DWORD play = 0, write = 0;
    if (FAILED(self->mixing->buffer->GetCurrentPosition(&play, &write)))
        return AudResOutputDriver;
    // With extra blocks in the buffer the write cursor is reported. It runs ahead of the play
    // cursor and marks where new data may be written.
    uint32_t bytes = state->output->extraBlocks ? write : play;
    AudBytesToSamples(bytes, samples, self->mixing->channels, self->mixing->format);
    return AudResOk;
}

// Offset and length are in bytes, and a range over the end is split in two, as in
// AudDSoundSample::Lock.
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

AudResult ApplyReverb(AudOutputState* state, const void* properties) {
    return IAudDSoundApplyEax(Self(state), static_cast<const AudReverbProperties*>(properties));
}

// DirectSound uses left-handed coordinates, so for a right-handed system z changes sign: (1, 2, 3)
// becomes (1, 2, -3).
D3DVECTOR Vector(const AudVector& v, bool negateZ) {
    D3DVECTOR d;
    d.x = v.x;
    d.y = v.y;
    d.z = negateZ ? -v.z : v.z;
    return d;
}

// Once per system update: the listener when it or the 3D settings changed, the 3D voices whose
// place DirectSound cannot keep by itself, and one commit of everything deferred.
AudResult Tick(AudOutputState* state) {
    DSoundOutput* self = Self(state);
    AudOutput* output = state->output;
    AudSystem* system = output->system;
    if (!self->listener || !output->pool3D)
        return AudResOk;
    // DirectSound has one listener. With several in the system it stays at the origin facing +z,
    // and the loop below refreshes every playing voice instead.
    AudVector position = {0, 0, 0}, velocity = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    const AudListener& first = system->listeners[0];
    if (system->listenerCount == 1) {
        position = first.position;
        velocity = first.velocity;
        forward = first.forward;
        up = first.up;
    }
    float doppler = system->dopplerScale, distance = system->distanceFactor, rolloff = system->rolloffScale;
    if (doppler != self->lastDoppler || distance != self->lastDistance || rolloff != self->lastRolloff ||
        first.moved || first.turned) {
        bool negate = (system->flags & AUD_INIT_3D_RIGHT_HANDED) != 0;
        DS3DLISTENER params;
        memset(&params, 0, sizeof(params));
        params.dwSize = sizeof(params);
        params.vPosition = Vector(position, negate);
        params.vVelocity = Vector(velocity, negate);
        params.vOrientFront = Vector(forward, negate);
        params.vOrientTop = Vector(up, negate);
        // DirectSound wants metres per unit, the inverse of the system's factor: 4 becomes 0.25.
        // Zero is treated as 1 to avoid a division by zero.
        params.flDistanceFactor = distance != 0.0f ? 1.0f / distance : 1.0f;
        params.flRolloffFactor = rolloff;
        params.flDopplerFactor = doppler;
        if (FAILED(self->listener->SetAllParameters(&params, DS3D_DEFERRED)))
            return AudResOutputDriver;
        // Remembered after the call has succeeded, so changed scales that could not be sent are
        // sent again on the next update.
        self->lastDoppler = doppler;
        self->lastDistance = distance;
        self->lastRolloff = rolloff;
        self->changesPending = true;
    }
    AudChannelPool* pool = output->pool3D;
    for (int32_t i = 0; i < pool->count; i++) {
        AudVoice* voice = pool->voices[i];
        if (!voice)
            return AudResInternal;
        AudChannel* channel = voice->parent;
        // DirectSound cannot work these out alone: several listeners, a custom rolloff curve or
        // callback, or a channel only partly panned in 3D.
        bool refresh = system->listenerCount > 1 || (voice->mode & AUD_MODE_3D_CUSTOM_ROLLOFF) ||
                       system->rolloffCallback || (channel && channel->panLevel3D != 1.0f);
        if (refresh && channel)
            voice->Set3DAttributes();
    }
    if (self->changesPending) {
        if (FAILED(self->listener->CommitDeferredSettings()))
            return AudResOutputDriver;
        // Cleared after a successful commit, so a failed one is repeated on the next update.
        self->changesPending = false;
    }
    return AudResOk;
}

}  // namespace

// Builds the table of callbacks on the first call and returns the same static object each time, so
// the caller must not free it. The size given is that of DSoundOutput, the type Self reads from
// pluginData.
const AudOutputDescription* AudDirectSoundOutputDescription() {
    static AudOutputDescription s_description = [] {
        AudOutputDescription d =
            AudOutputDescribe("Aud DirectSound Output", int32_t(AUD_OUTPUT_DSOUND), 1, sizeof(DSoundOutput));
        d.getNumDrivers = DriverCount;
        d.close = Shutdown;
        d.getHandle = NativeObject;
        d.getPosition = PlayCursor;
        d.lock = LockRegion;
        d.unlock = UnlockRegion;
        d.getSampleMaxChannels = SampleChannelLimit;
        d.getDriverInfo = DriverInfo;
        d.getDriverCapsHardware = DriverCaps;
        d.initEx = OpenFull;
        d.start = Begin;
        d.stop = End;
        d.setReverbProperties = ApplyReverb;
        d.update = Tick;
        d.createSample = CreateSample;
        IAudDSoundSetRecordCallbacks(&d);
        return d;
    }();
    return &s_description;
}
