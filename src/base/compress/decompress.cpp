#include <cstdlib>
#include <cstring>

#include "base/compress/compress.h"
#include "base/compress/huffdecode.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"

namespace {

// What one call decodes with; it lives on the caller's stack.
struct CDecodeState {
    CCmpBitReader reader;
    uint8_t* out;
    uint8_t* outStart;
    uint8_t* outEnd;
    const uint8_t* old;
    int64_t oldBytes;
    uint32_t windowBias;  // a window match copies windowBias + 1 + its length value
    uint32_t deltaBias;
    // Method 1: the running position in the old data and the last delta target. 64 bits, so that
    // no offset from the stream can wrap them.
    int64_t position;
    int64_t lastTarget;
    CHuffDecoder litLen;
    CHuffDecoder distance;
    CHuffDecoder delta;
};

// Copies `length` bytes from `distance` bytes behind `out`, byte after byte in effect, so that a
// distance shorter than the length repeats the pattern.
inline void CopyMatch(uint8_t* out, size_t distance, uint32_t length, const uint8_t* outEnd) {
    const uint8_t* src = out - distance;
    uint8_t* end = out + length;
    if (size_t(outEnd - end) < 8) {
        while (out < end)
            *out++ = *src++;
        return;
    }
    if (distance == 1) {
        std::memset(out, *src, length);
        return;
    }
    if (distance < 8) {
        // Widen the period to a multiple of the distance of at least 8 bytes, so that the 8-byte
        // copies below never read bytes they have not yet written.
        size_t stride = distance * ((8 + distance - 1) / distance);
        for (size_t i = 0; i < stride - distance && out < end; ++i)
            *out++ = *src++;
        src = out - stride;
    }
    if (distance >= 16 && size_t(outEnd - end) >= 16) {
        // May write up to 15 bytes past the match, inside the output; later bytes overwrite them.
        while (out < end) {
            std::memcpy(out, src, 16);
            out += 16;
            src += 16;
        }
        return;
    }
    // May write up to 7 bytes past the match, inside the output; later bytes overwrite them.
    while (out < end) {
        std::memcpy(out, src, 8);
        out += 8;
        src += 8;
    }
}

// Reads the rest of a match's length from its literal/length `entry`, then decodes the code that
// follows (a distance or an offset) with `table`; false when that code decodes to no symbol.
inline bool DecodeMatchHead(CCmpBitReader* reader, uint32_t entry, uint32_t bias, const CHuffDecoder& table,
                            uint32_t* length, uint32_t* code) {
    *length = bias + 1 + ICmpEntryValue(entry) + reader->Take(ICmpEntryExtra(entry));
    reader->Refill();
    *code = table.Decode(reader);
    return ICmpEntryKind(*code) != ICmpKindBits(CMP_KIND_INVALID);
}

// Decodes one block of `symbols` symbols or until the output is full.
template <bool DELTA>
bool DecodeBlock(CDecodeState* state, uint32_t symbols) {
    CCmpBitReader& reader = state->reader;
    uint8_t* out = state->out;
    uint8_t* const outEnd = state->outEnd;
    bool ok = true;
    do {
        reader.Refill();
        uint32_t entry = state->litLen.Decode(&reader);
        uint32_t kind = ICmpEntryKind(entry);
        if (kind == ICmpKindBits(CMP_KIND_LITERAL)) {
            *out++ = uint8_t(ICmpEntryValue(entry));
            if constexpr (DELTA)
                ++state->position;
            continue;
        }
        if (kind == ICmpKindBits(CMP_KIND_WINDOW)) {
            uint32_t length, code;
            if (!DecodeMatchHead(&reader, entry, state->windowBias, state->distance, &length, &code)) {
                ok = false;
                break;
            }
            size_t distance = size_t(ICmpEntryValue(code)) + reader.Take(ICmpEntryExtra(code)) + 1;
            if (length > size_t(outEnd - out) || distance > size_t(out - state->outStart)) {
                ok = false;
                break;
            }
            CopyMatch(out, distance, length, outEnd);
            out += length;
            if constexpr (DELTA)
                state->position += length;
            continue;
        }
        if (!DELTA || kind != ICmpKindBits(CMP_KIND_DELTA)) {
            ok = false;
            break;
        }
        uint32_t length, code;
        if (!DecodeMatchHead(&reader, entry, state->deltaBias, state->delta, &length, &code)) {
            ok = false;
            break;
        }
        uint32_t symbol = ICmpEntryValue(code);
        int64_t offset = int64_t(ICmpDistanceBase(symbol >> 1)) + reader.Read(ICmpEntryExtra(code));
        if (symbol & 1)
            offset = -offset;
        int64_t target = state->position + offset;
        if (length > size_t(outEnd - out) || target < 0 || target + length > state->oldBytes) {
            ok = false;
            break;
        }
        // A target near the previous one moves the running position there; a far one leaves it.
        bool far = std::llabs(target - state->lastTarget) > int64_t(state->deltaBias) + 256;
        state->position = (far ? state->position : target) + length;
        state->lastTarget = target;
        std::memcpy(out, state->old + target, length);
        out += length;
    } while (--symbols && out < outEnd);
    state->out = out;
    return ok;
}

template <bool DELTA>
bool DecodeBlocks(CDecodeState* state) {
    while (state->out < state->outEnd) {
        state->litLen.Read(&state->reader, DELTA ? s_alphabetLitLenDelta : s_alphabetLitLen);
        state->distance.Read(&state->reader, s_alphabetDistance);
        if (DELTA)
            state->delta.Read(&state->reader, s_alphabetDelta);
        uint32_t symbols = (state->reader.Read(4) + 1) * CMP_BLOCK_SYMBOLS_STEP;
        if (!DecodeBlock<DELTA>(state, symbols))
            return false;
    }
    return true;
}

// Decodes a compressed stream (not the stored form); false on corrupt data.
bool DecodeStream(void* outputData, uint32_t outputBytes, const void* compressedData, uint32_t compressedBytes,
                  const void* oldSourceData, uint32_t oldSourceBytes) {
    CDecodeState state;
    state.reader.Init(compressedData, compressedBytes);
    state.outStart = static_cast<uint8_t*>(outputData);
    state.out = state.outStart;
    state.outEnd = state.outStart + outputBytes;
    state.old = static_cast<const uint8_t*>(oldSourceData);
    state.oldBytes = oldSourceBytes;
    state.position = 0;
    state.lastTarget = 0;
    uint32_t method = state.reader.Read(4);
    state.windowBias = state.reader.Read(4);
    switch (method) {
        case CMP_METHOD_DICTIONARY:
            return DecodeBlocks<false>(&state);
        case CMP_METHOD_DELTA:
            state.deltaBias = state.reader.Read(4);
            return DecodeBlocks<true>(&state);
        default:
            return false;
    }
}

}  // namespace

bool CmpDecompress(void* outputData, uint32_t outputBytes, const void* compressedData, uint32_t compressedBytes,
                   const void* oldSourceData, uint32_t oldSourceBytes) {
    ASSERT(oldSourceData || !oldSourceBytes);
    ASSERT(outputData || !outputBytes);
    ASSERT(compressedData || !compressedBytes);
    ASSERT(!ICmpRangesOverlap(outputData, outputBytes, compressedData, compressedBytes));
    ASSERT(!ICmpRangesOverlap(outputData, outputBytes, oldSourceData, oldSourceBytes));
    if (compressedBytes == outputBytes) {
        if (outputBytes)
            std::memcpy(outputData, compressedData, outputBytes);
        return true;
    }
    // The sizes come with the stream from outside: a compressed form is always the shorter.
    if (compressedBytes < outputBytes &&
        DecodeStream(outputData, outputBytes, compressedData, compressedBytes, oldSourceData, oldSourceBytes))
        return true;
    LogMsg(2, "CmpDecompress(): corrupt data");
    return false;
}
