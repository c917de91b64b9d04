// The colour picker: selection by its owner and by the player, new colours, the rows of swatches,
// and the swatches drawn on Wine's device from fixture art in their colours.
#include "ui/game/controls/gmctlcolorpick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/const/constcolor.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctlbtn.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/img/imgadj.h"
#include "testkit/linux.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t COLOR_PICK_TEST_ART = 143039;
// Words read as item dyes, since Create leaves `guildColors` at 0. There must be at least as many
// as any test's `count`.
const uint32_t COLOR_PICK_TEST_DYES[] = {9, 2, 3, 4, 5, 6, 7, 8};
const uint32_t COLOR_PICK_TEST_COUNT = 8;

// What the picker told its parent.
std::vector<uintptr_t> s_colorPickPicked;

// Stands in for the picker's owner: it keeps the index from each pick notification, in order, and
// swallows all other notifications.
uint32_t ColorPickParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto* notify = static_cast<const FrameNotifyRecord*>(data);
        if (notify->notifyId == GM_COLOR_PICK_NOTIFY_PICKED)
            s_colorPickPicked.push_back(notify->value);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// Runs pickers under a recording parent without drawing anything. Each picker gets child code 0,
// so tests that make several in a loop destroy one before creating the next.
class GmColorPickTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_colorPickPicked.clear();
        m_parent = FrameCreate(0, 0, 0, ColorPickParentProc, nullptr, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }

    // The create record is a local, so the picker has to take what it needs from it before
    // FrameCreate returns.
    uint32_t Create(uint32_t count, uint32_t rows, int32_t selected) {
        const GmColorPickCreate create = {COLOR_PICK_TEST_DYES, 0, nullptr, count, rows, selected};
        m_picker = FrameCreate(m_parent, 0, 0, GmColorPickProc, const_cast<GmColorPickCreate*>(&create), nullptr);
        return m_picker;
    }
    int32_t Selected() const {
        // 99 is neither GM_COLOR_PICK_NONE nor an index used here, so a message left unanswered
        // shows up as a wrong result.
        int32_t selected = 99;
        FrameSendMessage(m_picker, GM_COLOR_PICK_MSG_GET_SELECTED, nullptr, &selected);
        return selected;
    }
    // The swatches that are checked.
    std::vector<uint32_t> Checked() const {
        // Asks the buttons themselves rather than the picker, so a check left behind on an old
        // swatch is caught even when the stored selection is right. Pickers with fewer swatches
        // are handled by skipping missing children.
        std::vector<uint32_t> checked;
        for (uint32_t i = 0; i < COLOR_PICK_TEST_COUNT; ++i)
            if (uint32_t swatch = FrameGetChild(m_picker, i); swatch && CtlBtnIsChecked(swatch))
                checked.push_back(i);
        return checked;
    }
    void Select(uint32_t index) { FrameSendMessage(m_picker, GM_COLOR_PICK_MSG_SELECT, &index, nullptr); }

    uint32_t m_parent = 0;
    uint32_t m_picker = 0;
};

}  // namespace

TEST_F(GmColorPickTest, TheOwnerSelectsWithoutBeingToldOfIt) {
    Create(COLOR_PICK_TEST_COUNT, 2, GM_COLOR_PICK_NONE);
    EXPECT_EQ(Selected(), GM_COLOR_PICK_NONE);
    EXPECT_TRUE(Checked().empty());
    Select(3);
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(Checked(), std::vector<uint32_t>{3});
    // A second selection shows that the check on swatch 3 is taken away, not just that swatch 7
    // gains one.
    Select(7);
    EXPECT_EQ(Selected(), 7);
    EXPECT_EQ(Checked(), std::vector<uint32_t>{7});
    // The owner knows what it chose; an echo would read as the player's pick.
    EXPECT_TRUE(s_colorPickPicked.empty());
}

TEST_F(GmColorPickTest, AClickedSwatchIsSelectedAndReported) {
    Create(COLOR_PICK_TEST_COUNT, 2, 1);
    // Pressing the button takes the player's path through ColorPickOnNotify, unlike Select, which
    // sends the owner's message. Swatch 1 starts selected so that its check must be removed.
    CtlBtnPress(FrameGetChild(m_picker, 5));
    EXPECT_EQ(Selected(), 5);
    EXPECT_EQ(Checked(), std::vector<uint32_t>{5});
    EXPECT_EQ(s_colorPickPicked, std::vector<uintptr_t>{5});
}

