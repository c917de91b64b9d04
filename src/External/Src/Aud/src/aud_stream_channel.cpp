// The stream channel, the playback record of a stream (aud_stream.h): it drives one voice per
// channel of the stream's ring, forwards the channel's settings to them, refills the ring on the
// stream pass and keeps the stream's logical play position.
#include <cstring>

#include "External/Src/Aud/src/aud_async.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// AUD_MODE_LOOP_OFF wins: a mode that carries it next to a loop bit does not count as looping.
bool Loops(uint32_t mode) {
    return (mode & (AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI)) && !(mode & AUD_MODE_LOOP_OFF);
}

// Runs `op` on each voice slot that is filled, in order. The answer is that of the last voice
// visited, so an earlier result is overwritten, and a record without voices answers AudResOk.
template <typename Op>
AudResult ForEach(AudStreamChannel* record, Op op) {
    AudResult last = AudResOk;
    for (int32_t i = 0; i < record->subchannelCount; i++) {
        if (record->subchannels[i])
            last = op(record->subchannels[i]);
    }
    return last;
}

// Stop and SetPosition ask this for non-blocking streams: on the thread that initialised the
// system they must not wait for the stream data lock. A null system answers false.
bool OnInitThread(AudSystem* system) {
    uint32_t self = 0;
    AudOsThreadId(&self);
    return system && self == system->initThread;
}

}  // namespace

// `finished` starts true, so IsPlaying answers no and UpdateStream leaves the ring alone until
// Alloc clears it.
AudStreamChannel::AudStreamChannel()
    : stream(nullptr),
      subchannelCount(0),
      subchannels(),
      ringFillPos(0),
      decodedTotal(0),
      playedTotal(0),
      lastPlayPos(0),
      logicalPosition(0),
      channelLoopCount(-1),
      channelLoopStart(0),
      channelLoopLength(0),
      pendingSeek(-1),
      pendingUnit(AUD_TIME_PCM),
      skipAfterSeek(0),
      finished(true),
      released(false) {
    AudLinkInit(&listLink, this);
}

// Needs the voices already in `subchannels`, with `subchannelCount` set, and the stream's ring
// sample made. It resets the ring bookkeeping, copies the loop settings from the stream, then
// points each voice at its part of the ring.
AudResult AudStreamChannel::Alloc() {
    if (!stream || !stream->ringSample)
        return AudResInvalidParam;
    system = stream->system;
    finished = false;
    ringFillPos = lastPlayPos = skipAfterSeek = 0;
    decodedTotal = playedTotal = 0;
    pendingSeek = -1;
    stream->flags &= ~AUD_SOUND_STREAM_LET_GO;
    // A sub-sound of a stream takes its starting position from the parent stream; otherwise the
    // stream's own counts. Only the logical position starts there, the ring counters start at 0.
    AudSound* initial = stream->parent && stream->parent->IsStream() ? stream->parent : stream;
    logicalPosition = initial->initialPosition;
    channelLoopCount = stream->loopCount;
    channelLoopStart = stream->loopStart;
    channelLoopLength = stream->loopLength;
    mode = stream->mode;
    AudSound* ring = stream->ringSample;
    for (int32_t i = 0; i < subchannelCount; i++) {
        AudVoice* sub = subchannels[i];
        // A ring split into sub-samples gives voice i sub-sample i. Without sub-samples, or past
        // their number, the voice plays the ring itself.
        AudSound* source = ring->subsampleCount > 0 && i < ring->subsampleCount ? ring->subsamples[i] : ring;
        sub->sound = source;
        sub->dsp = nullptr;
        sub->subchannel = i;
        sub->parent = parent;
        sub->length = ring->length;
        // The voice loops over the whole ring without limit, whatever loop the sound has. The
        // sound's own loop points and count live in the channelLoop fields and act only on
        // decoding and the logical position.
        sub->loopStart = 0;
        sub->loopLength = ring->length;
        sub->mode = ring->mode;
        sub->loopCount = -1;
        sub->sentenceIndex = 0;
        sub->state |= AUD_VOICE_RESERVED | AUD_VOICE_HAS_SOUND;
        AudResult result = sub->Alloc();
        if (result != AudResOk)
            return result;
    }
    // The record takes its frequency limits from the first voice, with a floor of 100 on the
    // minimum: a voice minimum of 40 becomes 100, one of 250 stays.
    if (subchannelCount > 0 && subchannels[0]) {
        float low = subchannels[0]->minFrequency;
        minFrequency = low < 100.0f ? 100.0f : low;
        maxFrequency = subchannels[0]->maxFrequency;
    }
    // Linking comes last, so a record whose voices failed to allocate never enters the list of
    // stream channels.
    CAudScopedLock guard(system->streamListLock);
    AudLinkInsertBefore(&listLink, &system->streamChannels);
    return AudResOk;
}

