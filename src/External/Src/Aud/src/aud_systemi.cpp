// The system object: the list of live systems, construction, settings, speakers, initialisation
// and close (aud_systemi.h).
#include "External/Src/Aud/src/aud_systemi.h"

#include <cstring>

#include "External/Src/Aud/src/aud_async.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_codec_builtin.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_geometryi.h"
#include "External/Src/Aud/src/aud_dsp_effect.h"
#include "External/Src/Aud/src/aud_dsp_soundcard.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_output_builtin.h"
#include "External/Src/Aud/src/aud_pluginfactory.h"
#include "External/Src/Aud/src/aud_profile.h"
#include "External/Src/Aud/src/aud_soundgroupi.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_voice.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "External/Src/Aud/win32/src/aud_output_win32.h"

namespace {

// The head of the list of live systems: a system that is never initialised.
AudSystem* Sentinel() {
    // The outer static runs the lambda once, on first use, so the storage is constructed before
    // anyone walks the list. The head lives in static storage and is never freed; walks start at
    // its next link and end when they come back to it.
    static AudSystem* s_sentinel = [] {
        static AudSystem s_storage;
        IAudSystemConstruct(&s_storage);
        return &s_storage;
    }();
    return s_sentinel;
}

// Counts the systems between a finished initialisation and their final close. The last one to
// close also shuts down what all systems share: the asynchronous loader, the file layer and the
// list lock.
int32_t s_initializedSystems;
// Shared by all systems. The first initialisation creates it and the close of the last initialised
// system deletes it, so it is null outside that time.
AudCritSect* s_listLock;

// Creates the plugin factory and fills it with the built-in outputs, codecs and effects. It runs
// when an output is first chosen, which may be long before initialisation, because a driver query
// needs the outputs as well.
AudResult RegisterBuiltins(AudSystem* system) {
    if (system->pluginsRegistered)
        return AudResOk;
    AudResult result = AudPluginFactoryCreate(system, &system->plugins);
    if (result != AudResOk)
        return result;
    const AudOutputDescription* outputs[] = {AudDirectSoundOutputDescription(), AudWinMmOutputDescription(),
                                             AudWasapiOutputDescription(),      AudAsioOutputDescription(),
                                             AudOpenALOutputDescription(),      AudWavWriterOutputDescription(),
                                             AudNoSoundOutputDescription(),     AudNoSoundNrtOutputDescription()};
    for (const AudOutputDescription* description : outputs) {
        result = AudPluginRegisterOutput(system->plugins, description, nullptr, nullptr);
        if (result != AudResOk)
            return result;
    }
    const AudCodecDescription* codecs[] = {AudTagCodecDescription(), AudWavCodecDescription(),
                                           AudRawCodecDescription()};
    for (const AudCodecDescription* description : codecs) {
        int32_t index = 0;
        result = AudPluginRegisterCodec(system->plugins, description, nullptr, &index);
        if (result != AudResOk)
            return result;
        // The index of the WAV codec is kept for direct access later; it stays -1 until this
        // point. The pointers are compared, so the description function has to return the same
        // object on each call.
        if (description == AudWavCodecDescription())
            system->wavCodecIndex = index;
    }
    result = AudEffectRegisterAll(system->plugins);
    // The user codec is registered after the other codecs and the effects.
    if (result == AudResOk)
        result = AudPluginRegisterCodec(system->plugins, AudUserCodecDescription(), nullptr, nullptr);
    if (result != AudResOk)
        return result;
    system->pluginsRegistered = true;
    return AudResOk;
}

// Sorts the active speakers by angle, clockwise from the front, into speakerOrder. This is a
// selection sort: each slot takes the smallest angle not yet picked. In stereo the right speaker
// stands at 90 degrees and the left at 270, so the order is speaker 1, then speaker 0. Raw mode
// has no speaker positions and keeps the order as it was.
void RecomputeSpeakerOrder(AudSystem* system) {
    if (system->speakerMode == AUD_SPEAKERMODE_RAW)
        return;
    // Quad has four channels and Pro Logic two, yet both place their rear speakers at indexes 4
    // and 5, so the search has to reach the first six entries.
    int32_t n = system->speakerMode == AUD_SPEAKERMODE_QUAD || system->speakerMode == AUD_SPEAKERMODE_PROLOGIC
                    ? 6
                    : system->outputChannels;
    if (n > AUD_SPEAKERS)
        n = AUD_SPEAKERS;
    bool picked[AUD_SPEAKERS] = {};
    memset(system->speakerOrder, 0, sizeof(system->speakerOrder));
    system->speakerOrderCount = 0;
    for (int32_t slot = 0; slot < n; slot++) {
        int32_t best = -1;
        for (int32_t s = 0; s < n; s++) {
            const AudSpeaker& speaker = system->speakers[s];
            // The low frequency speaker has no direction and takes no part in the order. Quad has
            // no centre speaker, but that entry is still active from construction and must be
            // passed over.
            if (!speaker.active || picked[s] || s == AUD_SPEAKER_LOW_FREQUENCY ||
                (s == AUD_SPEAKER_FRONT_CENTER && system->speakerMode == AUD_SPEAKERMODE_QUAD))
                continue;
            if (speaker.angle < 361 && (best < 0 || speaker.angle < system->speakers[best].angle))
                best = s;
        }
        // With fewer usable speakers than slots the remaining slots stay null, and
        // speakerOrderCount ends behind the last one filled.
        if (best < 0)
            continue;
        picked[best] = true;
        system->speakerOrder[slot] = &system->speakers[best];
        system->speakerOrderCount = slot + 1;
    }
}

// Tells whether a sound of this system is still loading, seeking or marked busy. The list lock is
// held for one walk only, so the close can poll this and sleep in between without keeping other
// threads from the list.
bool Opening(AudSystem* system) {
    CAudScopedLock guard(s_listLock);
    for (AudLink* link = system->sounds.next; link != &system->sounds; link = link->next) {
        AudSound* sound = AudLinkData<AudSound>(link);
        if (sound->openState == AUD_OPENSTATE_LOADING || sound->openState == AUD_OPENSTATE_SEEKING ||
            (sound->flags & AUD_SOUND_BUSY))
            return true;
    }
    return false;
}

void PlaceSpeaker(AudSystem* system, int32_t speaker, float x, float y) {
    AudSpeaker& s = system->speakers[speaker];
    s.index = speaker;
    s.x = x;
    s.z = 0.0f;
    s.y = y;
    // Placing a speaker also switches it on. A caller that wants it inactive has to clear the flag
    // afterwards, as IAudSystemSetSpeakerPosition does.
    s.active = true;
    s.angle = IAudSpeakerAngle(x, y);
}

}  // namespace

