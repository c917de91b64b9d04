// A sound's mode word, loop settings and codec pass-throughs, and the multi-channel sample
// (aud_soundi.h).
#include <cstring>

#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// The three rolloff choices exclude each other, so they are cleared as a group before one is set.
const uint32_t ROLLOFF_BITS = AUD_MODE_3D_INVERSE_ROLLOFF | AUD_MODE_3D_LINEAR_ROLLOFF | AUD_MODE_3D_CUSTOM_ROLLOFF;

// The units the loop point calls accept; any other makes them return AudResFormat.
bool TimeUnit(uint32_t unit) {
    return unit == AUD_TIME_MS || unit == AUD_TIME_PCM || unit == AUD_TIME_PCM_BYTES;
}

// Milliseconds go through the default frequency and lose their fraction: 500 ms at 44100 Hz is
// 22050 samples.
uint32_t ToSamples(const AudSound* sound, uint32_t value, uint32_t unit) {
    if (unit == AUD_TIME_MS)
        return uint32_t(double(value) * double(sound->defaultFrequency) * 0.001);
    return IAudSoundToSamples(sound, value, unit);
}

}  // namespace

// Loop, head or world relative, rolloff and 2D or 3D change only when the request names one of
// their bits. The geometry and keep bits follow the request outright, so leaving them out clears
// them.
AudResult AudSound::SetMode(uint32_t requested) {
    // When several loop bits are given, off wins over normal and normal over bidirectional,
    // leaving exactly one set.
    if (requested & AUD_SOUND_LOOP_BITS) {
        uint32_t loop = (requested & AUD_MODE_LOOP_OFF)      ? AUD_MODE_LOOP_OFF
                        : (requested & AUD_MODE_LOOP_NORMAL) ? AUD_MODE_LOOP_NORMAL
                                                             : AUD_MODE_LOOP_BIDI;
        mode = (mode & ~AUD_SOUND_LOOP_BITS) | loop;
        // A stream's ring sample has a mode word of its own, so its loop bits must be kept equal
        // to the stream's.
        if (IsStream()) {
            if (!ringSample)
                return AudResInternal;
            ringSample->mode = (ringSample->mode & ~AUD_SOUND_LOOP_BITS) | loop;
        }
    }
    if (requested & AUD_MODE_3D_HEAD_RELATIVE)
        mode = (mode & ~AUD_MODE_3D_WORLD_RELATIVE) | AUD_MODE_3D_HEAD_RELATIVE;
    else if (requested & AUD_MODE_3D_WORLD_RELATIVE)
        mode = (mode & ~AUD_MODE_3D_HEAD_RELATIVE) | AUD_MODE_3D_WORLD_RELATIVE;
    if (requested & ROLLOFF_BITS) {
        uint32_t rolloff = (requested & AUD_MODE_3D_INVERSE_ROLLOFF)  ? AUD_MODE_3D_INVERSE_ROLLOFF
                           : (requested & AUD_MODE_3D_LINEAR_ROLLOFF) ? AUD_MODE_3D_LINEAR_ROLLOFF
                                                                      : AUD_MODE_3D_CUSTOM_ROLLOFF;
        mode = (mode & ~ROLLOFF_BITS) | rolloff;
    }
    const uint32_t kept = AUD_MODE_3D_IGNORE_GEOMETRY | AUD_MODE_KEEP;
    mode = (mode & ~kept) | (requested & kept);
    // A sound in hardware keeps its 2D or 3D choice; for others 2D wins when both are asked for.
    if (!(mode & AUD_MODE_HARDWARE)) {
        if (requested & AUD_MODE_2D)
            mode = (mode & ~AUD_MODE_3D) | AUD_MODE_2D;
        else if (requested & AUD_MODE_3D)
            mode = (mode & ~AUD_MODE_2D) | AUD_MODE_3D;
    }
    return AudResOk;
}

AudResult AudSound::SetLoopCount(int32_t count) {
    // Zero turns looping off, and any other count, negative ones included, selects the normal
    // loop. The count is stored only once the mode change has succeeded.
    AudResult result = SetMode(count ? AUD_MODE_LOOP_NORMAL : AUD_MODE_LOOP_OFF);
    if (result != AudResOk)
        return result;
    loopCount = count;
    return AudResOk;
}

