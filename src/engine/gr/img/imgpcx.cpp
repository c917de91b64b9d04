// Implements the PCX and DCX readers and writers of imgpcx.h.
#include "engine/gr/img/imgpcx.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgint.h"

namespace {

const uint32_t PCX_HEADER = 128;
// One signature byte and 256 colours of 3 bytes.
const uint32_t PCX_TRAILER = 769;
const uint8_t SIGNATURE2 = 12;
const uint32_t DCX_SIGNATURE = 0x3ADE68B1;
// A byte with both top bits set is a run code whose low 6 bits hold the count, hence at most 63.
const uint32_t PCX_RUN = 192;
const uint32_t PCX_RUN_MAX = 63;

struct PcxHeader {
    uint32_t width, height, planes, paletteInfo;
};

// Accepts only what the decoder can handle. The size is tested first, so the later reads stay
// inside the 128 header bytes.
bool ParseHeader(const uint8_t* file, size_t bytes, PcxHeader* h) {
    if (bytes < PCX_HEADER || file[0] != 10 || file[1] < 5 || file[2] != 1 || file[3] != 8 || file[64])
        return false;
    uint32_t xMin = IImgLoad16(file + 4), yMin = IImgLoad16(file + 6);
    uint32_t xMax = IImgLoad16(file + 8), yMax = IImgLoad16(file + 10);
    if (xMax < xMin || yMax < yMin)
        return false;
    // The corners are inclusive: 0 to 9 is a width of 10.
    h->width = xMax - xMin + 1;
    h->height = yMax - yMin + 1;
    h->planes = file[65];
    h->paletteInfo = IImgLoad16(file + 68);
    // Bytes per line must equal the width, since the decoder skips no padding. The field has 16
    // bits, so this also refuses a width of 65536.
    if ((h->planes != 1 && h->planes != 3) || IImgLoad16(file + 66) != h->width ||
        (h->paletteInfo != 1 && h->paletteInfo != 2))
        return false;
    return true;
}

uint32_t FormatOf(const PcxHeader& h) {
    if (h.planes == 3)
        return GR_FORMAT_RGB888;
    return h.paletteInfo == 2 ? GR_FORMAT_L8 : GR_FORMAT_P8;
}

// Encodes one plane line; `stride` steps over the other channels of interleaved pixels. Runs end
// at the line's end and at 63 bytes, so 100 equal bytes become runs of 63 and 37.
void EncodeLine(TArray<uint8_t>* out, const uint8_t* pixel, uint32_t stride, uint32_t width) {
    for (uint32_t x = 0; x < width;) {
        uint8_t value = pixel[size_t(x) * stride];
        uint32_t run = 1;
        while (x + run < width && run < PCX_RUN_MAX && pixel[size_t(x + run) * stride] == value)
            ++run;
        // A single byte of 192 or more would read as a run code, so it is written as a run of one:
        // 200 becomes 0xC1, 200.
        if (run > 1 || value >= PCX_RUN)
            out->Add(uint8_t(PCX_RUN | run));
        out->Add(value);
        x += run;
    }
}

}  // namespace

bool ImgPcxRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    PcxHeader h;
    if (!ParseHeader(file, bytes, &h))
        return false;
    *format = FormatOf(h);
    bool paletted = *format == GR_FORMAT_P8;
    // The size is tested before the signature byte is read, as the subtraction would otherwise
    // wrap.
    if (paletted && (bytes < PCX_HEADER + PCX_TRAILER || file[bytes - PCX_TRAILER] != SIGNATURE2))
        return false;
    // A plane line takes at least one byte, so a three-plane image 5 lines high needs at least 128
    // + 15 = 143 bytes. The 64-bit product cannot overflow.
    if (bytes < PCX_HEADER + uint64_t(h.planes) * h.height + (paletted ? PCX_TRAILER : 0))
        return false;
    *dims = Coord2u(h.width, h.height);
    if (!ImgCheckFileDims("ImgPcxRead", *format, *dims))
        return false;
    *levels = 1;
    return true;
}

