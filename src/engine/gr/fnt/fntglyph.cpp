// Implements the glyph coding and layout of fntglyph.h.
#include "engine/gr/fnt/fntglyph.h"

#include "base/rtl/assertion.h"

// Decodes nibble-coded glyph coverage and uses it to measure, draw and lay out glyphs.
// CFontRle::Begin parses a record's header and loads its first span; NextPixel, NextSpan and Skip
// then consume pixels and load further spans on the way. FontRecordSize and FontHistogram::Build
// run through whole records to learn where they end, while Draw and FontExtentsMeasure need the
// pixels. FontPen works on the measured extents: Place sets the start of a glyph, and Advance must
// follow it to move past that glyph.
const uint8_t FONT_RLE_LEVELS[16] = {0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255};

uint32_t CFontRle::Nibble() {
    // Failure is sticky: later calls return 0 without touching memory, so callers can read several
    // nibbles and test m_failed once.
    if (m_failed || m_byte >= m_end) {
        m_failed = true;
        return 0;
    }
    if (!m_lowUsed) {
        m_lowUsed = true;
        return *m_byte & 15;
    }
    m_lowUsed = false;
    return *m_byte++ >> 4;
}

// Values 0 to 7 take one nibble; nibbles 9, 4 give 1 + 8 * 4 = 33, and the largest value is 7 + 8
// * 15 = 127.
uint32_t CFontRle::SmallNumber() {
    uint32_t n = Nibble();
    return n < 8 ? n : (n - 8) + 8 * Nibble();
}

// A first nibble below 15 means 1 to 15 pixels. After a 15, nibbles are added to 16 until one is
// not 15, so 15, 0 gives 16.
uint32_t CFontRle::RunLength() {
    uint32_t a = Nibble();
    if (a < 15)
        return a + 1;
    uint32_t length = 16;
    for (;;) {
        uint32_t n = Nibble();
        length += n;
        // A run can never be longer than the glyph; the stream ends the loop when it is cut off.
        if (n != 15 || m_failed || length > m_remaining)
            return length;
    }
}

void CFontRle::ReadSpan() {
    uint32_t count;
    if (m_rleType == 1) {
        uint32_t k = Nibble();
        m_spanValue = FONT_RLE_LEVELS[k];
        count = (k == 0 || k == 15) ? RunLength() : 1;
    } else {
        // Types 0 and 15 store run lengths alone: the type picks the first value, 0 or 255, and
        // each later span flips it.
        m_spanValue = m_firstSpan ? FONT_RLE_LEVELS[m_rleType] : ~m_spanValue & 0xFF;
        count = RunLength();
    }
    m_firstSpan = false;
    // Refusing an overlong span keeps m_spanCount at or below m_remaining, so the readers'
    // subtractions cannot wrap.
    if (m_failed || count > m_remaining) {
        m_failed = true;
        m_remaining = 0;
        m_spanCount = 0;
        return;
    }
    m_spanCount = count;
}

bool CFontRle::Begin(const uint8_t* record, const uint8_t* end) {
    m_byte = record;
    m_end = end;
    m_lowUsed = false;
    m_failed = false;
    m_firstSpan = true;
    m_top = SmallNumber();
    m_width = SmallNumber() + 1;
    m_height = SmallNumber() + 1;
    m_rleType = Nibble();
    m_remaining = m_width * m_height;
    m_spanCount = 0;
    if (m_rleType != 0 && m_rleType != 1 && m_rleType != 15)
        m_failed = true;
    if (m_failed) {
        m_remaining = 0;
        return false;
    }
    ReadSpan();
    return !m_failed;
}

bool CFontRle::NextPixel(uint32_t* value) {
    if (m_failed || !m_remaining)
        return false;
    *value = m_spanValue;
    --m_spanCount;
    --m_remaining;
    // The next span is loaded as soon as one is used up, so m_spanCount is nonzero whenever pixels
    // remain. After the last pixel nothing more is read, which leaves m_byte where EndPosition
    // needs it.
    if (!m_spanCount && m_remaining)
        ReadSpan();
    return true;
}

bool CFontRle::NextSpan(uint32_t* value, uint32_t* count) {
    if (m_failed || !m_remaining)
        return false;
    *value = m_spanValue;
    *count = m_spanCount;
    m_remaining -= m_spanCount;
    m_spanCount = 0;
    if (m_remaining)
        ReadSpan();
    return true;
}

bool CFontRle::Skip(uint32_t count) {
    while (count && m_remaining && !m_failed) {
        uint32_t take = count < m_spanCount ? count : m_spanCount;
        m_spanCount -= take;
        m_remaining -= take;
        count -= take;
        if (!m_spanCount && m_remaining)
            ReadSpan();
    }
    return !count && !m_failed;
}

uint32_t FontRecordSize(const uint8_t* data, uint32_t offset, const uint8_t* end) {
    CFontRle rle;
    const uint8_t* record = data + offset;
    if (record >= end || !rle.Begin(record, end))
        return 0;
    // The count exceeds any glyph, so Skip returns false even for a well-formed record; Failed
    // tells the two cases apart.
    rle.Skip(0xFFFFFFFF);
    if (rle.Failed())
        return 0;
    return uint32_t(rle.EndPosition() - record);
}

