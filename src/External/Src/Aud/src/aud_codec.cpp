// The codec base and the user reader codec (aud_codec.h).
#include "External/Src/Aud/src/aud_codec.h"

#include <cstring>

#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_tag.h"

// Runs a codec instance on behalf of a sound: requests for data, length, position and format are
// checked here and passed to the callbacks in the codec's description. Reads go straight into the
// caller's buffer or, once a decode buffer is set, through that buffer in pieces. The read
// position and fill count in AudCodec link the calls, so seeking and resetting rewind them before
// the callback runs. Codecs in turn use the helpers for file access and tags. The last part is a
// codec that reads nothing itself and only describes the caller's format.
AudResult AudCodecFileRead(AudCodecState* state, void* buffer, uint32_t bytes, uint32_t* read) {
    return AudFileRead(state->file, buffer, 1, bytes, read);
}

// The file layer takes a signed offset, so 0x80000000 and above would turn negative in the cast;
// they are refused with AudResFileSeek, while 0x7FFFFFFF still passes.
AudResult AudCodecFileSeek(AudCodecState* state, uint32_t position) {
    if (position > 0x7FFFFFFF)
        return AudResFileSeek;
    return AudFileSeek(state->file, int32_t(position), 0);
}

AudResult AudCodecAddTag(AudCodecState* state, int32_t kind, const char* name, const void* data, uint32_t length,
                         int32_t dataType, bool unique) {
    AudCodec* codec = state->codec;
    // AudCodecRead can also make this list when the file itself reports tags, so both places test
    // for null first.
    if (!codec->tags) {
        codec->tags = AudTagListCreate();
        if (!codec->tags)
            return AudResNoMemory;
    }
    return AudTagAdd(codec->tags, kind, name, data, length, dataType, unique);
}

AudResult AudCodecSetDecodeBuffer(AudCodec* codec, uint32_t bytes) {
    // A size of 0 still allocates one byte: AudCodecRead picks its buffered path by the pointer
    // being non-null.
    void* buffer = AudMemAlloc(bytes ? bytes : 1, __FILE__, __LINE__, 0);
    if (!buffer)
        return AudResNoMemory;
    // The old buffer goes only after the new one exists, so AudResNoMemory leaves the codec as it
    // was.
    AudMemFree(codec->decodeBuffer, __FILE__, __LINE__, 0);
    codec->decodeBuffer = static_cast<uint8_t*>(buffer);
    codec->decodeSize = bytes;
    codec->decodeReadPos = codec->decodeFilled = 0;
    return AudResOk;
}

void AudCodecRelease(AudCodec* codec) {
    if (!codec)
        return;
    // The close callback runs first, while the file and the wave formats in the state are still
    // there for it.
    if (codec->description.close)
        codec->description.close(&codec->state);
    if (codec->state.file) {
        AudFileClose(codec->state.file);
        AudMemDelete(codec->state.file, __FILE__, __LINE__);
        codec->state.file = nullptr;
    }
    // Only ownedWaveFormats is freed, not state.waveFormats, which may point into the codec's own
    // state, as the raw codec's does.
    AudMemFree(codec->ownedWaveFormats, __FILE__, __LINE__, 0);
    AudMemFree(codec->decodeBuffer, __FILE__, __LINE__, 0);
    AudTagListFree(codec->tags);
    AudMemFree(codec, __FILE__, __LINE__, 0);
}

