// The bit store of the terrain's bit streams: a reader and a writer, most significant bit first,
// moving 32 bits at a time in words loaded and stored big-endian.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The bits taken so far; past the end, the stream's length.
uint64_t BitStoreBitsConsumed(const BitStoreReader* reader);

// Puts `reader` where skipping `bits` bits from the start of its stream would have put it (at the
// end when that lies past it).
void BitStoreSeek(BitStoreReader* reader, uint64_t bits);

// A second reader of the same streams for hot loops: 64 bits of look-ahead in one word, loaded
// eight bytes at a time, and the stream position in bits. Past the end it reads zero bits, as
// BitStoreReader does.
struct BitStoreWideReader {
    const uint8_t* begin;
    size_t length;
    size_t next;      // next byte to load; from `length` on the loads are zero bytes
    uint64_t window;  // next stream bit in bit 63
    uint32_t count;   // loaded bits at the top of window
};

// Bits that BitStoreWideNeed can ask for.
const uint32_t BIT_STORE_WIDE_BITS = 56;

// Opens `reader` at bit `position` (at most 8 x length) of the `length` bytes at `begin`.
void BitStoreWideOpen(BitStoreWideReader* reader, const uint8_t* begin, size_t length, uint64_t position);

// The reader's step near the end of its bytes: loads them, and zero bytes after them, one by one.
void IBitStoreWideRefillTail(BitStoreWideReader* reader);

// Loads bytes until at least `bits` (at most BIT_STORE_WIDE_BITS) are in the window.
inline void BitStoreWideNeed(BitStoreWideReader* reader, uint32_t bits) {
    if (reader->count >= bits)
        return;
    if (reader->next + 8 > reader->length) {
        IBitStoreWideRefillTail(reader);
        return;
    }
    uint64_t word;
    std::memcpy(&word, reader->begin + reader->next, sizeof(word));
    // The whole bytes that fit after the loaded bits count as loaded (56 to 63 bits then); the
    // bits after them are the stream's own as well, and the next refill ORs the same bits in.
    reader->window |= __builtin_bswap64(word) >> reader->count;
    reader->next += (63 - reader->count) / 8;
    reader->count |= BIT_STORE_WIDE_BITS;
}

// Consumes n loaded bits, n < 64.
inline void BitStoreWideSkip(BitStoreWideReader* reader, uint32_t n) {
    reader->window <<= n;
    reader->count -= n;
}

// Reads a field of n loaded bits, 0 < n <= 32.
inline uint32_t BitStoreWideRead(BitStoreWideReader* reader, uint32_t n) {
    const uint32_t value = uint32_t(reader->window >> (64 - n));
    BitStoreWideSkip(reader, n);
    return value;
}

// The bits taken so far; past the end, more than the stream has.
inline uint64_t BitStoreWidePosition(const BitStoreWideReader* reader) {
    return uint64_t(reader->next) * 8 - reader->count;
}

// Opens `writer` over `length` bytes at `begin`.
void BitStoreWriterInit(BitStoreWriter* writer, uint8_t* begin, size_t length);

// Appends the n low bits of value (n < 32; value must fit). Bits beyond the limit are dropped.
void BitStoreWrite(BitStoreWriter* writer, uint32_t n, uint32_t value);

// Writes the pending bits, up to the limit.
void BitStoreFlush(BitStoreWriter* writer);
