// Glyph coding and layout of the fonts: the run-length coded coverage records a font range keeps
// back to back (one per character), their bounded reader, the per-range glyph table from character
// to record, the coverage histogram a font derives its levels from, the kerning extents of letters,
// the layout pen that places glyphs with them, and the drawing of a clipped glyph into 8-bit
// coverage. Everything works on bytes in memory; the graphics core's fonts load and cache them.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Coverage of the 16 nibble values of a type-1 span.
extern const uint8_t FONT_RLE_LEVELS[16];

// Reader of one glyph record: a nibble stream (the lower nibble of each byte first) holding the
// header {top, width - 1, height - 1}, the span type (0, 1 or 15) and the spans of width x height
// pixels in row order. It never reads at or past the end it is given: a record that is cut off,
// has another span type or a span longer than the pixels left makes it fail, and a failed reader
// yields no more pixels.
class CFontRle {
public:
    // Reads the header and the first span of the record at `record`; false when it is malformed.
    bool Begin(const uint8_t* record, const uint8_t* end);
    // The next pixel's coverage; false when the glyph has no pixels left (or the reader failed).
    bool NextPixel(uint32_t* value);
    // The rest of the current span, its value and length; false at the end.
    bool NextSpan(uint32_t* value, uint32_t* count);
    // Skips `count` pixels across spans; false when the glyph ends first (0xFFFFFFFF runs to the end).
    bool Skip(uint32_t count);
    // The first byte after the record (after its last span once the glyph is read to its end).
    const uint8_t* EndPosition() const { return m_byte + (m_lowUsed ? 1 : 0); }
    bool Failed() const { return m_failed; }

    uint32_t m_top = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;

private:
    uint32_t Nibble();
    uint32_t SmallNumber();
    uint32_t RunLength();
    void ReadSpan();

    const uint8_t* m_byte = nullptr;
    const uint8_t* m_end = nullptr;
    bool m_lowUsed = false;
    bool m_failed = false;
    bool m_firstSpan = true;
    uint32_t m_remaining = 0;
    uint32_t m_spanCount = 0;
    uint32_t m_spanValue = 0;
    uint32_t m_rleType = 0;
};

// The most bytes a record can take: 128 x 128 pixels of two nibbles each and its header. Records
// are checked whole when their range is loaded; later reads stay within them.
const uint32_t FONT_RECORD_MAX_BYTES = 16400;

// The byte size of the record at `data + offset` with nothing read at or past `end`; 0 when the
// record is malformed or runs past `end`.
uint32_t FontRecordSize(const uint8_t* data, uint32_t offset, const uint8_t* end);

// A glyph's place in the coverage buffer: glyph columns x0 up to x1 and cell rows y0 up to y1.
struct FontClip {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// Number of horizontal bands of a cell that kerning measures separately.
const uint32_t FONT_BANDS = 4;

// An entry of a glyph table: where the record is and the glyph's kerning extents.
struct FontGlyph {
    uint32_t offset;
    uint32_t left[FONT_BANDS];   // first ink column per band
    uint32_t width[FONT_BANDS];  // ink columns per band, 0 without ink
    uint32_t measured;           // 1 for letters measured band by band
    uint32_t rangeIndex;
    uint16_t character;          // 0 marks an empty slot
    uint32_t next;               // next entry of the slot's chain, 0 ends it

    // {width, height} of the glyph's bitmap.
    void GetDims(const uint8_t* rangeData, uint32_t* width, uint32_t* height) const;
    // Draws the glyph into 8-bit coverage at `dest` (buffer column x0 at cell row y0, rows `pitch`
    // bytes apart), each pixel keeping the larger of the coverage there and the glyph's.
    void Draw(uint8_t* dest, const uint8_t* rangeData, uint32_t pitch, const FontClip& clip) const;
};

// Character to glyph entry: a power-of-two hash whose chains live in the same array.
class FontGlyphTable {
public:
    // A table of `slotMask` + 1 slots (a power of two minus one).
    explicit FontGlyphTable(uint32_t slotMask = 2047) : m_entries(4), m_slotMask(slotMask) {}
    // The slot mask of a range of `charCount` characters loaded from a file.
    static uint32_t SlotMaskFor(uint32_t charCount);

    // Adds `entry` for `ch` (not 0) at the head of its chain.
    void Insert(uint16_t ch, const FontGlyph& entry);
    // The entry of `ch`, or null.
    FontGlyph* Find(uint16_t ch);
    // Every non-empty entry in array order: index 0 up to Count() - 1, empty ones skipped by callers.
    uint32_t Count() const { return m_entries.Count(); }
    FontGlyph& At(uint32_t index) { return m_entries[index]; }
    void Clear() { m_entries.Clear(); }

private:
    TArray<FontGlyph> m_entries;
    uint32_t m_slotMask;
};

// Coverage counts of a range's records.
struct FontHistogram {
    uint32_t counts[256];

    // Counts every span of the records from `data` up to `end`; stops at a malformed record.
    void Build(const uint8_t* data, const uint8_t* end);
    // The value where `percent` of the counts from `first` to `last` lie below.
    uint32_t Percentile(uint32_t first, uint32_t last, uint32_t percent) const;
    // The most frequent value from `first` to `last`, the lowest on ties.
    uint32_t Mode(uint32_t first, uint32_t last) const;
};

// Fills the kerning extents of `glyph` from its record: per band of the cell the first ink
// column and the ink width for a letter, the whole glyph width for anything else.
void FontExtentsMeasure(FontGlyph* glyph, const uint8_t* rangeData, uint32_t cellHeight, uint32_t inkThreshold,
                        bool isLetter);

// The layout pen: the position and, per band, the right edge of the ink laid so far.
struct FontPen {
    uint32_t x;
    uint32_t edge[FONT_BANDS];

    void Clear() { Start(0); }
    void Start(uint32_t x0) {
        x = x0;
        for (uint32_t& e : edge)
            e = x0;
    }
    // The x at which the glyph's bitmap starts; letters tuck under the previous ink band by band.
    uint32_t Place(const FontGlyph& glyph, uint32_t gap, bool force);
    // Moves past the glyph; returns the right extent of the text so far.
    uint32_t Advance(const FontGlyph& glyph, uint32_t step);
    // Moves past a space; returns the extent before it.
    uint32_t Space(uint32_t step);
};
