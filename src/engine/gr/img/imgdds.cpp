// Implements the DDS reader and writer of imgdds.h.
#include "engine/gr/img/imgdds.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgatexint.h"
#include "engine/gr/img/imgint.h"

namespace {

const uint32_t DDS_MAGIC = 0x20534444;  // "DDS "
const uint32_t DDS_HEADER_SIZE = 124;
// Some files declare a header four bytes shorter; their pixels then start at 124 instead of 128.
const uint32_t DDS_OLD_HEADER_SIZE = 120;
const uint32_t DDS_FILE_HEADER = 4 + DDS_HEADER_SIZE;

const uint32_t DDSD_CAPS = 0x1;
const uint32_t DDSD_HEIGHT = 0x2;
const uint32_t DDSD_WIDTH = 0x4;
const uint32_t DDSD_PITCH = 0x8;
const uint32_t DDSD_PIXELFORMAT = 0x1000;
const uint32_t DDSD_MIPMAPCOUNT = 0x20000;
const uint32_t DDSD_LINEARSIZE = 0x80000;
const uint32_t DDPF_ALPHAPIXELS = 0x1;
const uint32_t DDPF_ALPHA = 0x2;
const uint32_t DDPF_FOURCC = 0x4;
const uint32_t DDPF_RGB = 0x40;
const uint32_t DDPF_LUMINANCE = 0x20000;
const uint32_t DDPF_BUMPDUDV = 0x80000;
const uint32_t DDSCAPS_COMPLEX = 0x8;
const uint32_t DDSCAPS_TEXTURE = 0x1000;
const uint32_t DDSCAPS_MIPMAP = 0x400000;
const uint32_t DDSCAPS2_CUBEMAP = 0x200;
// The six face bits, 0x400 to 0x8000, together.
const uint32_t DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00;
const uint32_t DDSCAPS2_VOLUME = 0x200000;

// Picks the format from the pixel format block at offset 76, trying the four-character code first,
// then the signed VU layout, then the channel masks. GR_FORMATS stands for no match, and
// ImgDdsRead turns it into a refusal.
uint32_t FormatOf(const uint8_t* file) {
    uint32_t flags = IImgLoad32(file + 80), fourCC = IImgLoad32(file + 84);
    if (flags & DDPF_FOURCC)
        return IImgAtexFormatOfCode(fourCC);
    if (flags & DDPF_BUMPDUDV) {
        bool vu = IImgLoad32(file + 88) == 16 && IImgLoad32(file + 92) == 0xFF && IImgLoad32(file + 96) == 0xFF00;
        return vu ? uint32_t(GR_FORMAT_VU88) : uint32_t(GR_FORMATS);
    }
    bool luminance = flags & DDPF_LUMINANCE;
    // Masks are held blue, green, red, alpha, the reverse of the file's colour order, where red
    // comes first at offset 92. Alpha starts at 0 and is loaded only when a flag announces it, so
    // a leftover value in that field can't change the match.
    ImgChannelMasks masks = {{IImgLoad32(file + 100), IImgLoad32(file + 96), IImgLoad32(file + 92), 0}};
    if (flags & DDPF_ALPHA)
        masks.mask[0] = masks.mask[1] = masks.mask[2] = 0;
    // A luminance file keeps its mask in the red field, so only `mask[2]` counts and whatever
    // stands in green and blue is dropped.
    if (luminance)
        masks.mask[0] = masks.mask[1] = 0;
    if (flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA))
        masks.mask[3] = IImgLoad32(file + 104);
    uint32_t format = ImgFmtFromMasks(masks, luminance);
    // The masks of XRGB 8888 are those of RGB 888 too; only the bit count tells a file of three
    // bytes a pixel (as ImageMagick and this writer make them) from one of four.
    if (format == GR_FORMAT_XRGB8888 && IImgLoad32(file + 88) == ImgFmtGetBitCount(GR_FORMAT_RGB888))
        return GR_FORMAT_RGB888;
    return format;
}

// Copies one chain, largest level first, and leaves `*offset` just past it so that the next cube
// face can go on from there. A DXT5 chain of 16x8 with five levels moves it by 128 + 32 + 16 + 16
// + 16 = 208.
void CopyLevels(const uint8_t* file, size_t bytes, size_t* offset, uint32_t format, const Coord2u& dims,
                uint32_t levels, ImgLevels image) {
    for (uint32_t level = 0; level < levels; ++level) {
        uint32_t size = ImgFmtCalcLevelSize(format, dims, level);
        ASSERT_MSG(*offset + size <= bytes, "offset + size <= bytes");
        MemCopy(image[level], file + *offset, size);
        *offset += size;
    }
}

}  // namespace

