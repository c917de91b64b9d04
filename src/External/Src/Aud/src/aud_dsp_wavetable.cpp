/*
 * Plays a sound from memory by stepping a 32.32 position through its samples with a resampling
 * kernel. TableRead cuts each block at loop ends, joins between sentence entries and the sound's
 * end: it runs the kernel up to the nearest one, moves the position, direction or entry there, and
 * goes on until the block is full. The position counts frames across the whole sentence, while the
 * kernel gets one relative to the current entry. Loop settings and the entry index live in the
 * voice, and reading changes its loopCount and sentenceIndex. Creation leaves voice and sample
 * null, and until both are set a read answers AudResInvalidParam.
 */
#include "External/Src/Aud/src/aud_dsp_wavetable.h"

#include <cstring>

#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_voice.h"

namespace {

AudDspWaveTable* TableOf(AudDsp* dsp) {
    return reinterpret_cast<AudDspWaveTable*>(dsp);
}

int64_t Whole(AudFixed position) {
    // Rounds down for negative positions too: half a frame before the start is frame -1.
    return int64_t(position) >> 32;
}

// Frames of `speed` steps from `from` to `to` (both 32.32), rounded up.
uint64_t StepsTo(int64_t from, int64_t to, uint64_t speed) {
    if (to <= from)
        return 0;
    // Ten frames at speed 1.5 take 7 steps and land on 10.5, so the position may pass the target
    // by less than one step. `speed` must not be 0.
    return (uint64_t(to - from) + speed - 1) / speed;
}

// Where a bidirectional loop turns back at its end `loopEnd` (whole frames) after a forward pass
// that overshot it by up to one step. The reverse pass reads from there, up to three frames on: past
// the entry's end (`entryEnd`) that would leave the guard frames, so the overshoot is mirrored back
// into the loop instead, as the guard frames mirror the loop's last frames; nearer it stays as it is.
AudFixed TurnAtLoopEnd(AudFixed position, int64_t loopStart, int64_t loopEnd, int64_t entryStart, int64_t entryEnd) {
    if (Whole(position) <= entryEnd)
        return position;
    // Twice the loop end minus the position: with the end at 100, a position of 102.5 turns back
    // to 97.5. The limit below keeps a large overshoot in a short loop from landing before the
    // loop or the entry.
    int64_t mirrored = (loopEnd << 33) - int64_t(position);
    int64_t lowest = (loopStart > entryStart ? loopStart : entryStart) << 32;
    return AudFixed(mirrored > lowest ? mirrored : lowest);
}

// The entry of a sentence sound that holds whole frame `frame`, and the frames before it.
void SeatSentence(AudDspWaveTable* table, int64_t frame) {
    AudSound* sound = table->sample;
    AudVoice* voice = table->voice;
    voice->sentenceIndex = 0;
    int64_t before = 0;
    // Stops at the last entry, which therefore also takes frames past the end. With lengths 100
    // and 50, frame 100 is in entry 1.
    while (voice->sentenceIndex < sound->sentenceCount - 1 &&
           frame >= before + int64_t(sound->sentence[voice->sentenceIndex].length)) {
        before += sound->sentence[voice->sentenceIndex].length;
        voice->sentenceIndex++;
    }
}

AudResult TableRead(AudDsp* dsp, float* buffer, float** out, uint32_t* lengthInOut, int32_t* channelsOut) {
    AudDspWaveTable* table = TableOf(dsp);
    dsp->flags &= ~AUD_DSP_IDLE;
    // A unit that has already run hands out its previous buffer again, without moving the position
    // a second time.
    if (dsp->flags & AUD_DSP_EXECUTED) {
        *out = dsp->buffer;
        *channelsOut = dsp->lastChannels;
        return AudResOk;
    }
    AudSound* sound = table->sample;
    AudVoice* voice = table->voice;
    if (!sound || !voice)
        return AudResInvalidParam;
    bool sentence = sound->sentence && sound->sentenceCount > 0;
    int64_t before = 0;  // U: frames of the sentence entries before the current one
    AudSound* source = sound;
    if (sentence) {
        if (voice->sentenceIndex < 0 || voice->sentenceIndex >= sound->sentenceCount)
            return AudResInvalidParam;
        for (int32_t i = 0; i < voice->sentenceIndex; i++)
            before += sound->sentence[i].length;
        source = IAudSoundSentenceSound(sound, voice->sentenceIndex);
    }
    if (!source)
        return AudResInvalidParam;
    int32_t channels = sound->channels;
    uint32_t n = *lengthInOut;
    *out = buffer;
    *channelsOut = channels;
    dsp->lastChannels = channels;
    dsp->buffer = buffer;
    if (!source->data) {
        AudDspZeroFrames(buffer, n, channels);
        dsp->flags |= AUD_DSP_FINISHED;
        return AudResOk;
    }
    uint64_t clock = dsp->system->mixClock;
    // Only the part of the block before the end time is played. With the clock at 1000, 256 frames
    // and an end at 1100, the last 156 are silenced and n becomes 100; an end already past
    // silences the whole block.
    if (table->endTime && clock + n > table->endTime) {
        uint64_t cut = clock + n - table->endTime;
        uint32_t e = cut < n ? uint32_t(cut) : n;
        AudDspZeroFrames(buffer + size_t(n - e) * channels, e, channels);
        n -= e;
        dsp->flags |= AUD_DSP_FINISHED;
    }
    uint32_t done = 0;
    // The silent frames before the start time count as done without moving the position, so the
    // sound begins with its first frame at that time.
    if (table->startTime && table->startTime > clock) {
        uint64_t wait = table->startTime - clock;
        done = wait < n ? uint32_t(wait) : n;
        AudDspZeroFrames(buffer, done, channels);
    }
    AudResampleKernel kernel = AudResampleKernelFor(dsp->system->resampleMethod, table->speed);
    while (done < n) {
        uint32_t todo = n - done;
        // A loop of no frames would turn at the same place for ever.
        bool looping = (voice->mode & (AUD_MODE_LOOP_NORMAL | AUD_MODE_LOOP_BIDI)) && voice->loopCount != 0 &&
                       voice->loopLength > 0;
        int64_t entryLength = sentence ? int64_t(sound->sentence[voice->sentenceIndex].length) : int64_t(sound->length);
        int64_t position = int64_t(table->position);
        bool backward = table->direction != 0;
        bool atBoundary = false;
        bool endsEntry = false;
        int64_t boundary = 0;
        // Even a crawl reaches the end in time, and past it the guard frames run out.
        if (table->speed > 0) {
            if (backward) {
                // Going backward, the loop start stops only a position at or after it; one before
                // it runs down to 0. An entry's start comes first when it is nearer.
                boundary = looping && Whole(table->position) >= int64_t(voice->loopStart) ? voice->loopStart : 0;
                if (sentence && before > boundary) {
                    boundary = before;
                    endsEntry = true;
                }
            } else {
                boundary = looping ? int64_t(voice->loopStart) + voice->loopLength : int64_t(sound->length);
                // Strictly less, so an entry that ends exactly at the loop's or the sound's end is
                // treated as that end and not as a join.
                if (sentence && before + entryLength < boundary) {
                    boundary = before + entryLength;
                    endsEntry = true;
                }
            }
            uint64_t m = backward ? StepsTo(boundary << 32, position, table->speed)
                                  : StepsTo(position, boundary << 32, table->speed);
            // Equality counts: a boundary reached with the block's last frame is dealt with now,
            // so the next read starts from a settled position.
            if (m <= todo) {
                todo = uint32_t(m);
                atBoundary = true;
            }
        }
        AudFixed local = AudFixed(position - (before << 32));
        AudFixed step = backward ? AudFixed(0) - table->speed : table->speed;
        kernel(buffer + size_t(done) * channels, todo, source->data, source->format, &local, step, channels);
        table->position = local + AudFixed(before << 32);
        done += todo;
        if (!atBoundary)
            continue;
        if (endsEntry) {
            if (!backward) {
                // Any overshoot carries over into the next entry: leaving an entry of 100 frames
                // at 101.5 starts the next one at its frame 1.5.
                before += entryLength;
                voice->sentenceIndex++;
            } else {
                voice->sentenceIndex--;
                before -= sound->sentence[voice->sentenceIndex].length;
                // Steps from the join into the earlier entry: a pass that ends exactly on a join
                // at 100 continues at 99, that entry's last frame.
                table->position -= AudFixed(1) << 32;
            }
            source = IAudSoundSentenceSound(sound, voice->sentenceIndex);
            if (!source || !source->data) {
                AudDspZeroFrames(buffer + size_t(done) * channels, n - done, channels);
                dsp->flags |= AUD_DSP_FINISHED;
                break;
            }
            continue;
        }
        if (looping && (voice->mode & AUD_MODE_LOOP_BIDI)) {
            // A backward pass may overshoot the start of the sound, and the forward pass must not
            // begin before frame 0.
            if (int64_t(table->position) < 0)
                table->position = 0;
            else if (!backward)
                table->position = TurnAtLoopEnd(table->position, voice->loopStart, boundary, before, before + entryLength);
            table->direction = !table->direction;
        } else if (looping) {
            int64_t loopStart = int64_t(voice->loopStart) << 32;
            int64_t loopLength = int64_t(voice->loopLength) << 32;
            int64_t p = int64_t(table->position);
            if (backward) {
                // At least once: a pass that ends exactly on the loop start would end there again.
                do
                    p += loopLength;
                while (p < loopStart);
            } else {
                // Repeats because one step can be longer than the loop: with a start of 100 and a
                // length of 2, position 107 goes through 105 and 103 to 101.
                while (p >= loopStart + loopLength)
                    p = p < loopLength ? 0 : p - loopLength;
            }
            table->position = AudFixed(p);
            // The wrap may land in a different entry, so the index, the frames before it and the
            // source are all found again.
            if (sentence) {
                SeatSentence(table, Whole(table->position));
                before = 0;
                for (int32_t i = 0; i < voice->sentenceIndex; i++)
                    before += sound->sentence[i].length;
                source = IAudSoundSentenceSound(sound, voice->sentenceIndex);
                if (!source || !source->data)
                    return AudResInvalidParam;
            }
        } else {
            // Drops the overshoot and parks the position on the entry's end, then silences the
            // rest of the block.
            table->position = AudFixed(before + entryLength) << 32;
            AudDspZeroFrames(buffer + size_t(done) * channels, n - done, channels);
            dsp->flags |= AUD_DSP_FINISHED;
            break;
        }
        // Each turn of a bidirectional loop, at either end, uses up one count just as a wrap does.
        // A negative count is never lowered and loops for ever; joins between entries do not get
        // here.
        if (voice->loopCount > 0)
            voice->loopCount--;
    }
    return AudResOk;
}

AudResult TableRelease(AudDsp* dsp, bool) {
    // The flag is ignored because the record is storage handed in by the creator, which this unit
    // must not free.
    return AudDspBaseOps()->release(dsp, false);
}

AudResult TableReset(AudDsp* dsp) {
    return AudDspBaseOps()->reset(dsp);
}

AudResult TableSetPosition(AudDsp* dsp, uint32_t position) {
    return AudDspWaveTableSetPosition(TableOf(dsp), position);
}

AudResult RefuseSetParameter(AudDspState*, int32_t, float) {
    return AudResInvalidParam;
}

AudResult RefuseGetParameter(AudDspState*, int32_t, float*, char*) {
    return AudResInvalidParam;
}

const AudDspOps s_tableOps = {TableRelease, TableRead, TableReset, TableSetPosition};

}  // namespace

