// Recording into a sound (aud_systemi.h, aud_output.h): the system's record start and stop, and the
// record update that the mix pass runs to copy the driver's captured samples into the sound.
#include <cstring>

#include "External/Src/Aud/src/aud_kernels.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_thread.h"

namespace {

// Largest number of frames one pass of the update's loop copies. The scratch buffer is sized from
// it, so a larger recordMaxChunk would overrun the scratch: for stereo it holds 2048 * 2 = 4096
// floats.
const uint32_t RECORD_MAX_CHUNK = 2048;

// Clearing recordSound is what makes AudOutputRecordUpdate return early. The scratch buffer is
// left alone, so the caller frees it, and both callers hold dspApiLock here.
void ClearRecording(AudOutput* output) {
    output->recording = false;
    output->recordSound = nullptr;
    output->recordPosition = 0;
    output->recordReadPosition = 0;
}

// Converts `bytes` of `format` in `region` to floats at `out`; the number of values written.
uint32_t ToFloat(float* out, void* region, uint32_t bytes, uint32_t format, uint32_t room) {
    // Starting from zero lets the check below catch a format without a bit size before the
    // division. A null region is normal: a lock that does not cross the buffer's end has no second
    // part.
    int32_t bits = 0;
    AudFormatBits(format, &bits);
    if (!region || !bits)
        return 0;
    // Values are samples of single channels, not frames: 400 bytes of 16-bit data are 200 values,
    // or 100 stereo frames.
    uint32_t values = bytes / (uint32_t(bits) / 8);
    if (values > room)
        values = room;
    // Capture hands 8-bit data unsigned; the engine's 8-bit is signed.
    if (format == AUD_FORMAT_PCM8) {
        // The flip is made in place in the driver's buffer: 0x80 becomes 0 and 0xFF becomes 127.
        // Flipping the same bytes again would undo it, so each locked region is converted once per
        // lock.
        uint8_t* p = static_cast<uint8_t*>(region);
        for (uint32_t i = 0; i < values; i++)
            p[i] = uint8_t(p[i] - 128);
    }
    AudPcmConvert(out, region, AUD_FORMAT_FLOAT, format, values, 1, 1, 1.0f);
    return values;
}

// The reverse of ToFloat, without the 8-bit flip because the sound stores signed data. The
// returned count tells the caller where in the scratch the second region's values begin.
uint32_t FromFloat(void* region, uint32_t bytes, uint32_t format, const float* in, uint32_t available) {
    int32_t bits = 0;
    AudFormatBits(format, &bits);
    if (!region || !bits)
        return 0;
    uint32_t values = bytes / (uint32_t(bits) / 8);
    if (values > available)
        values = available;
    AudPcmConvert(region, in, format, AUD_FORMAT_FLOAT, values, 1, 1, 1.0f);
    return values;
}

}  // namespace

