// The interim image library of imgfmt.h, imgmem.h, imgblt.h, imgbltrect.h, imgmip.h, imgadj.h,
// imgunpack.h, imgsample.h and imgdds.h: the least the graphics core's textures need until the
// image library's own modules replace it.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgadj.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgbltrect.h"
#include "engine/gr/img/imgdds.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgmip.h"
#include "engine/gr/img/imgsample.h"
#include "engine/gr/img/imgunpack.h"

namespace {

// Class flags by format, in GrFormat's order. DXT1's 0x071, for example, is compressed, colour,
// alpha and one-bit alpha.
const uint32_t s_flags[GR_FORMATS] = {0x0B2, 0x012, 0x0B2, 0x072, 0x012, 0x012, 0x012, 0x100, 0x1A4, 0x1A4, 0x1A4, 0x104,
                                      0x0A2, 0x078, 0x400, 0x071, 0x0B1, 0x0B1, 0x0B1, 0x0B1, 0x0A1, 0x011, 0x201};
// Bits per pixel in the same order. Block formats count per pixel as well, so a DXT1 block is 16 *
// 4 / 8 = 8 bytes.
const uint8_t s_bits[GR_FORMATS] = {32, 32, 16, 16, 24, 16, 16, 32, 16, 8, 8, 8, 8, 8, 16, 4, 8, 8, 8, 8, 4, 8, 8};

// The four characters "DDS " that start the file, read as a little-endian number.
const uint32_t DDS_MAGIC = 0x20534444;
// The magic's 4 bytes and the 124-byte header; the pixels of level 0 follow directly.
const uint32_t DDS_FILE_HEADER = 128;
const uint32_t DDSD_MIPMAPCOUNT = 0x20000;
const uint32_t DDPF_ALPHAPIXELS = 0x1;
const uint32_t DDPF_FOURCC = 0x4;
const uint32_t DDPF_RGB = 0x40;
const uint32_t DDSCAPS2_CUBEMAP = 0x200;
const uint32_t DDSCAPS2_VOLUME = 0x200000;
const uint32_t DDS_MAX_SIDE = 16384;

// Copies instead of casting, so p needs no alignment. The bytes are taken in the machine's order,
// which matches the file's fields on a little-endian machine.
uint32_t Load32(const uint8_t* p) {
    uint32_t value;
    MemCopy(&value, p, sizeof(value));
    return value;
}

// Rows of blocks (pixels for 1x1 formats) of a level, and their natural bytes.
struct LevelShape {
    uint32_t rows;
    // Bytes of one row without padding, and the pitch PitchOf falls back to.
    uint32_t rowBytes;
    uint32_t blocksAcross;
    uint32_t blockBytes;
};

// Describes a level in units the copy loops can share for plain and block formats. A 6x6 DXT1
// level has 2 blocks across, 2 rows, 8 bytes per block and 16 per row; for plain formats a block
// is one pixel.
LevelShape ShapeOf(uint32_t format, const Coord2u& dims, uint32_t level) {
    Coord2u block = ImgFmtGetBlockSize(format);
    Coord2u d = ImgCalcLevelDims(dims, level);
    LevelShape shape;
    shape.blocksAcross = (d.x + block.x - 1) / block.x;
    shape.rows = (d.y + block.y - 1) / block.y;
    shape.blockBytes = block.x * block.y * ImgFmtGetBitCount(format) / 8;
    shape.rowBytes = shape.blocksAcross * shape.blockBytes;
    return shape;
}

// A null table or a zero entry means that the rows are packed, so a caller may give pitches for
// just some levels.
uint32_t PitchOf(const uint32_t* pitches, uint32_t level, const LevelShape& shape) {
    return pitches && pitches[level] ? pitches[level] : shape.rowBytes;
}

// Relies on the null pointer that ImgAlloc puts after the last level.
uint32_t LevelsOf(const ImgLevels image) {
    uint32_t count = 0;
    while (image[count])
        ++count;
    return count;
}

// These two share one 32-bit layout, so they convert into each other by copying bytes.
bool IsArgbPair(uint32_t a, uint32_t b) {
    return (a == GR_FORMAT_ARGB8888 || a == GR_FORMAT_XRGB8888) && (b == GR_FORMAT_ARGB8888 || b == GR_FORMAT_XRGB8888);
}

// Copies one row of `count` blocks, forcing alpha opaque when ARGB 8888 comes from XRGB 8888.
void CopyRow(uint8_t* dest, uint32_t destFormat, const uint8_t* source, uint32_t sourceFormat, uint32_t bytes) {
    MemCopy(dest, source, bytes);
    // The fourth byte of an XRGB 8888 pixel carries no alpha, so it must not reach the destination
    // as transparency. Bytes 3, 7, 11 and so on are set; in the other direction the byte is copied
    // as it is.
    if (destFormat == GR_FORMAT_ARGB8888 && sourceFormat == GR_FORMAT_XRGB8888) {
        for (uint32_t at = 3; at < bytes; at += 4)
            dest[at] = 0xFF;
    }
}

// Replaces b with the transform that applies b first and then a. The matrices are 3x4 with an
// implied last row 0, 0, 0, 1, and the product is built in a local because b is read until the
// last element.
void ComposeRows(const ImgAdjMatrix& a, ImgAdjMatrix* b) {
    ImgAdjMatrix result;
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            // The offset column also takes a's own offset: a scale of 2 with offset 10, applied
            // after an offset of 5, gives 2 * 5 + 10 = 20.
            float value = c == 3 ? a.m[r][3] : 0.0f;
            for (uint32_t k = 0; k < 3; ++k)
                value += a.m[r][k] * b->m[k][c];
            result.m[r][c] = value;
        }
    }
    *b = result;
}

}  // namespace