// Builds the unit inside `storage` instead of allocating a record. The speed starts at 0, so the
// position stands still until a frequency is set.
AudResult AudDspWaveTableCreate(AudSystem* system, AudDspWaveTable* storage, int32_t channels, uint32_t format) {
    AudDspDescriptionInternal description;
    memset(&description, 0, sizeof(description));
    strcpy(description.desc.name, "Aud WaveTable Unit");
    description.desc.version = 0x10100;
    description.desc.channels = channels;
    description.desc.setParameter = RefuseSetParameter;
    description.desc.getParameter = RefuseGetParameter;
    description.type = AUD_DSP_TYPE_WAVETABLE;
    description.category = AUD_DSP_CATEGORY_WAVETABLE;
    description.format = format;
    storage->dsp.ops = &s_tableOps;
    AudDsp* dsp = &storage->dsp;
    AudResult result = IAudSystemCreateDspInternal(system, description, &dsp, false);
    if (result != AudResOk)
        return result;
    storage->position = 0;
    storage->speed = 0;
    storage->direction = 0;
    storage->frequency = 0.0f;
    storage->voice = nullptr;
    storage->sample = nullptr;
    storage->startTime = storage->endTime = 0;
    storage->outputRate = system->softwareRate;
    return AudResOk;
}

void AudDspWaveTableSetFrequency(AudDspWaveTable* table, float frequency) {
    // The sign only chooses the direction; the stored frequency and speed are magnitudes.
    if (frequency < 0.0f) {
        table->direction = 1;
        frequency = -frequency;
    } else if (table->sample && !(table->voice && (table->voice->mode & AUD_MODE_LOOP_BIDI))) {
        table->direction = 0;
    }
    table->frequency = frequency;
    // Source frames per output frame in 32.32: 22050 at an output rate of 44100 is 0.5, stored as
    // 2147483648.
    double speed = table->outputRate > 0 ? double(frequency) / double(table->outputRate) * 4294967296.0 : 0.0;
    table->speed = AudFixed(speed);
}

AudResult AudDspWaveTableSetPosition(AudDspWaveTable* table, uint32_t position) {
    if (!table->sample)
        return AudResInvalidParam;
    // The sound's length itself is allowed: a forward read without a loop then takes no steps and
    // finishes at once.
    uint32_t frame = position < table->sample->length ? position : table->sample->length;
    table->position = AudFixed(frame) << 32;
    return AudResOk;
}
