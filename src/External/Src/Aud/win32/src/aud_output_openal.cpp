// "Aud OpenAL Output" (aud_output_win32.h): the software mix streamed as one multichannel stream
// on the first of the AL sources reserved for it, kept filled by the timer-driven feeder; the
// listener follows the system's listener, and EAX is detected through the extension mechanism.
#include <windows.h>

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_eax.h"
#include "External/Src/Aud/win32/src/aud_output_openali.h"
#include "External/Src/Aud/win32/src/aud_output_win32.h"

// Plugs OpenAL into the engine as an output: the description at the end hands the engine a table
// of callbacks, and everything else is reached through it. The device calls fill a name list that
// opening picks from. Opening creates a device, a context and a set of sources; the last ones, as
// many as the mix has channels, are kept for the mix and the rest each back a voice. While
// running, the feeder's blocks go through lock and unlock into recycled buffers on one source.
// Reverb goes out through EAX when present, and closing undoes whatever was made, even by a failed
// open.
const GUID AUD_EAX5_SOURCE = {0x5EDF82F0, 0x24A7, 0x4F38, {0x8E, 0x64, 0x2F, 0x09, 0xCA, 0x05, 0xDE, 0xE1}};
const GUID AUD_EAX5_SLOTS[4] = {{0x91F9590F, 0xC388, 0x407A, {0x84, 0xB0, 0x1B, 0xAE, 0x0E, 0xF7, 0x1A, 0xBC}},
                                {0x8F5F7ACA, 0x9608, 0x4965, {0x81, 0x37, 0x82, 0x13, 0xC7, 0xB9, 0xD9, 0xDE}},
                                {0x3C0F5252, 0x9834, 0x46F0, {0xA1, 0xD8, 0x5B, 0x95, 0xC4, 0xA0, 0x0A, 0x30}},
                                {0xE2EB0EAA, 0xE806, 0x45E7, {0x9F, 0x86, 0x06, 0xC1, 0x57, 0x1A, 0x6F, 0xA3}}};