// The header is parsed again without looking at the result, so the data must already have passed
// ImgPcxRead, and `format` and `dims` must be what it returned.
void ImgPcxDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette) {
    ASSERT(levels == 1);
    const uint8_t* file = static_cast<const uint8_t*>(data);
    PcxHeader h;
    ParseHeader(file, bytes, &h);
    size_t end = bytes;
    if (format == GR_FORMAT_P8) {
        // Pixel data stops before the trailer, so palette bytes are never taken for runs.
        end = bytes - PCX_TRAILER;
        ASSERT_MSG(file[end] == SIGNATURE2, "footer.signature2 == SIGNATURE2");
        // `palette` may be null, in which case the colours are skipped.
        for (uint32_t i = 0; palette && i < IMG_PALETTE_ENTRIES; ++i) {
            const uint8_t* e = file + end + 1 + 3 * i;
            palette[i] = 0xFF000000u | e[0] << 16 | e[1] << 8 | e[2];
        }
    }
    size_t offset = PCX_HEADER;
    // Data that ends early reads as literal zeros, which fill the remaining pixels and let the
    // loops finish.
    auto next = [&]() -> uint8_t { return offset < end ? file[offset++] : 0; };
    uint32_t bpp = h.planes;
    for (uint32_t y = 0; y < dims.y; ++y) {
        uint8_t* row = image[0] + size_t(y) * dims.x * bpp;
        for (uint32_t plane = 0; plane < h.planes; ++plane) {
            // The file stores red, green and blue planes in that order, while pixels hold blue
            // first: plane 0 goes to byte 2, plane 2 to byte 0.
            uint8_t* out = row + (bpp - 1 - plane);
            // Runs do not carry from one plane line to the next: the rest of a long run is dropped.
            for (uint32_t x = 0; x < dims.x;) {
                uint8_t code = next();
                uint32_t count = 1;
                uint8_t value = code;
                if (code >= PCX_RUN) {
                    // 0xC5, 0x20 writes 0x20 five times. A count of 0 uses up its value byte and
                    // writes nothing.
                    count = code & PCX_RUN_MAX;
                    value = next();
                }
                for (; count && x < dims.x; --count, ++x)
                    out[size_t(x) * bpp] = value;
            }
        }
    }
}

bool ImgPcxWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out) {
    if (levels != 1 || (format != GR_FORMAT_RGB888 && format != GR_FORMAT_L8 && format != GR_FORMAT_P8))
        return false;
    uint32_t planes = format == GR_FORMAT_RGB888 ? 3 : 1;
    bool eightBit = planes == 1;
    uint32_t start = out->Count();
    // Sized once for the worst case, every byte a run of one, then cut to what was written.
    out->SetCount(uint32_t(start + PCX_HEADER + uint64_t(dims.y) * dims.x * planes * 2 + (eightBit ? PCX_TRAILER : 0)));
    out->SetCount(start + PCX_HEADER);
    uint8_t trailer[PCX_TRAILER];
    trailer[0] = SIGNATURE2;
    for (uint32_t i = 0; i < IMG_PALETTE_ENTRIES; ++i) {
        // Grey images get a ramp, 7 giving 0x070707. `palette` is read for P 8 only and may be
        // null for other formats.
        uint32_t color = format == GR_FORMAT_P8 ? palette[i] : i * 0x010101u;
        trailer[1 + 3 * i] = uint8_t(color >> 16);
        trailer[2 + 3 * i] = uint8_t(color >> 8);
        trailer[3 + 3 * i] = uint8_t(color);
    }
    uint8_t* header = out->Ptr() + start;
    // Zeroing leaves the minimum corner at 0, 0, so the maximum corner is the size less one.
    MemZero(header, PCX_HEADER);
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    IImgStore16(header + 8, dims.x - 1);
    IImgStore16(header + 10, dims.y - 1);
    IImgStore16(header + 12, 72);
    IImgStore16(header + 14, 72);
    // The header's 16 colours repeat entries 240 to 255, the last 48 bytes of the trailer.
    if (eightBit)
        MemCopy(header + 16, trailer + 1 + 3 * 240, 48);
    header[65] = uint8_t(planes);
    IImgStore16(header + 66, dims.x);
    // For one plane, 2 makes FormatOf return L 8 and 1 makes it return P 8.
    IImgStore16(header + 68, format == GR_FORMAT_L8 ? 2 : 1);
    for (uint32_t y = 0; y < dims.y; ++y) {
        const uint8_t* row = image[0] + size_t(y) * dims.x * planes;
        for (uint32_t plane = 0; plane < planes; ++plane)
            EncodeLine(out, row + (planes - 1 - plane), planes, dims.x);
    }
    if (eightBit)
        out->AddRange(trailer, PCX_TRAILER);
    return true;
}

