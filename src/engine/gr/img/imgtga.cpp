// Implements the TGA reader and writer of imgtga.h.
#include "engine/gr/img/imgtga.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgpal.h"
#include "engine/gr/img/imgprec.h"

namespace {

const uint32_t TGA_HEADER = 18;
const uint32_t TGA_FOOTER = 26;
const char TGA_SIGNATURE[] = "TRUEVISION-XFILE.";  // followed by a zero byte
const uint32_t TGA_RLE = 8;
const uint32_t TGA_TOP_DOWN = 0x20;
const uint32_t TGA_RIGHT_TO_LEFT = 0x10;

// Rounds bits up to whole bytes, so a 15-bit pixel or map entry takes 2.
uint32_t Ceil8(uint32_t bits) { return (bits + 7) / 8; }

// The signature is the file's last 18 bytes, compared without regard to case and closed by a zero
// byte. A file of 26 bytes or fewer cannot hold a footer besides other data.
bool HasFooter(const uint8_t* file, size_t bytes) {
    if (bytes <= TGA_FOOTER)
        return false;
    const uint8_t* signature = file + bytes - 18;
    for (uint32_t i = 0; i < 17; ++i) {
        uint8_t c = signature[i];
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 'a' + 'A');
        if (c != uint8_t(TGA_SIGNATURE[i]))
            return false;
    }
    return signature[17] == 0;
}

// The header fields and the sizes derived from them. `ParseHeader` fills it, and both recognition
// and decoding start from it, so they agree on where the pixels begin.
struct TgaLayout {
    uint32_t type;
    uint32_t depth;
    uint32_t attributes;
    uint32_t mapFirst, mapLength, mapDepth;
    uint64_t pixelStart;  // after header, ID and colour map
    uint64_t minimum;     // the least size of a file of this header
};

bool ParseHeader(const uint8_t* file, size_t bytes, TgaLayout* t) {
    if (bytes < TGA_HEADER)
        return false;
    bool mapped = file[1] & 1;
    // The mask drops the run-length bit, so type 10 is checked as type 2; that bit is read again
    // from the file where it matters.
    t->type = file[2] & 7;
    t->depth = file[16];
    t->attributes = file[17] & 0x0F;
    if (t->type == 1) {
        if (!mapped || t->depth != 8)
            return false;
    } else if (t->type == 2) {
        if (t->depth != 8 && t->depth != 15 && t->depth != 16 && t->depth != 24 && t->depth != 32)
            return false;
    } else if (t->type != 3 || t->depth != 8) {
        return false;
    }
    if (t->attributes > t->depth || t->attributes > 8)
        return false;
    if ((t->depth == 15 || t->depth == 16 || t->depth == 24) && t->attributes > 1)
        return false;
    t->mapFirst = IImgLoad16(file + 3);
    t->mapLength = IImgLoad16(file + 5);
    t->mapDepth = file[7];
    uint64_t mapBytes = 0;
    if (mapped) {
        // The whole range of map entries must fit the palette: first 250 with length 6 passes,
        // length 7 does not.
        if (!t->mapLength || t->mapFirst + t->mapLength > IMG_PALETTE_ENTRIES)
            return false;
        if (t->mapDepth != 15 && t->mapDepth != 16 && t->mapDepth != 24 && t->mapDepth != 32)
            return false;
        mapBytes = uint64_t(t->mapLength) * Ceil8(t->mapDepth);
    }
    t->pixelStart = TGA_HEADER + uint64_t(file[0]) + mapBytes;
    t->minimum = t->pixelStart;
    // Raw pixels have a size known from the header. Encoded ones do not, so for them the minimum
    // ends at the pixel start and the decoder copes with data that runs out.
    if (!(file[2] & TGA_RLE))
        t->minimum += uint64_t(IImgLoad16(file + 12)) * IImgLoad16(file + 14) * Ceil8(t->depth);
    return true;
}

