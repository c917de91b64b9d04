// The DirectSound 8 output device of snddev.h, on dsound.dll loaded by name: sounds in hardware
// voices when the hardware mode allows, duplicates instead of copies, DirectSound 3D positions,
// and EAX environments and occlusion through the property-set interface when the card offers it.
#include <windows.h>
#include <mmreg.h>
#include <mmsystem.h>
#include <dsound.h>

#include <cstring>

#include "base/os/win32/osexcept.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "sound/snddev.h"
#include "sound/sndint.h"

namespace {

// NoteFailure and IsPlaying turn this code into s_failed; other DirectSound errors concern just
// the call that returned them.
const HRESULT DS_NO_DRIVER = HRESULT(0x88780078);
const HRESULT DS_BUFFER_LOST = HRESULT(0x88780096);
const DWORD FLAG_HARDWARE = 0x4;
const DWORD FLAG_SOFTWARE = 0x8;
const DWORD FLAG_3D = 0x10;
const DWORD FLAG_FREQUENCY = 0x20;
const DWORD FLAG_PAN = 0x40;
const DWORD FLAG_VOLUME = 0x80;
const DWORD FLAG_GLOBAL_FOCUS = 0x8000;
const DWORD FLAG_POSITION2 = 0x10000;
const DWORD FLAG_MUTE_AT_MAX = 0x20000;
// A sound with one of these flags is started with DSBPLAY_LOOPING, so its buffer wraps round until
// StopLooping or the release of the buffer ends it.
const uint32_t LOOP_FLAGS = SND_FLAG_LOOPING | SND_FLAG_TIMED | SND_FLAG_STREAMING;
// Bounds the stack array in CountHardwareVoices, and so also the highest voice count it can
// report.
const uint32_t MAX_PROBE_BUFFERS = 256;

const GUID ALG_HARDWARE = {0x00000000, 0x0000, 0x0000, {0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00}};
const GUID ALG_NO_VIRTUALIZATION = {0xC241333F, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const GUID PROPERTY_SET = {0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
const GUID DEFAULT_PLAYBACK = {0xDEF00000, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
const GUID EAX2_LISTENER = {0x0306A6A8, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
const GUID EAX2_BUFFER = {0x0306A6A7, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
const GUID EAX3_LISTENER = {0xA8FA6882, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
const GUID EAX3_BUFFER = {0xA8FA6881, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};

// One property that a driver must be able to both read and write for an EAX level to count as
// present.
struct EaxProbe {
    GUID set;
    ULONG property;
};
const EaxProbe EAX2_PROBES[] = {{EAX2_LISTENER, 1}, {EAX2_BUFFER, 1}};
const EaxProbe EAX3_PROBES[] = {{EAX3_LISTENER, 1}, {EAX3_BUFFER, 1}};
const EaxProbe EAX4_PROBES[] = {
    {{0x1D4870AD, 0x0DEF, 0x43C0, {0xA4, 0x0C, 0x52, 0x36, 0x32, 0x29, 0x63, 0x42}}, 1},
    {{0xC4D79F1E, 0xF1AC, 0x436B, {0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69}}, 0x10001},
    {{0x08C00E96, 0x74BE, 0x4491, {0x93, 0xAA, 0xE8, 0xAD, 0x35, 0xA4, 0x91, 0x17}}, 0x10001},
    {{0x1D433B88, 0xF0F6, 0x4637, {0x91, 0x9F, 0x60, 0xE7, 0xE0, 0x6B, 0x5E, 0xDD}}, 0x10001},
    {{0xEFFF08EA, 0xC7D8, 0x44AB, {0x93, 0xAD, 0x6D, 0xBD, 0x5F, 0x91, 0x00, 0x64}}, 0x10001},
    {{0x1B86B823, 0x22DF, 0x4EAE, {0x8B, 0x3C, 0x12, 0x78, 0xCE, 0x54, 0x42, 0x27}}, 1},
};
const EaxProbe EAX5_PROBES[] = {
    {{0x57E13437, 0xB932, 0x4AB2, {0xB8, 0xBD, 0x52, 0x66, 0xC1, 0xA8, 0x87, 0xEE}}, 1},
    {{0x91F9590F, 0xC388, 0x407A, {0x84, 0xB0, 0x1B, 0xAE, 0x0E, 0xF7, 0x1A, 0xBC}}, 0x10001},
    {{0x8F5F7ACA, 0x9608, 0x4965, {0x81, 0x37, 0x82, 0x13, 0xC7, 0xB9, 0xD9, 0xDE}}, 0x10001},
    {{0x3C0F5252, 0x9834, 0x46F0, {0xA1, 0xD8, 0x5B, 0x95, 0xC4, 0xA0, 0x0A, 0x30}}, 0x10001},
    {{0xE2EB0EAA, 0xE806, 0x45E7, {0x9F, 0x86, 0x06, 0xC1, 0x57, 0x1A, 0x6F, 0xA3}}, 0x10001},
    {{0x5EDF82F0, 0x24A7, 0x4F38, {0x8E, 0x64, 0x2F, 0x09, 0xCA, 0x05, 0xDE, 0xE1}}, 1},
};
const char* const EAX_NAMES[] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};

typedef HRESULT(WINAPI* CreateProc)(const GUID*, IDirectSound8**, IUnknown*);
typedef HRESULT(WINAPI* EnumerateProc)(LPDSENUMCALLBACKA, void*);
typedef HRESULT(WINAPI* DeviceIdProc)(const GUID*, GUID*);

// One device per process: the state below is shared by the free functions and the device class.
// The library has to stay loaded as long as an interface from it is in use.
HMODULE s_library;
IDirectSound8* s_ds;
IDirectSoundBuffer* s_primary;
IDirectSound3DListener8* s_listener;
// A tiny hardware 3D buffer that is never played. It is kept because s_propertySet was queried
// from it, and the listener's environment is set through that interface.
IDirectSoundBuffer* s_probe;
IKsPropertySet* s_propertySet;
// The full description, or the DirectX 3 one without a 3D algorithm when the system refuses it.
DWORD s_descSize = sizeof(DSBUFFERDESC);
// Stays set until ClearFailure, so the caller can poll HasFailed at a time that suits it.
int s_failed;
// Rises for each hardware stream and hardware copy made, and falls when the last reference to a
// hardware buffer goes. DuplicateSound compares it with s_maxHardwareSounds.
uint32_t s_hardwareSounds;
uint32_t s_maxHardwareSounds = 256;
uint32_t s_eaxDetected;
uint32_t s_eaxMax = 5;
// The level in use, as opposed to the one detected: 0, 2 or 3. At 0, SetEnvironment and
// SetOcclusion do nothing.
uint32_t s_eax;
int s_forceStereo;
uint32_t s_speakerMode;
uint32_t s_voices2d;
uint32_t s_voices3d;
// Factors on a sound's distance. With the defaults, 600 gives a minimum distance of 600 * 0.15 =
// 90 and a maximum of 600 * 15 = 9000.
float s_minFactor = 0.15f;
float s_maxFactor = 15.0f;
float s_defaultDistance = 600.0f;
float s_rolloff = 1.0f;
char s_name[48] = "Unknown Device";
char s_vendor[48] = "Unknown Vendor";
uint32_t s_devices;
bool s_described;
// CommitDeferredSettings faults since the process started; the second one marks the device as
// failed.
uint32_t s_listenerFaults;

// A SndDeviceSound is never a real object here: the handle is the buffer pointer itself, and its
// COM reference count is the sound's ownership count.
IDirectSoundBuffer8* Buffer(SndDeviceSound* sound) {
    return reinterpret_cast<IDirectSoundBuffer8*>(sound);
}

SndDeviceSound* Sound(IDirectSoundBuffer8* buffer) {
    return reinterpret_cast<SndDeviceSound*>(buffer);
}

void NoteFailure(HRESULT result) {
    if (result == DS_NO_DRIVER)
        s_failed = 1;
}

// Accepts a null interface and clears the pointer, so releasing twice does nothing the second
// time.
template <class T>
void ReleaseInterface(T** object) {
    if (*object)
        (*object)->Release();
    *object = nullptr;
}

// Interfaces go before the DirectSound object, and the library last, because the code behind each
// Release lives in the DLL. It works on a half-finished start too, since whatever was not made is
// still null.
void ForgetAll() {
    ReleaseInterface(&s_propertySet);
    ReleaseInterface(&s_probe);
    ReleaseInterface(&s_listener);
    ReleaseInterface(&s_primary);
    ReleaseInterface(&s_ds);
    if (s_library)
        FreeLibrary(s_library);
    s_library = nullptr;
}

// Mono 16-bit at 44100 Hz: 2 bytes a sample frame, 44100 * 2 = 88200 bytes a second.
WAVEFORMATEX ProbeFormat() {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 44100;
    format.nAvgBytesPerSec = 88200;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    return format;
}

// The size field tells DirectSound which version of the structure it gets, so s_descSize must be
// settled before other buffers are described. Fields not set here are zero, which leaves the 3D
// algorithm at the default.
DSBUFFERDESC Description(DWORD flags, DWORD bytes, WAVEFORMATEX* format) {
    DSBUFFERDESC desc = {};
    desc.dwSize = s_descSize;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = format;
    return desc;
}

// Finds the number of free voices by making hardware buffers until one is refused. The flags are
// 0x10000 + 0x80 + 0x20 + 0x4 in both cases, plus 0x10 (3D) or 0x40 (pan), so 3D wins if both
// arguments are true.
uint32_t CountHardwareVoices(bool check3D, bool check2D) {
    ASSERT_MSG(check3D || check2D, "check3D || check2D");
    WAVEFORMATEX format = ProbeFormat();
    DSBUFFERDESC desc = Description(check3D ? 0x100B4 : 0x100E4, 16, &format);
    IDirectSoundBuffer* buffers[MAX_PROBE_BUFFERS];
    uint32_t count = 0;
    while (count < MAX_PROBE_BUFFERS && SUCCEEDED(s_ds->CreateSoundBuffer(&desc, &buffers[count], nullptr)))
        ++count;
    // The buffers must be given back, or the count itself would use up the voices the game needs.
    for (uint32_t i = 0; i < count; ++i)
        buffers[i]->Release();
    return count;
}

// Bit 1 of the support mask means the property can be read and bit 2 that it can be written, so
// both are needed. One missing property rules out the whole level. s_propertySet must not be null.
bool HasProbes(const EaxProbe* probes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        ULONG support = 0;
        if (FAILED(s_propertySet->QuerySupport(probes[i].set, probes[i].property, &support)) || (support & 3) != 3)
            return false;
    }
    return true;
}

uint32_t DetectEax() {
    if (!s_propertySet)
        return 0;
    struct Level {
        uint32_t level;
        const EaxProbe* probes;
        size_t count;
    };
    // Highest level first, so the first match is the best one. With s_eaxMax at 3, levels 5 and 4
    // are skipped without asking the driver.
    const Level LEVELS[] = {{5, EAX5_PROBES, 6}, {4, EAX4_PROBES, 6}, {3, EAX3_PROBES, 2}, {2, EAX2_PROBES, 2}};
    for (const Level& level : LEVELS) {
        if (s_eaxMax >= level.level && HasProbes(level.probes, level.count))
            return level.level;
    }
    return 0;
}

// The report text while the driver is described; the enumeration callback appends to it.
struct DriverText {
    char* text;
    // Capacity of the whole text, with its terminator, not the room left.
    size_t chars;
    GUID defaultDevice;
    bool haveDefault;
};

// Finds the end of the text by its terminator, so the text must be a valid string before the first
// call. The room passed on shrinks with each call, which keeps long reports inside the block.
void Append(DriverText* d, const char* format, ...) {
    size_t used = std::strlen(d->text);
    va_list args;
    va_start(args, format);
    StrPrintfVA(d->text + used, d->chars - used, format, args);
    va_end(args);
}

// Taking the path as an array reference makes the compiler insist on a MAX_PATH buffer, which the
// room calculation relies on.
void AppendWide(wchar_t (&path)[MAX_PATH], const wchar_t* text) {
    size_t used = wcslen(path);
    StrCopy(path + used, text, MAX_PATH - used);
}

// Reads the version resource of the driver file under the system's drivers folder. It stops at the
// first thing it can't find, and s_name and s_vendor then keep what they held, such as the
// "Unknown" defaults.
void DescribeModule(DriverText* d, const char* description, const char* module) {
    wchar_t path[MAX_PATH];
    UINT chars = GetSystemDirectoryW(path, MAX_PATH);
    // When the buffer is too small, the call returns the size it needs instead of failing with 0,
    // so both results are refused.
    if (!chars || chars >= MAX_PATH)
        return;
    wchar_t wideModule[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, module, -1, wideModule, MAX_PATH);
    AppendWide(path, L"\\drivers\\");
    AppendWide(path, wideModule);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    // The upper limit is the size of the stack buffer below; a larger resource is not read at all.
    if (size < 1 || size > 8192)
        return;
    uint8_t info[8192];
    if (!GetFileVersionInfoW(path, 0, size, info))
        return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedBytes = 0;
    if (!VerQueryValueW(info, L"\\", reinterpret_cast<void**>(&fixed), &fixedBytes) || !fixed)
        return;
    Append(d, "Description  = %s\r\nModule       = %s\r\nVersion (MS) = 0x%08x\r\nVersion (LS) = 0x%08x\r\n",
           description, module, unsigned(fixed->dwFileVersionMS), unsigned(fixed->dwFileVersionLS));
    // Set before the company is looked up, so a driver without a matching company entry still gets
    // its name.
    StrCopyA(s_name, description, sizeof(s_name));
    WORD* translation = nullptr;
    UINT translationBytes = 0;
    if (!VerQueryValueW(info, L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &translationBytes))
        return;
    // The table holds pairs of language and code page. The loop needs both words of a pair, so an
    // odd word at the end is not read as half of one.
    for (UINT i = 0; i + 1 < translationBytes / sizeof(WORD); i += 2) {
        // 1033 is 0x0409 and 1200 is 0x04B0, which together make the "040904b0" key asked for
        // below.
        if (translation[i] != 1033 || translation[i + 1] != 1200)
            continue;
        wchar_t* company = nullptr;
        UINT companyChars = 0;
        if (!VerQueryValueW(info, L"\\StringFileInfo\\040904b0\\CompanyName", reinterpret_cast<void**>(&company),
                            &companyChars) ||
            !company)
            return;
        // Zeroed, and one byte is held back from the conversion, so the text ends in a terminator
        // even when a name fills the other 47.
        char narrow[48] = {};
        WideCharToMultiByte(CP_ACP, 0, company, -1, narrow, sizeof(narrow) - 1, nullptr, nullptr);
        Append(d, "Company      = %s\r\n", narrow);
        StrCopyA(s_vendor, narrow, sizeof(s_vendor));
        return;
    }
}

// Called once for each device. It returns TRUE even after the match, because stopping there would
// leave s_devices short.
BOOL CALLBACK EnumerateDevice(GUID* guid, LPCSTR description, LPCSTR module, void* context) {
    DriverText* d = static_cast<DriverText*>(context);
    ++s_devices;
    // The primary driver entry comes with a null GUID: it is counted but can't be compared with
    // the default device.
    if (!guid || !d->haveDefault || std::memcmp(guid, &d->defaultDevice, sizeof(GUID)) != 0)
        return TRUE;
    DescribeModule(d, description ? description : "", module ? module : "");
    return TRUE;
}

// Adds a report on the default playback device to the error dump. It needs the library loaded and
// the voice counts and EAX level already found, since it prints them.
void DescribeDriver() {
    if (s_described)
        return;
    // Set before the work, so a library without the enumeration export is not asked again at the
    // next start.
    s_described = true;
    EnumerateProc enumerate = reinterpret_cast<EnumerateProc>(reinterpret_cast<void*>(GetProcAddress(s_library, "DirectSoundEnumerateA")));
    if (!enumerate)
        return;
    StrCopyA(s_name, "Unknown Device", sizeof(s_name));
    StrCopyA(s_vendor, "Unknown Vendor", sizeof(s_vendor));
    const size_t TEXT_CHARS = 65536;
    DriverText d = {};
    d.text = static_cast<char*>(MemAlloc(TEXT_CHARS, 0, __FILE__, __LINE__));
    // Append looks for the terminator, so the fresh block has to start as an empty string.
    d.text[0] = 0;
    d.chars = TEXT_CHARS;
    DeviceIdProc deviceId = reinterpret_cast<DeviceIdProc>(reinterpret_cast<void*>(GetProcAddress(s_library, "GetDeviceID")));
    // Without GetDeviceID, or if it fails, no entry can match: the devices are still counted, but
    // none is described.
    d.haveDefault = deviceId && SUCCEEDED(deviceId(&DEFAULT_PLAYBACK, &d.defaultDevice));
    s_devices = 0;
    enumerate(EnumerateDevice, &d);
    // Written after the enumeration, when s_devices has its final value. The detected level is 0
    // to 5, which stays inside EAX_NAMES.
    Append(&d, "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = %i\r\n",
           int(s_voices3d), int(s_voices2d), EAX_NAMES[s_eaxDetected], int(s_devices));
    ErrDumpAddSection("DirectSound Device Info", d.text);
    MemFree(d.text);
}

// Carries the outcome out of InitializeGuarded, whose signature returns nothing.
bool s_initResult;

// Runs inside OsCallGuarded, so a fault in a driver ends the start and not the process. An early
// return leaves s_initResult false, and Initialize then releases whatever was made up to that
// point.
void InitializeGuarded(void*) {
    s_initResult = false;
    s_hardwareSounds = 0;
    HWND window = static_cast<HWND>(SndGetWindow());
    if (!window)
        return;
    s_library = OsLoadSystemLibrary(L"dsound.dll");
    if (!s_library)
        return;
    CreateProc create = reinterpret_cast<CreateProc>(reinterpret_cast<void*>(GetProcAddress(s_library, "DirectSoundCreate8")));
    if (!create || FAILED(create(nullptr, &s_ds, nullptr)))
        return;

    // An earlier start may have settled on the smaller structure, so each start tries the full one
    // again.
    s_descSize = sizeof(DSBUFFERDESC);
    DSCAPS caps = {};
    caps.dwSize = sizeof(caps);
    s_ds->GetCaps(&caps);
    DWORD config = 0;
    s_ds->GetSpeakerConfig(&config);
    // The low byte is the speaker layout and the higher bits hold the geometry, which has to be
    // masked off before comparing. Layouts not listed become mode 0.
    switch (config & 0xFF) {
    case 3:
        s_speakerMode = 1;
        break;
    case 5:
        s_speakerMode = 2;
        break;
    case 6:
        s_speakerMode = 3;
        break;
    case 7:
        s_speakerMode = 4;
        break;
    default:
        s_speakerMode = 0;
    }
    // Done after the layout was read, so s_speakerMode still reports what the system was set to.
    if (s_forceStereo)
        s_ds->SetSpeakerConfig(4);

    // The priority level (2) is what allows the primary buffer's format to be changed further
    // down. If it is refused, the normal level (1) still lets sounds play.
    bool priority = SUCCEEDED(s_ds->SetCooperativeLevel(window, 2));
    if (!priority)
        s_ds->SetCooperativeLevel(window, 1);

    // 0x11 is the primary buffer flag (1) with 3D control (0x10). DirectSound demands zero bytes
    // and no format for a primary buffer.
    DSBUFFERDESC desc = Description(0x11, 0, nullptr);
    HRESULT result = s_ds->CreateSoundBuffer(&desc, &s_primary, nullptr);
    if (FAILED(result)) {
        // The smaller structure is remembered only if the system accepts it, because every later
        // Description uses the same size.
        desc.dwSize = sizeof(DSBUFFERDESC1);
        if (SUCCEEDED(s_ds->CreateSoundBuffer(&desc, &s_primary, nullptr)))
            s_descSize = sizeof(DSBUFFERDESC1);
    }
    if (!s_primary) {
        // Last resort: a primary buffer without 3D control. s_listener then stays null, which
        // switches off 3D flags, positions and environments everywhere else.
        desc.dwFlags = 1;
        if (FAILED(s_ds->CreateSoundBuffer(&desc, &s_primary, nullptr)))
            return;
    } else if (SUCCEEDED(s_primary->QueryInterface(IID_IDirectSound3DListener8,
                                                   reinterpret_cast<void**>(&s_listener)))) {
        // One unit is 0.0254 metres, so positions are taken as inches. Both settings are deferred
        // and take effect with the first commit in UpdateListener.
        s_listener->SetDistanceFactor(0.0254f, DS3D_DEFERRED);
        s_listener->SetRolloffFactor(s_rolloff, DS3D_DEFERRED);
    }
    // SetFormat is refused below the priority level. The format is 16-bit stereo: 4 bytes a sample
    // frame, 44100 * 4 = 176400 bytes a second.
    if (priority) {
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = 44100;
        format.nAvgBytesPerSec = 176400;
        format.nBlockAlign = 4;
        format.wBitsPerSample = 16;
        s_primary->SetFormat(&format);
    }
    // A looping primary buffer keeps the mixer running while no sound plays, so it doesn't stop
    // and restart between sounds.
    s_primary->Play(0, 0, DSBPLAY_LOOPING);

    // Counted before the probe buffer is made, since that buffer takes a hardware voice of its own
    // and would lower the result.
    s_voices3d = CountHardwareVoices(true, false);
    s_voices2d = CountHardwareVoices(false, true);

    WAVEFORMATEX probeFormat = ProbeFormat();
    DSBUFFERDESC probe = Description(0x14, 16, &probeFormat);
    // A card without hardware 3D buffers or without property sets is no error: s_propertySet stays
    // null, DetectEax returns 0 and the start goes on.
    if (SUCCEEDED(s_ds->CreateSoundBuffer(&probe, &s_probe, nullptr)) &&
        FAILED(s_probe->QueryInterface(PROPERTY_SET, reinterpret_cast<void**>(&s_propertySet))))
        s_propertySet = nullptr;
    s_eaxDetected = DetectEax();
    DescribeDriver();
    // Levels 4 and 5 are driven with the EAX 3 records, the newest ones built here. A card
    // detected at 5 with a limit of 5 therefore runs at 3, while GetEaxLevel still reports 5.
    s_eax = s_eaxDetected < s_eaxMax ? s_eaxDetected : s_eaxMax;
    if (s_eax > 3)
        s_eax = 3;
    s_initResult = true;
}

// A function of its own because OsCallGuarded takes a plain callback. The caller has checked
// s_listener.
void CommitGuarded(void*) {
    s_listener->CommitDeferredSettings();
}

void SetEaxProperty(IKsPropertySet* set, const GUID& guid, const void* data, ULONG bytes) {
    set->Set(guid, 1, nullptr, 0, const_cast<void*>(data), bytes);
}

// The EAX records are arrays of 32-bit words that mix integers and floats. This gives a float's
// bit pattern, not its rounded value: 1.0f becomes 0x3F800000.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Holds no data of its own; its methods work on the file's shared state, so a second instance
// would drive the same device.
class CSndDevDs : public CSndDevice {
public:
    void AddRef(SndDeviceSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->AddRef();
    }

    // Returns a sound with one reference, which the caller gives back with ReleaseSound, or null
    // on failure. Without data the buffer is left as DirectSound made it, to be filled through
    // Lock and Unlock.
    SndDeviceSound* CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes,
                                const void* data) override {
        if (!s_ds)
            return nullptr;
        DWORD descFlags = FLAG_VOLUME | FLAG_GLOBAL_FOCUS;
        GUID algorithm = GUID_NULL;
        bool hardwareStream = false;
        if (flags & SND_FLAG_STREAMING) {
            descFlags |= FLAG_POSITION2 | 0x8000;
            // A stream gets a hardware voice only in full hardware mode, and then creation fails
            // if no voice is free, as there is no retry in software.
            if (SndGetHardwareMode() == SND_HW_MODE_FULL) {
                descFlags |= FLAG_HARDWARE;
                algorithm = ALG_HARDWARE;
                hardwareStream = true;
            } else {
                descFlags |= FLAG_SOFTWARE;
            }
        } else {
            // Sounds that don't stream are made in software and serve as the source for
            // DuplicateSound, which decides for each copy whether it goes to hardware.
            descFlags |= FLAG_SOFTWARE;
        }
        if (flags & SND_FLAG_PITCH)
            descFlags |= FLAG_FREQUENCY;
        // DirectSound refuses 3D and pan control on one buffer, so 3D wins. Without a listener, a
        // 3D sound that also asks for pan gets pan.
        if ((flags & SND_FLAG_3D) && s_listener) {
            descFlags |= FLAG_3D | FLAG_MUTE_AT_MAX;
            if (!hardwareStream)
                algorithm = SndGetQuality() <= 2 ? ALG_NO_VIRTUALIZATION : ALG_HARDWARE;
        } else if (flags & SND_FLAG_PAN) {
            descFlags |= FLAG_PAN;
        }
        WAVEFORMATEX wfx = {};
        // SndWaveFormat must match the start of WAVEFORMATEX field for field and must not be
        // larger; what it doesn't cover stays zero.
        std::memcpy(&wfx, format, sizeof(SndWaveFormat));
        DSBUFFERDESC desc = Description(descFlags, bytes, &wfx);
        // The smaller structure has no 3D algorithm field, so the choice made above is dropped
        // there.
        if (s_descSize == sizeof(DSBUFFERDESC))
            desc.guid3DAlgorithm = algorithm;
        IDirectSoundBuffer* buffer = nullptr;
        IDirectSoundBuffer8* buffer8 = nullptr;
        HRESULT result = s_ds->CreateSoundBuffer(&desc, &buffer, nullptr);
        if (SUCCEEDED(result)) {
            result = buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer8));
            // The queried interface holds its own reference. Dropping the first one leaves exactly
            // one, which lets the count in ReleaseSound reach zero.
            buffer->Release();
        }
        if (FAILED(result)) {
            NoteFailure(result);
            LogMsg(2, "DsDevice::CreateSound() failed %#x", unsigned(result));
            return nullptr;
        }
        if (data) {
            void* p1 = nullptr;
            void* p2 = nullptr;
            DWORD l1 = 0;
            DWORD l2 = 0;
            result = buffer8->Lock(0, bytes, &p1, &l1, &p2, &l2, 0);
            if (FAILED(result)) {
                LogMsg(2, "DsDev::CreateSound() lock failed %#x", unsigned(result));
                buffer8->Release();
                return nullptr;
            }
            std::memcpy(p1, data, l1);
            // DirectSound hands out a second part only when the locked range wraps past the end of
            // the buffer; the data then goes on where the first part stopped.
            if (p2)
                std::memcpy(p2, static_cast<const uint8_t*>(data) + l1, l2);
            result = buffer8->Unlock(p1, l1, p2, l2);
            if (FAILED(result))
                LogMsg(0, "DsDev::CreateSound() unlock failed %#x", unsigned(result));
        }
        if (hardwareStream)
            ++s_hardwareSounds;
        return Sound(buffer8);
    }

    void Close() override { ForgetAll(); }

    // Tries a hardware copy with its own data first, then a duplicate that shares the source's
    // sample memory. Either way the result has its own play position and volume and is released
    // separately.
    SndDeviceSound* DuplicateSound(SndDeviceSound* sound) override {
        ASSERT_MSG(sound, "old_dsb");
        IDirectSoundBuffer8* source = Buffer(sound);
        DSBCAPS caps = {};
        caps.dwSize = sizeof(caps);
        source->GetCaps(&caps);
        uint32_t mode = SndGetHardwareMode();
        // Hardware is ruled out in software mode, for sounds without 3D control in 3D mode, and
        // once the limit is reached: with the default of 256, the copy after the 256th hardware
        // sound is a shared duplicate.
        bool software = mode == SND_HW_MODE_SOFTWARE || (mode == SND_HW_MODE_3D && !(caps.dwFlags & FLAG_3D)) ||
                        s_hardwareSounds >= s_maxHardwareSounds;
        if (!software) {
            IDirectSoundBuffer8* copy = HardwareCopy(source, caps);
            if (copy)
                return Sound(copy);
        }
        // Full hardware mode has no software fallback, so the caller must expect null when the
        // voices run out.
        if (mode == SND_HW_MODE_FULL)
            return nullptr;
        IDirectSoundBuffer* duplicate = nullptr;
        HRESULT result = s_ds->DuplicateSoundBuffer(reinterpret_cast<IDirectSoundBuffer*>(source), &duplicate);
        if (FAILED(result)) {
            NoteFailure(result);
            return nullptr;
        }
        IDirectSoundBuffer8* duplicate8 = nullptr;
        result = duplicate->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&duplicate8));
        duplicate->Release();
        return SUCCEEDED(result) ? Sound(duplicate8) : nullptr;
    }

