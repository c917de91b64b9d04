/*
 * Checks the item colour conversions and samples the item tables against written-out values. The
 * colour tests go through small helpers that return a shift by value, so that two colour words, or
 * a word and a table entry, can be compared directly. Swatches are compared with Python's
 * colorsys, which needs a python3 to run. The table tests pin chosen rows, the behaviour at and
 * past the last index, and the full set of books.
 */
#include "engine/const/constitem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/lang/lang.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// The label tells which case failed, since the failures of all callers are reported from these
// same lines.
void ExpectShift(const ConstColorInfo& got, const ConstColorInfo& expected, const char* what) {
    EXPECT_NEAR(got.brightness, expected.brightness, 1e-5) << what;
    EXPECT_NEAR(got.contrast, expected.contrast, 1e-5) << what;
    EXPECT_NEAR(got.hue, expected.hue, 1e-5) << what;
    EXPECT_NEAR(got.saturation, expected.saturation, 1e-5) << what;
    EXPECT_NEAR(got.value, expected.value, 1e-5) << what;
}

// The struct starts uninitialised, so comparing the result relies on ConstItemColorGetShift
// writing all five fields on each path that returns.
ConstColorInfo Shift(uint32_t packed, uint32_t flags, uint32_t material) {
    ConstColorInfo shift;
    ConstItemColorGetShift(packed, flags, material, &shift);
    return shift;
}

// Gives the shift of a table entry without going through a colour word, as the reference for the
// single dye case.
ConstColorInfo EntryShift(uint32_t color, uint32_t material) {
    ConstColorInfo shift;
    ConstColorEntryToShift(ConstItemGetColor(color, material), &shift);
    return shift;
}

}  // namespace

TEST(ConstItemTest, PackedColoursSpreadTheirFieldsOverTheirRanges) {
    // Saturation has no step at exactly 1: step 14 of 31 over 2.214 gives 0.99987, which the
    // tolerance of 1e-5 tells apart from 1.
    ExpectShift(Shift(57400, 0, 0), {0.0f, 1.0f, 0.0f, 0.99987f, 1.0f}, "identity");
    EXPECT_EQ(ConstItemColorIsIdentity(57400, 0), 1u);
    // The word 0 is neutral only for dyed items. Without the flag it decodes to the low end of
    // each range, as the next shift check shows.
    EXPECT_EQ(ConstItemColorIsIdentity(0, 0), 0u);
    EXPECT_EQ(ConstItemColorIsIdentity(0, ITEM_FLAG_DYED), 1u);
    ExpectShift(Shift(0, 0, 0), {-0.25f, 0.5f, 0.0f, 0.0f, 1.0f}, "low ends");
    ExpectShift(Shift(0xFFFF, 0, 0), {0.0f, 1.25f, 6.2831855f, 2.214f, 1.3f}, "high ends");
    ExpectShift(EntryShift(0, 7), {0.0f, 1.0f, 0.0f, 1.0f, 1.0f}, "colour 0 leaves textures alone");
    // The entry's last three bytes are 146, 34 and 74, here put through the same divisors as the
    // conversion.
    ExpectShift(EntryShift(2, 0), {0.0f, 1.0f, 146.0f * 2.0f * 3.1415927f / 256.0f, 34.0f / 64.0f, 74.0f / 128.0f},
                "material 0, colour 2");
}

TEST(ConstItemTest, DyesMixTheirSwatches) {
    ExpectShift(Shift(0x0005, ITEM_FLAG_DYED, 3), EntryShift(5, 3), "one dye is its own entry");
    // Nibbles 14 and 15 and zeros name no dye; order does not matter.
    ExpectShift(Shift(0x0E21, ITEM_FLAG_DYED, 3), Shift(0x0012, ITEM_FLAG_DYED, 3), "14 skipped");
    // The nibbles from the low end are 1, 2, 0 and 15, so a zero in the middle must be passed over
    // without ending the scan.
    ExpectShift(Shift(0xF021, ITEM_FLAG_DYED, 3), Shift(0x0012, ITEM_FLAG_DYED, 3), "15 and 0 skipped");
    ExpectShift(Shift(0x0021, ITEM_FLAG_DYED, 60), Shift(0x0021, ITEM_FLAG_DYED, 1), "materials beyond 49 are material 1");
    // This word is longer than one nibble, so it reaches the mixing loop and leaves it with no dye
    // counted. The single 14 below takes the other branch, which returns the neutral shift before
    // any table lookup.
    ExpectShift(Shift(0x00EF, ITEM_FLAG_DYED, 3), {0.0f, 1.0f, 0.0f, 1.0f, 1.0f}, "no dye named: unchanged");
    ExpectShift(Shift(0x000E, ITEM_FLAG_DYED, 3), {0.0f, 1.0f, 0.0f, 1.0f, 1.0f}, "a single 14 names no colour");
    EXPECT_ASSERTION(Shift(0, ITEM_FLAG_DYED, 3), "packed != ITEM_COLOR_IDENTITY");
}