void FontGlyph::GetDims(const uint8_t* rangeData, uint32_t* width, uint32_t* height) const {
    CFontRle rle;
    rle.Begin(rangeData + offset, rangeData + offset + FONT_RECORD_MAX_BYTES);
    *width = rle.m_width;
    *height = rle.m_height;
}

void FontGlyph::Draw(uint8_t* dest, const uint8_t* rangeData, uint32_t pitch, const FontClip& clip) const {
    CFontRle rle;
    if (!rle.Begin(rangeData + offset, rangeData + offset + FONT_RECORD_MAX_BYTES))
        return;
    int32_t width = int32_t(rle.m_width), top = int32_t(rle.m_top), height = int32_t(rle.m_height);
    int32_t lastColumn = clip.x1 < width ? clip.x1 : width;
    int32_t columns = lastColumn > clip.x0 ? lastColumn - clip.x0 : 0;
    int32_t firstRow = clip.y0 > top ? clip.y0 : top;
    int32_t lastRow = clip.y1 < top + height ? clip.y1 : top + height;
    int32_t rows = lastRow > firstRow ? lastRow - firstRow : 0;
    if (!columns || !rows || clip.x0 < 0)
        return;
    // Pixels come in row order, so clipped rows and the columns left of x0 must be consumed first.
    // A glyph 3 wide at top 1, clipped to x 1 to 5 and y 0 to 4, skips 0 * 3 + 1 = 1 pixel.
    if (!rle.Skip(uint32_t((firstRow - top) * width + clip.x0)))
        return;
    uint8_t* row = dest + size_t(firstRow - clip.y0) * pitch;
    for (int32_t y = 0; y < rows; ++y, row += pitch) {
        for (int32_t x = 0; x < columns; ++x) {
            uint32_t v = 0;
            rle.NextPixel(&v);
            if (v > row[x])
                row[x] = uint8_t(v);
        }
        // One skip covers the columns right of the clip and those left of it in the next row, 3 -
        // 2 = 1 in that example.
        if (y + 1 < rows)
            rle.Skip(uint32_t(width - columns));
    }
}

uint32_t FontGlyphTable::SlotMaskFor(uint32_t charCount) {
    uint32_t n = 1;
    while (n < charCount)
        n <<= 1;
    return n - 1;
}

void FontGlyphTable::Insert(uint16_t ch, const FontGlyph& entry) {
    ASSERT(ch);
    if (!m_entries.Count()) {
        // Home slots are created at the first insert and colliding entries are appended behind
        // them. Index 0 is thus always a home slot, which lets a next of 0 end a chain.
        m_entries.SetCount(m_slotMask + 1);
        for (FontGlyph& g : m_entries)
            g = FontGlyph{};
    }
    uint32_t home = ch & m_slotMask;
    if (m_entries[home].character) {
        // The old head moves to the end of the array with its own next intact. It is copied, and
        // the slot looked up again afterwards, so that no reference is held across Add, which
        // could move the array.
        FontGlyph moved = m_entries[home];
        uint32_t index = m_entries.Add(moved);
        m_entries[home].next = index;
    }
    FontGlyph& slot = m_entries[home];
    uint32_t next = slot.next;
    slot = entry;
    slot.character = ch;
    slot.next = next;
}

FontGlyph* FontGlyphTable::Find(uint16_t ch) {
    if (!ch || !m_entries.Count())
        return nullptr;
    uint32_t index = ch & m_slotMask;
    for (;;) {
        FontGlyph& g = m_entries[index];
        if (g.character == ch)
            return &g;
        if (!g.next)
            return nullptr;
        index = g.next;
    }
}

void FontHistogram::Build(const uint8_t* data, const uint8_t* end) {
    for (uint32_t& c : counts)
        c = 0;
    const uint8_t* compressed = data;
    while (compressed < end) {
        CFontRle rle;
        if (!rle.Begin(compressed, end))
            return;
        uint32_t value, count;
        while (rle.NextSpan(&value, &count))
            counts[value] += count;
        if (rle.Failed())
            return;
        compressed = rle.EndPosition();
    }
}

uint32_t FontHistogram::Percentile(uint32_t first, uint32_t last, uint32_t percent) const {
    ASSERT(first <= last);
    uint32_t total = 0;
    for (uint32_t v = first; v <= last; ++v)
        total += counts[v];
    if (!total)
        return first;
    // Large totals are divided first to keep the product within 32 bits: 42949672 * 100 is just
    // below 2^32.
    uint32_t threshold = total >= 42949672 ? percent * (total / 100) : percent * total / 100;
    // The threshold is the number of counts still to pass. With counts 30, 50 and 20 at values 10,
    // 20 and 30, 29 percent returns 10, 30 percent returns 20 and 100 percent runs through to
    // last.
    for (uint32_t v = first; v <= last; ++v) {
        if (threshold < counts[v])
            return v;
        threshold -= counts[v];
    }
    return last;
}

