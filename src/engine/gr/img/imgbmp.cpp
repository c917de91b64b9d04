// Implements the BMP reader and writers of imgbmp.h.
#include "engine/gr/img/imgbmp.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgint.h"

namespace {

const uint32_t BI_RGB = 0;
const uint32_t BI_RLE8 = 1;
const uint32_t BI_BITFIELDS = 3;
const uint32_t BMP_FILE_HEADER = 14;
const uint32_t BMP_INFO_HEADER = 40;
const uint32_t BMP_MASK_BYTES = 12;
const uint32_t RGB_ALIGNMENT = 4;

struct BmpHeader {
    uint32_t offBits, size, bitCount, compression, sizeImage, clrUsed;
    int32_t width, height;
    uint32_t masks[4];  // blue, green, red, alpha
};

// Reads the fields without judging them; ImgBmpRead does that, and ImgBmpDecode parses the same
// header again. A header shorter than 40 bytes has no compression, image size or colour count, so
// it is taken as uncompressed with both numbers 0.
void ParseHeader(const uint8_t* file, size_t bytes, BmpHeader* h) {
    h->offBits = IImgLoad32(file + 10);
    h->size = IImgLoad32(file + 14);
    h->width = int32_t(IImgLoad32(file + 18));
    h->height = int32_t(IImgLoad32(file + 22));
    h->bitCount = IImgLoad16(file + 28);
    bool info = h->size >= BMP_INFO_HEADER;
    h->compression = info ? IImgLoad32(file + 30) : BI_RGB;
    h->sizeImage = info ? IImgLoad32(file + 34) : 0;
    h->clrUsed = info ? IImgLoad32(file + 46) : 0;
    h->masks[0] = h->masks[1] = h->masks[2] = h->masks[3] = 0;
    // The three masks end at offset 14 + 40 + 12 = 66, so more than 65 bytes are needed. The file
    // stores red first, the array blue first.
    if (h->compression == BI_BITFIELDS && info && bytes > 65) {
        h->masks[2] = IImgLoad32(file + 54);
        h->masks[1] = IImgLoad32(file + 58);
        h->masks[0] = IImgLoad32(file + 62);
        if (h->size >= 56 && bytes >= 70)
            h->masks[3] = IImgLoad32(file + 66);
    }
}

// Where the palette (or the pixels) may start: after the header and, for a 40-byte header with
// masks, after the masks.
uint64_t HeaderEnd(const BmpHeader& h) {
    // Added in 64 bits, as `size` comes from the file and the sum could wrap. With masks, a
    // 40-byte header ends at 66 and a 56-byte one at 70, since its masks lie inside it.
    return BMP_FILE_HEADER + uint64_t(h.size) + (h.size == BMP_INFO_HEADER && h.compression == BI_BITFIELDS ? BMP_MASK_BYTES : 0);
}

// Rows are padded to 4 bytes: three 24-bit pixels take 9 bytes and fill 12.
uint64_t RowBytes(uint32_t bitCount, uint32_t width) {
    return (uint64_t(bitCount) * width / 8 + RGB_ALIGNMENT - 1) & ~uint64_t(RGB_ALIGNMENT - 1);
}

}  // namespace

