// The sound record's common part: life, settings, queries, tags, open state, sound groups and the
// sound entry points of aud.h (aud_soundi.h).
#include "External/Src/Aud/src/aud_soundi.h"

#include <cmath>
#include <cstring>

#include "External/Src/Aud/src/aud_async.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundgroupi.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_string.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_tag.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// NaN gets its own test because both comparisons below are false for it and would let it through
// unchanged. A NaN volume clamped to 0..1 thus becomes 0.
float Clamp(float v, float low, float high) {
    if (std::isnan(v))
        return low;
    return v < low ? low : v > high ? high : v;
}

}  // namespace

// A new sound belongs to no system and counts as ready, so it can be released at once without
// waiting for an open. Its length stays unknown until a format is attached, and the neutral
// values, such as full volume, centred pan and zero variation, leave playback unaltered.
AudSound::AudSound()
    : type(0),
      format(AUD_FORMAT_NONE),
      mode(0),
      name(nullptr),
      readPosition(0),
      length(AUD_LENGTH_UNKNOWN),
      lengthBytes(0),
      loopStart(0),
      loopLength(0),
      loopCount(-1),
      flags(0),
      codec(nullptr),
      channels(1),
      defaultVolume(1.0f),
      defaultFrequency(44100.0f),
      defaultPan(0.0f),
      defaultPriority(128),
      layout(0),
      frequencyVariation(0.0f),
      volumeVariation(0.0f),
      panVariation(0.0f),
      minDistance(1.0f),
      maxDistance(10000.0f),
      coneInsideAngle(360.0f),
      coneOutsideAngle(360.0f),
      coneOutsideVolume(1.0f),
      rolloff(nullptr),
      rolloffCount(0),
      subsounds(nullptr),
      subsoundCount(0),
      sharedSubstream(nullptr),
      subsoundsSet(0),
      parent(nullptr),
      subsoundIndex(-1),
      sentence(nullptr),
      sentenceCount(0),
      subsampleCount(0),
      subsamples(),
      userData(nullptr),
      userData2(nullptr),
      system(nullptr),
      memoryUsed(0),
      syncPointCount(0),
      syncHead(nullptr),
      syncTail(nullptr),
      async(nullptr),
      openState(AUD_OPENSTATE_READY),
      soundGroup(nullptr),
      pcmRead(nullptr),
      pcmSetPosition(nullptr),
      streamChannel(nullptr),
      ringSample(nullptr),
      streamBlock(0),
      initialPosition(0),
      data(nullptr),
      playingChannels(0) {
    // Each node carries a pointer back to the sound, which is how a walk over a list gets from a
    // node to its owner.
    AudLinkInit(&systemLink, this);
    AudLinkInit(&soundGroupLink, this);
    AudLinkInit(&streamLink, this);
}

