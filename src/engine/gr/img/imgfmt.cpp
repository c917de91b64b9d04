// Implements the format table, the pixel converter and the level arithmetic of imgfmt.h.
#include "engine/gr/img/imgfmt.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/gr/img/imgprec.h"

namespace {

// One format's properties. The channel widths are listed from the lowest bit upwards, so a
// channel's position is the sum of the widths before it.
struct FmtRow {
    const wchar_t* name;
    uint32_t flags;
    // Bits per pixel for block formats too: DXT1's 4 bits times 16 pixels make an 8-byte block.
    uint32_t bitCount;
    // Stated on its own and not derived from channelBits: AL 8 reports 8 here while its alpha
    // width is 0.
    uint32_t alphaBits;
    uint8_t channelBits[4];  // blue, green, red, alpha
};

// Indexed by GrFormat, so the rows must keep the enum's order. A format added to the enum without
// a row here still compiles: it shifts the later rows against their values and leaves a zeroed row
// at the end.
const FmtRow s_formats[GR_FORMATS] = {
    {L"ARGB 8888", 0x0B2, 32, 8, {8, 8, 8, 8}},
    {L"XRGB 8888", 0x012, 32, 8, {8, 8, 8, 0}},
    {L"ARGB 4444", 0x0B2, 16, 4, {4, 4, 4, 4}},
    {L"ARGB 1555", 0x072, 16, 1, {5, 5, 5, 1}},
    {L"RGB 888", 0x012, 24, 0, {8, 8, 8, 0}},
    {L"RGB 565", 0x012, 16, 0, {5, 6, 5, 0}},
    {L"RGB 555", 0x012, 16, 0, {5, 5, 5, 0}},
    {L"R 32F", 0x100, 32, 0, {0, 0, 32, 0}},
    {L"AL 88", 0x1A4, 16, 8, {0, 0, 8, 8}},
    {L"AL 44", 0x1A4, 8, 4, {0, 0, 4, 4}},
    {L"AL 8", 0x1A4, 8, 8, {0, 0, 8, 0}},
    {L"L 8", 0x104, 8, 0, {0, 0, 8, 0}},
    {L"A 8", 0x0A2, 8, 8, {0, 0, 0, 8}},
    {L"P 8", 0x078, 8, 1, {0, 0, 0, 0}},
    {L"VU 88", 0x400, 16, 0, {0, 0, 0, 0}},
    {L"DXT1", 0x071, 4, 1, {0, 0, 0, 0}},
    {L"DXT2", 0x0B1, 8, 4, {0, 0, 0, 0}},
    {L"DXT3", 0x0B1, 8, 4, {0, 0, 0, 0}},
    {L"DXT4", 0x0B1, 8, 4, {0, 0, 0, 0}},
    {L"DXT5", 0x0B1, 8, 4, {0, 0, 0, 0}},
    {L"DXTA", 0x0A1, 4, 4, {0, 0, 0, 0}},
    {L"DXTL", 0x011, 8, 0, {0, 0, 0, 0}},
    {L"DXTN", 0x201, 8, 0, {0, 0, 0, 0}},
};

// The bounds check behind the one-line queries below; GR_FORMATS itself, used as "no format",
// fails it.
const FmtRow& FmtGet(uint32_t format) {
    ASSERT(format < GR_FORMATS);
    return s_formats[format];
}

// Expands a channel of the given width to 8 bits. An absent channel reads as 255, which makes a
// pixel without alpha opaque and an A 8 pixel white.
uint32_t Widen(uint32_t bits, uint32_t value) {
    switch (bits) {
        case 0: return 255;
        case 1: return value ? 255 : 0;
        case 4: return ImgPrec4To8(value);
        case 5: return ImgPrec5To8(value);
        case 6: return ImgPrec6To8(value);
        default: return value;
    }
}

// Reduces an 8-bit channel to the given width; one bit is set from 128 upwards. Width 0 has no
// case, so ImgFmtConvertPixel must skip absent channels before calling.
uint32_t Narrow(uint32_t bits, uint32_t value) {
    switch (bits) {
        case 1: return value >> 7;
        case 4: return ImgPrec8To4(value);
        case 5: return ImgPrec8To5(value);
        case 6: return ImgPrec8To6(value);
        default: return value;
    }
}

}  // namespace

uint32_t ImgFmtClassify(uint32_t format) { return FmtGet(format).flags; }

