// The stream sound: decoding into its ring, positioning, its playback record's life and the
// system's stream pass (aud_stream.h).
#include "External/Src/Aud/src/aud_stream.h"

#include <cstring>

#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// The cast is unchecked, so callers must pass a sound that really is a stream.
AudStreamSound* StreamOf(AudSound* sound) {
    return static_cast<AudStreamSound*>(sound);
}

// The loop-off bit wins when it is set together with a loop bit.
bool Loops(const AudSound* sound) {
    return (sound->mode & (AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI)) && !(sound->mode & AUD_MODE_LOOP_OFF);
}

// The size of one sample across all channels. It stays 0 when the conversion writes nothing, which
// DecodeInto answers with AudResFormat.
uint32_t FrameBytes(const AudSound* sound) {
    uint32_t bytes = 0;
    AudSamplesToBytes(1, &bytes, sound->channels, sound->format);
    return bytes;
}

// Silence over `count` samples of the ring from `offset`, wrapping at its end.
void Silence(AudSound* ring, uint32_t offset, uint32_t count) {
    uint32_t length = ring->length;
    if (!length || !count)
        return;
    offset %= length;
    // In a ring of 1000, 300 samples from 900 become 100 at 900 and 200 at 0. The second part is
    // capped at the ring length, so a huge count clears the ring once instead of running past it.
    uint32_t first = count < length - offset ? count : length - offset;
    IAudSoundFillSilence(ring, offset, first);
    if (count > first)
        IAudSoundFillSilence(ring, 0, count - first < length ? count - first : length);
}

// Decodes `count` samples of the stream's current source into the ring at `offset` (no wrap).
AudResult DecodeInto(AudStreamSound* stream, uint32_t offset, uint32_t count, uint32_t* samples) {
    *samples = 0;
    AudSound* ring = stream->ringSample;
    uint32_t frame = FrameBytes(ring);
    if (!frame)
        return AudResFormat;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    // The lock works in bytes while the callers count samples. They cut their runs at the ring's
    // end, so the first span holds the whole run and the second needs no data.
    AudResult result = ring->Lock(offset * frame, count * frame, &first, &second, &firstLength, &secondLength);
    if (result != AudResOk)
        return result;
    uint32_t got = 0;
    result = IAudSoundReadData(stream, first, firstLength, &got);
    // The unlock comes before the read's result is looked at, so a failed read does not leave the
    // ring locked.
    ring->Unlock(first, second, firstLength, secondLength);
    *samples = got / frame;
    return result;
}

// The stream itself is the source when it has no sub-sounds, when the current index is out of
// range or when that slot is empty.
AudSound* CurrentSource(AudStreamSound* stream) {
    if (stream->subsounds && stream->currentSubsound >= 0 && stream->currentSubsound < stream->subsoundCount &&
        stream->subsounds[stream->currentSubsound])
        return stream->subsounds[stream->currentSubsound];
    return stream;
}

// A shared sub-stream stands for all entries, so its own length need not belong to the current
// one; the codec is asked for the current index instead. If the codec fails, the source's own
// length is used.
uint32_t SourceLength(AudStreamSound* stream, AudSound* source) {
    if (source != stream && stream->codec && source == stream->sharedSubstream) {
        AudWaveFormat format;
        if (AudCodecGetWaveFormat(stream->codec, stream->currentSubsound, &format) == AudResOk)
            return format.lengthSamples;
    }
    return source->length;
}

