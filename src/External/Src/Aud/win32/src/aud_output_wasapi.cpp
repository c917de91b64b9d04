// "Aud WASAPI Output" (aud_output_win32.h): the software mix through a Windows audio endpoint's
// render client, kept filled by the timer-driven feeder, and recording through a capture client
// that a second multimedia timer drains into a ring.
#include <windows.h>

#include <audioclient.h>
#include <ks.h>
#include <ksmedia.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <mmsystem.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_output_timerfeed.h"
#include "External/Src/Aud/win32/src/aud_output_wasapi.h"
#include "External/Src/Aud/win32/src/aud_output_win32.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// The interface and class identifiers, kept here so that no import library has to supply them.
const GUID kClsidDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const GUID kIidDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const GUID kIidAudioClient = {0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
const GUID kIidRenderClient = {0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
const GUID kIidAudioClock = {0xCD63314F, 0x3FBA, 0x4A1B, {0x81, 0x2C, 0xEF, 0x96, 0x35, 0x87, 0x28, 0xE7}};
const GUID kIidCaptureClient = {0xC8ADBD64, 0xE71E, 0x48A0, {0xA4, 0xDE, 0x18, 0x5C, 0x39, 0x5C, 0xD3, 0x17}};
const GUID kIidEndpoint = {0x1BE09788, 0x6894, 0x4089, {0x85, 0x86, 0x9A, 0x2A, 0x6C, 0x26, 0x5A, 0xC5}};
const PROPERTYKEY kDeviceFriendlyName = {{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}},
                                         14};
const PROPERTYKEY kInterfaceFriendlyName = {
    {0x026E516E, 0xB814, 0x414B, {0x83, 0xCD, 0x85, 0x6D, 0x6F, 0xEF, 0x48, 0x22}}, 2};

// What GetDefaultAudioEndpoint answers when a flow has no device; ReadDefault takes it as an empty
// result, not as an error.
const HRESULT kNotFound = HRESULT(0x80070490);
// The limit for each list on its own. AddEndpoint drops further endpoints without an error.
const int32_t MAX_ENDPOINTS = 32;

// The two pointers come from different allocators, so FreeList gives each one back to its own.
struct Endpoint {
    wchar_t* id;  // owned by COM
    char* name;
};

// The output's plugin data, sized by the description at the end of the file. Playback and
// recording have separate clients and timers, so either can run without the other; they share the
// endpoint lists, the exclusive flag and COM.
struct WasapiOutput {
    AudOutputTimerFeed feed;  // first: the feeder finds itself from the output
    bool comInitialized;
    bool opened;
    bool exclusive;
    int32_t outputCount;
    Endpoint outputs[MAX_ENDPOINTS];
    IAudioClient* client;
    IAudioClock* clock;
    IAudioRenderClient* render;
    // The size the device granted in OpenFull, which may differ from the one asked for. PlayCursor
    // wraps by it and LockRegion measures free space against it.
    uint32_t bufferFrames;
    int32_t captureCount;
    Endpoint captures[MAX_ENDPOINTS];
    IAudioClient* captureClient;
    IAudioCaptureClient* capture;
    // Exists only while recording: RecordStart allocates it and RecordStop frees it.
    uint8_t* ring;
    // Bytes of one frame as stored in the ring, counted with the sound's channels and not the
    // device's.
    uint32_t recordFrameBytes;
    float recordPeriodMs;
    // The next frame to write, below recordLength. It moves only after a packet is in the ring and
    // has been released to the device.
    volatile uint32_t recordWrite;  // frames
    // Stereo from the device for a mono sound: the first channel of each frame goes in.
    bool oneOfTwo;
    bool recordPriorityRaised;
    // Held by RecordTimer while it copies and by RecordStop while it frees what the timer uses.
    // Either OpenFull or RecordStart creates it, whichever runs first, and Shutdown deletes it.
    AudCritSect* recordLock;
    uint32_t recordTimer;
    volatile bool recordRunning;
    uint32_t recordFormat;
    // The capture client's own buffer size, which also sets the length of the ring.
    uint32_t recordLength;  // frames
    int32_t recordRate;
};

WasapiOutput* Self(AudOutputState* state) {
    return static_cast<WasapiOutput*>(state->pluginData);
}

// Taking the pointer by reference lets it be cleared, so the failure paths can release pointers
// that were never filled and Shutdown can follow an earlier release.
template <class T>
void Release(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

// Walks the whole array and not just *count entries, clearing each pointer so that a second call
// finds nothing left to free.
void FreeList(Endpoint* list, int32_t* count) {
    for (int32_t i = 0; i < MAX_ENDPOINTS; i++) {
        AudMemFree(list[i].name, __FILE__, __LINE__, 0);
        CoTaskMemFree(list[i].id);
        list[i].name = nullptr;
        list[i].id = nullptr;
    }
    *count = 0;
}

// An 8-bit copy of wide text, null-terminated, into `out` of `chars`.
void Narrow(const wchar_t* text, char* out, int32_t chars) {
    // A null text therefore gives an empty string. So does a text that does not fit:
    // WideCharToMultiByte returns 0 for a short buffer, and the result is emptied instead of being
    // cut. `chars` must be at least 1.
    out[0] = 0;
    if (text && WideCharToMultiByte(CP_ACP, 0, text, -1, out, chars, nullptr, nullptr) == 0)
        out[0] = 0;
    out[chars - 1] = 0;
}

// The display name "device (interface)" of an endpoint into `out` (Aud memory); null on a
// failure.
AudResult DisplayName(IMMDevice* device, char** out) {
    *out = nullptr;
    IPropertyStore* store = nullptr;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &store)))
        return AudResOutputInit;
    // Both are initialised before either is read, so that both can be cleared below even when the
    // first GetValue fails.
    PROPVARIANT deviceName, interfaceName;
    PropVariantInit(&deviceName);
    PropVariantInit(&interfaceName);
    AudResult result = AudResOutputInit;
    if (SUCCEEDED(store->GetValue(kDeviceFriendlyName, &deviceName)) &&
        SUCCEEDED(store->GetValue(kInterfaceFriendlyName, &interfaceName))) {
        char first[256], second[256];
        // A property of another type counts as empty text, and the name is still built.
        Narrow(deviceName.vt == VT_LPWSTR ? deviceName.pwszVal : nullptr, first, sizeof(first));
        Narrow(interfaceName.vt == VT_LPWSTR ? interfaceName.pwszVal : nullptr, second, sizeof(second));
        // The 4 covers the space, the two brackets and the terminator: "Speakers" and "USB Audio"
        // need 8 + 9 + 4 = 21 bytes for "Speakers (USB Audio)".
        size_t bytes = strlen(first) + strlen(second) + 4;
        *out = static_cast<char*>(AudMemAlloc(bytes, __FILE__, __LINE__, 0));
        if (*out) {
            snprintf(*out, bytes, "%s (%s)", first, second);
            result = AudResOk;
        } else {
            result = AudResNoMemory;
        }
    }
    // The wide strings belong to the PROPVARIANTs, so they are cleared only after Narrow has
    // copied the text.
    PropVariantClear(&deviceName);
    PropVariantClear(&interfaceName);
    store->Release();
    return result;
}

