// Implements mip generation, the filter registry and the filters of the plain formats of imgmip.h.
#include "engine/gr/img/imgmip.h"

#include "base/rtl/assertion.h"
#include "engine/gr/img/imgmipint.h"

namespace {

using MipRegistry = TImgRegistry<ImgMipFilter>;

// A packed pixel layout: `bits` of each channel blue, green, red (or luminance alone), alpha.
struct PixelLayout {
    uint32_t bytes;
    // Position of the channel's lowest bit in the loaded pixel value.
    uint32_t shift[4];
    uint32_t bits[4];  // 0 for an absent channel
    // How IImgMipAverage treats alpha for this layout: IMG_MIP_PLAIN, IMG_MIP_WEIGHTED or
    // IMG_MIP_ONE_BIT.
    uint32_t mode;
};

// Channels come out as raw field values, not scaled to 8 bits: the RGB565 pixel 0xFFFF gives 31,
// 63, 31 and 0 for the absent alpha.
void Unpack(const PixelLayout& layout, const uint8_t* p, uint32_t ch[4]) {
    uint32_t v = uint32_t(IImgLoadBytes(p, layout.bytes));
    for (uint32_t c = 0; c < 4; ++c)
        ch[c] = layout.bits[c] ? (v >> layout.shift[c]) & ((1u << layout.bits[c]) - 1) : 0;
}

// Values are not masked, so each must fit its field. The averages do, since none exceeds the
// largest input. Bits that belong to no channel are written as 0.
void Pack(const PixelLayout& layout, uint8_t* p, const uint32_t ch[4]) {
    uint32_t v = 0;
    for (uint32_t c = 0; c < 4; ++c)
        if (layout.bits[c])
            v |= ch[c] << layout.shift[c];
    IImgStoreBytes(p, layout.bytes, v);
}

// One class serves the formats whose pixels are separate bit fields; the layout alone tells them
// apart. The three overrides differ in the flags and the source width they hand to Shrink.
class PlainMipFilter : public ImgMipFilter {
public:
    PlainMipFilter(uint32_t format, const PixelLayout& layout) : ImgMipFilter(format), m_layout(layout) {}

    void ShrinkXY(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                  uint32_t sourcePitch) const override {
        Shrink(dest, destPitch, destDims, source, sourcePitch, 2 * destDims.x, true, true);
    }
    void ShrinkX(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                 uint32_t sourcePitch) const override {
        Shrink(dest, destPitch, destDims, source, sourcePitch, 2 * destDims.x, true, false);
    }
    // The source is as wide as the destination here, so the width is not doubled for the packed
    // source pitch.
    void ShrinkY(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                 uint32_t sourcePitch) const override {
        Shrink(dest, destPitch, destDims, source, sourcePitch, destDims.x, false, true);
    }

private:
    // At least one of `halveX` and `halveY` must be true, because IImgMipAverage expects two or
    // four samples. `sourceWidth` serves just to work out a packed source pitch.
    void Shrink(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                uint32_t sourcePitch, uint32_t sourceWidth, bool halveX, bool halveY) const {
        uint32_t bpp = m_layout.bytes;
        if (!destPitch)
            destPitch = destDims.x * bpp;
        if (!sourcePitch)
            sourcePitch = sourceWidth * bpp;
        for (uint32_t y = 0; y < destDims.y; ++y) {
            const uint8_t* top = source;
            // Without `halveY` this pointer is not read, so a source of a single row is not
            // overrun.
            const uint8_t* below = halveY ? source + sourcePitch : source;
            for (uint32_t x = 0; x < destDims.x; ++x) {
                uint32_t ch[4][4], out[4], n = 0;
                uint32_t sx = halveX ? 2 * x : x;
                Unpack(m_layout, top + sx * bpp, ch[n++]);
                if (halveX)
                    Unpack(m_layout, top + (sx + 1) * bpp, ch[n++]);
                if (halveY) {
                    Unpack(m_layout, below + sx * bpp, ch[n++]);
                    if (halveX)
                        Unpack(m_layout, below + (sx + 1) * bpp, ch[n++]);
                }
                // Fields are unscaled, so the opaque value of a one-bit alpha is 1 here, not the
                // 255 that the block filters pass.
                IImgMipAverage(ch, n, m_layout.mode, 1, out);
                Pack(m_layout, dest + x * bpp, out);
            }
            dest += destPitch;
            // Each destination row uses up two source rows when the height halves, otherwise one.
            source += halveY ? 2 * sourcePitch : sourcePitch;
        }
    }