// The fill of a stream without a sentence (or one entry of a sentence, single pass).
AudResult FillPlain(AudStreamSound* stream, uint32_t offset, uint32_t count, uint32_t* written, bool singlePass) {
    AudSound* ring = stream->ringSample;
    uint32_t ringLength = ring->length;
    // A single pass ignores looping because FillSentence counts loops over the whole sentence. A
    // negative loopsLeft loops without end, since it is not 0 and is not counted down.
    bool looping = Loops(stream) && stream->loopsLeft != 0 && !singlePass;
    uint32_t done = 0;
    // Loop points from a file may enclose no data: two loop restarts in a row without a sample
    // between them end the fill.
    int32_t emptyRestarts = 0;
    while (done < count && !stream->decodeFinished && emptyRestarts < 2) {
        AudSound* source = CurrentSource(stream);
        uint32_t length = SourceLength(stream, source);
        bool known = length != AUD_LENGTH_UNKNOWN;
        bool bounded = looping || known;
        // The end is the last sample to play, inclusive, and is computed in 64 bits so that start
        // plus length cannot overflow. A loop from 1000 of length 500 ends at 1499.
        uint64_t loopEnd = looping ? uint64_t(stream->loopStart) + stream->loopLength - 1 : uint64_t(length) - 1;
        if (!looping && !known)
            loopEnd = UINT64_MAX;
        uint32_t n = count - done;
        // A run stops at the ring's end because DecodeInto does not wrap; the next round goes on
        // at offset 0.
        if (n > ringLength - offset)
            n = ringLength - offset;
        if (bounded) {
            // With the loop end at 1499 and the position at 1400, 100 samples are left, so a
            // request for 512 is cut to 100. A position already past the end leaves 0, which
            // counts as an end below.
            uint64_t left = stream->position > loopEnd ? 0 : loopEnd - stream->position + 1;
            if (n > left)
                n = uint32_t(left);
        }
        uint32_t got = 0;
        AudResult result = n ? DecodeInto(stream, offset, n, &got) : AudResOk;
        // AudResFileEnd may come with samples, so it is handled further down; other failures
        // return at once, without writing `written`.
        if (result != AudResOk && result != AudResFileEnd)
            return result;
        offset += got;
        if (offset >= ringLength)
            offset = 0;
        done += got;
        // Keeps the position at which the latest decoded run began, while `position` moves on to
        // its end.
        stream->lastPosition = stream->position;
        stream->position += got;
        // A source that gives nothing where data was asked for ends the fill, looping or not.
        if (n && !got)
            break;
        emptyRestarts = got ? 0 : emptyRestarts;
        // A pass ends when the codec reports its end, when the position has passed the bound, or
        // when the bound left nothing to ask for.
        bool ended = result == AudResFileEnd || (bounded && stream->position > loopEnd) || n == 0;
        if (!ended)
            continue;
        if (singlePass) {
            *written = done;
            return AudResFileEnd;
        }
        if (!looping) {
            // From here on IAudStreamFill decodes nothing and writes silence, until a new
            // position, a sub-sound switch or a loop mode clears the mark.
            stream->decodeFinished = true;
            if (known)
                stream->position = length;
            break;
        }
        // Counted up at each restart and set back to 0 by the first samples that arrive, so a loop
        // that does give data can restart many times within one fill.
        emptyRestarts++;
        stream->position = stream->loopStart;
        if (known) {
            AudCodecReset(stream->codec);
            result = AudCodecSetPosition(stream->codec, -1, stream->loopStart, AUD_TIME_PCM);
            if (result != AudResOk)
                return result;
        }
        // The count is of restarts, not of passes: with 2 left the loop region is played three
        // times in all.
        if (stream->loopsLeft > 0)
            stream->loopsLeft--;
        // Worked out again because the count may just have reached 0. The next round is then
        // bounded by the source's length rather than the loop end, so the sound plays on to its
        // tail.
        looping = Loops(stream) && stream->loopsLeft != 0;
    }
    *written = done;
    return AudResOk;
}

// The fill of a stream that plays a sentence of its sub-sounds.
AudResult FillSentence(AudStreamSound* stream, uint32_t offset, uint32_t count, uint32_t* written) {
    uint32_t ringLength = stream->ringSample->length;
    uint32_t done = 0;
    // Counts rounds in a row that gave no samples; the limit keeps a sentence of empty entries
    // from spinning here for ever.
    int32_t skipped = 0;
    while (done < count && !stream->decodeFinished && skipped <= stream->sentenceCount) {
        uint32_t got = 0;
        // The single pass makes FillPlain report the end of an entry as AudResFileEnd instead of
        // looping or marking the stream finished, so this loop decides what comes next.
        AudResult result = FillPlain(stream, offset, count - done, &got, true);
        if (result != AudResOk && result != AudResFileEnd)
            return result;
        done += got;
        // FillPlain advances its own copy of the offset, so the caller's is moved here, with the
        // same wrap.
        offset = (offset + got) % ringLength;
        skipped = got ? 0 : skipped + 1;
        if (result != AudResFileEnd)
            continue;
        int32_t entry = stream->sentenceEntry + 1;
        if (entry >= stream->sentenceCount) {
            // Loops of a sentence start over from its first entry; the loop points of the single
            // sub-sounds play no part.
            if (!(Loops(stream) && stream->loopsLeft != 0)) {
                stream->decodeFinished = true;
                break;
            }
            if (stream->loopsLeft > 0)
                stream->loopsLeft--;
            entry = 0;
        }
        // The entry, its sub-sound, the position and the codec move together. If one lagged
        // behind, the next round would measure the new entry's length against the old one's
        // position or data.
        stream->sentenceEntry = entry;
        stream->currentSubsound = stream->sentence[entry].subsound;
        stream->position = 0;
        if (stream->codec)
            AudCodecSetPosition(stream->codec, stream->currentSubsound, 0, AUD_TIME_PCM);
    }
    *written = done;
    return AudResOk;
}

}  // namespace

