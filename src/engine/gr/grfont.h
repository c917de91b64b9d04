// Fonts of the graphics core: glyph ranges from glyph files, metrics, text measurement and text
// models (one textured quad per glyph). The frame toolkit and a few panels draw text with them.
// Graphics thread only.
//
// Interim: the fonts come with the graphics core's font work. Until then a font reads no glyph
// file and measures every character as a fixed cell: a character below U+1100 is half the height
// wide, any other as wide as the height, plus one unit for bold (GR_FONT_BOLD). Its text models
// keep their text for the interface's tests (GrTestModel).
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/img/imgfmt.h"

typedef HHandle HGrFont;

const uint32_t GR_FONT_KEY = HandleKey("grfo");

// Text flags.
const uint32_t GR_FONT_BOLD = 0x1;
const uint32_t GR_FONT_ACCELERATORS = 0x2;
const uint32_t GR_FONT_OUTLINE = 0x8;
const uint32_t GR_FONT_SHADOW = 0x10;
const uint32_t GR_FONT_GLOW = 0x40;

// A font without ranges whose glyphs are at most `glyphDims.x` wide and `glyphDims.y` high.
HGrFont GrFontCreate(uint32_t autoMetrics, const Coord2u& glyphDims);
// The built-in font: glyphs 18 x 21.
HGrFont GrFontCreateDefault();
// Adds the characters `firstChar` to `termChar` - 1, whose glyphs are in the file `fileName`.
void GrFontAddRange(HGrFont font, uint32_t firstChar, uint32_t termChar, const wchar_t* fileName);
// {largest glyph width, cell height} in pixels.
Coord2u GrFontGetDims(HGrFont font);
// How many of the `count` characters of `text` (-1: to the terminator) fit into `maxWidth` when
// drawn `height` high (> 0) with `flags`, and their width; either output may be null, not both.
void GrFontMeasure(HGrFont font, const wchar_t* text, int32_t count, float maxWidth, float height, uint32_t flags,
                   uint32_t* chars, float* width);
// A model of the `count` characters of `text` drawn `height` high with its lower left corner at
// `position` {x, y, z}, clipped to `clip` {x1, y1, x2, y2}, in ARGB `*color` with `flags`.
HGrModel GrFontBuildModel(HGrFont font, const wchar_t* text, int32_t count, float height, const float* position,
                          const float* clip, const uint32_t* color, uint32_t flags);

// --- For tests (interim) ---

struct GrTestFontRange {
    uint32_t firstChar;
    uint32_t termChar;
    const wchar_t* fileName;
};
// The ranges of a font, `index` below GrTestFontRangeCount.
uint32_t GrTestFontRangeCount(HGrFont font);
GrTestFontRange GrTestFontRangeAt(HGrFont font, uint32_t index);
// Whether the font is the built-in one; the number of fonts made so far.
bool GrTestFontIsDefault(HGrFont font);
uint32_t GrTestFontCreations();
