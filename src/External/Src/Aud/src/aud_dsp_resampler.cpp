/*
 * Makes sound at the output rate by stepping a 32.32 fixed-point position through a ring of two
 * input blocks. A source callback or the mix of the unit's inputs fills the ring, one block at a
 * time, as the position leaves a block behind. The read fetches what is due, works out how many
 * frames fit before the next block boundary or the end, and has a kernel make them. A separate
 * logical position follows the place in the sound, loops included. Setting a source or position,
 * or attaching an input, discards the buffered blocks.
 */
#include "External/Src/Aud/src/aud_dsp_resampler.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

const uint32_t G = AUD_RESAMPLER_GUARD;

AudDspResampler* ResamplerOf(AudDsp* dsp) {
    return reinterpret_cast<AudDspResampler*>(dsp);
}

uint32_t SampleBytes(uint32_t format) {
    int32_t bits = 0;
    AudFormatBits(format, &bits);
    return uint32_t(bits) / 8;
}

uint32_t FrameBytes(const AudDspResampler* r) {
    return SampleBytes(r->format) * uint32_t(r->channels);
}

// Both halves of the ring count as stale after this, so two blocks are due before the next frame
// is made.
void StartOver(AudDspResampler* r) {
    r->endPosition = AUD_RESAMPLER_NO_END;
    r->readPosition = 0;
    r->writePosition = 0;
    r->blocksToFetch = 2;
}

// Pulls one block of the inputs (mixed as any unit mixes them) into `destination`.
AudResult PullInputs(AudDspResampler* r, uint8_t* destination) {
    AudDsp* dsp = &r->dsp;
    uint32_t frames = r->blockLength;
    // A unit without inputs gives silence, which is neither an error nor an end.
    if (dsp->numInputs == 0) {
        memset(destination, 0, size_t(frames) * FrameBytes(r));
        return AudResOk;
    }
    float* got = nullptr;
    int32_t channels = 0;
    // The plain read mixes into the unit's buffer when it has one; here that must be the ring, not
    // the output this read is filling.
    float* kept = dsp->buffer;
    int32_t keptChannels = dsp->lastChannels;
    dsp->buffer = nullptr;
    AudResult result = AudDspBaseOps()->read(dsp, reinterpret_cast<float*>(destination), &got, &frames, &channels);
    dsp->buffer = kept;
    dsp->lastChannels = keptChannels;
    // A block more may be pulled within one mix block: the inputs must compute again.
    for (AudLink* link = dsp->inputs.next; link != &dsp->inputs; link = link->next)
        AudDspClearExecuted(AudLinkData<AudDspConnection>(link)->input);
    // The ring was allocated for capacityChannels, so a wider mix would not fit.
    if (result == AudResOk && (channels <= 0 || channels > r->capacityChannels))
        result = AudResTooManyChannels;
    // A failed pull still delivers a block of silence, so the ring keeps its timing while the
    // error is passed on.
    if (result != AudResOk || !got) {
        memset(destination, 0, size_t(r->blockLength) * FrameBytes(r));
        return result;
    }
    // Set before the copies below, because FrameBytes depends on it.
    r->channels = channels;
    if (reinterpret_cast<uint8_t*>(got) != destination)
        memcpy(destination, got, size_t(frames) * FrameBytes(r));
    if (frames < r->blockLength)
        memset(destination + size_t(frames) * FrameBytes(r), 0, size_t(r->blockLength - frames) * FrameBytes(r));
    return AudResOk;
}

