// Implements the fonts of grfont.h: ranges and their loading, metrics, measuring, unloading, the
// shared page sheets and the frame bookkeeping.
#include "engine/gr/grfontint.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtexsheet.h"
#include "engine/gr/grtextureint.h"

namespace {

// Holds each living font from its constructor to its destructor, linked through the font's own
// m_link, so GrFontFlushUnused can reach them without handles.
TList<CIGrFont> s_fonts{PriqLinkOffset(&CIGrFont::m_link)};
// The millisecond clock as of the last GrFontEndFrame. LoadRange stamps ranges with it, so all
// uses within one frame carry the same time.
uint32_t s_fontFrameTime;

// A range unused this long is unloaded.
const uint32_t FONT_UNLOAD_MS = 300000;

// The page sheets, made with the first font and kept until the last one goes.
struct PageSet {
    // Shared by all fonts and searched in this order by IGrFontPagePlace.
    TArray<CIGrTextureSheet*> sheets{64};
    uint32_t fonts = 0;
};
PageSet s_pages;

const Coord2u FONT_SHEET_DIMS(256, 256);
const uint32_t FONT_SHEET_FLAGS = 0x20;

void PagesAddFont() { ++s_pages.fonts; }

// Pairs with PagesAddFont: the font destructor calls it once for the count its constructor added.
void PagesRemoveFont() {
    ASSERT(s_pages.fonts);
    if (--s_pages.fonts)
        return;
    for (CIGrTextureSheet* sheet : s_pages.sheets)
        IGrTextureSheetDestroy(sheet);
    // Without this the next font created would find pointers to destroyed sheets.
    s_pages.sheets.Clear();
}

bool IsLetter(uint32_t ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= 0xC0 && ch <= 0x17F); }

// The table's glyphs hold offsets into the data, so both go together. The caller sets the state
// that follows: failed in LoadRange, unloaded in GrFontFlushUnused.
void FreeRangeData(FontRange* range) {
    range->data.Clear();
    range->table.Clear();
}

// The caller must have taken a reference with AddRef. It is given up here once the handle exists,
// so the font then lives as long as its handle.
HGrFont MakeFontHandle(CIGrFont* font) {
    HGrFont handle = HandleCreate(font, "HGrFont", GR_FONT_KEY, nullptr, nullptr);
    font->Release();
    return handle;
}

}  // namespace

CIGrFont::CIGrFont(uint32_t autoMetrics, const Coord2u& glyphDims) : m_glyphDims(glyphDims) {
    if (autoMetrics) {
        m_desc.flags = GR_FONT_AUTO_ALPHA_LOW | GR_FONT_AUTO_ALPHA_HIGH | GR_FONT_AUTO_COLOR_LEVEL |
                       GR_FONT_AUTO_BRIGHT_LEVEL | GR_FONT_AUTO_SPACING | GR_FONT_AUTO_SPACE_WIDTH;
    } else {
        // With fixed levels UpdateMetrics skips the histograms, and an alphaLow of 0 gives an ink
        // threshold of (0 + 255) / 2 = 127.
        m_desc.flags = GR_FONT_AUTO_SPACING | GR_FONT_AUTO_SPACE_WIDTH;
        m_desc.alphaHigh = 255;
        m_desc.colorLevel = 255;
        m_desc.brightLevel = 255;
    }
    PagesAddFont();
    s_fonts.Link(this);
}

CIGrFont::~CIGrFont() {
    FontRampSweep(1);
    m_link.Unlink();
    for (FontRange* range : m_ranges) {
        MemFree(range->fileName);
        MemDeleteObject(range);
    }
    PagesRemoveFont();
}

CIGrFont* IGrFontGet(HGrFont font) { return static_cast<CIGrFont*>(HandleGet(font, GR_FONT_KEY)); }