// --- Live systems ---

AudSystem* IAudSystemFind(uint32_t index) {
    AudSystem* sentinel = Sentinel();
    for (AudLink* link = sentinel->link.next; link != &sentinel->link; link = link->next) {
        AudSystem* system = AudLinkData<AudSystem>(link);
        if (system->index == index)
            return system;
    }
    return nullptr;
}

AudCritSect* IAudListLock() {
    return s_listLock;
}

uint64_t IAudSystemOutputClock(const AudSystem* system) {
    // With a software mixer the clock is the mixer's own sample count. Without one, a separate
    // counter stands in for it.
    return system->softwareOutput ? system->mixClock : system->samplesMixedWithoutMixer;
}

// Looks for the pointer among the sounds of every live system. The sound itself is never
// dereferenced, so the handle of a sound already released gives AudResInvalidHandle instead of a
// read of freed memory.
AudResult IAudSoundValidate(AudSound* sound) {
    if (!sound)
        return AudResInvalidHandle;
    AudSystem* sentinel = Sentinel();
    CAudScopedLock guard(s_listLock);
    for (AudLink* link = sentinel->link.next; link != &sentinel->link; link = link->next) {
        AudSystem* system = AudLinkData<AudSystem>(link);
        for (AudLink* node = system->sounds.next; node != &system->sounds; node = node->next) {
            if (node->data == sound)
                return AudResOk;
        }
    }
    return AudResInvalidHandle;
}

AudResult IAudSystemValidate(AudSystem* system) {
    if (!system)
        return AudResInvalidHandle;
    // As with sounds, only the address is compared, so a pointer to a released system can be
    // tested without reading it.
    AudSystem* sentinel = Sentinel();
    for (AudLink* link = sentinel->link.next; link != &sentinel->link; link = link->next) {
        if (link->data == system)
            return AudResOk;
    }
    return AudResInvalidHandle;
}

AudResult AudSystemCreate(AudSystem** out) {
    if (!out)
        return AudResInvalidParam;
    *out = nullptr;
    AudSystem* system = static_cast<AudSystem*>(AudMemCalloc(sizeof(AudSystem), __FILE__, __LINE__, 0));
    if (!system)
        return AudResNoMemory;
    IAudSystemConstruct(system);
    // Indexes run from 1 to AUD_MAX_SYSTEMS, hence the extra entry. The lowest free one is taken:
    // with systems 1 and 3 alive the new one gets 2.
    bool taken[AUD_MAX_SYSTEMS + 1] = {};
    AudSystem* sentinel = Sentinel();
    for (AudLink* link = sentinel->link.next; link != &sentinel->link; link = link->next)
        taken[AudLinkData<AudSystem>(link)->index] = true;
    uint32_t index = 1;
    while (index <= AUD_MAX_SYSTEMS && taken[index])
        index++;
    // The new system is not in the list yet, so freeing its memory is enough to undo the creation.
    if (index > AUD_MAX_SYSTEMS) {
        AudMemFree(system, __FILE__, __LINE__, 0);
        return AudResNoMemory;
    }
    system->index = index;
    AudLinkInsertAfter(&system->link, &sentinel->link);
    *out = system;
    return AudResOk;
}

AudResult IAudSystemRelease(AudSystem* system) {
    // The system owns its sounds: none may outlive it holding a pointer to it. They go while the
    // system still runs, so that streams end under their locks and with their file threads.
    while (!AudLinkIsEmpty(&system->sounds))
        AudLinkData<AudSound>(system->sounds.next)->Release(true);
    // Only an initialised system needs the full close. If that fails, the system stays in the list
    // and in memory, and the caller gets the error.
    if (system->initialized) {
        AudResult result = IAudSystemClose(system, false);
        if (result != AudResOk)
            return result;
    }
    IAudGeometryReleaseAll(system);
    // A close has already released the output and cleared the pointer. What is left here is an
    // output chosen by a driver query, or kept by a failed initialisation. It goes before the
    // plugin factory, through which it was created.
    AudOutputRelease(system->output);
    system->output = nullptr;
    AudPluginFactoryRelease(system->plugins);
    AudLinkRemove(&system->link);
    AudMemFree(system, __FILE__, __LINE__, 0);
    return AudResOk;
}

// --- Construction and settings ---

void IAudSystemConstruct(AudSystem* system) {
    // Everything starts as zero, so this has to come before the list heads are set up. The cast to
    // void pointer makes the byte-wise clearing of a class object explicit. It also leaves
    // `initialized` false, which the call for the speaker mode at the end depends on.
    memset(static_cast<void*>(system), 0, sizeof(*system));
    // The links that belong to an object carry a pointer to it as their data, which the walks read
    // back. The plain list heads have none.
    AudLinkInit(&system->link, system);
    AudLinkInit(&system->channelsUsed);
    AudLinkInit(&system->channelsFree);
    AudLinkInit(&system->channelsSorted);
    AudLinkInit(&system->requestsPending);
    AudLinkInit(&system->requestsFree);
    AudLinkInit(&system->dspUnits);
    AudLinkInit(&system->channelGroups);
    AudLinkInit(&system->soundGroupsLimited);
    AudLinkInit(&system->soundGroups);
    AudLinkInit(&system->updateCallbacks);
    AudLinkInit(&system->sounds);
    AudLinkInit(&system->userReverbs);
    AudLinkInit(&system->streamChannels);
    AudLinkInit(&system->streams);
    system->wavCodecIndex = -1;
    AudLinkInit(&system->globalReverb.link, &system->globalReverb);
    AudLinkInit(&system->ambientReverb.link, &system->ambientReverb);
    system->ambientProperties = AudReverbOffPreset();
    AudDspConnectionPoolConstruct(&system->connectionPool);
    AudThreadConstruct(&system->streamThread);
    system->softwareChannels = 64;
    for (int32_t i = 0; i < AUD_OUTPUT_CHANNEL_MAP; i++)
        system->outputChannelMap[i] = i;
    // Blocks of 1024 samples and 4096 samples in total make four blocks, the ratio that
    // IAudSystemGetDspBufferSize and the initialisation work out again by division.
    system->blockLength = 1024;
    system->bufferedSamples = 4096;
    system->maxInputChannels = 6;
    system->softwareFormat = AUD_FORMAT_PCM16;
    system->softwareRate = 48000;
    system->resampleMethod = 1;
    system->listenerCount = 1;
    system->distanceFactor = system->rolloffScale = system->dopplerScale = 1.0f;
    system->streamFileBufferSize = 16384;
    system->streamFileBufferUnit = AUD_TIME_RAW_BYTES;
    system->angleFilterInside = 180.0f;
    system->angleFilterOutside = 360.0f;
    system->angleFilterCutoff = 4000.0f;
    system->streamBufferMs = 400;
    system->hardwareMax2D = system->hardwareMax3D = 1000;
    system->speakerLevelsPool.system = system;
    for (AudListener& listener : system->listeners) {
        listener.up = {0.0f, 1.0f, 0.0f};
        listener.forward = {0.0f, 0.0f, 1.0f};
        listener.right = {1.0f, 0.0f, 0.0f};
    }
    // Default places as x to the right and y to the front, one for each speaker index. All eight
    // are marked active here; the speaker mode then moves those it uses, and its channel count
    // limits which of them are considered.
    static const float POSITIONS[AUD_SPEAKERS][2] = {{-1, 1}, {1, 1}, {0, 1}, {0, 0},
                                                     {-1, -1}, {1, -1}, {-1, 0}, {1, 0}};
    for (int32_t s = 0; s < AUD_SPEAKERS; s++)
        PlaceSpeaker(system, s, POSITIONS[s][0], POSITIONS[s][1]);
    IAudSystemSetSpeakerMode(system, AUD_SPEAKERMODE_STEREO);
}

