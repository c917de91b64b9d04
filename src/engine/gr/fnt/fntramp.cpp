// Implements the colour ramp cache of fntramp.h.
#include "engine/gr/fnt/fntramp.h"

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"

namespace {

// Caches ready-made pixel ramps that map glyph coverage to coloured pixels, one per combination of
// format, colour and four levels. FontRampGet looks a key up in the shared table and, on a miss,
// has RampBuild fill a new ramp through the current pixel converter. Each use resets a ramp's age,
// and FontRampSweep raises the ages and deletes ramps left unused too long.
struct RampKey {
    uint32_t format;
    uint32_t color;
    uint16_t alphaLevels;  // alphaLow + 256 x alphaHigh
    uint16_t colorLevels;  // colorLevel + 256 x brightLevel

    using Arg = const RampKey&;
    // The sum of the format, the four colour bytes and the four level bytes.
    static uint32_t Hash(const RampKey& key) {
        // Colours with the same bytes in another order share a sum, so Equals has to compare every
        // field.
        uint32_t sum = key.format;
        for (uint32_t shift = 0; shift < 32; shift += 8)
            sum += (key.color >> shift) & 0xFF;
        return sum + (key.alphaLevels & 0xFF) + (key.alphaLevels >> 8) + (key.colorLevels & 0xFF) +
               (key.colorLevels >> 8);
    }
    bool Equals(const RampKey& other) const {
        return format == other.format && color == other.color && alphaLevels == other.alphaLevels &&
               colorLevels == other.colorLevels;
    }
};

struct CFontRamp {
    RampKey key;  // first: the table compares it here
    THashLink<CFontRamp> link;
    uint32_t age;
    uint32_t m_ramp[FONT_RAMP_ENTRIES];
};

// Ramps live 6000 frames without use.
const uint32_t FONT_RAMP_MAX_AGE = 6001;

THashTable<CFontRamp, RampKey>& Ramps() {
    static THashTable<CFontRamp, RampKey> s_ramps(int32_t(offsetof(CFontRamp, link)));
    return s_ramps;
}

uint32_t PassThrough(uint32_t argb) { return argb; }

FontPixelConverter s_converter = PassThrough;

uint32_t Channel(uint32_t color, uint32_t shift) { return (color >> shift) & 0xFF; }
uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }
uint32_t Max(uint32_t a, uint32_t b) { return a > b ? a : b; }