// Turning a loop on lets a stream that had already run out decode again; without clearing the mark
// it would go on giving silence.
AudResult AudStreamSound::SetMode(uint32_t requested) {
    AudResult result = AudSound::SetMode(requested);
    if (requested & (AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI))
        decodeFinished = false;
    return result;
}

// The decoder counts down loopsLeft, not the sound's own loopCount, so a new count takes effect at
// once and starts from its full value.
AudResult AudStreamSound::SetLoopCount(int32_t count) {
    if (openState != AUD_OPENSTATE_READY)
        return AudResNotReady;
    AudResult result = AudSound::SetLoopCount(count);
    loopsLeft = count;
    return result;
}

AudResult IAudStreamCreate(AudSystem* system, AudSound** out) {
    AudStreamSound* stream = AudMemNew<AudStreamSound>(__FILE__, __LINE__);
    if (!stream)
        return AudResNoMemory;
    stream->system = system;
    // While the state is loading, SetLoopCount and IAudStreamGetPosition answer AudResNotReady.
    stream->openState = AUD_OPENSTATE_LOADING;
    stream->streamBlock = 1;
    *out = stream;
    return AudResOk;
}

AudResult IAudStreamCreateRecord(AudSound* sound) {
    AudStreamChannel* record = AudMemNew<AudStreamChannel>(__FILE__, __LINE__);
    if (!record)
        return AudResNoMemory;
    record->stream = StreamOf(sound);
    record->system = sound->system;
    // The sound gets its record before it is linked, so the stream pass finds the two joined. The
    // list lock is needed because that pass may be walking the list.
    sound->streamChannel = record;
    AudSystem* system = sound->system;
    CAudScopedLock guard(system->streamListLock);
    AudLinkInsertBefore(&sound->streamLink, &system->streams);
    return AudResOk;
}

// Fills a stretch of the ring completely: decoded samples first, then silence for what the source
// did not give. A finished stream gets silence throughout. After a real failure the rest is left
// as it was and `written` is 0.
AudResult IAudStreamFill(AudSound* sound, uint32_t offset, uint32_t count, uint32_t* written, bool singlePass) {
    AudStreamSound* stream = StreamOf(sound);
    uint32_t done = 0;
    AudResult result = AudResOk;
    AudSound* ring = stream->ringSample;
    if (!ring || !ring->length)
        return AudResInternal;
    offset %= ring->length;
    if (!stream->decodeFinished) {
        // A single pass stays within the current sub-sound even when the stream has a sentence.
        if (stream->sentence && stream->sentenceCount > 0 && !singlePass)
            result = FillSentence(stream, offset, count, &done);
        else
            result = FillPlain(stream, offset, count, &done, singlePass);
    }
    if (written)
        *written = done;
    if (result != AudResOk && result != AudResFileEnd)
        return result;
    // The start may lie past the ring's end, as Silence wraps it: in a ring of 1000, offset 900
    // with 150 of 300 samples decoded silences 50 to 199.
    Silence(ring, offset + done, count - done);
    return result;
}

AudResult IAudStreamFlush(AudSound* sound) {
    AudStreamSound* stream = StreamOf(sound);
    if (!stream->ringSample)
        return AudResInternal;
    // Refills the whole ring from its start at the current decode position, so a new position must
    // be set before the flush, not after.
    AudResult result = IAudStreamFill(stream, 0, stream->ringSample->length, nullptr, false);
    stream->flags &= ~AUD_SOUND_SENTENCE_CHANGED;
    stream->ringRefilled = false;
    return result == AudResFileEnd ? AudResOk : result;
}

