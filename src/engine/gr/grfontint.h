// The font module's internal layer: the font object, its ranges, the page sheets shared by every
// font, and the rasteriser's band rendering and conversion.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "engine/gr/fnt/fntband.h"
#include "engine/gr/fnt/fntglyph.h"
#include "engine/gr/grfont.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgmem.h"

class CIGrTexture;

enum EFontRangeState : uint32_t {
    FONT_RANGE_LOADED,
    FONT_RANGE_FAILED,
    FONT_RANGE_PENDING,
    FONT_RANGE_RESIDENT,
    FONT_RANGE_UNLOADED,
};

struct FontRange {
    uint32_t state = FONT_RANGE_PENDING;
    wchar_t* fileName = nullptr;
    uint32_t firstChar = 0;
    uint32_t lastUse = 0;
    uint32_t termChar = 0;
    TArray<uint8_t> data;
    FontGlyphTable table;

    explicit FontRange(uint32_t slotMask) : table(slotMask) {}
    bool Holds(uint32_t ch) const { return firstChar <= ch && ch < termChar; }
};

class CIGrFont : public CHandleObject {
public:
    CIGrFont(uint32_t autoMetrics, const Coord2u& glyphDims);
    ~CIGrFont() override;

    // The glyph of `ch` and the data of its range, or null (a space, or a character no usable
    // range holds).
    const FontGlyph* FindGlyph(uint32_t ch, const uint8_t** rangeData);
    void LoadRange(FontRange* range);
    // Fills a range's table from `bytes` of records; false when they are not whole records of its
    // characters.
    bool FillRange(FontRange* range, const uint8_t* bytes, uint32_t count);
    void UpdateMetrics();
    void UpdateMetricsIfDirty() {
        if (m_dirty)
            UpdateMetrics();
    }
    // {width, cell height} in pixels of the text from `text` to `end` (or its terminator), stopping
    // before the first character past `pixelLimit`; the characters taken into `*chars`.
    Coord2u Measure(const wchar_t* text, const wchar_t* end, uint32_t pixelLimit, uint32_t flags, uint32_t* chars);
    // Renders band `i` of a text into the band buffer; 0 when there is no band `i`.
    uint32_t RenderBand(CFontBand* band, uint32_t i, Coord2u* bandDims, const wchar_t* textEnd,
                        const wchar_t** textPosition, uint32_t* penStart, uint32_t flags, uint32_t* smallestTop,
                        uint32_t* largestBottom);

    uint32_t m_dirty = 1;
    FontRange* m_cache[2] = {nullptr, nullptr};
    Coord2u m_glyphDims;
    GrFontDesc m_desc = {};
    TArray<FontRange*> m_ranges{4};
    TLink<CIGrFont> m_link;
};

CIGrFont* IGrFontGet(HGrFont font);

// The page sheets: a region of a one-level ARGB 4444 page image (`pageDims`) copied into the first
// sheet with room (a new 256 x 256 sheet when none has); the texture of the rectangle (one
// reference for the caller) and its position in `*rect`.
CIGrTexture* IGrFontPagePlace(const Coord2u& regionDims, ImgLevels image, const Coord2u& pageDims, ImgRect* rect);
// The number of page sheets.
uint32_t IGrFontPageCount();

// Converts `levelCount` levels of a band's coverage (`bandDims` at level 0) into the image `dest`
// at `destPosition` (rows `destWidth` pixels wide), through `ramp` with the converter of `effects`
// and `pixelSize`; a missing converter is logged and the plain one used.
void FontConvert(ImgLevels dest, const Coord2u& destPosition, uint32_t destWidth, ImgLevels source,
                 const Coord2u& bandDims, uint32_t levelCount, uint32_t effects, const uint32_t* ramp,
                 uint32_t pixelSize);

// The glyph records of the built-in font: an 18 x 21 cell from character 33.
extern const uint8_t g_fontDefaultRecords[];
extern const uint32_t g_fontDefaultBytes;
