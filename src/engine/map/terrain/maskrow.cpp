// Mask row codec of maskrow.h.
#include "engine/map/terrain/maskrow.h"

#include "base/rtl/assertion.h"

// Codes rows of bits as run lengths and back. The encoder reads a row bit by bit and hands each
// finished run to Output, which splits long runs and stops storing at the limit; the decoder
// expands the bytes through a bit writer. Both start every row at value 0, so a row can be decoded
// without knowing how the one before it ended.
static const uint32_t LONG_RUN = 254;
static const uint8_t LONG_RUN_BYTE = 255;

namespace {

struct Output {
    uint8_t* bytes;
    size_t limit;
    size_t count;

    void Put(uint8_t value) {
        if (count < limit)
            bytes[count++] = value;
    }

    // The test is > and not >= so that the last byte is from 1 to 254 and toggles the value: 254
    // gives {254}, 508 gives {255, 254}.
    void PutRun(uint32_t run) {
        ASSERT(run);
        for (; run > LONG_RUN; run -= LONG_RUN)
            Put(LONG_RUN_BYTE);
        Put(uint8_t(run));
    }
};

}  // namespace

bool MaskRowsEncode(const uint8_t* rows, uint32_t bitsPerRow, uint32_t stride, uint32_t rowCount, size_t limit,
                    uint8_t* out, size_t* outCount) {
    Output output{out, limit, 0};
    for (uint32_t row = 0; row < rowCount; ++row) {
        BitStoreReader reader;
        BitStoreReaderInit(&reader, rows + size_t(row) * stride, (bitsPerRow + 7) / 8);
        uint32_t value = 0;
        uint32_t run = 0;
        for (uint32_t i = 0; i < bitsPerRow; ++i) {
            const uint32_t bit = BitStoreRead(&reader, 1);
            if (bit != value) {
                // A row that begins with a 1 starts with an empty run of zeros.
                if (run)
                    output.PutRun(run);
                else
                    output.Put(0);
                value = bit;
                run = 0;
            }
            ++run;
        }
        // The toggle implied by this last byte has no effect, as the next row starts at 0 again. A
        // row of no bits would trip the assertion in PutRun.
        output.PutRun(run);
    }
    *outCount = output.count;
    return true;
}

bool MaskRowDecode(const uint8_t** cursor, const uint8_t* end, uint32_t bitsPerRow, BitStoreWriter* writer) {
    uint32_t value = 0;
    uint32_t count = 0;
    while (*cursor < end && count < bitsPerRow) {
        const uint8_t v = *(*cursor)++;
        uint32_t k = v == LONG_RUN_BYTE ? LONG_RUN : v;
        count += k;
        // Writes in pieces of at most 31 bits, which keeps the shift below within 32 bits: 254
        // becomes eight pieces of 31 and one of 6.
        for (; k >= 31; k -= 31)
            BitStoreWrite(writer, 31, value ? 0x7FFFFFFF : 0);
        if (k)
            BitStoreWrite(writer, k, value ? (1u << k) - 1 : 0);
        if (v != LONG_RUN_BYTE)
            value ^= 1;
    }
    // The last run may overshoot the row, so the count is tested for equality and not just for
    // having reached the end.
    return count == bitsPerRow;
}

bool MaskRowsDecode(size_t codedSize, const uint8_t* coded, uint8_t* rows, uint32_t bitsPerRow, uint32_t stride,
                    uint32_t rowCount) {
    const uint8_t* cursor = coded;
    const uint8_t* end = coded + codedSize;
    for (uint32_t row = 0; row < rowCount; ++row) {
        BitStoreWriter writer;
        BitStoreWriterInit(&writer, rows + size_t(row) * stride, (bitsPerRow + 7) / 8);
        const bool ok = MaskRowDecode(&cursor, end, bitsPerRow, &writer);
        // Flushed before ok is tested, so the bits of a row that fails are flushed as well.
        BitStoreFlush(&writer);
        if (!ok)
            return false;
    }
    // Coded bytes left over after the last row are not an error.
    return true;
}
