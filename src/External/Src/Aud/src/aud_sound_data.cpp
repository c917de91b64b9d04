// Reading a sound's data through its codec, and filling a sample with it (aud_soundi.h).
#include <cstring>

#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// Caps one pass of the read and fill loops in this file, so a long request is worked off in
// pieces.
const uint32_t CHUNK_BYTES = 16384;

// The bytes read at once: whole blocks of the codec's alignment up to 16 KB, or one block when a
// block is larger; `factor` is the channels a mono sound takes from each of the codec's frames.
uint32_t ChunkBytes(const AudWaveFormat& format, uint32_t factor) {
    // An alignment of zero is treated as one byte, which keeps the division below valid.
    uint32_t align = format.blockAlign ? format.blockAlign : 1;
    // Rounds down to whole blocks: an alignment of 36 gives 455 * 36 = 16380, while one of 20000
    // gives 0 and falls back to a single block.
    uint32_t chunk = CHUNK_BYTES / align * align;
    if (!chunk)
        chunk = align;
    // A mono sound on a stereo codec asks for half as many bytes, 8192 instead of 16384, and the
    // result never drops to 0, which would stall the loops.
    chunk /= factor;
    return chunk ? chunk : 1;
}

uint32_t ChannelFactor(const AudSound* sound, const AudWaveFormat& format) {
    return sound->channels == 1 && format.channels > 1 ? uint32_t(format.channels) : 1;
}

}  // namespace

// Fills the buffer chunk by chunk until it is full, the file ends, a read brings nothing or an
// error occurs. AudResFileEnd can come with valid bytes, so a caller has to look at `read` as well
// as the result.
AudResult IAudSoundReadData(AudSound* sound, void* buffer, uint32_t length, uint32_t* read) {
    if (read)
        *read = 0;
    AudCodec* codec = sound->codec;
    if (!codec)
        return AudResPluginMissing;
    if (!buffer)
        return AudResInvalidParam;
    if (!codec->state.file)
        return AudResUnsupported;
    AudSystem* system = sound->system;
    uint32_t self = 0;
    AudOsThreadId(&self);
    bool foreign = system && self != system->initThread;
    // BUSY goes up before the wait for the lock and has to be cleared by hand on each later
    // return; FOREIGN_READ stays set after the call.
    if (foreign)
        sound->flags |= AUD_SOUND_BUSY | AUD_SOUND_FOREIGN_READ;
    CAudScopedLock guard(foreign ? system->soundReadLock : nullptr);
    AudWaveFormat format;
    AudResult result = AudCodecGetWaveFormat(codec, codec->currentSubsound, &format);
    if (result != AudResOk) {
        if (foreign)
            sound->flags &= ~AUD_SOUND_BUSY;
        return result;
    }
    uint32_t chunk = ChunkBytes(format, ChannelFactor(sound, format));
    uint32_t frameBytes = 0;
    // Size of one sample across all channels; if it stays 0, the read position below is left
    // alone.
    AudSamplesToBytes(1, &frameBytes, sound->channels, sound->format);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    result = AudResOk;
    while (done < length) {
        uint32_t want = length - done < chunk ? length - done : chunk;
        uint32_t got = 0;
        // A compressed sample takes the file's bytes as they are, without decoding.
        if (sound->mode & AUD_MODE_COMPRESSED_SAMPLE)
            result = AudFileRead(codec->state.file, out + done, 1, want, &got);
        else
            result = AudCodecRead(codec, out + done, want, &got);
        // Keeps `done` from passing `length`, so the next write stays inside the buffer.
        if (got > want)
            got = want;
        // The end of the file does not leave here, because bytes that came with it must still
        // reach the callback and the totals.
        if (result != AudResOk && result != AudResFileEnd)
            break;
        // The callback gets the data in place, before the caller sees it, and on a foreign thread
        // it runs with the read lock held.
        if (got && sound->pcmRead)
            sound->pcmRead(sound, out + done, got);
        done += got;
        if (frameBytes) {
            // The sum is 64-bit so it cannot wrap before it is clamped to the sound's length. With
            // 4 bytes per frame, 4096 bytes move the position by 1024.
            uint64_t position = uint64_t(sound->readPosition) + got / frameBytes;
            sound->readPosition = position < sound->length ? uint32_t(position) : sound->length;
        }
        // A successful read of zero bytes must also stop the loop, or it would repeat forever.
        if (result == AudResFileEnd || !got)
            break;
    }
    if (read)
        *read = done;
    if (foreign)
        sound->flags &= ~AUD_SOUND_BUSY;
    return result;
}

