// The bit store of the terrain's bit streams: a reader and a writer, most significant bit first,
// moving 32 bits at a time in words loaded and stored big-endian.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/rtl/assertion.h"

struct BitStoreReader {
    const uint8_t* cursor;   // next byte not yet loaded
    const uint8_t* begin;
    const uint8_t* end;
    uint32_t windowBits;     // valid bits at the top of window: 32 while data lasts, 0 at the end
    uint32_t spareBits;
    uint32_t window;         // next stream bit in bit 31
    uint32_t spare;          // the bits after window
};

struct BitStoreWriter {
    uint8_t* cursor;
    uint8_t* begin;
    uint8_t* limit;
    uint32_t freeBits;       // 32 when acc is empty
    uint32_t acc;            // pending bits, first in bit 31
};

// Opens `reader` over `length` bytes at `begin`.
void BitStoreReaderInit(BitStoreReader* reader, const uint8_t* begin, size_t length);

// The reader's slow step, once per 32 bits: moves the spare bits and n - spareBits bits of the
// next word into the window whose first n bits BitStoreSkip shifted out.
void IBitStoreRefill(BitStoreReader* reader, uint32_t n);

// Consumes n bits, 0 <= n < 32. Past the end the window fills with zero bits. Inline: the height
// and shadow decoders call it for every code.
inline void BitStoreSkip(BitStoreReader* reader, uint32_t n) {
    ASSERT_MSG(n < 32, "bitCount < 8 * sizeof(dword)");
    if (n == 0)
        return;
    reader->window = (reader->window << n) | (reader->spare >> (32 - n));
    reader->windowBits -= std::min(n, reader->windowBits);
    if (reader->spareBits < n) {
        IBitStoreRefill(reader, n);
        return;
    }
    reader->windowBits += n;
    reader->spare <<= n;
    reader->spareBits -= n;
}

// Reads a field of n bits, 0 < n < 32.
inline uint32_t BitStoreRead(BitStoreReader* reader, uint32_t n) {
    ASSERT_MSG(n, "bitCount");
    const uint32_t value = reader->window >> (32 - n);
    BitStoreSkip(reader, n);
    return value;
}

// The next 8 bits without consuming them.
inline uint32_t BitStorePeek8(const BitStoreReader* reader) {
    return reader->window >> 24;
}

// Skips to the next byte boundary of the stream.
void BitStoreAlign(BitStoreReader* reader);

// The bits taken so far, rounded up to whole bytes.
size_t BitStoreBytesConsumed(const BitStoreReader* reader);

// Opens `writer` over `length` bytes at `begin`.
void BitStoreWriterInit(BitStoreWriter* writer, uint8_t* begin, size_t length);

// Appends the n low bits of value (n < 32; value must fit). Bits beyond the limit are dropped.
void BitStoreWrite(BitStoreWriter* writer, uint32_t n, uint32_t value);

// Writes the pending bits, up to the limit.
void BitStoreFlush(BitStoreWriter* writer);
