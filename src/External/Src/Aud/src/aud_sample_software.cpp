/*
 * Manages the memory of samples played by the software mixer, above all the four guard frames
 * behind the loop end. Creation sizes and aligns the buffer and picks a place for the bytes the
 * guard will cover. Setting the mode or unlocking writes the guard, and locking inside it puts the
 * covered bytes back first. The guardApplied flag tells whether the saved bytes or the data hold
 * the sample's own content. Samples without a saved tail, such as those played from the caller's
 * memory, skip all guard work.
 */
#include "External/Src/Aud/src/aud_sample_software.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// Relies on the PCM formats being numbered in one run from PCM8 to FLOAT.
bool IsPcm(uint32_t format) {
    return format >= AUD_FORMAT_PCM8 && format <= AUD_FORMAT_FLOAT;
}

uint32_t BytesOf(const AudSound* sound, uint32_t frames) {
    uint32_t bytes = 0;
    AudSamplesToBytes(frames, &bytes, sound->channels, sound->format);
    return bytes;
}

}  // namespace

// Needs room for four frames behind the loop end, which creation provides as a margin. Calling it
// again is harmless to the saved bytes and refreshes the guard from the current data.
void AudSoftwareSample::ApplyGuard() {
    if (!IsPcm(format) || !savedTail || !data)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    uint32_t guard = BytesOf(this, 4);
    // First byte after the loop: a 16-bit mono loop starting at frame 100 with 50 frames ends at
    // byte 300, and its guard is bytes 300 to 307.
    uint32_t loopEnd = BytesOf(this, loopStart + loopLength);
    if (mode & AUD_MODE_LOOP_BIDI) {
        // Saved only while no guard is in place; a second save would store guard frames as if they
        // were the sample's own.
        if (!guardApplied)
            memcpy(savedTail, bytes + loopEnd, guard);
        guardApplied = true;
        int32_t bits = 0;
        AudFormatBits(format, &bits);
        size_t width = size_t(bits) / 8;
        int64_t end = int64_t(loopEnd / width);
        int64_t values = int64_t(4) * channels;
        for (int64_t i = 0; i < values; i++) {
            int64_t from = end - channels - i;
            // A very short sample runs out of data to mirror. In mono with the loop end at value
            // 2, values 2 and 3 take values 1 and 0, and the rest stay as they are.
            if (from < 0)
                break;
            memcpy(bytes + size_t(end + i) * width, bytes + size_t(from) * width, width);
        }
    } else if (mode & AUD_MODE_LOOP_NORMAL) {
        if (!guardApplied)
            memcpy(savedTail, bytes + loopEnd, guard);
        guardApplied = true;
        // Playback past the end reads what the loop start holds: with a loop over frames 100 to
        // 149, frames 150 to 153 become copies of 100 to 103.
        memcpy(bytes + loopEnd, bytes + BytesOf(this, loopStart), guard);
    } else if ((mode & AUD_MODE_LOOP_OFF) && guardApplied) {
        RestoreGuard();
    }
}

// Finds the area from the current loop points, so it must run before they change; afterwards the
// saved bytes would land in the wrong place.
void AudSoftwareSample::RestoreGuard() {
    if (!IsPcm(format) || !savedTail || !guardApplied || !data)
        return;
    memcpy(static_cast<uint8_t*>(data) + BytesOf(this, loopStart + loopLength), savedTail, BytesOf(this, 4));
    guardApplied = false;
}

AudResult AudSoftwareSample::Lock(uint32_t offset, uint32_t count, void** first, void** second, uint32_t* firstLength,
                                  uint32_t* secondLength) {
    uint32_t loopEnd = BytesOf(this, loopStart + loopLength);
    // The caller should see the sample's own bytes here, not the guard. Unlock writes the guard
    // again.
    if (offset >= loopEnd && offset < loopEnd + BytesOf(this, 4))
        RestoreGuard();
    // An offset equal to the length is refused, but a count equal to it is allowed at any valid
    // offset and yields the whole sample in two parts.
    if (offset >= lengthBytes || count > lengthBytes || !data) {
        if (first)
            *first = nullptr;
        if (second)
            *second = nullptr;
        if (firstLength)
            *firstLength = 0;
        if (secondLength)
            *secondLength = 0;
        return AudResInvalidParam;
    }
    uint8_t* bytes = static_cast<uint8_t*>(data);
    if (first)
        *first = bytes + offset;
    // The sum is taken in 64 bits so that it cannot wrap. With 1000 bytes, offset 900 and count
    // 300, the first part is 100 bytes at 900 and the second 200 bytes at 0.
    if (uint64_t(offset) + count > lengthBytes) {
        if (firstLength)
            *firstLength = lengthBytes - offset;
        if (second)
            *second = bytes;
        if (secondLength)
            *secondLength = offset + count - lengthBytes;
    } else {
        if (firstLength)
            *firstLength = count;
        if (second)
            *second = nullptr;
        if (secondLength)
            *secondLength = 0;
    }
    return AudResOk;
}

// The arguments are not needed, as the guard is rebuilt from the whole loop. If Lock had restored
// the tail, the bytes just written there are saved first.
AudResult AudSoftwareSample::Unlock(void*, void*, uint32_t, uint32_t) {
    ApplyGuard();
    return AudResOk;
}

AudResult AudSoftwareSample::SetMode(uint32_t requested) {
    // Must come first, because the guard is chosen from the stored mode. The guard step runs
    // whatever the result.
    AudResult result = AudSound::SetMode(requested);
    ApplyGuard();
    return result;
}

