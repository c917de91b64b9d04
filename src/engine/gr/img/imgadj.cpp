// Implements the colour adjustment of imgadj.h.
#include "engine/gr/img/imgadj.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgprec.h"

namespace {

// The colour matrix in 16.16 fixed point, where 65536 stands for 1.0, with the rows and columns of
// ImgAdjMatrix. ImgAdjust converts once per call, so the operations work on texels in integers.
struct FixedMatrix {
    int32_t m[3][4];
};

// One format's operation on one level.
class AdjOp {
public:
    // Each operation is a static object that registers itself under its format as it is
    // constructed, so ImgAdjust can find it once this file's statics are initialised. The registry
    // gets the address of the member m_node, so an operation must stay where it was built until
    // its destructor removes the node.
    AdjOp(uint32_t format) { TImgRegistry<AdjOp>::Add(&m_node, format, this); }
    virtual ~AdjOp() { TImgRegistry<AdjOp>::Remove(&m_node); }
    virtual void Adjust(uint8_t* bits, const Coord2u& dims, const FixedMatrix& fixed) const = 0;

private:
    TImgRegNode<AdjOp> m_node;
};

// Takes a channel in 16.16 fixed point. Clamping comes before the shift: a negative sum gives 0,
// and 256.0 (0x1000000) is cut to 0xFFFFFF, which shifts down to 255. The fraction is dropped, not
// rounded.
uint32_t ClampChannel(int32_t r) { return uint32_t(r < 0 ? 0 : r > 0xFFFFFF ? 0xFFFFFF : r) >> 16; }

// Transforms 8-bit blue, green, red in place.
void Transform(const FixedMatrix& f, uint32_t c[3]) {
    // The inputs are copied because c is overwritten row by row while later rows still need the
    // old values. They are signed since factors may be negative. A row's sum has to fit 32 bits,
    // roughly -32768 to 32767 in 8-bit units.
    int32_t in[3] = {int32_t(c[0]), int32_t(c[1]), int32_t(c[2])};
    for (uint32_t row = 0; row < 3; ++row)
        c[row] = ClampChannel(f.m[row][0] * in[0] + f.m[row][1] * in[1] + f.m[row][2] * in[2] + f.m[row][3]);
}

// The weights for red, green and blue add up to 65793 (0x10101), slightly over 65536, which keeps
// greys exact despite the truncating shift: 255 * 65793 is 0xFFFFFF, and that shifts down to 255.
uint32_t Luminance(uint32_t l, const FixedMatrix& f) {
    uint32_t c[3] = {l, l, l};
    Transform(f, c);
    return (14443 * c[2] + 46649 * c[1] + 4701 * c[0]) >> 16;
}

// Packed colour formats: channel fields blue, green, red widened to 8 bits and narrowed back;
// the bits outside them are kept, except those in `clear`.
class PackedColorOp : public AdjOp {
public:
    // `shift` and `bits` list the channels in the matrix's order: blue, green, red. Bits named in
    // `clear` are stored as 0 whatever they held before.
    PackedColorOp(uint32_t format, uint32_t bytes, const uint32_t shift[3], const uint32_t bits[3], uint32_t clear)
        : AdjOp(format), m_bytes(bytes), m_clear(clear) {
        for (uint32_t c = 0; c < 3; ++c) {
            m_shift[c] = shift[c];
            m_bits[c] = bits[c];
        }
    }
    void Adjust(uint8_t* bits, const Coord2u& dims, const FixedMatrix& f) const override {
        // Texels are walked as one run of m_bytes each, with no padding between rows. The product
        // is taken in size_t so that large dims do not wrap in 32 bits.
        for (size_t i = 0, n = size_t(dims.x) * dims.y; i < n; ++i, bits += m_bytes) {
            uint32_t v = uint32_t(IImgLoadBytes(bits, m_bytes)), c[3], keep = v & ~m_clear;
            for (uint32_t k = 0; k < 3; ++k) {
                uint32_t field = (v >> m_shift[k]) & ((1u << m_bits[k]) - 1);
                // Cuts the channel's old bits out of `keep` so that the new value can be ORed in
                // later. For the green of RGB565 the mask is 0x3F << 5, which is 0x7E0.
                keep &= ~(((1u << m_bits[k]) - 1) << m_shift[k]);
                c[k] = Widen(m_bits[k], field);
            }
            Transform(f, c);
            for (uint32_t k = 0; k < 3; ++k)
                keep |= Narrow(m_bits[k], c[k]) << m_shift[k];
            IImgStoreBytes(bits, m_bytes, keep);
        }
    }

private:
    // Widths other than 4, 5 and 6 pass through unchanged, which suits 8-bit fields. A format with
    // another field width needs a case both here and in Narrow.
    static uint32_t Widen(uint32_t bits, uint32_t v) {
        return bits == 4 ? ImgPrec4To8(v) : bits == 5 ? ImgPrec5To8(v) : bits == 6 ? ImgPrec6To8(v) : v;
    }
    static uint32_t Narrow(uint32_t bits, uint32_t v) {
        return bits == 4 ? ImgPrec8To4(v) : bits == 5 ? ImgPrec8To5(v) : bits == 6 ? ImgPrec8To6(v) : v;
    }
    uint32_t m_bytes, m_clear;
    uint32_t m_shift[3], m_bits[3];
};

// Luminance formats: the luminance field transformed as a grey and replaced by the luminance of
// the result; the alpha field kept.
class LuminanceOp : public AdjOp {
public:
    LuminanceOp(uint32_t format, uint32_t bytes, uint32_t lumBits) : AdjOp(format), m_bytes(bytes), m_lumBits(lumBits) {}
    void Adjust(uint8_t* bits, const Coord2u& dims, const FixedMatrix& f) const override {
        // The luminance sits in the low bits and the alpha above it. For AL44 the mask is 0x0F and
        // the high nibble survives; for AL8 and L8 the mask 0xFF covers the whole texel.
        uint32_t mask = (1u << m_lumBits) - 1;
        for (size_t i = 0, n = size_t(dims.x) * dims.y; i < n; ++i, bits += m_bytes) {
            uint32_t v = uint32_t(IImgLoadBytes(bits, m_bytes));
            uint32_t l = m_lumBits == 4 ? ImgPrec4To8(v & mask) : v & mask;
            uint32_t out = Luminance(l, f);
            IImgStoreBytes(bits, m_bytes, (v & ~mask) | (m_lumBits == 4 ? ImgPrec8To4(out) : out));
        }
    }

private:
    uint32_t m_bytes, m_lumBits;
};

// The end points of a colour block transformed, giving P (from c0) and Q (from c1).
void TransformEnds(uint32_t ends, const FixedMatrix& f, uint32_t* p, uint32_t* q) {
    uint32_t out[2];
    for (uint32_t e = 0; e < 2; ++e) {
        // c0 is the low half of the word and c1 the high half, both 5-6-5 with blue lowest: 0xF81F
        // splits into blue 31, green 0, red 31.
        uint32_t v = (ends >> (16 * e)) & 0xFFFF;
        uint32_t c[3] = {ImgPrec5To8(v & 0x1F), ImgPrec6To8((v >> 5) & 0x3F), ImgPrec5To8(v >> 11)};
        Transform(f, c);
        out[e] = ImgPrec8To5(c[0]) | ImgPrec8To6(c[1]) << 5 | ImgPrec8To5(c[2]) << 11;
    }
    *p = out[0];
    *q = out[1];
}

// The colour block at `part` in four-colour order: c0 = max, c1 = min, the indices following.
void AdjustFourColor(uint8_t* part, uint32_t p, uint32_t q) {
    // DXT1 reads four colours only when c0 > c1. If the transform reversed the ends they are
    // exchanged, and the XOR flips the low bit of each index, trading 0 with 1 and 2 with 3, so
    // texels keep their colours. Equal ends would select three-colour mode, where index 3 is
    // transparent, so the indices become 0.
    uint32_t indices = IImgLoad32(part + 4);
    if (p == q)
        indices = 0;
    else if (p < q)
        indices ^= 0x55555555;
    IImgStore32(part, (p > q ? p : q) | (p > q ? q : p) << 16);
    IImgStore32(part + 4, indices);
}

class Dxt1Op : public AdjOp {
public:
    Dxt1Op() : AdjOp(GR_FORMAT_DXT1) {}
    void Adjust(uint8_t* bits, const Coord2u& dims, const FixedMatrix& f) const override {
        // Sides round up to whole 4x4 blocks: a 5x3 level has 2 x 1 blocks.
        uint32_t blocks = ((dims.x + 3) / 4) * ((dims.y + 3) / 4);
        for (uint32_t b = 0; b < blocks; ++b, bits += 8) {
            uint32_t ends = IImgLoad32(bits), p, q;
            TransformEnds(ends, f, &p, &q);
            // The mode is read from the ends as they were stored, because the transform can
            // reverse their order.
            if ((ends & 0xFFFF) > (ends >> 16)) {
                AdjustFourColor(bits, p, q);
                continue;
            }
            // Three colours and transparency: keep c0 <= c1, trading indices 0 and 1 on a swap.
            uint32_t indices = IImgLoad32(bits + 4);
            // Index 2 is the midpoint of the ends, the same either way round, and index 3 is
            // transparent, so both stay as they are. Equal ends already satisfy c0 <= c1 and need
            // no swap.
            if (p > q) {
                uint32_t swapped = 0;
                for (uint32_t i = 0; i < 16; ++i) {
                    uint32_t k = (indices >> (2 * i)) & 3;
                    swapped |= (k < 2 ? k ^ 1 : k) << (2 * i);
                }
                indices = swapped;
            }
            IImgStore32(bits, (p > q ? q : p) | (p > q ? p : q) << 16);
            IImgStore32(bits + 4, indices);
        }
    }
};

// Formats whose 16-byte blocks hold alpha in the first 8 bytes, left untouched, and colour in the
// last 8. The colour part is treated as four-colour whatever the order of its ends, without the
// mode test Dxt1Op makes.
class Dxt16Op : public AdjOp {
public:
    explicit Dxt16Op(uint32_t format) : AdjOp(format) {}
    void Adjust(uint8_t* bits, const Coord2u& dims, const FixedMatrix& f) const override {
        uint32_t blocks = ((dims.x + 3) / 4) * ((dims.y + 3) / 4);
        for (uint32_t b = 0; b < blocks; ++b, bits += 16) {
            uint32_t p, q;
            TransformEnds(IImgLoad32(bits + 8), f, &p, &q);
            AdjustFourColor(bits + 8, p, q);
        }
    }
};

// DXTL blocks are decoded, their texels transformed and the block encoded again.
class DxtlOp : public AdjOp {
public:
    DxtlOp() : AdjOp(GR_FORMAT_DXTL) {}
    void Adjust(uint8_t* bits, const Coord2u& dims, const FixedMatrix& f) const override {
        uint32_t blocks = ((dims.x + 3) / 4) * ((dims.y + 3) / 4);
        for (uint32_t b = 0; b < blocks; ++b, bits += 16) {
            uint32_t pixels[16], words[4], count;
            // Decoding and encoding must use the same alpha and colour modes. Fitting the texels
            // to a block again can lose precision, so even the identity matrix is not certain to
            // give back the same bytes.
            ImgDxtDecodeBlock(pixels, bits, DXT_ALPHA_INTERP, DXT_COLOR_SCALED);
            for (uint32_t& p : pixels) {
                uint32_t c[3] = {p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF};
                Transform(f, c);
                p = (p & 0xFF000000) | c[0] | c[1] << 8 | c[2] << 16;
            }
            ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_INTERP, DXT_COLOR_SCALED);
            for (uint32_t w = 0; w < 4; ++w)
                IImgStore32(bits + 4 * w, words[w]);
        }
    }
};