// Walks the records one after another, the n-th belonging to firstChar + n, and notes only where
// each starts; UpdateMetrics measures them later. Fewer records than characters are accepted, and
// no bytes at all make a range without glyphs. For 65 up to 68 three records fit, and a fourth
// would be character 68 and fails. On failure the glyphs inserted so far remain, and the caller
// must free them.
bool CIGrFont::FillRange(FontRange* range, const uint8_t* bytes, uint32_t count) {
    range->data.Set(bytes, count);
    const uint8_t* data = range->data.Ptr();
    const uint8_t* end = data + count;
    uint32_t index = 0, ch = range->firstChar, rangeIndex = 0;
    // The range must already be in m_ranges, or the index stored in its glyphs would point past
    // the end.
    while (rangeIndex < m_ranges.Count() && m_ranges[rangeIndex] != range)
        ++rangeIndex;
    while (index < count) {
        uint32_t size = FontRecordSize(data, index, end);
        // Records come from a file: one cut off, or more records than characters, fails the range.
        if (!size || ch >= range->termChar || ch > 0xFFFF)
            return false;
        FontGlyph glyph = {};
        glyph.offset = index;
        glyph.rangeIndex = rangeIndex;
        // Character 0 marks an empty slot of the table, so its record is stepped over but not
        // stored.
        if (ch)
            range->table.Insert(uint16_t(ch), glyph);
        index += size;
        ++ch;
    }
    return true;
}

void CIGrFont::LoadRange(FontRange* range) {
    // A failed range stays failed, so its file is not opened and its warning not logged again for
    // every character drawn. Only an unloaded range goes on to the file.
    if (range->state == FONT_RANGE_LOADED || range->state == FONT_RANGE_FAILED || range->state == FONT_RANGE_RESIDENT) {
        range->lastUse = s_fontFrameTime;
        return;
    }
    uint32_t error = 0;
    HFile file = FileOpen(range->fileName, FILE_OPEN_READ, &error);
    bool loaded = false;
    if (file) {
        uint32_t bytes = 0;
        const void* contents = FileLockData(file, &bytes);
        // An empty file may give no contents pointer; that counts as loaded, while a missing
        // pointer with a size above 0 does not.
        loaded = (contents || !bytes) && FillRange(range, static_cast<const uint8_t*>(contents), bytes);
        if (contents)
            FileUnlockData(file, contents);
        HandleClose(file);
    }
    range->lastUse = s_fontFrameTime;
    if (!loaded) {
        LogMsg(2, "Failed to load font range 0x%x - 0x%x", unsigned(range->firstChar), unsigned(range->termChar));
        // FillRange may have inserted glyphs before it met the bad record.
        FreeRangeData(range);
        range->state = FONT_RANGE_FAILED;
        return;
    }
    // The new glyphs have no extents yet, and automatic levels depend on them, so the metrics must
    // be derived again before a glyph is placed.
    m_dirty = 1;
    range->state = FONT_RANGE_LOADED;
}

// Null means the character is laid out as a space: it is one, no range holds it, its range failed
// or its range has no record for it. The glyph and the data pointer stay usable only while the
// range is loaded.
const FontGlyph* CIGrFont::FindGlyph(uint32_t ch, const uint8_t** rangeData) {
    if (ch == ' ')
        return nullptr;
    FontRange* range = nullptr;
    if (m_cache[0] && m_cache[0]->Holds(ch)) {
        range = m_cache[0];
    } else if (m_cache[1] && m_cache[1]->Holds(ch)) {
        // The two ranges used last are kept, newest first. A text that alternates between two
        // ranges swaps them here and does not walk the list.
        range = m_cache[1];
        m_cache[1] = m_cache[0];
        m_cache[0] = range;
    } else {
        // Where ranges overlap, the one added first wins.
        for (FontRange* r : m_ranges) {
            if (r->Holds(ch)) {
                range = r;
                break;
            }
        }
        if (!range)
            return nullptr;
        m_cache[1] = m_cache[0];
        m_cache[0] = range;
    }
    // Needed for cached ranges too: GrFontFlushUnused leaves the cache alone, so a cached range
    // may be unloaded, and the call also renews its last use.
    LoadRange(range);
    // The table has 16-bit keys; the cast below would turn 0x10041 into 0x41.
    if (range->state == FONT_RANGE_FAILED || ch > 0xFFFF)
        return nullptr;
    *rangeData = range->data.Ptr();
    return range->table.Find(uint16_t(ch));
}