void RampBuild(CFontRamp* ramp) {
    const uint32_t color = ramp->key.color, A = color >> 24;
    const uint32_t L0 = ramp->key.alphaLevels & 0xFF, L1 = ramp->key.alphaLevels >> 8;
    const uint32_t L2 = ramp->key.colorLevels & 0xFF, L3 = ramp->key.colorLevels >> 8;
    ASSERT(L2);
    // Channels in the order B, G, R.
    uint32_t base[3], dark[3], bright[3];
    for (uint32_t c = 0; c < 3; ++c) {
        base[c] = Channel(color, 8 * c);
        // Scales the base down when L1 is below L2: base 200 with L1 100 and L2 200 gives 100.
        // Otherwise dark equals base.
        dark[c] = base[c] * Min(L1, L2) / L2;
    }
    // A grey doubles until it is capped: 100 gives (100 + 500) / 3 = 200.
    bright[0] = Min(255, (Max(base[1], base[2]) + 5 * base[0]) / 3);
    bright[1] = Min(255, (Max(base[2], base[0]) + 5 * base[1]) / 3);
    bright[2] = Min(255, (Max(base[0], base[1]) + 5 * base[2]) / 3);

    uint32_t alpha[256], rgb[256][3];
    for (uint32_t c = 0; c < 256; ++c) {
        // With L0 50, L1 150 and A 255, coverage 100 gives 50 * 255 / 100 = 127. If L1 is not
        // above L0 the middle case is never reached, so its divisor cannot be 0.
        alpha[c] = c <= L0 ? 0 : c < L1 ? (c - L0) * A / (L1 - L0) : A;
        for (uint32_t k = 0; k < 3; ++k) {
            int32_t v;
            if (c <= L2) {
                // The order of the tests keeps both divisors positive: L2 - L1 is used just for c
                // above L1 and up to L2, L3 - L2 just for c between L2 and L3.
                v = c <= L1 ? int32_t(dark[k])
                            : int32_t(dark[k]) + (int32_t(base[k]) - int32_t(dark[k])) * int32_t(c - L1) / int32_t(L2 - L1);
            } else if (c >= L3) {
                v = int32_t(bright[k]);
            } else {
                v = int32_t(base[k]) + (int32_t(bright[k]) - int32_t(base[k])) * int32_t(c - L2) / int32_t(L3 - L2);
            }
            rgb[c][k] = uint32_t(v);
        }
        ramp->m_ramp[FONT_RAMP_NORMAL + c] =
            s_converter(alpha[c] << 24 | rgb[c][2] << 16 | rgb[c][1] << 8 | rgb[c][0]);
    }
    for (uint32_t row = 0; row < 16; ++row) {
        for (uint32_t c = 0; c < 256; ++c) {
            // Composites the text pixel over black whose alpha is that of coverage 16 * row.
            // Alphas 102 below and 153 above give t = 153 * 102 / 255 = 61 and a = 194, and a
            // channel of 200 becomes 200 * 153 / 194 = 157. At t == 255 a is 0, so the division is
            // avoided. Row 0 has no black and must equal the normal ramp.
            uint32_t t = (255 - alpha[16 * row]) * (255 - alpha[c]) / 255, a = 255 - t, ch[3];
            for (uint32_t k = 0; k < 3; ++k)
                ch[k] = t == 255 ? rgb[c][k] : rgb[c][k] * alpha[c] / a;
            uint32_t index = FONT_RAMP_BLENDED_BLACK + 256 * row + c;
            ramp->m_ramp[index] = s_converter(a << 24 | ch[2] << 16 | ch[1] << 8 | ch[0]);
            ASSERT(row || (ramp->m_ramp[index] == ramp->m_ramp[c + FONT_RAMP_NORMAL]));
        }
    }
}

}  // namespace

// Cached ramps keep the pixels of the converter they were built with; a FontRampSweep with nonzero
// `all` drops them so they are rebuilt.
void FontRampSetPixelConverter(FontPixelConverter converter) { s_converter = converter ? converter : PassThrough; }

const uint32_t* FontRampGet(uint32_t format, uint32_t color, const FontRampLevels& levels) {
    RampKey key = {format, color, uint16_t(levels.alphaLow | levels.alphaHigh << 8),
                   uint16_t(levels.colorLevel | levels.brightLevel << 8)};
    CFontRamp* ramp = Ramps().Find(key);
    if (!ramp) {
        ramp = MemNewObject<CFontRamp>(__FILE__, __LINE__);
        // RampBuild reads the colour and levels from the key, so it must be set first.
        ramp->key = key;
        RampBuild(ramp);
        Ramps().Add(ramp, RampKey::Hash(key));
    }
    // The returned pointer is good until a sweep deletes the ramp.
    ramp->age = 0;
    return ramp->m_ramp;
}

void FontRampSweep(uint32_t all) {
    CFontRamp* ramp = Ramps().Head();
    while (ramp) {
        // The successor is fetched first because the ramp and its link may be deleted below.
        CFontRamp* next = Ramps().Next(ramp);
        if (all || ++ramp->age >= FONT_RAMP_MAX_AGE) {
            Ramps().Remove(ramp);
            MemDeleteObject(ramp);
        }
        ramp = next;
    }
}

uint32_t FontRampTestCount() {
    uint32_t count = 0;
    for (CFontRamp* ramp = Ramps().Head(); ramp; ramp = Ramps().Next(ramp))
        ++count;
    return count;
}