const uint32_t s_shift8888[3] = {0, 8, 16}, s_bits8888[3] = {8, 8, 8};
const uint32_t s_shift4444[3] = {0, 4, 8}, s_bits4444[3] = {4, 4, 4};
const uint32_t s_shift1555[3] = {0, 5, 10}, s_bits555[3] = {5, 5, 5};
const uint32_t s_shift565[3] = {0, 5, 11}, s_bits565[3] = {5, 6, 5};

// AdjOp is local to this file, so these objects are the complete set of adjustable formats. A
// format without one fails the lookup in ImgAdjust.
PackedColorOp s_adjArgb8888(GR_FORMAT_ARGB8888, 4, s_shift8888, s_bits8888, 0);
PackedColorOp s_adjXrgb8888(GR_FORMAT_XRGB8888, 4, s_shift8888, s_bits8888, 0);
PackedColorOp s_adjArgb4444(GR_FORMAT_ARGB4444, 2, s_shift4444, s_bits4444, 0);
PackedColorOp s_adjArgb1555(GR_FORMAT_ARGB1555, 2, s_shift1555, s_bits555, 0);
PackedColorOp s_adjRgb888(GR_FORMAT_RGB888, 3, s_shift8888, s_bits8888, 0);
PackedColorOp s_adjRgb565(GR_FORMAT_RGB565, 2, s_shift565, s_bits565, 0);
// The unused top bit of RGB555 is written as 0, unlike the top byte of XRGB8888 above, which is
// kept.
PackedColorOp s_adjRgb555(GR_FORMAT_RGB555, 2, s_shift1555, s_bits555, 0x8000);
LuminanceOp s_adjAl88(GR_FORMAT_AL88, 2, 8);
LuminanceOp s_adjAl44(GR_FORMAT_AL44, 1, 4);
LuminanceOp s_adjAl8(GR_FORMAT_AL8, 1, 8);
LuminanceOp s_adjL8(GR_FORMAT_L8, 1, 8);
Dxt1Op s_adjDxt1;
Dxt16Op s_adjDxt2(GR_FORMAT_DXT2);
Dxt16Op s_adjDxt3(GR_FORMAT_DXT3);
Dxt16Op s_adjDxt4(GR_FORMAT_DXT4);
Dxt16Op s_adjDxt5(GR_FORMAT_DXT5);
DxtlOp s_adjDxtl;