    PixelLayout m_layout;
};

const PixelLayout ARGB32 = {4, {0, 8, 16, 24}, {8, 8, 8, 8}, IMG_MIP_WEIGHTED};
const PixelLayout ARGB16 = {2, {0, 4, 8, 12}, {4, 4, 4, 4}, IMG_MIP_WEIGHTED};
const PixelLayout ARGB1555 = {2, {0, 5, 10, 15}, {5, 5, 5, 1}, IMG_MIP_ONE_BIT};
const PixelLayout RGB24 = {3, {0, 8, 16, 0}, {8, 8, 8, 0}, IMG_MIP_PLAIN};
const PixelLayout RGB565 = {2, {0, 5, 11, 0}, {5, 6, 5, 0}, IMG_MIP_PLAIN};
const PixelLayout RGB555 = {2, {0, 5, 10, 0}, {5, 5, 5, 0}, IMG_MIP_PLAIN};  // bit 15 is written 0
// Luminance travels in channel 0 and alpha in channel 3, where the weighting looks for it: 0xFF80
// is luminance 0x80 with alpha 0xFF.
const PixelLayout AL16 = {2, {0, 0, 0, 8}, {8, 0, 0, 8}, IMG_MIP_WEIGHTED};
const PixelLayout AL8 = {1, {0, 0, 0, 4}, {4, 0, 0, 4}, IMG_MIP_WEIGHTED};
const PixelLayout BYTE8 = {1, {0, 0, 0, 0}, {8, 0, 0, 0}, IMG_MIP_PLAIN};

// Constructing these objects is what makes their formats known to ImgMipGenerate. They are built
// during static initialization, so code running in another file's static initializers can't rely
// on finding them.
PlainMipFilter s_filterArgb8888(GR_FORMAT_ARGB8888, ARGB32);
PlainMipFilter s_filterXrgb8888(GR_FORMAT_XRGB8888, ARGB32);
PlainMipFilter s_filterArgb4444(GR_FORMAT_ARGB4444, ARGB16);
PlainMipFilter s_filterArgb1555(GR_FORMAT_ARGB1555, ARGB1555);
PlainMipFilter s_filterRgb888(GR_FORMAT_RGB888, RGB24);
PlainMipFilter s_filterRgb565(GR_FORMAT_RGB565, RGB565);
PlainMipFilter s_filterRgb555(GR_FORMAT_RGB555, RGB555);
PlainMipFilter s_filterAl88(GR_FORMAT_AL88, AL16);
PlainMipFilter s_filterAl44(GR_FORMAT_AL44, AL8);
PlainMipFilter s_filterAl8(GR_FORMAT_AL8, BYTE8);
PlainMipFilter s_filterL8(GR_FORMAT_L8, BYTE8);
PlainMipFilter s_filterA8(GR_FORMAT_A8, BYTE8);
IImgMipBlockFilter s_filterDxt1(GR_FORMAT_DXT1);
IImgMipBlockFilter s_filterDxt2(GR_FORMAT_DXT2);
IImgMipBlockFilter s_filterDxt3(GR_FORMAT_DXT3);
IImgMipBlockFilter s_filterDxt4(GR_FORMAT_DXT4);
IImgMipBlockFilter s_filterDxt5(GR_FORMAT_DXT5);
IImgMipBlockFilter s_filterDxta(GR_FORMAT_DXTA);
IImgMipBlockFilter s_filterDxtl(GR_FORMAT_DXTL);

}  // namespace

// Averages `n` samples, which must be 2 or 4 because the division is a shift. Equal alphas need no
// weighting, so that case shares the plain path. `opaque` is the alpha value of a solid pixel and
// matters in one-bit mode.
void IImgMipAverage(const uint32_t channels[][4], uint32_t n, uint32_t mode, uint32_t opaque, uint32_t out[4]) {
    uint32_t shift = n == 4 ? 2 : 1;
    bool same = true;
    for (uint32_t i = 1; i < n; ++i)
        same = same && channels[i][3] == channels[0][3];
    if (mode == IMG_MIP_PLAIN || same) {
        for (uint32_t c = 0; c < 4; ++c) {
            uint32_t sum = 0;
            for (uint32_t i = 0; i < n; ++i)
                sum += channels[i][c];
            // Adding n / 2 rounds halves up: 1, 2, 2, 3 give (8 + 2) >> 2 = 2, and 0 and 31 give
            // 16.
            out[c] = (sum + n / 2) >> shift;
        }
        if (mode != IMG_MIP_PLAIN)
            out[3] = channels[0][3];
        return;
    }
    if (mode == IMG_MIP_WEIGHTED) {
        uint32_t a = 0;
        for (uint32_t i = 0; i < n; ++i)
            a += channels[i][3];
        // The alphas differ at this point, so at least one is above 0 and the divisions below are
        // defined.
        ASSERT(a);
        for (uint32_t c = 0; c < 3; ++c) {
            uint32_t sum = 0;
            for (uint32_t i = 0; i < n; ++i)
                sum += channels[i][c] * channels[i][3];
            // Transparent pixels don't darken the result: opaque red and transparent black give
            // 255 * 255 / 255 = 255. The largest sum, 4 * 255 * 255, fits easily in 32 bits.
            out[c] = sum / a;
        }
        // Truncates, unlike the plain path: alphas 255 and 0 give 127.
        out[3] = a >> shift;
        return;
    }
    // One bit of alpha: the pixels without it have no colour to give.
    uint32_t t = 0, sum[3] = {0, 0, 0};
    // Each alpha must be 0 or `opaque`. As they are not all equal here, `t` ends between 1 and n -
    // 1 and can divide below.
    for (uint32_t i = 0; i < n; ++i) {
        if (channels[i][3] != opaque)
            continue;
        ++t;
        for (uint32_t c = 0; c < 3; ++c)
            sum[c] += channels[i][c];
    }
    for (uint32_t c = 0; c < 3; ++c)
        out[c] = sum[c] / t;
    // One solid pixel of four leaves the result transparent, though its colour is still written.
    // Two or three make it solid, and so does one of a pair.
    out[3] = (n == 2 || t == 2 || t == 3) ? opaque : 0;
}