AudResult IAudSystemSetOutput(AudSystem* system, uint32_t outputType) {
    // The setters refuse once the system is initialised, since the output, the buffers and the DSP
    // units have been built from these values.
    if (system->initialized)
        return AudResAlreadyInitialized;
    if (system->output) {
        // The same type again keeps the instance, so the initialisation can call this after a
        // driver query without losing what was set up then.
        if (system->outputType == outputType)
            return AudResOk;
        AudOutputRelease(system->output);
        system->output = nullptr;
    }
    AudResult result = RegisterBuiltins(system);
    if (result != AudResOk)
        return result;
    // DirectSound is used before Windows Vista (major version 6) and WASAPI from there on. The
    // chosen type is stored in place of the automatic one once the output exists, so major version
    // 5 ends with outputType set to DirectSound.
    if (outputType == AUD_OUTPUT_AUTO)
        outputType = AudOsWindowsMajorVersion() < 6 ? AUD_OUTPUT_DSOUND : AUD_OUTPUT_WASAPI;
    int32_t count = AudPluginCount(system->plugins, AUD_PLUGIN_OUTPUT);
    for (int32_t i = 0; i < count; i++) {
        const AudOutputDescription* description = nullptr;
        if (AudPluginGetOutput(system->plugins, i, &description) != AudResOk ||
            uint32_t(description->type) != outputType)
            continue;
        result = AudPluginCreateOutput(system->plugins, description, &system->output);
        if (result != AudResOk)
            return result;
        system->outputRegistryIndex = i;
        system->outputType = outputType;
        return AudResOk;
    }
    // An unknown type leaves the system without an output, because the previous one was released
    // above.
    return AudResPluginMissing;
}

AudResult IAudSystemGetNumDrivers(AudSystem* system, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    // Drivers can be listed before initialisation: the output of the configured type is created
    // for it. An initialised system asks the output it runs on.
    if (!system->initialized) {
        AudResult result = IAudSystemSetOutput(system, system->outputType);
        if (result != AudResOk) {
            *count = 0;
            return result;
        }
    }
    bool changed = false;
    AudDeviceCheckChanged(&changed);
    // After a device was plugged in or removed, the list the output has read counts as out of
    // date.
    if (changed)
        system->output->driverListRead = false;
    *count = 0;
    if (system->output->description.getNumDrivers)
        return system->output->description.getNumDrivers(&system->output->state, count);
    return AudResOk;
}

AudResult IAudSystemGetDriverInfo(AudSystem* system, int32_t index, char* name, int32_t nameChars, void* id) {
    int32_t count = 0;
    // Asking for the count first also makes sure an output exists, and gives the range that the
    // index is checked against. An output that reports no drivers therefore rejects every index.
    AudResult result = IAudSystemGetNumDrivers(system, &count);
    if (result != AudResOk)
        return result;
    if (index < 0 || index >= count)
        return AudResInvalidParam;
    const AudOutputDescription& d = system->output->description;
    if (d.getDriverInfo)
        return d.getDriverInfo(&system->output->state, index, name, nameChars, id);
    // Outputs of this kind know only names: `id` is left as the caller passed it.
    if (d.getDriverName)
        return d.getDriverName(&system->output->state, index, name, nameChars);
    return AudResOk;
}

AudResult IAudSystemGetDriverCaps(AudSystem* system, int32_t index, uint32_t* caps, int32_t* minFrequency,
                                  int32_t* maxFrequency, uint32_t* speakerMode) {
    if (system->initialized)
        return AudResAlreadyInitialized;
    int32_t count = 0;
    AudResult result = IAudSystemGetNumDrivers(system, &count);
    if (result != AudResOk)
        return result;
    if (index < 0 || index >= count)
        return AudResInvalidParam;
    uint32_t c = 0;
    int32_t low = 0, high = 0;
    uint32_t mode = AUD_SPEAKERMODE_STEREO;
    AudOutput* output = system->output;
    const AudOutputDescription& d = output->description;
    // The hardware query comes first and stores the voice counts in the output, where
    // IAudSystemGetHardwareChannels finds them before initialisation. The following query then
    // works on the same variables and may replace the flags, the frequency range and the speaker
    // mode.
    if (d.getDriverCapsHardware)
        result = d.getDriverCapsHardware(&output->state, index, &c, &low, &high, &mode, &output->hardware2D,
                                         &output->hardware3D, &output->hardwareTotal);
    if (result == AudResOk && d.getDriverCapsEx)
        result = d.getDriverCapsEx(&output->state, index, &c, &low, &high, &mode);
    else if (result == AudResOk && d.getDriverCaps)
        result = d.getDriverCaps(&output->state, index, &c);
    if (result != AudResOk)
        return result;
    // Results are handed out only after all queries succeeded, and each pointer may be null.
    if (caps)
        *caps = c;
    if (minFrequency)
        *minFrequency = low;
    if (maxFrequency)
        *maxFrequency = high;
    if (speakerMode)
        *speakerMode = mode;
    return AudResOk;
}

