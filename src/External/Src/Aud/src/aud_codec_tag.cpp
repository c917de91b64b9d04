// The "Aud Tag Reader Codec" (aud_codec_builtin.h): ID3v1 and ID3v2 tags before and after the
// audio data. It never takes a file: it collects the tags, moves the file's start past the
// leading ones and refuses, so that the next codec sees the audio data.
#include <cstdio>
#include <cstring>

#include "External/Src/Aud/src/aud_codec_builtin.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_tag.h"

namespace {

// Gathers ID3 tags into the codec's tag list by walking the file from both ends. TagOpen first
// steps backwards from the end, then forwards from the start, and only if both walks succeed does
// it move the start offset. Each walk recognises a three-letter mark and hands over to the ID3v1
// or ID3v2 reader, which expects the file just past that mark. The file position is shared by all
// of them: the forward walk takes the place where a reader stopped as the start of the next tag.
const uint32_t ID3V1_BYTES = 128;
const uint32_t ID3V2_HEADER = 10;
const uint32_t FRAME_MAX = 0xFFFFF;

// Each byte carries seven bits and its top bit is dropped, giving 28 bits in all: 00 00 02 01 is 2
// * 128 + 1 = 257.
uint32_t SyncSafe(const uint8_t* p) {
    return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | uint32_t(p[3] & 0x7F);
}

// Meeting the end of the file is fine as long as every byte arrived; a short read becomes
// AudResFileBad.
AudResult ReadExact(AudCodecState* state, void* buffer, uint32_t bytes) {
    uint32_t got = 0;
    AudResult result = AudCodecFileRead(state, buffer, bytes, &got);
    if (result != AudResOk && result != AudResFileEnd)
        return result;
    return got < bytes ? AudResFileBad : AudResOk;
}

AudResult AddText(AudCodecState* state, const char* name, const uint8_t* field, uint32_t size) {
    char text[32];
    uint32_t n = 0;
    // A field that fills its whole width has no terminator, so the size also ends the scan. The
    // longest field ReadV1 passes is 30 bytes, which fits `text` with the zero added.
    while (n < size && field[n])
        n++;
    if (!n)
        return AudResOk;
    memcpy(text, field, n);
    text[n] = 0;
    return AudCodecAddTag(state, AUD_TAG_KIND_ID3V1, name, text, n + 1, AUD_TAG_DATA_TEXT, false);
}

AudResult AddNumber(AudCodecState* state, const char* name, uint8_t value) {
    // Room for the largest value, "255", and its terminator.
    char text[4];
    snprintf(text, sizeof(text), "%u", value);
    return AudCodecAddTag(state, AUD_TAG_KIND_ID3V1, name, text, uint32_t(strlen(text)) + 1, AUD_TAG_DATA_TEXT,
                          false);
}

// An ID3v1 tag, read from just after its "TAG".
AudResult ReadV1(AudCodecState* state) {
    uint8_t tag[ID3V1_BYTES - 3];
    AudResult result = ReadExact(state, tag, sizeof(tag));
    if (result != AudResOk)
        return result;
    // Offsets count from after the mark, so the 125 bytes end with the genre at 124.
    static const struct {
        const char* name;
        uint32_t at;
        uint32_t size;
    } FIELDS[] = {{"TITLE", 0, 30}, {"ARTIST", 30, 30}, {"ALBUM", 60, 30}, {"YEAR", 90, 4}, {"COMMENT", 94, 30}};
    for (const auto& field : FIELDS) {
        result = AddText(state, field.name, tag + field.at, field.size);
        if (result != AudResOk)
            return result;
    }
    const uint8_t* comment = tag + 94;
    // A zero followed by a non-zero byte at the end of the comment marks a track number. AddText
    // stopped at that zero, so the number did not get into the comment text.
    if (comment[28] == 0 && comment[29] != 0) {
        result = AddNumber(state, "TRACK", comment[29]);
        if (result != AudResOk)
            return result;
    }
    return AddNumber(state, "GENRE", tag[124]);
}

bool ReadableIdentifier(const uint8_t* id, uint32_t chars) {
    for (uint32_t i = 0; i < chars; i++) {
        // Zero bytes pass, so an all-zero identifier counts as readable; its frame is then judged
        // by its size.
        if (id[i] != 0 && (id[i] < 32 || id[i] > 127))
            return false;
    }
    return true;
}

// An ID3v2 tag whose "ID3" starts at `start`, read from just after those letters; the file ends
// positioned at the tag's end.
AudResult ReadV2(AudCodecState* state, uint32_t start) {
    uint8_t header[ID3V2_HEADER - 3];
    AudResult result = ReadExact(state, header, sizeof(header));
    if (result != AudResOk)
        return result;
    uint32_t version = uint32_t(header[0]) | uint32_t(header[1]) << 8;
    uint32_t size = SyncSafe(header + 3);
    // The flag announces a footer, whose ten bytes the stored size leaves out.
    if (header[2] & 0x10)
        size += 10;
    // From version 3 on, frames have four-letter identifiers and ten-byte headers; version 2 has
    // three letters and six bytes.
    bool wide = version > 2;
    uint32_t headerBytes = wide ? 10 : 6;
    uint32_t idChars = wide ? 4 : 3;
    uint64_t count = ID3V2_HEADER;
    while (count < size) {
        uint8_t frame[10];
        uint32_t got = 0;
        result = AudCodecFileRead(state, frame, headerBytes, &got);
        if (result != AudResOk && result != AudResFileEnd)
            return result;
        if (got < headerBytes)
            break;
        uint32_t frameSize = wide ? uint32_t(frame[4]) << 24 | uint32_t(frame[5]) << 16 | uint32_t(frame[6]) << 8 | frame[7]
                                  : uint32_t(frame[3]) << 16 | uint32_t(frame[4]) << 8 | frame[5];
        // The count includes the tag's header, the size does not.
        uint64_t left = uint64_t(size) + ID3V2_HEADER - count;
        // A frame is read only when the tag can hold it: its size comes from the file.
        bool readable = ReadableIdentifier(frame, idChars) && frameSize >= 1 && frameSize <= FRAME_MAX &&
                        uint64_t(frameSize) + headerBytes <= left;
        // Counted before the frame is judged, so skipped frames advance the loop too. The 64-bit
        // count cannot wrap on a huge frame size.
        count += uint64_t(frameSize) + headerBytes;
        if (!readable) {
            // A frame of size 0, such as zero padding, needs no seek: the file already stands at
            // the next header. If the seek fails, the loop ends and the final seek still tries for
            // the tag's end.
            if (frameSize && count < size) {
                uint32_t at = 0;
                AudFileTell(state->file, &at);
                result = AudCodecFileSeek(state, at + frameSize);
                if (result != AudResOk)
                    break;
            }
            continue;
        }
        uint8_t* data = static_cast<uint8_t*>(AudMemAlloc(frameSize, __FILE__, __LINE__, 0));
        if (!data) {
            // Leaves the file at the tag's end even though the frame could not be loaded.
            AudCodecFileSeek(state, start + ID3V2_HEADER + size);
            return AudResNoMemory;
        }
        result = AudCodecFileRead(state, data, frameSize, &got);
        // A frame cut off by the end of the file is dropped, but the tags added before it stay and
        // the call succeeds.
        if ((result != AudResOk && result != AudResFileEnd) || got < frameSize) {
            AudMemFree(data, __FILE__, __LINE__, 0);
            if (result != AudResOk && result != AudResFileEnd)
                return result;
            return AudResOk;
        }
        // Zero-filled, so a three- or four-letter identifier is always terminated.
        char name[5] = {};
        memcpy(name, frame, idChars);
        int32_t dataType = AUD_TAG_DATA_BINARY;
        const uint8_t* payload = data;
        uint32_t length = frameSize;
        // Text frames start with an encoding byte, which selects the data type and is left out of
        // the payload. Values of 4 and above count as plain text. The size check above guarantees
        // that this byte exists.
        if (name[0] == 'T') {
            static const int32_t TYPES[4] = {AUD_TAG_DATA_TEXT, AUD_TAG_DATA_TEXT_UTF16, AUD_TAG_DATA_TEXT_UTF16BE,
                                             AUD_TAG_DATA_TEXT_UTF8};
            dataType = data[0] < 4 ? TYPES[data[0]] : AUD_TAG_DATA_TEXT;
            payload = data + 1;
            length = frameSize - 1;
        }
        result = AudCodecAddTag(state, AUD_TAG_KIND_ID3V2, name, payload, length, dataType, false);
        AudMemFree(data, __FILE__, __LINE__, 0);
        if (result != AudResOk)
            return result;
    }
    // Goes to the end the header declares, wherever the frame loop stopped.
    return AudCodecFileSeek(state, start + ID3V2_HEADER + size);
}

AudResult ReadTrailing(AudCodecState* state) {
    uint32_t end = state->file->length;
    for (;;) {
        uint8_t mark[3];
        // `end` is where the part not yet examined stops. With 5000, the mark is looked for at
        // 4872, and a tag found there makes 4872 the new end. Too little room for a tag ends the
        // walk with success.
        if (end < ID3V1_BYTES || AudCodecFileSeek(state, end - ID3V1_BYTES) != AudResOk)
            return AudResOk;
        AudResult result = ReadExact(state, mark, 3);
        if (result != AudResOk)
            return result;
        if (memcmp(mark, "TAG", 3) == 0) {
            result = ReadV1(state);
            if (result != AudResOk)
                return result;
            uint32_t reached = 0;
            AudFileTell(state->file, &reached);
            // The tag just read was the first thing in the file, so nothing lies before it.
            if (reached <= ID3V1_BYTES)
                return AudResOk;
            end -= ID3V1_BYTES;
            continue;
        }
        if (end < ID3V2_HEADER)
            return AudResOk;
        result = AudCodecFileSeek(state, end - ID3V2_HEADER);
        if (result != AudResOk)
            return result == AudResFileSeek ? AudResOk : result;
        result = ReadExact(state, mark, 3);
        if (result != AudResOk)
            return result;
        if (memcmp(mark, "3DI", 3) != 0)
            return AudResOk;
        uint8_t footer[7];
        result = ReadExact(state, footer, sizeof(footer));
        if (result != AudResOk)
            return result;
        // The footer's size leaves out both the ten-byte header and the footer itself. A size of
        // 1000 makes 1020 bytes, so with the end at 5000 the tag starts at 3980.
        uint64_t tagBytes = uint64_t(SyncSafe(footer + 3)) + 20;
        // A size larger than what precedes the end would make `start` wrap below zero.
        if (tagBytes > end)
            return AudResOk;
        uint32_t start = end - uint32_t(tagBytes);
        result = AudCodecFileSeek(state, start + 3);
        if (result == AudResOk)
            result = ReadV2(state, start);
        if (result != AudResOk)
            return result;
        end = start;
    }
}

AudResult ReadLeading(AudCodecState* state, uint32_t* reached) {
    uint32_t at = 0;
    for (;;) {
        AudResult result = AudCodecFileSeek(state, at);
        // Sixteen bytes must remain at each step, or the walk fails and TagOpen leaves the start
        // offset alone.
        uint8_t head[16];
        if (result == AudResOk)
            result = ReadExact(state, head, sizeof(head));
        if (result != AudResOk)
            return result;
        if (memcmp(head, "TAG", 3) == 0) {
            result = AudCodecFileSeek(state, at + 3);
            if (result == AudResOk)
                result = ReadV1(state);
        } else if (memcmp(head, "ID3", 3) == 0) {
            result = AudCodecFileSeek(state, at + 3);
            if (result == AudResOk)
                result = ReadV2(state, at);
        } else {
            *reached = at;
            return AudCodecFileSeek(state, at);
        }
        if (result != AudResOk)
            return result;
        uint32_t next = 0;
        AudFileTell(state->file, &next);
        // Each tag must move the file forward, or the loop would read the same one forever.
        if (next <= at)
            return AudResFileBad;
        at = next;
    }
}

AudResult TagOpen(AudCodecState* state, uint32_t mode, AudCreateSoundInfo*) {
    if (mode & AUD_MODE_IGNORE_TAGS)
        return AudResFormat;
    AudResult result = AudCodecFileSeek(state, 0);
    if (result != AudResOk)
        return result;
    uint32_t reached = 0;
    // A failure in either walk is not returned; it only keeps the start offset where it was. Tags
    // added before it stay in the list.
    if (ReadTrailing(state) == AudResOk && ReadLeading(state, &reached) == AudResOk && reached) {
        uint32_t offset = 0;
        AudFileGetStartOffset(state->file, &offset);
        // Added to the present offset, because `reached` counts from there: leading tags of 1010
        // bytes move an offset of 0 to 1010.
        AudFileSetStartOffset(state->file, offset + reached);
    }
    result = AudCodecFileSeek(state, 0);
    // Success is answered with AudResFormat so that the file goes on to the next codec; only a
    // failed seek returns its own result.
    return result == AudResOk ? AudResFormat : result;
}

// Fills the read slot with an empty answer; TagOpen never returns AudResOk, so no sound is opened
// with this codec.
AudResult NoRead(AudCodecState*, void*, uint32_t, uint32_t* read) {
    *read = 0;
    return AudResOk;
}

AudResult NoSetPosition(AudCodecState*, int32_t, uint32_t, uint32_t) {
    return AudResOk;
}

}  // namespace

const AudCodecDescription* AudTagCodecDescription() {
    static AudCodecDescription s_description = [] {
        AudCodecDescription d;
        memset(&d, 0, sizeof(d));
        d.name = "Aud Tag Reader Codec";
        d.version = 0x10100;
        d.timeUnits = AUD_TIME_PCM;
        d.open = TagOpen;
        d.close = AudCodecNothing;
        d.read = NoRead;
        d.setPosition = NoSetPosition;
        d.codecType = AUD_CODEC_TYPE_TAG;
        return d;
    }();
    return &s_description;
}