// --- Formats ---

uint32_t ImgFmtClassify(uint32_t format) {
    ASSERT(format < GR_FORMATS);
    return s_flags[format];
}

uint32_t ImgFmtGetBitCount(uint32_t format) {
    ASSERT(format < GR_FORMATS);
    return s_bits[format];
}

Coord2u ImgFmtGetBlockSize(uint32_t format) {
    return (ImgFmtClassify(format) & IMG_FMT_COMPRESSED) ? Coord2u(4, 4) : Coord2u(1, 1);
}

// Halves the longer side, dropping fractions, until it is 1: 100 gives 100, 50, 25, 12, 6, 3, 1,
// which is 7 levels.
uint32_t ImgCalcLevelCount(const Coord2u& dims) {
    return 1 + MathHighBitPos(std::max(dims.x, dims.y));
}

// The shorter side reaches 1 first and stays there: level 3 of 16x4 is 2x1. Level must be below
// 32, as a larger shift is undefined.
Coord2u ImgCalcLevelDims(const Coord2u& dims, uint32_t level) {
    return Coord2u(std::max(1u, dims.x >> level), std::max(1u, dims.y >> level));
}

uint32_t ImgCalcLevelSize(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t level) {
    Coord2u d = ImgCalcLevelDims(dims, level);
    // Counts whole blocks, so a 2x2 DXT5 level still takes one block of 16 bytes.
    uint32_t blocks = ((d.x + blockSize.x - 1) / blockSize.x) * ((d.y + blockSize.y - 1) / blockSize.y);
    return blocks * blockSize.x * blockSize.y * bitCount / 8;
}

uint32_t ImgFmtCalcLevelSize(uint32_t format, const Coord2u& dims, uint32_t level) {
    return ImgCalcLevelSize(ImgFmtGetBitCount(format), ImgFmtGetBlockSize(format), dims, level);
}

// --- Memory ---

ImgLevels ImgAlloc(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t** palette) {
    // Zero asks for the full chain, and a larger count than the chain has is cut to it. A caller
    // that passed either must count the levels afterwards, as ImgFmtResizeLevels does.
    uint32_t full = ImgCalcLevelCount(dims);
    if (!levels || levels > full)
        levels = full;
    // One entry more than the levels, for the null that ends the table.
    size_t table = (size_t(levels) + 1) * sizeof(uint8_t*);
    size_t bytes = table;
    // Each level is padded to a multiple of 4 bytes so that the next one starts on such a
    // boundary: 3x3 in RGB 888 takes 27 bytes and reserves 28. The loop that sets the pointers
    // must use the same rounding.
    for (uint32_t level = 0; level < levels; ++level)
        bytes += (ImgFmtCalcLevelSize(format, dims, level) + 3) & ~3u;
    // Pointer table and pixels share one allocation, so a single MemFree of the image releases
    // both. ImgValidate checks this same layout.
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(bytes, 0, __FILE__, __LINE__));
    ImgLevels image = reinterpret_cast<ImgLevels>(block);
    uint8_t* at = block + table;
    for (uint32_t level = 0; level < levels; ++level) {
        image[level] = at;
        at += (ImgFmtCalcLevelSize(format, dims, level) + 3) & ~3u;
    }
    image[levels] = nullptr;
    // No palette is made here, so a caller that asks for one gets null.
    if (palette)
        *palette = nullptr;
    return image;
}

