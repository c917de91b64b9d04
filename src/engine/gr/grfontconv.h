// Font converters: the fixed routines, registered before the program starts, that turn one band of
// 8-bit glyph coverage into text pixels of 1, 2 or 4 bytes through a font's colour ramp, with the
// text effects (bold, invert, outline, shadows, glow). The text rasteriser looks them up by texel
// size and effect bits.
#pragma once

#include <cstdint>

#include "base/rtl/hash.h"
#include "engine/gr/fnt/fntramp.h"

const uint32_t GR_FONT_BOLD = 0x01;
const uint32_t GR_FONT_INVERT = 0x04;
const uint32_t GR_FONT_OUTLINE = 0x08;
const uint32_t GR_FONT_SHADOW = 0x10;
const uint32_t GR_FONT_SHADOW_UP_LEFT = 0x20;
const uint32_t GR_FONT_GLOW = 0x40;
// The effect bits a converter is chosen by.
const uint32_t GR_FONT_EFFECT_MASK = 0x7D;


// Writes the `width` x `height` coverage bytes at `coverage` (rows top down) into `dest`, rows
// `destPitch` texels apart, each texel the low bytes of a ramp entry.
typedef void (*GrFontConvertProc)(void* dest, uint32_t destPitch, const uint8_t* coverage, uint32_t width,
                                  uint32_t height, const uint32_t* ramp);

struct GrFontConverterKey {
    using Arg = const GrFontConverterKey&;
    uint32_t texelSize;
    uint32_t effects;

    static uint32_t Hash(const GrFontConverterKey& key) { return (key.effects << 2) ^ key.texelSize; }
    bool Equals(const GrFontConverterKey& key) const {
        return texelSize == key.texelSize && effects == key.effects;
    }
};

// A registered converter; the key comes first, where the registry looks for it.
struct GrFontConverter {
    GrFontConverterKey key;
    GrFontConvertProc convert;
    THashLink<GrFontConverter> link;
};

// The converter for `texelSize` and the effect bits of `effects` (GR_FONT_EFFECT_MASK); when none
// is registered, logs a warning and answers the one without effects.
const GrFontConverter* FontConverterFind(uint32_t texelSize, uint32_t effects);