TEST_F(GmColorPickTest, NewColoursTakeTheSelectionGivenWithThem) {
    const struct {
        int32_t before;
        int32_t given;
    } cases[] = {{4, 4}, {4, GM_COLOR_PICK_NONE}, {4, 1}, {GM_COLOR_PICK_NONE, 6}};
    // Any eight words would do. Whether they are read as guild colours was settled at creation,
    // and only the selection is checked here.
    const uint32_t guildColors[COLOR_PICK_TEST_COUNT] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    for (const auto& c : cases) {
        Create(COLOR_PICK_TEST_COUNT, 2, c.before);
        const GmColorPickColors colors = {guildColors, c.given};
        FrameSendMessage(m_picker, GM_COLOR_PICK_MSG_SET_COLORS, const_cast<GmColorPickColors*>(&colors), nullptr);
        EXPECT_EQ(Selected(), c.given) << c.before << " " << c.given;
        const std::vector<uint32_t> expected =
            c.given == GM_COLOR_PICK_NONE ? std::vector<uint32_t>{} : std::vector<uint32_t>{uint32_t(c.given)};
        EXPECT_EQ(Checked(), expected) << c.before << " " << c.given;
        FrameDestroy(m_picker);
    }
    EXPECT_TRUE(s_colorPickPicked.empty());
}

// The expected cell is the smaller of the frame's height and its width divided by the columns. For
// 8 swatches in 2 rows at 200 x 300 that is min(300, 200 / 4) = 50, limited by the width; for 5 in
// 2 rows at 300 x 60 it is min(60, 300 / 3) = 60, limited by the height.
TEST_F(GmColorPickTest, TheSwatchesFillTheRowsFromTheTopLeft) {
    const struct {
        uint32_t count;
        uint32_t rows;
        Vec2 size;
        float cell;
        uint32_t columns;
    } cases[] = {
        {8, 2, {400, 100}, 100, 4},
        {8, 2, {200, 300}, 50, 4},
        {8, 1, {400, 100}, 50, 8},
        {5, 2, {300, 60}, 60, 3},
    };
    for (const auto& c : cases) {
        Create(c.count, c.rows, GM_COLOR_PICK_NONE);
        FrameSetRect(m_picker, Vec2{0, 0}, c.size);
        // Setting the picker's rectangle does not by itself place the swatches for the reads
        // below; the layout pass does.
        IFrameLayoutPass();
        for (uint32_t i = 0; i < c.count; ++i) {
            // Starts from values no swatch should have, so that rectangles left unfilled cannot
            // pass for a swatch at the origin.
            Vec2 position = {-1, -1}, size = {-1, -1};
            FrameGetRects(FrameGetChild(m_picker, i), &position, &size, nullptr, nullptr);
            // Positions count from the bottom, hence the 1 + row. In the 200 x 300 case swatch 7
            // is in column 3 of row 1: x = 3 * 50 = 150, y = 300 - 50 * 2 = 200.
            const float x = float(i % c.columns) * c.cell, y = c.size.y - c.cell * float(1 + i / c.columns);
            EXPECT_FLOAT_EQ(position.x, x) << c.count << "/" << c.rows << " swatch " << i;
            EXPECT_FLOAT_EQ(position.y, y) << c.count << "/" << c.rows << " swatch " << i;
            EXPECT_FLOAT_EQ(size.x, c.cell) << c.count << "/" << c.rows << " swatch " << i;
            EXPECT_FLOAT_EQ(size.y, c.cell) << c.count << "/" << c.rows << " swatch " << i;
        }
        FrameDestroy(m_picker);
    }
}