AudResult AudStreamChannel::Start() {
    for (int32_t i = 0; i < subchannelCount; i++) {
        AudVoice* sub = subchannels[i];
        AudResult result = sub->Start();
        if (result != AudResOk)
            return result;
        // The state bits change only once the voice has really started. SetPosition reads
        // AUD_VOICE_PLAYING on the first voice to tell whether the stream has started.
        sub->state &= ~(AUD_VOICE_STOPPED | AUD_VOICE_ALLOCATED);
        sub->state |= AUD_VOICE_PLAYING;
    }
    return AudResOk;
}

// One step of the stream pass: apply a waiting seek, read the first voice's place in the ring,
// refill the blocks already played, then advance the logical position and handle loop or end. The
// first voice stands for all of them, as they run over the same ring length.
AudResult AudStreamChannel::UpdateStream() {
    if (!stream || stream->openState != AUD_OPENSTATE_READY)
        return AudResNotReady;
    stream->flags |= AUD_SOUND_STREAM_TOUCHED;
    if (finished) {
        stream->decodeFinished = true;
        return AudResOk;
    }
    CAudScopedLock guard(system->streamUpdateLock);
    AudSound* ring = stream->ringSample;
    uint32_t ringLength = ring ? ring->length : 0;
    if (!ringLength || subchannelCount <= 0)
        return AudResInternal;
    // A seek left by SetPosition is carried out here. The ring still holds a full length of old
    // audio, so that many samples must play before the logical position may move on from the
    // target.
    if (pendingSeek >= 0) {
        IAudStreamSetPosition(stream, uint32_t(pendingSeek), pendingUnit);
        logicalPosition = IAudSoundToSamples(stream, uint32_t(pendingSeek), pendingUnit);
        skipAfterSeek = ringLength;
        pendingSeek = -1;
    }
    subchannels[0]->Tick(0);
    uint32_t playing = 0;
    AudResult result = subchannels[0]->GetPosition(&playing, AUD_TIME_PCM);
    if (result != AudResOk)
        return result;
    uint32_t block = stream->streamBlock ? stream->streamBlock : ringLength;
    // Both totals start at 0 with the ring already filled, so a block is due once it has been
    // played. With a ring of 8000 and a block of 2000, the first refill waits for playedTotal
    // 2000, writes ring samples 0 to 1999 and sets decodedTotal to 2000; the next waits for 4000.
    while (playedTotal >= decodedTotal + block) {
        // A refill never crosses the end of the ring: at fill position 7000 of 8000 a block of
        // 2000 is cut to 1000, and the next one starts at 0.
        uint32_t count = ringFillPos < ringLength ? ringLength - ringFillPos : 0;
        if (count > block)
            count = block;
        // Controls are not held up by disk reads: the update lock is free while decoding.
        AudCritSectLeave(system->streamUpdateLock);
        result = IAudStreamFill(stream, ringFillPos, count, nullptr, false);
        // The lock must be held again before any way out of the loop, because `guard` releases it
        // at the end of the scope.
        AudCritSectEnter(system->streamUpdateLock);
        // The end of the file is no failure: the undecoded part became silence and the voices play
        // on until the logical position passes the end. Any other error pauses the voices, puts
        // the stream in the error state and ends the playback.
        if (result != AudResOk && result != AudResFileEnd) {
            ForEach(this, [](AudVoice* sub) { return sub->SetPaused(true); });
            stream->openState = AUD_OPENSTATE_ERROR;
            if (stream->async)
                stream->async->result = result;
            finished = true;
            return result;
        }
        stream->ringRefilled = true;
        ringFillPos = (ringFillPos + count) % ringLength;
        // Counting a whole block when nothing fitted keeps the loop advancing towards its exit.
        decodedTotal += count ? count : block;
    }
    // Distance played since the last pass, allowing for one wrap: from 7500 to 300 in a ring of
    // 8000 gives -7200, plus 8000 is 800. Whole extra rounds leave no trace, so passes must come
    // more often than once per ring length.
    int64_t played = int64_t(playing) - int64_t(lastPlayPos);
    if (played < 0)
        played += ringLength;
    if (played < 0)
        played = 0;
    uint32_t soundLength = stream->length;
    bool known = soundLength != AUD_LENGTH_UNKNOWN;
    // Keeps the loop inside the sound: start 1000 and length 5000 in a sound of 4000 samples
    // leaves a length of 3000. A start at or past the end leaves 0, which the wrap below refuses.
    if (known && uint64_t(channelLoopStart) + channelLoopLength > soundLength)
        channelLoopLength = soundLength > channelLoopStart ? soundLength - channelLoopStart : 0;
    bool looping = Loops(mode) && channelLoopCount != 0;
    // `end` is the last sample that belongs to the loop or sound, inclusive: start 1000 and length
    // 3000 give 3999.
    uint64_t end = looping ? uint64_t(channelLoopStart) + channelLoopLength - 1 : uint64_t(soundLength) - 1;
    // After a deferred seek the old audio is used up first: with 8000 left to skip and 800 played,
    // 7200 remain and the logical position stands still.
    if (skipAfterSeek) {
        skipAfterSeek = played >= skipAfterSeek ? 0 : skipAfterSeek - uint32_t(played);
    } else {
        logicalPosition += uint32_t(played);
    }
    // A wrap takes off one loop length, so position 4200 with length 3000 becomes 1200. Only a
    // positive count is used up; a negative one loops without limit. Without a loop, playback ends
    // only when the position is past the end and decoding has finished too.
    if (known && logicalPosition > end) {
        if (looping && channelLoopLength) {
            logicalPosition -= channelLoopLength;
            if (channelLoopCount > 0)
                channelLoopCount--;
        } else if (stream->decodeFinished) {
            logicalPosition = soundLength;
            ForEach(this, [](AudVoice* sub) { return sub->SetPaused(true); });
            finished = true;
        }
    }
    // Unlike the logical position, this total also counts skipped samples, since it decides when
    // the ring needs refilling.
    playedTotal += uint64_t(played);
    lastPlayPos = playing;
    return AudResOk;
}

