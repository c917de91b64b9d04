// Height decoding of heightcodec.h.
#include "engine/map/terrain/heightcodec.h"

#include "base/rtl/assertion.h"
#include "engine/map/terrain/bitstore.h"
#include "engine/map/terrain/huffman.h"

#include <emmintrin.h>

#include <cstring>

namespace {

const uint32_t HEIGHT_CHUNK = 32;
const uint32_t BLOCK = 4;
const uint32_t BLOCKS_PER_ROW = HEIGHT_CHUNK / BLOCK;
const uint32_t HEIGHT_FIELD_MAX_BITS = 16;  // a DC value or an escaped coefficient
// The most bits a block takes: its DC value and fifteen codes of the longest length, each
// escaped. A block that starts this far from the end cannot run out of stream.
const uint32_t HEIGHT_BLOCK_MAX_BITS = HEIGHT_FIELD_MAX_BITS + 15 * (HEIGHT_MAX_CODE_LENGTH + HEIGHT_FIELD_MAX_BITS);

struct ChunkHeader {
    int32_t dcBase;
    uint32_t dcBits;
    int32_t escBase;
    uint32_t escBits;
};

int32_t SignExtend16(uint32_t value) {
    return int32_t(int16_t(uint16_t(value)));
}

// The transform's butterfly on (a, b, p, q) = (v[0], v[1], v[2], v[3]), each lane a column or a
// row of its own.
inline void Butterfly(__m128i v[4]) {
    const __m128i difference = _mm_sub_epi32(v[0], v[1]), sum = _mm_add_epi32(v[0], v[1]);
    const __m128i p = v[2], q = v[3];
    v[0] = _mm_sub_epi32(difference, p);
    v[1] = _mm_add_epi32(difference, p);
    v[2] = _mm_sub_epi32(sum, q);
    v[3] = _mm_add_epi32(sum, q);
}

inline void Transpose(__m128i v[4]) {
    const __m128i low01 = _mm_unpacklo_epi32(v[0], v[1]), low23 = _mm_unpacklo_epi32(v[2], v[3]);
    const __m128i high01 = _mm_unpackhi_epi32(v[0], v[1]), high23 = _mm_unpackhi_epi32(v[2], v[3]);
    v[0] = _mm_unpacklo_epi64(low01, low23);
    v[1] = _mm_unpackhi_epi64(low01, low23);
    v[2] = _mm_unpacklo_epi64(high01, high23);
    v[3] = _mm_unpackhi_epi64(high01, high23);
}

// The heights of a block from its coefficients X (row-major): the column pass on the rows as
// lanes, the row pass on the columns, all in 32-bit integers; the block's rows go to `heights`
// a chunk row apart.
void StoreBlock(const int32_t x[16], uint8_t* heights) {
    __m128i v[4];
    for (uint32_t r = 0; r < 4; ++r)
        v[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 4 * r));
    Butterfly(v);
    Transpose(v);
    Butterfly(v);
    Transpose(v);
    for (uint32_t r = 0; r < 4; ++r)
        _mm_storeu_ps(reinterpret_cast<float*>(heights + r * HEIGHT_CHUNK * sizeof(float)), _mm_cvtepi32_ps(v[r]));
}

// Reads a block's sixteen coefficients. CHECKED: the block starts near enough to the end of the
// stream to run out in it, which the format tests for before each value.
template <bool CHECKED>
bool DecodeCoefficients(BitStoreWideReader* reader, const HuffmanLookup* lookup, const ChunkHeader& header,
                        uint64_t streamBits, int32_t x[16]) {
    if (CHECKED && BitStoreWidePosition(reader) >= streamBits)
        return false;
    BitStoreWideNeed(reader, HEIGHT_FIELD_MAX_BITS);
    x[0] = header.dcBase + int32_t(BitStoreWideRead(reader, header.dcBits));
    for (uint32_t k = 1; k < 16; ++k) {
        if (CHECKED && BitStoreWidePosition(reader) >= streamBits)
            return false;
        BitStoreWideNeed(reader, HEIGHT_MAX_CODE_LENGTH + HEIGHT_FIELD_MAX_BITS);
        uint32_t length;
        const uint32_t s = HuffmanLookupDecode(lookup, reader->window, &length);
        BitStoreWideSkip(reader, length);
        x[k] =
            s == HEIGHT_ESCAPE ? header.escBase + int32_t(BitStoreWideRead(reader, header.escBits)) : int32_t(s) - 512;
    }
    return true;
}