namespace {

// The fixture art: image 0 an unlit frame and image 2 a lit one, rings 8 texels wide around a
// clear middle; image 3 the shape, one colour that DXT3 keeps exactly.
const uint32_t COLOR_PICK_UNLIT = 0xFF404040;
const uint32_t COLOR_PICK_LIT = 0xFFE0E0E0;
const uint32_t COLOR_PICK_SHAPE = 0xFFC68242;
const uint32_t COLOR_PICK_EXTRA = 0xFF3366CC;
const uint32_t COLOR_PICK_BACKGROUND = 0xFF000000;

// Drawing commands for one 32 x 32 frame whose left edge is at texel `left`: full-width strips at
// the top and bottom, then side strips over rows 8 to 23. The 16 x 16 middle stays transparent, so
// the swatch's colour can be sampled there. The mask drops alpha, which the six-digit colour has
// no room for.
std::string ColorPickRing(uint32_t left, uint32_t colour) {
    char draw[256];
    snprintf(draw, sizeof(draw),
             " -fill '#%06X' -draw 'rectangle %u,0 %u,7' -draw 'rectangle %u,24 %u,31'"
             " -draw 'rectangle %u,8 %u,23' -draw 'rectangle %u,8 %u,23'",
             colour & 0xFFFFFF, left, left + 31, left, left + 31, left, left + 7, left + 24, left + 31);
    return draw;
}

// Builds the 128 x 32 sheet as uncompressed DDS bytes. Each image starts at 32 times its number: 0
// for the unlit frame, 64 for the lit one, 96 for the shape. Image 1 is left transparent. A failed
// conversion is reported with the tool's error output.
std::string ColorPickArt() {
    char shape[96];
    snprintf(shape, sizeof(shape), " -fill '#%06X' -draw 'rectangle 96,0 127,31'", COLOR_PICK_SHAPE & 0xFFFFFF);
    LinuxResult made = LinuxRun({"imagemagick"}, "convert -size 128x32 xc:none" + ColorPickRing(0, COLOR_PICK_UNLIT) +
                                                     ColorPickRing(64, COLOR_PICK_LIT) + shape +
                                                     " -define dds:compression=none -define dds:mipmaps=0 dds:-");
    EXPECT_EQ(0, made.exitCode) << made.err;
    return made.out;
}

// The shape's colour under `shift`, adjusted as the graphics core documents the five values.
uint32_t ColorPickShifted(const ConstColorInfo& shift) {
    // A 4 x 4 image of one colour, so after the adjustment any pixel can stand for the result.
    uint32_t pixels[16];
    for (uint32_t& pixel : pixels)
        pixel = COLOR_PICK_SHAPE;
    uint8_t* level = reinterpret_cast<uint8_t*>(pixels);
    ImgAdjMatrix matrix;
    ImgAdjMatrixIdentity(&matrix);
    ImgAdjMatrixBrightness(shift.brightness, shift.contrast, &matrix);
    ImgAdjMatrixHsv(shift.hue, shift.saturation, shift.value, &matrix);
    ImgAdjust(&level, GR_FORMAT_ARGB8888, Coord2u(4, 4), 1, &matrix);
    return pixels[0];
}

// Draws a root-level picker of two swatches in one row, using the fixture art in place of the
// game's, and reads colours back at points given relative to a swatch's cell. Tests call Show,
// then DrawUntilTheArtShows, then sample with PixelAt and At.
class GmColorPickPixelTest : public UiPixelTest {
protected:
    void SetUp() override {
        UiPixelTest::SetUp();
        // The art has to be in the archive before a picker asks for it by its id.
        UiPixelPutArchiveFile(COLOR_PICK_TEST_ART, ColorPickArt());
        Vec2 root = FrameGetRootSize();
        m_origin = Vec2{root.x * 0.1f, root.y * 0.3f};
        // Sized so that both cells stay on screen: across, 0.1 + 2 * 0.4 = 0.9 of the root at
        // most, and up, 0.3 + 0.4 = 0.7. The smaller share keeps the cell square.
        m_cell = std::min(root.x * 0.4f, root.y * 0.4f);
    }
    void TearDown() override {
        // A test that has already destroyed its picker sets this to 0.
        if (m_picker)
            FrameDestroy(m_picker);
        UiPixelTest::TearDown();
    }
    void Show(const uint32_t* colors, uint32_t guildColors, HGrMaterial extra, int32_t selected) {
        const GmColorPickCreate create = {colors, guildColors, extra, 2, 1, selected};
        m_picker = FrameCreate(0, 0, 0, GmColorPickProc, const_cast<GmColorPickCreate*>(&create), nullptr);
        // Exactly two cells by one, so the picker's own layout arrives at cells of side `m_cell`
        // and At finds the right points.
        FrameSetRect(m_picker, m_origin, Vec2{2 * m_cell, m_cell});
    }
    // A point of swatch `i`'s cell, in shares of its side from its lower left corner.
    Vec2 At(uint32_t i, float x, float y) const {
        // At(1, 0.5f, 0.5f), for example, lies 1.5 cells right of the origin and half a cell up:
        // the middle of the second swatch.
        return Vec2{m_origin.x + (float(i) + x) * m_cell, m_origin.y + y * m_cell};
    }
    // A frame after a tenth of a second.
    std::vector<uint32_t> Step() {
        FrameMsgTime time = {0.1f, 0.1f};
        // Time moves on before the drawing, so the pixels returned already include this step.
        IFramePublish(FRAME_MSG_TIME, &time, 0);
        return DrawInterface(COLOR_PICK_BACKGROUND);
    }
    // Frames until both middles show something but the background, then half a second more for
    // the swatches to grow or shrink. A minute bounds art that never comes.
    std::vector<uint32_t> DrawUntilTheArtShows() {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::vector<uint32_t> pixels;
        // When the time runs out the last pixels are still returned, so missing art makes the
        // colour checks fail instead of hanging the test.
        do {
            pixels = Step();
            if (!NearColour(COLOR_PICK_BACKGROUND, PixelAt(pixels, At(0, 0.5f, 0.5f))) &&
                !NearColour(COLOR_PICK_BACKGROUND, PixelAt(pixels, At(1, 0.5f, 0.5f))))
                break;
        } while (std::chrono::steady_clock::now() < bound);
        for (int frame = 0; frame < 5; ++frame)
            pixels = Step();
        return pixels;
    }

