// Height blocks decoded from hand-built streams: the transform's vectors and cut streams.
#include "engine/map/terrain/heightcodec.h"

#include "engine/map/terrain/bitstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One chunk whose table codes 512 as 0, the escape as 10 and 512 + delta as 11.
struct BlockSpec {
    int32_t dc;
    int32_t coefficients[16];  // [0] unused
};

// Writes chunks in the layout HeightDecode reads, into a buffer of fixed size. The writer is set
// up on the vector's own storage, so m_bytes must not be resized while writing. Call Chunk once
// per chunk, then Bytes.
class ChunkWriter {
public:
    ChunkWriter() : m_bytes(1 << 16, 0) { BitStoreWriterInit(&m_writer, m_bytes.data(), m_bytes.size()); }

    // dc values are written in 16 bits from dcBase 0, escapes in 16 bits from escBase -30000.
    void Chunk(const std::vector<BlockSpec>& blocks, int32_t delta) {
        BitStoreWrite(&m_writer, 16, 0);
        // The decoder adds 1 to this field, so 15 means 16-bit DC values.
        BitStoreWrite(&m_writer, 4, 15);
        BitStoreWrite(&m_writer, 16, uint16_t(int16_t(-30000)));
        BitStoreWrite(&m_writer, 4, 15);
        Align();
        BitStoreWrite(&m_writer, 8, 1);  // counts of 2 bits
        // One count for each length from 1 to 18, the decoder's maximum. One code of length 1
        // takes 0; the next code, 1, doubles to 2 for length 2, giving 10 and 11.
        const uint32_t counts[18] = {1, 2};
        for (uint32_t count : counts)
            BitStoreWrite(&m_writer, 2, count);
        BitStoreWrite(&m_writer, 10, 512);
        BitStoreWrite(&m_writer, 10, 1023);
        // Symbols stand in code order, 10 bits each for an alphabet of 1024. The decoder subtracts
        // 512, so delta must stay within -512 to 510, as 511 would collide with the escape.
        BitStoreWrite(&m_writer, 10, uint32_t(512 + delta));
        for (uint32_t b = 0; b < 64; ++b) {
            // The specs repeat until all 64 blocks are written, so `blocks` must not be empty.
            const BlockSpec& block = blocks[b % blocks.size()];
            BitStoreWrite(&m_writer, 16, uint32_t(block.dc));
            for (uint32_t k = 1; k < 16; ++k) {
                const int32_t x = block.coefficients[k];
                if (x == 0) {
                    BitStoreWrite(&m_writer, 1, 0);
                } else if (x == delta) {
                    BitStoreWrite(&m_writer, 2, 3);
                } else {
                    BitStoreWrite(&m_writer, 2, 2);
                    // The decoder adds escBase back: -300 is stored as 29700. Sixteen bits cover
                    // -30000 to 35535.
                    BitStoreWrite(&m_writer, 16, uint32_t(x + 30000));
                }
            }
        }
        Align();
    }

    std::vector<uint8_t> Bytes() {
        BitStoreFlush(&m_writer);
        // Just the written part is copied, so that the end of the vector is the end of the stream
        // and the cursor can be compared with it.
        return std::vector<uint8_t>(m_bytes.begin(), m_bytes.begin() + (m_writer.cursor - m_bytes.data()));
    }

private:
    void Align() {
        // With 3 bits used in the last byte, 5 zero bits follow.
        const uint32_t used = (32 - m_writer.freeBits) % 8;
        if (used)
            BitStoreWrite(&m_writer, 8 - used, 0);
    }

    std::vector<uint8_t> m_bytes;
    BitStoreWriter m_writer;
};

float HeightAt(const TArray<uint8_t>& out, uint32_t chunk, uint32_t x, uint32_t y) {
    float h;
    // Chunks lie one after another, 1024 floats each, so (31, 31) of chunk 1 is float 2047. The
    // copy avoids reading a float through a byte pointer.
    std::memcpy(&h, out.Ptr() + (size_t(chunk) * 1024 + y * 32 + x) * 4, 4);
    return h;
}

}  // namespace