AudResult AudStreamChannel::Tick(uint32_t elapsedMs) {
    return ForEach(this, [elapsedMs](AudVoice* sub) { return sub->Tick(elapsedMs); });
}

AudResult AudStreamChannel::Update3D() {
    return ForEach(this, [](AudVoice* sub) { return sub->Update3D(); });
}

AudResult AudStreamChannel::MoveToGroup(AudChannelGroup* from, AudChannelGroup* to) {
    return ForEach(this, [from, to](AudVoice* sub) { return sub->MoveToGroup(from, to); });
}

// Ends the playback, hands the voices back to the channel pool and unlinks the record. The locks
// are taken in the order data, update, list.
AudResult AudStreamChannel::Stop(int32_t reserved, bool clearState, bool release) {
    // Set before waiting for any lock, so IsPlaying answers no at once.
    finished = true;
    if (!system)
        return AudResOk;
    // For a non-blocking stream stopped from the initialising thread the data lock is left out, so
    // the call does not wait on it.
    bool deferred = stream && (stream->mode & AUD_MODE_NONBLOCKING) && OnInitThread(system);
    CAudScopedLock dataGuard(deferred ? nullptr : system->streamDataLock);
    AudResult last = AudResOk;
    {
        CAudScopedLock updateGuard(system->streamUpdateLock);
        for (int32_t i = 0; i < subchannelCount; i++) {
            AudVoice* sub = subchannels[i];
            if (!sub)
                continue;
            last = sub->Stop(reserved, clearState, release);
            if (clearState)
                sub->state &= ~(AUD_VOICE_PLAYING | AUD_VOICE_PAUSED | AUD_VOICE_ALLOCATED);
            // The voice drops its sound and parent before it returns to the pool, and the slot is
            // emptied after, so this record cannot reach a voice it no longer owns.
            sub->sound = nullptr;
            sub->parent = nullptr;
            AudChannelPoolGiveBack(sub);
            subchannels[i] = nullptr;
        }
        subchannelCount = 0;
    }
    CAudScopedLock listGuard(system->streamListLock);
    // The system's cursor moves on to the next link before this one is removed; otherwise it would
    // be left on a link outside the list.
    if (system->streamCursor == &listLink)
        system->streamCursor = listLink.next;
    AudLinkRemove(&listLink);
    return last;
}