// Fills the half of the ring at the write position and moves on to the other half. Once the source
// has ended, its blocks are silence.
AudResult FetchBlock(AudDspResampler* r) {
    uint32_t frameBytes = FrameBytes(r);
    uint32_t at = r->writePosition;
    uint8_t* destination = r->ring + size_t(at) * frameBytes;
    AudResult result = AudResOk;
    bool endedNow = false;
    if (!r->source) {
        result = PullInputs(r, destination);
        // The pull can change the channel count, and with it the frame size that the copy behind
        // the ring needs.
        frameBytes = FrameBytes(r);
        destination = r->ring + size_t(at) * frameBytes;
    } else if (r->endPosition == AUD_RESAMPLER_NO_END) {
        endedNow = r->source(r->sourceState, destination, r->blockLength, r->channels) != 0;
    } else {
        memset(destination, 0, size_t(r->blockLength) * frameBytes);
    }
    r->writePosition += r->blockLength;
    if (r->writePosition >= r->ringLength)
        r->writePosition = 0;
    // An end at the top of the ring is stored as ringLength, not 0: with the read position still
    // at 0, an end of 0 would be reached at once.
    if (endedNow)
        r->endPosition = r->writePosition ? r->writePosition : r->ringLength;
    // Repeats the first 2 x G frames behind the ring, so a position running past ringLength, up to
    // its wrap at ringLength + G, still finds the sound continuing.
    if (at == 0)
        memcpy(r->ring + size_t(r->ringLength) * frameBytes, r->ring, size_t(2 * G) * frameBytes);
    return result;
}

// Moves the place in the sound by the frames made. With a loop start of 1000 and length of 500 the
// last loop frame is 1499, so 1510 becomes 1010. Without a loop the place stops at the sound's
// length.
void AdvanceLogical(AudDspResampler* r, uint32_t produced) {
    r->logical += AudFixed(produced) * r->speed;
    uint32_t loopLength = r->loopLength;
    bool looping = (r->loopMode & AUD_MODE_LOOP_NORMAL) && r->loopCount != 0;
    // Clips a loop that runs past the sound; one that starts at or beyond the end gets length 0.
    if (looping && r->length != AUD_LENGTH_UNKNOWN && uint64_t(r->loopStart) + loopLength > r->length)
        loopLength = r->length > r->loopStart ? r->length - r->loopStart : 0;
    uint64_t loopEnd = looping ? uint64_t(r->loopStart) + loopLength - 1 : uint64_t(r->length) - 1;
    if ((r->logical >> 32) <= loopEnd)
        return;
    if (looping || r->length == AUD_LENGTH_UNKNOWN)
        r->logical -= AudFixed(loopLength) << 32;
    else
        r->logical = AudFixed(r->length) << 32;
}