// The order matters: the levels come from the coverage of all ranges, the ink threshold from the
// levels, and the glyph extents from the threshold.
void CIGrFont::UpdateMetrics() {
    m_dirty = 0;
    GrFontDesc& d = m_desc;
    if (d.flags & (GR_FONT_AUTO_ALPHA_LOW | GR_FONT_AUTO_ALPHA_HIGH | GR_FONT_AUTO_COLOR_LEVEL | GR_FONT_AUTO_BRIGHT_LEVEL)) {
        // The colour level becomes the lowest found in any range and so starts at 255; the high
        // alpha and bright levels become the highest and start at 0.
        if (d.flags & GR_FONT_AUTO_COLOR_LEVEL)
            d.colorLevel = 255;
        if (d.flags & GR_FONT_AUTO_ALPHA_HIGH)
            d.alphaHigh = 0;
        if (d.flags & GR_FONT_AUTO_BRIGHT_LEVEL)
            d.brightLevel = 0;
        for (FontRange* range : m_ranges) {
            FontHistogram histogram;
            histogram.Build(range->data.Ptr(), range->data.Ptr() + range->data.Count());
            if (d.flags & GR_FONT_AUTO_COLOR_LEVEL) {
                // Coverage 0 and 255 is left out, and the mode is sought only from the median
                // upwards.
                uint32_t median = histogram.Percentile(1, 254, 50);
                uint32_t mode = histogram.Mode(median, 254);
                d.colorLevel = uint8_t(mode < d.colorLevel ? mode : d.colorLevel);
            }
            // The levels on either side of the colour level, kept within 0 to 255. A colour level
            // of 200 takes the high alpha from coverage 1 to 199 and the bright level from 201 to
            // 255. It is the lowest so far, so the order of the ranges can matter.
            uint32_t lo = d.colorLevel <= 1 ? d.colorLevel : d.colorLevel - 1;
            uint32_t hi = d.colorLevel == 255 ? 255 : d.colorLevel + 1;
            if (d.flags & GR_FONT_AUTO_ALPHA_LOW)
                d.alphaLow = 0;
            if ((d.flags & GR_FONT_AUTO_ALPHA_HIGH) && lo >= 1) {
                uint32_t p = histogram.Percentile(1, lo, 90);
                d.alphaHigh = uint8_t(p > d.alphaHigh ? p : d.alphaHigh);
            }
            if (d.flags & GR_FONT_AUTO_BRIGHT_LEVEL) {
                uint32_t p = histogram.Percentile(hi, 255, 95);
                d.brightLevel = uint8_t(p > d.brightLevel ? p : d.brightLevel);
            }
        }
    }
    d.inkThreshold = uint8_t((d.alphaLow + d.alphaHigh) / 2);
    // Keeps the levels in order, alphaLow up to alphaHigh and colorLevel up to brightLevel,
    // whatever the histograms gave.
    if (d.alphaHigh < d.alphaLow)
        d.alphaHigh = d.alphaLow;
    if (d.brightLevel < d.colorLevel)
        d.brightLevel = d.colorLevel;
    // Glyphs measured before are measured again, since the threshold may have moved.
    for (FontRange* range : m_ranges) {
        for (uint32_t i = 0; i < range->table.Count(); ++i) {
            FontGlyph& glyph = range->table.At(i);
            if (glyph.character)
                FontExtentsMeasure(&glyph, range->data.Ptr(), m_glyphDims.y, d.inkThreshold, IsLetter(glyph.character));
        }
    }
    // Both divisions round up: a cell 21 high gives a spacing of 44 / 24 = 1 and a space of 24 / 4
    // = 6, and a cell 25 high a spacing of 2.
    if (d.flags & GR_FONT_AUTO_SPACING)
        d.spacing = (m_glyphDims.y + 23) / 24;
    if (d.flags & GR_FONT_AUTO_SPACE_WIDTH)
        d.spaceWidth = (m_glyphDims.y + 3) / 4;
}