// Stores `device` at the end of `list` when it has room and its name differs from `first` (the
// default endpoint's, or null when there is none). The name is consumed.
AudResult AddEndpoint(Endpoint* list, int32_t* count, IMMDevice* device, char* name, const char* first) {
    // Skipping is a success, so the enumeration goes on. Only the default's name is compared: two
    // other endpoints with the same name both stay in the list.
    if (*count >= MAX_ENDPOINTS || (first && strcmp(name, first) == 0)) {
        AudMemFree(name, __FILE__, __LINE__, 0);
        return AudResOk;
    }
    wchar_t* id = nullptr;
    if (FAILED(device->GetId(&id))) {
        AudMemFree(name, __FILE__, __LINE__, 0);
        return AudResOutputInit;
    }
    // From here the list owns both the id, which GetId allocated, and the name.
    list[*count].id = id;
    list[*count].name = name;
    (*count)++;
    return AudResOk;
}

// Run before the full enumeration, so the default endpoint of a flow lands at index 0 of its list.
AudResult ReadDefault(IMMDeviceEnumerator* enumerator, EDataFlow flow, Endpoint* list, int32_t* count) {
    IMMDevice* device = nullptr;
    HRESULT hr = enumerator->GetDefaultAudioEndpoint(flow, eConsole, &device);
    if (hr == kNotFound)
        return AudResOk;
    if (FAILED(hr) || !device)
        return AudResOutputInit;
    char* name = nullptr;
    AudResult result = DisplayName(device, &name);
    // Nothing is in the list yet, so there is no first name to compare with.
    if (result == AudResOk)
        result = AddEndpoint(list, count, device, name, nullptr);
    device->Release();
    return result;
}

// Every endpoint query, OpenFull and RecordStart begin here. The first success fills both lists
// and later calls return at once, so indexes stay stable until driverListRead is cleared, as
// Shutdown does.
AudResult ReadLists(AudOutputState* state) {
    WasapiOutput* self = Self(state);
    if (state->output->driverListRead)
        return AudResOk;
    // COM has to be ready on this thread before the enumerator can be created.
    AudOsComInitialize(&self->comInitialized);
    // An earlier attempt may have failed halfway and left entries behind, so both lists start
    // again from empty.
    FreeList(self->outputs, &self->outputCount);
    FreeList(self->captures, &self->captureCount);
    IMMDeviceEnumerator* enumerator = nullptr;
    if (FAILED(CoCreateInstance(kClsidDeviceEnumerator, nullptr, CLSCTX_ALL, kIidDeviceEnumerator,
                                reinterpret_cast<void**>(&enumerator))) ||
        !enumerator)
        return AudResult(12);
    // With no default endpoint the list starts empty and nothing is compared with entry 0.
    AudResult result = ReadDefault(enumerator, eRender, self->outputs, &self->outputCount);
    // Noted before the enumeration adds to the list; afterwards a count above zero would no longer
    // mean that entry 0 is the default.
    bool defaultOutput = self->outputCount > 0;
    if (result == AudResOk)
        result = ReadDefault(enumerator, eCapture, self->captures, &self->captureCount);
    bool defaultCapture = self->captureCount > 0;
    IMMDeviceCollection* collection = nullptr;
    UINT count = 0;
    // One collection covers both directions, which is why each device is asked for its data flow
    // below.
    if (result == AudResOk && (FAILED(enumerator->EnumAudioEndpoints(eAll, DEVICE_STATE_ACTIVE, &collection)) ||
                               !collection || FAILED(collection->GetCount(&count))))
        result = AudResOutputInit;
    for (UINT i = 0; result == AudResOk && i < count; i++) {
        IMMDevice* device = nullptr;
        if (FAILED(collection->Item(i, &device)) || !device) {
            result = AudResOutputInit;
            break;
        }
        char* name = nullptr;
        result = DisplayName(device, &name);
        if (result == AudResOk) {
            // Starts as 2, the value of eAll: a device that does not tell its direction goes into
            // both lists.
            int32_t flow = 2;
            IMMEndpoint* endpoint = nullptr;
            if (SUCCEEDED(device->QueryInterface(kIidEndpoint, reinterpret_cast<void**>(&endpoint))) && endpoint) {
                EDataFlow got = eAll;
                if (SUCCEEDED(endpoint->GetDataFlow(&got)))
                    flow = int32_t(got);
                endpoint->Release();
            }
            if (flow == 0 || flow == 2) {
                // AddEndpoint consumes the name it gets, and the capture list may still need this
                // one, so the output list receives a copy.
                size_t bytes = strlen(name) + 1;
                char* copy = static_cast<char*>(AudMemAlloc(bytes, __FILE__, __LINE__, 0));
                if (copy) {
                    memcpy(copy, name, bytes);
                    result = AddEndpoint(self->outputs, &self->outputCount, device, copy,
                                         defaultOutput ? self->outputs[0].name : nullptr);
                } else {
                    result = AudResNoMemory;
                }
            }
            if (result == AudResOk && (flow == 1 || flow == 2)) {
                result = AddEndpoint(self->captures, &self->captureCount, device, name,
                                     defaultCapture ? self->captures[0].name : nullptr);
                // The capture list has consumed the name, even if AddEndpoint failed, so it is
                // cleared to keep the free below from releasing it a second time.
                name = nullptr;
            }
            AudMemFree(name, __FILE__, __LINE__, 0);
        }
        device->Release();
    }
    Release(collection);
    enumerator->Release();
    // After a failure driverListRead stays false, so the next query reads everything again.
    if (result != AudResOk)
        return result;
    state->output->driverListRead = true;
    return AudResOk;
}