AudResult IAudSystemGetHardwareChannels(AudSystem* system, int32_t* count2D, int32_t* count3D, int32_t* total) {
    int32_t c2 = 0, c3 = 0, t = 0;
    if (!system->initialized) {
        AudResult result = IAudSystemSetOutput(system, system->outputType);
        if (result != AudResOk)
            return result;
        // Before initialisation there are no voices to count, so these are the numbers held in the
        // output, as IAudSystemGetDriverCaps stores them.
        c2 = system->output->hardware2D;
        c3 = system->output->hardware3D;
        t = system->output->hardwareTotal;
    } else {
        AudOutput* output = system->output;
        // Once initialised, the real pools are counted; a missing pool counts as zero.
        c2 = output && output->pool2D ? output->pool2D->count : 0;
        c3 = output && output->pool3D ? output->pool3D->count : 0;
        t = c2 + c3;
    }
    if (count2D)
        *count2D = c2;
    if (count3D)
        *count3D = c3;
    if (total)
        *total = t;
    return AudResOk;
}

AudResult IAudSystemSetSoftwareChannels(AudSystem* system, int32_t count) {
    if (system->initialized)
        return AudResAlreadyInitialized;
    if (count < 0)
        return AudResInvalidParam;
    system->softwareChannels = count;
    return AudResOk;
}

AudResult IAudSystemSetDspBufferSize(AudSystem* system, uint32_t length, int32_t count) {
    if (system->initialized)
        return AudResAlreadyInitialized;
    // At least two blocks are needed, so that one can play while another is filled. The product is
    // formed in 64 bits because it would wrap in 32: two blocks of 0x40000000 samples give
    // 0x80000000 and are refused. A length of zero would later be a divisor. Negative counts fail
    // the first test before they are converted to unsigned.
    if (!length || count < 2 || uint64_t(length) * uint64_t(count) > 0x7FFFFFFF)
        return AudResInvalidParam;
    system->blockLength = length;
    system->bufferedSamples = length * uint32_t(count);
    return AudResOk;
}

AudResult IAudSystemGetDspBufferSize(AudSystem* system, uint32_t* length, int32_t* count) {
    if (length)
        *length = system->blockLength;
    if (count)
        *count = int32_t(system->bufferedSamples / system->blockLength);
    return AudResOk;
}

// Sets the number of output channels, places the speakers of the mode and sorts them by angle. It
// is also called during initialisation when the driver settles on another mode, which works
// because `initialized` is set only at the very end.
AudResult IAudSystemSetSpeakerMode(AudSystem* system, uint32_t mode) {
    if (system->initialized)
        return AudResAlreadyInitialized;
    system->speakerMode = mode;
    switch (mode) {
        // In raw mode the channel count set earlier stays in force and no speaker is moved.
        case AUD_SPEAKERMODE_RAW:
            return AudResOk;
        case AUD_SPEAKERMODE_MONO:
            system->outputChannels = 1;
            break;
        case AUD_SPEAKERMODE_STEREO:
            system->outputChannels = 2;
            // Stereo speakers stand fully to the sides, at 270 and 90 degrees, while the modes
            // with rear speakers put the same two at 315 and 45.
            PlaceSpeaker(system, 0, -1, 0);
            PlaceSpeaker(system, 1, 1, 0);
            break;
        case AUD_SPEAKERMODE_QUAD:
            system->outputChannels = 4;
            PlaceSpeaker(system, 0, -1, 1);
            PlaceSpeaker(system, 1, 1, 1);
            PlaceSpeaker(system, 4, -1, -1);
            PlaceSpeaker(system, 5, 1, -1);
            break;
        case AUD_SPEAKERMODE_SURROUND:
        case AUD_SPEAKERMODE_5POINT1:
        case AUD_SPEAKERMODE_7POINT1:
        case AUD_SPEAKERMODE_PROLOGIC:
            // Pro Logic puts out two channels only, though its speakers are placed as for 5.1.
            // IAudSystemSpeakerCount gives the larger number.
            system->outputChannels = mode == AUD_SPEAKERMODE_SURROUND  ? 5
                                     : mode == AUD_SPEAKERMODE_5POINT1 ? 6
                                     : mode == AUD_SPEAKERMODE_7POINT1 ? 8
                                                                       : 2;
            PlaceSpeaker(system, 0, -1, 1);
            PlaceSpeaker(system, 1, 1, 1);
            PlaceSpeaker(system, 2, 0, 1);
            PlaceSpeaker(system, 4, -1, -1);
            PlaceSpeaker(system, 5, 1, -1);
            if (mode == AUD_SPEAKERMODE_7POINT1) {
                PlaceSpeaker(system, 6, -1, 0);
                PlaceSpeaker(system, 7, 1, 0);
            }
            break;
        default:
            return AudResOk;
    }
    RecomputeSpeakerOrder(system);
    return AudResOk;
}

AudResult IAudSystemSetSpeakerPosition(AudSystem* system, int32_t speaker, float x, float y, bool active) {
    if (speaker < 0 || speaker >= AUD_SPEAKERS)
        return AudResInvalidParam;
    PlaceSpeaker(system, speaker, x, y);
    // This has to follow the placement, which marks the speaker active. The order is built
    // afterwards, so that an inactive speaker drops out of it.
    system->speakers[speaker].active = active;
    RecomputeSpeakerOrder(system);
    return AudResOk;
}

int32_t IAudSpeakerAngle(float x, float y) {
    // The factor 256 keeps a fraction of the position in the integers: 0.5 becomes 128. Only the
    // direction counts, not the distance.
    return AudAngleOfVector(int32_t(x * 256.0f), int32_t(y * 256.0f));
}

// Angle of a vector in whole degrees from 0 to 359, clockwise from straight ahead, by an integer
// approximation of the arc tangent. The right half is computed first and mirrored for negative X.
// In the internal unit 804 is 45 degrees, since 804 * 180 / 3216 = 45.
int32_t AudAngleOfVector(int32_t X, int32_t Y) {
    if (!X && !Y)
        return 0;
    int32_t A = (X * 1024 < 0 ? -(X * 1024) : X * 1024) + 1;
    int32_t Yc = Y * 1024;
    int32_t t;
    if (Y >= 0) {
        // The ratio lies between about -1024 and 1024 and shifts the angle around 45 degrees. For
        // (256, 0) it is -262145 / 256 = -1024, so t = 804 + 804 = 1608, which is 90 degrees. For
        // (256, 256) it is 0 and t stays 804.
        int32_t r = (Yc - A) / ((A + Yc) >> 10);
        t = 804 - ((r * 804) >> 10);
    } else {
        // Behind the listener the same shape is centred on 2412, which is 135 degrees.
        int32_t r = (A + Yc) / ((A - Yc) >> 10);
        t = 2412 - ((r * 804) >> 10);
    }
    if (X < 0)
        t = -t;
    int32_t degrees = t * 180 / 3216;
    // The left half comes out negative and is turned into the upper range: (-256, 256) gives t =
    // -804, then -45, then 315.
    if (degrees < 0)
        degrees += 360;
    if (degrees >= 360)
        degrees -= 360;
    return degrees;
}