// Moves the codec and the stream's counters but leaves the ring as it is; old samples stay there
// until a fill or a flush. Milliseconds and PCM bytes become samples here, while units other than
// these and samples go to the codec unchanged.
AudResult IAudStreamSetPosition(AudSound* sound, uint32_t position, uint32_t unit) {
    AudStreamSound* stream = StreamOf(sound);
    uint32_t samples = unit == AUD_TIME_MS || unit == AUD_TIME_PCM_BYTES ? IAudSoundToSamples(stream, position, unit)
                                                                          : position;
    bool sampleUnit = unit == AUD_TIME_PCM || unit == AUD_TIME_MS || unit == AUD_TIME_PCM_BYTES;
    if (sampleUnit && stream->length != AUD_LENGTH_UNKNOWN) {
        // Looping streams refuse positions past the loop end: with a loop from 1000 of length 500,
        // 1499 is accepted and 1500 is not.
        uint64_t last = Loops(stream) ? uint64_t(stream->loopStart) + stream->loopLength - 1 : uint64_t(stream->length) - 1;
        if (samples > last)
            return AudResInvalidParam;
    }
    stream->decodeFinished = false;
    AudCodec* codec = stream->codec;
    if (!codec)
        return AudResPluginMissing;
    AudFile* file = codec->state.file;
    // A file that cannot seek still accepts position 0 while the stream stands at 0 and its ring
    // has not been refilled, since nothing has to move then.
    if (file && !(file->flags & AUD_FILE_SEEKABLE) && !(samples == 0 && stream->position == 0 && !stream->ringRefilled))
        return AudResFileSeek;
    int32_t subsound = stream->subsoundCount > 0 ? stream->currentSubsound : 0;
    // Turns a position in the whole sentence into an entry and a position within it. With entries
    // of 1000 and 2000 samples, 1500 becomes entry 1 at sample 500. The last entry takes whatever
    // lies beyond.
    if (stream->sentence && stream->sentenceCount > 0 && unit == AUD_TIME_PCM) {
        uint32_t before = 0;
        for (int32_t i = 0; i < stream->sentenceCount; i++) {
            uint32_t length = stream->sentence[i].length;
            if (samples < before + length || i == stream->sentenceCount - 1) {
                stream->sentenceEntry = i;
                stream->currentSubsound = subsound = stream->sentence[i].subsound;
                samples -= before;
                break;
            }
            before += length;
        }
    }
    AudCodecReset(codec);
    AudResult result = AudCodecSetPosition(codec, subsound, sampleUnit ? samples : position,
                                           sampleUnit ? AUD_TIME_PCM : unit);
    if (result != AudResOk)
        return result;
    // The callback gets the position and unit the caller gave, not the converted samples, and runs
    // only after the codec has moved.
    if (stream->pcmSetPosition)
        stream->pcmSetPosition(stream, subsound, position, unit);
    // After a seek in a unit that was not converted, the sample position is not known here and the
    // count starts from 0.
    stream->position = stream->lastPosition = sampleUnit ? samples : 0;
    return AudResOk;
}

AudResult IAudStreamGetPosition(AudSound* sound, uint32_t* position, uint32_t unit) {
    if (sound->openState != AUD_OPENSTATE_READY)
        return AudResNotReady;
    if (!position)
        return AudResInvalidParam;
    // The sentence entry is kept by the stream, so this unit is answered here, before the check
    // for a codec; the other units are asked of the codec.
    if (unit == (AUD_TIME_SENTENCE_SUBSOUND | 0x10000000)) {
        *position = uint32_t(StreamOf(sound)->sentenceEntry);
        return AudResOk;
    }
    if (!sound->codec)
        return AudResPluginMissing;
    return AudCodecGetPosition(sound->codec, position, unit);
}

bool IAudStreamAtSubsoundStart(AudSound* sound, int32_t index) {
    AudStreamSound* stream = StreamOf(sound);
    AudSound* parent = sound->parent ? sound->parent : sound;
    // A sub-sound's sentence belongs to its parent, so the parent's current entry decides when
    // there is one; otherwise the stream's own index does.
    bool current = parent->sentence && parent->sentenceCount > 0
                       ? parent->sentence[StreamOf(parent)->sentenceEntry].subsound == index
                       : stream->currentSubsound == index;
    // A changed sentence rules the answer out even at position 0, until a flush or a switch of
    // sub-sound clears the flag.
    return current && stream->position == 0 && !(stream->flags & AUD_SOUND_SENTENCE_CHANGED);
}

// Lends the entry's codec only to a sound without one; a codec already set is kept.
void IAudStreamUseCodecOf(AudSound* sound, AudSound* entry) {
    if (entry->codec && sound->codec != entry->codec && !sound->codec)
        sound->codec = entry->codec;
}