// The chunk's 64 blocks into `chunk`, read by the wide reader from where `reader` stands, which
// then stands after them.
bool DecodeBlocks(BitStoreReader* reader, const HuffmanLookup* lookup, const ChunkHeader& header, uint8_t* chunk) {
    const size_t length = size_t(reader->end - reader->begin);
    const uint64_t streamBits = uint64_t(length) * 8;
    BitStoreWideReader wide;
    BitStoreWideOpen(&wide, reader->begin, length, BitStoreBitsConsumed(reader));
    bool ok = true;
    for (uint32_t b = 0; ok && b < BLOCKS_PER_ROW * BLOCKS_PER_ROW; ++b) {
        int32_t x[16];
        ok = BitStoreWidePosition(&wide) + HEIGHT_BLOCK_MAX_BITS <= streamBits
                 ? DecodeCoefficients<false>(&wide, lookup, header, streamBits, x)
                 : DecodeCoefficients<true>(&wide, lookup, header, streamBits, x);
        const uint32_t bx = b % BLOCKS_PER_ROW, by = b / BLOCKS_PER_ROW;
        if (ok)
            StoreBlock(x, chunk + (BLOCK * by * HEIGHT_CHUNK + BLOCK * bx) * sizeof(float));
    }
    BitStoreSeek(reader, BitStoreWidePosition(&wide));
    return ok;
}

bool DecodeChunk(BitStoreReader* reader, uint8_t* chunk) {
    ChunkHeader header;
    header.dcBase = SignExtend16(BitStoreRead(reader, 16));
    header.dcBits = BitStoreRead(reader, 4) + 1;
    header.escBase = SignExtend16(BitStoreRead(reader, 16));
    header.escBits = BitStoreRead(reader, 4) + 1;
    BitStoreAlign(reader);

    HuffmanTable table;
    HuffmanTableInit(&table, HEIGHT_ALPHABET, HEIGHT_MAX_CODE_LENGTH);
    HuffmanDecoder decoder;
    HuffmanLookup lookup;
    bool ok = HuffmanReadTable(&table, reader, HEIGHT_COUNT_WIDTH_BITS) && HuffmanBuild(&decoder, &table);
    if (ok) {
        HuffmanBuildLookup(&lookup, &decoder);
        ok = DecodeBlocks(reader, &lookup, header, chunk);
    }
    BitStoreAlign(reader);
    HuffmanTableFree(&table);
    return ok;
}

}  // namespace

bool HeightDecode(const uint32_t dims[2], const uint8_t** cursor, const uint8_t* end, TArray<uint8_t>* output) {
    ASSERT_MSG(dims[0] % HEIGHT_CHUNK == 0, "dims.x % CHUNK_SIZE == 0");
    ASSERT_MSG(dims[1] % HEIGHT_CHUNK == 0, "dims.y % CHUNK_SIZE == 0");
    const uint64_t bytes = uint64_t(dims[0]) * dims[1] * sizeof(float);
    ASSERT(uint64_t(output->Count()) + bytes <= UINT32_MAX);
    const uint32_t start = output->Count();
    output->SetCount(start + uint32_t(bytes));

    BitStoreReader reader;
    BitStoreReaderInit(&reader, *cursor, size_t(end - *cursor));
    const uint32_t chunks = (dims[0] / HEIGHT_CHUNK) * (dims[1] / HEIGHT_CHUNK);
    const size_t chunkBytes = HEIGHT_CHUNK * HEIGHT_CHUNK * sizeof(float);
    for (uint32_t i = 0; i < chunks; ++i)
        if (!DecodeChunk(&reader, output->Ptr() + start + i * chunkBytes))
            return false;
    BitStoreAlign(&reader);
    *cursor += BitStoreBytesConsumed(&reader);
    return true;
}