// The end point is inclusive. Points out of range are corrected rather than refused: with a length
// of 1000, a start of 1200 and an end of 0 become 0 and 999, a loop of 1000 samples.
AudResult AudSound::SetLoopPoints(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit) {
    if (!TimeUnit(startUnit) || !TimeUnit(endUnit))
        return AudResFormat;
    uint32_t first = ToSamples(this, start, startUnit);
    uint32_t last = ToSamples(this, end, endUnit);
    if (first >= length)
        first = 0;
    if (last >= length || last == 0)
        last = length - 1;
    // Equal points are refused too, so the shortest loop is two samples.
    if (!(first < last))
        return AudResInvalidParam;
    loopStart = first;
    loopLength = last - first + 1;
    return AudResOk;
}

AudResult IAudSoundGetMode(AudSound* sound, uint32_t* mode) {
    if (!mode)
        return AudResInvalidParam;
    *mode = sound->mode;
    return AudResOk;
}

AudResult IAudSoundGetLoopCount(AudSound* sound, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    *count = sound->loopCount;
    return AudResOk;
}

// Either output may be null, and the unit is checked only for an output that is wanted.
AudResult IAudSoundGetLoopPoints(AudSound* sound, uint32_t* start, uint32_t startUnit, uint32_t* end,
                                 uint32_t endUnit) {
    if ((start && !TimeUnit(startUnit)) || (end && !TimeUnit(endUnit)))
        return AudResFormat;
    if (start)
        *start = IAudSoundFromSamples(sound, sound->loopStart, startUnit);
    // Turns the length back into an inclusive end: a start of 100 and a length of 50 give 149.
    if (end)
        *end = IAudSoundFromSamples(sound, sound->loopStart + sound->loopLength - 1, endUnit);
    return AudResOk;
}

AudResult IAudSoundGetCodecChannelCount(AudSound* sound, int32_t* count) {
    // A codec may leave its channel callbacks null; this call and the two below then answer
    // AudResFormat.
    if (!sound->codec || !sound->codec->description.channelCount)
        return AudResFormat;
    return sound->codec->description.channelCount(&sound->codec->state, count);
}

AudResult IAudSoundSetCodecChannelValue(AudSound* sound, int32_t channel, float value) {
    if (!sound->codec || !sound->codec->description.setChannel)
        return AudResFormat;
    return sound->codec->description.setChannel(&sound->codec->state, channel, value);
}

AudResult IAudSoundGetCodecChannelValue(AudSound* sound, int32_t channel, float* value) {
    if (!sound->codec || !sound->codec->description.getChannel)
        return AudResFormat;
    return sound->codec->description.getChannel(&sound->codec->state, channel, value);
}

// --- The multi-channel sample ---

namespace {

// Moves `frames` samples of one channel between a sub-sample's region and channel `k` of the
// interleaved scratch data of `n` channels; AudResFormat for a format it cannot split.
AudResult Interleave(uint8_t* scratch, uint8_t* region, uint32_t regionBytes, uint32_t format, int32_t k, int32_t n,
                     bool toScratch) {
    uint32_t width;
    // `width` is the piece that stays together for one channel: a sample for PCM and float, a
    // larger group for some of the packed formats.
    switch (format) {
        case AUD_FORMAT_PCM8:
        case AUD_FORMAT_COMPRESSED_A: width = 1; break;
        case AUD_FORMAT_PCM16:
        case AUD_FORMAT_ADPCM14: width = 2; break;
        case AUD_FORMAT_PCM24: width = 3; break;
        case AUD_FORMAT_PCM32:
        case AUD_FORMAT_FLOAT: width = 4; break;
        // Two channels alternate every 4 bytes; any other channel count alternates in pieces of
        // 36.
        case AUD_FORMAT_IMAADPCM: width = n == 2 ? 4 : 36; break;
        case AUD_FORMAT_ADPCM28: width = 16; break;
        default: return AudResFormat;
    }
    // A tail shorter than one piece is not copied: 10 bytes at a width of 4 move two pieces.
    uint32_t units = regionBytes / width;
    for (uint32_t i = 0; i < units; i++) {
        // With 16-bit stereo, piece 3 of channel 1 lies at (3 * 2 + 1) * 2 = byte 14 of the
        // scratch data and at byte 6 of its own region.
        uint8_t* interleaved = scratch + (size_t(i) * uint32_t(n) + uint32_t(k)) * width;
        uint8_t* own = region + size_t(i) * width;
        if (toScratch)
            memcpy(interleaved, own, width);
        else
            memcpy(own, interleaved, width);
    }
    return AudResOk;
}

}  // namespace