// Works in pixels of the glyph cell, not in the caller's units. It stops at `end`, at the
// terminator or before the first character that passes the limit; a null `end` is never met, which
// leaves the terminator.
Coord2u CIGrFont::Measure(const wchar_t* text, const wchar_t* end, uint32_t pixelLimit, uint32_t flags,
                          uint32_t* chars) {
    UpdateMetricsIfDirty();
    // Bold text spreads each glyph one pixel to the right, so letters need one more between them.
    const uint32_t letterGap = m_desc.spacing + ((flags & GR_FONT_BOLD) ? 1 : 0);
    FontPen pen;
    pen.Clear();
    uint32_t width = 0, count = 0;
    // True at the start and after a space or an unmeasured glyph, where no letter gap goes in
    // front of the next glyph.
    bool kernBefore = true, underscorePending = false;
    for (const wchar_t* p = text; p != end && *p; ++p) {
        uint32_t before = width;
        // The marking underscore has no width but counts as a character: "a_b" is as wide as "ab"
        // and counts 3. A second one directly after it falls through and is laid out as a glyph.
        if ((flags & GR_FONT_ACCELERATORS) && *p == L'_' && !underscorePending) {
            underscorePending = true;
            ++count;
            continue;
        }
        const uint8_t* rangeData = nullptr;
        const FontGlyph* glyph = FindGlyph(*p, &rangeData);
        // FindGlyph may just have loaded the range, and its glyphs must be measured before the pen
        // uses them. The glyph is updated in place, so the pointer sees the new extents.
        UpdateMetricsIfDirty();
        if (glyph) {
            pen.Place(*glyph, glyph->measured && !kernBefore ? letterGap : 0, kernBefore);
            width = pen.Advance(*glyph, glyph->measured ? letterGap : ((flags & GR_FONT_BOLD) ? 1 : 0));
            kernBefore = glyph->measured != 0;
        } else {
            width = pen.Space(m_desc.spaceWidth) + m_desc.spaceWidth;
            kernBefore = true;
        }
        underscorePending = false;
        // A width equal to the limit still fits; beyond it the whole character is taken back.
        if (width > pixelLimit) {
            width = before;
            break;
        }
        ++count;
    }
    if (chars)
        *chars = count;
    return Coord2u(width, m_glyphDims.y);
}

HGrFont GrFontCreate(uint32_t autoMetrics, const Coord2u& glyphDims) {
    ASSERT(PropIsInteractive());
    CIGrFont* font = MemNewObject<CIGrFont>(__FILE__, __LINE__, autoMetrics, glyphDims);
    font->AddRef();
    return MakeFontHandle(font);
}

HGrFont GrFontCreateDefault() {
    ASSERT(PropIsInteractive());
    CIGrFont* font = MemNewObject<CIGrFont>(__FILE__, __LINE__, 0u, Coord2u(18, 21));
    font->AddRef();
    FontRange* range = MemNewObject<FontRange>(__FILE__, __LINE__, 2047u);
    // Keeps LoadRange from looking for a file, as there is no name, and GrFontFlushUnused from
    // freeing the glyphs.
    range->state = FONT_RANGE_RESIDENT;
    range->firstChar = 33;
    // Open to the end for now, since FillRange fails on characters outside the range and the
    // number of records is only known afterwards.
    range->termChar = 0x10000;
    font->m_ranges.Add(range);
    bool filled = font->FillRange(range, g_fontDefaultRecords, g_fontDefaultBytes);
    ASSERT_MSG(filled, "index <= sourceBytes");
    // The records run on from 33 without gaps, so their number gives the end: 94 glyphs make it
    // 127, with "~" as the last character.
    range->termChar = 33 + [&] {
        uint32_t records = 0;
        for (uint32_t i = 0; i < range->table.Count(); ++i)
            records += range->table.At(i).character != 0;
        return records;
    }();
    return MakeFontHandle(font);
}

