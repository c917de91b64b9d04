// The "Aud Wav Codec" (aud_codec_builtin.h): RIFF WAVE files.
#include <cstring>

#include "External/Src/Aud/src/aud_codec_builtin.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"

namespace {

const uint16_t TAG_PCM = 1;
const uint16_t TAG_FLOAT = 3;
// WavOpen refuses this tag and the next one outright, before a system converter is looked for.
const uint16_t TAG_MPEG = 80;
const uint16_t TAG_MPEGLAYER3 = 85;
// The tag says only that the record is the long form; the real format stands in its sub-type.
const uint16_t TAG_EXTENSIBLE = 0xFFFE;
// Size in bytes of the stack buffer through which WavSetPosition throws away decoded data.
const uint32_t DISCARD_PIECE = 1000;
const uint32_t MAX_RATE = 1000000;

// The KSDATAFORMAT sub-types of PCM and IEEE float, as they lie in the file, after their first
// byte (1 for PCM, 3 for float).
const uint8_t SUBTYPE_TAIL[15] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Built from single bytes, so it works at odd addresses and in either byte order of the machine.
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The format record at `p` (40 bytes are always there) in its fields.
AudWaveFormatRecord Record(const uint8_t* p, bool extensible) {
    AudWaveFormatRecord r;
    memset(&r, 0, sizeof(r));
    r.tag = Le16(p);
    r.channels = Le16(p + 2);
    r.rate = AudWavLe32(p + 4);
    r.byteRate = AudWavLe32(p + 8);
    r.blockAlign = Le16(p + 12);
    r.bits = Le16(p + 14);
    // Bytes 16 and 17 are read even when the file's record has only 16 bytes, which is one reason
    // the buffer must hold 40.
    r.extraBytes = Le16(p + 16);
    // Without the long form these fields stay zero, so whatever follows a short record is not
    // taken for a channel mask or sub-type.
    if (extensible) {
        r.validBits = Le16(p + 18);
        r.channelMask = AudWavLe32(p + 20);
        memcpy(r.subFormat, p + 24, 16);
    }
    return r;
}

bool IsFloat(const AudWaveFormatRecord& r) {
    if (r.tag == TAG_FLOAT)
        return true;
    // The long form counts as float only when all 16 bytes of the sub-type agree: a first byte of
    // 3 and then the common tail. IsPcm makes the same test with 1.
    return r.tag == TAG_EXTENSIBLE && r.subFormat[0] == TAG_FLOAT && memcmp(r.subFormat + 1, SUBTYPE_TAIL, 15) == 0;
}

bool IsPcm(const AudWaveFormatRecord& r) {
    if (r.tag == TAG_PCM)
        return true;
    return r.tag == TAG_EXTENSIBLE && r.subFormat[0] == TAG_PCM && memcmp(r.subFormat + 1, SUBTYPE_TAIL, 15) == 0;
}

// Releases everything WavOpen and the chunk reader hang on the state. WavOpen returns from its
// errors without freeing, so what it had made by then is also found here. Wiping the record
// afterwards leaves null pointers, and the copies of the format pointer outside it are cleared so
// that none outlives the memory.
void FreeAll(AudCodecState* state) {
    AudWavCodec* wav = AudWavOf(state);
    AudOsAcmClose(wav->converter);
    AudMemFree(wav->format, __FILE__, __LINE__, 0);
    AudMemFree(wav->sourceBuffer, __FILE__, __LINE__, 0);
    AudMemFree(wav->targetBuffer, __FILE__, __LINE__, 0);
    AudMemFree(wav->cues, __FILE__, __LINE__, 0);
    AudMemFree(wav->waveFormat, __FILE__, __LINE__, 0);
    memset(wav, 0, sizeof(*wav));
    state->waveFormats = nullptr;
    state->codec->ownedWaveFormats = nullptr;
}

// Opens a system converter for a format the codec cannot read itself. The call also gets
// wav->target, the record of the decoded side, whose channels and bits WavOpen relies on
// afterwards.
AudResult Converter(AudCodecState* state) {
    AudWavCodec* wav = AudWavOf(state);
    // 18 bytes of fixed fields and then the extension, whose size stands at byte 16: an extension
    // of 2 bytes makes a record of 20.
    uint32_t recordBytes = 18 + Le16(wav->format + 16);
    // The converter reads the record's extension as the record says: it must lie in the copy.
    if (recordBytes > wav->formatBytes)
        return AudResFormat;
    AudResult result = AudOsAcmOpen(wav->format, recordBytes, &wav->target, &wav->converter);
    // Any failure but a lack of memory means that no converter takes this format, which the caller
    // should see as an unsupported file.
    if (result != AudResOk)
        return result == AudResNoMemory ? result : AudResFormat;
    return AudResOk;
}

// Checks the RIFF header, lets AudWavReadChunks collect the chunks, then settles on a sample
// format and fills the wave format the engine builds the sound from. Files in PCM or float are
// read directly; other tags need a converter, except the two MPEG tags, which are refused.
AudResult WavOpen(AudCodecState* state, uint32_t, AudCreateSoundInfo*) {
    AudWavCodec* wav = AudWavOf(state);
    AudResult result = AudCodecFileSeek(state, 0);
    uint8_t riff[12];
    if (result == AudResOk)
        result = AudCodecFileRead(state, riff, sizeof(riff), nullptr);
    // A file shorter than the 12-byte header is not a broken read but simply not a WAV file.
    if (result != AudResOk)
        return result == AudResFileEnd ? AudResFormat : result;
    if (memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0)
        return AudResFormat;
    wav->waveFormat = static_cast<AudWaveFormat*>(AudMemCalloc(sizeof(AudWaveFormat), __FILE__, __LINE__, 0));
    if (!wav->waveFormat)
        return AudResNoMemory;
    state->waveFormats = wav->waveFormat;
    state->numSubsounds = 0;
    // -1 stands for no data chunk yet; the test after the chunks are read depends on it.
    wav->dataStart = -1;
    result = AudWavReadChunks(state, AudWavLe32(riff + 4));
    if (result != AudResOk)
        return result;
    if (!wav->format || wav->dataStart < 0)
        return AudResFormat;

    uint16_t tag = Le16(wav->format);
    if (tag == TAG_PCM || tag == TAG_FLOAT) {
        wav->target = Record(wav->format, false);
    } else if (tag == TAG_EXTENSIBLE) {
        wav->target = Record(wav->format, true);
        // A long-form record with some other sub-type is refused here and never tried with a
        // converter.
        if (!IsPcm(wav->target) && !IsFloat(wav->target))
            return AudResFormat;
        wav->waveFormat->layout = wav->target.channelMask;
    } else if (tag == TAG_MPEG || tag == TAG_MPEGLAYER3) {
        return AudResFormat;
    } else {
        result = Converter(state);
        if (result != AudResOk)
            return result;
    }
    // The file's own record, beside wav->target, which describes the decoded samples. For PCM and
    // float they agree, but for a compressed format `given` holds the compressed block's size and
    // may have no useful bit count, so the bits are checked on the target.
    AudWaveFormatRecord given = Record(wav->format, false);
    // Channels, rate and alignment come from the file: none of them may be 0, and no voice plays
    // faster than a million samples a second (streams size their ring by the rate).
    if (!given.channels || !given.rate || given.rate > MAX_RATE || !given.blockAlign || !wav->target.channels ||
        !wav->target.bits)
        return AudResFormat;

    uint32_t format;
    if (wav->converter) {
        format = AUD_FORMAT_PCM16;
    } else if (IsFloat(wav->target)) {
        if (wav->target.bits != 32)
            return AudResFormat;
        format = AUD_FORMAT_FLOAT;
    } else {
        switch (wav->target.bits) {
            case 8: format = AUD_FORMAT_PCM8; break;
            case 16: format = AUD_FORMAT_PCM16; break;
            case 24: format = AUD_FORMAT_PCM24; break;
            case 32: format = AUD_FORMAT_PCM32; break;
            default: return AudResFormat;
        }
    }

    // The length once decoded. Only a converter makes it differ from the bytes in the file.
    uint64_t pcmBytes = wav->dataLength;
    if (wav->converter) {
        uint32_t converted = 0;
        result = AudOsAcmSize(wav->converter, wav->dataLength, &converted);
        if (result != AudResOk)
            return AudResFormat;
        pcmBytes = converted;
        // One byte of alignment would mean converting a byte at a time, so such formats are read
        // 1024 bytes at a time. Otherwise the source block is exactly one block of the format.
        wav->sourceBlock = given.blockAlign == 1 ? 1024 : given.blockAlign;
        result = AudOsAcmSize(wav->converter, wav->sourceBlock, &wav->targetBlock);
        if (result != AudResOk || !wav->targetBlock)
            return AudResNoMemory;
        wav->sourceBuffer = static_cast<uint8_t*>(AudMemAlloc(wav->sourceBlock, __FILE__, __LINE__, 0));
        wav->targetBuffer = static_cast<uint8_t*>(AudMemAlloc(wav->targetBlock, __FILE__, __LINE__, 0));
        if (!wav->sourceBuffer || !wav->targetBuffer)
            return AudResNoMemory;
        // Converted blocks are handed out through the codec's decode buffer, so that a reader
        // asking for less than a block never receives more than it asked for.
        result = AudCodecSetDecodeBuffer(state->codec, wav->targetBlock);
        if (result != AudResOk)
            return result;
    }
    AudWaveFormat* w = wav->waveFormat;
    w->format = format;
    w->channels = given.channels;
    w->frequency = int32_t(given.rate);
    w->blockAlign = given.blockAlign;
    // Bytes as stored in the file, while lengthSamples below counts decoded frames. WavSetPosition
    // uses the ratio of the two to turn a frame into a file offset.
    w->lengthBytes = wav->dataLength;
    // 60 bytes of 24-bit stereo give 60 * 8 / 24 / 2 = 10 frames. The product is taken in 64 bits,
    // since eight times a large file's length does not fit in 32.
    w->lengthSamples = uint32_t(pcmBytes * 8 / wav->target.bits / wav->target.channels);
    w->loopStart = wav->loopStart;
    w->loopEnd = wav->loopEnd;
    // An absent or empty loop has start equal to end and leaves the mode without a loop.
    if (wav->loopStart < wav->loopEnd)
        w->mode = AUD_MODE_LOOP_NORMAL;
    state->codec->dataStart = uint32_t(wav->dataStart);
    return AudResOk;
}

AudResult WavClose(AudCodecState* state) {
    FreeAll(state);
    return AudResOk;
}

// The bytes of PCM data left after the file's position, at most `bytes`.
AudResult Clip(AudCodecState* state, uint32_t bytes, uint32_t* allowed) {
    AudWavCodec* wav = AudWavOf(state);
    uint32_t at = 0;
    AudFileTell(state->file, &at);
    // The sum is made in 64 bits, so a data length near the 32-bit limit cannot wrap. With data at
    // 44 and 400 bytes long the end is 444: at position 440 a request for 16 is cut to 4, and at
    // 444 the answer is the end of the file with *allowed untouched.
    uint64_t end = uint64_t(wav->dataStart) + wav->dataLength;
    if (at >= end)
        return AudResFileEnd;
    *allowed = uint64_t(at) + bytes > end ? uint32_t(end - at) : bytes;
    return AudResOk;
}

// Compressed formats convert one block a call; PCM and float are read straight into the caller's
// buffer. Both are held inside the data chunk by Clip, so chunks that follow it are never played.
// The position is the file's own, moved by each read.
AudResult WavRead(AudCodecState* state, void* buffer, uint32_t bytes, uint32_t* read) {
    AudWavCodec* wav = AudWavOf(state);
    *read = 0;
    if (wav->format && Le16(wav->format) != TAG_PCM && Le16(wav->format) != TAG_FLOAT &&
        Le16(wav->format) != TAG_EXTENSIBLE) {
        if (!wav->converter)
            return AudResPluginMissing;
        uint32_t source = 0;
        AudResult result = Clip(state, wav->sourceBlock, &source);
        uint32_t got = 0;
        if (result == AudResOk)
            result = AudCodecFileRead(state, wav->sourceBuffer, source, &got);
        // Tests the bytes and not the result, so that a short last block that arrives together
        // with the end of the file is still converted.
        if (!got)
            return result == AudResOk ? AudResFileEnd : result;
        uint32_t made = 0;
        AudResult converted = AudOsAcmConvert(wav->converter, wav->sourceBuffer, got, wav->targetBuffer,
                                              wav->targetBlock, &made);
        if (converted != AudResOk)
            return converted;
        // What does not fit in the request is dropped, not kept. The decode buffer set in WavOpen
        // is one converted block in size, so that reads come through whole.
        uint32_t n = made < bytes ? made : bytes;
        memcpy(buffer, wav->targetBuffer, n);
        *read = n;
        // The result of the file read is passed on, so the last samples and the end of the file
        // can come back in one call.
        return result;
    }
    uint32_t allowed = 0;
    AudResult result = Clip(state, bytes, &allowed);
    if (result != AudResOk)
        return result;
    uint32_t got = 0;
    if (wav->waveFormat->format == AUD_FORMAT_PCM16) {
        // Reads whole 16-bit elements, so `got` comes back as a count of samples and is doubled to
        // bytes. An odd last byte is left unread.
        result = AudFileRead(state->file, buffer, 2, allowed / 2, &got);
        got *= 2;
    } else {
        result = AudCodecFileRead(state, buffer, allowed, &got);
        if (wav->waveFormat->format == AUD_FORMAT_PCM8) {
            uint8_t* bytesRead = static_cast<uint8_t*>(buffer);
            // Moves the file's unsigned range, centred on 128, to a signed one centred on 0. Only
            // the bytes really read are touched.
            for (uint32_t i = 0; i < got; i++)
                bytesRead[i] = uint8_t(bytesRead[i] - 128);
        }
    }
    *read = got;
    // The request was cut at the end of the data: *read tells how many bytes are good, and the
    // result says that no more follow.
    if (result == AudResOk && allowed < bytes)
        return AudResFileEnd;
    return result;
}

AudResult WavSetPosition(AudCodecState* state, int32_t, uint32_t position, uint32_t unit) {
    AudWavCodec* wav = AudWavOf(state);
    AudWaveFormat* w = wav->waveFormat;
    if (unit == AUD_TIME_RAW_BYTES)
        return AudCodecFileSeek(state, uint32_t(uint64_t(wav->dataStart) + position));
    // Scales the frame by the ratio of stored bytes to frames, in 64 bits: in 1000 frames of 4000
    // bytes, frame 250 lies at byte 1000. A sound of no frames goes to the start of its data and
    // avoids a division by zero.
    uint64_t offset = w->lengthSamples ? uint64_t(position) * w->lengthBytes / w->lengthSamples : 0;
    // Back to the start of a block, as decoding can begin nowhere else; for PCM this keeps the
    // position on a whole frame. WavOpen has refused a blockAlign of 0.
    offset -= offset % w->blockAlign;
    AudResult result = AudCodecFileSeek(state, uint32_t(uint64_t(wav->dataStart) + offset));
    // PCM is already exactly in place. The test of lengthBytes protects the division below.
    if (result != AudResOk || !wav->converter || !w->lengthBytes)
        return result;
    // A converted format can only start at a block: what lies before the sample asked for is
    // decoded and dropped.
    uint64_t reached = offset * w->lengthSamples / w->lengthBytes;
    uint32_t frameBytes = uint32_t(w->channels) * 2;
    uint64_t drop = position > reached ? (position - reached) * frameBytes : 0;
    uint8_t scratch[DISCARD_PIECE];
    while (drop > 0) {
        uint32_t piece = drop < DISCARD_PIECE ? uint32_t(drop) : DISCARD_PIECE;
        uint32_t got = 0;
        // Reads through the codec and not WavRead, so that the part of a block after the wanted
        // frame stays in the decode buffer for the next read.
        result = AudCodecRead(state->codec, scratch, piece, &got);
        if (result != AudResOk || !got)
            return result;
        drop -= got;
    }
    return AudResOk;
}

// Hands the cues over to the sound as sync points. The list is freed once all are added, so a
// second call adds none; after an error it stays with the state until FreeAll.
AudResult WavCreateSubsound(AudCodecState* state, int32_t, AudSound* sound) {
    AudWavCodec* wav = AudWavOf(state);
    for (int32_t i = 0; i < wav->cueCount; i++) {
        AudResult result = IAudSoundAddSyncPoint(sound, wav->cues[i].offset, AUD_TIME_PCM, wav->cues[i].name,
                                                 nullptr, 0, false);
        if (result != AudResOk)
            return result;
    }
    // Done once after the last point, because cues may stand in the file in any order while the
    // indices follow their offsets.
    IAudSoundReindexSyncPoints(sound);
    AudMemFree(wav->cues, __FILE__, __LINE__, 0);
    wav->cues = nullptr;
    wav->cueCount = 0;
    return AudResOk;
}

AudResult WavCanPlayInPlace(AudCodecState* state) {
    AudWavCodec* wav = AudWavOf(state);
    if (!wav->format || wav->converter || !wav->waveFormat)
        return AudResCannotPlayInPlace;
    uint16_t tag = Le16(wav->format);
    if (tag != TAG_PCM && tag != TAG_FLOAT && tag != TAG_EXTENSIBLE)
        return AudResCannotPlayInPlace;
    // The data can be used where it lies only if WavRead would hand it out unchanged. 8-bit data
    // has to be made signed first, and the formats refused above need a converter.
    return wav->waveFormat->format == AUD_FORMAT_PCM8 ? AudResCannotPlayInPlace : AudResOk;
}

}  // namespace

const AudCodecDescription* AudWavCodecDescription() {
    // Built once, on the first call, and kept for the life of the program, so the returned pointer
    // stays valid. The fields not named here stay zero.
    static AudCodecDescription s_description = [] {
        AudCodecDescription d;
        memset(&d, 0, sizeof(d));
        d.name = "Aud Wav Codec";
        d.version = 0x10100;
        d.timeUnits = AUD_TIME_PCM | AUD_TIME_RAW_BYTES;
        d.open = WavOpen;
        d.close = WavClose;
        d.read = WavRead;
        d.setPosition = WavSetPosition;
        d.createSubsound = WavCreateSubsound;
        d.canPlayInPlace = WavCanPlayInPlace;
        d.codecType = AUD_CODEC_TYPE_WAV;
        // Room for one AudWavCodec per open file, which AudWavOf reaches through pluginData.
        d.instanceSize = sizeof(AudWavCodec);
        return d;
    }();
    return &s_description;
}

uint32_t AudWavLe32(const uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would run into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

AudWavCodec* AudWavOf(AudCodecState* state) {
    return static_cast<AudWavCodec*>(state->pluginData);
}