AudResult AudSoftwareSample::Release(bool free) {
    if (!system)
        return AudResNotInitialized;
    if (flags & AUD_SOUND_RELEASING)
        return AudResInvalidHandle;
    // Blocks until opening has finished or failed and the busy flag is gone. Nothing in the loop
    // changes these, so another thread must.
    while ((openState != AUD_OPENSTATE_READY && openState != AUD_OPENSTATE_ERROR) || (flags & AUD_SOUND_BUSY))
        AudOsSleep(2);
    // Playback is stopped before the memory goes. If that fails, the sample keeps its buffers.
    AudResult result = IAudSystemStopSound(system, this);
    if (result != AudResOk)
        return result;
    AudMemFree(buffer, __FILE__, __LINE__, 0);
    buffer = nullptr;
    // The inline tail is part of the object and must not go to the allocator.
    if (savedTail != inlineTail)
        AudMemFree(savedTail, __FILE__, __LINE__, 0);
    savedTail = nullptr;
    data = nullptr;
    // Last, since it may free the object itself.
    return AudSound::Release(free);
}

AudResult IAudSoftwareSampleCreate(AudSystem* system, uint32_t mode, const AudWaveFormat* format, AudSound** out) {
    if (!out)
        return AudResInvalidParam;
    if (format && (format->format < AUD_FORMAT_PCM8 || format->format >= AUD_FORMATS || format->channels <= 0 ||
                   format->channels > AUD_SOUND_MAX_SUBSAMPLES))
        return AudResFormat;
    // On entry the caller's pointer must be null or point to a software sample, as the cast is
    // unchecked. It is written only on success.
    AudSoftwareSample* sample = static_cast<AudSoftwareSample*>(*out);
    // Marks who owns the object on failure: a sample made here is released, one passed in is left
    // to the caller.
    bool made = false;
    if (!sample) {
        sample = AudMemNew<AudSoftwareSample>(__FILE__, __LINE__);
        if (!sample)
            return AudResNoMemory;
        made = true;
    }
    AudWaveFormat none;
    memset(&none, 0, sizeof(none));
    const AudWaveFormat& f = format ? *format : none;
    IAudSoundAttach(sample, system, f, mode);
    uint32_t margin = 0;
    uint64_t dataBytes = 0;
    // These formats are sized by their byte length and keep a margin of 0, so they get no guard.
    if (f.format == AUD_FORMAT_IMAADPCM || f.format == AUD_FORMAT_COMPRESSED_A || f.format == AUD_FORMAT_COMPRESSED_B) {
        dataBytes = f.lengthBytes;
    } else {
        int32_t bits = 0;
        AudFormatBits(f.format, &bits);
        // Computed in 64 bits so that the limit below sees the true size. 1000 frames of 16-bit
        // stereo give 4000 bytes.
        dataBytes = uint64_t(f.lengthSamples) * uint32_t(f.channels) * uint32_t(bits) / 8;
        if (f.format == AUD_FORMAT_ADPCM14 || f.format == AUD_FORMAT_ADPCM28) {
            uint32_t bytes = 0;
            AudSamplesToBytes(f.lengthSamples, &bytes, f.channels, f.format);
            dataBytes = bytes;
        }
        margin = BytesOf(sample, 4);
    }
    // Sizes come from files: a sample the 32-bit byte counts cannot describe is refused.
    if (dataBytes + 2 * uint64_t(margin) + 16 > 0x7FFFFFFF) {
        if (made)
            sample->AudSound::Release(true);
        return AudResNoMemory;
    }
    sample->lengthBytes = uint32_t(dataBytes);
    if (!made) {
        // Frees the allocation, not data, which may point into its middle or at the caller's
        // memory.
        AudMemFree(sample->buffer, __FILE__, __LINE__, 0);
        if (sample->savedTail != sample->inlineTail)
            AudMemFree(sample->savedTail, __FILE__, __LINE__, 0);
        sample->buffer = nullptr;
        sample->savedTail = nullptr;
        sample->data = nullptr;
        sample->guardApplied = false;
    }
    // With no margin the saved tail stays null, which keeps the guard code away from the caller's
    // memory.
    if (mode & AUD_MODE_MEMORY_POINT)
        margin = 0;
    // Four frames of 16-bit mono are 8 bytes and fit inline; 16-bit stereo needs 16 and gets its
    // own allocation.
    if (margin > sizeof(sample->inlineTail)) {
        sample->savedTail = static_cast<uint8_t*>(AudMemAlloc(margin, __FILE__, __LINE__, 0));
        if (!sample->savedTail) {
            if (made)
                sample->AudSound::Release(true);
            return AudResNoMemory;
        }
    } else if (margin) {
        sample->savedTail = sample->inlineTail;
    }
    if (!(mode & AUD_MODE_MEMORY_POINT)) {
        // One margin before the data, one after it, and 16 bytes to absorb the alignment.
        sample->buffer = AudMemCalloc(size_t(dataBytes) + 2 * size_t(margin) + 16, __FILE__, __LINE__, 0);
        if (!sample->buffer) {
            if (made)
                sample->Release(true);
            return AudResNoMemory;
        }
        uintptr_t start = reinterpret_cast<uintptr_t>(sample->buffer) + margin;
        // Rounds up to a multiple of 16. A buffer at 0x1008 with margin 16 gives 0x1018, then
        // 0x1020. The shift is at most 15, so the margin behind the data stays whole.
        sample->data = reinterpret_cast<void*>((start + 15) & ~uintptr_t(15));
    }
    *out = sample;
    return AudResOk;
}