AudResult AudCodecRead(AudCodec* codec, void* buffer, uint32_t bytes, uint32_t* read) {
    uint32_t delivered = 0;
    AudResult result = AudResOk;
    bool calledBack = false;
    if (!codec->description.read) {
        result = AudResUnsupported;
    } else if (codec->decodeBuffer) {
        uint8_t* out = static_cast<uint8_t*>(buffer);
        while (delivered < bytes) {
            // Position 0 means the buffer is used up and must be refilled. With 1000-byte blocks,
            // a request for 300 fills the buffer and leaves the position at 300; a following
            // request for 800 copies the remaining 700, wraps to 0, refills and copies 100.
            if (codec->decodeReadPos == 0) {
                uint32_t filled = 0;
                result = codec->description.read(&codec->state, codec->decodeBuffer, codec->decodeSize, &filled);
                calledBack = true;
                // A callback that reports more than the buffer holds is cut to its size, or the
                // copy below would run past the end.
                codec->decodeFilled = filled < codec->decodeSize ? filled : codec->decodeSize;
                // Bytes that arrive together with a failure are still copied out; the loop then
                // stops below and the failure is returned.
                if (result != AudResOk && !codec->decodeFilled)
                    break;
            }
            uint32_t available = codec->decodeFilled - codec->decodeReadPos;
            uint32_t n = bytes - delivered < available ? bytes - delivered : available;
            memcpy(out + delivered, codec->decodeBuffer + codec->decodeReadPos, n);
            codec->decodeReadPos += n;
            delivered += n;
            if (codec->decodeReadPos >= codec->decodeFilled)
                codec->decodeReadPos = 0;
            // A callback that succeeds with no bytes would otherwise keep this loop running
            // forever.
            if (!n || result != AudResOk)
                break;
        }
    } else {
        result = codec->description.read(&codec->state, buffer, bytes, &delivered);
        calledBack = true;
        if (delivered > bytes)
            delivered = bytes;
    }
    // Tags the file reports are merged only when the callback ran; a request served wholly from
    // the decode buffer skips this.
    if (calledBack && codec->state.file) {
        AudTagList* fileTags = nullptr;
        if (AudFileGetTags(codec->state.file, &fileTags) == AudResOk && fileTags) {
            if (!codec->tags)
                codec->tags = AudTagListCreate();
            if (codec->tags)
                AudTagMerge(codec->tags, fileTags);
        }
    }
    if (read)
        *read = delivered;
    return result;
}

AudResult AudCodecGetWaveFormat(AudCodec* codec, int32_t index, AudWaveFormat* format) {
    if (!format)
        return AudResInvalidParam;
    // A codec with its own callback answers for each index itself, so the range check below does
    // not apply to it.
    if (codec->description.getWaveFormat)
        return codec->description.getWaveFormat(&codec->state, index, format);
    if (!codec->state.waveFormats)
        return AudResInternal;
    // Without sub-sounds only index 0 is valid; with three, 0 to 2 are.
    if (index < 0 || (index > 0 && codec->state.numSubsounds == 0) ||
        (codec->state.numSubsounds > 0 && index >= codec->state.numSubsounds))
        return AudResInvalidParam;
    *format = codec->state.waveFormats[index];
    return AudResOk;
}

AudResult AudCodecGetLength(AudCodec* codec, uint32_t* length, uint32_t unit) {
    if (!length)
        return AudResInvalidParam;
    if (unit == AUD_TIME_RAW_BYTES) {
        AudWaveFormat format;
        // On failure `*length` stays untouched here, unlike the missing callback below, which sets
        // it to 0.
        AudResult result = AudCodecGetWaveFormat(codec, codec->currentSubsound, &format);
        if (result == AudResOk)
            *length = format.lengthBytes;
        return result;
    }
    if (!codec->description.getLength) {
        *length = 0;
        return AudResUnsupported;
    }
    return codec->description.getLength(&codec->state, length, unit);
}

AudResult AudCodecGetPosition(AudCodec* codec, uint32_t* position, uint32_t unit) {
    if (!position)
        return AudResInvalidParam;
    if (unit == AUD_TIME_RAW_BYTES && codec->state.file) {
        uint32_t at = 0;
        AudFileTell(codec->state.file, &at);
        *position = at - codec->dataStart;
    }
    if (!codec->description.getPosition)
        return AudResUnsupported;
    // Nothing is converted here, unlike in AudCodecSetPosition: a unit outside timeUnits gives
    // AudResFormat.
    if (!(codec->description.timeUnits & unit))
        return AudResFormat;
    return codec->description.getPosition(&codec->state, position, unit);
}