// Takes ownership of block: it is freed, and the caller must go on with the returned image. dims
// is the size of the new level 0, not of the old one.
ImgLevels ImgFmtResizeLevels(ImgLevels block, uint32_t format, const Coord2u& dims, uint32_t levels) {
    ImgLevels resized = ImgAlloc(format, dims, levels, nullptr);
    // Counted from the result, since ImgAlloc may have changed the number asked for.
    uint32_t newCount = LevelsOf(resized);
    uint32_t oldCount = LevelsOf(block);
    // The smallest levels line up: they keep their pixels.
    for (uint32_t k = 0; k < newCount && k < oldCount; ++k) {
        // k counts from the smallest level. Growing from 3 levels to 5 copies old levels 2, 1, 0
        // to new levels 4, 3, 2; new levels 1 and 0 get no pixels here and are the caller's to
        // fill.
        uint32_t level = newCount - 1 - k;
        // The size is that of the new level, so the old level paired with it must have the same
        // dims.
        MemCopy(resized[level], block[oldCount - 1 - k], ImgFmtCalcLevelSize(format, dims, level));
    }
    MemFree(block);
    return resized;
}

// Tests whether block has the layout of ImgAlloc for these arguments: table, then pixels, inside
// one allocation. Asking for a palette fails, since ImgAlloc makes none.
int ImgValidate(const void* block, uint32_t format, const Coord2u& dims, uint32_t levels, bool withPalette) {
    if (!block || withPalette || !levels || !dims.x || !dims.y)
        return 0;
    const uint8_t* start = static_cast<const uint8_t*>(block);
    const uint8_t* end = start + MemSize(block);
    // The table has to fit in the allocation before its entries are read below.
    const uint8_t* first = start + (size_t(levels) + 1) * sizeof(uint8_t*);
    if (first > end)
        return 0;
    const ImgLevels table = static_cast<ImgLevels>(const_cast<void*>(block));
    for (uint32_t level = 0; level < levels; ++level) {
        const uint8_t* bits = table[level];
        // A level may start neither inside the pointer table nor so late that its bytes run past
        // the allocation.
        if (!bits || bits < first || bits + ImgFmtCalcLevelSize(format, dims, level) > end)
            return 0;
    }
    // The null must come right after the given levels, so a chain that is longer than levels is
    // rejected too.
    return table[levels] == nullptr;
}

// --- Conversion ---

void ImgBlt(ImgLevels destBits, uint32_t*, uint32_t destFormat, const uint32_t* destPitches,
            const ImgLevels sourceBits, const uint32_t*, uint32_t sourceFormat, const uint32_t* sourcePitches,
            const Coord2u& dims, uint32_t levels, uint32_t, void*) {
    // Other format pairs leave the destination untouched, with no report to the caller.
    if (destFormat != sourceFormat && !IsArgbPair(destFormat, sourceFormat))
        return;
    for (uint32_t level = 0; level < levels; ++level) {
        // One shape serves both sides: the formats are either equal or the two 32-bit ones. Just
        // the pitches can differ.
        LevelShape shape = ShapeOf(destFormat, dims, level);
        uint32_t destPitch = PitchOf(destPitches, level, shape);
        uint32_t sourcePitch = PitchOf(sourcePitches, level, shape);
        // Rows are rows of blocks: a 16x16 DXT1 level is copied as 4 rows of 32 bytes.
        for (uint32_t row = 0; row < shape.rows; ++row) {
            CopyRow(destBits[level] + size_t(row) * destPitch, destFormat,
                    sourceBits[level] + size_t(row) * sourcePitch, sourceFormat, shape.rowBytes);
        }
    }
}

