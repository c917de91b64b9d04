// A sound's sub-sounds and the sentence that plays them in sequence (aud_soundi.h).
#include <cstring>

#include "External/Src/Aud/src/aud_async.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_voice.h"

namespace {

// True for the single sub-stream object that stands in for several indices of its parent.
bool SharedSubstream(const AudSound* sound) {
    return sound->parent && sound->parent->sharedSubstream == sound;
}

// Whether `entry` can stand in `sound`'s sentence beside the others (`format` and `channels` of
// the first, or taken from it when `take`).
AudResult Matches(const AudSound* sound, bool entryStream, uint32_t entryMode, uint32_t entryFormat,
                  int32_t entryChannels, uint32_t* format, int32_t* channels, bool take) {
    // Streams and samples cannot share a sentence, nor can compressed and decoded data.
    if (entryStream != sound->IsStream() ||
        (entryMode & AUD_MODE_COMPRESSED_SAMPLE) != (sound->mode & AUD_MODE_COMPRESSED_SAMPLE))
        return AudResSubsoundMismatch;
    if (take) {
        *format = entryFormat;
        *channels = entryChannels;
    } else if (entryFormat != *format || entryChannels != *channels) {
        return AudResFormat;
    }
    // Sample entries have to be in software; streams are exempt from this check.
    if (!(entryMode & AUD_MODE_SOFTWARE) && !entryStream)
        return AudResNeedsSoftware;
    return AudResOk;
}

// A shared sub-stream is one object for many indices, so its own length says nothing about `index`
// and the codec is asked instead. Empty slots and unknown lengths count as 0.
uint32_t EntryLength(AudSound* sound, int32_t index) {
    AudSound* entry = sound->subsounds ? sound->subsounds[index] : nullptr;
    if (entry && entry == sound->sharedSubstream && sound->codec) {
        AudWaveFormat format;
        if (AudCodecGetWaveFormat(sound->codec, index, &format) == AudResOk)
            return format.lengthSamples;
        return 0;
    }
    return entry && entry->length != AUD_LENGTH_UNKNOWN ? entry->length : 0;
}

void Retotal(AudSound* sound) {
    uint64_t total = 0;
    for (int32_t i = 0; i < sound->sentenceCount; i++)
        total += sound->sentence[i].length;
    // Added up in 64 bits and capped, so a long sentence cannot wrap to a short length. The loop
    // is reset to the whole sentence, dropping earlier loop points.
    sound->length = total > 0xFFFFFFFE ? 0xFFFFFFFE : uint32_t(total);
    sound->loopStart = 0;
    sound->loopLength = sound->length;
}

}  // namespace

// Puts `entry` into a slot, or empties it when null, and brings the sentence, the total length and
// playing voices into line. The checks come before the first change, so a refused entry alters
// nothing.
AudResult IAudSoundSetSubsound(AudSound* sound, int32_t index, AudSound* entry) {
    if (index < 0 || index >= sound->subsoundCount || !sound->subsounds)
        return AudResInvalidParam;
    // An entry that already belongs to this sound is accepted; one with another parent is not.
    if (entry && entry->parent && entry->parent != sound)
        return AudResSubsoundHasParent;
    if (SharedSubstream(sound))
        return AudResSubsoundInsideSample;
    // Once a sentence exists its format is settled, so the entry must match the sound rather than
    // define it.
    if (entry && sound->sentence) {
        uint32_t format = sound->format;
        int32_t channels = sound->channels;
        AudResult result = Matches(sound, entry->IsStream(), entry->mode, entry->format, entry->channels, &format,
                                   &channels, false);
        if (result != AudResOk)
            return result;
    }
    AudSystem* system = sound->system;
    bool streamPlaying = sound->IsStream() && sound->playingChannels > 0 && system;
    // Held until return, and taken only when playback could be using what changes; the stream lock
    // comes before the DSP lock.
    CAudScopedLock streamGuard(streamPlaying ? system->streamDataLock : nullptr);
    bool software = (sound->mode & AUD_MODE_SOFTWARE) && system;
    CAudScopedLock dspGuard(software ? system->dspLock : nullptr);

    // Must be read before the slot changes, as the voice correction below needs the difference.
    uint32_t oldLength = EntryLength(sound, index);
    AudSound* old = sound->subsounds[index];
    if (old) {
        old->parent = nullptr;
        // A sample that shares the parent's codec loses it on leaving, so it keeps no pointer to a
        // codec it does not own.
        if (old->codec == sound->codec && !old->IsStream())
            old->codec = nullptr;
        old->subsoundIndex = -1;
        sound->subsoundsSet--;
    }
    sound->subsounds[index] = entry;
    uint32_t newLength = 0;
    if (entry) {
        // A sample without a codec borrows the parent's while it is attached.
        if (!entry->IsStream() && !entry->codec)
            entry->codec = sound->codec;
        entry->parent = sound;
        entry->subsoundIndex = index;
        sound->subsoundsSet++;
        newLength = entry->length != AUD_LENGTH_UNKNOWN ? entry->length : 0;
    }
    // The same sub-sound may occur several times in a sentence, so the whole list is searched.
    for (int32_t i = 0; i < sound->sentenceCount; i++) {
        if (sound->sentence[i].subsound == index)
            sound->sentence[i].length = newLength;
    }
    if (sound->sentence)
        Retotal(sound);
    // Voices already playing this sample hold their own loop range and position, which must follow
    // the new total.
    if (software && !sound->IsStream() && sound->format >= AUD_FORMAT_PCM8 && sound->format <= AUD_FORMAT_FLOAT &&
        sound->sentence) {
        for (int32_t c = 0; c < system->channelCount; c++) {
            AudChannel* channel = &system->channels[c];
            if (channel->voiceCount <= 0 || !channel->voices[0] || channel->voices[0]->sound != sound)
                continue;
            for (int32_t v = 0; v < channel->voiceCount; v++) {
                AudVoice* voice = channel->voices[v];
                voice->SetLoopPoints(0, sound->length);
                bool past = false;
                // Looks for the changed sub-sound among the entries the voice has already played.
                for (int32_t e = 0; e < voice->sentenceIndex && e < sound->sentenceCount; e++)
                    past = past || sound->sentence[e].subsound == index;
                // What lies behind the voice changed size, so its position shifts by the
                // difference: from 1000 to 1500 samples moves it on by 500.
                if (past)
                    voice->position += newLength - oldLength;
            }
        }
    }
    if (sound->IsStream() && entry)
        sound->flags |= AUD_SOUND_SENTENCE_CHANGED;
    return AudResOk;
}