// The end of the pixel data: the file's end, or the first of the footer and the areas it names.
size_t PixelEnd(const uint8_t* file, size_t bytes) {
    if (!HasFooter(file, bytes))
        return bytes;
    size_t end = bytes - TGA_FOOTER;
    uint32_t extension = IImgLoad32(file + end), developer = IImgLoad32(file + end + 4);
    // An offset of 0 means the area is absent. With the footer at 1000, an extension at 900 and a
    // developer area at 950, the pixels end at 900.
    if (extension && extension <= end)
        end = extension;
    if (developer && developer < end)
        end = developer;
    return end;
}

}  // namespace

bool ImgTgaRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    TgaLayout t;
    // Decoding parses the header again without looking at the result, so a file must have been
    // accepted here first.
    if (!ParseHeader(file, bytes, &t) || bytes < t.minimum)
        return false;
    if (HasFooter(file, bytes)) {
        uint32_t extension = IImgLoad32(file + bytes - TGA_FOOTER), developer = IImgLoad32(file + bytes - TGA_FOOTER + 4);
        if (bytes < t.minimum + TGA_FOOTER || extension > bytes || developer > bytes)
            return false;
        // Areas named by the footer may not begin before the minimum. For raw files this keeps all
        // pixels ahead of `PixelEnd`, which the decoder's assertion depends on.
        if ((extension && extension < t.minimum) || (developer && developer < t.minimum))
            return false;
    }
    // Colour-mapped files are also 8 bits deep, so the type is tested before the depth.
    if (t.type == 1)
        *format = GR_FORMAT_P8;
    else if (t.depth == 8)
        *format = t.attributes == 8 ? GR_FORMAT_A8 : GR_FORMAT_L8;
    else if (t.depth == 15)
        *format = GR_FORMAT_RGB555;
    else if (t.depth == 16)
        *format = t.attributes ? GR_FORMAT_ARGB1555 : GR_FORMAT_RGB555;
    else if (t.depth == 24)
        *format = GR_FORMAT_RGB888;
    else
        *format = GR_FORMAT_ARGB8888;
    *dims = Coord2u(IImgLoad16(file + 12), IImgLoad16(file + 14));
    if (!ImgCheckFileDims("ImgTgaRead", *format, *dims))
        return false;
    *levels = 1;
    return true;
}

void ImgTgaReadPalette(uint32_t* palette, const uint8_t* map, uint32_t first, uint32_t count, uint32_t depth) {
    // Opaque black goes in first, so entries outside the file's range are defined too.
    for (uint32_t i = 0; i < IMG_PALETTE_ENTRIES; ++i)
        palette[i] = 0xFF000000;
    for (uint32_t i = 0; i < count && first + i < IMG_PALETTE_ENTRIES; ++i) {
        uint32_t entry;
        switch (depth) {
            case 15:
            case 16: {
                uint32_t v = IImgLoad16(map + 2 * i);
                // A 15-bit entry has no alpha and is opaque; a 16-bit one takes its alpha from the
                // top bit, all or nothing.
                uint32_t alpha = depth == 15 || (v & 0x8000) ? 0xFF000000 : 0;
                entry = alpha | ImgPrec5To8((v >> 10) & 0x1F) << 16 | ImgPrec5To8((v >> 5) & 0x1F) << 8 |
                        ImgPrec5To8(v & 0x1F);
                break;
            }
            case 24: entry = 0xFF000000 | map[3 * i + 2] << 16 | map[3 * i + 1] << 8 | map[3 * i]; break;
            case 32: entry = IImgLoad32(map + 4 * i); break;
            default: ASSERT_NO_SWITCH_CASE(depth);
        }
        palette[first + i] = entry;
    }
}

void ImgTgaDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette) {
    ASSERT(levels == 1);
    const uint8_t* file = static_cast<const uint8_t*>(data);
    TgaLayout t;
    ParseHeader(file, bytes, &t);
    if (palette)
        ImgTgaReadPalette(palette, file + TGA_HEADER + file[0], t.mapFirst, t.mapLength, t.mapDepth);
    size_t offset = size_t(t.pixelStart);
    size_t termOffset = PixelEnd(file, bytes);
    uint32_t pixelBytes = ImgFmtGetBitCount(format) / 8;
    size_t bytesPerScanLine = size_t(dims.x) * pixelBytes;
    bool topDown = file[17] & TGA_TOP_DOWN, rightToLeft = file[17] & TGA_RIGHT_TO_LEFT;
    // Turns file order into memory order, which is top-down and left to right. In a bottom-up file
    // of 7 rows, file row 0 lands in memory row 6.
    auto target = [&](uint32_t row, uint32_t column) {
        uint32_t y = topDown ? row : dims.y - 1 - row;
        uint32_t x = rightToLeft ? dims.x - 1 - column : column;
        return image[0] + (size_t(y) * dims.x + x) * pixelBytes;
    };
    if (!(file[2] & TGA_RLE)) {
        ASSERT_MSG(offset + dims.y * bytesPerScanLine <= termOffset, "offset + dims.y * bytesPerScanLine <= termOffset");
        for (uint32_t row = 0; row < dims.y; ++row)
            for (uint32_t column = 0; column < dims.x; ++column, offset += pixelBytes)
                MemCopy(target(row, column), file + offset, pixelBytes);
        return;
    }
    // Packets run across rows; once the data ends the remaining pixels read as zero bytes.
    uint32_t packetLeft = 0;
    bool repeat = false;
    uint8_t pixel[4] = {0, 0, 0, 0};
    // Bytes past the end of the data read as 0, so a truncated file still fills the whole image.
    auto readPixel = [&]() {
        for (uint32_t i = 0; i < pixelBytes; ++i)
            pixel[i] = offset < termOffset ? file[offset++] : 0;
    };
    for (uint32_t row = 0; row < dims.y; ++row) {
        for (uint32_t column = 0; column < dims.x; ++column) {
            if (!packetLeft) {
                // The low seven bits hold the count minus one: 0x8F repeats one pixel 16 times.
                // Past the end the header reads as 0, a literal packet of one pixel, which is then
                // zero as well.
                uint8_t header = offset < termOffset ? file[offset++] : 0;
                repeat = header & 0x80;
                packetLeft = (header & 0x7F) + 1u;
                if (repeat)
                    readPixel();
            }
            if (!repeat)
                readPixel();
            --packetLeft;
            MemCopy(target(row, column), pixel, pixelBytes);
        }
    }
}

// Walks the pixels in file order and emits a run packet wherever at least two neighbours are
// equal, else adds to a literal packet. Packets may cross rows, as the decoder allows.
size_t ImgTgaEncodeRle(uint8_t* outStart, uint8_t* outEnd, const uint8_t* first, uint32_t pixelBytes,
                       const Coord2u& dims) {
    size_t rowBytes = size_t(dims.x) * pixelBytes;
    uint64_t total = uint64_t(dims.x) * dims.y;
    // Each file row lies one row lower in memory, hence the subtraction.
    auto at = [&](uint64_t k) { return first - size_t(k / dims.x) * rowBytes + size_t(k % dims.x) * pixelBytes; };
    uint8_t* out = outStart;
    uint8_t* literal = nullptr;  // header of the open literal packet
    // Output is cut off at `outEnd`, so a full buffer ends the encoding instead of overrunning.
    auto put = [&](const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count && out < outEnd; ++i)
            *out++ = bytes[i];
    };
    for (uint64_t k = 0; k < total && out < outEnd;) {
        const uint8_t* pixel = at(k);
        uint32_t same = 0;
        // `same` counts the pixels after the first, so 127 means a run of 128, the most a header
        // can hold.
        while (same < 127 && k + same + 1 < total && !MemCmp(at(k + same + 1), pixel, pixelBytes))
            ++same;
        if (same) {
            uint8_t header = uint8_t(0x80 | same);
            put(&header, 1);
            put(pixel, pixelBytes);
            // A run closes the literal packet; the next single pixel needs a header of its own,
            // behind the run.
            literal = nullptr;
            k += same + 1;
            continue;
        }
        if (literal && *literal < 0x7F) {
            // The open header is raised in place as pixels join, and a new one starts after 128
            // pixels, when it reads 0x7F.
            ++*literal;
        } else if (out < outEnd) {
            literal = out;
            *out++ = 0;
        }
        put(pixel, pixelBytes);
        ++k;
    }
    return size_t(out - outStart);
}

