// Implements the PSD reader and writer and the raw writer of imgpsd.h.
#include "engine/gr/img/imgpsd.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgint.h"

namespace {

// Reads PSD files in two passes over the same bytes and writes them in one. ImgPsdRead checks the
// header, then runs Layout and a dry run of DecodePlanes, which walk the sections and rows that
// decoding will touch. ImgPsdDecode repeats both calls with real output and ignores their results,
// so it may only be given bytes and a format that ImgPsdRead accepted. PSD stores one whole plane
// per channel while images here interleave the channels, and ChannelByte maps between the two for
// both reading and writing.
const uint32_t PSD_HEADER = 26;
const uint32_t PSD_FIXED_BYTES = 40;  // header, three section lengths, compression word
const uint32_t PSD_SIGNATURE = 0x53504238;  // "8BPS" read little-endian
const uint32_t PSD_MODE_GRAY = 1;
const uint32_t PSD_MODE_INDEXED = 2;
const uint32_t PSD_MODE_RGB = 3;
const uint32_t PSD_COMP_RAW = 0;
const uint32_t PSD_COMP_RLE = 1;
const uint32_t PSD_COLOR_TABLE = 768;
const uint32_t PSD_MAX_CHANNELS = 4;

// Where a channel lands in a pixel of `bytesPerPixel` bytes (memory order blue, green, red, alpha).
uint32_t ChannelByte(uint32_t channel, uint32_t bytesPerPixel) {
    // Files store red, green, blue, alpha, so channel 0 goes to byte 2 and channel 2 to byte 0.
    // One-byte formats have only offset 0.
    static const uint32_t s_place[4] = {2, 1, 0, 3};
    return bytesPerPixel == 1 ? 0 : s_place[channel];
}

// `channels` is the file's own count and sizes the table of row lengths, while `used` is how many
// planes are decoded; a five-channel RGB file has 5 and 4.
struct PsdLayout {
    uint32_t channels, used, compression;
    uint64_t colorData;  // offset of the colour-mode data
    uint64_t colorBytes;
    uint64_t imageData;  // offset after the compression word
};

// Walks the sections; false when any runs past the file or the compression is unknown.
bool Layout(const uint8_t* file, size_t bytes, uint32_t format, PsdLayout* p) {
    p->channels = IImgLoadBe16(file + 12);
    // RGB files give at most four channels, grayscale and indexed ones their first only.
    p->used = format == GR_FORMAT_ARGB8888 ? PSD_MAX_CHANNELS : format == GR_FORMAT_RGB888 ? 3 : 1;
    uint64_t offset = PSD_HEADER;
    for (uint32_t section = 0; section < 3; ++section) {
        if (offset + 4 > bytes)
            return false;
        uint64_t length = IImgLoadBe32(file + offset);
        if (!section) {
            p->colorData = offset + 4;
            p->colorBytes = length;
        }
        // The sum is 64-bit, so three lengths near 4 GiB cannot wrap it. A section that runs past
        // the end is caught by the next bounds test, before anything there is read.
        offset += 4 + length;
    }
    if (offset + 2 > bytes)
        return false;
    p->compression = IImgLoadBe16(file + offset);
    p->imageData = offset + 2;
    return p->compression == PSD_COMP_RAW || p->compression == PSD_COMP_RLE;
}

// Unpacks one PackBits row of exactly `count` bytes into `width` pixels; false when the row's
// codes run past its bytes, would write past the row or leave some of it unwritten.
bool UnpackRow(const uint8_t* in, uint32_t count, uint8_t* out, uint32_t stride, uint32_t width) {
    uint32_t read = 0, x = 0;
    while (read < count) {
        uint32_t h = in[read++];
        if (h == 128)
            continue;
        if (h < 128) {
            if (read + h + 1 > count || x + h + 1 > width)
                return false;
            for (uint32_t i = 0; i <= h; ++i)
                out[size_t(x++) * stride] = in[read++];
        } else {
            // Headers 129 to 255 repeat the next byte 128 down to 2 times: 0xFE gives 257 - 254 =
            // 3.
            uint32_t repeat = 257 - h;
            if (read + 1 > count || x + repeat > width)
                return false;
            for (uint32_t i = 0; i < repeat; ++i)
                out[size_t(x++) * stride] = in[read];
            ++read;
        }
    }
    return x == width;
}

// Decodes the planes into `pixels`, or only checks them when `pixels` is null.
bool DecodePlanes(const uint8_t* file, size_t bytes, const PsdLayout& p, const Coord2u& dims, uint32_t bytesPerPixel,
                  uint8_t* pixels) {
    uint64_t plane = uint64_t(dims.x) * dims.y;
    if (p.compression == PSD_COMP_RAW) {
        if (p.imageData + plane * p.used > bytes)
            return false;
        for (uint32_t c = 0; pixels && c < p.used; ++c) {
            const uint8_t* source = file + p.imageData + c * plane;
            uint8_t* out = pixels + ChannelByte(c, bytesPerPixel);
            for (uint64_t i = 0; i < plane; ++i)
                out[i * bytesPerPixel] = source[i];
        }
        return true;
    }
    // The length table has a two-byte entry for each row of all the file's channels, including
    // those not decoded. With 5 channels and 10 rows, the row data starts 100 bytes after the
    // table does; counting only the used channels would misplace the first row.
    uint64_t table = p.imageData, rows = uint64_t(p.channels) * dims.y;
    uint64_t offset = table + 2 * rows;
    if (offset > bytes)
        return false;
    // Every row of every channel must fit, and decode to exactly its width.
    uint8_t* scratch = pixels ? nullptr : static_cast<uint8_t*>(MemAlloc(dims.x, 0, __FILE__, __LINE__));
    bool ok = true;
    for (uint32_t c = 0; ok && c < p.used; ++c) {
        for (uint32_t y = 0; ok && y < dims.y; ++y) {
            // Rows are stored channel after channel, so the entry index is c * height + y. Packed
            // rows vary in length, so `offset` can only be found by adding up the counts.
            uint32_t count = IImgLoadBe16(file + table + 2 * (uint64_t(c) * dims.y + y));
            if (offset + count > bytes) {
                ok = false;
                break;
            }
            uint8_t* out = pixels ? pixels + size_t(y) * dims.x * bytesPerPixel + ChannelByte(c, bytesPerPixel) : scratch;
            // The dry run unpacks every row over the same scratch row with stride 1, which needs
            // only dims.x bytes.
            ok = UnpackRow(file + offset, count, out, pixels ? bytesPerPixel : 1, dims.x);
            offset += count;
        }
    }
    MemFree(scratch);
    return ok;
}

}  // namespace

