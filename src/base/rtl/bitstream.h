// Bit streams packed least significant bit first: the first value written takes the lowest bits
// of the first byte, a value's bits go upward from its lowest and may straddle bytes, and a stream
// that ends inside a byte pads its high bits with zeros. The preference blocks and the account's
// template codes are written and read with them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"

struct CBitReader {
    uint32_t m_overrun;        // set once a read went past the end; callers test it after reading
    uint32_t m_rackBitCount;
    uint64_t m_rackData;       // loaded bits not yet consumed, lowest first
    const uint8_t* m_cursor;   // next byte to load
    const uint8_t* m_start;
    const uint8_t* m_end;
};

struct CBitWriter {
    uint32_t m_rackBitCount;   // fewer than 8 between calls
    uint64_t m_rackData;
    TArray<uint8_t>* m_targetArray;
};

// --- Reading ---

// Zeroes every field.
void BitReaderClear(CBitReader* reader);

// Reads from the `bytes` bytes at `data`, which must outlive the reader's use.
void BitReaderInit(CBitReader* reader, const void* data, size_t bytes);

// Reads the contents of `array`, which must not change while the reader is used.
void BitReaderInitArray(CBitReader* reader, const TArray<uint8_t>& array);

// The next `bitCount` (0 to 32) bits as an unsigned value. Reading past the end never fails: the
// missing bits read as zeros and the overrun flag is set. Reading 0 bits returns 0.
uint32_t BitRead(CBitReader* reader, uint32_t bitCount);

// The number of bytes loaded so far, a partly consumed last byte included.
size_t BitReaderGetBytesRead(const CBitReader& reader);

// Whether every byte has been loaded and consumed.
bool BitReaderAtEnd(const CBitReader& reader);

// --- Writing ---

// Zeroes every field.
void BitWriterClear(CBitWriter* writer);

// Empties the rack and appends to `target` from now on.
void BitWriterInit(CBitWriter* writer, TArray<uint8_t>* target);

// Appends the low `bitCount` (0 to 32) bits of `value`, which must have no bits above them.
void BitWrite(CBitWriter* writer, uint32_t bitCount, uint32_t value);

// Appends the last partial byte, zero-padded, and empties the rack.
void BitWriterFlush(CBitWriter* writer);