AudResult ResamplerRead(AudDsp* dsp, float* buffer, float** out, uint32_t* lengthInOut, int32_t* channelsOut) {
    AudDspResampler* r = ResamplerOf(dsp);
    if (dsp->flags & AUD_DSP_FINISHED) {
        *out = nullptr;
        *channelsOut = 0;
        *lengthInOut = 0;
        return AudResOk;
    }
    // Already made for this mix: a further reader gets the same buffer and the position does not
    // advance twice.
    if (dsp->flags & AUD_DSP_EXECUTED) {
        *out = dsp->buffer;
        *channelsOut = dsp->lastChannels;
        return AudResOk;
    }
    dsp->flags |= AUD_DSP_IDLE;
    float* output = dsp->ownBuffer ? dsp->ownBuffer : buffer;
    uint32_t length = *lengthInOut;
    uint64_t clock = dsp->system->mixClock;
    AudResult pullResult = AudResOk;
    // With clock 1000, length 1024 and end time 1500, cut is 524: frames 500 to 1023 are silenced
    // and 500 remain to be made. An end already passed silences the whole block.
    if (r->endTime && clock + length > r->endTime) {
        uint64_t cut = clock + length - r->endTime;
        uint32_t e = cut < length ? uint32_t(cut) : length;
        AudDspZeroFrames(output + size_t(length - e) * r->channels, e, r->channels);
        dsp->flags |= AUD_DSP_FINISHED;
        length -= e;
    }
    uint32_t done = 0;
    // Silence up to the start time uses up no input. If the start lies beyond this block, the loop
    // below does not run and nothing is fetched.
    if (r->startTime > clock) {
        uint64_t wait = r->startTime - clock;
        done = wait < length ? uint32_t(wait) : length;
        AudDspZeroFrames(output, done, r->channels);
    }
    uint32_t produced = 0;
    const uint32_t ringBound = r->ringLength + G;
    while (done < length) {
        while (r->blocksToFetch > 0) {
            AudResult result = FetchBlock(r);
            // The first error is kept for the return value, and the output is made all the same.
            if (result != AudResOk && pullResult == AudResOk)
                pullResult = result;
            r->blocksToFetch--;
        }
        uint32_t count = length - done;
        bool endHere = false;
        bool fetchAfter = false;
        // At a smaller speed the rest is made in one go. The test also keeps a speed of 0 out of
        // the division below.
        if (r->speed > 256) {
            int64_t i = int64_t(r->readPosition >> 32);
            uint32_t fraction = uint32_t(r->readPosition);
            int64_t b = r->blockLength;
            // Whole frames to the block boundary; the fraction comes off below. Taking one more
            // frame off for it as well left a position just short of the boundary with no frame to
            // make, and the read pulled blocks over the ring for ever.
            int64_t v = G + b * ((i - int64_t(G)) / b + 1) - i;
            bool toEnd = false;
            if (r->endPosition != AUD_RESAMPLER_NO_END) {
                // Counted round the ring: with the end at 100 and i 50 short of ringLength, d
                // comes to 150.
                int64_t d = r->endPosition - i;
                while (d < 0)
                    d += r->ringLength;
                d -= fraction ? 1 : 0;
                if (d <= v) {
                    v = d;
                    toEnd = true;
                }
            }
            if (v < 0)
                v = 0;
            uint64_t span = uint64_t(v) << 32;
            // Rounded up, so the last step reaches or crosses the boundary: v = 3 at speed 2.0
            // with no fraction gives 2 frames.
            uint64_t m = span > fraction ? (span - fraction + r->speed - 1) / r->speed : 0;
            // If the output fills up before the boundary, neither the end nor a fetch is due yet.
            if (m <= count) {
                count = uint32_t(m);
                endHere = toEnd;
                fetchAfter = !toEnd;
            }
        }
        uint32_t sourceFormat = r->source ? r->format : AUD_FORMAT_FLOAT;
        AudResampleKernel kernel = AudResampleKernelFor(dsp->system->resampleMethod, r->speed);
        kernel(output + size_t(done) * r->channels, count, r->ring, sourceFormat, &r->readPosition, r->speed,
               r->channels);
        done += count;
        produced += count;
        // The wrap comes G frames late and lands at G or above, so the frames just behind the
        // position still lie inside the ring.
        if ((r->readPosition >> 32) >= ringBound)
            r->readPosition -= AudFixed(r->ringLength) << 32;
        if (endHere) {
            AudDspZeroFrames(output + size_t(done) * r->channels, length - done, r->channels);
            dsp->flags |= AUD_DSP_FINISHED;
            break;
        }
        // Only noted here: the next pass fetches the block, or the next read if this output is
        // full.
        if (fetchAfter)
            r->blocksToFetch++;
    }
    AdvanceLogical(r, produced);
    dsp->flags &= ~AUD_DSP_IDLE;
    dsp->lastChannels = r->channels;
    dsp->buffer = output;
    *out = output;
    *channelsOut = r->channels;
    return pullResult;
}

AudResult ResamplerRelease(AudDsp* dsp, bool free) {
    AudDspResampler* r = ResamplerOf(dsp);
    // The base is told not to free the unit, because bufferAlloc is still read from it below. The
    // ring points into bufferAlloc and is not freed by itself.
    AudResult result = AudDspBaseOps()->release(dsp, false);
    AudMemFree(r->bufferAlloc, __FILE__, __LINE__, 0);
    r->bufferAlloc = nullptr;
    r->ring = nullptr;
    if (free)
        AudMemFree(r, __FILE__, __LINE__, 0);
    return result;
}

AudResult ResamplerReset(AudDsp* dsp) {
    AudDspBaseOps()->reset(dsp);
    AudDspResampler* r = ResamplerOf(dsp);
    r->writePosition = 0;
    r->readPosition = 0;
    r->blocksToFetch = 2;
    return AudResOk;
}

AudResult ResamplerSetPosition(AudDsp* dsp, uint32_t position) {
    return AudDspResamplerSetPosition(ResamplerOf(dsp), position);
}

const AudDspOps s_resamplerOps = {ResamplerRelease, ResamplerRead, ResamplerReset, ResamplerSetPosition};

}  // namespace