// Gathers the range from the sub-samples, one per channel, into the scratch buffer and hands that
// out as one region. On success the system's sample lock stays held until Unlock, so each
// successful call needs its Unlock.
AudResult AudMultiSample::Lock(uint32_t offset, uint32_t count, void** first, void** second, uint32_t* firstLength,
                               uint32_t* secondLength) {
    if (subsampleCount == 0)
        return AudSound::Lock(offset, count, first, second, firstLength, secondLength);
    if (mode & AUD_MODE_COMPRESSED_SAMPLE)
        return AudResFormat;
    // The scratch buffer is the system's shared work buffer: a longer lock would run past it.
    if (!scratch || count > uint32_t(AUD_SHARED_WORK_BYTES))
        return AudResInvalidParam;
    // Guards the shared scratch data from here to Unlock; the failure paths below leave it
    // themselves, since no Unlock follows a failed lock.
    AudCritSectEnter(system->sampleLock);
    // Unlock works from these two values, not from its arguments, to find the same range again.
    lockedOffset = offset;
    lockedLength = count;
    int32_t n = subsampleCount;
    for (int32_t k = 0; k < n; k++) {
        AudSound* sub = subsamples[k];
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t l1 = 0, l2 = 0;
        // Each sub-sample holds one channel, so it gets an equal share: for stereo, 4096 bytes at
        // 8192 become 2048 bytes at 4096.
        AudResult result = sub->Lock(offset / uint32_t(n), count / uint32_t(n), &p1, &p2, &l1, &l2);
        if (result != AudResOk) {
            AudCritSectLeave(system->sampleLock);
            return result;
        }
        result = Interleave(scratch, static_cast<uint8_t*>(p1), l1, format, k, n, true);
        // The wrapped part continues where the first ended in the interleaved data: with two
        // channels and 1000 bytes in the first part, at byte 2000.
        if (result == AudResOk && p2)
            result = Interleave(scratch + size_t(l1) * uint32_t(n), static_cast<uint8_t*>(p2), l2, format, k, n, true);
        // The data is copied by now, so the sub-sample need not stay locked while the caller works
        // on the scratch buffer.
        sub->Unlock(p1, p2, l1, l2);
        if (result != AudResOk) {
            AudCritSectLeave(system->sampleLock);
            return result;
        }
    }
    if (first)
        *first = scratch;
    if (firstLength)
        *firstLength = count;
    // The scratch data is contiguous, so callers never see a second part, even if the sub-samples
    // wrapped.
    if (second)
        *second = nullptr;
    if (secondLength)
        *secondLength = 0;
    return AudResOk;
}

// Splits the scratch data back into the sub-samples over the whole locked range, whatever lengths
// are passed in, then leaves the lock that Lock entered.
AudResult AudMultiSample::Unlock(void* first, void* second, uint32_t firstLength, uint32_t secondLength) {
    if (subsampleCount == 0)
        return AudSound::Unlock(first, second, firstLength, secondLength);
    int32_t n = subsampleCount;
    AudResult outcome = AudResOk;
    for (int32_t k = 0; k < n; k++) {
        AudSound* sub = subsamples[k];
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t l1 = 0, l2 = 0;
        AudResult result = sub->Lock(lockedOffset / uint32_t(n), lockedLength / uint32_t(n), &p1, &p2, &l1, &l2);
        if (result != AudResOk) {
            // One failing channel does not stop the others from being written; the first error is
            // the one returned.
            outcome = outcome == AudResOk ? result : outcome;
            continue;
        }
        result = Interleave(scratch, static_cast<uint8_t*>(p1), l1, format, k, n, false);
        if (result == AudResOk && p2)
            result = Interleave(scratch + size_t(l1) * uint32_t(n), static_cast<uint8_t*>(p2), l2, format, k, n, false);
        sub->Unlock(p1, p2, l1, l2);
        if (result != AudResOk && outcome == AudResOk)
            outcome = result;
    }
    AudCritSectLeave(system->sampleLock);
    return outcome;
}