const float INV_SQRT2 = 0.707107f, INV_SQRT6 = 0.408248f, TWO_INV_SQRT6 = 0.816497f, INV_SQRT3 = 0.57735f;

}  // namespace

void ImgAdjMatrixIdentity(ImgAdjMatrix* matrix) {
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            matrix->m[r][c] = r == c ? 1.0f : 0.0f;
}

// Multiplies the two as if each had a fourth row 0 0 0 1, which is why a's own constant starts the
// sum in column 3. The product is built in `out` because each row of it reads all rows of b.
void ImgAdjMatrixCompose(const ImgAdjMatrix* a, ImgAdjMatrix* b) {
    ImgAdjMatrix out;
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            float sum = c == 3 ? a->m[r][3] : 0.0f;
            for (uint32_t k = 0; k < 3; ++k)
                sum += a->m[r][k] * b->m[k][c];
            out.m[r][c] = sum;
        }
    }
    *b = out;
}

void ImgAdjMatrixBrightnessRgb(float blue, float green, float red, float contrast, ImgAdjMatrix* matrix) {
    ImgAdjMatrix l = {};
    const float brightness[3] = {blue, green, red};
    for (uint32_t r = 0; r < 3; ++r) {
        l.m[r][r] = contrast;
        // The constant makes contrast pivot on 128: at brightness 0 an input of 128 stays 128 for
        // any contrast. Contrast 2 gives the constant -128, so 64 becomes 0 and 192 becomes 256,
        // clamped later to 255.
        l.m[r][3] = (2 * brightness[r] + 1 - contrast) * 128;
    }
    ImgAdjMatrixCompose(&l, matrix);
}

