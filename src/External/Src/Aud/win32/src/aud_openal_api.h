// The OpenAL 1.1 entry points the OpenAL output calls, bound by name at run time from
// "openal32.dll" (or a library the caller names), and the values of the AL and ALC enumerations
// it passes. The library handle is one process-wide value.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

struct ALCdevice;
struct ALCcontext;

const int32_t AL_SOURCE_RELATIVE = 0x202;
const int32_t AL_PITCH = 0x1003;
const int32_t AL_POSITION = 0x1004;
const int32_t AL_VELOCITY = 0x1006;
const int32_t AL_LOOPING = 0x1007;
const int32_t AL_BUFFER = 0x1009;
const int32_t AL_GAIN = 0x100A;
const int32_t AL_ORIENTATION = 0x100F;
const int32_t AL_SOURCE_STATE = 0x1010;
const int32_t AL_PLAYING = 0x1012;
const int32_t AL_BUFFERS_PROCESSED = 0x1016;
const int32_t AL_REFERENCE_DISTANCE = 0x1020;
const int32_t AL_ROLLOFF_FACTOR = 0x1021;
const int32_t AL_MAX_DISTANCE = 0x1023;
const int32_t AL_FORMAT_MONO16 = 0x1101;
const int32_t AL_NO_ERROR = 0;
const int32_t ALC_MAJOR_VERSION = 0x1000;
const int32_t ALC_MINOR_VERSION = 0x1001;
const int32_t ALC_DEVICE_SPECIFIER = 0x1005;

// The 67 entry points in the order they are bound; the loader walks the record as that array.
struct AudOpenALApi {
    void (*alEnable)(int32_t);
    void (*alDisable)(int32_t);
    char (*alIsEnabled)(int32_t);
    char (*alGetBoolean)(int32_t);
    int32_t (*alGetInteger)(int32_t);
    float (*alGetFloat)(int32_t);
    double (*alGetDouble)(int32_t);
    void (*alGetBooleanv)(int32_t, char*);
    void (*alGetIntegerv)(int32_t, int32_t*);
    void (*alGetFloatv)(int32_t, float*);
    void (*alGetDoublev)(int32_t, double*);
    const char* (*alGetString)(int32_t);
    int32_t (*alGetError)();
    char (*alIsExtensionPresent)(const char*);
    void* (*alGetProcAddress)(const char*);
    int32_t (*alGetEnumValue)(const char*);
    void (*alListeneri)(int32_t, int32_t);
    void (*alListenerf)(int32_t, float);
    void (*alListener3f)(int32_t, float, float, float);
    void (*alListenerfv)(int32_t, const float*);
    void (*alGetListeneri)(int32_t, int32_t*);
    void (*alGetListenerf)(int32_t, float*);
    void (*alGetListener3f)(int32_t, float*, float*, float*);
    void (*alGetListenerfv)(int32_t, float*);
    void (*alGenSources)(int32_t, uint32_t*);
    void (*alDeleteSources)(int32_t, const uint32_t*);
    char (*alIsSource)(uint32_t);
    void (*alSourcei)(uint32_t, int32_t, int32_t);
    void (*alSourcef)(uint32_t, int32_t, float);
    void (*alSource3f)(uint32_t, int32_t, float, float, float);
    void (*alSourcefv)(uint32_t, int32_t, const float*);
    void (*alGetSourcei)(uint32_t, int32_t, int32_t*);
    void (*alGetSourcef)(uint32_t, int32_t, float*);
    void (*alGetSourcefv)(uint32_t, int32_t, float*);
    void (*alSourcePlayv)(int32_t, const uint32_t*);
    void (*alSourcePausev)(int32_t, const uint32_t*);
    void (*alSourceStopv)(int32_t, const uint32_t*);
    void (*alSourcePlay)(uint32_t);
    void (*alSourcePause)(uint32_t);
    void (*alSourceStop)(uint32_t);
    void (*alGenBuffers)(int32_t, uint32_t*);
    void (*alDeleteBuffers)(int32_t, const uint32_t*);
    char (*alIsBuffer)(uint32_t);
    void (*alBufferData)(uint32_t, int32_t, const void*, int32_t, int32_t);
    void (*alGetBufferi)(uint32_t, int32_t, int32_t*);
    void (*alGetBufferf)(uint32_t, int32_t, float*);
    void (*alSourceQueueBuffers)(uint32_t, int32_t, const uint32_t*);
    void (*alSourceUnqueueBuffers)(uint32_t, int32_t, uint32_t*);
    void (*alDistanceModel)(int32_t);
    void (*alDopplerFactor)(float);
    void (*alDopplerVelocity)(float);
    const char* (*alcGetString)(ALCdevice*, int32_t);
    void (*alcGetIntegerv)(ALCdevice*, int32_t, int32_t, int32_t*);
    ALCdevice* (*alcOpenDevice)(const char*);
    char (*alcCloseDevice)(ALCdevice*);
    ALCcontext* (*alcCreateContext)(ALCdevice*, const int32_t*);
    char (*alcMakeContextCurrent)(ALCcontext*);
    void (*alcProcessContext)(ALCcontext*);
    ALCcontext* (*alcGetCurrentContext)();
    ALCdevice* (*alcGetContextsDevice)(ALCcontext*);
    void (*alcSuspendContext)(ALCcontext*);
    void (*alcDestroyContext)(ALCcontext*);
    int32_t (*alcGetError)(ALCdevice*);
    char (*alcIsExtensionPresent)(ALCdevice*, const char*);
    void* (*alcGetProcAddress)(ALCdevice*, const char*);
    int32_t (*alcGetEnumValue)(ALCdevice*, const char*);
    void (*alSpeedOfSound)(float);
};

const int32_t AUD_OPENAL_ENTRY_POINTS = 67;
static_assert(sizeof(AudOpenALApi) == AUD_OPENAL_ENTRY_POINTS * sizeof(void*), "67 entry points");

// Loads `library` ("openal32.dll" when null) from the system folder, or from the full path given,
// zeroes `api` and binds its entry points in order. AudResOutputInit when the library cannot be
// loaded or an entry point is missing; binding stops at the first missing one, and the library
// stays loaded until AudOpenALUnload.
AudResult AudOpenALLoad(const char* library, AudOpenALApi* api);
// Unloads the library; nothing when none is loaded.
void AudOpenALUnload();

// Tests: forgets which EAX effect slots were loaded, so that each test starts as a fresh process.
void AudOpenALTestResetEaxSlots();