bool ImgDcxRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    if (bytes < 12 || IImgLoad32(file) != DCX_SIGNATURE)
        return false;
    // The table must lie inside the file: count only the offsets that do.
    uint32_t pages = 0;
    uint32_t previous = 0;
    // The table ends at a zero offset or after 1024 entries, and each entry must lie inside the
    // file before it is read.
    while (pages < IMG_DCX_MAX_PAGES) {
        uint64_t at = 4 + 4 * uint64_t(pages);
        if (at + 4 > bytes)
            return false;
        uint32_t offset = IImgLoad32(file + at);
        if (!offset)
            break;
        // Offsets must rise strictly, because each page ends where the following one starts.
        if (pages && offset <= previous)
            return false;
        previous = offset;
        ++pages;
    }
    if (!pages)
        return false;
    for (uint32_t page = 0; page < pages; ++page) {
        uint64_t offset = IImgLoad32(file + 4 + 4 * page);
        uint64_t end = page + 1 < pages ? IImgLoad32(file + 8 + 4 * page) : bytes;
        // The last page ends at the file's end, so its offset alone can lie past it.
        if (offset < 4 + 4 * uint64_t(pages) || offset >= end || end > bytes)
            return false;
        uint32_t pageFormat, pageLevels;
        Coord2u pageDims;
        if (!ImgPcxRead(file + offset, size_t(end - offset), &pageFormat, &pageDims, &pageLevels) || pageLevels != 1)
            return false;
        // The first page sets the format and size that the later ones must match, each having the
        // size of its mip level. Both outputs may therefore be written even when the result is
        // false.
        if (!page) {
            *format = pageFormat;
            *dims = pageDims;
        } else if (pageFormat != *format || pageDims != ImgCalcLevelDims(*dims, page)) {
            return false;
        }
    }
    if (pages > ImgCalcLevelCount(*dims))
        return false;
    *levels = pages;
    return true;
}

// Trusts the offset table, so the data must have passed ImgDcxRead. `levels` must be its page
// count, since the last page is the one that runs to the file's end.
void ImgDcxDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    for (uint32_t page = 0; page < levels; ++page) {
        size_t offset = IImgLoad32(file + 4 + 4 * page);
        size_t end = page + 1 < levels ? IImgLoad32(file + 8 + 4 * page) : bytes;
        ImgPcxDecode(file + offset, end - offset, format, ImgCalcLevelDims(dims, page), 1, image + page, palette);
    }
}

bool ImgDcxWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out) {
    if (!levels || levels > IMG_DCX_MAX_PAGES)
        return false;
    uint32_t start = out->Count();
    // A zero entry ends the table unless all 1024 are used, as ImgDcxRead expects. Three levels
    // take 4 + 16 = 20 bytes, so the first page starts at 20.
    uint32_t tableEntries = levels < IMG_DCX_MAX_PAGES ? levels + 1 : levels;
    out->SetCount(start + 4 + 4 * tableEntries);
    MemZero(out->Ptr() + start, 4 + 4 * tableEntries);
    IImgStore32(out->Ptr() + start, DCX_SIGNATURE);
    for (uint32_t level = 0; level < levels; ++level) {
        // Offsets count from this file's own start, as `out` may already hold other data. The
        // pointer is fetched anew because adding pages can move the array.
        IImgStore32(out->Ptr() + start + 4 + 4 * level, out->Count() - start);
        TArray<uint8_t> page(256);
        if (!ImgPcxWrite(image + level, palette, format, ImgCalcLevelDims(dims, level), 1, &page))
            return false;
        out->AddRange(page.Ptr(), page.Count());
    }
    return true;
}
