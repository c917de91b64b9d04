// The font converters of grfontconv.h.
#include "engine/gr/grfontconv.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"

namespace {

using FontRegistry = THashTable<GrFontConverter, GrFontConverterKey>;

// Built on first use, which is inside the constructor of s_fontRegistrar. It is therefore ready
// for the registrations and destroyed after the registrar, whose destructor still removes from it.
FontRegistry& Converters() {
    static FontRegistry s_fontConverters(int32_t(offsetof(GrFontConverter, link)));
    return s_fontConverters;
}

// The coverage of one band, 0 outside it.
struct Band {
    // Rows follow each other without padding, `width` bytes each.
    const uint8_t* coverage;
    int32_t width;
    int32_t height;

    // Signed coordinates let the effects ask for neighbours at -1 or past the edge without checks
    // of their own.
    uint32_t At(int32_t x, int32_t y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : coverage[y * width + x];
    }
    // The coverage summed over the square of `radius` around (x, y), inside the band.
    uint32_t Sum(int32_t x, int32_t y, int32_t radius) const {
        // At most 9 * 255 = 2295 for radius 1 and 25 * 255 = 6375 for radius 2, the middle texel
        // included.
        uint32_t sum = 0;
        for (int32_t dy = -radius; dy <= radius; ++dy) {
            for (int32_t dx = -radius; dx <= radius; ++dx)
                sum += At(x + dx, y + dy);
        }
        return sum;
    }
};

// The ramp entry of a blended row (0 to 15) for coverage `v`.
uint32_t Blended(uint32_t row, uint32_t v) {
    // Each row has 256 entries, one per coverage: row 2 with coverage 100 is entry 612 after the
    // first blended one. Coverage without an effect behind it indexes the start of the ramp
    // directly.
    return FONT_RAMP_BLENDED_BLACK + row * 256 + v;
}

uint32_t Plain(const Band& band, int32_t x, int32_t y) {
    return band.At(x, y);
}

// Widens each glyph by one pixel to the right, which CIGrFont::Measure allows for with an extra
// pixel of gap.
uint32_t Bold(const Band& band, int32_t x, int32_t y) {
    return std::max(band.At(x - 1, y), band.At(x, y));
}

uint32_t Invert(const Band& band, int32_t x, int32_t y) {
    return 255 - band.At(x, y);
}

// The more coverage in the 3 x 3 square, the higher the row: a sum of 300 gives row 9, and from
// 512 on it stays at 15, as 512 / 32 would be one row too many. A sum of 0 or 1 leaves the plain
// entry.
uint32_t Outline(const Band& band, int32_t x, int32_t y) {
    uint32_t v = band.At(x, y);
    uint32_t sum = band.Sum(x, y, 1);
    if (sum >= 512)
        return Blended(15, v);
    return sum >= 2 ? Blended(sum / 32, v) : v;
}

// Coverage of 1 to 255 behind the texel gives rows 0 to 15; none leaves the plain entry.
uint32_t ShadowFrom(uint32_t behind, uint32_t v) {
    return behind ? Blended(behind / 16, v) : v;
}

// Looking up and to the left makes the shadow fall down and to the right.
uint32_t Shadow(const Band& band, int32_t x, int32_t y) {
    return ShadowFrom(band.At(x - 1, y - 1), band.At(x, y));
}

uint32_t ShadowUpLeft(const Band& band, int32_t x, int32_t y) {
    return ShadowFrom(band.At(x + 1, y + 1), band.At(x, y));
}

// The 5 x 5 sum is divided by 12 and capped at 255, so twelve fully covered texels already give
// the highest row, 15. A sum below 12 gives no glow.
uint32_t Glow(const Band& band, int32_t x, int32_t y) {
    uint32_t v = band.At(x, y);
    uint32_t sum = std::min<uint32_t>(255, band.Sum(x, y, 2) / 12);
    return sum ? Blended(sum / 16, v) : v;
}

// `destPitch` counts texels, not bytes. The effects read neighbours from `coverage` while `dest`
// is written, so the two must not overlap, and `ramp` must reach as far as the entries `Index`
// returns.
template <class Texel, uint32_t (*Index)(const Band&, int32_t, int32_t)>
void Convert(void* dest, uint32_t destPitch, const uint8_t* coverage, uint32_t width, uint32_t height,
             const uint32_t* ramp) {
    Band band = {coverage, int32_t(width), int32_t(height)};
    Texel* out = static_cast<Texel*>(dest);
    for (int32_t y = 0; y < band.height; ++y) {
        for (int32_t x = 0; x < band.width; ++x)
            out[size_t(y) * destPitch + x] = Texel(ramp[Index(band, x, y)]);
    }
}

#define GR_FONT_CONVERTER(size, texel, effects, index) {{size, effects}, Convert<texel, index>, {}}

// The registered converters in registration order; the 4-byte converters without effects, for
// inversion and for the shadow come twice, the first of each pair being the one found.
struct FontRegistrar {
    // The registry links these entries through their own link member, so the array must stay in
    // place while they are registered.
    GrFontConverter converters[16] = {
        GR_FONT_CONVERTER(1, uint8_t, 0, Plain),
        GR_FONT_CONVERTER(2, uint16_t, 0, Plain),
        GR_FONT_CONVERTER(4, uint32_t, 0, Plain),
        GR_FONT_CONVERTER(4, uint32_t, 0, Plain),
        GR_FONT_CONVERTER(2, uint16_t, GR_FONT_BOLD, Bold),
        GR_FONT_CONVERTER(1, uint8_t, GR_FONT_INVERT, Invert),
        GR_FONT_CONVERTER(2, uint16_t, GR_FONT_INVERT, Invert),
        GR_FONT_CONVERTER(4, uint32_t, GR_FONT_INVERT, Invert),
        GR_FONT_CONVERTER(4, uint32_t, GR_FONT_INVERT, Invert),
        GR_FONT_CONVERTER(2, uint16_t, GR_FONT_OUTLINE, Outline),
        GR_FONT_CONVERTER(1, uint8_t, GR_FONT_SHADOW, Shadow),
        GR_FONT_CONVERTER(2, uint16_t, GR_FONT_SHADOW, Shadow),
        GR_FONT_CONVERTER(4, uint32_t, GR_FONT_SHADOW, Shadow),
        GR_FONT_CONVERTER(4, uint32_t, GR_FONT_SHADOW, Shadow),
        GR_FONT_CONVERTER(2, uint16_t, GR_FONT_SHADOW_UP_LEFT, ShadowUpLeft),
        GR_FONT_CONVERTER(2, uint16_t, GR_FONT_GLOW, Glow),
    };

    FontRegistrar() {
        for (GrFontConverter& converter : converters)
            Converters().Add(&converter, GrFontConverterKey::Hash(converter.key));
    }
    // Takes the entries out before the array they live in is gone.
    ~FontRegistrar() {
        for (GrFontConverter& converter : converters)
            Converters().Remove(&converter);
    }
} s_fontRegistrar;

#undef GR_FONT_CONVERTER

}  // namespace

// The effects must match a registered key exactly and are not combined. Bold with shadow, or a
// glow at 4 bytes, has no converter and is drawn without effects after a warning.
const GrFontConverter* FontConverterFind(uint32_t texelSize, uint32_t effects) {
    uint32_t masked = effects & GR_FONT_EFFECT_MASK;
    const GrFontConverter* conv = Converters().Find({texelSize, masked});
    if (!conv) {
        LogMsg(2, "FontConvert(): No converter available for effects 0x%x", unsigned(masked));
        // Texel sizes 1, 2 and 4 have an entry without effects; another size ends at the
        // assertion.
        conv = Converters().Find({texelSize, 0});
    }
    ASSERT(conv);
    return conv;
}
