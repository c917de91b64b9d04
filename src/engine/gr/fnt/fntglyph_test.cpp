#include "engine/gr/fnt/fntglyph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gr/fnt/fnttool_test.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"

namespace {

// Packs nibbles, the lower nibble of each byte first.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& nibbles) {
    std::vector<uint8_t> out((nibbles.size() + 1) / 2);
    for (size_t i = 0; i < nibbles.size(); ++i)
        out[i / 2] |= uint8_t(nibbles[i] << (4 * (i % 2)));
    return out;
}

std::vector<uint32_t> DecodeAll(const std::vector<uint8_t>& record, uint32_t* top = nullptr) {
    CFontRle rle;
    std::vector<uint32_t> pixels;
    if (!rle.Begin(record.data(), record.data() + record.size()))
        return pixels;
    if (top)
        *top = rle.m_top;
    uint32_t v;
    while (rle.NextPixel(&v))
        pixels.push_back(v);
    return pixels;
}

uint32_t NearestLevel(uint32_t value) {
    uint32_t best = 0;
    for (uint32_t k = 1; k < 16; ++k)
        if (std::abs(int(FONT_RLE_LEVELS[k]) - int(value)) < std::abs(int(FONT_RLE_LEVELS[best]) - int(value)))
            best = k;
    return FONT_RLE_LEVELS[best];
}

}  // namespace

// Records written from FreeType's renderings of DejaVu Sans decode to FreeType's coverage, each
// value the nearest of the record's 16 levels, with the glyph's top row and size.
TEST(FontGlyph, FreeTypeRecordsDecodeToQuantisedCoverage) {
    const uint32_t first = 33, term = 383;
    std::string records = TestFontTool("records", 21, first, term);
    std::istringstream bitmaps(TestFontTool("bitmaps", 21, first, term));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(records.data());
    const uint8_t* end = data + records.size();
    uint32_t offset = 0, glyphs = 0, sawLevels = 0;
    std::string line;
    while (std::getline(bitmaps, line)) {
        std::istringstream fields(line);
        uint32_t ch, top, width, height;
        std::string hex;
        fields >> ch >> top >> width >> height >> hex;
        uint32_t size = FontRecordSize(data, offset, end);
        ASSERT_NE(0u, size) << "char " << ch;
        std::vector<uint8_t> record(data + offset, data + offset + size);
        uint32_t decodedTop = 0;
        std::vector<uint32_t> pixels = DecodeAll(record, &decodedTop);
        ASSERT_EQ(size_t(width) * height, pixels.size()) << "char " << ch;
        EXPECT_EQ(top, decodedTop) << "char " << ch;
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t coverage = uint32_t(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
            ASSERT_EQ(NearestLevel(coverage), pixels[i]) << "char " << ch << " pixel " << i;
            sawLevels |= 1u << (NearestLevel(coverage) == 0 ? 0 : NearestLevel(coverage) == 255 ? 1 : 2);
        }
        FontGlyph glyph = {};
        glyph.offset = offset;
        uint32_t w, h;
        glyph.GetDims(data, &w, &h);
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        offset += size;
        ++glyphs;
    }
    EXPECT_EQ(term - first, glyphs);
    EXPECT_EQ(records.size(), offset);
    EXPECT_EQ(7u, sawLevels);
}