// The swatch of every entry equals the HLS conversion of Python's colorsys.
TEST(ConstItemTest, SwatchesFollowPythonsHlsConversion) {
    // All 700 entries are collected into one text so that Python is started once and not per
    // entry.
    std::string input;
    std::string ours;
    for (uint32_t material = 0; material < ITEM_MATERIALS; ++material) {
        for (uint32_t color = 0; color < ITEM_COLORS; ++color) {
            const ConstColorEntry* entry = ConstItemGetColor(color, material);
            uint8_t bgr[3];
            ConstColorEntryToRgb(entry, bgr);
            char line[64];
            // Brightness and contrast are left out because the swatch does not depend on them.
            std::snprintf(line, sizeof(line), "%u %u %u\n", entry->b[2], entry->b[3], entry->b[4]);
            input += line;
            std::snprintf(line, sizeof(line), "%u %u %u\n", bgr[0], bgr[1], bgr[2]);
            ours += line;
        }
    }
    // Repeats the C++ formula with the same divisors and cap, and prints blue, green, red to match
    // the order of the swatch bytes.
    const char* script =
        "import colorsys, sys\n"
        "for line in sys.stdin:\n"
        "    h, s, l = (int(v) for v in line.split())\n"
        "    r, g, b = colorsys.hls_to_rgb(h / 255, l / 510 + 0.25, min(s / 64, 1))\n"
        "    print(*(min(255, max(0, round(c * 255))) for c in (b, g, r)))\n";
    LinuxResult python = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script), input);
    // Stops the test here if Python failed, as its output would then be useless to the parsing
    // below.
    ASSERT_EQ(python.exitCode, 0) << python.err;
    // Single-precision rounding may move a channel by one.
    size_t at = 0;
    // Each text needs its own position: a channel that differs by one can change the length of a
    // line, as 9 and 10 do.
    size_t atPython = 0;
    for (int i = 0; i < int(ITEM_MATERIALS * ITEM_COLORS); ++i) {
        unsigned a[3], b[3];
        ASSERT_EQ(std::sscanf(ours.c_str() + at, "%u %u %u", &a[0], &a[1], &a[2]), 3);
        // Also catches output that ends too early, since fewer than three numbers would be read.
        ASSERT_EQ(std::sscanf(python.out.c_str() + atPython, "%u %u %u", &b[0], &b[1], &b[2]), 3);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(a[c]) - int(b[c])), 1) << i;
        at = ours.find('\n', at) + 1;
        atPython = python.out.find('\n', atPython) + 1;
    }
}

TEST(ConstItemTest, ItemTablesHaveTheirRows) {
    // Type 3 is the row with nothing set: no slot, no name and no fit bits.
    const ConstItemType* bag = ConstItemGetType(ITEM_TYPE_BAG);
    EXPECT_EQ(bag->equipSlot, ITEM_EQUIP_SLOTS);
    EXPECT_EQ(bag->name, LANG_TEXT_NONE);
    EXPECT_EQ(bag->fitBits, 0u);
    EXPECT_EQ(ConstItemGetType(45)->equipSlot, 8u);
    EXPECT_EQ(ConstItemGetType(22)->fitBits, 0x365u);
    EXPECT_EQ(ConstItemPvpGetItem(1)->data[0], 418u);
    EXPECT_EQ(ConstItemPvpGetItem(1)->data[1], 55787u);
    EXPECT_EQ(ConstItemGetColorValue(13), 92318u);
    // Index 0 gives 9, 1 to 7 give the index plus one, and 8 and 9 check that the getter returns 0
    // past the end.
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(ConstItemGetCreationColor(i), i < 8 ? (i ? i + 1 : 9) : 0) << i;
    // The 99 is a marker: the check below passes only if the call overwrote it with a smaller
    // value. Chapter 5 and type 5 are the last of their ranges.
    uint32_t second = 99;
    ConstItemGetStarterItems(5, 10, 5, &second);
    EXPECT_LT(second, 99u);
    float bytes[3];
    // 0xFF is -1 and wraps to 99 hundredths, while 0x9C is -100 and brings its factor down to 0.
    ConstColorShiftFromBytes(0xFF, 0, 0x9C, bytes);
    EXPECT_FLOAT_EQ(bytes[0], 99 * 0.06283186f);
    EXPECT_FLOAT_EQ(bytes[1], 1.0f);
    EXPECT_FLOAT_EQ(bytes[2], 0.0f);
    EXPECT_ASSERTION(ConstItemGetStarterItems(0, 1, 1, nullptr), "chapter");
    // The count itself is the first index out of range, so this catches a bound that is off by
    // one.
    EXPECT_ASSERTION(ConstItemGetFormula(ITEM_FORMULAS), "formula < ITEM_FORMULAS");
    EXPECT_ASSERTION(ConstItemGetColor(ITEM_COLORS, 0), "color < ITEM_COLORS");
}