// Waits for background work, stops the channels, then frees subsounds, codec, async record and
// names before unlinking. Memory shared with a parent is left to the parent. If stopping fails,
// nothing has been freed yet and the call can be repeated.
AudResult AudSound::Release(bool free) {
    if (flags & AUD_SOUND_RELEASING)
        return AudResInvalidHandle;
    // Set before the waiting starts, so a second release that comes in meanwhile is turned away
    // instead of freeing things twice.
    flags |= AUD_SOUND_RELEASING;
    // A job that opens or reads the sound on another thread ends first.
    while ((openState != AUD_OPENSTATE_READY && openState != AUD_OPENSTATE_ERROR) || (flags & AUD_SOUND_BUSY))
        AudOsSleep(2);
    if (codec && codec->state.file)
        AudFileCancel(codec->state.file);
    if (system) {
        // Channels have to let go of the sound before its data disappears. On failure the flag is
        // taken back, otherwise the sound could not be released any more.
        AudResult result = IAudSystemStopSound(system, this);
        if (result != AudResOk) {
            flags &= ~AUD_SOUND_RELEASING;
            return result;
        }
    }
    // Worked out once, before the teardown changes anything. The lock is needed only for a stream
    // with foreign reads that has not been marked as touched; in other cases the guard is given
    // null.
    bool readLocked = IsStream() && system && (flags & AUD_SOUND_FOREIGN_READ) && !(flags & AUD_SOUND_STREAM_TOUCHED);
    CAudScopedLock readGuard(readLocked ? system->soundReadLock : nullptr);
    IAudSoundFreeSyncPoints(this);
    // Taken here because the codec pointer is cleared further down and the answer is needed twice.
    // A subsound using its parent's codec must neither let go of the stream nor release the codec.
    bool sharesCodec = parent && parent->codec == codec;
    if (IsStream() && !sharesCodec)
        IAudStreamLetGo(this);
    if (subsounds) {
        for (int32_t i = 0; i < subsoundCount; i++) {
            AudSound* entry = subsounds[i];
            if (!entry)
                continue;
            // The same sound may sit in several slots. With one sound in slots 0 and 2, slot 2 is
            // emptied while slot 0 is handled, so it is released once and not met again after it
            // is freed.
            for (int32_t j = i + 1; j < subsoundCount; j++) {
                if (subsounds[j] == entry)
                    subsounds[j] = nullptr;
            }
            // The child's pointers to the codec, async record and stream channel are cleared where
            // they equal the parent's. Its parent link goes too, so its own release could no
            // longer tell that they were shared and would free them first.
            if (entry->codec == codec)
                entry->codec = nullptr;
            if (entry->async == async)
                entry->async = nullptr;
            if (entry->streamChannel == streamChannel)
                entry->streamChannel = nullptr;
            // Without this the child's release would call back to empty its slot in the array that
            // is being walked here.
            entry->parent = nullptr;
            subsounds[i] = nullptr;
            entry->Release(true);
        }
        AudMemFree(subsounds, __FILE__, __LINE__, 0);
        subsounds = nullptr;
        sharedSubstream = nullptr;
    }
    // Reached after the subsounds are gone, so none of them can still be using the codec.
    if (!sharesCodec)
        AudCodecRelease(codec);
    codec = nullptr;
    if (IsStream())
        IAudStreamFreeRecord(this);
    // A subsound that shares its parent's async record leaves it alone, by the same rule as for
    // the codec.
    if (!(parent && parent->async == async))
        IAudAsyncFreeRecord(async);
    async = nullptr;
    // A subsound released on its own takes itself out of its parent's array, so the parent does
    // not keep a dangling pointer. Children released by their parent skip this, as their parent
    // link is already null.
    if (parent && subsoundIndex >= 0)
        IAudSoundSetSubsound(parent, subsoundIndex, nullptr);
    AudMemFree(sentence, __FILE__, __LINE__, 0);
    sentence = nullptr;
    AudMemFree(name, __FILE__, __LINE__, 0);
    name = nullptr;
    // Both links change under the list lock because other threads may be walking the system's
    // sounds or a group's members.
    if (system) {
        CAudScopedLock guard(IAudListLock());
        AudLinkRemove(&systemLink);
        AudLinkRemove(&soundGroupLink);
    }
    // With false the contents are torn down but the object's memory stays, for a caller that owns
    // it some other way.
    if (free)
        AudMemDelete(this, __FILE__, __LINE__);
    return AudResOk;
}

// The default for kinds of sound without lockable memory. The out parameters are left untouched,
// so a caller must go by the result; kinds that hold samples override this.
AudResult AudSound::Lock(uint32_t, uint32_t, void** first, void** second, uint32_t* firstLength,
                         uint32_t* secondLength) {
    (void)first, (void)second, (void)firstLength, (void)secondLength;
    return AudResCommandRefused;
}

AudResult AudSound::Unlock(void*, void*, uint32_t, uint32_t) {
    return AudResCommandRefused;
}

// Three of the four values are clamped and the call succeeds whatever is passed. The frequency is
// stored unchecked, so code that divides by it has to deal with 0 itself, as the length query
// does.
AudResult AudSound::SetDefaults(float frequency, float volume, float pan, int32_t priority) {
    defaultFrequency = frequency;
    defaultVolume = Clamp(volume, 0.0f, 1.0f);
    defaultPan = Clamp(pan, -1.0f, 1.0f);
    defaultPriority = priority < 0 ? 0 : priority > 256 ? 256 : priority;
    return AudResOk;
}

// A negative value means no change, so a caller can set one variation alone, for example with (-1,
// 0.5, -1). NaN fails the comparison too and changes nothing.
AudResult AudSound::SetVariations(float frequency, float volume, float pan) {
    if (frequency >= 0.0f)
        frequencyVariation = frequency;
    if (volume >= 0.0f)
        volumeVariation = volume;
    if (pan >= 0.0f)
        panVariation = pan;
    return AudResOk;
}