AudResult AudStreamChannel::SetPaused(bool paused) {
    AudVoice::SetPaused(paused);
    return ForEach(this, [paused](AudVoice* sub) { return sub->SetPaused(paused); });
}

// With several voices and a level matrix on the channel, the volume goes through the speaker
// levels instead of the plain volume.
AudResult AudStreamChannel::SetVolume(float volume) {
    if (subchannelCount > 1 && parent && parent->levelMatrix)
        return ForEach(this, [volume](AudVoice* sub) { return sub->SetLevelsVolume(volume); });
    return ForEach(this, [volume](AudVoice* sub) { return sub->SetVolume(volume); });
}

AudResult AudStreamChannel::SetLevelsVolume(float volume) {
    return ForEach(this, [volume](AudVoice* sub) { return sub->SetLevelsVolume(volume); });
}

AudResult AudStreamChannel::SetFrequency(float frequency) {
    return ForEach(this, [frequency](AudVoice* sub) { return sub->SetFrequency(frequency); });
}

// Two voices, or more than two when the layout carries the tested bit, are panned as pairs: even
// ones to -1, odd ones to 1, and `pan` is not used. In other cases every voice gets `pan`.
// `frontBack` is passed on either way.
AudResult AudStreamChannel::SetPan(float pan, float frontBack) {
    bool pairs = subchannelCount == 2 ||
                 (subchannelCount > 2 && stream && (stream->layout & 0x20000000) == 0x20000000);
    AudResult last = AudResOk;
    for (int32_t i = 0; i < subchannelCount; i++) {
        if (subchannels[i])
            last = subchannels[i]->SetPan(pairs ? (i % 2 ? 1.0f : -1.0f) : pan, frontBack);
    }
    return last;
}

AudResult AudStreamChannel::SetDelay() {
    return ForEach(this, [](AudVoice* sub) { return sub->SetDelay(); });
}

AudResult AudStreamChannel::SetSpeakerMix(const float levels[8]) {
    return ForEach(this, [levels](AudVoice* sub) { return sub->SetSpeakerMix(levels); });
}

AudResult AudStreamChannel::SetSpeakerLevels(int32_t speaker, const float* levels, int32_t count) {
    return ForEach(this, [speaker, levels, count](AudVoice* sub) { return sub->SetSpeakerLevels(speaker, levels, count); });
}