void ImgBltRect(ImgLevels destBits, uint32_t*, uint32_t destFormat, const Coord2u& destPos, const Coord2u& destDims,
                const uint32_t* destPitches, const ImgLevels sourceBits, const uint32_t*, uint32_t sourceFormat,
                const ImgRect& sourceRect, const Coord2u& sourceDims, const uint32_t* sourcePitches,
                uint32_t levels, uint32_t, uint32_t* passes) {
    // Set before the format test, so the caller reads a defined count even when nothing is copied.
    if (passes)
        *passes = 1;
    if (destFormat != sourceFormat && !IsArgbPair(destFormat, sourceFormat))
        return;
    Coord2u block = ImgFmtGetBlockSize(destFormat);
    for (uint32_t level = 0; level < levels; ++level) {
        // The rectangle is scaled to the level, then widened to whole blocks: the start rounds
        // down and the end rounds up. With 4x4 blocks, x from 5 to 9 covers blocks 1 and 2.
        uint32_t x0 = (sourceRect.x0 >> level) / block.x;
        uint32_t y0 = (sourceRect.y0 >> level) / block.y;
        uint32_t x1 = ((sourceRect.x1 >> level) + block.x - 1) / block.x;
        uint32_t y1 = ((sourceRect.y1 >> level) + block.y - 1) / block.y;
        // Once the rectangle has shrunk to nothing it stays empty at all smaller levels, so the
        // loop can end here.
        if (x1 <= x0 || y1 <= y0)
            break;
        LevelShape destShape = ShapeOf(destFormat, destDims, level);
        LevelShape sourceShape = ShapeOf(sourceFormat, sourceDims, level);
        uint32_t px = (destPos.x >> level) / block.x;
        uint32_t py = (destPos.y >> level) / block.y;
        // Clips to the destination. The inner min keeps the unsigned subtraction from wrapping
        // when the position lies past the edge: with 4 blocks across, position 3 leaves 1 and
        // position 6 leaves 0. The source is not clipped, so sourceRect must lie inside
        // sourceDims.
        uint32_t across = std::min(x1 - x0, destShape.blocksAcross - std::min(px, destShape.blocksAcross));
        uint32_t rows = std::min(y1 - y0, destShape.rows - std::min(py, destShape.rows));
        for (uint32_t row = 0; row < rows; ++row) {
            uint8_t* dest = destBits[level] + size_t(py + row) * PitchOf(destPitches, level, destShape) +
                            size_t(px) * destShape.blockBytes;
            const uint8_t* source = sourceBits[level] + size_t(y0 + row) * PitchOf(sourcePitches, level, sourceShape) +
                                    size_t(x0) * sourceShape.blockBytes;
            CopyRow(dest, destFormat, source, sourceFormat, across * destShape.blockBytes);
        }
    }
}

void ImgMipGenerate(ImgLevels levels, uint32_t format, const Coord2u& dims, const uint32_t*, uint32_t levelsProvided,
                    uint32_t levelsRequested) {
    // Goes from large to small because each level is made from the one just above it. Level 0 is
    // never generated, even when levelsProvided is 0.
    for (uint32_t level = std::max(levelsProvided, 1u); level < levelsRequested; ++level) {
        LevelShape above = ShapeOf(format, dims, level - 1);
        LevelShape shape = ShapeOf(format, dims, level);
        for (uint32_t row = 0; row < shape.rows; ++row) {
            uint32_t sourceRow = std::min(row * 2, above.rows - 1);
            for (uint32_t x = 0; x < shape.blocksAcross; ++x) {
                uint32_t sourceX = std::min(x * 2, above.blocksAcross - 1);
                // Copies the top left of each two by two group without averaging. In block formats
                // the unit is a whole encoded block, so no decoding takes place. Both levels are
                // addressed with packed rows.
                MemCopy(levels[level] + size_t(row) * shape.rowBytes + size_t(x) * shape.blockBytes,
                        levels[level - 1] + size_t(sourceRow) * above.rowBytes + size_t(sourceX) * above.blockBytes,
                        shape.blockBytes);
            }
        }
    }
}

// --- Colour ---