void ImgAdjMatrixBrightness(float brightness, float contrast, ImgAdjMatrix* matrix) {
    ImgAdjMatrixBrightnessRgb(brightness, brightness, brightness, contrast, matrix);
}

void ImgAdjMatrixScaleRgb(float blue, float green, float red, ImgAdjMatrix* matrix) {
    ImgAdjMatrix s = {};
    s.m[0][0] = blue;
    s.m[1][1] = green;
    s.m[2][2] = red;
    ImgAdjMatrixCompose(&s, matrix);
}

void ImgAdjMatrixHsv(float hue, float saturation, float value, ImgAdjMatrix* matrix) {
    // m1 turns a colour into two chroma coordinates and, in its last row, a grey one; equal
    // channels give zero chroma. m2 is its transpose, which undoes it because the axes are
    // perpendicular and of unit length.
    const ImgAdjMatrix m1 = {{{INV_SQRT2, 0, -INV_SQRT2, 0},
                              {-INV_SQRT6, TWO_INV_SQRT6, -INV_SQRT6, 0},
                              {INV_SQRT3, INV_SQRT3, INV_SQRT3, 0}}};
    const ImgAdjMatrix m2 = {{{INV_SQRT2, -INV_SQRT6, INV_SQRT3, 0},
                              {0, TWO_INV_SQRT6, INV_SQRT3, 0},
                              {-INV_SQRT2, -INV_SQRT6, INV_SQRT3, 0}}};
    // The turn mixes the two chroma coordinates only, so hue and saturation leave greys alone.
    // With saturation 0 and value 1 each channel becomes the mean of the three.
    float s = saturation * std::cos(hue), t = saturation * std::sin(hue);
    const ImgAdjMatrix rotate = {{{s, t, 0, 0}, {-t, s, 0, 0}, {0, 0, value, 0}}};
    ImgAdjMatrixCompose(&m1, matrix);
    ImgAdjMatrixCompose(&rotate, matrix);
    ImgAdjMatrixCompose(&m2, matrix);
}

void ImgAdjust(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, const ImgAdjMatrix* matrix) {
    ASSERT(ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE));
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT_MSG(levelCount, "levels");
    ASSERT(matrix);
    // A format can pass the class checks above and still have no operation, as R 32F does; this
    // lookup is what stops it.
    const AdjOp* adj = TImgRegistry<AdjOp>::Find(format);
    ASSERT(adj);
    // The cast truncates toward zero, and each entry must lie between -32768 and 32768 to fit. The
    // identity's 1.0 becomes 65536, which gives an 8-bit channel back exactly.
    FixedMatrix fixed;
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            fixed.m[r][c] = int32_t(matrix->m[r][c] * 65536.0f);
    for (uint32_t level = 0; level < levelCount; ++level)
        adj->Adjust(levels[level], ImgCalcLevelDims(dims, level), fixed);
}