// Checks the headers and reports what they describe, without decoding pixels. `*format` and
// `*dims` may already be written when it returns false, so they count only on true.
bool ImgBmpRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    // Thirty bytes reach the end of the bit count, which is read whatever the header size. The
    // length stored in the file must equal `bytes` exactly, so trailing data is refused.
    if (bytes < 30 || file[0] != 'B' || file[1] != 'M' || IImgLoad32(file + 2) != bytes || IImgLoad32(file + 6))
        return false;
    BmpHeader h;
    ParseHeader(file, bytes, &h);
    if (h.size < 16 || h.size > bytes || h.offBits < uint64_t(h.size) + BMP_FILE_HEADER || IImgLoad16(file + 26) != 1)
        return false;
    if (h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 && h.bitCount != 32)
        return false;
    if (h.size >= BMP_INFO_HEADER && h.compression != BI_RGB && h.compression != BI_BITFIELDS &&
        !(h.compression == BI_RLE8 && h.bitCount == 8))
        return false;
    bool noMasks = !(h.masks[0] | h.masks[1] | h.masks[2] | h.masks[3]);
    // An 8-bit file with bit fields is still palettized if it gives no masks but counts colours.
    // Without bit fields, 24 and 32 bits both become RGB888, and ImgBmpDecode leaves out the
    // fourth byte.
    if (h.bitCount == 8 && (h.compression != BI_BITFIELDS || (noMasks && h.clrUsed)))
        *format = GR_FORMAT_P8;
    else if (h.compression != BI_BITFIELDS)
        *format = h.bitCount == 16 ? GR_FORMAT_RGB555 : GR_FORMAT_RGB888;
    else {
        ImgChannelMasks masks = {{h.masks[0], h.masks[1], h.masks[2], h.masks[3]}};
        *format = ImgFmtFromMasks(masks, false);
        // The format may be narrower than the file's pixel, since ImgBmpDecode steps over the
        // spare bytes, but a wider one would take bytes from the next pixel.
        if (*format == GR_FORMATS || ImgFmtGetBitCount(*format) > h.bitCount)
            return false;
    }
    // The counted colours must fit between the headers and the pixels: 256 of them after a 40-byte
    // header need `offBits` to be at least 54 + 1024 = 1078.
    if (*format == GR_FORMAT_P8 &&
        (h.size < BMP_INFO_HEADER || HeaderEnd(h) + uint64_t(h.clrUsed) * 4 > h.offBits))
        return false;
    if (uint64_t(h.offBits) + h.sizeImage > bytes)
        return false;
    // Top-down files (negative height) are not read: the decoder fills rows bottom-up only.
    if (h.width <= 0 || h.height <= 0) {
        LogMsg(2, "ImgBmpRead: bitmap of %dx%d refused", h.width, h.height);
        return false;
    }
    // The length of run-length data does not follow from the dimensions, so only uncompressed rows
    // can be checked this way; ImgBmpDecodeRle8 watches the end of the file itself.
    if (h.compression != BI_RLE8) {
        uint64_t pixels = uint64_t(uint32_t(h.height)) * RowBytes(h.bitCount, uint32_t(h.width));
        if (h.sizeImage && h.sizeImage < pixels)
            return false;
        // A file that says nothing of its size must still hold every row.
        if (h.offBits + pixels > bytes) {
            LogMsg(2, "ImgBmpRead: pixel data of %llu bytes runs past the file", (unsigned long long)pixels);
            return false;
        }
    }
    *dims = Coord2u(uint32_t(h.width), uint32_t(h.height));
    if (!ImgCheckFileDims("ImgBmpRead", *format, *dims))
        return false;
    *levels = 1;
    return true;
}

void ImgBmpDecodeRle8(uint8_t* dest, const uint8_t* sourceStart, const uint8_t* sourceEnd, const Coord2u& dims) {
    const uint8_t* source = sourceStart;
    // Past the end of the source this yields 0, and the pair 0, 0 means end of line. A file cut
    // off between pairs thus has its remaining rows filled with 255, and the loop still ends.
    auto next = [&]() -> uint32_t { return source < sourceEnd ? *source++ : 0; };
    // Rows are counted from the bottom of the picture, the file's first row.
    uint32_t row = 0, column = 0;
    auto pixelAt = [&](uint32_t r, uint32_t c) -> uint8_t& { return dest[size_t(dims.y - 1 - r) * dims.x + c]; };
    // Writes `value` from the current position up to, but not including, (toRow, toColumn),
    // wrapping at the right edge. With width 4, going from row 0, column 3 to row 1, column 2
    // writes three pixels.
    auto fillTo = [&](uint32_t toRow, uint32_t toColumn, uint8_t value) {
        while (row < dims.y && (row < toRow || (row == toRow && column < toColumn))) {
            if (column < dims.x)
                pixelAt(row, column) = value;
            if (++column >= dims.x && row < toRow) {
                ++row;
                column = 0;
            }
        }
    };
    while (row < dims.y) {
        uint32_t count = next(), value = next();
        if (count) {
            // A run does not wrap: what passes the right edge is counted in `column` but not
            // stored.
            for (uint32_t i = 0; i < count; ++i, ++column)
                if (column < dims.x)
                    pixelAt(row, column) = uint8_t(value);
            continue;
        }
        if (value == 0) {  // end of line
            fillTo(row, dims.x, 255);
            ++row;
            column = 0;
        } else if (value == 1) {  // end of bitmap
            fillTo(dims.y, 0, 255);
        } else if (value == 2) {  // delta
            uint32_t dx = next(), dy = next();
            // The column stops at the right edge. Pixels skipped by a delta become 0, unlike the
            // 255 used after an end of line or bitmap.
            uint32_t toColumn = column + dx < dims.x ? column + dx : dims.x;
            fillTo(row + dy, toColumn, 0);
            if (row < dims.y)
                column = toColumn;
        } else if (column < dims.x) {  // literal run, padded to 16 bits
            for (uint32_t i = 0; i < value; ++i, ++column) {
                uint32_t v = next();
                if (column < dims.x)
                    pixelAt(row, column) = uint8_t(v);
            }
            if (value & 1)
                next();
        }
    }
}