// Activates an audio client on the endpoint `id`.
AudResult Activate(const wchar_t* id, IAudioClient** client) {
    *client = nullptr;
    // The enumerator and the device are needed only to reach the client and are released here. The
    // caller receives one reference to the client and must release it.
    IMMDeviceEnumerator* enumerator = nullptr;
    if (FAILED(CoCreateInstance(kClsidDeviceEnumerator, nullptr, CLSCTX_ALL, kIidDeviceEnumerator,
                                reinterpret_cast<void**>(&enumerator))) ||
        !enumerator)
        return AudResult(12);
    IMMDevice* device = nullptr;
    AudResult result = AudResOutputInit;
    if (SUCCEEDED(enumerator->GetDevice(id, &device)) && device) {
        if (SUCCEEDED(device->Activate(kIidAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(client))) &&
            *client)
            result = AudResOk;
        device->Release();
    }
    enumerator->Release();
    return result;
}

// The channel count and rate of the endpoint's mix format.
AudResult MixFormat(const wchar_t* id, int32_t* channels, int32_t* rate) {
    // The client exists only to be asked for its mix format. It is never initialised, so no stream
    // is opened on the endpoint.
    IAudioClient* client = nullptr;
    AudResult result = Activate(id, &client);
    if (result != AudResOk)
        return AudResOutputInit;
    WAVEFORMATEX* mix = nullptr;
    result = AudResOutputInit;
    if (SUCCEEDED(client->GetMixFormat(&mix)) && mix) {
        *channels = mix->nChannels;
        *rate = int32_t(mix->nSamplesPerSec);
        result = AudResOk;
    }
    // Runs on the failure path as well; CoTaskMemFree accepts null.
    CoTaskMemFree(mix);
    client->Release();
    return result;
}

// Builds an interleaved format whose container and valid bits are equal. 16-bit stereo at 48000 Hz
// gives a block align of 16 * 2 / 8 = 4 bytes and 192000 bytes a second.
WAVEFORMATEXTENSIBLE WaveFormat(uint32_t format, int32_t channels, uint32_t rate) {
    int32_t bits = 0;
    AudFormatBits(format, &bits);
    WAVEFORMATEXTENSIBLE w;
    memset(&w, 0, sizeof(w));
    w.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    w.Format.nChannels = WORD(channels);
    w.Format.nSamplesPerSec = rate;
    w.Format.wBitsPerSample = WORD(bits);
    w.Format.nBlockAlign = WORD(bits * channels / 8);
    w.Format.nAvgBytesPerSec = w.Format.nBlockAlign * rate;
    // The bytes that WAVEFORMATEXTENSIBLE adds after the plain WAVEFORMATEX.
    w.Format.cbSize = 22;
    w.Samples.wValidBitsPerSample = WORD(bits);
    // A mask of zero assigns no speaker positions to the channels.
    w.dwChannelMask = 0;
    w.SubFormat = format == AUD_FORMAT_FLOAT ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    return w;
}

// Asks whether the endpoint takes `format`; frees a proposed closest match.
HRESULT Supported(IAudioClient* client, bool exclusive, const WAVEFORMATEXTENSIBLE& format) {
    // Only shared mode can propose a closest match, with S_FALSE; in exclusive mode the pointer
    // passed must be null. S_FALSE passes SUCCEEDED, so callers have to compare for it by name.
    WAVEFORMATEX* closest = nullptr;
    HRESULT hr = client->IsFormatSupported(exclusive ? AUDCLNT_SHAREMODE_EXCLUSIVE : AUDCLNT_SHAREMODE_SHARED,
                                           &format.Format, exclusive ? nullptr : &closest);
    CoTaskMemFree(closest);
    return hr;
}

// --- Endpoint queries ---

AudResult DriverCount(AudOutputState* state, int32_t* count) {
    // Checked before the lists are read. After a failed read the caller still gets a count of 0
    // along with the error.
    if (!count)
        return AudResInvalidParam;
    AudResult result = ReadLists(state);
    *count = result == AudResOk ? Self(state)->outputCount : 0;
    return result;
}

// Relies on the same single read as DriverCount, so whichever is asked first enumerates both
// directions.
AudResult RecordDriverCount(AudOutputState* state, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    AudResult result = ReadLists(state);
    *count = result == AudResOk ? Self(state)->captureCount : 0;
    return result;
}

AudResult NameAndId(const Endpoint* list, int32_t count, int32_t index, char* name, int32_t nameChars, void* id) {
    if (index < 0 || index >= count)
        return AudResInvalidParam;
    if (name && nameChars > 0) {
        // strncpy adds no terminator when it cuts, so the next line sets one: with nameChars 8,
        // "Speakers (USB Audio)" becomes "Speaker".
        strncpy(name, list[index].name, size_t(nameChars) - 1);
        name[nameChars - 1] = 0;
    }
    // `id` must have room for 16 bytes. An endpoint id that cannot be parsed leaves them zero, and
    // the call still succeeds.
    if (id)
        AudWasapiEndpointGuid(list[index].id, static_cast<uint8_t*>(id));
    return AudResOk;
}