// Points the stream at another sub-sound and takes over that one's format, length and defaults.
// Sounds that are not streams need no switch and answer AudResOk.
AudResult IAudSoundSelectSubsound(AudSound* sound, int32_t index, bool fromStreamThread) {
    if (!sound->IsStream())
        return AudResOk;
    AudStreamSound* stream = StreamOf(sound);
    AudSystem* system = sound->system;
    uint32_t self = 0;
    AudOsThreadId(&self);
    // On the thread that set the system up, playback is stopped before the switch. A non-blocking
    // stream returns after that with only its index changed; the rest is done by a call with
    // `fromStreamThread`.
    if (system && self == system->initThread && !fromStreamThread) {
        stream->currentSubsound = index;
        IAudSystemStopSound(system, sound);
        if (sound->mode & AUD_MODE_NONBLOCKING)
            return AudResOk;
    }
    // While the playback record is live, the switch holds the lock under which the stream pass
    // decodes, so an update cannot see half of the old format and half of the new.
    bool streaming = stream->streamChannel && !stream->streamChannel->finished && system;
    CAudScopedLock guard(streaming ? system->streamDataLock : nullptr);
    stream->decodeFinished = false;
    stream->flags &= ~AUD_SOUND_SENTENCE_CHANGED;
    stream->currentSubsound = index;
    if (!stream->codec)
        return AudResPluginMissing;
    AudWaveFormat format;
    AudResult result = AudCodecGetWaveFormat(stream->codec, index, &format);
    if (result != AudResOk)
        return result;
    // An entry without a name leaves the sound's present name in place.
    if (format.name[0])
        IAudSoundSetName(sound, format.name, false);
    sound->format = format.format;
    sound->channels = format.channels;
    sound->defaultFrequency = float(format.frequency);
    sound->length = format.lengthSamples;
    sound->layout = format.layout;
    // Loop points of the former sub-sound would not fit the new length, so the loop covers the
    // whole new one.
    sound->loopStart = 0;
    sound->loopLength = format.lengthSamples;
    return AudResOk;
}

// Takes the stream away from the stream pass and releases its ring. The order matters: the record
// is marked finished, the pass confirms it, the stream is unlinked, and only then does the ring
// go. The record itself stays until IAudStreamFreeRecord.
void IAudStreamLetGo(AudSound* sound) {
    AudStreamChannel* record = sound->streamChannel;
    AudSystem* system = sound->system;
    if (!record || !system)
        return;
    record->released = true;
    record->finished = true;
    bool listed = false;
    {
        CAudScopedLock guard(system->streamListLock);
        // A link that points to itself is in no list; such a stream is not visited by the pass, so
        // waiting for its confirmation would be pointless.
        listed = sound->streamLink.next != &sound->streamLink;
    }
    if (listed && !(system->flags & AUD_INIT_STREAM_FROM_UPDATE)) {
        // IAudStreamPass sets the flag once it sees the finished record. The pass needs the list
        // lock for that, so the wait holds no lock, and callers must not hold that one either. The
        // wait also ends when the stream thread is no longer running.
        while (system->streamThreadStarted && !(sound->flags & AUD_SOUND_STREAM_LET_GO))
            AudOsSleep(2);
    }
    {
        CAudScopedLock guard(system->streamListLock);
        AudLinkRemove(&sound->streamLink);
    }
    AudSound* ring = sound->ringSample;
    // The pointer is cleared before the release, so the stream does not refer to a ring that is
    // being freed.
    sound->ringSample = nullptr;
    if (ring) {
        // The ring decodes through the stream's codec, which the stream releases.
        ring->codec = nullptr;
        ring->Release(true);
    }
}

void IAudStreamFreeRecord(AudSound* sound) {
    AudStreamChannel* record = sound->streamChannel;
    if (!record)
        return;
    // The parent may share this record; its pointer is cleared first so that it does not outlive
    // the record.
    if (sound->parent && sound->parent->streamChannel == record)
        sound->parent->streamChannel = nullptr;
    sound->streamChannel = nullptr;
    AudMemDelete(record, __FILE__, __LINE__);
}

// A stream plays through its ring, so the ring's layout decides: a ring held as two single-channel
// samples needs two voices, one held as a single sample needs one.
int32_t IAudSoundVoicesNeeded(const AudSound* sound) {
    const AudSound* held = sound->IsStream() && sound->ringSample ? sound->ringSample : sound;
    return held->subsampleCount > 0 ? held->subsampleCount : 1;
}