// Only registers the range; FindGlyph opens the file when one of its characters is first needed,
// so a damaged file shows up then and not here.
void GrFontAddRange(HGrFont font, uint32_t firstChar, uint32_t termChar, const wchar_t* fileName) {
    CIGrFont* fontPtr = IGrFontGet(font);
    ASSERT(fontPtr);
    ASSERT(fileName);
    ASSERT(firstChar < termChar && termChar <= 0x10000);
    // Names come from the content: only files of the archive are read, never a path of the disk.
    if (!ExtractArchiveFileId(fileName, nullptr)) {
        LogMsg(2, "Font range 0x%x - 0x%x refused: not an archive file", unsigned(firstChar), unsigned(termChar));
        return;
    }
    FontRange* range = MemNewObject<FontRange>(__FILE__, __LINE__, FontGlyphTable::SlotMaskFor(termChar - firstChar + 1));
    range->fileName = StrDup(fileName);
    range->firstChar = firstChar;
    range->termChar = termChar;
    fontPtr->m_ranges.Add(range);
    fontPtr->m_cache[0] = fontPtr->m_cache[1] = nullptr;
    fontPtr->m_dirty = 1;
}

Coord2u GrFontGetDims(HGrFont font) {
    CIGrFont* fontPtr = IGrFontGet(font);
    ASSERT(fontPtr);
    return fontPtr ? fontPtr->m_glyphDims : Coord2u(0, 0);
}

void GrFontMeasure(HGrFont font, const wchar_t* text, int32_t count, float maxWidth, float height, uint32_t flags,
                   uint32_t* chars, float* width) {
    CIGrFont* fontPtr = IGrFontGet(font);
    ASSERT(fontPtr);
    ASSERT(text);
    ASSERT(height > 0);
    ASSERT(chars || width);
    const float cellHeight = float(fontPtr->m_glyphDims.y);
    // Turns the width into cell pixels, rounded to the nearest: with a cell of 21, a height of 42
    // and a width of 100 it is (2100 + 21) / 42 = 50.5, cut to 50.
    const double limit = (double(cellHeight) * maxWidth + height * 0.5) / height;
    // Written as a negation so that NaN also ends up as 0, like a negative width.
    const uint32_t pixelLimit = !(limit > 0) ? 0 : limit > 4294967296.0 ? 0xFFFFFFFF : uint32_t(limit);
    const wchar_t* end = count < 0 ? nullptr : text + count;
    Coord2u size = fontPtr->Measure(text, end, pixelLimit, flags, chars);
    if (width)
        *width = float(size.x) * height / cellHeight;
}

void GrFontFlushUnused() {
    for (CIGrFont* font = s_fonts.Head(); font; font = s_fonts.Next(font)) {
        for (FontRange* range : font->m_ranges) {
            // The unsigned difference stays right when the millisecond clock wraps. The range
            // remains registered, and its next use loads it again.
            if (range->state == FONT_RANGE_LOADED && s_fontFrameTime - range->lastUse > FONT_UNLOAD_MS) {
                FreeRangeData(range);
                range->state = FONT_RANGE_UNLOADED;
            }
        }
    }
}

void GrFontEndFrame() {
    if (s_pages.fonts)
        IGrPerfAdd(GR_COUNTER_FONT_PAGES, s_pages.sheets.Count());
    // The clock moves only here, so without this call no range would ever grow old enough to
    // unload.
    s_fontFrameTime = TimeGetMs();
}

const GrFontDesc* GrFontTestGetDesc(HGrFont font) {
    CIGrFont* fontPtr = IGrFontGet(font);
    fontPtr->UpdateMetricsIfDirty();
    return &fontPtr->m_desc;
}

// Takes the first sheet with room and adds a new one when none has any. Texts of different fonts
// thus share sheets, and a region must fit into an empty sheet.
CIGrTexture* IGrFontPagePlace(const Coord2u& regionDims, ImgLevels image, const Coord2u& pageDims, ImgRect* rect) {
    for (CIGrTextureSheet* sheet : s_pages.sheets)
        if (CIGrTexture* texture = IGrTextureSheetAlloc(sheet, regionDims, image, GR_FORMAT_ARGB4444, pageDims, 1, rect))
            return texture;
    CIGrTextureSheet* sheet = IGrTextureSheetCreate(FONT_SHEET_DIMS, GR_FORMAT_ARGB4444, FONT_SHEET_FLAGS);
    s_pages.sheets.Add(sheet);
    CIGrTexture* texture = IGrTextureSheetAlloc(sheet, regionDims, image, GR_FORMAT_ARGB4444, pageDims, 1, rect);
    ASSERT(texture);
    return texture;
}

uint32_t IGrFontPageCount() { return s_pages.sheets.Count(); }