AudResult AudSound::Set3DMinMaxDistance(float minimum, float maximum) {
    // The conditions are written as negated comparisons so that NaN, for which each comparison is
    // false, is refused as well. Nothing is stored unless both values pass, which keeps 0 <=
    // minimum <= maximum.
    if (!(minimum >= 0.0f) || !(maximum >= 0.0f) || !(minimum <= maximum))
        return AudResInvalidParam;
    minDistance = minimum;
    maxDistance = maximum;
    return AudResOk;
}

// Values out of range are pulled to the nearest limit instead of refused, so 400 degrees becomes
// 360, and NaN becomes 0.
AudResult AudSound::Set3DCone(float insideAngle, float outsideAngle, float outsideVolume) {
    coneInsideAngle = Clamp(insideAngle, 0.0f, 360.0f);
    coneOutsideAngle = Clamp(outsideAngle, 0.0f, 360.0f);
    coneOutsideVolume = Clamp(outsideVolume, 0.0f, 1.0f);
    return AudResOk;
}

// Stores the pointer alone. The common release does not free it, so whoever supplied the memory,
// or the derived kind, stays responsible for it.
AudResult AudSound::SetData(void* pcm) {
    data = pcm;
    return AudResOk;
}

// Copies the opened format into the sound and then makes it visible in the system. Defaults follow
// the format, so the frequency set here replaces the constructor's 44100.
void IAudSoundAttach(AudSound* sound, AudSystem* system, const AudWaveFormat& format, uint32_t mode) {
    sound->system = system;
    sound->format = format.format;
    sound->channels = format.channels;
    sound->defaultFrequency = float(format.frequency);
    sound->length = format.lengthSamples;
    sound->layout = format.layout;
    sound->mode = mode;
    sound->loopStart = 0;
    // Until loop points are set, the loop spans the whole sound.
    sound->loopLength = format.lengthSamples;
    AudSamplesToBytes(format.lengthSamples, &sound->lengthBytes, format.channels, format.format);
    // Linking comes last, so a thread that finds the sound in the list sees its format filled in.
    // Inserting before the list's head puts it at the end, which keeps the order of creation.
    CAudScopedLock guard(IAudListLock());
    AudLinkInsertBefore(&sound->systemLink, &system->sounds);
}

// The new buffer is filled before the old one is freed, so running out of memory leaves the
// earlier name as it was. A null text gives an empty name, which is not the same as having none.
AudResult IAudSoundSetName(AudSound* sound, const char* text, bool unicode) {
    // The buffer has a fixed size and starts zeroed; both copies below stop short of its end, and
    // the zeros left there terminate the text.
    char* copy = static_cast<char*>(AudMemCalloc(AUD_SOUND_NAME_CHARS, __FILE__, __LINE__, 0));
    if (!copy)
        return AudResNoMemory;
    if (text) {
        if (unicode) {
            const uint16_t* wide = reinterpret_cast<const uint16_t*>(text);
            // Wide text takes two bytes a character, so only half as many fit, less one for a
            // two-byte terminator.
            for (uint32_t i = 0; i < AUD_SOUND_NAME_CHARS / 2 - 1 && wide[i]; i++)
                memcpy(copy + 2 * i, &wide[i], 2);
        } else {
            AudStrNCpy(copy, text, AUD_SOUND_NAME_CHARS - 1);
        }
    }
    AudMemFree(sound->name, __FILE__, __LINE__, 0);
    sound->name = copy;
    return AudResOk;
}

// --- Queries ---

AudResult IAudSoundGetDefaults(AudSound* sound, float* frequency, float* volume, float* pan, int32_t* priority) {
    // Each out pointer is optional in this and the following getters, so a caller can ask for a
    // single value.
    if (frequency)
        *frequency = sound->defaultFrequency;
    if (volume)
        *volume = sound->defaultVolume;
    if (pan)
        *pan = sound->defaultPan;
    if (priority)
        *priority = sound->defaultPriority;
    return AudResOk;
}