TEST(HeightCodec, DecodesTheTransformVectors) {
    const BlockSpec flat{1234, {}};
    BlockSpec rows{1000, {}};
    rows.coefficients[4] = 7;
    BlockSpec columns{1000, {}};
    columns.coefficients[1] = -300;
    BlockSpec halves{2000, {}};
    halves.coefficients[8] = 11;
    BlockSpec lowerHalves{2000, {}};
    lowerHalves.coefficients[12] = 5;
    BlockSpec rightColumns{2000, {}};
    rightColumns.coefficients[3] = -9;
    ChunkWriter writer;
    // With delta 7 just the second spec uses the short code; -300, 11, 5 and -9 go through the
    // escape. Blocks starting less than 526 bits before the end take the decoder's checked path
    // and the earlier ones the unchecked, so both are covered.
    writer.Chunk({flat, rows, columns, halves, lowerHalves, rightColumns}, 7);
    const std::vector<uint8_t> bytes = writer.Bytes();

    const uint32_t dims[2] = {32, 32};
    const uint8_t* cursor = bytes.data();
    TArray<uint8_t> out;
    ASSERT_TRUE(HeightDecode(dims, &cursor, bytes.data() + bytes.size(), &out));
    EXPECT_EQ(bytes.data() + bytes.size(), cursor);
    ASSERT_EQ(4096u, out.Count());
    for (uint32_t b = 0; b < 64; ++b) {
        const uint32_t bx = b % 8, by = b / 8;
        for (uint32_t r = 0; r < 4; ++r) {
            for (uint32_t c = 0; c < 4; ++c) {
                // Only X[4] moves the lower half against the upper, only X[1] the right against
                // the left, X[8] and X[12] row 0 against row 1 and row 2 against row 3, X[3]
                // column 2 against column 3.
                const float expected[6] = {1234,
                                           r < 2 ? 1000.0f - 7 : 1000.0f + 7,
                                           c < 2 ? 1000.0f + 300 : 1000.0f - 300,
                                           r == 0 ? 2000.0f - 11 : r == 1 ? 2000.0f + 11 : 2000.0f,
                                           r == 2 ? 2000.0f - 5 : r == 3 ? 2000.0f + 5 : 2000.0f,
                                           c == 2 ? 2000.0f + 9 : c == 3 ? 2000.0f - 9 : 2000.0f};
                ASSERT_EQ(expected[b % 6], HeightAt(out, 0, 4 * bx + c, 4 * by + r)) << b << " " << r << " " << c;
            }
        }
    }
}

TEST(HeightCodec, FailsOnAStreamCutShort) {
    ChunkWriter writer;
    writer.Chunk({{5, {}}}, 1);
    writer.Chunk({{6, {}}}, 1);
    const std::vector<uint8_t> bytes = writer.Bytes();
    const uint32_t dims[2] = {64, 32};
    // The cuts fall before the header, inside it, among the first chunk's blocks, between the two
    // equally long chunks, and in the last blocks: 10 bytes hold more than two blocks of 16 + 15
    // bits.
    for (size_t cut : {size_t(0), size_t(3), size_t(20), bytes.size() / 2, bytes.size() - 10}) {
        const uint8_t* cursor = bytes.data();
        TArray<uint8_t> out;
        EXPECT_FALSE(HeightDecode(dims, &cursor, bytes.data() + cut, &out)) << cut;
        // The cursor moves only after all chunks have decoded, so a failure leaves it at the
        // start.
        EXPECT_EQ(bytes.data(), cursor);
    }
    const uint8_t* cursor = bytes.data();
    TArray<uint8_t> out;
    ASSERT_TRUE(HeightDecode(dims, &cursor, bytes.data() + bytes.size(), &out));
    // The last height of the second chunk is 6 rather than 5, which shows that each chunk landed
    // in its own place.
    EXPECT_EQ(6.0f, HeightAt(out, 1, 31, 31));
}