int32_t IAudSystemSpeakerCount(const AudSystem* system) {
    // The number of speakers to pan between, which in Pro Logic is larger than the number of
    // channels in the output.
    return system->speakerMode == AUD_SPEAKERMODE_PROLOGIC ? 6 : system->outputChannels;
}

// --- Initialisation and close ---

AudResult IAudSystemInit(AudSystem* system, int32_t maxChannels, uint32_t flags, void* driverData) {
    // Builds the system in order: output driver, DSP graph, groups, mixer start, channels, locks,
    // stream thread and reverbs. Later steps use what earlier ones made. `initialized` becomes
    // true only after the last of them.
    if (maxChannels < 0 || maxChannels > AUD_MAX_CHANNELS)
        return AudResInvalidParam;
    // Closing first removes the remains of an earlier attempt but keeps the output object. It also
    // clears `initialized`, without which choosing the output below would be refused.
    AudResult result = IAudSystemClose(system, true);
    if (result != AudResOk)
        return result;
    system->flags = flags;
    AudOsThreadId(&system->initThread);
    result = IAudSystemSetOutput(system, system->outputType);
    if (result != AudResOk)
        return result;
    AudOutput* output = system->output;
    const AudOutputDescription& d = output->description;
    int32_t blockCount = int32_t(system->bufferedSamples / system->blockLength);
    if (d.initEx) {
        // The driver gets the mode, the rate and the format by pointer and may change them to what
        // it can play. A changed mode goes through the setter so that channel count and speaker
        // order follow. Everything below is sized from these final values, so the driver has to be
        // initialised first.
        uint32_t mode = system->speakerMode;
        result = d.initEx(&output->state, system->driver, flags, &system->softwareRate, system->outputChannels,
                          &system->softwareFormat, &mode, system->blockLength, blockCount, driverData);
        if (result == AudResOk && mode != system->speakerMode)
            IAudSystemSetSpeakerMode(system, mode);
    } else if (d.init) {
        result = d.init(&output->state, system->driver, flags, &system->softwareRate, system->outputChannels,
                        &system->softwareFormat, system->blockLength, blockCount, driverData);
    }
    // Nothing else has been built yet, so there is nothing to undo here.
    if (result != AudResOk)
        return result;
    // From here on a failure must also close the driver; this flag is what tells IAudSystemClose
    // to do so.
    output->initialized = true;

    // Used for failures after the driver is up: it takes down what has been built, keeps the
    // output object for another attempt and passes the original error on.
    auto fail = [system](AudResult code) {
        IAudSystemClose(system, true);
        return code;
    };
    if (!(flags & AUD_INIT_SOFTWARE_DISABLE)) {
        system->softwareOutput = AudOutputCreate(system, *AudSoftwareOutputDescription(), IAudVoiceOutputDataBytes());
        if (!system->softwareOutput)
            return fail(AudResNoMemory);
        if (!system->dspLock && (AudCritSectCreate(&system->dspLock, false) != AudResOk ||
                                 AudCritSectCreate(&system->dspApiLock, false) != AudResOk ||
                                 AudCritSectCreate(&system->requestLock, false) != AudResOk))
            return fail(AudResNoMemory);
        // The requests are a fixed array in the system, all of them free at the start. Queuing one
        // later moves it between two lists and allocates nothing.
        AudLinkInit(&system->requestsFree);
        AudLinkInit(&system->requestsPending);
        for (AudConnectionRequest& request : system->requests) {
            AudLinkInit(&request.link, &request);
            AudLinkInsertBefore(&request.link, &system->requestsFree);
        }
        // Raised before the buffers are sized, so that a unit can take input of at least as many
        // channels as the output has.
        if (system->outputChannels > system->maxInputChannels)
            system->maxInputChannels = system->outputChannels;
        // With stereo output, 6 input channels and blocks of 1024 this is 6144 floats, or 24576
        // bytes, plus 16 for the alignment.
        size_t bytes = sizeof(float) * IAudSystemMixBufferFloats(system) + 16;
        for (int i = 0; i < 2; i++) {
            system->mixBufferAlloc[i] = AudMemCalloc(bytes, __FILE__, __LINE__, 0);
            if (!system->mixBufferAlloc[i])
                return fail(AudResNoMemory);
            // Rounds up to a multiple of 16, so an allocation at 0x1008 is used from 0x1010. The
            // allocated address is kept beside it because that is the one to free.
            system->mixBuffer[i] =
                reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(system->mixBufferAlloc[i]) + 15) & ~uintptr_t(15));
        }
        result = AudDspConnectionPoolInit(&system->connectionPool, system, 2 * system->softwareChannels + 1,
                                          system->outputChannels > 2 ? system->outputChannels : 2,
                                          system->maxInputChannels);
        if (result != AudResOk)
            return fail(result);

        AudDspDescriptionInternal card;
        // Clearing the description leaves every callback and size that is not set below at zero.
        memset(&card, 0, sizeof(card));
        strcpy(card.desc.name, "Aud SoundCard Unit");
        card.desc.version = 0x10100;
        card.desc.channels = system->outputChannels;
        card.category = AUD_DSP_CATEGORY_SOUNDCARD;
        card.format = system->softwareFormat;
        result = AudDspCreateSoundCard(system, card, &system->soundCardUnit);
        if (result != AudResOk)
            return fail(result);
        AudDspSetActive(system->soundCardUnit, true);
        // The sound card unit is the root of the DSP graph, at depth 0. The group target unit
        // becomes its input, and the software voices are set up further down with that unit as
        // their target.
        AudDspSetTreeDepth(system->soundCardUnit, 0);
        AudDspDescriptionInternal target;
        memset(&target, 0, sizeof(target));
        strcpy(target.desc.name, "Aud ChannelGroup Target Unit");
        target.desc.version = 0x10100;
        result = IAudSystemCreateDspInternal(system, target, &system->groupTargetUnit, true);
        if (result != AudResOk)
            return fail(result);
        system->groupTargetUnit->defaultFrequency = float(system->softwareRate);
        AudDspSetActive(system->groupTargetUnit, true);
        result = AudDspAddInput(system->soundCardUnit, system->groupTargetUnit, nullptr, nullptr, false, true);
        if (result != AudResOk)
            return fail(result);
    }
    // The master groups have to exist before the channels, which join the master channel group as
    // they are constructed.
    result = IAudChannelGroupCreate(system, "Aud master group", &system->masterGroup);
    if (result == AudResOk)
        result = IAudSoundGroupCreate(system, "Aud master group", &system->masterSoundGroup);
    if (result != AudResOk)
        return fail(result);
    if (!(flags & AUD_INIT_SOFTWARE_DISABLE)) {
        result = IAudSoftwareOutputInit(system->softwareOutput, system->softwareChannels, system->groupTargetUnit);
        // Mixing may begin as soon as this succeeds, so the graph, its locks and the mix buffers
        // are complete by now. A driver either starts by itself or is polled by a mixer thread;
        // one with neither is not started here.
        if (result == AudResOk && d.start)
            result = d.start(&output->state);
        else if (result == AudResOk && d.polling)
            result = AudOutputStartMixerThread(output);
        if (result != AudResOk)
            return fail(result);
    }
    // The emulated output is given room for as many voices as there are channels. With zero
    // channels neither it nor the channel array is created.
    if (maxChannels > 0) {
        system->emulatedOutput = AudOutputCreate(system, *AudEmulatedOutputDescription(), IAudVoiceOutputDataBytes());
        if (!system->emulatedOutput)
            return fail(AudResNoMemory);
        result = IAudEmulatedOutputInit(system->emulatedOutput, maxChannels);
        if (result != AudResOk)
            return fail(result);
    }
    system->channelCount = maxChannels;
    if (maxChannels > 0) {
        system->channels =
            static_cast<AudChannel*>(AudMemCalloc(sizeof(AudChannel) * size_t(maxChannels), __FILE__, __LINE__, 0));
        if (!system->channels)
            return fail(AudResNoMemory);
        for (int32_t i = 0; i < maxChannels; i++) {
            AudChannel* channel = &system->channels[i];
            IAudChannelConstruct(channel, system, i);
            // Inserting behind the list head reverses the order: three channels stand as 2, 1, 0
            // in the free list, while the group's list, filled at its tail, holds 0, 1, 2.
            AudLinkInsertAfter(&channel->usedLink, &system->channelsFree);
            channel->group = system->masterGroup;
            AudLinkInsertBefore(&channel->groupLink, &system->masterGroup->channels);
        }
    }
    // The list lock may already exist, made by another system. The system's own locks are created
    // only when they are absent.
    if ((!s_listLock && AudCritSectCreate(&s_listLock, false) != AudResOk) ||
        (!system->sampleLock && (AudCritSectCreate(&system->sampleLock, false) != AudResOk ||
                                 AudCritSectCreate(&system->soundReadLock, false) != AudResOk)))
        return fail(AudResNoMemory);
    // Streams updated from the system update take the same locks as the stream thread would.
    if (!system->streamListLock && (AudCritSectCreate(&system->streamUpdateLock, false) != AudResOk ||
                                    AudCritSectCreate(&system->streamDataLock, false) != AudResOk ||
                                    AudCritSectCreate(&system->streamListLock, false) != AudResOk))
        return fail(AudResNoMemory);
    // A close that keeps the output leaves the stream thread running and its locks in place, so a
    // second attempt must not start another thread. The locks are created above because the
    // thread's passes need them.
    if (!(flags & AUD_INIT_STREAM_FROM_UPDATE) && !system->streamThreadStarted) {
        result = AudThreadStart(&system->streamThread, "Aud stream thread",
                                [](void* data) { IAudSystemStreamPass(static_cast<AudSystem*>(data)); }, system,
                                AUD_THREAD_PRIORITY_HIGHEST, nullptr, 0, false, 10);
        if (result != AudResOk)
            return fail(result);
        system->streamThreadStarted = true;
    }
    result = AudFileInitDiskLock();
    if (result != AudResOk)
        return fail(result);
    result = IAudReverbInit(&system->globalReverb, system, false, 1);
    if (result == AudResOk)
        result = IAudReverbInit(&system->ambientReverb, system, true, 1);
    if (result != AudResOk)
        return fail(result);
    system->globalReverb.systemReverb = system->ambientReverb.systemReverb = true;
    if (flags & AUD_INIT_PROFILE) {
        result = IAudProfilerStart(system);
        if (result != AudResOk)
            return fail(result);
        // Set after the start succeeded, so that the close stops only a profiler that runs.
        system->profiling = true;
    }
    AudLinkInit(&system->updateCallbacks);
    system->speakerLevelsPool.system = system;
    // From here the setters refuse changes, and the system counts among those that keep the shared
    // services alive.
    system->initialized = true;
    s_initializedSystems++;
    return AudResOk;
}