// Reserves room for the raw form, tries the run-length form in the same place, and trims the array
// to what was used. Refusals return before `out` is touched.
bool ImgTgaWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out) {
    if (levels != 1)
        return false;
    uint32_t type;
    switch (format) {
        case GR_FORMAT_ARGB8888:
        case GR_FORMAT_ARGB1555:
        case GR_FORMAT_RGB888:
        case GR_FORMAT_RGB555: type = 2; break;
        case GR_FORMAT_L8:
        case GR_FORMAT_A8: type = 3; break;
        case GR_FORMAT_P8: type = 1; break;
        default: return false;
    }
    uint32_t bits = ImgFmtGetBitCount(format), pixelBytes = bits / 8;
    size_t r = size_t(bits) * dims.x / 8;
    bool mapAlpha = type == 1 && ImgPalHasAlpha(palette);
    uint32_t mapDepth = type == 1 ? (mapAlpha ? 32 : 24) : 0;
    size_t mapBytes = type == 1 ? IMG_PALETTE_ENTRIES * mapDepth / 8 : 0;
    size_t pixelArea = dims.y * r;
    uint32_t start = out->Count();
    out->SetCount(uint32_t(start + TGA_HEADER + mapBytes + pixelArea + TGA_FOOTER));
    uint8_t* file = out->Ptr() + start;
    // Zeroing leaves the ID length and first map entry at 0.
    MemZero(file, TGA_HEADER);
    file[1] = type == 1;
    IImgStore16(file + 5, type == 1 ? IMG_PALETTE_ENTRIES : 0);
    file[7] = uint8_t(mapDepth);
    IImgStore16(file + 12, dims.x);
    IImgStore16(file + 14, dims.y);
    file[16] = uint8_t(bits);
    // The attribute count is at most 8, so both orientation bits stay clear, which declares the
    // bottom-up, left-to-right order used below.
    file[17] = uint8_t(type == 1 ? 8 : ImgFmtGetAlphaBits(format));
    uint8_t* cursor = file + TGA_HEADER;
    for (uint32_t i = 0; type == 1 && i < IMG_PALETTE_ENTRIES; ++i) {
        for (uint32_t b = 0; b < mapDepth / 8; ++b)
            *cursor++ = uint8_t(palette[i] >> (8 * b));
    }
    const uint8_t* bottom = image[0] + (dims.y - 1) * r;
    // The limit includes the footer's room, so encoding may grow past the raw size without leaving
    // the array. Sixteen different 4-byte pixels take 1 + 64 = 65 bytes, not fewer than 64, and
    // are then overwritten by raw rows.
    size_t encoded = ImgTgaEncodeRle(cursor, cursor + pixelArea + TGA_FOOTER, bottom, pixelBytes, dims);
    if (encoded < pixelArea) {
        file[2] = uint8_t(type | TGA_RLE);
        cursor += encoded;
    } else {
        file[2] = uint8_t(type);
        for (uint32_t row = 0; row < dims.y; ++row, cursor += r)
            MemCopy(cursor, bottom - row * r, r);
    }
    // Two zero offsets say there is no extension or developer area.
    MemZero(cursor, 8);
    // Copies 18 bytes: the 17 characters and the literal's own terminating zero.
    MemCopy(cursor + 8, TGA_SIGNATURE, 18);
    cursor += TGA_FOOTER;
    // Drops the room that encoding saved; bytes already in `out` before the call stay.
    out->SetCount(uint32_t(cursor - out->Ptr()));
    return true;
}