uint32_t ImgFmtGetBitCount(uint32_t format) { return FmtGet(format).bitCount; }

uint32_t ImgFmtGetAlphaBits(uint32_t format) { return FmtGet(format).alphaBits; }

Coord2u ImgFmtGetBlockSize(uint32_t format) {
    return (FmtGet(format).flags & IMG_FMT_COMPRESSED) ? Coord2u(DXT_BLOCK_CX, DXT_BLOCK_CY) : Coord2u(1, 1);
}

const wchar_t* ImgFmtGetName(uint32_t format) { return FmtGet(format).name; }

ImgChannelMasks* ImgFmtGetMasks(uint32_t format, ImgChannelMasks* masks) {
    const FmtRow& row = FmtGet(format);
    // One byte serves as both luminance and alpha, so the two masks overlap. The table row holds
    // the luminance width alone and would give a zero alpha mask.
    if (format == GR_FORMAT_AL8) {
        *masks = {{0, 0, 0xFF, 0xFF}};
        return masks;
    }
    // The row has no widths for this format, so its two bytes are given here.
    if (format == GR_FORMAT_VU88) {
        *masks = {{0, 0xFF00, 0xFF, 0}};
        return masks;
    }
    // The running sum of widths places each mask. For RGB 565, blue is 0x1F at bit 0, green 0x3F
    // << 5 = 0x7E0 and red 0x1F << 11 = 0xF800.
    uint32_t shift = 0;
    for (uint32_t c = 0; c < 4; ++c) {
        uint32_t bits = row.channelBits[c];
        masks->mask[c] = bits < 32 ? ((1u << bits) - 1) << shift : 0;
        shift += bits;
    }
    return masks;
}

uint32_t ImgFmtFromMasks(const ImgChannelMasks& masks, bool luminance) {
    uint32_t wanted = luminance ? IMG_FMT_PACKED_LUMINANCE : IMG_FMT_PACKED_COLOR;
    // Enum order decides between equal masks: XRGB 8888 and RGB 888 have the same four, and the
    // former is returned because it comes first. A caller that needs the 24-bit format has to look
    // at the bit count itself.
    for (uint32_t format = 0; format < GR_FORMATS; ++format) {
        if (!(s_formats[format].flags & wanted))
            continue;
        ImgChannelMasks own;
        ImgFmtGetMasks(format, &own);
        if (own.mask[0] == masks.mask[0] && own.mask[1] == masks.mask[1] && own.mask[2] == masks.mask[2] &&
            own.mask[3] == masks.mask[3])
            return format;
    }
    return GR_FORMATS;
}

// Unpacks the source into four 8-bit channels, bridges between colour and luminance if the classes
// differ, then packs with the destination's widths. Bits of value above the source's channels are
// ignored.
uint32_t ImgFmtConvertPixel(uint32_t destFormat, uint32_t sourceFormat, uint32_t value) {
    ASSERT(destFormat < GR_FORMATS);
    ASSERT(sourceFormat < GR_FORMATS);
    const uint32_t packed = IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE;
    // The message is spelled out because the death test in imgfmt_test.cpp matches this text.
    ASSERT_MSG(s_formats[destFormat].flags & packed, "s_flags[destFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE)");
    ASSERT_MSG(s_formats[sourceFormat].flags & packed,
               "s_flags[sourceFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE)");

    const FmtRow& source = s_formats[sourceFormat];
    uint32_t channel[4];
    uint32_t shift = 0;
    for (uint32_t c = 0; c < 4; ++c) {
        uint32_t bits = source.channelBits[c];
        channel[c] = Widen(bits, (value >> shift) & ((1u << bits) - 1));
        shift += bits;
    }
    // Without this copy the absent alpha width would have given 255; 0x80 has to become 0x80808080
    // in ARGB 8888.
    if (sourceFormat == GR_FORMAT_AL8)
        channel[3] = channel[2];

    // Luminance formats keep their value in the red slot, channel 2, so that slot is spread to
    // blue and green on the way to a colour format.
    bool sourceLum = source.flags & IMG_FMT_PACKED_LUMINANCE;
    bool destLum = s_formats[destFormat].flags & IMG_FMT_PACKED_LUMINANCE;
    if (sourceLum && !destLum) {
        channel[0] = channel[1] = channel[2];
    } else if (!sourceLum && destLum) {
        // The plain mean, not a weighted luminance: what every caller's stored colours expect.
        channel[0] = channel[1] = channel[2] = (channel[0] + channel[1] + channel[2]) / 3;
    }

    const FmtRow& dest = s_formats[destFormat];
    uint32_t result = 0;
    shift = 0;
    // Absent channels are skipped because Narrow would pass their 8-bit value through and it would
    // be ORed over a neighbouring channel.
    for (uint32_t c = 0; c < 4; ++c) {
        uint32_t bits = dest.channelBits[c];
        if (bits)
            result |= Narrow(bits, channel[c]) << shift;
        shift += bits;
    }
    return result;
}