// `*format` and `*dims` may already be set when this returns false; only `*levels` waits for
// success.
bool ImgPsdRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    // The size test stands first because the header loads here and below reach up to byte 25.
    if (bytes < PSD_HEADER || IImgLoad32(file) != PSD_SIGNATURE || IImgLoadBe16(file + 4) != 1 ||
        IImgLoadBe16(file + 22) != 8)
        return false;
    uint32_t channels = IImgLoadBe16(file + 12), mode = IImgLoadBe16(file + 24);
    // Extra grayscale channels are accepted and ignored, while RGB takes a fourth channel as alpha
    // and ignores later ones.
    if (mode == PSD_MODE_GRAY && channels >= 1)
        *format = GR_FORMAT_L8;
    else if (mode == PSD_MODE_INDEXED && channels == 1)
        *format = GR_FORMAT_P8;
    else if (mode == PSD_MODE_RGB && channels == 3)
        *format = GR_FORMAT_RGB888;
    else if (mode == PSD_MODE_RGB && channels >= 4)
        *format = GR_FORMAT_ARGB8888;
    else
        return false;
    *dims = Coord2u(IImgLoadBe32(file + 18), IImgLoadBe32(file + 14));
    if (!ImgCheckFileDims("ImgPsdRead", *format, *dims))
        return false;
    // Everything the decoder will read is checked here, so that it never reads past the file.
    PsdLayout p;
    if (!Layout(file, bytes, *format, &p) || (*format == GR_FORMAT_P8 && p.colorBytes != PSD_COLOR_TABLE) ||
        !DecodePlanes(file, bytes, p, *dims, 1, nullptr)) {
        LogMsg(2, "ImgPsdRead: sections or image data do not match the header");
        return false;
    }
    *levels = 1;
    return true;
}

void ImgPsdDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette) {
    ASSERT(levels == 1);
    const uint8_t* file = static_cast<const uint8_t*>(data);
    PsdLayout p;
    Layout(file, bytes, format, &p);
    if (format == GR_FORMAT_P8 && palette) {
        // The table holds 256 reds, then 256 greens, then 256 blues. It has no alpha, so each
        // entry is made opaque.
        const uint8_t* table = file + p.colorData;
        for (uint32_t i = 0; i < IMG_PALETTE_ENTRIES; ++i)
            palette[i] = 0xFF000000u | table[i] << 16 | table[256 + i] << 8 | table[512 + i];
    }
    uint32_t bytesPerPixel = ImgFmtGetBitCount(format) / 8;
    DecodePlanes(file, bytes, p, dims, bytesPerPixel, image[0]);
}

bool ImgPsdWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out) {
    if (levels != 1)
        return false;
    uint32_t mode;
    switch (format) {
        case GR_FORMAT_ARGB8888:
        case GR_FORMAT_RGB888: mode = PSD_MODE_RGB; break;
        case GR_FORMAT_L8: mode = PSD_MODE_GRAY; break;
        case GR_FORMAT_P8: mode = PSD_MODE_INDEXED; break;
        default: return false;
    }
    // Also the number of channels written, since each channel takes one byte of the pixel.
    uint32_t bytesPerPixel = ImgFmtGetBitCount(format) / 8;
    uint32_t colorBytes = format == GR_FORMAT_P8 ? PSD_COLOR_TABLE : 0;
    size_t plane = size_t(dims.x) * dims.y;
    uint32_t start = out->Count();
    // The array grows only after the format is accepted, so a refusal leaves it unchanged. A 12 by
    // 5 ARGB 8888 image adds 40 + 4 * 60 = 280 bytes.
    out->SetCount(uint32_t(start + PSD_FIXED_BYTES + colorBytes + bytesPerPixel * plane));
    uint8_t* file = out->Ptr() + start;
    // Zeroes the fields not stored below, among them the later section lengths and the compression
    // word, where 0 means empty and raw.
    MemZero(file, PSD_FIXED_BYTES + colorBytes);
    IImgStore32(file, PSD_SIGNATURE);
    IImgStoreBe16(file + 4, 1);
    IImgStoreBe16(file + 12, bytesPerPixel);
    IImgStoreBe32(file + 14, dims.y);
    IImgStoreBe32(file + 18, dims.x);
    IImgStoreBe16(file + 22, 8);
    IImgStoreBe16(file + 24, mode);
    IImgStoreBe32(file + 26, colorBytes);
    uint8_t* cursor = file + 30;
    for (uint32_t i = 0; colorBytes && i < IMG_PALETTE_ENTRIES; ++i) {
        cursor[i] = uint8_t(palette[i] >> 16);
        cursor[256 + i] = uint8_t(palette[i] >> 8);
        cursor[512 + i] = uint8_t(palette[i]);
    }
    cursor += colorBytes + 4 + 4 + 2;  // resources, layers and masks, compression: all 0
    for (uint32_t c = 0; c < bytesPerPixel; ++c) {
        const uint8_t* source = image[0] + ChannelByte(c, bytesPerPixel);
        for (size_t i = 0; i < plane; ++i)
            *cursor++ = source[i * bytesPerPixel];
    }
    return true;
}

bool ImgRawWrite(const ImgLevels image, const uint32_t*, uint32_t format, const Coord2u& dims, uint32_t levels,
                 TArray<uint8_t>* out) {
    if (levels != 1 || (ImgFmtClassify(format) & IMG_FMT_PALETTED))
        return false;
    // Multiplying by the bit count comes before the division, in 64 bits: 3 by 2 pixels of RGB 565
    // give 6 * 16 / 8 = 12 bytes.
    out->AddRange(image[0], uint32_t(uint64_t(dims.x) * dims.y * ImgFmtGetBitCount(format) / 8));
    return true;
}