AudResult IAudSoundGetVariations(AudSound* sound, float* frequency, float* volume, float* pan) {
    if (frequency)
        *frequency = sound->frequencyVariation;
    if (volume)
        *volume = sound->volumeVariation;
    if (pan)
        *pan = sound->panVariation;
    return AudResOk;
}

AudResult IAudSoundGet3DMinMaxDistance(AudSound* sound, float* minDistance, float* maxDistance) {
    if (minDistance)
        *minDistance = sound->minDistance;
    if (maxDistance)
        *maxDistance = sound->maxDistance;
    return AudResOk;
}

AudResult IAudSoundGet3DCone(AudSound* sound, float* insideAngle, float* outsideAngle, float* outsideVolume) {
    if (insideAngle)
        *insideAngle = sound->coneInsideAngle;
    if (outsideAngle)
        *outsideAngle = sound->coneOutsideAngle;
    if (outsideVolume)
        *outsideVolume = sound->coneOutsideVolume;
    return AudResOk;
}

// Checks the whole curve before storing it, so a refused one leaves the previous curve active. The
// array is kept by pointer and must stay alive while the sound may use it.
AudResult IAudSoundSetCustomRolloff(AudSound* sound, const AudRolloffPoint* points, int32_t count) {
    if (count < 0)
        return AudResInvalidParam;
    // Starts at the second point, since each is compared with the one before; the first is
    // accepted as it is. Distances must grow strictly, and the negated comparisons also refuse
    // NaN. Null points skip the loop.
    for (int32_t i = 1; points && i < count; i++) {
        if (!(points[i].distance > points[i - 1].distance) || !(points[i].volume >= 0.0f) ||
            !(points[i].volume <= 1.0f))
            return AudResInvalidParam;
    }
    sound->rolloff = points;
    // Null points remove the curve, and the count is forced to 0 with them so that the two fields
    // always agree.
    sound->rolloffCount = points ? count : 0;
    return AudResOk;
}

AudResult IAudSoundGetCustomRolloff(AudSound* sound, const AudRolloffPoint** points, int32_t* count) {
    if (points)
        *points = sound->rolloff;
    if (count)
        *count = sound->rolloffCount;
    return AudResOk;
}

AudResult IAudSoundGetName(AudSound* sound, char* buffer, int32_t chars) {
    if (!buffer)
        return AudResInvalidParam;
    const char* text = sound->name ? sound->name : "(null)";
    // The copy is capped at the size of the name buffer, so a caller passing a larger size does
    // not cause reads beyond it. A size of 0 or less copies nothing and still succeeds.
    int32_t n = chars < int32_t(AUD_SOUND_NAME_CHARS) ? chars : int32_t(AUD_SOUND_NAME_CHARS);
    for (int32_t i = 0; i < n; i++) {
        buffer[i] = text[i];
        if (!text[i])
            break;
    }
    return AudResOk;
}

// Answers from the sound's own fields where it can and passes other units to the codec. An unknown
// length stays unknown in every PCM-based unit instead of being converted into a large but wrong
// number.
AudResult IAudSoundGetLength(AudSound* sound, uint32_t* length, uint32_t unit) {
    if (!length)
        return AudResInvalidParam;
    bool known = sound->length != AUD_LENGTH_UNKNOWN;
    switch (unit) {
        case AUD_TIME_SENTENCE:
            *length = uint32_t(sound->sentenceCount);
            return AudResOk;
        case AUD_TIME_PCM:
            *length = sound->length;
            return AudResOk;
        // 24000 samples at 48000 Hz give 500 ms. The product is formed in double, because 32 bits
        // would overflow beyond about 4.29 million samples. A frequency of 0 reports unknown.
        case AUD_TIME_MS:
            *length = known && sound->defaultFrequency != 0.0f
                          ? uint32_t(double(sound->length) * 1000.0 / double(sound->defaultFrequency))
                          : AUD_LENGTH_UNKNOWN;
            return AudResOk;
        case AUD_TIME_PCM_BYTES:
            if (!known) {
                *length = AUD_LENGTH_UNKNOWN;
            } else if (sound->mode & AUD_MODE_COMPRESSED_SAMPLE) {
                *length = uint32_t(uint64_t(sound->length) * uint32_t(sound->channels) * 2);
            } else {
                AudSamplesToBytes(sound->length, length, sound->channels, sound->format);
            }
            return AudResOk;
        default:
            // Units such as raw bytes depend on the source file, so a sound without a codec cannot
            // answer them.
            if (!sound->codec)
                return AudResInvalidParam;
            return AudCodecGetLength(sound->codec, length, unit);
    }
}