// Used to test a header's claims against the file size, so the sum must not wrap at 32 bits. DXT1
// at 16x16 with five levels gives 128 + 32 + 8 + 8 + 8 = 184.
uint64_t ImgDdsCalcDataSize(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t levels) {
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; ++level)
        total += ImgCalcLevelSize64(bitCount, blockSize, dims, level);
    return total;
}

// Checks run from the magic number through the header fields to the amount of pixel data.
// `*levels` is set only on success, but `*kind`, `*format` and `*dims` may already be written when
// it returns false, so callers must not use them then.
bool ImgDdsRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels, uint32_t* kind) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    // Asking for 128 bytes up front keeps the fixed-offset loads below inside the data, even for a
    // file with the shorter header.
    if (bytes < DDS_FILE_HEADER || IImgLoad32(file) != DDS_MAGIC)
        return false;
    uint32_t size = IImgLoad32(file + 4);
    if (size < DDS_HEADER_SIZE && size != DDS_OLD_HEADER_SIZE)
        return false;
    uint32_t flags = IImgLoad32(file + 8);
    const uint32_t required = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    if ((flags & required) != required)
        return false;
    if ((flags & DDSD_MIPMAPCOUNT) && !IImgLoad32(file + 28))
        return false;
    if (IImgLoad32(file + 76) != 32)
        return false;
    // The flag and the code must agree: a flag without a code is refused, and so is a code without
    // the flag.
    if (!(IImgLoad32(file + 80) & DDPF_FOURCC) != !IImgLoad32(file + 84))
        return false;
    uint32_t caps2 = IImgLoad32(file + 112);
    // The cube bit wins over the volume bit, and a cube with fewer than six faces is refused,
    // because ImgDdsReadCube copies all six.
    if (caps2 & DDSCAPS2_CUBEMAP) {
        if ((caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES)
            return false;
        *kind = IMG_DDS_CUBE;
    } else {
        *kind = (caps2 & DDSCAPS2_VOLUME) ? IMG_DDS_VOLUME : IMG_DDS_PLAIN;
    }
    *format = FormatOf(file);
    if (*format == GR_FORMATS)
        return false;
    *dims = Coord2u(IImgLoad32(file + 16), IImgLoad32(file + 12));
    if (!ImgCheckFileDims("ImgDdsRead", *format, *dims))
        return false;
    // Without the flag the count field is ignored and one level assumed. A larger claim is cut to
    // the full chain: 40 levels at 16x16 become 5.
    uint32_t count = (flags & DDSD_MIPMAPCOUNT) ? IImgLoad32(file + 28) : 1;
    uint32_t full = ImgCalcLevelCount(*dims);
    count = count < full ? count : full;
    // A cut-off mip chain is read with the levels it holds; a cube needs them for all six faces.
    uint64_t faces = *kind == IMG_DDS_CUBE ? IMG_CUBE_FACES : 1;
    // The header size comes from the file and may point past its end; taking the smaller value
    // makes `available` 0 instead of letting the subtraction wrap. The sum is formed in 64 bits
    // for the same reason.
    uint64_t available = bytes - (uint64_t(4) + size < bytes ? uint64_t(4) + size : bytes);
    uint32_t bitCount = ImgFmtGetBitCount(*format);
    Coord2u blockSize = ImgFmtGetBlockSize(*format);
    // Drops the smallest level until the rest fits. With 176 bytes of DXT1 at 16x16, five levels
    // need 184 and four need 176, so four are kept. At zero not even the largest level is there
    // and the file is refused.
    while (count && faces * ImgDdsCalcDataSize(bitCount, blockSize, *dims, count) > available)
        --count;
    if (!count)
        return false;
    *levels = count;
    return true;
}

void ImgDdsDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette) {
    ASSERT(!palette);
    const uint8_t* file = static_cast<const uint8_t*>(data);
    // Pixels follow the header at its declared size. ImgDdsRead must have accepted the same data
    // first, as nothing but the assertion in CopyLevels checks the range here.
    size_t offset = 4 + size_t(IImgLoad32(file + 4));
    CopyLevels(file, bytes, &offset, format, dims, levels, image);
}

void ImgDdsReadCube(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                    ImgLevels* faces) {
    const uint8_t* file = static_cast<const uint8_t*>(data);
    // The offset is set once and runs on through the loop, since the file stores all levels of one
    // face before the next face.
    size_t offset = 4 + size_t(IImgLoad32(file + 4));
    for (uint32_t face = 0; face < IMG_CUBE_FACES; ++face)
        CopyLevels(file, bytes, &offset, format, dims, levels, faces[face]);
}