// Takes the system down in two ways. With `keepOutput` false it is the real end: channels stop,
// the stream thread ends, the output object goes and the shared services may follow. With true it
// only clears the way for an initialisation and leaves the output object, the stream thread and
// the stream locks alone.
AudResult IAudSystemClose(AudSystem* system, bool keepOutput) {
    AudOutput* output = system->output;
    // A recording left running would keep the driver capturing into a sound about to go.
    if (!keepOutput && system->initialized && output && (output->recording || output->recordScratch))
        IAudSystemRecordStop(system);
    // Channels stop and one last update runs while every part of the system still stands.
    if (!keepOutput && system->initialized) {
        for (int32_t i = 0; i < system->channelCount; i++) {
            if (system->channels[i].voiceCount > 0)
                IAudChannelStop(&system->channels[i]);
        }
        IAudSystemUpdate(system);
    }
    // A sound still opening on the non-blocking thread reads this system: it finishes first.
    while (!keepOutput && system->initialized && Opening(system))
        AudOsSleep(2);
    // The thread has to end before its locks are deleted below, as a pass still running would
    // enter them.
    if (!keepOutput && system->streamThreadStarted) {
        AudThreadStop(&system->streamThread);
        system->streamThreadStarted = false;
    }
    if (!keepOutput && system->streamListLock) {
        AudCritSectDelete(system->streamUpdateLock);
        AudCritSectDelete(system->streamDataLock);
        AudCritSectDelete(system->streamListLock);
        system->streamUpdateLock = system->streamDataLock = system->streamListLock = nullptr;
    }
    // The asynchronous loader and the file layer serve all systems, so they go with the last one
    // only. This follows the wait above, which needs the loader alive to finish its sounds.
    if (!keepOutput && system->initialized && s_initializedSystems == 1) {
        IAudAsyncShutdown();
        AudFileShutdown();
    }
    if (system->masterGroup) {
        IAudChannelGroupRelease(system->masterGroup, true);
        system->masterGroup = nullptr;
    }
    while (!AudLinkIsEmpty(&system->channelGroups)) {
        // The loop relies on each release taking its group off the list. On an error the close
        // ends here, with the system still marked as it was.
        AudResult result = IAudChannelGroupRelease(AudLinkData<AudChannelGroup>(system->channelGroups.next), true);
        if (result != AudResOk)
            return result;
    }
    if (system->masterSoundGroup) {
        IAudSoundGroupRelease(system->masterSoundGroup);
        system->masterSoundGroup = nullptr;
    }
    // An initialised output is closed before it is initialised again, also when it is kept.
    if (output && output->initialized) {
        // The mixer thread fills the output's buffers: it stops before they go.
        AudOutputStopMixerThread(output);
        // The driver is closed before the DSP units and mix buffers below are released, since it
        // may call for more sound until then.
        if (output->description.close)
            output->description.close(&output->state);
        output->initialized = false;
    }
    system->reverb3DActive = false;
    // User reverbs are released with true. The ambient and global reverbs are members of the
    // system object and are released with false.
    while (!AudLinkIsEmpty(&system->userReverbs))
        IAudReverbRelease(AudLinkData<AudReverb>(system->userReverbs.next), true);
    IAudReverbRelease(&system->ambientReverb, false);
    IAudReverbRelease(&system->globalReverb, false);
    // The voices go before the graph they feed: first the voice outputs, then the group target
    // unit, the sound card unit and whatever units are still listed.
    IAudVoiceOutputRelease(system->softwareOutput);
    system->softwareOutput = nullptr;
    IAudVoiceOutputRelease(system->emulatedOutput);
    system->emulatedOutput = nullptr;
    if (system->groupTargetUnit) {
        AudDspRelease(system->groupTargetUnit);
        system->groupTargetUnit = nullptr;
    }
    if (system->soundCardUnit) {
        AudDspRelease(system->soundCardUnit);
        system->soundCardUnit = nullptr;
    }
    while (!AudLinkIsEmpty(&system->dspUnits))
        AudDspRelease(AudLinkData<AudDsp>(system->dspUnits.next));
    for (int i = 0; i < 2; i++) {
        AudMemFree(system->mixBufferAlloc[i], __FILE__, __LINE__, 0);
        system->mixBufferAlloc[i] = nullptr;
        system->mixBuffer[i] = nullptr;
    }
    if (!keepOutput && output) {
        AudOutputRelease(output);
        system->output = nullptr;
    }
    AudSpeakerLevelsPoolClose(&system->speakerLevelsPool);
    AudMemFree(system->channels, __FILE__, __LINE__, 0);
    system->channels = nullptr;
    system->channelCount = 0;
    // The nodes of these lists lay inside the channel array just freed. Resetting the heads keeps
    // them from pointing into that memory.
    AudLinkInit(&system->channelsFree);
    AudLinkInit(&system->channelsUsed);
    AudLinkInit(&system->channelsSorted);
    AudDspConnectionPoolClose(&system->connectionPool);
    // Scratch buffers are sized from the channel counts and the block length, which may differ at
    // the next initialisation. With the pointers cleared they are allocated anew on demand.
    for (int32_t i = 0; i < AUD_SCRATCH_BUFFERS; i++) {
        AudMemFree(system->scratchAlloc[i], __FILE__, __LINE__, 0);
        system->scratchAlloc[i] = nullptr;
        system->scratch[i] = nullptr;
    }
    AudCritSectDelete(system->dspLock);
    AudCritSectDelete(system->dspApiLock);
    AudCritSectDelete(system->requestLock);
    system->dspLock = system->dspApiLock = system->requestLock = nullptr;
    if (system->profiling) {
        IAudProfilerStop(system);
        system->profiling = false;
    }
    AudCritSectDelete(system->sampleLock);
    AudCritSectDelete(system->soundReadLock);
    system->sampleLock = system->soundReadLock = nullptr;
    while (!AudLinkIsEmpty(&system->updateCallbacks)) {
        AudLink* node = system->updateCallbacks.next;
        // The callback is unlinked first, because its link must not be touched once the memory is
        // freed.
        AudLinkRemove(node);
        AudMemFree(node->data, __FILE__, __LINE__, 0);
    }
    if (!keepOutput && system->initialized) {
        s_initializedSystems--;
        // With no initialised system left, the shared list lock goes too; the next initialisation
        // makes a new one.
        if (s_initializedSystems == 0 && s_listLock) {
            AudCritSectDelete(s_listLock);
            s_listLock = nullptr;
        }
    }
    // Cleared last, as several steps above depend on whether the system was initialised.
    system->initialized = false;
    return AudResOk;
}

