// The bit store of the terrain's bit streams: a reader and a writer, most significant bit first,
// moving 32 bits at a time in words loaded and stored big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Consumes n bits, 0 <= n < 32. Past the end the window fills with zero bits.
void BitStoreSkip(BitStoreReader* reader, uint32_t n);

// Reads a field of n bits, 0 < n < 32.
uint32_t BitStoreRead(BitStoreReader* reader, uint32_t n);

// The next 8 bits without consuming them.
uint32_t BitStorePeek8(const BitStoreReader* reader);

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