TEST(FontGlyph, RecordGoldenCases) {
    // A 1 x 1 glyph of coverage 255, type 15: five nibbles in three bytes.
    std::vector<uint8_t> one = Pack({0, 0, 0, 15, 0});
    EXPECT_EQ(3u, FontRecordSize(one.data(), 0, one.data() + one.size()));
    EXPECT_EQ(std::vector<uint32_t>{255}, DecodeAll(one));
    // Run code 15, 15, 3: 16 + 15 + 3 = 34 pixels (a 34 x 1 glyph of type 0: all 0).
    std::vector<uint8_t> run = Pack({0, 8 + (33 % 8), 33 / 8, 0, 0, 15, 15, 3});
    EXPECT_EQ(std::vector<uint32_t>(34, 0), DecodeAll(run));
    EXPECT_EQ(4u, FontRecordSize(run.data(), 0, run.data() + run.size()));
    // Header values: 7 is one nibble, 8 is nibbles 8, 1.
    std::vector<uint8_t> tops = Pack({7, 0, 0, 0, 0, 8, 1, 0, 0, 15, 0});
    uint32_t top = 0;
    DecodeAll(std::vector<uint8_t>(tops.begin(), tops.begin() + 3), &top);
    EXPECT_EQ(7u, top);
    std::vector<uint8_t> second(Pack({8, 1, 0, 0, 15, 0}));
    DecodeAll(second, &top);
    EXPECT_EQ(8u, top);
    // Type 1: levels by nibble, 0 and 15 with a run code, others one pixel; type 15 alternates.
    std::vector<uint8_t> mixed = Pack({0, 6, 0, 1, 0, 1, 3, 7, 15, 2});
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 141, 189, 255, 255, 255}), DecodeAll(mixed));
    std::vector<uint8_t> alternate = Pack({0, 3, 0, 15, 0, 1, 0});
    EXPECT_EQ((std::vector<uint32_t>{255, 0, 0, 255}), DecodeAll(alternate));
}

