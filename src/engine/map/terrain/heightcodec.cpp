// Height decoding of heightcodec.h.
#include "engine/map/terrain/heightcodec.h"

#include "base/rtl/assertion.h"
#include "engine/map/terrain/bitstore.h"
#include "engine/map/terrain/huffman.h"

#include <cstring>

namespace {

const uint32_t HEIGHT_CHUNK = 32;
const uint32_t BLOCK = 4;

struct ChunkHeader {
    int32_t dcBase;
    uint32_t dcBits;
    int32_t escBase;
    uint32_t escBits;
};

int32_t SignExtend16(uint32_t value) {
    return int32_t(int16_t(uint16_t(value)));
}

// The transform's butterfly on (a, b, p, q).
void Butterfly(const int32_t in[4], int32_t out[4]) {
    const int32_t a = in[0], b = in[1], p = in[2], q = in[3];
    out[0] = a - b - p;
    out[1] = a - b + p;
    out[2] = a + b - q;
    out[3] = a + b + q;
}

bool DecodeBlock(BitStoreReader* reader, const HuffmanDecoder* decoder, const ChunkHeader& header,
                 float* chunk, uint32_t bx, uint32_t by) {
    int32_t x[16];
    if (!reader->windowBits)
        return false;
    x[0] = header.dcBase + int32_t(BitStoreRead(reader, header.dcBits));
    for (uint32_t k = 1; k < 16; ++k) {
        if (!reader->windowBits)
            return false;
        const uint32_t s = HuffmanDecode(decoder, reader);
        x[k] = s == HEIGHT_ESCAPE ? header.escBase + int32_t(BitStoreRead(reader, header.escBits)) : int32_t(s) - 512;
    }
    int32_t y[4][4];
    for (uint32_t c = 0; c < 4; ++c) {
        const int32_t column[4] = {x[c], x[4 + c], x[8 + c], x[12 + c]};
        int32_t out[4];
        Butterfly(column, out);
        for (uint32_t r = 0; r < 4; ++r)
            y[r][c] = out[r];
    }
    for (uint32_t r = 0; r < 4; ++r) {
        int32_t z[4];
        Butterfly(y[r], z);
        float* row = chunk + (BLOCK * by + r) * HEIGHT_CHUNK + BLOCK * bx;
        for (uint32_t c = 0; c < 4; ++c)
            row[c] = float(z[c]);
    }
    return true;
}

bool DecodeChunk(BitStoreReader* reader, float* chunk) {
    ChunkHeader header;
    header.dcBase = SignExtend16(BitStoreRead(reader, 16));
    header.dcBits = BitStoreRead(reader, 4) + 1;
    header.escBase = SignExtend16(BitStoreRead(reader, 16));
    header.escBits = BitStoreRead(reader, 4) + 1;
    BitStoreAlign(reader);

    HuffmanTable table;
    HuffmanTableInit(&table, HEIGHT_ALPHABET, HEIGHT_MAX_CODE_LENGTH);
    HuffmanDecoder decoder;
    bool ok = HuffmanReadTable(&table, reader, HEIGHT_COUNT_WIDTH_BITS) && HuffmanBuild(&decoder, &table);
    for (uint32_t by = 0; ok && by < HEIGHT_CHUNK / BLOCK; ++by)
        for (uint32_t bx = 0; ok && bx < HEIGHT_CHUNK / BLOCK; ++bx)
            ok = DecodeBlock(reader, &decoder, header, chunk, bx, by);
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
    float chunk[HEIGHT_CHUNK * HEIGHT_CHUNK];
    for (uint32_t i = 0; i < chunks; ++i) {
        if (!DecodeChunk(&reader, chunk))
            return false;
        std::memcpy(output->Ptr() + start + size_t(i) * sizeof(chunk), chunk, sizeof(chunk));
    }
    BitStoreAlign(&reader);
    *cursor += BitStoreBytesConsumed(&reader);
    return true;
}
