// The WAV codec's chunk walker (aud_codec_builtin.h).
#include <cstring>

#include "External/Src/Aud/src/aud_codec_builtin.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_memory.h"

namespace {

// A WAVE format record holds at most 65535 bytes of extension behind its 18 fixed ones.
const uint32_t FORMAT_MAX_BYTES = 18 + 0xFFFF;
// The 36 fixed bytes of a smpl chunk plus the 24 of its first loop record; later loops are not
// read.
const uint32_t SMPL_BYTES = 60;
const uint32_t CUE_POINT_BYTES = 24;
// Lists inside lists deeper than this are skipped: each level costs the walker stack.
const int32_t LIST_DEPTH_MAX = 8;

bool Is(const uint8_t* id, const char* name) {
    return memcmp(id, name, 4) == 0;
}

// Bytes of the file after the current position; a length not known yet bounds nothing.
uint64_t Left(AudCodecState* state) {
    AudFile* file = state->file;
    // The all-ones length stands for "not known yet", so every size check against the result
    // passes.
    if (file->length == 0xFFFFFFFF)
        return UINT64_MAX;
    uint32_t at = 0;
    AudFileTell(file, &at);
    // A position at or past the end gives 0 instead of letting the unsigned subtraction wrap to a
    // huge number.
    return at < file->length ? file->length - at : 0;
}

AudResult Read(AudCodecState* state, void* buffer, uint32_t bytes, uint32_t* got = nullptr) {
    uint32_t read = 0;
    AudResult result = AudCodecFileRead(state, buffer, bytes, &read);
    // The count is handed out even when the result is an error, so ReadSampler can judge the bytes
    // by count alone.
    if (got)
        *got = read;
    return result;
}

AudResult ReadFormat(AudCodecState* state, uint32_t size) {
    AudWavCodec* wav = AudWavOf(state);
    // The size comes straight from the file, so it is checked before anything is allocated for it.
    if (size > FORMAT_MAX_BYTES || size > Left(state))
        return AudResFormat;
    // The record is padded with zeros to at least 40 bytes, the size of an extensible format
    // record. A 16-byte PCM record thus ends in 24 zero bytes, and the extended fields can be read
    // whatever the chunk held.
    uint32_t bytes = size > 40 ? size : 40;
    uint8_t* copy = static_cast<uint8_t*>(AudMemCalloc(bytes, __FILE__, __LINE__, 0));
    if (!copy)
        return AudResNoMemory;
    // The old record goes only once the new one is allocated, so running out of memory leaves the
    // codec's format as it was. A later format chunk replaces an earlier one.
    AudMemFree(wav->format, __FILE__, __LINE__, 0);
    wav->format = copy;
    wav->formatBytes = bytes;
    return Read(state, copy, size);
}

AudResult ReadCues(AudCodecState* state, uint32_t size) {
    AudWavCodec* wav = AudWavOf(state);
    uint8_t countBytes[4];
    AudResult result = Read(state, countBytes, 4);
    if (result != AudResOk)
        return result;
    uint32_t count = AudWavLe32(countBytes);
    if (!count)
        return AudResOk;
    // Testing for size < 4 first keeps size - 4 from wrapping, and dividing avoids overflow in
    // count * 24. A chunk of 52 bytes has room for (52 - 4) / 24 = 2 points, so a count of 3 is
    // refused.
    if (size < 4 || count > (size - 4) / CUE_POINT_BYTES || uint64_t(count) * CUE_POINT_BYTES > Left(state))
        return AudResFormat;
    AudWavCue* cues = static_cast<AudWavCue*>(AudMemCalloc(sizeof(AudWavCue) * count, __FILE__, __LINE__, 0));
    if (!cues)
        return AudResNoMemory;
    AudMemFree(wav->cues, __FILE__, __LINE__, 0);
    wav->cues = cues;
    // The table belongs to the codec before its points are read; if a read fails, the remaining
    // entries stay zero.
    wav->cueCount = int32_t(count);
    for (uint32_t i = 0; i < count; i++) {
        uint8_t point[CUE_POINT_BYTES];
        result = Read(state, point, sizeof(point));
        if (result != AudResOk)
            return result;
        cues[i].identifier = AudWavLe32(point);
        cues[i].offset = AudWavLe32(point + 20);
    }
    return AudResOk;
}

AudResult ReadLabel(AudCodecState* state, uint32_t size) {
    AudWavCodec* wav = AudWavOf(state);
    // Labels attach to cues already read, so a label that comes before the cue chunk is dropped.
    if (!wav->cues || size < 4)
        return AudResOk;
    uint8_t idBytes[4];
    AudResult result = Read(state, idBytes, 4);
    if (result != AudResOk)
        return result;
    uint32_t identifier = AudWavLe32(idBytes);
    for (int32_t i = 0; i < wav->cueCount; i++) {
        if (wav->cues[i].identifier != identifier)
            continue;
        // Longer labels keep their first 255 characters; the name always ends in a zero.
        uint32_t text = size - 4 < AUD_WAV_CUE_NAME_CHARS - 1 ? size - 4 : AUD_WAV_CUE_NAME_CHARS - 1;
        // Clearing the whole name first keeps the tail of a longer earlier label from showing
        // behind a shorter one.
        memset(wav->cues[i].name, 0, AUD_WAV_CUE_NAME_CHARS);
        return Read(state, wav->cues[i].name, text);
    }
    return AudResOk;
}

AudResult ReadSampler(AudCodecState* state) {
    AudWavCodec* wav = AudWavOf(state);
    uint8_t smpl[SMPL_BYTES];
    uint32_t got = 0;
    AudResult result = Read(state, smpl, sizeof(smpl), &got);
    // Offset 28 holds the loop count. A chunk without loops is only 36 bytes, so the read runs
    // into what follows it; the zero count keeps those bytes from being taken for a loop.
    if (got == SMPL_BYTES && AudWavLe32(smpl + 28) != 0) {
        wav->loopStart = AudWavLe32(smpl + 44);
        wav->loopEnd = AudWavLe32(smpl + 48);
    }
    return result;
}

// One level of the walk; `stop` is set when the data ends the walk of a file that cannot seek.
AudResult Walk(AudCodecState* state, uint32_t end, int32_t depth, bool* stop) {
    AudWavCodec* wav = AudWavOf(state);
    uint32_t start = 0;
    AudFileTell(state->file, &start);
    uint64_t p = start;
    // Here c counts bytes against `end`, while p is the absolute file position. It starts at 4
    // because a RIFF or LIST size includes the four-byte type that the caller has already read.
    uint64_t c = 4;
    while (c < end && !*stop) {
        if (p > 0x7FFFFFFF)
            return AudResOk;
        // Handlers may stop anywhere inside or beyond their chunk, so each header is found by
        // seeking from the sizes, not from where the last read ended.
        AudResult result = AudCodecFileSeek(state, uint32_t(p));
        uint8_t header[8];
        if (result == AudResOk)
            result = Read(state, header, sizeof(header));
        if (result != AudResOk)
            return result;
        uint32_t size = AudWavLe32(header + 4);
        if (Is(header, "fmt ")) {
            result = ReadFormat(state, size);
        } else if (Is(header, "cue ")) {
            result = ReadCues(state, size);
        } else if (Is(header, "fact")) {
            uint8_t fact[4];
            result = Read(state, fact, 4);
            wav->factSamples = AudWavLe32(fact);
        } else if (Is(header, "LIST")) {
            uint8_t type[4];
            result = Read(state, type, 4);
            // The nested walk gets the list's own size as its end and shares `stop`, so a data
            // chunk found inside a list can end the outer levels too.
            if (result == AudResOk && depth < LIST_DEPTH_MAX)
                result = Walk(state, size, depth + 1, stop);
        } else if (Is(header, "labl")) {
            result = ReadLabel(state, size);
        } else if (Is(header, "smpl")) {
            result = ReadSampler(state);
        } else if (Is(header, "data") && wav->dataStart < 0) {
            uint32_t at = 0;
            AudFileTell(state->file, &at);
            wav->dataStart = at;
            // A data chunk that claims more than the file holds is read as far as the file goes.
            uint64_t left = Left(state);
            // With 600 bytes left, a claimed size of 1000 becomes 600; with an unknown file length
            // the claimed size stands.
            wav->dataLength = size < left ? size : uint32_t(left);
            // Stopping here leaves such a file positioned at its first sample; chunks behind the
            // data are not read.
            if (!(state->file->flags & AUD_FILE_SEEKABLE))
                *stop = true;
        }
        if (result != AudResOk)
            return result;
        // Chunks are padded to an even length: a size of 5 steps 5 + 8 + 1 = 14 bytes. In 64 bits
        // the sum cannot wrap, so each round moves forward by at least 8.
        uint64_t step = uint64_t(size) + 8 + (size & 1);
        c += step;
        p += step;
    }
    return AudResOk;
}

}  // namespace

// The file must stand at the first chunk header, and `end` must count the four type bytes before
// it.
AudResult AudWavReadChunks(AudCodecState* state, uint32_t end) {
    bool stop = false;
    AudResult result = Walk(state, end, 0, &stop);
    // Running out of file is a normal end of the walk: whatever chunks were read by then are kept.
    return result == AudResFileEnd ? AudResOk : result;
}