TEST(ConstItemTest, CreationDyesEndAfterEight) {
    const uint32_t expected[] = {9, 2, 3, 4, 5, 6, 7, 8, 0, 0};
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(ConstItemGetCreationDye(i), expected[i]) << i;
    // The largest unsigned index, which is what -1 turns into, must also count as past the end.
    EXPECT_EQ(ConstItemGetCreationDye(0xFFFFFFFF), 0u);
}

TEST(ConstItemTest, BooksHaveTheRowsAndTellingPagesTheirTableDescribes) {
    // Book id: type, flags, page definitions; the rows left out are empty.
    const struct {
        // Lists 28 of the 33 books; 5 and 16 to 19 are absent and must be empty rows.
        uint32_t book, type, flags, pages;
    } rows[] = {{0, 0, 1, 4},   {1, 3, 0, 3},   {2, 2, 0, 3},   {3, 1, 0, 1},   {4, 2, 0, 7},   {6, 2, 1, 6},
                {7, 0, 1, 13},  {8, 0, 0, 18},  {9, 0, 0, 18},  {10, 0, 0, 16}, {11, 0, 0, 16}, {12, 1, 0, 9},
                {13, 3, 0, 1},  {14, 3, 0, 1},  {15, 3, 0, 1},  {20, 0, 3, 6},  {21, 0, 3, 6},  {22, 0, 3, 6},
                {23, 0, 3, 6},  {24, 0, 3, 5},  {25, 0, 0, 11}, {26, 0, 0, 11}, {27, 0, 0, 17}, {28, 0, 0, 17},
                {29, 0, 0, 18}, {30, 0, 0, 18}, {31, 0, 0, 13}, {32, 3, 0, 1}};
    uint32_t used = 0;
    for (uint32_t book = 0; book < ITEM_BOOKS; ++book) {
        const ConstItemBook* row = ConstItemGetBook(book);
        const auto* listed =
            std::find_if(std::begin(rows), std::end(rows), [&](const auto& r) { return r.book == book; });
        if (listed == std::end(rows)) {
            EXPECT_EQ(row->bookId, ITEM_BOOKS) << book;
            EXPECT_EQ(row->type, 4u) << book;
            // An empty run is recognised by equal pointers, whatever their value.
            EXPECT_EQ(row->pageStart, row->pageEnd) << book;
            continue;
        }
        ++used;
        EXPECT_EQ(row->bookId, book);
        EXPECT_EQ(row->type, listed->type) << book;
        EXPECT_EQ(row->flags, listed->flags) << book;
        // A hard stop, because the loop below reads as many pages as the list promises and would
        // run past a shorter run.
        ASSERT_EQ(uint32_t(row->pageEnd - row->pageStart), listed->pages) << book;
        for (uint32_t page = 0; page < listed->pages; ++page) {
            // Pages must be numbered from 0 in table order, so a page's number is also its place
            // in the run.
            EXPECT_EQ(row->pageStart[page].number, page) << book;
            EXPECT_LE(row->pageStart[page].flags, 7u) << book;
        }
    }
    // Fails if the list names a book twice or one outside the table, which the loop alone would
    // not notice.
    EXPECT_EQ(used, std::size(rows));
    const ConstItemBook* album = ConstItemGetBook(20);
    EXPECT_EQ(album->titleText, 77031u);
    EXPECT_EQ(album->artFileId, 339651u);
    for (uint32_t page = 0; page < 6; ++page) {
        EXPECT_EQ(album->pageStart[page].itemKind, ITEM_BOOK_PAGE_NO_ITEM);
        // The image ids go up in steps of two, from 337395 for page 0 to 337405 for page 5.
        EXPECT_EQ(album->pageStart[page].imageFileId, 337395 + 2 * page);
    }
    const ConstItemBookPage* first = ConstItemGetBook(0)->pageStart;
    const uint32_t kinds[] = {26, 27, 28, 29}, flags[] = {7, 5, 5, 5};
    for (uint32_t page = 0; page < 4; ++page) {
        EXPECT_EQ(first[page].itemKind, kinds[page]);
        EXPECT_EQ(first[page].flags, flags[page]);
    }
    for (uint32_t page = 0; page < 7; ++page)
        EXPECT_EQ(ConstItemGetBook(4)->pageStart[page].flags, 7u);
    // These four books have a single page with neither an item nor an image.
    for (uint32_t note : {13u, 14u, 15u, 32u}) {
        EXPECT_EQ(ConstItemGetBook(note)->pageStart->itemKind, ITEM_BOOK_PAGE_NO_ITEM) << note;
        EXPECT_EQ(ConstItemGetBook(note)->pageStart->imageFileId, 0u) << note;
    }
}