// Turns the request into samples, then either leaves the seek to the stream pass or performs it
// here with the voices paused and the whole ring refilled.
AudResult AudStreamChannel::SetPosition(uint32_t value, uint32_t unit) {
    if (released)
        return AudResInvalidHandle;
    if (!stream)
        return AudResInvalidParam;
    uint32_t samples = value;
    if (unit == AUD_TIME_MS || unit == AUD_TIME_PCM_BYTES) {
        samples = IAudSoundToSamples(stream, value, unit);
    } else if (unit == AUD_TIME_SENTENCE) {
        if (!stream->sentence || int32_t(value) >= stream->sentenceCount)
            return AudResInvalidParam;
        // An entry starts where the ones before it end: with lengths 1000 and 500 in front, entry
        // 2 starts at sample 1500.
        samples = 0;
        for (uint32_t i = 0; i < value; i++)
            samples += stream->sentence[i].length;
    } else if (unit != AUD_TIME_PCM) {
        return AudResFormat;
    }
    // The ring still holds what a stream that has not started yet plays from here on: nothing is
    // decoded again.
    bool started = subchannelCount > 0 && subchannels[0] && (subchannels[0]->state & AUD_VOICE_PLAYING);
    if (!started && !stream->ringRefilled && samples == logicalPosition)
        return AudResOk;
    // The logical position keeps its old value until UpdateStream applies the seek. The value is
    // already in samples, hence the PCM unit; a second request before then replaces the first.
    if ((stream->mode & AUD_MODE_NONBLOCKING) && OnInitThread(system)) {
        pendingSeek = samples;
        pendingUnit = AUD_TIME_PCM;
        // While paused, the ring is silenced so that resuming does not play audio from before the
        // seek.
        bool paused = false;
        if (subchannelCount > 0 && subchannels[0] && subchannels[0]->GetPaused(&paused) == AudResOk && paused &&
            stream->ringSample)
            IAudSoundFillSilence(stream->ringSample, 0, stream->ringSample->length);
        return AudResOk;
    }
    CAudScopedLock guard(system->streamDataLock);
    // Each voice's own pause state is kept and put back at the end, also when the seek fails.
    bool wasPaused[AUD_SOUND_MAX_SUBSAMPLES] = {};
    for (int32_t i = 0; i < subchannelCount; i++) {
        subchannels[i]->GetPaused(&wasPaused[i]);
        subchannels[i]->SetPaused(true);
    }
    AudResult result = IAudStreamSetPosition(stream, samples, AUD_TIME_PCM);
    // The order matters: the decoder moves first, then voices and counters return to the ring's
    // start, and only then is the ring filled, so ring sample 0 holds the target sample. A failed
    // seek leaves counters and ring as they were.
    if (result == AudResOk) {
        for (int32_t i = 0; i < subchannelCount; i++)
            subchannels[i]->SetPosition(0, AUD_TIME_PCM);
        lastPlayPos = ringFillPos = 0;
        decodedTotal = playedTotal = 0;
        skipAfterSeek = 0;
        logicalPosition = samples;
        result = IAudStreamFlush(stream);
    }
    for (int32_t i = 0; i < subchannelCount; i++)
        subchannels[i]->SetPaused(wasPaused[i]);
    return result;
}

// Time units are answered from the logical position, not from the voices, whose position only
// tells the place in the ring. Units not handled here go to the codec.
AudResult AudStreamChannel::GetPosition(uint32_t* out, uint32_t unit) {
    if (!out)
        return AudResInvalidParam;
    if (!stream)
        return AudResInvalidHandle;
    switch (unit) {
        case AUD_TIME_MS:
        case AUD_TIME_PCM:
        case AUD_TIME_PCM_BYTES:
            *out = IAudSoundFromSamples(stream, logicalPosition, unit);
            return AudResOk;
        case AUD_TIME_SENTENCE_MS:
        case AUD_TIME_SENTENCE_PCM:
        case AUD_TIME_SENTENCE_PCM_BYTES:
        case AUD_TIME_SENTENCE:
        case AUD_TIME_SENTENCE_SUBSOUND: {
            if (!stream->sentence || !stream->sentenceCount)
                return AudResInvalidParam;
            uint32_t inside = logicalPosition;
            int32_t entry = 0;
            // Finds the sentence entry and the offset in it: with lengths 1000, 500 and 800,
            // position 1200 is entry 1 at offset 200. The last entry takes whatever remains, so a
            // position past the end still gives a valid entry.
            while (entry < stream->sentenceCount - 1 && inside >= stream->sentence[entry].length) {
                inside -= stream->sentence[entry].length;
                entry++;
            }
            if (unit == AUD_TIME_SENTENCE)
                *out = uint32_t(entry);
            else if (unit == AUD_TIME_SENTENCE_SUBSOUND)
                *out = uint32_t(stream->sentence[entry].subsound);
            else
                *out = IAudSoundFromSamples(stream, inside, unit == AUD_TIME_SENTENCE_MS    ? AUD_TIME_MS
                                                           : unit == AUD_TIME_SENTENCE_PCM ? AUD_TIME_PCM
                                                                                           : AUD_TIME_PCM_BYTES);
            return AudResOk;
        }
        default:
            return IAudStreamGetPosition(stream, out, unit);
    }
}