// A rate, block length, channel count or format of 0 falls back to a default. Nothing is fetched
// here; the first read fills the ring.
AudResult AudDspResamplerCreate(AudSystem* system, const AudDspDescriptionInternal& given,
                                AudDspResampler** resampler) {
    if (!resampler)
        return AudResInvalidParam;
    AudDspDescriptionInternal description = given;
    description.type = AUD_DSP_TYPE_RESAMPLER;
    description.category = AUD_DSP_CATEGORY_RESAMPLER;
    AudDspResampler* r =
        static_cast<AudDspResampler*>(AudMemCalloc(sizeof(AudDspResampler), __FILE__, __LINE__, 0));
    if (!r)
        return AudResNoMemory;
    r->dsp.ops = &s_resamplerOps;
    AudDsp* dsp = &r->dsp;
    // The unit is set up inside the resampler already allocated, as dsp points at its first part.
    AudResult result = IAudSystemCreateDspInternal(system, description, &dsp, false);
    if (result != AudResOk) {
        AudMemFree(r, __FILE__, __LINE__, 0);
        return result;
    }
    dsp->madeInPlace = false;
    r->outputRate = description.rate ? int32_t(description.rate) : system->softwareRate;
    r->blockLength = description.blockLength ? description.blockLength : system->blockLength;
    r->ringLength = 2 * r->blockLength;
    r->capacityChannels = description.desc.channels > 0 ? description.desc.channels : system->maxInputChannels;
    r->channels = r->capacityChannels;
    r->format = description.format ? description.format : AUD_FORMAT_FLOAT;
    r->length = AUD_LENGTH_UNKNOWN;
    r->loopCount = -1;
    // Counted in floats at full channel capacity, so a later source with fewer channels needs no
    // new memory. The 16 bytes cover the alignment below.
    size_t bytes = size_t(r->ringLength + 4 * G) * sizeof(float) * size_t(r->capacityChannels) + 16;
    r->bufferAlloc = AudMemCalloc(bytes, __FILE__, __LINE__, 0);
    if (!r->bufferAlloc) {
        AudDspRelease(dsp, true);
        return AudResNoMemory;
    }
    // The guard before the ring keeps the start 16-byte aligned for every frame size that fits.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(r->bufferAlloc) + 15) & ~uintptr_t(15);
    r->ring = reinterpret_cast<uint8_t*>(aligned) + size_t(G) * sizeof(float) * size_t(r->capacityChannels);
    AudDspResamplerSetPosition(r, 0);
    *resampler = r;
    return AudResOk;
}

// A null callback returns the unit to its inputs. Buffered blocks are dropped, as they hold the
// old source in the old format, while the logical position is left alone.
AudResult AudDspResamplerSetSource(AudDspResampler* r, AudResamplerSource callback, void* state, uint32_t format,
                                   int32_t channels) {
    if (channels <= 0 || channels > r->capacityChannels || format < AUD_FORMAT_PCM8 || format > AUD_FORMAT_FLOAT)
        return AudResInvalidParam;
    r->source = callback;
    r->sourceState = state;
    r->format = format;
    r->channels = channels;
    StartOver(r);
    return AudResOk;
}

void AudDspResamplerSetFrequency(AudDspResampler* r, float frequency) {
    r->frequency = frequency;
    // The speed is input frames per output frame in 32.32: 44100 at an output rate of 48000 is
    // 0.91875, stored as 3946001203. A frequency of zero or less gives speed 0.
    double speed = r->outputRate > 0 ? double(frequency) / double(r->outputRate) * 4294967296.0 : 0.0;
    r->speed = speed > 0.0 ? AudFixed(speed) : 0;
}

AudResult AudDspResamplerSetPosition(AudDspResampler* r, uint32_t position) {
    // Taken from the base table, since the unit's own entry leads back to this function and would
    // recurse.
    AudDspBaseOps()->setPosition(&r->dsp, position);
    StartOver(r);
    r->logical = AudFixed(position) << 32;
    return AudResOk;
}

// A refused input leaves the ring and the positions as they were.
AudResult AudDspResamplerAttachInput(AudDspResampler* r, AudDsp* input) {
    AudResult result = AudDspAddInputQueued(&r->dsp, input, nullptr, nullptr, false);
    if (result != AudResOk)
        return result;
    StartOver(r);
    r->logical = 0;
    return AudResOk;
}