    int HasFailed() override { return s_failed; }
    uint32_t HardwareSoundCount() override { return s_hardwareSounds; }
    const char* GetName() override { return s_name; }
    uint32_t GetEaxLevel() override { return s_eaxDetected; }
    uint32_t GetHardware2dVoices() override { return s_voices2d; }
    uint32_t GetHardware3dVoices() override { return s_voices3d; }

    // Gives the play cursor as a byte offset in the buffer. If the call fails, the position is 0
    // and the result is false.
    int GetPosition(SndDeviceSound* sound, uint32_t* position) override {
        DWORD play = 0;
        DWORD write = 0;
        HRESULT result = Buffer(sound)->GetCurrentPosition(&play, &write);
        *position = play;
        return SUCCEEDED(result);
    }

    uint32_t GetSpeakerMode() override { return s_speakerMode; }
    const char* GetVendor() override { return s_vendor; }

    // Returns 1 when the device is ready. After a failed start the pointers are null again, so a
    // later attempt begins from nothing.
    int Initialize() override {
        if (!OsCallGuarded(InitializeGuarded, nullptr)) {
            LogMsg(2, "DirectSound initialization exception caught");
            // The interfaces may be half made: forget them without calling into them.
            s_propertySet = nullptr;
            s_probe = nullptr;
            s_listener = nullptr;
            s_primary = nullptr;
            s_ds = nullptr;
            return 0;
        }
        if (!s_initResult) {
            ForgetAll();
            return 0;
        }
        return 1;
    }

