// Bit reader and writer of bitstore.h.
#include "engine/map/terrain/bitstore.h"

#include "base/rtl/assertion.h"

#include <algorithm>

// Reads and writes bit strings with the highest bit of each byte first. The narrow reader keeps
// unread bits at the top of a 32-bit window, with a spare word behind it, and counts only bits
// really present in the input. The wide reader fills a 64-bit window bytewise and supplies zeros
// past the end. The writer gathers bits in a 32-bit word, stores it when the next value does not
// fit, and needs BitStoreFlush at the end for what is left.
static uint32_t LoadBigEndian(const uint8_t* bytes, size_t count) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word = (word << 8) | (i < count ? bytes[i] : 0);
    return word;
}

// x << n and x >> n for n up to 32, where a shift by the full width must give 0.
static uint32_t ShiftLeft(uint32_t x, uint32_t n) {
    return n >= 32 ? 0 : x << n;
}

static uint32_t ShiftRight(uint32_t x, uint32_t n) {
    return n >= 32 ? 0 : x >> n;
}

// Input shorter than four bytes is padded with zeros that windowBits leaves out: three bytes give
// 24 bits.
void BitStoreReaderInit(BitStoreReader* reader, const uint8_t* begin, size_t length) {
    const size_t loaded = std::min<size_t>(length, 4);
    reader->begin = begin;
    reader->end = begin + length;
    reader->cursor = begin + loaded;
    reader->window = LoadBigEndian(begin, loaded);
    reader->windowBits = uint32_t(8 * loaded);
    reader->spare = 0;
    reader->spareBits = 0;
}

// n is the number of window bits to replace, from spareBits up to 32. The old spare bits must
// already be in the window, as they are only counted here before spare is overwritten. With n = 12
// and 4 spare bits, 8 bits come from a full new word and 24 become the spare.
void IBitStoreRefill(BitStoreReader* reader, uint32_t n) {
    // The window takes the old spare bits plus n - spareBits bits of the next word.
    const size_t remain = size_t(reader->end - reader->cursor);
    if (remain == 0) {
        reader->windowBits += reader->spareBits;
        reader->spare = 0;
        reader->spareBits = 0;
        return;
    }
    const size_t loaded = std::min<size_t>(remain, 4);
    const uint32_t word = LoadBigEndian(reader->cursor, loaded);
    const uint32_t taken = n - reader->spareBits;
    reader->window |= ShiftRight(word, 32 - taken);
    reader->spare = ShiftLeft(word, taken);
    // Near the end the word holds padding, which must not count as data: with one byte left and 12
    // bits wanted, 8 are real.
    const uint32_t realTaken = std::min<uint32_t>(taken, uint32_t(8 * loaded));
    reader->windowBits += reader->spareBits + realTaken;
    reader->spareBits = uint32_t(8 * loaded) - realTaken;
    reader->cursor += loaded;
}

// Loading stops on byte boundaries, so the loaded but unread bits modulo 8 are the distance to the
// next one: after 3 of 32 bits, 29 % 8 = 5 are skipped.
void BitStoreAlign(BitStoreReader* reader) {
    if (reader->windowBits)
        BitStoreSkip(reader, (reader->windowBits + reader->spareBits) % 8);
}

size_t BitStoreBytesConsumed(const BitStoreReader* reader) {
    return size_t((BitStoreBitsConsumed(reader) + 7) / 8);
}

// Takes loaded but unread bits off what the cursor has passed: 32 - 0 - 29 = 3.
uint64_t BitStoreBitsConsumed(const BitStoreReader* reader) {
    return uint64_t(reader->cursor - reader->begin) * 8 - reader->spareBits - reader->windowBits;
}

// Reloads from the byte holding the position, then skips within it: bit 19 is byte 2, bit 3. A
// position past the end leaves an empty reader at the end.
void BitStoreSeek(BitStoreReader* reader, uint64_t bits) {
    const size_t length = size_t(reader->end - reader->begin);
    const size_t byte = size_t(std::min<uint64_t>(bits / 8, length));
    const size_t loaded = std::min<size_t>(length - byte, 4);
    reader->cursor = reader->begin + byte + loaded;
    reader->window = LoadBigEndian(reader->begin + byte, loaded);
    reader->windowBits = uint32_t(8 * loaded);
    reader->spare = 0;
    reader->spareBits = 0;
    if (byte < length)
        BitStoreSkip(reader, uint32_t(bits % 8));
}

void BitStoreWideOpen(BitStoreWideReader* reader, const uint8_t* begin, size_t length, uint64_t position) {
    ASSERT(position <= uint64_t(length) * 8);
    reader->begin = begin;
    reader->length = length;
    reader->next = size_t(position / 8);
    reader->window = 0;
    reader->count = 0;
    BitStoreWideNeed(reader, BIT_STORE_WIDE_BITS);
    BitStoreWideSkip(reader, uint32_t(position % 8));
}

// Puts each byte right below the count valid bits; with 9 held the shift is 47. Past the end next
// and count still advance, so padding counts as bits here.
void IBitStoreWideRefillTail(BitStoreWideReader* reader) {
    while (reader->count <= BIT_STORE_WIDE_BITS) {
        const uint64_t byte = reader->next < reader->length ? reader->begin[reader->next] : 0;
        reader->window |= byte << (56 - reader->count);
        ++reader->next;
        reader->count += 8;
    }
}

void BitStoreWriterInit(BitStoreWriter* writer, uint8_t* begin, size_t length) {
    writer->begin = begin;
    writer->cursor = begin;
    writer->limit = begin + length;
    writer->freeBits = 32;
    writer->acc = 0;
}

void BitStoreWrite(BitStoreWriter* writer, uint32_t n, uint32_t value) {
    ASSERT_MSG(n < 32, "bitCount < 8 * sizeof(dword)");
    ASSERT_MSG(!(value & ~((1u << n) - 1)), "!(value & ~((1 << bitCount) - 1))");
    // A word that becomes exactly full stays in acc until the next non-empty write or the flush.
    if (writer->freeBits >= n) {
        writer->freeBits -= n;
        writer->acc |= ShiftLeft(value, writer->freeBits);
        return;
    }
    // The high bits fill the word and the rest starts the next. With 5 bits free, the 8-bit value
    // 0xB3 gives 10110 to this word and 011 to the next, leaving 29 free.
    writer->acc |= value >> (n - writer->freeBits);
    const uint32_t k = uint32_t(std::min<ptrdiff_t>(4, writer->limit - writer->cursor));
    for (uint32_t i = 0; i < k; ++i)
        *writer->cursor++ = uint8_t(writer->acc >> (24 - 8 * i));
    // A full word leaves room for the rest; at the limit the rest is dropped.
    writer->freeBits = writer->freeBits + 32 - n;
    writer->acc = ShiftLeft(value, writer->freeBits);
}

// Pads the last byte with zeros: 10 pending bits become two bytes and freeBits goes 22, 30, 38. As
// it can pass 32, initialize the writer again before writing more.
void BitStoreFlush(BitStoreWriter* writer) {
    while (writer->freeBits < 32 && writer->cursor < writer->limit) {
        *writer->cursor++ = uint8_t(writer->acc >> 24);
        writer->acc <<= 8;
        writer->freeBits += 8;
    }
}