AudResult DriverNameAndId(AudOutputState* state, int32_t index, char* name, int32_t nameChars, void* id) {
    AudResult result = ReadLists(state);
    if (result != AudResOk)
        return result;
    return NameAndId(Self(state)->outputs, Self(state)->outputCount, index, name, nameChars, id);
}

AudResult RecordDriverNameAndId(AudOutputState* state, int32_t index, char* name, int32_t nameChars, void* id) {
    AudResult result = ReadLists(state);
    if (result != AudResOk)
        return result;
    return NameAndId(Self(state)->captures, Self(state)->captureCount, index, name, nameChars, id);
}

// Activates the endpoint anew on each call. The lowest and highest rate are both the mix rate, so
// the range is a single value. `channels` must not be null; the other results are optional.
AudResult Caps(const Endpoint* list, int32_t count, int32_t index, uint32_t* caps, int32_t* minRate, int32_t* maxRate,
               int32_t* channels) {
    if (index < 0 || index >= count)
        return AudResInvalidParam;
    int32_t rate = 0;
    if (MixFormat(list[index].id, channels, &rate) != AudResOk)
        return AudResOutputInit;
    if (minRate)
        *minRate = rate;
    if (maxRate)
        *maxRate = rate;
    // The two values differ only in bit 0x04, which is set when the mix has more than two
    // channels.
    if (caps)
        *caps = *channels > 2 ? 0xFCu : 0xF8u;
    return AudResOk;
}

AudResult DriverCapsRates(AudOutputState* state, int32_t index, uint32_t* caps, int32_t* minRate, int32_t* maxRate,
                          uint32_t* speakerMode) {
    AudResult result = ReadLists(state);
    if (result != AudResOk)
        return result;
    int32_t channels = 0;
    result = Caps(Self(state)->outputs, Self(state)->outputCount, index, caps, minRate, maxRate, &channels);
    // Four, six and eight channels have modes of their own; any other count answers 2.
    if (result == AudResOk && speakerMode)
        *speakerMode = channels == 4 ? 3 : channels == 6 ? 5 : channels == 8 ? 6 : 2;
    return result;
}

AudResult RecordDriverCaps(AudOutputState* state, int32_t index, uint32_t* caps, int32_t* minRate, int32_t* maxRate) {
    AudResult result = ReadLists(state);
    if (result != AudResOk)
        return result;
    int32_t channels = 0;
    return Caps(Self(state)->captures, Self(state)->captureCount, index, caps, minRate, maxRate, &channels);
}

// --- Output ---

AudResult OpenFull(AudOutputState* state, int32_t driver, uint32_t flags, int32_t* rate, int32_t, uint32_t* format,
                   uint32_t* speakerMode, uint32_t blockLength, int32_t blockCount, void*) {
    // Opens the endpoint's client, its render and clock services and a first silent buffer. Each
    // failure after Activate releases what was taken, so the pointers are null again for another
    // try.
    WasapiOutput* self = Self(state);
    AudResult result = ReadLists(state);
    if (result != AudResOk)
        return result;
    if (self->outputCount == 0)
        return AudResOutputInit;
    if (driver < 0 || driver >= self->outputCount || !rate || *rate <= 0 || !format)
        return AudResInvalidParam;
    // RecordStart reads this too, so a capture client opened later uses the same share mode.
    self->exclusive = (flags & 0x100) != 0;
    if (Activate(self->outputs[driver].id, &self->client) != AudResOk)
        return AudResOutputInit;
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(self->client->GetMixFormat(&mix)) || !mix) {
        Release(self->client);
        return AudResOutputInit;
    }
    int32_t channels = mix->nChannels;
    uint32_t mixRate = mix->nSamplesPerSec;
    CoTaskMemFree(mix);
    // A mode of zero is left alone. Otherwise the table is indexed by channel count: 1, 2, 4, 6
    // and 8 give 1, 2, 3, 5 and 6, while the zeros at 3, 5 and 7 keep the caller's mode.
    if (speakerMode && *speakerMode != 0) {
        static const uint32_t MODES[9] = {0, 1, 2, 0, 3, 0, 5, 0, 6};
        if (channels >= 1 && channels <= 8 && MODES[channels])
            *speakerMode = MODES[channels];
    }
    WAVEFORMATEXTENSIBLE wave = WaveFormat(*format, channels, uint32_t(*rate));
    AUDCLNT_SHAREMODE mode = self->exclusive ? AUDCLNT_SHAREMODE_EXCLUSIVE : AUDCLNT_SHAREMODE_SHARED;
    HRESULT hr = Supported(self->client, self->exclusive, wave);
    // S_FALSE means that only a near match is available. The sample format and channels are kept
    // and just the rate changes to the mixer's; the caller learns it through *rate. The bytes per
    // second must follow the rate for the format to stay consistent.
    if (hr == AUDCLNT_E_UNSUPPORTED_FORMAT || hr == S_FALSE) {
        *rate = int32_t(mixRate);
        wave.Format.nSamplesPerSec = mixRate;
        wave.Format.nAvgBytesPerSec = wave.Format.nBlockAlign * mixRate;
    }
    REFERENCE_TIME defaultPeriod = 0, minimumPeriod = 0;
    self->client->GetDevicePeriod(&defaultPeriod, &minimumPeriod);
    REFERENCE_TIME period = self->exclusive ? minimumPeriod : defaultPeriod;
    // REFERENCE_TIME counts 100 ns units, so four blocks of 1024 at 48000 Hz ask for 4096 *
    // 10000000 / 48000 = 853333, about 85 ms. The product is far beyond 32 bits, hence the 64-bit
    // casts.
    REFERENCE_TIME duration = REFERENCE_TIME(uint64_t(blockLength) * uint64_t(blockCount > 0 ? blockCount : 0) *
                                             10000000ull / uint64_t(uint32_t(*rate)));
    // The periodicity must be zero in shared mode, so the period is passed only in exclusive mode.
    hr = self->client->Initialize(mode, 0, duration, self->exclusive ? period : 0, &wave.Format, nullptr);
    if (FAILED(hr)) {
        Release(self->client);
        return hr == AUDCLNT_E_UNSUPPORTED_FORMAT ? AudResult(59) : AudResOutputInit;
    }
    // The device may round the requested duration, so the real buffer size has to be read back.
    UINT32 frames = 0;
    BYTE* data = nullptr;
    if (FAILED(self->client->GetBufferSize(&frames)) ||
        FAILED(self->client->GetService(kIidRenderClient, reinterpret_cast<void**>(&self->render))) ||
        FAILED(self->client->GetService(kIidAudioClock, reinterpret_cast<void**>(&self->clock))) ||
        FAILED(self->render->GetBuffer(frames, &data)) ||
        // The first buffer goes out as silence: nothing has been mixed into it yet.
        FAILED(self->render->ReleaseBuffer(frames, AUDCLNT_BUFFERFLAGS_SILENT))) {
        Release(self->clock);
        Release(self->render);
        Release(self->client);
        return AudResOutputInit;
    }
    self->bufferFrames = frames;
    // Used only by recording, and kept if RecordStart has already created it.
    if (!self->recordLock && AudCritSectCreate(&self->recordLock, false) != AudResOk) {
        Release(self->clock);
        Release(self->render);
        Release(self->client);
        return AudResOutputInit;
    }
    self->feed.nextBlock = 0;
    self->opened = true;
    return AudResOk;
}

