// The fonts of the frame toolkit: a registry of font descriptions by language, interface size and
// font index, filled once at start-up from the constant font table, and the fonts of the current
// language and size, created on their first use. Text styles name fonts by index only. The
// interface start-up registers; text layout and the interface scale read. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grfont.h"

// A character range of a glyph file: the UTF-16 units first to last.
struct FrameFontRange {
    uint32_t first;
    uint32_t last;
};

// Defines the font `fontIndex` of `language` at interface size `size` (0 and up): its text-layout
// `flags`, glyph `extents` (width, height in pixels; the height must not be 0) and `fileCount`
// glyph files, name i (null or empty: none) covering `ranges[i]`. A description defined twice, a
// height of 0 or missing arrays are fatal assertions that store nothing.
void FrameFontRegister(uint32_t language, uint32_t size, uint32_t fontIndex, uint32_t flags, const Coord2u& extents,
                       uint32_t fileCount, const wchar_t* const* fileNames, const FrameFontRange* ranges);

// The font of `fontIndex` in the current language and size, made on first use: a new handle the
// caller closes, its height in interface units, and the description's flags; each output may be
// null. An index without a description borrows the nearest lower one; no fonts at all give the
// built-in font 14 pixels high.
void FrameFontGet(uint32_t fontIndex, HGrFont* font, float* height, uint32_t* flags);

// How much the current size enlarges text against size 0 of language 0: 0.9 for size -1.
float FrameFontGetScale();

// Stores the language, respectively the interface size (-9 and up), and empties the font cache.
void FrameFontSetLanguage(uint32_t language);
void FrameFontSetSize(int32_t size);

// Empties the font cache.
void FrameFontShutdown();
