/*
 * Packs values of 0 to 32 bits into bytes and unpacks them again through a 64-bit rack. The reader
 * loads whole bytes above the bits already in the rack and takes values from the bottom; the
 * writer adds values on top and moves full bytes from the bottom to its target array. A writer
 * needs its target set before the first write and a flush after the last, or up to 7 bits stay
 * behind in the rack.
 */
#include "base/rtl/bitstream.h"

#include "base/rtl/math.h"

void BitReaderClear(CBitReader* reader) {
    *reader = CBitReader{};
}

void BitReaderInit(CBitReader* reader, const void* data, size_t bytes) {
    ASSERT(data || !bytes);
    BitReaderClear(reader);
    reader->m_start = static_cast<const uint8_t*>(data);
    reader->m_cursor = reader->m_start;
    reader->m_end = reader->m_start + bytes;
}

void BitReaderInitArray(CBitReader* reader, const TArray<uint8_t>& array) {
    BitReaderInit(reader, array.Ptr(), array.Bytes());
}

uint32_t BitRead(CBitReader* reader, uint32_t bitCount) {
    ASSERT(bitCount <= 32);
    if (!reader->m_rackBitCount && reader->m_cursor == reader->m_end) {
        // A read of 0 bits at the end asks for nothing, so it is no overrun.
        if (bitCount)
            reader->m_overrun = 1;
        return 0;
    }
    while (reader->m_rackBitCount < bitCount) {
        if (reader->m_cursor == reader->m_end) {
            // The missing high bits are already zero in the rack.
            reader->m_overrun = 1;
            // Counting the missing bits as loaded makes the subtraction below end at 0: 9 bits
            // from the single byte 0xA5 give 0xA5 and an empty rack.
            reader->m_rackBitCount = bitCount;
            break;
        }
        ASSERT_MSG(reader->m_rackBitCount + 8 <= 8 * sizeof(reader->m_rackData),
                   "m_rackBitCount + 8 <= 8 * sizeof(m_rackData)");
        // Fewer than 32 bits are in the rack here, so it holds at most 39 after the load.
        reader->m_rackData |= uint64_t(*reader->m_cursor++) << reader->m_rackBitCount;
        reader->m_rackBitCount += 8;
    }
    uint32_t value = uint32_t(reader->m_rackData & MathBitMaskCreate(bitCount));
    reader->m_rackData >>= bitCount;
    reader->m_rackBitCount -= bitCount;
    return value;
}

size_t BitReaderGetBytesRead(const CBitReader& reader) {
    return size_t(reader.m_cursor - reader.m_start);
}

bool BitReaderAtEnd(const CBitReader& reader) {
    return !reader.m_rackBitCount && reader.m_cursor == reader.m_end;
}

void BitWriterClear(CBitWriter* writer) {
    *writer = CBitWriter{};
}

void BitWriterInit(CBitWriter* writer, TArray<uint8_t>* target) {
    writer->m_rackBitCount = 0;
    writer->m_rackData = 0;
    writer->m_targetArray = target;
}

void BitWrite(CBitWriter* writer, uint32_t bitCount, uint32_t value) {
    ASSERT_MSG(bitCount <= 32, "count <= 8 * sizeof(unsigned)");
    ASSERT(!(value & ~MathBitMaskCreate(bitCount)));
    ASSERT_MSG(writer->m_targetArray, "m_targetArray");
    ASSERT_MSG(writer->m_rackBitCount + bitCount <= 8 * sizeof(writer->m_rackData),
               "m_rackBitCount + bitCount <= 8 * sizeof(m_rackData)");
    writer->m_rackData |= uint64_t(value) << writer->m_rackBitCount;
    writer->m_rackBitCount += bitCount;
    for (; writer->m_rackBitCount >= 8; writer->m_rackBitCount -= 8) {
        // The cast keeps the lowest 8 bits, the oldest in the rack.
        writer->m_targetArray->Add(uint8_t(writer->m_rackData));
        writer->m_rackData >>= 8;
    }
}

void BitWriterFlush(CBitWriter* writer) {
    ASSERT_MSG(writer->m_targetArray, "m_targetArray");
    ASSERT_MSG(writer->m_rackBitCount < 8, "m_rackBitCount < 8");
    // On a byte boundary there is nothing to add, so a second flush in a row leaves the target as
    // it is.
    if (writer->m_rackBitCount)
        writer->m_targetArray->Add(uint8_t(writer->m_rackData));
    writer->m_rackData = 0;
    writer->m_rackBitCount = 0;
}