AudResult AudStreamChannel::SetLoopPoints(uint32_t start, uint32_t count) {
    loopStart = start;
    loopLength = count;
    channelLoopStart = start;
    channelLoopLength = count;
    if (!stream || !count)
        return AudResOk;
    // The stream takes an inclusive end: start 1000 and count 3000 pass 3999. A count of 0
    // returned earlier, so the subtraction never steps below `start`.
    return stream->SetLoopPoints(start, AUD_TIME_PCM, start + count - 1, AUD_TIME_PCM);
}

// `loopCount` keeps the number asked for, while UpdateStream counts `channelLoopCount` down.
AudResult AudStreamChannel::SetLoopCount(int32_t count) {
    loopCount = count;
    channelLoopCount = count;
    if (!stream)
        return AudResOk;
    AudResult result = stream->SetLoopCount(count);
    const uint32_t loops = AUD_MODE_LOOP_OFF | AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI;
    // Copies the stream's loop bits after its own SetLoopCount has run, so that Loops judges by
    // the same mode; the record's other mode bits stay.
    mode = (mode & ~loops) | (stream->mode & loops);
    return result;
}

AudResult AudStreamChannel::Set3DAttributes() {
    return ForEach(this, [](AudVoice* sub) { return sub->Set3DAttributes(); });
}

AudResult AudStreamChannel::Set3DMinMaxDistance() {
    return ForEach(this, [](AudVoice* sub) { return sub->Set3DMinMaxDistance(); });
}

AudResult AudStreamChannel::Set3DOcclusion(float direct, float reverb) {
    return ForEach(this, [direct, reverb](AudVoice* sub) { return sub->Set3DOcclusion(direct, reverb); });
}

// Only the first voice carries the reverb properties. Without one, setting counts as success,
// while GetReverbProperties answers AudResInvalidHandle.
AudResult AudStreamChannel::SetReverbProperties(const AudReverbChannelProperties* properties) {
    return subchannelCount > 0 && subchannels[0] ? subchannels[0]->SetReverbProperties(properties) : AudResOk;
}

AudResult AudStreamChannel::GetReverbProperties(AudReverbChannelProperties* properties) {
    return subchannelCount > 0 && subchannels[0] ? subchannels[0]->GetReverbProperties(properties)
                                                 : AudResInvalidHandle;
}

// The voices circle the ring without end, so they cannot tell when the sound is over; `finished`
// does.
AudResult AudStreamChannel::IsPlaying(bool* playing) {
    if (!playing)
        return AudResInvalidParam;
    *playing = !finished;
    return AudResOk;
}

// The first voice's head stands for the stream; the record's own is used only while it has no
// voice.
AudResult AudStreamChannel::GetDspHead(AudDsp** head) {
    if (subchannelCount > 0 && subchannels[0])
        return subchannels[0]->GetDspHead(head);
    return AudVoice::GetDspHead(head);
}

AudResult AudStreamChannel::SetMode(uint32_t requested) {
    // The voices loop over the ring for as long as the stream plays: only the stream's own mode
    // takes the loop bits.
    AudVoice::SetMode(requested);
    // AUD_MODE_LOOP_OFF is stripped as well: passed on, it would ask the voices to stop circling
    // the ring.
    uint32_t kept = requested & ~(AUD_MODE_LOOP_OFF | AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI);
    return ForEach(this, [kept](AudVoice* sub) { return sub->SetMode(kept); });
}