// The registry entry is a member of the filter, so the filter must stay at one address while
// registered; copying is deleted for that reason.
ImgMipFilter::ImgMipFilter(uint32_t format) { MipRegistry::Add(&m_node, format, this); }

ImgMipFilter::~ImgMipFilter() { MipRegistry::Remove(&m_node); }

// With equal alphas the colours average plainly even when all are transparent: blues 0, 3, 1 and 4
// give (8 + 2) >> 2 = 2.
uint32_t ImgMipAverage4(uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
    uint32_t ch[4][4], out[4];
    const uint32_t pixels[4] = {p, q, r, s};
    for (uint32_t i = 0; i < 4; ++i)
        Unpack(ARGB32, reinterpret_cast<const uint8_t*>(&pixels[i]), ch[i]);
    IImgMipAverage(ch, 4, IMG_MIP_WEIGHTED, 255, out);
    return out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
}

uint32_t ImgMipAverage2(uint32_t p, uint32_t q) {
    uint32_t ch[2][4], out[4];
    const uint32_t pixels[2] = {p, q};
    for (uint32_t i = 0; i < 2; ++i)
        Unpack(ARGB32, reinterpret_cast<const uint8_t*>(&pixels[i]), ch[i]);
    IImgMipAverage(ch, 2, IMG_MIP_WEIGHTED, 255, out);
    return out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
}

// Works downwards from the last provided level, each new level being the source of the next, so a
// wrong level spoils those below it. Levels above the last provided one are not read.
void ImgMipGenerate(ImgLevels levels, uint32_t format, const Coord2u& dims, const uint32_t* pitches,
                    uint32_t levelsProvided, uint32_t levelsRequested) {
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT(levelsProvided);
    // Equal counts write nothing, yet the format must still have a filter because the lookup comes
    // before the loop.
    ASSERT(levelsProvided <= levelsRequested);
    const ImgMipFilter* shrink = MipRegistry::Find(format);
    ASSERT(shrink);
    Coord2u prevDims = ImgCalcLevelDims(dims, levelsProvided - 1);
    uint32_t sourcePitch = pitches ? pitches[levelsProvided - 1] : 0;
    for (uint32_t n = levelsProvided; n < levelsRequested; ++n) {
        // The filters read exactly two source pixels per halved side, so an odd side would lose
        // its last row or column. 6x6 reaches 3x3 and stops here when a third level is asked for.
        ASSERT((prevDims.x == 1) || !(prevDims.x & 1));
        ASSERT((prevDims.y == 1) || !(prevDims.y & 1));
        Coord2u nextDims(prevDims.x > 1 ? prevDims.x >> 1 : 1, prevDims.y > 1 ? prevDims.y >> 1 : 1);
        uint32_t destPitch = pitches ? pitches[n] : 0;
        // A side that has reached 1 stays there while the other goes on halving: 256x64 uses
        // ShrinkXY down to 4x1, then ShrinkX.
        if (prevDims.x > nextDims.x) {
            if (prevDims.y > nextDims.y)
                shrink->ShrinkXY(levels[n], destPitch, nextDims, levels[n - 1], sourcePitch);
            else
                shrink->ShrinkX(levels[n], destPitch, nextDims, levels[n - 1], sourcePitch);
        } else {
            // Fires when more levels are requested than exist, since nothing is left to halve
            // after 1x1.
            ASSERT(prevDims.y > nextDims.y);
            shrink->ShrinkY(levels[n], destPitch, nextDims, levels[n - 1], sourcePitch);
        }
        prevDims = nextDims;
        sourcePitch = destPitch;
    }
}
