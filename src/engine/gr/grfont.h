// Fonts and text models: every text on screen is a small model of textured quads. A font holds
// character ranges whose glyph records (run-length coded coverage, engine/gr/fnt) live in glyph
// files of the archive, loaded on first use and unloaded after five minutes without use; it derives
// its metrics (coverage levels, spacing, space width) from them, measures texts and turns a string,
// a height, a position, a clip rectangle, a colour and text flags into a model. The frame
// toolkit's text drawing and a few panels call it; the device calls GrFontEndFrame each frame.
// Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/fnt/fntramp.h"
#include "engine/gr/grfontconv.h"
#include "engine/gr/img/imgfmt.h"

typedef HHandle HGrFont;
typedef HHandle HGrModel;

const uint32_t GR_FONT_KEY = HandleKey("grfo");

// Text flags beside the converter effects of grfontconv.h.
const uint32_t GR_FONT_ACCELERATORS = 0x2;  // an underscore underlines the next character
const uint32_t GR_FONT_STRIKEOUT = 0x80;
const uint32_t GR_FONT_UNDERLINE = 0x100;

// Metrics a font derives itself (GrFontDesc::flags).
const uint32_t GR_FONT_AUTO_ALPHA_LOW = 0x1;
const uint32_t GR_FONT_AUTO_ALPHA_HIGH = 0x2;
const uint32_t GR_FONT_AUTO_COLOR_LEVEL = 0x4;
const uint32_t GR_FONT_AUTO_BRIGHT_LEVEL = 0x8;
const uint32_t GR_FONT_AUTO_SPACING = 0x10;
const uint32_t GR_FONT_AUTO_SPACE_WIDTH = 0x20;

// A font's metrics: the four coverage levels of its colour ramps, the pixels between letters, the
// width of a space and the coverage counted as ink by kerning.
struct GrFontDesc {
    uint32_t flags;
    uint8_t alphaLow;
    uint8_t alphaHigh;
    uint8_t colorLevel;
    uint8_t brightLevel;
    uint32_t spacing;
    uint32_t spaceWidth;
    uint8_t inkThreshold;
};

// A font without ranges of glyphs at most `glyphDims.x` wide in cells `glyphDims.y` high. With
// `autoMetrics` every metric is derived from the glyphs, else only spacing and space width (the
// levels fixed at 0, 255, 255, 255).
HGrFont GrFontCreate(uint32_t autoMetrics, const Coord2u& glyphDims);
// The built-in font: 18 x 21 cells, characters from 33 on, held in the program.
HGrFont GrFontCreateDefault();
// Adds the characters `firstChar` up to `termChar` - 1, whose glyph records are the file
// `fileName`, loaded on first use. The name comes from the content: only a file of the archive is
// accepted, anything else is refused with a warning (the characters then show as spaces).
void GrFontAddRange(HGrFont font, uint32_t firstChar, uint32_t termChar, const wchar_t* fileName);
// {maximum glyph width, cell height}; {0, 0} for a bad handle.
Coord2u GrFontGetDims(HGrFont font);
// Measures `count` characters of `text` (-1: up to its terminator) drawn `height` high with `flags`:
// how many fit within `maxWidth` (into `*chars`) and the width they take (into `*width`), both in the
// caller's units. At least one output must be given.
void GrFontMeasure(HGrFont font, const wchar_t* text, int32_t count, float maxWidth, float height, uint32_t flags,
                   uint32_t* chars, float* width);
// A new model of `count` characters of `text` drawn `height` high with its lower left corner at
// position {x, y, z} (y up), cut by `clip` {minX, minY, maxX, maxY}, in `*color` (ARGB) with
// `flags`; null on a bad argument.
HGrModel GrFontBuildModel(HGrFont font, const wchar_t* text, int32_t count, float height, const float position[3],
                          const float clip[4], const uint32_t* color, uint32_t flags);
// Unloads the file ranges of every font unused for five minutes.
void GrFontFlushUnused();
// Per-frame bookkeeping: the frame's range clock and the page count.
void GrFontEndFrame();

// The description of a font, for tests.
const GrFontDesc* GrFontTestGetDesc(HGrFont font);