// Expects a file that ImgBmpRead has accepted, with the `format` and `dims` it gave; the offsets
// are not checked again here.
void ImgBmpDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette) {
    ASSERT(levels == 1);
    const uint8_t* file = static_cast<const uint8_t*>(data);
    BmpHeader h;
    ParseHeader(file, bytes, &h);
    if (palette) {
        uint64_t start = HeaderEnd(h);
        // The count comes from the room before the pixels, not from `clrUsed`: headers ending at
        // 54 and pixels at 1078 give 256. Entries beyond the count become opaque black.
        uint64_t entries = h.offBits > start ? (h.offBits - start) / 4 : 0;
        entries = entries < IMG_PALETTE_ENTRIES ? entries : IMG_PALETTE_ENTRIES;
        for (uint32_t i = 0; i < IMG_PALETTE_ENTRIES; ++i) {
            const uint8_t* e = file + start + 4 * i;
            palette[i] = i < entries ? 0xFF000000u | e[2] << 16 | e[1] << 8 | e[0] : 0xFF000000u;
        }
    }
    if (h.size >= BMP_INFO_HEADER && h.compression == BI_RLE8) {
        ASSERT_MSG(ImgFmtGetBitCount(format) == 8, "destBpp == 1");
        ImgBmpDecodeRle8(image[0], file + h.offBits, file + bytes, dims);
        return;
    }
    uint32_t sourceBpp = h.bitCount / 8, destBpp = ImgFmtGetBitCount(format) / 8;
    size_t sourceRow = size_t(RowBytes(h.bitCount, dims.x));
    const uint8_t* source = file + h.offBits;
    for (uint32_t y = 0; y < dims.y; ++y, source += sourceRow) {
        // The file's first row is the bottom of the picture, so it goes to the last row of the
        // image, whose rows have no padding.
        uint8_t* dest = image[0] + size_t(dims.y - 1 - y) * dims.x * destBpp;
        if (sourceBpp == destBpp) {
            MemCopy(dest, source, size_t(dims.x) * destBpp);
            continue;
        }
        for (uint32_t x = 0; x < dims.x; ++x)
            MemCopy(dest + x * destBpp, source + x * sourceBpp, destBpp);
    }
}

// `first` is the bottom row, and the rows above it lie before it in memory. Output that does not
// fit is dropped, so a result equal to the room given may be cut short.
size_t ImgBmpEncodeRle8(uint8_t* outStart, uint8_t* outEnd, const uint8_t* first, const Coord2u& dims) {
    uint8_t* out = outStart;
    auto put = [&](uint32_t value) {
        if (out < outEnd)
            *out++ = uint8_t(value);
    };
    for (uint32_t y = 0; y < dims.y; ++y) {
        const uint8_t* row = first - size_t(y) * dims.x;
        uint32_t literalStart = 0, literals = 0;
        auto flush = [&]() {
            // After a 0, the values 0, 1 and 2 mean end of line, end of bitmap and delta, so one
            // or two literals are written as runs of length 1 instead.
            if (literals >= 3) {
                put(0);
                put(literals);
                for (uint32_t i = 0; i < literals; ++i)
                    put(row[literalStart + i]);
                if (literals & 1)
                    put(0);
            } else {
                for (uint32_t i = 0; i < literals; ++i) {
                    put(1);
                    put(row[literalStart + i]);
                }
            }
            literals = 0;
        };
        for (uint32_t x = 0; x < dims.x;) {
            uint32_t run = 1;
            while (x + run < dims.x && run < 255 && row[x + run] == row[x])
                ++run;
            bool last = x + 1 == dims.x;
            // Runs shorter than 4 join the literals. The row 5 5 5 5 7 8 becomes 4 5, then 1 7 1
            // 8.
            if (run < 4 || last) {
                if (!literals)
                    literalStart = x;
                ++literals;
                ++x;
                // 254 fits the count byte and is even, so a full stretch needs no padding.
                if (literals == 254 || last)
                    flush();
                continue;
            }
            flush();
            put(run);
            put(row[x]);
            x += run;
        }
        flush();
        put(0);
        put(y + 1 == dims.y ? 1 : 0);
    }
    return size_t(out - outStart);
}