// Malformed records never read past their data and never assert: the size answers 0.
TEST(FontGlyph, MalformedRecordsAreRefused) {
    struct {
        std::vector<uint8_t> nibbles;
        const char* what;
    } cases[] = {
        {{0, 0, 0, 2, 0}, "span type 2"},
        {{0, 1, 0, 15}, "cut off before the spans"},
        {{0, 0, 0, 0, 3}, "a span longer than the glyph"},
        {{0, 1, 0, 0, 15, 15, 15}, "a run code cut off"},
        {{0, 9}, "a header cut off"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> record = Pack(c.nibbles);
        EXPECT_EQ(0u, FontRecordSize(record.data(), 0, record.data() + record.size())) << c.what;
    }
}

TEST(FontGlyph, RecordReaderFuzz) {
    std::vector<std::string> samples = {TestFontTool("records", 21, 65, 75), TestFontTool("records", 13, 192, 200)};
    TestFuzz(samples, 0xF017, 4000, [](const uint8_t* data, size_t bytes) {
        const uint8_t* end = data + bytes;
        uint32_t offset = 0;
        while (offset < bytes) {
            uint32_t size = FontRecordSize(data, offset, end);
            if (!size)
                break;
            offset += size;
        }
        FontHistogram histogram;
        histogram.Build(data, end);
    });
}

TEST(FontGlyph, TableChainsShareSlots) {
    FontGlyphTable table(FontGlyphTable::SlotMaskFor(9));
    EXPECT_EQ(15u, FontGlyphTable::SlotMaskFor(9));
    EXPECT_EQ(7u, FontGlyphTable::SlotMaskFor(8));
    FontGlyph a = {}, b = {};
    a.offset = 10;
    b.offset = 20;
    table.Insert(3, a);
    table.Insert(3 + 16, b);
    EXPECT_EQ(10u, table.Find(3)->offset);
    EXPECT_EQ(20u, table.Find(19)->offset);
    // The later one sits in the home slot.
    EXPECT_EQ(19u, table.At(3).character);
    EXPECT_EQ(nullptr, table.Find(35));
    EXPECT_EQ(nullptr, table.Find(0));
    EXPECT_EQ(nullptr, FontGlyphTable().Find(3));
}

TEST(FontGlyph, HistogramPercentilesAndMode) {
    FontHistogram h = {};
    EXPECT_EQ(17u, h.Percentile(17, 40, 50));
    h.counts[10] = 30;
    h.counts[20] = 50;
    h.counts[30] = 20;
    EXPECT_EQ(10u, h.Percentile(1, 254, 29));
    EXPECT_EQ(20u, h.Percentile(1, 254, 30));
    EXPECT_EQ(30u, h.Percentile(1, 254, 90));
    EXPECT_EQ(254u, h.Percentile(1, 254, 100));
    EXPECT_EQ(20u, h.Mode(1, 254));
    h.counts[5] = 50;
    EXPECT_EQ(5u, h.Mode(1, 254));
    // Records' spans count by value.
    std::vector<uint8_t> record = Pack({0, 4, 0, 1, 0, 1, 3, 7, 15, 0});
    h.Build(record.data(), record.data() + record.size());
    EXPECT_EQ(2u, h.counts[0]);
    EXPECT_EQ(1u, h.counts[141]);
    EXPECT_EQ(1u, h.counts[255]);
}

TEST(FontGlyph, ExtentsAndPen) {
    // A 3 x 4 letter in a cell of 4 rows: ink in column 1 of row 0, columns 0 to 2 of row 2.
    std::vector<uint8_t> record = Pack({0, 2, 3, 1, 0, 0, 15, 0, 0, 3, 15, 2, 0, 2});
    std::vector<uint32_t> pixels = DecodeAll(record);
    ASSERT_EQ(12u, pixels.size());
    FontGlyph g = {};
    FontExtentsMeasure(&g, record.data(), 4, 128, true);
    EXPECT_EQ(1u, g.measured);
    EXPECT_EQ(1u, g.left[0]);
    EXPECT_EQ(1u, g.width[0]);
    EXPECT_EQ(0u, g.width[1]);
    EXPECT_EQ(0u, g.left[2]);
    EXPECT_EQ(3u, g.width[2]);
    FontGlyph notLetter = {};
    FontExtentsMeasure(&notLetter, record.data(), 4, 128, false);
    EXPECT_EQ(0u, notLetter.measured);
    EXPECT_EQ(3u, notLetter.width[3]);

    // A letter without ink: placing gives max(x + gap, every edge), advancing sets every edge to
    // max(edge + step, x).
    FontGlyph empty = {};
    empty.measured = 1;
    FontPen pen;
    pen.Start(10);
    pen.edge[2] = 14;
    EXPECT_EQ(14u, pen.Place(empty, 2, false));
    EXPECT_EQ(14u, pen.x);
    FontPen p2;
    p2.Start(10);
    p2.edge[1] = 20;
    EXPECT_EQ(23u, p2.Advance(empty, 3));
    EXPECT_EQ(13u, p2.edge[0]);
    EXPECT_EQ(23u, p2.edge[1]);
    // A letter tucks under the previous ink band by band, by at most a third of its own width.
    FontPen p3;
    p3.Start(0);
    p3.edge[0] = 8;
    p3.edge[1] = 8;
    p3.edge[2] = 3;
    p3.edge[3] = 3;
    FontGlyph v = {};
    v.measured = 1;
    uint32_t lefts[4] = {0, 0, 3, 3}, widths[4] = {6, 6, 3, 3};
    for (uint32_t b = 0; b < 4; ++b) {
        v.left[b] = lefts[b];
        v.width[b] = widths[b];
    }
    EXPECT_EQ(9u, p3.Place(v, 1, false));  // max(8 - 0, 3 - 3) + 1; a third of 6 under 8 is 6
    // Spaces move past the farthest edge.
    FontPen p4;
    p4.Start(5);
    p4.edge[3] = 9;
    EXPECT_EQ(9u, p4.Space(4));
    EXPECT_EQ(13u, p4.x);
    EXPECT_EQ(13u, p4.edge[0]);
}

TEST(FontGlyph, DrawKeepsTheLargerCoverageInsideTheClip) {
    // A 3 x 2 glyph at top 1: rows 102 102 102 / 255 0 255.
    std::vector<uint8_t> record = Pack({1, 2, 1, 1, 1, 1, 1, 15, 0, 0, 0, 15, 0});
    uint8_t buffer[4 * 4];
    for (uint8_t& b : buffer)
        b = 120;
    FontGlyph g = {};
    g.Draw(buffer, record.data(), 4, {1, 0, 5, 4});
    // Columns 1 and 2 of the glyph land in buffer columns 0 and 1 of rows 1 and 2.
    const uint8_t want[16] = {120, 120, 120, 120, 120, 120, 120, 120, 120, 255, 120, 120, 120, 120, 120, 120};
    EXPECT_EQ(std::vector<uint8_t>(want, want + 16), std::vector<uint8_t>(buffer, buffer + 16));
}