AudResult IAudSoundGetFormat(AudSound* sound, int32_t* type, uint32_t* format, int32_t* channels, int32_t* bits) {
    if (type)
        *type = sound->type;
    if (format)
        *format = sound->format;
    if (channels)
        *channels = sound->channels;
    if (bits)
        AudFormatBits(sound->format, bits);
    return AudResOk;
}

AudResult IAudSoundGetSubsoundCount(AudSound* sound, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    *count = sound->subsoundCount;
    return AudResOk;
}

AudResult IAudSoundGetTagCount(AudSound* sound, int32_t* count, int32_t* updated) {
    // Either output may be left out, but asking for neither is refused.
    if (!count && !updated)
        return AudResInvalidParam;
    AudTagCount(sound->codec ? sound->codec->tags : nullptr, count, updated);
    return AudResOk;
}

AudResult IAudSoundGetTag(AudSound* sound, const char* name, int32_t index, AudTagInfo* tag) {
    if (!tag)
        return AudResInvalidParam;
    // A sound without a codec or without tags reports that the tag was not found, so callers need
    // not treat it differently from a search that fails.
    if (!sound->codec || !sound->codec->tags)
        return AudResTagNotFound;
    return AudTagGet(sound->codec->tags, name, index, tag);
}

// Refines the stored state for the caller and does not change it. The stored state says ready as
// soon as the open is done, so ongoing reads and streaming have to be derived from the flags.
AudResult IAudSoundGetOpenState(AudSound* sound, int32_t* state, uint32_t* percentBuffered, bool* starving) {
    int32_t open = sound->openState;
    // Busy wins over streaming: a ready sound with a read in progress is reported as buffering, so
    // a caller waiting for ready keeps waiting until the job is over.
    if (open == AUD_OPENSTATE_READY && (sound->flags & AUD_SOUND_BUSY))
        open = AUD_OPENSTATE_BUFFERING;
    else if (open == AUD_OPENSTATE_READY && sound->IsStream() && sound->codec && sound->system &&
             !(sound->system->flags & AUD_INIT_STREAM_FROM_UPDATE) && (sound->flags & AUD_SOUND_STREAM_TOUCHED) &&
             !(sound->flags & AUD_SOUND_STREAM_LET_GO))
        open = AUD_OPENSTATE_STREAMING;
    AudFile* file = sound->codec ? sound->codec->state.file : nullptr;
    if (state)
        *state = open;
    // The fill level is given only for the ready and buffering states. A sound reported as
    // streaming, or one without a file, gives 0.
    if (percentBuffered)
        *percentBuffered = file && (open == AUD_OPENSTATE_READY || open == AUD_OPENSTATE_BUFFERING)
                               ? uint32_t(file->percentBuffered.load())
                               : 0;
    // No kind of file here runs dry while it plays: only network streams can starve.
    if (starving)
        *starving = false;
    // The return value is the outcome of the background open, not of this query. A missing file
    // thus shows up here as file not found, while the state says error.
    return sound->async ? IAudAsyncResult(sound->async) : AudResOk;
}

AudResult IAudSoundSetUserData(AudSound* sound, void* value) {
    sound->userData = value;
    return AudResOk;
}

AudResult IAudSoundGetUserData(AudSound* sound, void** value) {
    if (!value)
        return AudResInvalidParam;
    *value = sound->userData;
    return AudResOk;
}

AudResult IAudSoundSetUserData2(AudSound* sound, void* value) {
    sound->userData2 = value;
    return AudResOk;
}

AudResult IAudSoundGetUserData2(AudSound* sound, void** value) {
    if (!value)
        return AudResInvalidParam;
    *value = sound->userData2;
    return AudResOk;
}