uint32_t ImgCalcLevelCount(const Coord2u& dims) {
    ASSERT(dims.x);
    ASSERT(dims.y);
    uint32_t longest = dims.x > dims.y ? dims.x : dims.y;
    uint32_t high = MathHighBitPos(longest);
    uint32_t count = high + 1;
    // The bit below the highest one tells whether the side is at least one and a half times the
    // lower power of two. 96 = 64 + 32 has it and gets 8 levels, 95 does not and gets 7. The extra
    // level repeats 1x1, since ImgCalcLevelDims clamps: 96, 48, 24, 12, 6, 3, 1, 1.
    if (high > 0 && !MathIsPow2(longest) && (longest & (1u << (high - 1))))
        ++count;
    return count;
}

// Shifting a 32-bit value by 32 or more is undefined, so such levels are taken as 0 and clamped to
// 1x1.
Coord2u ImgCalcLevelDims(const Coord2u& dims, uint32_t level) {
    uint32_t x = level < 32 ? dims.x >> level : 0;
    uint32_t y = level < 32 ? dims.y >> level : 0;
    return Coord2u(x ? x : 1, y ? y : 1);
}

uint64_t ImgCalcLevelSize64(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t level) {
    ASSERT_MSG(blockSize.x && blockSize.y, "multiple");
    ASSERT_MSG(MathIsPow2(blockSize.x) && MathIsPow2(blockSize.y), "MathIsPow2(multiple)");
    Coord2u size = ImgCalcLevelDims(dims, level);
    // Rounds up to a multiple of the block side by masking, which holds for powers of two alone,
    // hence the assertions. A 6x6 DXT1 level becomes 8x8: 4 * 64 / 8 = 32 bytes.
    uint64_t w = (uint64_t(size.x) + blockSize.x - 1) & ~uint64_t(blockSize.x - 1);
    uint64_t h = (uint64_t(size.y) + blockSize.y - 1) & ~uint64_t(blockSize.y - 1);
    return uint64_t(bitCount) * w * h / 8;
}

uint32_t ImgCalcLevelSize(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t level) {
    return uint32_t(ImgCalcLevelSize64(bitCount, blockSize, dims, level));
}

uint32_t ImgFmtCalcLevelSize(uint32_t format, const Coord2u& dims, uint32_t level) {
    return ImgCalcLevelSize(ImgFmtGetBitCount(format), ImgFmtGetBlockSize(format), dims, level);
}

bool ImgCheckFileDims(const char* reader, uint32_t format, const Coord2u& dims) {
    // The sides are tested first because ImgCalcLevelCount asserts on a zero side, and a bad file
    // must be refused, not stop the program.
    bool ok = dims.x && dims.y && dims.x <= IMG_MAX_SIDE && dims.y <= IMG_MAX_SIDE;
    if (ok) {
        uint32_t bitCount = (ImgFmtClassify(format) & IMG_FMT_PALETTED) ? 32 : ImgFmtGetBitCount(format);
        Coord2u blockSize = ImgFmtGetBlockSize(format);
        uint64_t total = 0;
        // The chain is summed in 64 bits before the comparison. ARGB 8888 at 8192x8192 fills the
        // 256 MiB limit with level 0 alone and is refused for its smaller levels; DXT1 at
        // 16384x16384 needs about 171 MiB and passes.
        for (uint32_t level = 0, count = ImgCalcLevelCount(dims); level < count; ++level)
            total += ImgCalcLevelSize64(bitCount, blockSize, dims, level);
        ok = total <= IMG_MAX_IMAGE_BYTES;
    }
    if (!ok)
        LogMsg(2, "%s: image of %ux%u %S refused", reader, dims.x, dims.y, ImgFmtGetName(format));
    return ok;
}