// Takes the frames between the read position and the driver's cursor, and moves them in chunks:
// driver lock, floats in the scratch, driver unlock, then the same for the sound. Both positions
// count frames.
AudResult AudOutputRecordUpdate(AudOutput* output) {
    const AudOutputDescription& d = output->description;
    if (!d.recordGetPosition)
        return AudResOk;
    // The length is the modulus of the read position below, so zero is refused, even while nothing
    // is being recorded.
    if (!output->recordLength)
        return AudResInvalidParam;
    AudSound* sound = output->recordSound;
    if (!sound || !output->recordScratch || !d.recordLock || !d.recordUnlock || output->recordRate <= 0.0f)
        return AudResOk;
    uint32_t cursor = 0;
    AudResult result = d.recordGetPosition(&output->state, &cursor);
    if (result != AudResOk)
        return result;
    // Signed arithmetic handles a cursor that has wrapped: in a ring of 1000, read position 250
    // and cursor 100 give -150, then 850. Equal positions count as nothing new.
    int64_t fresh = int64_t(cursor) - int64_t(output->recordReadPosition);
    if (fresh < 0)
        fresh += output->recordLength;
    if (fresh < 0 || fresh > int64_t(output->recordLength))
        fresh = 0;
    // The start sets recordRate to the sound's own frequency; while that stands, target equals
    // fresh.
    int64_t target = int64_t(double(fresh) * sound->defaultFrequency / output->recordRate);
    uint32_t driverFrame = 0, soundFrame = 0;
    AudSamplesToBytes(1, &driverFrame, output->recordChannels, output->recordFormat);
    AudSamplesToBytes(1, &soundFrame, sound->channels, sound->format);
    uint32_t channels = uint32_t(output->recordChannels);
    while (target > 0 && output->recording) {
        uint32_t chunk = target > int64_t(output->recordMaxChunk) ? output->recordMaxChunk : uint32_t(target);
        // A chunk ends at the sound's end: a sound's lock takes no more than the sound holds.
        uint32_t left = output->recordPosition < sound->length ? sound->length - output->recordPosition : 0;
        if (chunk > left)
            chunk = left;
        // Nothing fits any more. Without this exit target would never shrink and the loop would
        // not end.
        if (!chunk) {
            output->recording = false;
            break;
        }
        uint32_t room = chunk * channels;
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0, secondLength = 0;
        // The range may cross the end of the driver's ring and come back in two parts: with 16-bit
        // mono, 200 frames from 900 in a ring of 1000 are 200 bytes at the end and 200 at the
        // start.
        result = d.recordLock(&output->state, output->recordReadPosition * driverFrame, chunk * driverFrame, &first,
                              &second, &firstLength, &secondLength);
        if (result != AudResOk)
            return result;
        uint32_t values = ToFloat(output->recordScratch, first, firstLength, output->recordFormat, room);
        values += ToFloat(output->recordScratch + values, second, secondLength, output->recordFormat, room - values);
        d.recordUnlock(&output->state, first, second, firstLength, secondLength);
        // What the driver did not hand over is silence rather than last pass's samples.
        if (values < room)
            memset(output->recordScratch + values, 0, size_t(room - values) * sizeof(float));
        // Moves on by the whole chunk even when the driver gave less, since silence stood in for
        // the rest.
        output->recordReadPosition = (output->recordReadPosition + chunk) % output->recordLength;

        result = sound->Lock(output->recordPosition * soundFrame, chunk * soundFrame, &first, &second, &firstLength,
                             &secondLength);
        if (result != AudResOk)
            return result;
        uint32_t written = FromFloat(first, firstLength, sound->format, output->recordScratch, room);
        FromFloat(second, secondLength, sound->format, output->recordScratch + written, room - written);
        sound->Unlock(first, second, firstLength, secondLength);
        output->recordPosition += chunk;
        // The chunk was cut to the space left, so the position lands exactly on the end: 600 of
        // 600 restarts at 0 when looping.
        if ((second && secondLength) || output->recordPosition >= sound->length) {
            if (!output->recordLoop) {
                // The sound is full: nothing more is copied; the driver runs until the stop.
                output->recording = false;
            } else {
                output->recordPosition = output->recordPosition >= sound->length
                                             ? output->recordPosition - sound->length
                                             : 0;
            }
        }
        target -= chunk;
    }
    return AudResOk;
}

// The sound is kept as a plain pointer until the stop, so it has to outlive the recording.
AudResult IAudSystemRecordStart(AudSystem* system, int32_t driver, AudSound* sound, bool loop) {
    if (!system->initialized || !system->output)
        return AudResNotInitialized;
    AudOutput* output = system->output;
    if (!output->description.recordStart)
        return AudResUnsupported;
    if (!sound || sound->IsStream() || !sound->length || sound->length == AUD_LENGTH_UNKNOWN ||
        sound->channels <= 0 || sound->channels > AUD_SOUND_MAX_SUBSAMPLES)
        return AudResInvalidParam;
    // A recording that filled its sound has already cleared its flag but still owns a scratch
    // buffer, so both are tested.
    if (output->recording || output->recordScratch)
        IAudSystemRecordStop(system);
    float* scratch = static_cast<float*>(
        AudMemAlloc(size_t(RECORD_MAX_CHUNK) * uint32_t(sound->channels) * sizeof(float), __FILE__, __LINE__, 0));
    if (!scratch)
        return AudResNoMemory;
    {
        CAudScopedLock guard(system->dspApiLock);
        ClearRecording(output);
        output->recordSound = sound;
        output->recordLoop = loop;
        // Length, format, channels and rate start as the sound's own and are set before the driver
        // is called, so that its recordStart can replace them with those of its buffer.
        output->recordLength = sound->length;
        output->recordFormat = sound->format;
        output->recordChannels = sound->channels;
        output->recordRate = sound->defaultFrequency;
        output->recordMaxChunk = RECORD_MAX_CHUNK;
        output->recordScratch = scratch;
    }
    // The recording flag is still false here, so an update running meanwhile copies nothing until
    // the driver has started.
    AudResult result = output->description.recordStart(&output->state, driver, sound, loop);
    CAudScopedLock guard(system->dspApiLock);
    if (result != AudResOk) {
        ClearRecording(output);
        AudMemFree(output->recordScratch, __FILE__, __LINE__, 0);
        output->recordScratch = nullptr;
        return result;
    }
    output->recording = true;
    return AudResOk;
}

// The state is cleared first, so that a later update finds no sound; then the driver is stopped
// and the scratch freed, even if the driver reports an error, which is returned.
AudResult IAudSystemRecordStop(AudSystem* system) {
    if (!system->initialized || !system->output)
        return AudResNotInitialized;
    AudOutput* output = system->output;
    {
        CAudScopedLock guard(system->dspApiLock);
        ClearRecording(output);
    }
    AudResult result = output->description.recordStop ? output->description.recordStop(&output->state) : AudResOk;
    AudMemFree(output->recordScratch, __FILE__, __LINE__, 0);
    output->recordScratch = nullptr;
    return result;
}