// Stores the values in this sample first and then in each sub-sample, so the channels stay alike;
// the setters below follow the same pattern.
AudResult AudMultiSample::SetDefaults(float frequency, float volume, float pan, int32_t priority) {
    AudSound::SetDefaults(frequency, volume, pan, priority);
    for (int32_t k = 0; k < subsampleCount; k++)
        subsamples[k]->SetDefaults(frequency, volume, pan, priority);
    return AudResOk;
}

AudResult AudMultiSample::SetVariations(float frequency, float volume, float pan) {
    AudSound::SetVariations(frequency, volume, pan);
    for (int32_t k = 0; k < subsampleCount; k++)
        subsamples[k]->SetVariations(frequency, volume, pan);
    return AudResOk;
}

// The result is that of this sample's own call; those of the sub-samples are not passed on.
AudResult AudMultiSample::Set3DMinMaxDistance(float minimum, float maximum) {
    AudResult result = AudSound::Set3DMinMaxDistance(minimum, maximum);
    for (int32_t k = 0; k < subsampleCount; k++)
        subsamples[k]->Set3DMinMaxDistance(minimum, maximum);
    return result;
}

AudResult AudMultiSample::Set3DCone(float insideAngle, float outsideAngle, float outsideVolume) {
    AudSound::Set3DCone(insideAngle, outsideAngle, outsideVolume);
    for (int32_t k = 0; k < subsampleCount; k++)
        subsamples[k]->Set3DCone(insideAngle, outsideAngle, outsideVolume);
    return AudResOk;
}

AudResult AudMultiSample::SetMode(uint32_t requested) {
    AudResult result = AudSound::SetMode(requested);
    for (int32_t k = 0; k < subsampleCount; k++)
        subsamples[k]->SetMode(requested);
    return result;
}

AudResult AudMultiSample::SetLoopCount(int32_t count) {
    AudResult result = AudSound::SetLoopCount(count);
    for (int32_t k = 0; k < subsampleCount; k++)
        subsamples[k]->SetLoopCount(count);
    return result;
}

// Each sub-sample gets the points as given and converts and checks them by its own settings.
AudResult AudMultiSample::SetLoopPoints(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit) {
    AudResult result = AudSound::SetLoopPoints(start, startUnit, end, endUnit);
    for (int32_t k = 0; k < subsampleCount; k++)
        subsamples[k]->SetLoopPoints(start, startUnit, end, endUnit);
    return result;
}

// Stops playback, gives back the shared buffer, releases the sub-samples and then the sample
// itself. A second call during a release is refused.
AudResult AudMultiSample::Release(bool free) {
    if (flags & AUD_SOUND_RELEASING)
        return AudResInvalidHandle;
    if (system) {
        // Stopping comes first: if it fails, nothing has been freed and the sample is still whole.
        AudResult result = IAudSystemStopSound(system, this);
        if (result != AudResOk)
            return result;
        // Only a sample counted as a user of the work buffer may give it back.
        if (scratch && counted)
            AudSharedBufferRelease(&system->workBuffer);
    }
    scratch = nullptr;
    for (int32_t k = 0; k < subsampleCount; k++) {
        AudSound* sub = subsamples[k];
        // The slot and the parent link are cut before the release, so neither side still points at
        // the other while the sub-sample goes away.
        subsamples[k] = nullptr;
        if (!sub)
            continue;
        sub->parent = nullptr;
        sub->Release(true);
    }
    // With a count of zero, Lock and Unlock act as for a plain sample.
    subsampleCount = 0;
    return AudSound::Release(free);
}