// Resets the codec, seeks it, and only then records the position and tells the callback, so a
// failed seek leaves `readPosition` as it was.
AudResult IAudSoundSeekData(AudSound* sound, uint32_t position) {
    AudCodec* codec = sound->codec;
    if (!codec)
        return AudResPluginMissing;
    AudCodecReset(codec);
    if (!codec->state.file)
        return AudResFileSeek;
    int32_t subsound = sound->subsoundIndex >= 0 ? sound->subsoundIndex : -1;
    AudResult result = AudCodecSetPosition(codec, subsound, position, AUD_TIME_PCM);
    if (result != AudResOk)
        return result;
    sound->readPosition = position;
    if (sound->pcmSetPosition)
        sound->pcmSetPosition(sound, subsound, position, AUD_TIME_PCM);
    return AudResOk;
}

// Position, length and the returned count are in samples, but in bytes for a compressed sample,
// where no conversion takes place.
AudResult IAudSoundReadIntoSample(AudSound* sound, uint32_t position, uint32_t length, uint32_t* read) {
    bool compressed = (sound->mode & AUD_MODE_COMPRESSED_SAMPLE) != 0;
    uint32_t offset = position;
    uint32_t bytes = length;
    if (!compressed) {
        AudSamplesToBytes(position, &offset, sound->channels, sound->format);
        AudSamplesToBytes(length, &bytes, sound->channels, sound->format);
    }
    if (read)
        *read = 0;
    AudCodec* codec = sound->codec;
    if (!codec)
        return AudResPluginMissing;
    AudWaveFormat format;
    AudResult result = AudCodecGetWaveFormat(codec, codec->currentSubsound, &format);
    if (result != AudResOk)
        return result;
    uint32_t chunk = ChunkBytes(format, ChannelFactor(sound, format));
    uint32_t done = 0;
    result = AudResOk;
    while (done < bytes) {
        uint32_t want = bytes - done < chunk ? bytes - done : chunk;
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0, secondLength = 0;
        // The locked range can come back in two parts; the second continues the data of the first.
        AudResult locked = sound->Lock(offset + done, want, &first, &second, &firstLength, &secondLength);
        if (locked != AudResOk)
            return locked;
        // With no memory to fill the loop could not advance, so it gives up, after balancing the
        // lock.
        if (!firstLength && !secondLength) {
            sound->Unlock(first, second, firstLength, secondLength);
            return AudResFileBad;
        }
        uint32_t got = 0, got2 = 0;
        result = IAudSoundReadData(sound, first, firstLength, &got);
        // The second part is read only after a plain success, so a file that ends in the first
        // part is not read again.
        if (result == AudResOk && second && secondLength)
            result = IAudSoundReadData(sound, second, secondLength, &got2);
        // Unlocking comes before the result is checked, so a failed read does not leave the sample
        // locked.
        sound->Unlock(first, second, firstLength, secondLength);
        if (result != AudResOk && result != AudResFileEnd)
            return result;
        done += got + got2;
        if (result == AudResFileEnd || got + got2 == 0)
            break;
    }
    if (read) {
        if (compressed) {
            *read = done;
        } else {
            uint32_t samples = 0;
            AudBytesToSamples(done, &samples, sound->channels, sound->format);
            *read = samples;
        }
    }
    return result;
}

// Writes zero bytes through the same lock and unlock pairs; no codec is involved, so the pieces
// need no block alignment.
AudResult IAudSoundFillSilence(AudSound* sound, uint32_t position, uint32_t length) {
    uint32_t offset = 0, bytes = 0;
    AudSamplesToBytes(position, &offset, sound->channels, sound->format);
    AudSamplesToBytes(length, &bytes, sound->channels, sound->format);
    uint32_t done = 0;
    while (done < bytes) {
        uint32_t want = bytes - done < CHUNK_BYTES ? bytes - done : CHUNK_BYTES;
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0, secondLength = 0;
        AudResult result = sound->Lock(offset + done, want, &first, &second, &firstLength, &secondLength);
        if (result != AudResOk)
            return result;
        if (first)
            memset(first, 0, firstLength);
        if (second)
            memset(second, 0, secondLength);
        sound->Unlock(first, second, firstLength, secondLength);
        done += want;
    }
    return AudResOk;
}