// Needs a successful OpenFull. The feeder creates its lock and timer here, and takes its period
// from the system's block size and rate at this moment.
AudResult Begin(AudOutputState* state) {
    WasapiOutput* self = Self(state);
    if (!self->opened)
        return AudResInvalidParam;
    AudResult result = AudOutputTimerFeedStart(state->output);
    if (result != AudResOk)
        return result;
    if (FAILED(self->client->Start()))
        return AudResOutputDriver;
    return AudResOk;
}

AudResult End(AudOutputState* state) {
    WasapiOutput* self = Self(state);
    if (!self->opened)
        return AudResOk;
    // Stopping the feeder waits out a tick in progress, so no block is being written to the render
    // client when the stream stops.
    AudOutputTimerFeedStop(state->output);
    if (FAILED(self->client->Stop()))
        return AudResOutputDriver;
    return AudResOk;
}

// Declared ahead because Shutdown and RecordStart call it before its definition.
AudResult RecordStop(AudOutputState* state);

// The order matters: timers first, then the services, then the clients they came from, and COM
// after the last COM object. It also runs on an output that was only queried or only partly
// opened.
AudResult Shutdown(AudOutputState* state) {
    WasapiOutput* self = Self(state);
    // Neither timer may outlive the clients it calls.
    if (self->feed.running || self->feed.lock)
        AudOutputTimerFeedStop(state->output);
    RecordStop(state);
    Release(self->clock);
    Release(self->render);
    Release(self->client);
    Release(self->capture);
    Release(self->captureClient);
    // The ids are COM memory, so the lists go before COM is uninitialised.
    FreeList(self->outputs, &self->outputCount);
    FreeList(self->captures, &self->captureCount);
    AudMemFree(self->ring, __FILE__, __LINE__, 0);
    self->ring = nullptr;
    AudOsComUninitialize(&self->comInitialized);
    // RecordStop above enters this lock when a recording is open, so it can be deleted only now.
    if (self->recordLock)
        AudCritSectDelete(self->recordLock);
    self->recordLock = nullptr;
    self->opened = false;
    // The lists are gone, so the next query has to enumerate again.
    state->output->driverListRead = false;
    return AudResOk;
}

AudResult NativeObject(AudOutputState* state, void** handle) {
    return AudOutputAnswerHandle(Self(state)->render, handle);
}

// Turns the stream's clock into a frame offset in the device buffer. The feeder calls it at the
// start of each tick, and it may also move the feeder's next block.
AudResult PlayCursor(AudOutputState* state, uint32_t* samples) {
    WasapiOutput* self = Self(state);
    if (!samples)
        return AudResInvalidParam;
    if (!self->clock || !self->client || !self->bufferFrames)
        return AudResOutputDriver;
    // The position is in units of which `frequency` pass each second, so it has to be scaled to
    // frames at the system's rate.
    UINT64 position = 0, frequency = 0;
    if (FAILED(self->clock->GetPosition(&position, nullptr)) || FAILED(self->clock->GetFrequency(&frequency)) ||
        !frequency)
        return AudResOutputDriver;
    AudSystem* system = state->output->system;
    uint64_t rate = uint64_t(system->softwareRate > 0 ? system->softwareRate : 0);
    // Whole seconds and the rest apart, so that the product stays in 64 bits however long it plays.
    uint64_t frames = position / frequency * rate + position % frequency * rate / frequency;
    // Position 500000 at frequency 192000 and 48000 Hz is 2 * 48000 + 116000 * 48000 / 192000 =
    // 125000 frames; in a buffer of 4096 that leaves 2120.
    uint32_t cursor = uint32_t(frames % self->bufferFrames);
    // The padding is the number of frames queued and not yet played.
    UINT32 padding = 0;
    if (FAILED(self->client->GetCurrentPadding(&padding)))
        return AudResOutputDriver;
    if (padding == 0) {
        // The device ran dry: write on from the block after the one it is at.
        uint32_t length = 0;
        int32_t count = 0;
        IAudSystemGetDspBufferSize(system, &length, &count);
        // With blocks of 1024 and a count of 4, cursor 2120 is in block 2, so block 3 is next;
        // from block 3 it wraps to 0. Starting one past the playing block lets the tick write up
        // to three blocks, where starting on it would write none.
        if (length && count > 0)
            self->feed.nextBlock = int32_t(((cursor / length) % uint32_t(count) + 1) % uint32_t(count));
    }
    *samples = cursor;
    return AudResOk;
}

