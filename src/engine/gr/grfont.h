// Fonts and text models: every text on screen is a small model. A font holds character ranges
// whose glyphs live in glyph files, measures texts and turns a string, a height, a position, a
// clip rectangle, a colour and text flags into a model. The frame toolkit's text drawing calls it;
// the device calls GrFontEndFrame each frame. Graphics thread only.
//
// Interim: the font module is not built yet. A font reads no glyph file and measures every
// character as a fixed cell (a character below U+1100 half the height wide, any other as wide as
// the height, one unit more for bold); a text model is one quad over the text's cells in the
// text's colour. There are no pages and no colour ramps to keep or age.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grfontconv.h"
#include "engine/gr/img/imgfmt.h"

typedef HHandle HGrFont;
typedef HHandle HGrModel;

const uint32_t GR_FONT_KEY = HandleKey("grfo");

// Text flags beside the converter effects of grfontconv.h.
const uint32_t GR_FONT_ACCELERATORS = 0x2;  // an underscore underlines the next character

// A font without ranges of glyphs at most `glyphDims.x` wide in cells `glyphDims.y` high.
HGrFont GrFontCreate(uint32_t autoMetrics, const Coord2u& glyphDims);
// The built-in font: 18 x 21 cells.
HGrFont GrFontCreateDefault();
// Adds the characters `firstChar` up to `termChar` - 1, whose glyphs are the file `fileName`.
void GrFontAddRange(HGrFont font, uint32_t firstChar, uint32_t termChar, const wchar_t* fileName);
// {maximum glyph width, cell height}; {0, 0} for a bad handle.
Coord2u GrFontGetDims(HGrFont font);
// Measures `count` characters of `text` (-1: up to its terminator) drawn `height` high with `flags`:
// how many fit within `maxWidth` (into `*chars`) and the width they take (into `*width`). At least
// one output must be given.
void GrFontMeasure(HGrFont font, const wchar_t* text, int32_t count, float maxWidth, float height, uint32_t flags,
                   uint32_t* chars, float* width);
// A new model of `count` characters of `text` drawn `height` high with its lower left corner at
// position {x, y, z} (y up), cut by `clip` {minX, minY, maxX, maxY}, in `*color` (ARGB) with
// `flags`; null on a bad argument.
HGrModel GrFontBuildModel(HGrFont font, const wchar_t* text, int32_t count, float height, const float position[3],
                          const float clip[4], const uint32_t* color, uint32_t flags);
// Per-frame bookkeeping of the font pages.
void GrFontEndFrame();
// Ages the cached colour ramps (frees them all with `all`).
void FontRampSweep(uint32_t all);

// --- For tests (interim, until the font module records its own) ---

// The number of fonts made so far.
uint32_t GrFontTestCreations();
// Whether `font` is the built-in one; its ranges as {first, term} pairs and their files.
bool GrFontTestIsDefault(HGrFont font);
uint32_t GrFontTestRangeCount(HGrFont font);
void GrFontTestRangeAt(HGrFont font, uint32_t index, uint32_t* firstChar, uint32_t* termChar, const wchar_t** fileName);