uint32_t FontHistogram::Mode(uint32_t first, uint32_t last) const {
    ASSERT(first <= last);
    uint32_t best = first;
    for (uint32_t v = first + 1; v <= last; ++v)
        if (counts[v] > counts[best])
            best = v;
    return best;
}

void FontExtentsMeasure(FontGlyph* glyph, const uint8_t* rangeData, uint32_t cellHeight, uint32_t inkThreshold,
                        bool isLetter) {
    ASSERT(cellHeight);
    CFontRle rle;
    rle.Begin(rangeData + glyph->offset, rangeData + glyph->offset + FONT_RECORD_MAX_BYTES);
    if (!isLetter) {
        for (uint32_t b = 0; b < FONT_BANDS; ++b) {
            glyph->left[b] = 0;
            glyph->width[b] = rle.m_width;
        }
        glyph->measured = 0;
        return;
    }
    uint32_t smallest[FONT_BANDS], largest[FONT_BANDS];
    for (uint32_t b = 0; b < FONT_BANDS; ++b) {
        smallest[b] = 0xFFFFFFFF;
        largest[b] = 0;
    }
    // Rows fall into quarters of the cell: with cellHeight 21, cell row 5 gives 20 / 21 = 0 and
    // row 6 gives 24 / 21 = 1.
    for (uint32_t y = 0; y < rle.m_height; ++y) {
        // A glyph reaching below its cell (a file's doing) counts its low rows in the last band.
        uint32_t band = 4 * (rle.m_top + y) / cellHeight;
        band = band < FONT_BANDS ? band : FONT_BANDS - 1;
        for (uint32_t x = 0; x < rle.m_width; ++x) {
            uint32_t v = 0;
            rle.NextPixel(&v);
            if (v < inkThreshold)
                continue;
            smallest[band] = x < smallest[band] ? x : smallest[band];
            largest[band] = x > largest[band] ? x : largest[band];
        }
    }
    for (uint32_t b = 0; b < FONT_BANDS; ++b) {
        // A band without ink keeps left at 0xFFFFFFFF, so users must test width before left, as
        // Place and Advance do.
        glyph->left[b] = smallest[b];
        glyph->width[b] = smallest[b] == 0xFFFFFFFF ? 0 : largest[b] - smallest[b] + 1;
    }
    glyph->measured = 1;
}

uint32_t FontPen::Place(const FontGlyph& glyph, uint32_t gap, bool force) {
    if (!glyph.measured && !force) {
        x = (x > edge[0] ? x : edge[0]) + gap;
        return x;
    }
    uint32_t result = x, rightmost = 0;
    for (uint32_t b = 0; b < FONT_BANDS; ++b) {
        if (!glyph.width[b])
            continue;
        // The ink, not the bitmap, is set against the band's edge: edge 8 and left 3 give 5. A
        // left beyond the edge would wrap the subtraction, so the edge itself is taken.
        uint32_t c = glyph.left[b] <= edge[b] ? edge[b] - glyph.left[b] : edge[b];
        result = c > result ? c : result;
        uint32_t r = glyph.left[b] + glyph.width[b];
        rightmost = r > rightmost ? r : rightmost;
    }
    result += gap;
    // A letter may tuck under the previous ink, but never by more than a third of its own ink.
    uint32_t t = rightmost / 3;
    // With rightmost 6 and an edge at 9, the result is at least 9 - 2 = 7. A letter without ink
    // has t = 0 and clears every edge.
    for (uint32_t b = 0; b < FONT_BANDS; ++b)
        if (edge[b] >= t && edge[b] - t > result)
            result = edge[b] - t;
    x = result;
    return result;
}

uint32_t FontPen::Advance(const FontGlyph& glyph, uint32_t step) {
    x += step;
    if (!glyph.measured) {
        uint32_t e = edge[0] + step;
        e = x + glyph.width[0] > e ? x + glyph.width[0] : e;
        for (uint32_t& edgeB : edge)
            edgeB = e;
        return e;
    }
    // Each edge moves by at least step, even in bands without ink: from x 10, edge 20 and step 3,
    // an inkless letter leaves that edge at 23.
    uint32_t result = x;
    for (uint32_t b = 0; b < FONT_BANDS; ++b) {
        uint32_t r = glyph.width[b] ? glyph.left[b] + glyph.width[b] : 0;
        uint32_t e = edge[b] + step;
        edge[b] = x + r > e ? x + r : e;
        result = edge[b] > result ? edge[b] : result;
    }
    return result;
}

// Levelling all edges stops later letters from tucking under ink before the space. With x 5,
// farthest edge 9 and step 4 it returns 9 and sets everything to 13.
uint32_t FontPen::Space(uint32_t step) {
    uint32_t m = x;
    for (uint32_t e : edge)
        m = e > m ? e : m;
    x = m + step;
    for (uint32_t& e : edge)
        e = m + step;
    return m;
}