bool ImgDdsWrite(const ImgLevels image, const uint32_t*, uint32_t format, const Coord2u& dims, uint32_t levels,
                 TArray<uint8_t>* out) {
    uint32_t classes = ImgFmtClassify(format);
    if (classes & IMG_FMT_PALETTED)
        return false;
    uint32_t bitCount = ImgFmtGetBitCount(format);
    uint64_t dataBytes = ImgDdsCalcDataSize(bitCount, ImgFmtGetBlockSize(format), dims, levels);
    uint32_t start = out->Count();
    // The array may move when it grows, so `file` is taken only afterwards. It points at the new
    // file's start, and the offsets below count from there, not from the start of `out`.
    out->SetCount(uint32_t(start + DDS_FILE_HEADER + dataBytes));
    uint8_t* file = out->Ptr() + start;
    // Fields not stored below must read as 0, among them the second caps word, which makes
    // ImgDdsRead report a plain texture.
    MemZero(file, DDS_FILE_HEADER);
    bool blocks = classes & IMG_FMT_COMPRESSED;
    bool chain = levels > 1;
    IImgStore32(file, DDS_MAGIC);
    IImgStore32(file + 4, DDS_HEADER_SIZE);
    IImgStore32(file + 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT |
                              (blocks ? DDSD_LINEARSIZE : DDSD_PITCH) | (chain ? DDSD_MIPMAPCOUNT : 0));
    IImgStore32(file + 12, dims.y);
    IImgStore32(file + 16, dims.x);
    // Holds the size of level 0 for block formats and the bytes of one row otherwise: 128 for DXT5
    // at 16x8, 28 for ARGB 8888 seven pixels wide. The flag above tells which.
    IImgStore32(file + 20, blocks ? ImgFmtCalcLevelSize(format, dims, 0) : dims.x * bitCount / 8);
    // The count and its flag go together, because ImgDdsRead refuses a flagged count of 0.
    IImgStore32(file + 28, chain ? levels : 0);
    IImgStore32(file + 76, 32);
    uint32_t pixelFlags = 0;
    if (blocks) {
        uint32_t code = IImgAtexFileCodeOfFormat(format);
        if (!code)
            ASSERT_NO_SWITCH_CASE(format);
        pixelFlags = DDPF_FOURCC;
        IImgStore32(file + 84, code);
    } else {
        // DDPF_ALPHA is for formats with nothing but alpha, such as A 8; alpha beside colour or
        // luminance is marked by DDPF_ALPHAPIXELS instead. FormatOf clears the colour masks on the
        // former, so mixing them up would lose the colour.
        if (classes & IMG_FMT_BUMP_DUDV)
            pixelFlags = DDPF_BUMPDUDV;
        else if ((classes & IMG_FMT_ALPHA) && !(classes & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)))
            pixelFlags = DDPF_ALPHA;
        else
            pixelFlags = ((classes & IMG_FMT_COLOR) ? DDPF_RGB : 0) | ((classes & IMG_FMT_ALPHA) ? DDPF_ALPHAPIXELS : 0) |
                         ((classes & IMG_FMT_LUMINANCE) ? DDPF_LUMINANCE : 0);
        ImgChannelMasks masks;
        ImgFmtGetMasks(format, &masks);
        IImgStore32(file + 88, bitCount);
        // The same mirrored order that FormatOf undoes: `mask[2]` goes first, to offset 92. Both
        // places must change together.
        IImgStore32(file + 92, masks.mask[2]);
        IImgStore32(file + 96, masks.mask[1]);
        IImgStore32(file + 100, masks.mask[0]);
        IImgStore32(file + 104, masks.mask[3]);
    }
    IImgStore32(file + 80, pixelFlags);
    IImgStore32(file + 108, DDSCAPS_TEXTURE | (chain ? DDSCAPS_COMPLEX | DDSCAPS_MIPMAP : 0));
    size_t offset = DDS_FILE_HEADER;
    size_t bytes = size_t(DDS_FILE_HEADER + dataBytes);
    for (uint32_t level = 0; level < levels; ++level) {
        uint32_t size = ImgFmtCalcLevelSize(format, dims, level);
        ASSERT_MSG(offset + size <= bytes, "offset + size <= bytes");
        MemCopy(file + offset, image[level], size);
        offset += size;
    }
    return true;
}
