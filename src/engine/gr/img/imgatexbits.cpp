// Implements the word bit stream and the block-part helpers of imgatexint.h.
#include "engine/gr/img/imgatexint.h"

#include "base/rtl/assertion.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgprec.h"

// Packs and unpacks bit fields in streams of 32-bit words, and answers small questions about block
// formats and their colour and alpha parts. The reader refills a 64-bit rack before it peeks or
// skips, so a field may straddle two words. The writer gathers bits in one pending word and stores
// it once full, so the last, partly filled word needs a flush. The format helpers translate
// between format values and file codes, and the part helpers work out the colour or alpha a part
// stands for.
void IImgWordReaderInit(CImgWordReader* reader, const uint8_t* data, size_t bytes) {
    reader->m_next = data;
    reader->m_end = data + (bytes & ~size_t(3));
    reader->m_rack = 0;
    reader->m_rackBits = 0;
    reader->m_bitsRead = 0;
}

namespace {
void ReaderFill(CImgWordReader* reader) {
    // With 32 unread bits or fewer a whole word still fits below them, so more than 32 bits are
    // ready afterwards while input lasts.
    while (reader->m_rackBits <= 32 && reader->m_next < reader->m_end) {
        reader->m_rack |= uint64_t(IImgLoad32(reader->m_next)) << (32 - reader->m_rackBits);
        reader->m_rackBits += 32;
        reader->m_next += 4;
    }
}
}  // namespace

uint32_t IImgWordReaderPeek(CImgWordReader* reader, uint32_t bitCount) {
    // Zero is ruled out because the shift below would then be by 64, which is undefined.
    ASSERT(bitCount && bitCount < 32);
    ReaderFill(reader);
    return uint32_t(reader->m_rack >> (64 - bitCount));
}

void IImgWordReaderSkip(CImgWordReader* reader, uint32_t bitCount) {
    ReaderFill(reader);
    reader->m_rack <<= bitCount;
    reader->m_rackBits = reader->m_rackBits > bitCount ? reader->m_rackBits - bitCount : 0;
    // Counts bits past the end of the input as well, unlike `m_rackBits`, which stops at 0.
    reader->m_bitsRead += bitCount;
}

uint32_t IImgWordReaderRead(CImgWordReader* reader, uint32_t bitCount) {
    uint32_t value = IImgWordReaderPeek(reader, bitCount);
    IImgWordReaderSkip(reader, bitCount);
    return value;
}

void IImgWordWriterInit(CImgWordWriter* writer, uint8_t* data, uint8_t* end) {
    writer->m_next = data;
    writer->m_end = end;
    writer->m_free = 32;
    writer->m_pending = 0;
}

namespace {
void WriterStore(CImgWordWriter* writer) {
    if (writer->m_next + 4 <= writer->m_end) {
        IImgStore32(writer->m_next, writer->m_pending);
        writer->m_next += 4;
    }
    writer->m_free = 32;
    writer->m_pending = 0;
}
}  // namespace

void IImgWordWriterWrite(CImgWordWriter* writer, uint32_t bitCount, uint32_t value) {
    ASSERT(bitCount < 8 * sizeof(value));
    ASSERT(!(value & ~((1u << bitCount) - 1)));
    if (bitCount < writer->m_free) {
        writer->m_free -= bitCount;
        writer->m_pending |= value << writer->m_free;
        return;
    }
    // The value fills or straddles the word: its top bits go out now and its low `rest` bits open
    // the next word. With 4 bits free, writing 101101 stores 1011 and carries 01.
    uint32_t rest = bitCount - writer->m_free;
    writer->m_pending |= value >> rest;
    WriterStore(writer);
    if (rest) {
        writer->m_free = 32 - rest;
        writer->m_pending = value << writer->m_free;
    }
}

void IImgWordWriterFlush(CImgWordWriter* writer) {
    if (writer->m_free < 32)
        WriterStore(writer);
}

bool IImgAtexHasAlphaPart(uint32_t format) {
    return (ImgFmtClassify(format) & (IMG_FMT_ALPHA_FULL | IMG_FMT_RED_IN_ALPHA)) || format == GR_FORMAT_DXTL;
}

bool IImgAtexHasColorPart(uint32_t format) {
    return ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_RED_IN_ALPHA);
}

uint32_t IImgAtexFileCodeOfFormat(uint32_t format) {
    // Indexed by the distance from GR_FORMAT_DXT1, so the letters must keep the order of the
    // format values.
    static const char s_letters[] = "12345ALN";
    if (format < GR_FORMAT_DXT1 || format > GR_FORMAT_DXTN)
        return 0;
    return 0x00545844u | uint32_t(uint8_t(s_letters[format - GR_FORMAT_DXT1])) << 24;
}

uint32_t IImgAtexFormatOfCode(uint32_t code) {
    for (uint32_t format = GR_FORMAT_DXT1; format <= GR_FORMAT_DXTN; ++format)
        if (IImgAtexFileCodeOfFormat(format) == code)
            return format;
    return GR_FORMATS;
}

uint32_t IImgAtexColorPartValue(uint32_t endpoints, uint32_t indices) {
    // Every format's part is valued as DXT1 reads it: the fourth colour of a c0 <= c1 part counts
    // as transparent, so blocks showing it are never coded as a solid colour.
    uint32_t palette[4];
    ImgDxtColorPalette(endpoints & 0xFFFF, endpoints >> 16, DXT_ALPHA_1BIT, palette);
    // The lowest two bits belong to texel 0, so the result speaks for the whole part only when its
    // indices are all alike.
    return palette[indices & 3];
}

uint32_t IImgAtexAlphaValue(uint32_t a0, uint32_t a1, uint32_t k) {
    uint32_t values[8];
    ImgDxtAlphaPalette(a0, a1, values);
    return values[k & 7];
}

bool IImgAtexAlphaIndicesEqual(const uint8_t* block, uint32_t* k) {
    // Byte 4 begins at index bit 16, in the middle of an index, so each entry is the repeated
    // index shifted to match: index 1 sets bits 2, 5, 8 and so on, giving 0x24924924.
    static const uint32_t s_equal[8] = {0x00000000, 0x24924924, 0x49249249, 0x6DB6DB6D,
                                        0x92492492, 0xB6DB6DB6, 0xDB6DB6DB, 0xFFFFFFFF};
    uint32_t high = IImgLoad32(block + 4);
    // Equal 3-bit indices repeat every 3 bytes. Bytes 4 to 7 are checked against the table, which
    // leaves bytes 2 and 3 to compare with their twins.
    if (block[2] != block[5] || block[3] != block[6])
        return false;
    for (uint32_t i = 0; i < 8; ++i) {
        if (high == s_equal[i]) {
            *k = block[2] & 7;
            return true;
        }
    }
    return false;
}