    // A lost buffer is restored and locked once more. Restoring brings back the memory but not the
    // samples, so the caller has to write the range anew. If the lock fails, both lengths are 0.
    int Lock(SndDeviceSound* sound, uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
             uint32_t* len2) override {
        DWORD l1 = 0;
        DWORD l2 = 0;
        HRESULT result = Buffer(sound)->Lock(offset, bytes, ptr1, &l1, ptr2, &l2, 0);
        if (result == DS_BUFFER_LOST) {
            Buffer(sound)->Restore();
            result = Buffer(sound)->Lock(offset, bytes, ptr1, &l1, ptr2, &l2, 0);
        }
        *len1 = l1;
        *len2 = l2;
        return SUCCEEDED(result);
    }

    // Applies the volume, pan, pitch and 3D settings before starting the buffer, so the first
    // samples are not heard with old values.
    void Play(const SndInfo* info, const SndWaveFormat* format, SndDeviceSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        IDirectSoundBuffer8* buffer = Buffer(sound);
        SetVolume(sound, info->currentDb);
        // Pan runs from -1 to 1 and DirectSound counts from -10000 to 10000: 0.5 becomes 5000, to
        // the right.
        if (info->flags & SND_FLAG_PAN)
            buffer->SetPan(LONG(info->pan * 10000.0f));
        // Pitch is a factor on the recorded rate: 1.5 on 44100 Hz gives 66150 Hz.
        if (info->flags & SND_FLAG_PITCH)
            buffer->SetFrequency(DWORD(double(format->samplesPerSec) * info->pitch));
        if (!s_failed && (info->flags & SND_FLAG_3D) && s_listener) {
            IDirectSound3DBuffer8* buffer3d = nullptr;
            if (SUCCEEDED(buffer->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void**>(&buffer3d)))) {
                // Sounds without a distance of their own use the default. The deferred values wait
                // for the next commit in UpdateListener, which takes them over together with the
                // listener's position.
                float d = (info->flags & SND_FLAG_DISTANCE) ? info->distance : s_defaultDistance;
                buffer3d->SetMinDistance(d * s_minFactor, DS3D_DEFERRED);
                buffer3d->SetMaxDistance(d * s_maxFactor, DS3D_DEFERRED);
                buffer3d->SetPosition(info->position.x, info->position.y, info->position.z, DS3D_DEFERRED);
                buffer3d->Release();
            }
        }
        HRESULT result = buffer->Play(0, 0, (info->flags & LOOP_FLAGS) ? DSBPLAY_LOOPING : 0);
        NoteFailure(result);
    }

    // A query that fails counts as not playing; a missing driver also marks the whole device as
    // failed.
    int IsPlaying(SndDeviceSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        DWORD status = 0;
        HRESULT result = Buffer(sound)->GetStatus(&status);
        if (result == DS_NO_DRIVER) {
            s_failed = 1;
            return 0;
        }
        return SUCCEEDED(result) && (status & DSBSTATUS_PLAYING);
    }

    void ReleaseSound(SndDeviceSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        DSBCAPS caps = {};
        caps.dwSize = sizeof(caps);
        // The flags must be read before Release, since the buffer may be gone after it.
        Buffer(sound)->GetCaps(&caps);
        // Only the last reference gives a hardware voice back, so references added by AddRef don't
        // lower the count early. The check for zero keeps the unsigned count from wrapping.
        if (Buffer(sound)->Release() == 0 && (caps.dwFlags & FLAG_HARDWARE) && s_hardwareSounds)
            --s_hardwareSounds;
    }

    // Read while the device starts, so a change takes effect at the next Initialize. The same
    // holds for SetForceStereo.
    void SetMaxEaxLevel(uint32_t level) override { s_eaxMax = level; }
    void SetMaxHardwareSounds(uint32_t count) override { s_maxHardwareSounds = count; }
    void SetForceStereo(int enabled) override { s_forceStereo = enabled; }

    // The rolloff reaches a running device at once, while the distance factors and the default
    // distance apply to sounds started afterwards. Before the start the values are just stored.
    void Set3dSettings(float rolloff, float minFactor, float maxFactor, float defaultDistance) override {
        s_rolloff = rolloff;
        s_minFactor = minFactor;
        s_maxFactor = maxFactor;
        s_defaultDistance = defaultDistance;
        if (s_listener)
            s_listener->SetRolloffFactor(rolloff, DS3D_IMMEDIATE);
    }

    void ClearFailure() override { s_failed = 0; }

    // Playing a running buffer again without the loop flag lets it finish its current pass and
    // stop. On a stopped buffer the same call would start it.
    void StopLooping(SndDeviceSound* sound) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->Play(0, 0, 0);
    }

    // DirectSound mixes on its own; the deferred 3D settings are committed in UpdateListener.
    void Update() override {}

    void SetFrequency(SndDeviceSound* sound, int64_t samplesPerSec) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->SetFrequency(DWORD(samplesPerSec));
    }

    // The commit also applies the sound positions deferred by Play and SetPosition, so it has to
    // come after them in a frame for sounds and listener to move together.
    void UpdateListener(const SndVector& position, const SndVector& facing) override {
        if (!s_listener)
            return;
        s_listener->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
        // The top vector is -z because DirectSound's axes are left-handed: facing +y with -z on
        // top puts +x on the right. With +z on top, left and right would be swapped.
        s_listener->SetOrientation(facing.x, facing.y, facing.z, 0.0f, 0.0f, -1.0f, DS3D_DEFERRED);
        if (OsCallGuarded(CommitGuarded, nullptr))
            return;
        LogMsg(2, "DirectSound initialization exception caught");
        // One fault is logged and tolerated; the second marks the device as failed.
        if (++s_listenerFaults >= 2) {
            s_failed = 1;
            LogMsg(2, "DsDevice::UpdateListener(): Unhandled exception in CommitDeferredSettings().");
        }
    }

    // Sends a reverb environment to the card in the layout of the EAX level in use. The first 23
    // words of the environment (92 bytes) are read, so the structure can't be smaller.
    void SetEnvironment(const SndEnvironment* environment) override {
        if (!s_listener || !s_propertySet || !s_eax)
            return;
        uint32_t w[23];
        std::memcpy(w, environment, sizeof(w));
        HRESULT result;
        if (s_eax == 2) {
            // The order is the layout of the EAX 2 record and must not change: 14 words, 56 bytes.
            // The EAX 3 record below has 28 words and places the same values elsewhere: w[3] is at
            // index 2 here and at index 26 there.
            const uint32_t record[14] = {w[0],  w[1],  w[3],  w[4], w[5], w[7], w[8], w[16], w[17], 0, FloatBits(7.5f),
                                         w[21], w[22], 32};
            result = s_propertySet->Set(EAX2_LISTENER, 1, nullptr, 0, const_cast<uint32_t*>(record), sizeof(record));
        } else {
            const uint32_t record[28] = {0,     FloatBits(7.5f), w[21], w[0],  w[1],  w[2],  w[4],
                                         w[5],  w[6],            w[7],  w[8],  w[9],  w[10], w[11],
                                         w[16], w[17],           w[18], w[19], w[20], w[12], w[13],
                                         w[14], w[15],           w[22], FloatBits(5000.0f), FloatBits(250.0f),
                                         w[3],  32};
            result = s_propertySet->Set(EAX3_LISTENER, 1, nullptr, 0, const_cast<uint32_t*>(record), sizeof(record));
        }
        // One refusal turns EAX off until the next start. Clearing s_eax stops SetOcclusion as
        // well, and the property set goes before the buffer it came from.
        if (FAILED(result)) {
            ReleaseInterface(&s_propertySet);
            ReleaseInterface(&s_probe);
            s_eax = 0;
        }
    }

    void SetPan(SndDeviceSound* sound, float pan) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->SetPan(LONG(pan * 10000.0f));
    }

    // Deferred until UpdateListener commits. A buffer made without 3D control has no 3D interface,
    // so the call leaves it alone.
    void SetPosition(SndDeviceSound* sound, const SndVector& position) override {
        ASSERT_MSG(sound, "dsb");
        if (!s_listener)
            return;
        IDirectSound3DBuffer8* buffer3d = nullptr;
        if (FAILED(Buffer(sound)->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void**>(&buffer3d))))
            return;
        buffer3d->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
        buffer3d->Release();
    }

    // Occlusion goes to the sound's own buffer, not to the listener, and only if that buffer is
    // both 3D and in hardware. Shared software duplicates are therefore skipped.
    void SetOcclusion(SndDeviceSound* sound, const SndOcclusion* occlusion) override {
        if (!s_eax)
            return;
        DSBCAPS caps = {};
        caps.dwSize = sizeof(caps);
        if (FAILED(Buffer(sound)->GetCaps(&caps)) || (caps.dwFlags & (FLAG_3D | FLAG_HARDWARE)) !=
                                                         (FLAG_3D | FLAG_HARDWARE))
            return;
        IKsPropertySet* set = nullptr;
        if (FAILED(Buffer(sound)->QueryInterface(PROPERTY_SET, reinterpret_cast<void**>(&set))))
            return;
        // The levels pick different words: w[4] goes only into the EAX 2 record, w[10] and w[11]
        // only into the EAX 3 one.
        const uint32_t* w = occlusion->words;
        if (s_eax == 2) {
            const uint32_t record[13] = {w[0], w[1], w[2], w[3], w[4], w[5], w[7], w[8], w[9], FloatBits(0.5f), 0, 0,
                                         7};
            SetEaxProperty(set, EAX2_BUFFER, record, sizeof(record));
        } else {
            const uint32_t record[18] = {w[0], w[1], w[2], w[3], w[5], w[7], w[8], w[9], FloatBits(1.5f),
                                         0,    w[10], w[11], 0, 0, 0, FloatBits(0.0f), FloatBits(1.0f), 7};
            SetEaxProperty(set, EAX3_BUFFER, record, sizeof(record));
        }
        set->Release();
    }

    // Volumes are hundredths of a decibel below full: 0 is full and -602 about half the amplitude.
    // A positive value is a caller's error, while one that is too low is raised to the minimum, so
    // -12000 becomes -10000.
    void SetVolume(SndDeviceSound* sound, int32_t db) override {
        ASSERT_MSG(sound, "dsb");
        ASSERT_MSG(db <= DSBVOLUME_MAX, "volume <= DSBVOLUME_MAX");
        if (db < DSBVOLUME_MIN)
            db = DSBVOLUME_MIN;
        Buffer(sound)->SetVolume(db);
    }

    // Needs the pointers and lengths that Lock returned for the same sound.
    void Unlock(SndDeviceSound* sound, void* ptr1, uint32_t len1, void* ptr2, uint32_t len2) override {
        ASSERT_MSG(sound, "dsb");
        Buffer(sound)->Unlock(ptr1, len1, ptr2, len2);
    }