void ImgAdjMatrixIdentity(ImgAdjMatrix* matrix) {
    *matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

void ImgAdjMatrixBrightness(float brightness, float contrast, ImgAdjMatrix* matrix) {
    // The offset makes contrast pivot on 128: a contrast of 0.5 adds 64, so 128 stays 128 and 0
    // rises to 64. A brightness of 0.25 adds another 64.
    float offset = 256 * brightness + 128 * (1 - contrast);
    ImgAdjMatrix step = {{{contrast, 0, 0, offset}, {0, contrast, 0, offset}, {0, 0, contrast, offset}}};
    // The step is applied after whatever matrix already holds, so matrix must be initialised
    // first, for instance by ImgAdjMatrixIdentity.
    ComposeRows(step, matrix);
}

void ImgAdjMatrixHsv(float, float, float, ImgAdjMatrix*) {
}

void ImgAdjust(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, const ImgAdjMatrix* matrix) {
    if (format != GR_FORMAT_ARGB8888 && format != GR_FORMAT_XRGB8888)
        return;
    for (uint32_t level = 0; level < levelCount; ++level) {
        Coord2u d = ImgCalcLevelDims(dims, level);
        uint8_t* pixel = levels[level];
        for (uint32_t i = 0; i < d.x * d.y; ++i, pixel += 4) {
            // All three inputs are saved before the first write, because each output depends on
            // all of them and the pixel is changed in place. The fourth byte is not touched.
            float in[3] = {float(pixel[0]), float(pixel[1]), float(pixel[2])};
            for (uint32_t r = 0; r < 3; ++r) {
                float value = matrix->m[r][0] * in[0] + matrix->m[r][1] * in[1] + matrix->m[r][2] * in[2] +
                              matrix->m[r][3];
                // Adding 0.5 rounds to nearest. The clamp must come before the cast, as converting
                // a float outside the byte's range is undefined.
                pixel[r] = uint8_t(std::min(255.0f, std::max(0.0f, value + 0.5f)));
            }
        }
    }
}

// Stretches one half of the alpha range to the full range, in place. Alpha 64 becomes 128 for the
// lower half and 0 for the upper; 200 becomes 255 and 144. The original alpha is lost, so a caller
// that wants both halves needs two copies of the image. Any key but IMG_UNPACK_LOWER selects the
// upper half.
void ImgUnpack(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, uint32_t key) {
    if (format != GR_FORMAT_ARGB8888)
        return;
    for (uint32_t level = 0; level < levelCount; ++level) {
        Coord2u d = ImgCalcLevelDims(dims, level);
        uint8_t* alpha = levels[level] + 3;
        for (uint32_t i = 0; i < d.x * d.y; ++i, alpha += 4) {
            // Signed, so that a - 128 can go below zero and be clamped.
            int32_t a = *alpha;
            *alpha = uint8_t(key == IMG_UNPACK_LOWER ? std::min(255, 2 * a) : std::max(0, 2 * (a - 128)));
        }
    }
}

// Returns the alpha, 0 to 255, of the nearest texel, decoding that one value from its block
// without filtering.
uint32_t ImgSampleDxt5(const uint8_t* bits, uint32_t format, const Coord2u& dims, const ImgUv& uv) {
    ASSERT(format == GR_FORMAT_DXT5);
    ASSERT(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);
    // A coordinate of exactly 1 would give dims.x, one past the last texel, so it is pulled back.
    uint32_t x = std::min(uint32_t(uv.x * float(dims.x)), dims.x - 1);
    uint32_t y = std::min(uint32_t(uv.y * float(dims.y)), dims.y - 1);
    uint32_t blocksAcross = (dims.x + 3) / 4;
    const uint8_t* block = bits + size_t((y / 4) * blocksAcross + x / 4) * 16;
    uint32_t a0 = block[0];
    uint32_t a1 = block[1];
    // Bytes 2 to 7 hold sixteen 3-bit indices, lowest bits first. The texel in row 2, column 1 is
    // number 9, so its index starts at bit 27.
    uint64_t indices = 0;
    for (uint32_t i = 0; i < 6; ++i)
        indices |= uint64_t(block[2 + i]) << (8 * i);
    uint32_t index = uint32_t(indices >> (3 * ((y % 4) * 4 + x % 4))) & 7;
    if (index < 2)
        return index ? a1 : a0;
    // The order of the endpoints selects the ramp. With a0 above a1 there are six steps between
    // them: index 2 is (6 * a0 + a1) / 7 and index 7 is (a0 + 6 * a1) / 7.
    if (a0 > a1)
        return ((8 - index) * a0 + (index - 1) * a1) / 7;
    // In the other order there are four steps between them, and the last two indices mean fully
    // transparent and fully opaque.
    if (index >= 6)
        return index == 6 ? 0 : 255;
    return ((6 - index) * a0 + (index - 1) * a1) / 5;
}

// --- DDS files ---

bool ImgDdsRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels, uint32_t* kind) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    // The length is tested first, so the header fields read here and below lie inside the data.
    // The field at 76 is the size of the pixel format structure, which is 32.
    if (bytes < DDS_FILE_HEADER || Load32(file) != DDS_MAGIC || Load32(file + 76) != 32)
        return false;
    // Cube maps and volumes store more than one plain mip chain, so they are refused.
    if (Load32(file + 112) & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME))
        return false;
    *kind = IMG_DDS_PLAIN;
    uint32_t pixelFlags = Load32(file + 80);
    uint32_t fourCc = Load32(file + 84);
    if (pixelFlags & DDPF_FOURCC) {
        // The codes are the characters "DXT1", "DXT3" and "DXT5" read as little-endian numbers.
        if (fourCc == 0x31545844)
            *format = GR_FORMAT_DXT1;
        else if (fourCc == 0x33545844)
            *format = GR_FORMAT_DXT3;
        else if (fourCc == 0x35545844)
            *format = GR_FORMAT_DXT5;
        else
            return false;
    } else if ((pixelFlags & DDPF_RGB) && Load32(file + 88) == 32 && Load32(file + 92) == 0xFF0000 &&
               Load32(file + 96) == 0xFF00 && Load32(file + 100) == 0xFF) {
        // Alpha needs both the flag and the expected mask; with one of them missing the fourth
        // byte is ignored and the image reads as XRGB 8888.
        bool alpha = (pixelFlags & DDPF_ALPHAPIXELS) && Load32(file + 104) == 0xFF000000u;
        *format = alpha ? GR_FORMAT_ARGB8888 : GR_FORMAT_XRGB8888;
    } else {
        return false;
    }
    *dims = Coord2u(Load32(file + 16), Load32(file + 12));
    // Some outputs are already written when this fails, so a caller may use them after a true
    // result alone.
    if (!dims->x || !dims->y || dims->x > DDS_MAX_SIDE || dims->y > DDS_MAX_SIDE)
        return false;
    // The count field is read when its flag is set, and a stored zero means one level. The next
    // line caps it at the full chain, which bounds the loop below.
    uint32_t count = (Load32(file + 8) & DDSD_MIPMAPCOUNT) ? std::max(1u, Load32(file + 28)) : 1;
    count = std::min(count, ImgCalcLevelCount(*dims));
    // A cut-off mip chain is read with the levels it holds.
    for (;;) {
        // Drops the smallest level until the rest fits. A 256x256 DXT1 file with 9 levels but just
        // 40960 pixel bytes keeps two: 32768 + 8192. If not even level 0 fits, the read fails.
        uint64_t needed = 0;
        for (uint32_t level = 0; level < count; ++level)
            needed += ImgFmtCalcLevelSize(*format, *dims, level);
        if (needed <= bytes - DDS_FILE_HEADER)
            break;
        if (!--count)
            return false;
    }
    *levels = count;
    return true;
}

// Takes format, dims and levels as a successful ImgDdsRead returned them for the same data; the
// length is not checked again here. The image needs at least that many levels.
void ImgDdsDecode(const void* data, size_t, uint32_t format, const Coord2u& dims, uint32_t levels, ImgLevels image,
                  uint32_t* palette) {
    ASSERT(!palette);
    const uint8_t* at = static_cast<const uint8_t*>(data) + DDS_FILE_HEADER;
    // The file stores its levels largest first and without gaps, so the source moves on by the
    // exact size, not by the padded size ImgAlloc uses.
    for (uint32_t level = 0; level < levels; ++level) {
        uint32_t size = ImgFmtCalcLevelSize(format, dims, level);
        MemCopy(image[level], at, size);
        at += size;
    }
}