AudResult AudCodecSetPosition(AudCodec* codec, int32_t subsound, uint32_t position, uint32_t unit) {
    int32_t count = codec->state.numSubsounds;
    if (count > 0 && subsound >= count)
        return AudResInvalidParam;
    if (!codec->description.setPosition)
        return AudResUnsupported;
    if (subsound < 0)
        subsound = codec->currentSubsound;
    // Without sub-sounds the one sound has index 0, whatever index was asked for.
    if (count == 0)
        subsound = 0;
    AudWaveFormat format;
    AudResult result = AudCodecGetWaveFormat(codec, subsound, &format);
    if (result != AudResOk)
        return result;
    uint32_t units = codec->description.timeUnits;
    // A unit the codec seeks in passes through unchanged; others go by way of a frame count. At
    // 44100 Hz, 500 ms becomes 22050 frames, and 4000 PCM bytes with 4-byte frames become 1000.
    if (!(units & unit)) {
        uint32_t frameBytes = 0;
        AudSamplesToBytes(1, &frameBytes, format.channels, format.format);
        uint64_t samples = position;
        if (unit == AUD_TIME_MS)
            samples = uint64_t(double(position) * double(format.frequency) * 0.001);
        else if (unit == AUD_TIME_PCM_BYTES)
            samples = frameBytes ? position / frameBytes : 0;
        // Frames are preferred because they need no further conversion, then PCM bytes, then
        // milliseconds.
        if (units & AUD_TIME_PCM) {
            position = uint32_t(samples);
            unit = AUD_TIME_PCM;
        } else if ((units & AUD_TIME_PCM_BYTES) && unit != AUD_TIME_RAW_BYTES) {
            position = uint32_t(samples * frameBytes);
            unit = AUD_TIME_PCM_BYTES;
        } else if ((units & AUD_TIME_MS) && unit != AUD_TIME_RAW_BYTES && format.frequency > 0) {
            position = uint32_t(double(samples) / double(format.frequency) * 1000.0);
            unit = AUD_TIME_MS;
        } else {
            return AudResFormat;
        }
    }
    // What is buffered belongs to the old position; 0 makes the next AudCodecRead refill. This
    // holds even if the seek then fails.
    codec->decodeReadPos = 0;
    result = codec->description.setPosition(&codec->state, subsound, position, unit);
    // Reaching the end of the file counts as a completed seek. Other failures leave
    // currentSubsound unchanged.
    if (result != AudResOk && result != AudResFileEnd)
        return result;
    codec->currentSubsound = subsound;
    return AudResOk;
}

AudResult AudCodecReset(AudCodec* codec) {
    codec->decodeReadPos = codec->decodeFilled = 0;
    if (codec->decodeBuffer)
        memset(codec->decodeBuffer, 0, codec->decodeSize);
    if (codec->description.reset)
        return codec->description.reset(&codec->state);
    return AudResOk;
}

// --- The user reader codec ---

namespace {

AudResult UserOpen(AudCodecState* state, uint32_t, AudCreateSoundInfo* info) {
    AudResult result = AudCodecFileSeek(state, 0);
    if (result != AudResOk)
        return result;
    // There is no header to take a format from, so the caller must give one, with at least one
    // channel.
    if (!info || info->format < AUD_FORMAT_PCM8 || info->format > AUD_FORMAT_FLOAT || info->channels < 1)
        return AudResFormat;
    AudWaveFormat* format = static_cast<AudWaveFormat*>(AudMemCalloc(sizeof(AudWaveFormat), __FILE__, __LINE__, 0));
    if (!format)
        return AudResNoMemory;
    format->format = info->format;
    format->channels = info->channels;
    format->frequency = info->defaultFrequency;
    format->lengthBytes = info->length;
    AudBytesToSamples(info->length, &format->lengthSamples, info->channels, info->format);
    format->blockAlign = uint32_t(info->channels) * 2;
    // Ownership passes to the codec, and AudCodecRelease frees the format.
    state->codec->ownedWaveFormats = format;
    state->waveFormats = format;
    state->numSubsounds = 0;
    return AudResOk;
}

// Claims the full count without touching the buffer, so AudCodecRead does not report a short read.
AudResult UserRead(AudCodecState*, void*, uint32_t bytes, uint32_t* read) {
    // The sound's own read callback makes the data.
    *read = bytes;
    return AudResOk;
}

AudResult UserSetPosition(AudCodecState*, int32_t, uint32_t, uint32_t) {
    return AudResOk;
}

}  // namespace

const AudCodecDescription* AudUserCodecDescription() {
    static AudCodecDescription s_description = [] {
        AudCodecDescription d;
        // Zeroing leaves the unset callbacks null, which the codec base tests for; without
        // getLength, for example, only the raw byte length is available.
        memset(&d, 0, sizeof(d));
        d.name = "Aud User Reader Codec";
        d.version = 0x10100;
        d.timeUnits = AUD_TIME_PCM;
        d.open = UserOpen;
        d.close = AudCodecNothing;
        d.read = UserRead;
        d.setPosition = UserSetPosition;
        d.codecType = AUD_CODEC_TYPE_USER;
        return d;
    }();
    return &s_description;
}

// Serves as the close callback, and as the raw codec's canPlayInPlace, where success means yes.
AudResult AudCodecNothing(AudCodecState*) {
    return AudResOk;
}