// --- DSP services ---

AudResult IAudSystemCreateDsp(AudSystem* system, const AudDspDescription* description, AudDsp** dsp) {
    if (!description || !dsp)
        return AudResInvalidParam;
    if (system->flags & AUD_INIT_SOFTWARE_DISABLE)
        return AudResNeedsSoftware;
    // The caller's public description is wrapped in the internal one. Type and category are fixed
    // here, so a unit made this way is a plain filter.
    AudDspDescriptionInternal internal;
    memset(&internal, 0, sizeof(internal));
    internal.desc = *description;
    internal.type = AUD_DSP_TYPE_PLAIN;
    internal.category = AUD_DSP_CATEGORY_FILTER;
    return IAudSystemCreateDspInternal(system, internal, dsp, true);
}

AudResult IAudSystemCreateDspInternal(AudSystem* system, const AudDspDescriptionInternal& description,
                                      AudDsp** dsp, bool clear) {
    if (!dsp)
        return AudResInvalidParam;
    if (system->flags & AUD_INIT_SOFTWARE_DISABLE)
        return AudResNeedsSoftware;
    // With `clear` the result starts as null and the last argument below is false. Without it, a
    // pointer the caller already put in `*dsp` is passed on and reported to AudDspCreate as
    // present.
    if (clear)
        *dsp = nullptr;
    return AudDspCreate(system, description, dsp, *dsp != nullptr);
}

AudResult IAudSystemCreateDspByType(AudSystem* system, int32_t type, AudDsp** dsp) {
    if (!system->plugins)
        return AudResNotInitialized;
    if (!dsp)
        return AudResInvalidParam;
    // The mixer type is built from an otherwise empty description and needs no plugin. Other types
    // are searched for among the registered ones, and the first match wins.
    if (type == AUD_DSP_TYPE_MIXER) {
        AudDspDescriptionInternal mixer;
        memset(&mixer, 0, sizeof(mixer));
        strcpy(mixer.desc.name, "Aud Mixer unit");
        mixer.type = AUD_DSP_TYPE_MIXER;
        return IAudSystemCreateDspInternal(system, mixer, dsp, true);
    }
    int32_t count = AudPluginCount(system->plugins, AUD_PLUGIN_DSP);
    for (int32_t i = 0; i < count; i++) {
        const AudDspDescriptionInternal* description = nullptr;
        if (AudPluginGetDsp(system->plugins, i, &description) == AudResOk && description->type == type)
            return IAudSystemCreateDspInternal(system, *description, dsp, true);
    }
    return AudResPluginMissing;
}