    uint32_t m_picker = 0;
    Vec2 m_origin = {0, 0};
    float m_cell = 0;
};

}  // namespace

TEST_F(GmColorPickPixelTest, EachSwatchShowsTheShapeInItsDyeOrGuildColour) {
    const uint32_t colors[2] = {2, 5};
    // The same two words are shown under both settings of the flag, so only the flag can account
    // for the difference in colour.
    for (uint32_t guild : {0u, 1u}) {
        Show(colors, guild, nullptr, GM_COLOR_PICK_NONE);
        std::vector<uint32_t> pixels = DrawUntilTheArtShows();
        for (uint32_t i = 0; i < 2; ++i) {
            // `shift` is the reading the picker should use and `other` the one it should not.
            ConstColorInfo shift, other;
            if (guild) {
                ConstColorGetGuildColorPacked(colors[i], &shift);
                ConstItemColorGetShift(colors[i], ITEM_FLAG_DYED, 0, &other);
            } else {
                ConstItemColorGetShift(colors[i], ITEM_FLAG_DYED, 0, &shift);
                ConstColorGetGuildColorPacked(colors[i], &other);
            }
            // The colours' two readings must look apart for the flag to be seen at all.
            ASSERT_FALSE(NearColour(ColorPickShifted(shift), ColorPickShifted(other), 12)) << guild << " " << i;
            EXPECT_TRUE(NearColour(ColorPickShifted(shift), PixelAt(pixels, At(i, 0.5f, 0.5f)), 8))
                << "guild " << guild << " swatch " << i;
        }
        FrameDestroy(m_picker);
        // Keeps TearDown from destroying the frame a second time.
        m_picker = 0;
    }
}

TEST_F(GmColorPickPixelTest, TheSelectedSwatchIsLitAndFullSizeTheOtherRestsSmaller) {
    const uint32_t colors[2] = {2, 5};
    Show(colors, 0, nullptr, 0);
    std::vector<uint32_t> pixels = DrawUntilTheArtShows();
    // The ring is 8 of 32 texels wide, a quarter of a full-size swatch, so a point 0.03 in from
    // the left falls on it only if the swatch fills its cell. The smaller swatch leaves that point
    // as background, while 0.15 in already lands on its unlit ring.
    EXPECT_TRUE(NearColour(COLOR_PICK_LIT, PixelAt(pixels, At(0, 0.03f, 0.5f))));
    EXPECT_TRUE(NearColour(COLOR_PICK_BACKGROUND, PixelAt(pixels, At(1, 0.03f, 0.5f))));
    EXPECT_TRUE(NearColour(COLOR_PICK_UNLIT, PixelAt(pixels, At(1, 0.15f, 0.5f))));
}

TEST_F(GmColorPickPixelTest, TheExtraImageStandsInForTheFirstColourOnly) {
    const uint32_t colors[2] = {2, 5};
    HGrMaterial extra = GrMaterialCreateSolid(COLOR_PICK_EXTRA, 0x3E0, 0);
    Show(colors, 0, extra, GM_COLOR_PICK_NONE);
    // The picker keeps its own handle.
    HandleClose(extra);
    std::vector<uint32_t> pixels = DrawUntilTheArtShows();
    // Swatch 0 has a dye word too, but the extra image must cover it.
    EXPECT_TRUE(NearColour(COLOR_PICK_EXTRA, PixelAt(pixels, At(0, 0.5f, 0.5f)), 8));
    ConstColorInfo shift;
    ConstItemColorGetShift(colors[1], ITEM_FLAG_DYED, 0, &shift);
    // Swatch 1 still shows its own dye, so the extra image has not spread past the first swatch.
    EXPECT_TRUE(NearColour(ColorPickShifted(shift), PixelAt(pixels, At(1, 0.5f, 0.5f)), 8));
}