// The voices go to the stream's record, and the channel gets that record as its only voice, so the
// channel's calls reach them through it. The sound must already have its record.
void IAudStreamAssignVoices(AudChannel* channel, AudSound* sound, AudVoice** voices, int32_t count) {
    AudStreamChannel* record = sound->streamChannel;
    memset(record->subchannels, 0, sizeof(record->subchannels));
    for (int32_t i = 0; i < count && i < AUD_SOUND_MAX_SUBSAMPLES; i++) {
        record->subchannels[i] = voices[i];
        voices[i]->subchannel = i;
    }
    record->subchannelCount = count;
    record->output = count > 0 ? voices[0]->output : nullptr;
    record->state = AUD_VOICE_ALLOCATED | AUD_VOICE_RESERVED;
    memset(channel->voices, 0, sizeof(channel->voices));
    channel->voices[0] = record;
    channel->voiceCount = 1;
}

// One round of stream decoding: first updates the records of playing streams, then confirms the
// finished ones to IAudStreamLetGo, which may be waiting for that.
void IAudStreamPass(AudSystem* system) {
    AudCpuMeterStart(&system->streamMeter);
    AudCritSectEnter(system->streamListLock);
    AudLink* link = system->streamChannels.next;
    while (link != &system->streamChannels) {
        AudStreamChannel* record = AudLinkData<AudStreamChannel>(link);
        // The next link is kept in the system, not in a local, and read back once the list lock is
        // held again, because the list may change while the lock is released for decoding.
        system->streamCursor = link->next;
        AudCritSectLeave(system->streamListLock);
        {
            CAudScopedLock guard(system->streamDataLock);
            // Checked under the data lock, immediately before the update, because the record may
            // have finished since it was taken from the list.
            if (!record->finished)
                record->UpdateStream();
        }
        AudCritSectEnter(system->streamListLock);
        link = system->streamCursor;
    }
    system->streamCursor = nullptr;
    for (AudLink* s = system->streams.next; s != &system->streams; s = s->next) {
        AudSound* stream = AudLinkData<AudSound>(s);
        if (stream->streamChannel && stream->streamChannel->finished) {
            // Set after the update walk is over and under the list lock, so this round decodes
            // nothing more for a stream once it is confirmed.
            stream->flags |= AUD_SOUND_STREAM_LET_GO;
            if (stream->ringSample)
                stream->ringSample->flags |= AUD_SOUND_STREAM_LET_GO;
        }
    }
    AudCritSectLeave(system->streamListLock);
    AudCpuMeterStop(&system->streamMeter, 95.0f);
}

// Stops playback that is using `sound`, directly or as the current sub-sound of a stream, and
// tells whether anything was stopped. The search holds the list lock, while the stopping happens
// after it is released.
bool IAudStreamStopPlaying(AudSystem* system, AudSound* sound) {
    bool stopped = false;
    for (;;) {
        AudStreamChannel* victim = nullptr;
        {
            CAudScopedLock guard(system->streamListLock);
            for (AudLink* link = system->streamChannels.next; link != &system->streamChannels && !victim;
                 link = link->next) {
                AudStreamChannel* record = AudLinkData<AudStreamChannel>(link);
                AudStreamSound* stream = record->stream;
                bool holds = false;
                bool current = false;
                for (int32_t i = 0; stream && stream->subsounds && i < stream->subsoundCount; i++) {
                    if (stream->subsounds[i] != sound)
                        continue;
                    holds = true;
                    // Without a sentence, holding the sound is enough to count as playing it; with
                    // one, the current entry must be that sound. The same sound may fill several
                    // slots, so the scan goes on after a match.
                    current = current || !stream->sentence ||
                              IAudSoundSentenceSound(stream, stream->sentenceEntry) == sound;
                }
                if (stream == sound || (holds && current)) {
                    victim = record;
                } else if (holds) {
                    // A stream that holds the sound but is playing another entry goes on; its
                    // slots for the sound are emptied so that it does not reach it later.
                    for (int32_t i = 0; i < stream->subsoundCount; i++) {
                        if (stream->subsounds[i] == sound)
                            stream->subsounds[i] = nullptr;
                    }
                }
            }
        }
        if (!victim)
            return stopped;
        // A stopped record leaves the list, so the walk starts over from its head.
        if (victim->parent)
            IAudChannelStop(victim->parent);
        // Stopping the channel may already have taken the record off the list; it is stopped
        // directly only if it is still linked.
        if (victim->listLink.next != &victim->listLink)
            victim->Stop(0, true, true);
        stopped = true;
    }
}