namespace {

// The speed at a distance scale of 1; SendSettings multiplies it by the system's scale, so a scale
// of 2 sends 680.
const float SPEED_OF_SOUND = 340.0f;

const GUID EAX5_CONTEXT = {0x57E13437, 0xB932, 0x4AB2, {0xB8, 0xBD, 0x52, 0x66, 0xC1, 0xA8, 0x87, 0xEE}};
const uint32_t EAX5_CONTEXT_SPEAKER_CONFIG = 8;
const uint32_t SLOT_LOAD_EFFECT = 0x10001;
const uint32_t SLOT_EFFECT = 0x10002;
const uint32_t SLOT_EFFECT_LOADED = 0x10004;
const uint32_t SLOT_REVERB = 1;
const int32_t SILENT = -10000;

// Whether each effect slot holds the reverb effect; loaded once for the process.
bool s_eax5SlotLoaded[4];
bool s_eax4SlotLoaded[2];  // slots 2 and 3

// What the listener last got, for every output in the process.
float s_dopplerSent, s_distanceSent, s_rolloffSent;
// The voice the next channel tick refills first, for every output in the process.
int32_t s_nextRefill;

// The record is the block of sizeof(OpenALOutput) that the description asks for, so the cast holds
// for states made from that description alone.
OpenALOutput* Self(AudOutputState* state) {
    return static_cast<OpenALOutput*>(state->pluginData);
}

// Takes the pointer by reference and clears it, so a later Shutdown or FreeNames finds null
// instead of a block already released.
template <class T>
void Free(T*& block) {
    AudMemFree(block, __FILE__, __LINE__, 0);
    block = nullptr;
}

// Walks all slots rather than deviceCount of them, then resets the count, so KeepName starts
// filling again at slot 0.
void FreeNames(OpenALOutput* self) {
    for (int32_t i = 0; i < AUD_OPENAL_MAX_DEVICES; i++)
        Free(self->devices[i]);
    self->deviceCount = 0;
}

// A failed load leaves libraryLoaded false, so the next query tries again. Shutdown clears the
// flag as well, which makes the following query load the library and fill the function table anew.
AudResult LoadLibraryOnce(OpenALOutput* self) {
    if (self->libraryLoaded)
        return AudResOk;
    if (AudOpenALLoad(nullptr, &self->al) != AudResOk)
        return AudResOutputInit;
    self->libraryLoaded = true;
    return AudResOk;
}

// Keeps a copy of `name` unless it is kept already.
AudResult KeepName(OpenALOutput* self, const char* name) {
    // Two names from the library can lead to the same device once opened, so the check is on the
    // name the device gives for itself.
    for (int32_t i = 0; i < self->deviceCount; i++) {
        if (strcmp(self->devices[i], name) == 0)
            return AudResOk;
    }
    size_t bytes = strlen(name) + 1;
    char* copy = static_cast<char*>(AudMemAlloc(bytes, __FILE__, __LINE__, 0));
    if (!copy)
        return AudResNoMemory;
    memcpy(copy, name, bytes);
    // There is no bound check here: ReadDevices stops its loop once deviceCount reaches
    // AUD_OPENAL_MAX_DEVICES, and that keeps this index inside the array.
    self->devices[self->deviceCount++] = copy;
    return AudResOk;
}

// Lists the devices that open with a context and speak OpenAL 1.1 or later.
AudResult ReadDevices(AudOutputState* state) {
    OpenALOutput* self = Self(state);
    // The list is kept until Shutdown clears this flag. It is set only after a full pass, so a
    // pass that failed is repeated from an empty list on the next call.
    if (state->output->driverListRead)
        return AudResOk;
    AudResult result = LoadLibraryOnce(self);
    if (result != AudResOk)
        return result;
    FreeNames(self);
    const AudOpenALApi& al = self->al;
    // With a null device this returns all the names in one block, each ended by a zero and the
    // whole by an empty name. The loop steps over one name and its zero at a time and stops at the
    // empty one.
    const char* names = al.alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    for (const char* name = names; name && *name && self->deviceCount < AUD_OPENAL_MAX_DEVICES;
         name += strlen(name) + 1) {
        ALCdevice* device = al.alcOpenDevice(name);
        if (!device)
            continue;
        ALCcontext* context = al.alcCreateContext(device, nullptr);
        if (!context) {
            al.alcCloseDevice(device);
            continue;
        }
        // Reading the error also clears it, so the check after the context is made current sees
        // only that call's outcome.
        al.alcGetError(device);
        al.alcMakeContextCurrent(context);
        if (al.alcGetError(device) == AL_NO_ERROR) {
            int32_t major = 0, minor = 0;
            al.alcGetIntegerv(device, ALC_MAJOR_VERSION, 1, &major);
            al.alcGetIntegerv(device, ALC_MINOR_VERSION, 1, &minor);
            // The device is asked for its own name only when the version passes; otherwise the
            // pointer stays null and the device is left off the list.
            const char* own = major > 0 && minor > 0 ? al.alcGetString(device, ALC_DEVICE_SPECIFIER) : nullptr;
            if (own)
                result = KeepName(self, own);
            // The context has to stop being current before it is destroyed, and it has to be
            // destroyed before its device can close.
            al.alcMakeContextCurrent(nullptr);
        }
        al.alcDestroyContext(context);
        al.alcCloseDevice(device);
        // Tested after the context and device are released, so running out of memory in KeepName
        // leaves no device open.
        if (result != AudResOk)
            return result;
    }
    state->output->driverListRead = true;
    return AudResOk;
}

// The EAX 5 speaker configuration as a speaker mode; false when EAX cannot tell.
bool Eax5SpeakerMode(OpenALOutput* self, uint32_t* speakerMode) {
    int32_t stereo[2] = {6, 2};
    int32_t config = 0;
    if (self->eaxSet(&EAX5_CONTEXT, EAX5_CONTEXT_SPEAKER_CONFIG, 0, stereo, sizeof(stereo)) != AL_NO_ERROR ||
        self->eaxGet(&EAX5_CONTEXT, 7, 0, &config, sizeof(config)) != AL_NO_ERROR)
        return false;
    // Indexed by the configuration EAX reports: 2 gives mode 3 and 5 gives mode 6. A value outside
    // 0 to 5 leaves the caller's mode as it was, and the function still returns true.
    static const uint32_t MODES[6] = {2, 2, 3, 5, 0, 6};
    if (config >= 0 && config < 6)
        *speakerMode = MODES[config];
    return true;
}

// The EAX level of the current context and its source count; binds the EAX entry points.
void DetectEax(OpenALOutput* self, int32_t* sources) {
    const AudOpenALApi& al = self->al;
    struct Level {
        const char* extension;
        AudOpenALEax eax;
        int32_t sources;
    } levels[] = {{"EAX5.0", AUD_OPENAL_EAX_5, 128},
                  {"EAX4.0", AUD_OPENAL_EAX_4, 60},
                  {"EAX3.0", AUD_OPENAL_EAX_3, 60},
                  {"EAX2.0", AUD_OPENAL_EAX_2, 30}};
    self->eax = AUD_OPENAL_EAX_NONE;
    *sources = 8;
    // The table runs from the highest level down and the first match wins, so a device that
    // answers to both EAX 5 and EAX 2 is treated as EAX 5 with 128 sources. With no match the
    // count stays 8.
    for (const Level& level : levels) {
        if (al.alIsExtensionPresent(level.extension)) {
            self->eax = level.eax;
            *sources = level.sources;
            break;
        }
    }
    self->eaxGet = reinterpret_cast<AudEaxGetProc>(al.alGetProcAddress("EAXGet"));
    self->eaxSet = reinterpret_cast<AudEaxSetProc>(al.alGetProcAddress("EAXSet"));
    // An extension without both entry points is unusable, so the level falls back to none.
    // ApplyReverb then returns before it would call through a null pointer; the source count
    // already chosen is kept.
    if (!self->eaxGet || !self->eaxSet)
        self->eax = AUD_OPENAL_EAX_NONE;
    // These pointers stay null without the extension, and MakeSources tests the setter before it
    // calls it.
    if (al.alIsExtensionPresent("EAX-RAM")) {
        self->eaxGetBufferMode = al.alGetProcAddress("EAXGetBufferMode");
        self->eaxSetBufferMode = al.alGetProcAddress("EAXSetBufferMode");
    }
    if (self->eax == AUD_OPENAL_EAX_5) {
        int32_t stereo[2] = {6, 2};
        self->eaxSet(&EAX5_CONTEXT, EAX5_CONTEXT_SPEAKER_CONFIG, 0, stereo, sizeof(stereo));
    }
}

// --- Devices ---

AudResult DriverCount(AudOutputState* state, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    AudResult result = ReadDevices(state);
    *count = result == AudResOk ? Self(state)->deviceCount : 0;
    return result;
}

AudResult DriverName(AudOutputState* state, int32_t index, char* name, int32_t nameChars) {
    AudResult result = ReadDevices(state);
    if (result != AudResOk)
        return result;
    OpenALOutput* self = Self(state);
    if (index < 0 || index >= self->deviceCount)
        return AudResInvalidParam;
    // A null name or a size of 0 only checks the index. Otherwise at most nameChars - 1 characters
    // are copied and the last place is set to zero, because strncpy adds no end to a name that
    // fills the space: a size of 5 turns "DirectSound" into "Dire".
    if (name && nameChars > 0) {
        strncpy(name, self->devices[index], size_t(nameChars) - 1);
        name[nameChars - 1] = 0;
    }
    return AudResOk;
}

// Opens the device for a moment with a context of its own, reads what the extensions say and
// closes it again. Each out pointer may be null, and none but speakerMode is written before the
// device has been released.
AudResult DriverCapsHardware(AudOutputState* state, int32_t index, uint32_t* caps, int32_t* minRate, int32_t* maxRate,
                             uint32_t* speakerMode, int32_t* count2D, int32_t* count3D, int32_t* total) {
    AudResult result = ReadDevices(state);
    if (result != AudResOk)
        return result;
    OpenALOutput* self = Self(state);
    if (index < 0 || index >= self->deviceCount)
        return AudResInvalidParam;
    const char* name = self->devices[index];
    // The three names listed here get bit 0x2 and any other device gets bit 0x1; bit 0x10 is then
    // added for all of them.
    uint32_t bits =
        strcmp(name, "Generic Software") == 0 || strcmp(name, "DirectSound") == 0 || strcmp(name, "MMSYSTEM") == 0
            ? 0x2u
            : 0x1u;
    bits |= 0x10;
    const AudOpenALApi& al = self->al;
    ALCdevice* device = al.alcOpenDevice(name);
    ALCcontext* context = device ? al.alcCreateContext(device, nullptr) : nullptr;
    // Any of the three steps may have failed, so only what was made is released, the context
    // before its device.
    if (!context || !al.alcMakeContextCurrent(context)) {
        if (context)
            al.alcDestroyContext(context);
        if (device)
            al.alcCloseDevice(device);
        return AudResOutputInit;
    }
    struct Level {
        const char* extension;
        uint32_t caps;
        int32_t sources;
    } levels[] = {{"EAX5.0", 0x800, 128}, {"EAX4.0", 0x400, 64}, {"EAX3.0", 0x200, 64}, {"EAX2.0", 0x100, 32}};
    int32_t sources = 8;
    for (const Level& level : levels) {
        if (al.alIsExtensionPresent(level.extension)) {
            bits |= level.caps;
            sources = level.sources;
            break;
        }
    }
    // Only an EAX 5 device is asked for its speaker mode; below that level the caller's value is
    // left untouched. The entry points are fetched here because DetectEax runs only when the
    // output is opened.
    if ((bits & 0x800) && speakerMode) {
        self->eaxGet = reinterpret_cast<AudEaxGetProc>(al.alGetProcAddress("EAXGet"));
        self->eaxSet = reinterpret_cast<AudEaxSetProc>(al.alGetProcAddress("EAXSet"));
        if (!self->eaxGet || !self->eaxSet || !Eax5SpeakerMode(self, speakerMode))
            *speakerMode = 2;
    }
    al.alcMakeContextCurrent(nullptr);
    al.alcDestroyContext(context);
    al.alcCloseDevice(device);
    if (caps)
        *caps = bits;
    if (minRate)
        *minRate = AUD_OPENAL_RATE;
    if (maxRate)
        *maxRate = AUD_OPENAL_RATE;
    if (count2D)
        *count2D = sources;
    if (count3D)
        *count3D = sources;
    // The total equals each count instead of their sum, because 2D and 3D channels share one set
    // of sources.
    if (total)
        *total = sources;
    return AudResOk;
}

// --- Output ---

AudResult Shutdown(AudOutputState* state);

// The AL format of a mix of `channels`; 0 for a count OpenAL has none for.
int32_t MixFormat(const AudOpenALApi& al, int32_t channels) {
    switch (channels) {
    case 1:
        return al.alGetEnumValue("AL_FORMAT_MONO16");
    case 2:
        return al.alGetEnumValue("AL_FORMAT_STEREO16");
    case 4:
        return al.alGetEnumValue("AL_FORMAT_QUAD16");
    case 6:
        return al.alGetEnumValue("AL_FORMAT_51CHN16");
    case 7:
        return al.alGetEnumValue("AL_FORMAT_61CHN16");
    case 8:
        return al.alGetEnumValue("AL_FORMAT_71CHN16");
    default:
        return 0;
    }
}

// Creates sources up to the maximum, each with its N buffers; false when memory ran out.
bool MakeSources(OpenALOutput* self) {
    const AudOpenALApi& al = self->al;
    int32_t storageMode = self->eaxSetBufferMode ? al.alGetEnumValue("AL_STORAGE_ACCESSIBLE") : 0;
    typedef char (*SetBufferModeProc)(int32_t, const uint32_t*, int32_t);
    for (self->sourceCount = 0; self->sourceCount < self->maxSources; self->sourceCount++) {
        AudOpenALSource& source = self->sources[self->sourceCount];
        al.alGetError();
        al.alGenSources(1, &source.name);
        if (al.alGetError() != AL_NO_ERROR)
            break;
        source.buffers =
            static_cast<uint32_t*>(AudMemCalloc(sizeof(uint32_t) * size_t(self->blockCount), __FILE__, __LINE__, 0));
        if (!source.buffers) {
            // This source exists although its buffer list does not, so it is counted before
            // leaving; otherwise Shutdown would not delete it.
            self->sourceCount++;
            return false;
        }
        for (int32_t b = 0; b < self->blockCount; b++) {
            al.alGenBuffers(1, &source.buffers[b]);
            if (self->eaxSetBufferMode)
                reinterpret_cast<SetBufferModeProc>(self->eaxSetBufferMode)(1, &source.buffers[b], storageMode);
            // Gives the buffer one block of mono silence from the still zeroed mix memory. The mix
            // holds at least one channel of 16-bit samples per block, so 2 * blockLength bytes are
            // there to read.
            al.alBufferData(source.buffers[b], AL_FORMAT_MONO16, self->mix, int32_t(2 * self->blockLength),
                            AUD_OPENAL_RATE);
            if (al.alGetError() != AL_NO_ERROR)
                break;
        }
    }
    return true;
}

// One pool of `count` voices of the output's EAX kind for 2D and 3D channels alike.
AudResult MakeVoices(AudOutputState* state, int32_t count) {
    OpenALOutput* self = Self(state);
    AudOutput* output = state->output;
    AudResult result = AudChannelPoolCreate(output, 0, count, &output->pool2D);
    if (result != AudResOk)
        return AudResNoMemory;
    // Both names refer to the same pool, so it must be released once; Shutdown releases pool2D and
    // then clears both.
    output->pool3D = output->pool2D;
    if (count == 0)
        return AudResOk;
    self->voices = AudMemNewArray<AudVoiceOpenAL>(size_t(count), __FILE__, __LINE__);
    if (!self->voices)
        return AudResNoMemory;
    self->voiceCount = count;
    for (int32_t i = 0; i < count; i++) {
        // Each voice learns the EAX level that DetectEax found, so this has to run after
        // detection.
        self->voices[i].eax = self->eax;
        result = AudChannelPoolSetVoice(output->pool2D, i, &self->voices[i], nullptr);
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

// Makes everything in order of dependence and returns at the first failure without cleaning up:
// Open calls Shutdown for that. The caller's rate and format are overwritten, since the mix runs
// at AUD_OPENAL_RATE in 16-bit samples whatever was asked for.
AudResult OpenDevice(AudOutputState* state, int32_t driver, int32_t* rate, int32_t channels, uint32_t* format,
                     uint32_t blockLength, int32_t blockCount) {
    OpenALOutput* self = Self(state);
    AudResult result = ReadDevices(state);
    if (result != AudResOk)
        return result;
    if (self->deviceCount == 0)
        return AudResOutputInit;
    if (driver < 0 || driver >= self->deviceCount || channels <= 0 || !blockLength || blockCount <= 0)
        return AudResInvalidParam;
    *rate = AUD_OPENAL_RATE;
    *format = AUD_FORMAT_PCM16;
    self->channels = channels;
    self->blockLength = blockLength;
    self->blockCount = blockCount;
    // Two bytes per sample and channel: stereo blocks of 1024 samples take 2 * 2 * 1024 = 4096
    // bytes.
    self->blockBytes = 2 * uint32_t(channels) * blockLength;
    const AudOpenALApi& al = self->al;
    self->device = al.alcOpenDevice(self->devices[driver]);
    if (!self->device)
        return AudResOutputInit;
    self->context = al.alcCreateContext(self->device, nullptr);
    if (!self->context || !al.alcMakeContextCurrent(self->context) || al.alcGetError(self->device) != AL_NO_ERROR)
        return AudResOutputInit;
    // Clears any earlier error, so the check below reports on the speed of sound call alone.
    al.alGetError();
    al.alSpeedOfSound(SPEED_OF_SOUND);
    if (al.alGetError() != AL_NO_ERROR)
        return AudResOutputInit;
    int32_t sources = 0;
    DetectEax(self, &sources);
    al.alGetError();
    AudSystem* system = state->output->system;
    // The smaller of the system's 3D voice limit and the device's source count. One source per mix
    // channel is set aside from it, so a limit below the channel count cannot open.
    self->maxSources = system->hardwareMax3D < sources ? system->hardwareMax3D : sources;
    if (self->maxSources < channels)
        return AudResOutputInit;
    self->mix =
        static_cast<uint8_t*>(AudMemCalloc(size_t(self->blockBytes) * size_t(blockCount), __FILE__, __LINE__, 0));
    self->sources = static_cast<AudOpenALSource*>(
        AudMemCalloc(sizeof(AudOpenALSource) * size_t(self->maxSources), __FILE__, __LINE__, 0));
    if (!self->mix || !self->sources || !MakeSources(self))
        return AudResNoMemory;
    if (self->sourceCount < channels)
        return AudResOutputInit;
    // The mix takes the last sources and the voices take those before. With 60 sources and a
    // stereo mix, sources 0 to 57 go to voices and 58 and 59 are kept, with the stream playing on
    // 58.
    self->firstMixSource = self->sourceCount - channels;
    result = MakeVoices(state, self->sourceCount - channels);
    if (result != AudResOk)
        return result;
    self->mixFormat = MixFormat(al, channels);
    if (!self->mixFormat)
        return AudResOutputDriver;
    self->opened = true;
    return AudResOk;
}

AudResult Open(AudOutputState* state, int32_t driver, uint32_t, int32_t* rate, int32_t channels, uint32_t* format,
               uint32_t blockLength, int32_t blockCount, void*) {
    if (!rate || !format)
        return AudResInvalidParam;
    OpenALOutput* self = Self(state);
    // Reset before anything is created, because Shutdown after an early failure deletes
    // sourceCount sources. mixMuted is cleared too, since new sources have not had their sends
    // silenced.
    self->opened = false;
    self->mixMuted = false;
    self->sourceCount = 0;
    self->writePosition = 0;
    AudResult result = OpenDevice(state, driver, rate, channels, format, blockLength, blockCount);
    // The system closes only outputs that opened: a failed open lets go of what it made itself.
    if (result != AudResOk)
        Shutdown(state);
    return result;
}

// Valid only once OpenDevice has set firstMixSource and made the sources; the stream's callbacks
// check opened or the mix memory first.
AudOpenALSource& MixSource(OpenALOutput* self) {
    return self->sources[self->firstMixSource];
}

AudResult Begin(AudOutputState* state) {
    OpenALOutput* self = Self(state);
    if (!self->opened)
        return AudResInvalidParam;
    const AudOpenALApi& al = self->al;
    self->writePosition = 0;
    // All reserved sources are marked in use, although only the first one carries the stream.
    for (int32_t i = self->firstMixSource; i < self->sourceCount; i++)
        self->sources[i].inUse = true;
    AudOpenALSource& mix = MixSource(self);
    // Fills the queue with every block of the ring before play is called, since a source with an
    // empty queue stops at once. Buffer b starts out with block b, which matches a write position
    // of 0.
    for (int32_t b = 0; b < self->blockCount; b++) {
        al.alBufferData(mix.buffers[b], self->mixFormat, self->mix + size_t(b) * self->blockBytes,
                        int32_t(self->blockBytes), AUD_OPENAL_RATE);
        al.alSourceQueueBuffers(mix.name, 1, &mix.buffers[b]);
    }
    self->feed.nextBlock = 0;
    AudResult result = AudOutputTimerFeedStart(state->output);
    if (result != AudResOk)
        return result;
    al.alSourcef(mix.name, AL_GAIN, 1.0f);
    al.alSourcef(mix.name, AL_PITCH, 1.0f);
    al.alSourcei(mix.name, AL_LOOPING, 0);
    al.alSourcePlay(mix.name);
    return AudResOk;
}

AudResult End(AudOutputState* state) {
    OpenALOutput* self = Self(state);
    if (!self->opened)
        return AudResOk;
    // The feeder stops first, so that no block is queued while the source is being emptied.
    AudOutputTimerFeedStop(state->output);
    AudOpenALSource& mix = MixSource(self);
    self->al.alSourceStop(mix.name);
    // Setting buffer 0 detaches the whole queue at once, which OpenAL allows only on a stopped
    // source, hence the stop just before.
    self->al.alSourcei(mix.name, AL_BUFFER, 0);
    for (int32_t i = self->firstMixSource; i < self->sourceCount; i++)
        self->sources[i].inUse = false;
    return AudResOk;
}

// Gives the position in samples within the ring, moving in whole blocks. writePosition marks the
// oldest queued block, so the blocks already played are added to it: with 4 blocks of 1024, a
// write position of 3072 and 2 blocks played, (2048 + 3072) % 4096 gives 1024.
AudResult PlayCursor(AudOutputState* state, uint32_t* samples) {
    if (!samples)
        return AudResInvalidParam;
    OpenALOutput* self = Self(state);
    if (!self->opened)
        return AudResInvalidParam;
    AudOpenALSource& mix = MixSource(self);
    int32_t processed = 0;
    self->al.alGetSourcei(mix.name, AL_BUFFERS_PROCESSED, &processed);
    // A count outside the queue's size cannot be turned into a position, so it is taken as nothing
    // played.
    if (processed < 0 || processed > self->blockCount)
        processed = 0;
    if (processed == self->blockCount) {
        // Every queued block has played: the stream ran dry and starts again from what comes next.
        self->al.alSourcePlay(mix.name);
        processed = 0;
    }
    uint32_t ring = self->blockLength * uint32_t(self->blockCount);
    *samples = (self->blockLength * uint32_t(processed) + self->writePosition) % ring;
    return AudResOk;
}

// The ring is ordinary memory and a region may not wrap, so the second part is always empty.
// Nothing reaches OpenAL until UnlockRegion passes the blocks on.
AudResult LockRegion(AudOutputState* state, uint32_t offset, uint32_t length, void** first, void** second,
                     uint32_t* firstLength, uint32_t* secondLength) {
    OpenALOutput* self = Self(state);
    *second = nullptr;
    *secondLength = 0;
    uint32_t ring = self->blockBytes * uint32_t(self->blockCount);
    // Comparing length with ring - offset avoids the overflow that offset + length could have. The
    // offset is tested first, which keeps the subtraction from going below zero.
    if (!self->mix || offset >= ring || length > ring - offset) {
        *first = nullptr;
        *firstLength = 0;
        return AudResInvalidParam;
    }
    *first = self->mix + offset;
    *firstLength = length;
    return AudResOk;
}

// Hands whole blocks to OpenAL, each in the buffer of the oldest block that has finished playing.
// Bytes beyond the last whole block are ignored, so callers should lock in multiples of
// blockBytes.
AudResult UnlockRegion(AudOutputState* state, void* first, void*, uint32_t firstLength, uint32_t) {
    OpenALOutput* self = Self(state);
    if (!self->mix)
        return AudResInvalidParam;
    const AudOpenALApi& al = self->al;
    AudOpenALSource& mix = MixSource(self);
    const uint8_t* block = static_cast<const uint8_t*>(first);
    uint32_t ring = self->blockLength * uint32_t(self->blockCount);
    for (uint32_t left = firstLength; left >= self->blockBytes; left -= self->blockBytes) {
        uint32_t buffer = 0;
        // OpenAL gives back only buffers that have been played and refuses to refill one still
        // queued, so the order is take out, fill, queue again. When none is ready, buffer stays 0.
        al.alSourceUnqueueBuffers(mix.name, 1, &buffer);
        if (!buffer)
            break;  // nothing has played since the stream was restarted
        al.alBufferData(buffer, self->mixFormat, block, int32_t(self->blockBytes), AUD_OPENAL_RATE);
        al.alSourceQueueBuffers(mix.name, 1, &buffer);
        block += self->blockBytes;
        // Advances once for each block really queued, which keeps PlayCursor in step with the
        // queue even when the loop stops early.
        self->writePosition = (self->writePosition + self->blockLength) % ring;
    }
    int32_t playing = 0;
    al.alGetSourcei(mix.name, AL_SOURCE_STATE, &playing);
    // A source that ran out of blocks stops by itself and does not resume when more are queued.
    if (playing != AL_PLAYING)
        al.alSourcePlay(mix.name);
    return AudResOk;
}

// The listener's place for OpenAL: z negated for a system in left-handed coordinates.
void SendListener(OpenALOutput* self, AudSystem* system) {
    AudVector position = {0, 0, 0}, velocity = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    // With no listener or several, OpenAL's single listener stays at the origin with the default
    // directions set above.
    if (system->listenerCount == 1)
        IAudSystemGetListener(system, 0, &position, &velocity, &forward, &up);
    // OpenAL is right-handed. The default forward of (0, 0, 1) becomes (0, 0, -1), which is also
    // OpenAL's own default view direction.
    if (!(system->flags & AUD_INIT_3D_RIGHT_HANDED)) {
        position.z = -position.z;
        velocity.z = -velocity.z;
        forward.z = -forward.z;
        up.z = -up.z;
    }
    float orientation[6] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
    // Passing the address of x relies on AudVector keeping x, y and z next to each other as
    // floats.
    self->al.alListenerfv(AL_POSITION, &position.x);
    self->al.alListenerfv(AL_VELOCITY, &velocity.x);
    self->al.alListenerfv(AL_ORIENTATION, orientation);
}

void SendSettings(OpenALOutput* self, AudSystem* system, float doppler, float distance, float rolloff) {
    SendListener(self, system);
    // Covers every source, including those kept for the mix, because OpenAL holds the rolloff per
    // source and not per context.
    for (int32_t i = 0; i < self->sourceCount; i++)
        self->al.alSourcef(self->sources[i].name, AL_ROLLOFF_FACTOR, rolloff);
    self->al.alDopplerFactor(doppler);
    self->al.alSpeedOfSound(distance * SPEED_OF_SOUND);
    // Remembers what was sent, so that Tick can skip these calls while neither the settings nor
    // the listener change.
    s_dopplerSent = doppler;
    s_distanceSent = distance;
    s_rolloffSent = rolloff;
}

// OpenAL places a source for one listener only, by its own rolloff: other voices need the engine's.
AudResult RefreshVoices(AudOutputState* state) {
    // The 3D channels are covered too, since both kinds share this pool. A null pool ends the loop
    // at once, while an empty slot in a pool counts as an internal error.
    AudChannelPool* pool = state->output->pool2D;
    AudSystem* system = state->output->system;
    for (int32_t i = 0; pool && i < pool->count; i++) {
        AudVoice* voice = pool->voices[i];
        if (!voice)
            return AudResInternal;
        if (system->listenerCount > 1 || (voice->mode & AUD_MODE_3D_CUSTOM_ROLLOFF))
            voice->Set3DAttributes();
    }
    return AudResOk;
}

AudResult Tick(AudOutputState* state) {
    OpenALOutput* self = Self(state);
    if (!self->opened)
        return AudResOk;
    AudSystem* system = state->output->system;
    float doppler = 1.0f, distance = 1.0f, rolloff = 1.0f;
    IAudSystemGet3DSettings(system, &doppler, &distance, &rolloff);
    const AudListener& listener = system->listeners[0];
    bool changed = listener.moved || listener.turned;
    // The remembered values start at 0, so default settings of 1 already differ on the first
    // update and get sent.
    if (doppler != s_dopplerSent || distance != s_distanceSent || rolloff != s_rolloffSent || changed)
        SendSettings(self, system, doppler, distance, rolloff);
    // Comes after SendSettings, which may just have written the common rolloff to every source,
    // including those of voices with a custom one.
    return RefreshVoices(state);
}

// The loop rounds up for an odd count: 5 voices refill 0, 1 and 2 in one step, then 3, 4 and 0 in
// the next. With no voices it never runs, so the remainder by count is not reached.
AudResult ChannelTick(AudOutputState* state) {
    OpenALOutput* self = Self(state);
    int32_t count = self->voiceCount;
    // Half of the voices each mix step, taking turns: every voice is refilled every second step.
    for (int32_t i = 0; i < count; i += 2) {
        self->voices[s_nextRefill].Refill();
        s_nextRefill = (s_nextRefill + 1) % count;
    }
    return AudResOk;
}

// The mix carries no reverb send: every reserved mix source's send is silenced once.
AudResult MuteMixSends(OpenALOutput* self) {
    int32_t silent = SILENT;
    for (int32_t i = self->firstMixSource; i < self->sourceCount; i++) {
        uint32_t source = self->sources[i].name;
        int32_t error =
            self->eax == AUD_OPENAL_EAX_5   ? self->eaxSet(&AUD_EAX5_SOURCE, 7, source, &silent, sizeof(silent))
            : self->eax == AUD_OPENAL_EAX_4 ? self->eaxSet(&AUD_EAX4_SOURCE, 7, source, &silent, sizeof(silent))
            : self->eax == AUD_OPENAL_EAX_3 ? self->eaxSet(&AUD_EAX3_BUFFER, 7, source, &silent, sizeof(silent))
                                            : self->eaxSet(&AUD_EAX2_BUFFER, 4, source, &silent, sizeof(silent));
        if (error != AL_NO_ERROR)
            return AudResInternal;
    }
    // Set only after every source accepted the value, so a failure partway makes the next
    // ApplyReverb start over.
    self->mixMuted = true;
    return AudResOk;
}

// Puts the reverb effect into `slot` unless it is there; AudResReverbInstance when it cannot.
AudResult LoadReverbSlot(OpenALOutput* self, const GUID& slot) {
    int32_t loaded = 0;
    if (self->eaxGet(&slot, SLOT_EFFECT_LOADED, 0, &loaded, sizeof(loaded)) != AL_NO_ERROR)
        return AudResReverbInstance;
    if (loaded == 0) {
        int32_t error = 0;
        if (self->eax == AUD_OPENAL_EAX_5) {
            struct {
                GUID effect;
                int32_t volume, lock, flags, occlusion;
                float occlusionLFRatio;
            } load = {AUD_EAX_REVERB_EFFECT, 0, 1, 3, 0, 0.25f};
            // The block goes to the driver as raw bytes, so its size must match exactly: 16 for
            // the identifier and 4 for each of the five fields.
            static_assert(sizeof(load) == 36, "EAX 5 slot block");
            error = self->eaxSet(&slot, SLOT_LOAD_EFFECT, 0, &load, sizeof(load));
        } else {
            struct {
                GUID effect;
                int32_t volume, lock, flags;
            } load = {AUD_EAX_REVERB_EFFECT, 0, 1, 1};
            // The EAX 4 block lacks the two occlusion fields, which leaves 16 + 3 * 4 = 28 bytes.
            static_assert(sizeof(load) == 28, "EAX 4 slot block");
            error = self->eaxSet(&slot, SLOT_LOAD_EFFECT, 0, &load, sizeof(load));
        }
        return error == AL_NO_ERROR ? AudResOk : AudResReverbInstance;
    }
    GUID effect;
    if (self->eaxGet(&slot, SLOT_EFFECT, 0, &effect, sizeof(effect)) != AL_NO_ERROR ||
        !IsEqualGUID(effect, AUD_EAX_REVERB_EFFECT))
        return AudResReverbInstance;
    return AudResOk;
}

AudResult ApplyReverb(AudOutputState* state, const void* record) {
    OpenALOutput* self = Self(state);
    if (!record)
        return AudResInvalidParam;
    // Without EAX or an open device there is nothing to send to, and this counts as success, so
    // setting a reverb does not fail on plain hardware.
    if (self->eax == AUD_OPENAL_EAX_NONE || !self->opened)
        return AudResOk;
    const AudReverbProperties& p = *static_cast<const AudReverbProperties*>(record);
    if (!self->mixMuted) {
        AudResult result = MuteMixSends(self);
        if (result != AudResOk)
            return result;
    }
    // EAX 3 and EAX 2 keep one reverb on the listener, so the record's instance number has no
    // effect here.
    if (self->eax == AUD_OPENAL_EAX_3) {
        AudEax3Listener l = AudEax3ListenerOf(p);
        return self->eaxSet(&AUD_EAX3_LISTENER, 1, 0, &l, sizeof(l)) == AL_NO_ERROR ? AudResOk : AudResInvalidParam;
    }
    if (self->eax == AUD_OPENAL_EAX_2) {
        AudEax2Listener l = AudEax2ListenerOf(p);
        return self->eaxSet(&AUD_EAX2_LISTENER, 1, 0, &l, sizeof(l)) == AL_NO_ERROR ? AudResOk : AudResInvalidParam;
    }
    const GUID* slot = &AUD_EAX4_SLOT0;
    bool* loaded = nullptr;
    if (self->eax == AUD_OPENAL_EAX_5) {
        // Instances 1 to 3 use the slot of the same number and any other value falls back to slot
        // 0.
        int32_t index = p.instance >= 1 && p.instance <= 3 ? p.instance : 0;
        slot = &AUD_EAX5_SLOTS[index];
        loaded = &s_eax5SlotLoaded[index];
    } else if (p.instance == 1 || p.instance == 2) {
        slot = p.instance == 1 ? &AUD_EAX4_SLOT2 : &AUD_EAX4_SLOT3;
        loaded = &s_eax4SlotLoaded[p.instance - 1];
    }
    if (loaded && !*loaded) {
        AudResult result = LoadReverbSlot(self, *slot);
        if (result != AudResOk)
            return result;
        *loaded = true;
    }
    // The EAX 4 and 5 slots take the same reverb record as the EAX 3 listener, so one conversion
    // serves all three levels.
    AudEax3Listener l = AudEax3ListenerOf(p);
    return self->eaxSet(slot, SLOT_REVERB, 0, &l, sizeof(l)) == AL_NO_ERROR ? AudResOk : AudResInvalidParam;
}

// The voices render their sounds themselves: a hardware sample is a software sample in memory.
AudResult NewHardwareSample(AudOutputState* state, uint32_t mode, const AudWaveFormat* format, AudSound** sample) {
    if (!sample)
        return AudResInvalidParam;
    bool made = !*sample;
    if (made) {
        *sample = AudMemNew<AudOpenALSample>(__FILE__, __LINE__);
        if (!*sample)
            return AudResNoMemory;
    }
    AudResult result = IAudSoftwareSampleCreate(state->output->system, mode, format, sample);
    if (result != AudResOk && made) {
        // A sample refused before it joined the system holds nothing but itself.
        AudSound* refused = *sample;
        if (refused->system)
            refused->Release(true);
        else
            refused->AudSound::Release(true);
        *sample = nullptr;
    }
    return result;
}

// Gives out the OpenAL device, not the context.
AudResult NativeObject(AudOutputState* state, void** handle) {
    return AudOutputAnswerHandle(Self(state)->device, handle);
}

// The answer is 16 for any mode and format.
AudResult SampleChannelLimit(AudOutputState*, uint32_t, uint32_t, int32_t* channels) {
    if (channels)
        *channels = 16;
    return AudResOk;
}

// Has to work on an output that is open, half open or already closed, so each part is tested or
// may be empty. The order matters: the feeder and the voices go before the sources, and the
// library is unloaded last because every OpenAL call goes through its function table.
AudResult Shutdown(AudOutputState* state) {
    OpenALOutput* self = Self(state);
    if (self->feed.running || self->feed.lock)
        AudOutputTimerFeedStop(state->output);
    AudOutput* output = state->output;
    if (output->pool2D)
        AudChannelPoolRelease(output->pool2D);
    output->pool2D = output->pool3D = nullptr;
    AudMemDeleteArray(self->voices, size_t(self->voiceCount), __FILE__, __LINE__);
    self->voices = nullptr;
    self->voiceCount = 0;
    // The position is shared by the whole process, so it restarts at 0: an index left from a
    // larger pool could lie outside the next one.
    s_nextRefill = 0;
    // Without a loaded library the function table is empty, so no OpenAL call may be made; nor can
    // sources, a context or a device exist then.
    if (self->libraryLoaded) {
        const AudOpenALApi& al = self->al;
        for (int32_t i = 0; i < self->sourceCount; i++) {
            AudOpenALSource& source = self->sources[i];
            // The source goes before its buffers, since OpenAL will not delete a buffer that a
            // source still holds.
            al.alDeleteSources(1, &source.name);
            if (source.buffers)
                al.alDeleteBuffers(self->blockCount, source.buffers);
            Free(source.buffers);
        }
        if (self->context) {
            al.alcMakeContextCurrent(nullptr);
            al.alcDestroyContext(self->context);
        }
        if (self->device)
            al.alcCloseDevice(self->device);
    }
    self->sourceCount = 0;
    self->context = nullptr;
    self->device = nullptr;
    Free(self->sources);
    Free(self->mix);
    FreeNames(self);
    AudOpenALUnload();
    // The pointers lead into a library that has just been let go, so the table is cleared along
    // with the flag that says it is loaded.
    memset(&self->al, 0, sizeof(self->al));
    self->opened = false;
    self->libraryLoaded = false;
    // The names were freed above, so the next device query has to load the library and build the
    // list again.
    state->output->driverListRead = false;
    return AudResOk;
}

}  // namespace

// The slot flags belong to the process and outlive Shutdown, so without this an earlier open would
// make ApplyReverb skip LoadReverbSlot.
void AudOpenALTestResetEaxSlots() {
    memset(s_eax5SlotLoaded, 0, sizeof(s_eax5SlotLoaded));
    memset(s_eax4SlotLoaded, 0, sizeof(s_eax4SlotLoaded));
}

const AudOutputDescription* AudOpenALOutputDescription() {
    // Built once, on the first call, and kept for the rest of the process, so the returned pointer
    // stays valid and every caller shares one description.
    static AudOutputDescription s_description = [] {
        AudOutputDescription d =
            AudOutputDescribe("Aud OpenAL Output", int32_t(AUD_OUTPUT_OPENAL), 1, sizeof(OpenALOutput));
        d.getNumDrivers = DriverCount;
        d.getDriverName = DriverName;
        d.init = Open;
        d.close = Shutdown;
        d.update = Tick;
        d.getHandle = NativeObject;
        d.getPosition = PlayCursor;
        d.lock = LockRegion;
        d.unlock = UnlockRegion;
        d.getSampleMaxChannels = SampleChannelLimit;
        d.getDriverCapsHardware = DriverCapsHardware;
        d.start = Begin;
        d.stop = End;
        d.setReverbProperties = ApplyReverb;
        d.createSample = NewHardwareSample;
        // Runs the voices' refill after each mix step, separately from update, which carries the
        // listener and 3D settings.
        d.afterMix = ChannelTick;
        return d;
    }();
    return &s_description;
}