AudResult IAudSystemGetDspHead(AudSystem* system, AudDsp** dsp) {
    if (!dsp)
        return AudResInvalidParam;
    // There is no head before initialisation, nor when the software mixer is disabled.
    if (!system->soundCardUnit)
        return AudResInternal;
    *dsp = system->soundCardUnit;
    return AudResOk;
}

AudResult IAudSystemLockDsp(AudSystem* system) {
    // This is the lock for callers of the interface, separate from dspLock, which
    // IAudSystemApplyRequests takes. Each call has to be paired with IAudSystemUnlockDsp.
    AudCritSectEnter(system->dspApiLock);
    return AudResOk;
}

AudResult IAudSystemUnlockDsp(AudSystem* system) {
    AudCritSectLeave(system->dspApiLock);
    return AudResOk;
}

uint32_t IAudSystemMixBufferFloats(const AudSystem* system) {
    // The larger of the two channel counts, so one buffer can hold a block of input as well as a
    // block of output.
    int32_t channels = system->outputChannels > system->maxInputChannels ? system->outputChannels
                                                                          : system->maxInputChannels;
    return uint32_t(channels) * system->blockLength;
}

// Gives one buffer for each depth, allocated and zeroed on first use and kept until the close.
// Later calls return it with whatever was last written, so a user must not expect silence. The
// result is null for a depth out of range or when memory runs out.
float* IAudSystemScratch(AudSystem* system, int32_t depth) {
    if (depth < 0 || depth >= AUD_SCRATCH_BUFFERS)
        return nullptr;
    if (!system->scratch[depth]) {
        size_t bytes = sizeof(float) * IAudSystemMixBufferFloats(system) + 16;
        system->scratchAlloc[depth] = AudMemCalloc(bytes, __FILE__, __LINE__, 0);
        if (!system->scratchAlloc[depth])
            return nullptr;
        system->scratch[depth] =
            reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(system->scratchAlloc[depth]) + 15) & ~uintptr_t(15));
    }
    return system->scratch[depth];
}

AudResult IAudSystemQueueRequest(AudSystem* system, AudConnectionRequestKind kind, AudDsp* dsp, AudDsp* second,
                                 AudDspConnection* connection, int32_t index) {
    CAudScopedLock guard(system->requestLock);
    // The number of requests is fixed: when all of them are waiting, this one is refused and
    // nothing is queued.
    if (AudLinkIsEmpty(&system->requestsFree))
        return AudResInternal;
    AudConnectionRequest* request = AudLinkData<AudConnectionRequest>(system->requestsFree.next);
    request->kind = kind;
    request->dsp = dsp;
    request->second = second;
    request->connection = connection;
    request->index = index;
    // Appending at the tail keeps the requests in the order they were made, which matters when a
    // unit is disconnected and then linked again.
    AudLinkInsertBefore(&request->link, &system->requestsPending);
    return AudResOk;
}

AudResult IAudSystemApplyRequests(AudSystem* system, bool takeDspLock) {
    CAudScopedLock guard(system->requestLock);
    // The flag turns away a call made from within the running pass, which would otherwise work on
    // the same list halfway through a request.
    if (system->applyingRequests || AudLinkIsEmpty(&system->requestsPending))
        return AudResOk;
    system->applyingRequests = true;
    // The request lock is taken before the DSP lock; other code that needs both has to keep to
    // this order.
    CAudScopedLock dspGuard(takeDspLock ? system->dspLock : nullptr);
    while (!AudLinkIsEmpty(&system->requestsPending)) {
        AudConnectionRequest* request = AudLinkData<AudConnectionRequest>(system->requestsPending.next);
        // The request returns to the tail of the free list, while new ones are taken from its
        // head, so its fields are the last to be reused during the step below.
        AudLinkInsertBefore(&request->link, &system->requestsFree);
        AudDsp* dsp = request->dsp;
        AudDsp* second = request->second;
        switch (request->kind) {
            case AUD_REQUEST_LINK:
            case AUD_REQUEST_LINK_CHECKED:
                // The connection was taken from the pool when the link was requested. If the link
                // fails it belongs to no unit and has to go back.
                if (AudDspAddInput(dsp, second, request->connection, nullptr,
                                   request->kind == AUD_REQUEST_LINK_CHECKED, false) != AudResOk)
                    AudDspConnectionPoolFree(&system->connectionPool, request->connection, false);
                break;
            case AUD_REQUEST_DISCONNECT:
                AudDspDisconnectFrom(dsp, second, false);
                (second ? second : dsp)->flags &= ~AUD_DSP_DISCONNECT_PENDING;
                break;
            case AUD_REQUEST_DISCONNECT_INPUTS:
                AudDspDisconnectAll(dsp, true, false, false);
                break;
            case AUD_REQUEST_DISCONNECT_OUTPUTS:
            case AUD_REQUEST_DISCONNECT_ALL:
                // The two flags choose inputs and outputs: the outputs are always cut here, the
                // inputs only when all connections are to go.
                AudDspDisconnectAll(dsp, request->kind == AUD_REQUEST_DISCONNECT_ALL, true, false);
                dsp->flags &= ~AUD_DSP_DISCONNECT_PENDING;
                break;
            case AUD_REQUEST_INSERT:
                AudDspInsertInput(dsp, second, request->index, request->connection, false);
                second->flags |= AUD_DSP_INSERTABLE;
                // The unit is reset before it is made active, so it enters the running graph
                // without leftovers of earlier sound.
                AudDspReset(second);
                AudDspSetActive(second, true);
                break;
        }
    }
    system->applyingRequests = false;
    return AudResOk;
}

AudResult IAudSystemGetCodecUnit(AudSystem* system, uint32_t format, AudDsp** dsp) {
    (void)system, (void)format, (void)dsp;
    return AudResFormat;
}

void AudPutLe32(uint8_t* at, uint32_t value) {
    // Lowest byte first, whatever the processor's byte order or the alignment of the address:
    // 0x12345678 is stored as 78 56 34 12.
    at[0] = uint8_t(value), at[1] = uint8_t(value >> 8), at[2] = uint8_t(value >> 16), at[3] = uint8_t(value >> 24);
}