// An empty slot is a success with a null result. The pointer is stored before the later checks, so
// it is set even when AudResNotReady comes back.
AudResult IAudSoundGetSubsound(AudSound* sound, int32_t index, AudSound** out) {
    if (!out || index < 0 || index >= sound->subsoundCount || !sound->subsounds)
        return AudResInvalidParam;
    AudSound* entry = sound->subsounds[index];
    *out = entry;
    if (!entry)
        return AudResOk;
    bool nonBlocking = (sound->mode & AUD_MODE_NONBLOCKING) != 0;
    if (nonBlocking && entry->IsStream() && entry->openState == AUD_OPENSTATE_SEEKING)
        return AudResNotReady;
    // The shared object is switched to `index`, so a pointer obtained earlier for another index
    // now stands for this one as well.
    if (entry == sound->sharedSubstream) {
        entry->subsoundIndex = index;
        AudResult result = IAudSoundSelectSubsound(entry, index, false);
        if (result != AudResOk)
            return result;
    }
    if (nonBlocking && entry->IsStream() && !IAudStreamAtSubsoundStart(entry, index)) {
        // Both states change before the request is queued, so the caller finds the sounds seeking
        // as soon as this returns.
        entry->openState = AUD_OPENSTATE_SEEKING;
        sound->openState = AUD_OPENSTATE_SEEKING;
        return IAudAsyncQueue(entry);
    }
    return AudResOk;
}

// Checks the whole list and builds the new sentence before touching the old one, so a bad index, a
// mismatch or a lack of memory leaves the current sentence in place.
AudResult IAudSoundSetSubsoundSentence(AudSound* sound, const int32_t* list, int32_t count) {
    AudSystem* system = sound->system;
    CAudScopedLock guard(system ? system->streamDataLock : nullptr);
    if (sound->subsoundCount <= 0 || count <= 0)
        return AudResInvalidParam;
    if (!(sound->mode & AUD_MODE_SOFTWARE) && !sound->IsStream())
        return AudResNeedsSoftware;
    uint32_t format = sound->format;
    int32_t channels = sound->channels;
    // A sample takes its format and channels from the first filled slot in the list; a stream
    // compares the entries with its own.
    bool take = !sound->IsStream();
    for (int32_t i = 0; i < count; i++) {
        // A null list means the sub-sounds in order: 0, 1, 2 and so on up to `count`.
        int32_t index = list ? list[i] : i;
        if (index < 0 || index >= sound->subsoundCount)
            return AudResInvalidParam;
        AudSound* entry = sound->subsounds ? sound->subsounds[index] : nullptr;
        AudResult result = AudResOk;
        if (entry == sound->sharedSubstream && entry && sound->codec) {
            // For a shared sub-stream the codec's format for this index is compared, not that of
            // the object, which may be set to another index.
            AudWaveFormat wave;
            result = AudCodecGetWaveFormat(sound->codec, index, &wave);
            if (result == AudResOk)
                result = Matches(sound, true, entry->mode, wave.format, wave.channels, &format, &channels, take);
            // The first filled slot has set the format, so the rest are compared with it; empty
            // slots pass unchecked and have length 0.
            take = false;
        } else if (entry) {
            result = Matches(sound, entry->IsStream(), entry->mode, entry->format, entry->channels, &format,
                             &channels, take);
            take = false;
        }
        if (result != AudResOk)
            return result;
    }
    AudSentenceEntry* sentence =
        static_cast<AudSentenceEntry*>(AudMemAlloc(sizeof(AudSentenceEntry) * size_t(count), __FILE__, __LINE__, 0));
    if (!sentence)
        return AudResNoMemory;
    for (int32_t i = 0; i < count; i++) {
        sentence[i].subsound = list ? list[i] : i;
        sentence[i].length = EntryLength(sound, sentence[i].subsound);
    }
    if (!sound->IsStream()) {
        sound->format = format;
        sound->channels = channels;
    }
    AudMemFree(sound->sentence, __FILE__, __LINE__, 0);
    sound->sentence = sentence;
    sound->sentenceCount = count;
    Retotal(sound);
    // The stream begins with the codec of the first entry, provided that slot is filled.
    if (sound->IsStream() && sound->subsounds && sound->subsounds[sentence[0].subsound]) {
        IAudStreamUseCodecOf(sound, sound->subsounds[sentence[0].subsound]);
        sound->flags |= AUD_SOUND_SENTENCE_CHANGED;
    }
    return AudResOk;
}
