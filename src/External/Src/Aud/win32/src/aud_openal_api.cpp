// Implements aud_openal_api.h: binding the OpenAL entry points by name.
#include "External/Src/Aud/win32/src/aud_openal_api.h"

#include <cstring>

#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// Name i is bound into pointer i of AudOpenALApi, so both lists must keep the same order:
// "alGetError" is entry 12 here and field 12 there. Two swapped names would still compile and bind
// functions under the wrong signatures. A new entry point needs its name here, its field at the
// same place and a higher AUD_OPENAL_ENTRY_POINTS; the static_assert checks the size of the
// record, not the order.
const char* const ENTRY_POINTS[AUD_OPENAL_ENTRY_POINTS] = {"alEnable",
                                                           "alDisable",
                                                           "alIsEnabled",
                                                           "alGetBoolean",
                                                           "alGetInteger",
                                                           "alGetFloat",
                                                           "alGetDouble",
                                                           "alGetBooleanv",
                                                           "alGetIntegerv",
                                                           "alGetFloatv",
                                                           "alGetDoublev",
                                                           "alGetString",
                                                           "alGetError",
                                                           "alIsExtensionPresent",
                                                           "alGetProcAddress",
                                                           "alGetEnumValue",
                                                           "alListeneri",
                                                           "alListenerf",
                                                           "alListener3f",
                                                           "alListenerfv",
                                                           "alGetListeneri",
                                                           "alGetListenerf",
                                                           "alGetListener3f",
                                                           "alGetListenerfv",
                                                           "alGenSources",
                                                           "alDeleteSources",
                                                           "alIsSource",
                                                           "alSourcei",
                                                           "alSourcef",
                                                           "alSource3f",
                                                           "alSourcefv",
                                                           "alGetSourcei",
                                                           "alGetSourcef",
                                                           "alGetSourcefv",
                                                           "alSourcePlayv",
                                                           "alSourcePausev",
                                                           "alSourceStopv",
                                                           "alSourcePlay",
                                                           "alSourcePause",
                                                           "alSourceStop",
                                                           "alGenBuffers",
                                                           "alDeleteBuffers",
                                                           "alIsBuffer",
                                                           "alBufferData",
                                                           "alGetBufferi",
                                                           "alGetBufferf",
                                                           "alSourceQueueBuffers",
                                                           "alSourceUnqueueBuffers",
                                                           "alDistanceModel",
                                                           "alDopplerFactor",
                                                           "alDopplerVelocity",
                                                           "alcGetString",
                                                           "alcGetIntegerv",
                                                           "alcOpenDevice",
                                                           "alcCloseDevice",
                                                           "alcCreateContext",
                                                           "alcMakeContextCurrent",
                                                           "alcProcessContext",
                                                           "alcGetCurrentContext",
                                                           "alcGetContextsDevice",
                                                           "alcSuspendContext",
                                                           "alcDestroyContext",
                                                           "alcGetError",
                                                           "alcIsExtensionPresent",
                                                           "alcGetProcAddress",
                                                           "alcGetEnumValue",
                                                           "alSpeedOfSound"};

// Null while no library is loaded. It is set by the first successful load and kept across later
// ones until AudOpenALUnload.
void* s_library;

}  // namespace

// Can be called again while the library is loaded: it then fills another record from the same
// handle. Loads are not counted, so a single AudOpenALUnload ends the use of every record filled
// so far.
AudResult AudOpenALLoad(const char* library, AudOpenALApi* api) {
    // Cleared before anything can fail, so no pointer from an earlier load survives. If
    // "alGetError" were missing, fields 0 to 11 would be bound and 13 to 66 null; a record from a
    // failed load is therefore not fit for use.
    memset(api, 0, sizeof(*api));
    // The name counts only when no library is loaded. With one already loaded, a different name is
    // ignored and the entry points come from the loaded one.
    if (!s_library && AudOsLoadLibrary(library ? library : "openal32.dll", &s_library) != AudResOk) {
        // Whatever the failed load left in the handle is dropped, so the next call tries to load
        // again instead of binding from it.
        s_library = nullptr;
        return AudResOutputInit;
    }
    // The record can be walked as an array because it holds nothing but function pointers, each
    // the size of a void*; a field of another kind would break this.
    void** slots = reinterpret_cast<void**>(api);
    for (int32_t i = 0; i < AUD_OPENAL_ENTRY_POINTS; i++) {
        // Every name is required, also those a caller may never use. A library without
        // "alSpeedOfSound", which came with OpenAL 1.1, fails at the last entry, i = 66, after the
        // other 66 were bound.
        if (AudOsGetProcAddress(s_library, ENTRY_POINTS[i], &slots[i]) != AudResOk)
            return AudResOutputInit;
    }
    return AudResOk;
}

// The records filled by AudOpenALLoad are not cleared here. Their pointers lead into the unloaded
// library, so sources, contexts and devices must be finished with before this call.
void AudOpenALUnload() {
    if (s_library)
        AudOsFreeLibrary(s_library);
    // With the handle null, a second unload does nothing and the next AudOpenALLoad loads afresh,
    // possibly a library of another name.
    s_library = nullptr;
}