// Appends to `out` after what it already holds, and returns false before touching it for a format
// or level count it cannot write. Room is made for the uncompressed form and trimmed at the end.
bool ImgBmpWriteFile(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                     uint32_t levels, bool runLength, TArray<uint8_t>* out) {
    if (levels != 1)
        return false;
    if (format != GR_FORMAT_RGB888 && format != GR_FORMAT_RGB555 && format != GR_FORMAT_XRGB8888 &&
        format != GR_FORMAT_RGB565 && format != GR_FORMAT_P8)
        return false;
    uint32_t bits = ImgFmtGetBitCount(format);
    bool masks = format == GR_FORMAT_XRGB8888 || format == GR_FORMAT_RGB565;
    bool paletted = format == GR_FORMAT_P8;
    runLength = runLength && paletted;
    uint32_t headerBytes = BMP_FILE_HEADER + BMP_INFO_HEADER + (masks ? BMP_MASK_BYTES : 0) + (paletted ? IMG_PALETTE_BYTES : 0);
    // Uncompressed pixels start on a multiple of 4: 14 + 40 = 54 becomes 56, and 66 with masks
    // becomes 68.
    uint32_t dataOffset = (headerBytes + 3) & ~3u;
    size_t rowBytes = size_t(RowBytes(bits, dims.x)), pixelRow = size_t(bits) * dims.x / 8;
    size_t uncompressed = dataOffset + rowBytes * dims.y;
    uint32_t start = out->Count();
    out->SetCount(uint32_t(start + uncompressed));
    uint8_t* file = out->Ptr() + start;
    // Row padding and the header fields not stored below rely on these zeros.
    MemZero(file, uncompressed);
    file[0] = 'B';
    file[1] = 'M';
    IImgStore32(file + 14, BMP_INFO_HEADER);
    IImgStore32(file + 18, dims.x);
    IImgStore32(file + 22, dims.y);
    IImgStore16(file + 26, 1);
    IImgStore16(file + 28, bits);
    IImgStore32(file + 46, paletted ? IMG_PALETTE_ENTRIES : 0);
    IImgStore32(file + 50, paletted ? IMG_PALETTE_ENTRIES : 0);
    uint8_t* cursor = file + BMP_FILE_HEADER + BMP_INFO_HEADER;
    if (masks) {
        ImgChannelMasks m;
        ImgFmtGetMasks(format, &m);
        IImgStore32(cursor, m.mask[2]);
        IImgStore32(cursor + 4, m.mask[1]);
        IImgStore32(cursor + 8, m.mask[0]);
        cursor += BMP_MASK_BYTES;
    }
    for (uint32_t i = 0; paletted && i < IMG_PALETTE_ENTRIES; ++i, cursor += 4)
        IImgStore32(cursor, palette[i] & 0xFFFFFF);
    const uint8_t* bottom = image[0] + (dims.y - 1) * pixelRow;
    size_t size = uncompressed;
    uint32_t offset = dataOffset, compression = masks ? BI_BITFIELDS : BI_RGB;
    if (runLength) {
        ASSERT_MSG(size_t(cursor - file) == headerBytes, "offset == imageOffsetCompressed");
        size_t encoded = ImgBmpEncodeRle8(cursor, file + uncompressed, bottom, dims);
        // The encoder gets exactly the room the uncompressed form would fill, so cut-off output
        // makes both sides equal and fails this test.
        if (headerBytes + encoded < uncompressed) {
            size = headerBytes + encoded;
            offset = headerBytes;
            compression = BI_RLE8;
        } else {
            // Clears the abandoned encoding, which would otherwise remain in the row padding.
            MemZero(cursor, uncompressed - headerBytes);
        }
    }
    if (compression != BI_RLE8)
        for (uint32_t y = 0; y < dims.y; ++y)
            MemCopy(file + dataOffset + y * rowBytes, bottom - y * pixelRow, pixelRow);
    IImgStore32(file + 2, uint32_t(size));
    IImgStore32(file + 10, offset);
    IImgStore32(file + 30, compression);
    IImgStore32(file + 34, uint32_t(size - offset));
    out->SetCount(uint32_t(start + size));
    return true;
}

bool ImgBmpWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out) {
    return ImgBmpWriteFile(image, palette, format, dims, levels, false, out);
}

// For a format other than GR_FORMAT_P8 this gives the same bytes as ImgBmpWrite, because run
// length applies to palettized images alone.
bool ImgBmpWriteRle(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                    uint32_t levels, TArray<uint8_t>* out) {
    return ImgBmpWriteFile(image, palette, format, dims, levels, true, out);
}