private:
    // Makes a second buffer in hardware and copies the samples into it. It returns null without
    // leaving anything behind, for example when no voice is free, and DuplicateSound then chooses
    // the fallback.
    static IDirectSoundBuffer8* HardwareCopy(IDirectSoundBuffer8* source, const DSBCAPS& caps) {
        WAVEFORMATEX format = {};
        if (FAILED(source->GetFormat(&format, sizeof(format), nullptr)))
            return nullptr;
        // Keeps the source's controls and size and swaps only the location, as the software and
        // hardware flags can't be set together.
        DSBUFFERDESC desc = Description((caps.dwFlags & ~FLAG_SOFTWARE) | FLAG_HARDWARE, caps.dwBufferBytes, &format);
        IDirectSoundBuffer* buffer = nullptr;
        if (FAILED(s_ds->CreateSoundBuffer(&desc, &buffer, nullptr)))
            return nullptr;
        IDirectSoundBuffer8* copy = nullptr;
        HRESULT result = buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&copy));
        buffer->Release();
        if (FAILED(result))
            return nullptr;
        void* to1 = nullptr;
        void* to2 = nullptr;
        DWORD toLen1 = 0;
        DWORD toLen2 = 0;
        result = copy->Lock(0, caps.dwBufferBytes, &to1, &toLen1, &to2, &toLen2, 0);
        if (FAILED(result)) {
            LogMsg(0, "DsDev::DsLock() failed %#x", unsigned(result));
            copy->Release();
            return nullptr;
        }
        void* from1 = nullptr;
        void* from2 = nullptr;
        DWORD fromLen1 = 0;
        DWORD fromLen2 = 0;
        result = source->Lock(0, caps.dwBufferBytes, &from1, &fromLen1, &from2, &fromLen2, 0);
        if (FAILED(result)) {
            LogMsg(0, "DsDev::DsLock() failed %#x", unsigned(result));
            // The copy is already locked at this point, so it is unlocked before it is released.
            copy->Unlock(to1, toLen1, to2, toLen2);
            copy->Release();
            return nullptr;
        }
        // Both locks start at 0 and span the whole buffer, so nothing wraps and the samples lie in
        // the first part. The shorter length bounds the copy.
        std::memcpy(to1, from1, toLen1 < fromLen1 ? toLen1 : fromLen1);
        if (FAILED(result = source->Unlock(from1, fromLen1, from2, fromLen2)))
            LogMsg(0, "DsUnlock failed %#x", unsigned(result));
        if (FAILED(result = copy->Unlock(to1, toLen1, to2, toLen2)))
            LogMsg(0, "DsUnlock failed %#x", unsigned(result));
        // Counted only once the copy is complete; ReleaseSound takes it off again when the last
        // reference goes.
        ++s_hardwareSounds;
        return copy;
    }
};

CSndDevDs s_dsDevice;

}  // namespace

// Returns the same static object at each call, which the caller must not delete.
CSndDevice* SndDevGetDs() {
    return &s_dsDevice;
}

// Starts from 1, which lies above the highest volume of 0, so a query that fails can't be mistaken
// for a real volume.
int32_t SndDevDsTestGetVolume(SndDeviceSound* sound) {
    LONG volume = 1;
    Buffer(sound)->GetVolume(&volume);
    return int32_t(volume);
}