// The offset is ignored because the render client hands out the space after the last release: the
// order of the calls decides where a block lands. The space comes in one piece, so `second` stays
// null.
AudResult LockRegion(AudOutputState* state, uint32_t, uint32_t length, void** first, void** second,
                     uint32_t* firstLength, uint32_t* secondLength) {
    WasapiOutput* self = Self(state);
    *first = *second = nullptr;
    *firstLength = *secondLength = 0;
    if (!self->client || !self->render)
        return AudResOutputDriver;
    UINT32 padding = 0;
    if (FAILED(self->client->GetCurrentPadding(&padding)))
        return AudResOutputDriver;
    // The comparison keeps the unsigned subtraction from wrapping when the padding reaches the
    // buffer size.
    uint32_t freeFrames = padding < self->bufferFrames ? self->bufferFrames - padding : 0;
    AudSystem* system = state->output->system;
    uint32_t frames = 0;
    AudBytesToSamples(length, &frames, system->outputChannels, system->softwareFormat);
    // When the block does not fit whole this gives 0, and the call succeeds with a null `first`,
    // which the feeder takes as a reason to wait for a later tick.
    frames = AudWasapiLockFrames(frames, freeFrames);
    if (frames) {
        BYTE* data = nullptr;
        // The results are filled only once a buffer is held, because a non-zero firstLength is
        // what makes UnlockRegion release one.
        if (FAILED(self->render->GetBuffer(frames, &data)) || !data)
            return AudResOutputDriver;
        *first = data;
        *firstLength = length;
    }
    return AudResOk;
}

// Closes the GetBuffer made by LockRegion. It must get the same firstLength, so that the frame
// count comes out the same; the render client accepts no second GetBuffer before this release.
AudResult UnlockRegion(AudOutputState* state, void*, void*, uint32_t firstLength, uint32_t) {
    WasapiOutput* self = Self(state);
    if (!firstLength)
        return AudResOk;  // an empty lock took no buffer
    if (!self->render)
        return AudResOutputDriver;
    AudSystem* system = state->output->system;
    uint32_t frames = 0;
    AudBytesToSamples(firstLength, &frames, system->outputChannels, system->softwareFormat);
    if (FAILED(self->render->ReleaseBuffer(frames, 0)))
        return AudResOutputDriver;
    return AudResOk;
}

// --- Recording ---

void CALLBACK RecordTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    // The timer was given the WasapiOutput itself, unlike the feeder's timer, which is given the
    // AudOutput.
    WasapiOutput* self = reinterpret_cast<WasapiOutput*>(user);
    if (!self->recordRunning || !self->recordLock)
        return;
    CAudScopedLock hold(self->recordLock);
    // Checked again under the lock: RecordStop may have released the client and the ring while
    // this callback waited.
    if (!self->recordRunning || !self->capture || !self->ring || !self->recordLength)
        return;
    // The thread class must be set from the timer's own thread. RecordStart clears the flag, so
    // this happens once per recording.
    if (!self->recordPriorityRaised) {
        AudOutputRaiseThreadClass();
        self->recordPriorityRaised = true;
    }
    const uint32_t frameBytes = self->recordFrameBytes;
    const uint32_t ringFrames = self->recordLength;
    UINT32 packet = 0;
    if (FAILED(self->capture->GetNextPacketSize(&packet)))
        return;
    // Drains every waiting packet, since several may have gathered since the last callback. Each
    // GetBuffer must be matched by a ReleaseBuffer before the next packet can be taken.
    while (packet) {
        BYTE* data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        if (FAILED(self->capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr)))
            return;
        // With the silent flag the buffer's contents are to be ignored. Passing null makes
        // AudWasapiRecordPacket write zeros, so the recording keeps its timing.
        bool silent = (flags & AUDCLNT_BUFFERFLAGS_SILENT) || !data;
        uint32_t write = AudWasapiRecordPacket(self->ring, ringFrames, frameBytes, self->recordWrite,
                                               silent ? nullptr : data, frames, self->oneOfTwo);
        if (FAILED(self->capture->ReleaseBuffer(frames)))
            return;
        // Published last, so a reader of the cursor does not count frames that are still being
        // copied.
        self->recordWrite = write;
        if (FAILED(self->capture->GetNextPacketSize(&packet)))
            return;
    }
}