// Moves the sound to another group, or back to the master group for null. It needs an attached
// system, since that is where the master group comes from.
AudResult IAudSoundSetSoundGroup(AudSound* sound, AudSoundGroup* group) {
    AudSystem* system = sound->system;
    if (!system)
        return AudResNotInitialized;
    if (!group)
        group = system->masterSoundGroup;
    // A stream's ring sample is moved along to the same group. This nested call takes the list
    // lock itself and ends before the lock is taken below.
    if (sound->IsStream() && sound->ringSample)
        IAudSoundSetSoundGroup(sound->ringSample, group);
    CAudScopedLock guard(IAudListLock());
    // The sound has one group node, so it must leave the old group before it is put into the new
    // one.
    AudLinkRemove(&sound->soundGroupLink);
    sound->soundGroup = group;
    if (group) {
        AudLinkInsertBefore(&sound->soundGroupLink, &group->sounds);
        AudLinkInsertAfter(&group->link, &system->soundGroupsLimited);
    }
    return AudResOk;
}

AudResult IAudSoundGetSoundGroup(AudSound* sound, AudSoundGroup** group) {
    if (!group)
        return AudResInvalidParam;
    *group = sound->soundGroup;
    return AudResOk;
}

// --- Helpers ---

AudSound* IAudSoundSentenceSound(const AudSound* sound, int32_t entry) {
    // A sentence entry holds the index of a subsound, so two lookups are needed and both are range
    // checked. The result may also be null when the slot itself is empty.
    if (!sound->sentence || entry < 0 || entry >= sound->sentenceCount || !sound->subsounds)
        return nullptr;
    int32_t index = sound->sentence[entry].subsound;
    return index >= 0 && index < sound->subsoundCount ? sound->subsounds[index] : nullptr;
}

// Fractions are dropped: 25 ms at 8000 Hz is sample 200, and 402 bytes of mono 16-bit is sample
// 201. A unit other than these two passes through unchanged, as if it were samples already.
uint32_t IAudSoundToSamples(const AudSound* sound, uint32_t value, uint32_t unit) {
    if (unit == AUD_TIME_MS)
        return uint32_t(double(value) * double(sound->defaultFrequency) * 0.001);
    if (unit == AUD_TIME_PCM_BYTES) {
        uint32_t samples = 0;
        AudBytesToSamples(value, &samples, sound->channels, sound->format);
        return samples;
    }
    return value;
}

// The reverse conversion, with 200 samples at 8000 Hz giving 25 ms. A frequency that is not
// positive yields 0 here, unlike the length query, which reports unknown for a frequency of 0.
uint32_t IAudSoundFromSamples(const AudSound* sound, uint32_t samples, uint32_t unit) {
    if (unit == AUD_TIME_MS)
        return sound->defaultFrequency > 0.0f ? uint32_t(double(samples) * 1000.0 / sound->defaultFrequency) : 0;
    if (unit == AUD_TIME_PCM_BYTES) {
        uint32_t bytes = 0;
        AudSamplesToBytes(samples, &bytes, sound->channels, sound->format);
        return bytes;
    }
    return samples;
}

// --- Entry points: a sound is looked up among the live systems' sounds before it is touched ---

AudResult AudSoundRelease(AudSound* sound) {
    AudResult valid = IAudSoundValidate(sound);
    if (valid != AudResOk)
        return valid;
    // Passing true frees the object as well, so the caller's pointer is dead after success. If
    // stopping the channels fails, the sound stays alive and the handle remains good.
    return sound->Release(true);
}

AudResult AudSoundLock(AudSound* sound, uint32_t offset, uint32_t length, void** first, void** second,
                       uint32_t* firstLength, uint32_t* secondLength) {
    AudResult valid = IAudSoundValidate(sound);
    if (valid != AudResOk)
        return valid;
    // While the open is still running, or after it failed, there may be no sample memory to hand
    // out, so the kind's own lock is not called.
    if (sound->openState != AUD_OPENSTATE_READY)
        return AudResNotReady;
    return sound->Lock(offset, length, first, second, firstLength, secondLength);
}

// Takes back the pointers and lengths that the lock gave out, both parts of a wrapped range
// included, and applies the same checks in the same order.
AudResult AudSoundUnlock(AudSound* sound, void* first, void* second, uint32_t firstLength, uint32_t secondLength) {
    AudResult valid = IAudSoundValidate(sound);
    if (valid != AudResOk)
        return valid;
    if (sound->openState != AUD_OPENSTATE_READY)
        return AudResNotReady;
    return sound->Unlock(first, second, firstLength, secondLength);
}
