// The "Aud Raw Codec" (aud_codec_builtin.h): headerless PCM whose format the caller gives.
#include <cstring>

#include "External/Src/Aud/src/aud_codec_builtin.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_memory.h"

namespace {

// Presents headerless sample data as a sound. Opening combines the caller's format, channels and
// frequency with the file's length into one wave format, kept in the instance state. Reading and
// seeking both depend on that format, so opening must have succeeded first: it decides how bytes
// are read and how a frame position becomes a file offset.
struct RawCodec {
    AudWaveFormat waveFormat;
};

RawCodec* RawOf(AudCodecState* state) {
    return static_cast<RawCodec*>(state->pluginData);
}

AudResult RawOpen(AudCodecState* state, uint32_t mode, AudCreateSoundInfo* info) {
    AudResult result = AudCodecFileSeek(state, 0);
    if (result != AudResOk)
        return result;
    if (!info || info->channels < 1)
        return AudResFormat;
    bool software = (mode & AUD_MODE_SOFTWARE) != 0;
    // In software mode only PCM8 to FLOAT are accepted, and no compressed samples; otherwise any
    // format below AUD_FORMATS passes.
    if (software && ((mode & AUD_MODE_COMPRESSED_SAMPLE) || info->format < AUD_FORMAT_PCM8 ||
                     info->format > AUD_FORMAT_FLOAT))
        return AudResFormat;
    if (info->format >= AUD_FORMATS)
        return AudResFormat;
    AudWaveFormat& w = RawOf(state)->waveFormat;
    memset(&w, 0, sizeof(w));
    w.format = info->format;
    w.channels = info->channels;
    w.frequency = info->defaultFrequency;
    w.lengthBytes = state->file->length;
    AudBytesToSamples(w.lengthBytes, &w.lengthSamples, w.channels, w.format);
    w.blockAlign = uint32_t(w.channels) * 2;
    // Points into the instance state, so ownedWaveFormats stays unset and nothing is freed
    // separately.
    state->waveFormats = &w;
    state->numSubsounds = 0;
    state->codec->dataStart = 0;
    return AudResOk;
}

AudResult RawRead(AudCodecState* state, void* buffer, uint32_t bytes, uint32_t* read) {
    if (RawOf(state)->waveFormat.format != AUD_FORMAT_PCM16)
        return AudCodecFileRead(state, buffer, bytes, read);
    // 16-bit data is read in whole two-byte elements: a request for 101 bytes asks for 50 and
    // reports at most 100.
    uint32_t elements = 0;
    AudResult result = AudFileRead(state->file, buffer, 2, bytes / 2, &elements);
    *read = elements * 2;
    return result;
}

AudResult RawSetPosition(AudCodecState* state, int32_t, uint32_t position, uint32_t unit) {
    const AudWaveFormat& w = RawOf(state)->waveFormat;
    uint64_t offset = position;
    if (unit != AUD_TIME_RAW_BYTES) {
        // Scales frames to bytes in 64 bits, since the product can pass 32. With 44100 frames in
        // 176400 bytes, frame 11025 lands at 44100. An empty sound gives 0 instead of dividing by
        // zero.
        offset = w.lengthSamples ? uint64_t(position) * w.lengthBytes / w.lengthSamples : 0;
        offset -= offset % w.blockAlign;
    }
    // Larger offsets are cut to the highest one AudCodecFileSeek accepts.
    return AudCodecFileSeek(state, uint32_t(offset < 0x7FFFFFFF ? offset : 0x7FFFFFFF));
}

}  // namespace

const AudCodecDescription* AudRawCodecDescription() {
    static AudCodecDescription s_description = [] {
        AudCodecDescription d;
        memset(&d, 0, sizeof(d));
        d.name = "Aud Raw Codec";
        d.version = 0x10100;
        d.timeUnits = AUD_TIME_PCM | AUD_TIME_RAW_BYTES;
        d.open = RawOpen;
        d.close = AudCodecNothing;
        d.read = RawRead;
        d.setPosition = RawSetPosition;
        d.canPlayInPlace = AudCodecNothing;
        d.codecType = AUD_CODEC_TYPE_RAW;
        d.instanceSize = sizeof(RawCodec);
        return d;
    }();
    return &s_description;
}