// Opens a capture client in the sound's format, or as near as the device allows, and starts the
// timer that fills the ring. The sound supplies only format, channels and rate; the ring's size
// comes from the device.
AudResult RecordStart(AudOutputState* state, int32_t driver, AudSound* sound, bool) {
    WasapiOutput* self = Self(state);
    if (!sound || !sound->length || sound->channels < 1)
        return AudResInvalidParam;
    AudResult result = ReadLists(state);
    if (result != AudResOk)
        return result;
    if (self->captureCount == 0)
        return AudResOutputInit;
    if (driver < 0 || driver >= self->captureCount)
        return AudResInvalidParam;
    // Only one recording exists at a time, so a new start ends the previous one and frees its
    // ring.
    if (self->captureClient)
        RecordStop(state);
    // Recording may start before OpenFull, so the lock may still have to be created.
    if (!self->recordLock && AudCritSectCreate(&self->recordLock, false) != AudResOk)
        return AudResOutputInit;
    if (Activate(self->captures[driver].id, &self->captureClient) != AudResOk)
        return AudResOutputInit;
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(self->captureClient->GetMixFormat(&mix)) || !mix) {
        Release(self->captureClient);
        return AudResOutputInit;
    }
    int32_t mixChannels = mix->nChannels;
    uint32_t mixRate = mix->nSamplesPerSec;
    CoTaskMemFree(mix);
    uint32_t rate = uint32_t(sound->defaultFrequency);
    int32_t channels = sound->channels;
    // Cleared first, because an earlier recording may have left it set.
    self->oneOfTwo = false;
    WAVEFORMATEXTENSIBLE wave = WaveFormat(sound->format, channels, rate);
    REFERENCE_TIME defaultPeriod = 0, minimumPeriod = 0;
    self->captureClient->GetDevicePeriod(&defaultPeriod, &minimumPeriod);
    REFERENCE_TIME period = self->exclusive ? minimumPeriod : defaultPeriod;
    HRESULT hr = Supported(self->captureClient, self->exclusive, wave);
    // A mono sound on a stereo device is opened with two channels, of which the first is kept. A
    // mono 44100 Hz sound on a stereo 48000 Hz device is thus captured as stereo at 48000 and
    // stored as mono at 48000; the sound format itself is not changed.
    if (hr == AUDCLNT_E_UNSUPPORTED_FORMAT || hr == S_FALSE) {
        if (channels == 1 && mixChannels == 2) {
            channels = 2;
            self->oneOfTwo = true;
        }
        if (mixRate != rate)
            rate = mixRate;
        wave = WaveFormat(sound->format, channels, rate);
    }
    // Asks for half a second of buffer, in 100 ns units; GetBufferSize below tells what was
    // granted.
    hr = self->captureClient->Initialize(self->exclusive ? AUDCLNT_SHAREMODE_EXCLUSIVE : AUDCLNT_SHAREMODE_SHARED, 0,
                                         5000000, self->exclusive ? period : 0, &wave.Format, nullptr);
    if (FAILED(hr)) {
        Release(self->captureClient);
        return hr == AUDCLNT_E_UNSUPPORTED_FORMAT ? AudResFormat : AudResOutputInit;
    }
    int32_t bits = 0;
    AudFormatBits(sound->format, &bits);
    self->recordRate = int32_t(rate);
    self->recordFormat = sound->format;
    // Uses the sound's channel count, not `channels`, which may have been doubled. For 16-bit mono
    // this is 2 bytes although a stereo device frame has 4.
    self->recordFrameBytes = uint32_t(bits / 8 * sound->channels);
    UINT32 frames = 0;
    if (FAILED(self->captureClient->GetBufferSize(&frames)) || !frames || !self->recordFrameBytes ||
        FAILED(self->captureClient->GetService(kIidCaptureClient, reinterpret_cast<void**>(&self->capture)))) {
        Release(self->captureClient);
        return AudResOutputInit;
    }
    self->recordLength = frames;
    // If half a second is granted at 48000 Hz, 16-bit mono needs 24000 * 2 = 48000 bytes. The
    // memory is cleared, so frames not yet recorded read as zeros.
    self->ring =
        static_cast<uint8_t*>(AudMemCalloc(size_t(self->recordFrameBytes) * self->recordLength, __FILE__, __LINE__, 0));
    if (!self->ring) {
        Release(self->capture);
        Release(self->captureClient);
        return AudResNoMemory;
    }
    // All the state the callback reads is set before the timer is made, since its first call may
    // come at any moment after that.
    self->recordWrite = 0;
    self->recordPriorityRaised = false;
    // From 100 ns units to milliseconds: a period of 100000 becomes 10.
    self->recordPeriodMs = float(period) * 0.0001f;
    self->recordRunning = true;
    // A device period under a millisecond still gets the shortest timer there is.
    UINT delay = self->recordPeriodMs < 1.0f ? 1 : UINT(self->recordPeriodMs);
    self->recordTimer = timeSetEvent(delay, 0, RecordTimer, DWORD_PTR(self), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    // RecordStop serves as the cleanup here: the capture client is open, so it runs in full and
    // merely skips the missing timer.
    if (!self->recordTimer) {
        RecordStop(state);
        return AudResOutputInit;
    }
    if (FAILED(self->captureClient->Start())) {
        RecordStop(state);
        return AudResOutputInit;
    }
    return AudResOk;
}

// An open capture client is the sign that a recording exists, so a call without one does nothing
// and never touches the lock, which may not exist yet.
AudResult RecordStop(AudOutputState* state) {
    WasapiOutput* self = Self(state);
    if (!self->captureClient)
        return AudResOk;
    if (self->recordTimer)
        timeKillEvent(self->recordTimer);
    self->recordTimer = 0;
    self->recordRunning = false;
    // Taken after the timer is killed and the flag cleared: a callback that was copying has
    // finished by now, and the ring and clients can go.
    CAudScopedLock hold(self->recordLock);
    self->captureClient->Stop();
    Release(self->capture);
    Release(self->captureClient);
    AudMemFree(self->ring, __FILE__, __LINE__, 0);
    self->ring = nullptr;
    return AudResOk;
}

// A frame position within the ring, which returns to 0 when the ring wraps. It is read without the
// lock, as a single 32-bit value, and keeps its last value after RecordStop.
AudResult RecordCursor(AudOutputState* state, uint32_t* samples) {
    if (!samples)
        return AudResInvalidParam;
    *samples = Self(state)->recordWrite;
    return AudResOk;
}

AudResult RecordLock(AudOutputState* state, uint32_t offset, uint32_t length, void** first, void** second,
                     uint32_t* firstLength, uint32_t* secondLength) {
    WasapiOutput* self = Self(state);
    // Offsets and lengths are in bytes here, while RecordCursor counts frames. Without a ring the
    // size is 0, so AudWasapiRingLock rejects any offset. The pointers lead straight into the ring
    // and do not outlive RecordStop.
    uint32_t ringBytes = self->ring ? self->recordFrameBytes * self->recordLength : 0;
    return AudWasapiRingLock(self->ring, ringBytes, offset, length, first, second, firstLength, secondLength);
}

// Takes both letter cases and returns -1 for any other character, including the terminator.
int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// `digits` hexadecimal digits at `text`; false when one is not a digit.
bool Hex(const wchar_t* text, int digits, uint32_t* value) {
    *value = 0;
    // Each digit shifts the earlier ones up by four bits: "1f" gives 1, then 0x1F. Eight digits
    // fill the 32 bits, so `digits` must not exceed 8. After a failure `value` holds the digits
    // read so far.
    for (int i = 0; i < digits; i++) {
        int v = HexValue(text[i]);
        if (v < 0)
            return false;
        *value = *value << 4 | uint32_t(v);
    }
    return true;
}

}  // namespace

// Reads the GUID that follows an 18-character prefix in an endpoint id, at fixed positions; the
// separators are not checked. The last digit is at index 53, hence the minimum length of 54.
bool AudWasapiEndpointGuid(const wchar_t* id, uint8_t guid[16]) {
    memset(guid, 0, 16);
    if (!id || wcslen(id) < 54)
        return false;
    // Built in a local and copied out only when complete, so a bad digit leaves the caller's 16
    // bytes at zero and not half filled.
    GUID g;
    uint32_t value = 0;
    if (!Hex(id + 18, 8, &value))
        return false;
    g.Data1 = value;
    if (!Hex(id + 27, 4, &value))
        return false;
    g.Data2 = uint16_t(value);
    if (!Hex(id + 32, 4, &value))
        return false;
    g.Data3 = uint16_t(value);
    // The positions of the last eight bytes in the text; the step from 39 to 42 jumps over a dash.
    static const int BYTES[8] = {37, 39, 42, 44, 46, 48, 50, 52};
    for (int i = 0; i < 8; i++) {
        if (!Hex(id + BYTES[i], 2, &value))
            return false;
        g.Data4[i] = uint8_t(value);
    }
    memcpy(guid, &g, 16);
    return true;
}

// Copies one packet into the ring and returns the new write position without storing it. Null
// `data` writes silence of the same length. frameBytes is the size of a stored frame; with
// oneOfTwo a source frame is twice as long.
uint32_t AudWasapiRecordPacket(uint8_t* ring, uint32_t ringFrames, uint32_t frameBytes, uint32_t write,
                               const uint8_t* data, uint32_t frames, bool oneOfTwo) {
    if (!ring || !ringFrames || !frameBytes)
        return 0;
    write %= ringFrames;
    // A packet longer than the ring keeps only what fits.
    uint32_t take = frames < ringFrames ? frames : ringFrames;
    if (!oneOfTwo) {
        // The part that fits before the end of the ring; the rest goes to its start. With 10 ring
        // frames, write 8 and 5 to take, 2 go to the end and 3 to the start, and the result is 13
        // % 10 = 3.
        uint32_t head = ringFrames - write < take ? ringFrames - write : take;
        uint8_t* at = ring + size_t(write) * frameBytes;
        if (!data) {
            memset(at, 0, size_t(head) * frameBytes);
            memset(ring, 0, size_t(take - head) * frameBytes);
        } else {
            memcpy(at, data, size_t(head) * frameBytes);
            memcpy(ring, data + size_t(head) * frameBytes, size_t(take - head) * frameBytes);
        }
    } else {
        // Frame by frame, because the source advances two channels for each one stored: frame i is
        // read at i * 2 * frameBytes.
        uint32_t at = write;
        for (uint32_t i = 0; i < take; i++) {
            uint8_t* to = ring + size_t(at) * frameBytes;
            if (data)
                memcpy(to, data + size_t(i) * 2 * frameBytes, frameBytes);
            else
                memset(to, 0, frameBytes);
            at = at + 1 == ringFrames ? 0 : at + 1;
        }
    }
    return (write + take) % ringFrames;
}

// All or nothing: 1024 frames with 1000 free give 0, with 1100 free they give 1024. A partial
// block would break the feeder's count of whole blocks.
uint32_t AudWasapiLockFrames(uint32_t frames, uint32_t freeFrames) {
    return frames <= freeFrames ? frames : 0;
}

AudResult AudWasapiRingLock(uint8_t* ring, uint32_t ringBytes, uint32_t offset, uint32_t length, void** first,
                            void** second, uint32_t* firstLength, uint32_t* secondLength) {
    // Clamped to the ring, so the wrapped part can never reach past the offset it started from.
    if (length > ringBytes)
        length = ringBytes;
    if (!ring || offset >= ringBytes) {
        *first = *second = nullptr;
        *firstLength = *secondLength = 0;
        return AudResInvalidParam;
    }
    *first = ring + offset;
    // In a ring of 100 bytes, offset 80 and length 50 give 20 bytes at 80 and 30 at the start. The
    // sum is made in 64 bits so that large values cannot wrap and pass as fitting.
    if (uint64_t(offset) + length > ringBytes) {
        *firstLength = ringBytes - offset;
        *second = ring;
        *secondLength = offset + length - ringBytes;
    } else {
        *firstLength = length;
        *second = nullptr;
        *secondLength = 0;
    }
    return AudResOk;
}

// Drops the queued frames, so the next PlayCursor finds no padding and takes its ran-dry path.
// Reset works only on a stopped stream, so End has to come first.
AudResult AudWasapiTestResetQueue(AudOutput* output) {
    WasapiOutput* self = Self(&output->state);
    if (!self->client)
        return AudResInvalidParam;
    return SUCCEEDED(self->client->Reset()) ? AudResOk : AudResOutputDriver;
}

uint32_t AudWasapiTestBufferFrames(AudOutput* output) {
    return Self(&output->state)->bufferFrames;
}

// The table is built once, on the first call, and the returned pointer stays valid for the rest of
// the program. Fields not set here keep what AudOutputDescribe put in them.
const AudOutputDescription* AudWasapiOutputDescription() {
    static AudOutputDescription s_description = [] {
        AudOutputDescription d =
            AudOutputDescribe("Aud WASAPI Output", int32_t(AUD_OUTPUT_WASAPI), 0, sizeof(WasapiOutput));
        d.getNumDrivers = DriverCount;
        d.close = Shutdown;
        d.getHandle = NativeObject;
        d.getPosition = PlayCursor;
        d.lock = LockRegion;
        d.unlock = UnlockRegion;
        d.getDriverInfo = DriverNameAndId;
        d.getDriverCapsEx = DriverCapsRates;
        d.initEx = OpenFull;
        d.start = Begin;
        d.stop = End;
        d.recordGetNumDrivers = RecordDriverCount;
        d.recordGetDriverInfo = RecordDriverNameAndId;
        d.recordGetDriverCaps = RecordDriverCaps;
        d.recordStart = RecordStart;
        d.recordStop = RecordStop;
        d.recordGetPosition = RecordCursor;
        d.recordLock = RecordLock;
        return d;
    }();
    return &s_description;
}
