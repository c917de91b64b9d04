// The score chart's plot as Wine's Direct3D 9 device draws it: a team's ribbon stands at its
// value's height above the plot's bottom, and a series switched off leaves no trace (the ribbon
// found by ImageMagick in the read-back picture); at a unit a pixel, the grid's dashes, tick band
// and time labels stand where and as large as they should (measured by Python).
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/download/dnarchive_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdx9_test.h"
#include "ui/game/score/scorehistory.h"
#include "ui/game/score/scorehistorygeom.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t PIXELS_GROUND = 0xFF000000;
// Team 1 draws in blue: the one colour in the picture where blue stands alone.
const uint32_t PIXELS_TEAM_MASK = 1u << 1;
const char* const PIXELS_TEAM_BLUE = "b>0.4&&r<0.3&&g<0.3";

// A table of `slices` slices of team 1 whose every score is `value`.
void PixelsFlatTable(uint32_t slices, uint32_t value) {
    std::vector<uint32_t> words(size_t(slices) * CHAR_SCORES_TEAM, value);
    CharCliScoreDataAppend(uint32_t(words.size()), words.data());
    CharCliScoreTableReplace(slices, PIXELS_TEAM_MASK);
}

class ScoreHistoryPixelTest : public UiPixelTest {
protected:
    void SetUp() override {
        // The device of these tests alone, ended with each test.
        m_device = GrTestWindowedDevice(UI_PIXELS, UI_PIXELS);
        ASSERT_TRUE(m_device);
        UiPixelTest::SetUp();
        m_archive.emplace(L"scorepixels.dat");
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(1, 1000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_frame = FrameCreate(0, 0, 0, ScoreHistoryProc, &m_type, nullptr);
        FrameSetRect(m_frame, Vec2{0, 0}, FrameGetRootSize());
    }
    void TearDown() override {
        FrameDestroy(m_frame);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        m_archive.reset();
        UiPixelTest::TearDown();
        HandleClose(m_device);
    }
    // The picture of one frame, the plot's series rebuilt for its layout first.
    std::string Drawn() {
        IFrameLayoutPass();
        float seconds = 0;
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        std::vector<uint32_t> pixels = DrawInterface(PIXELS_GROUND);
        return std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    }
    // ImageMagick's box around the team's blue pixels: {top row, rows}; rows 0 when none.
    static std::pair<int, int> BlueRows(const std::string& picture) {
        const std::string side = std::to_string(UI_PIXELS);
        LinuxResult box = LinuxRun({"imagemagick"},
                                   "convert -size " + side + "x" + side + " -depth 8 bgra:- -alpha off -fx '" +
                                       PIXELS_TEAM_BLUE + " ? 1 : 0' -format '%@' info:",
                                   picture);
        EXPECT_EQ(box.exitCode, 0) << box.err;
        int width = 0, height = 0, x = 0, y = 0;
        if (sscanf(box.out.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y) != 4 || width <= 1)
            return {0, 0};
        return {y, height};
    }

    uint32_t m_type = 0;
    uint32_t m_frame = 0;

private:
    std::optional<CTestContentArchive> m_archive;
    PropContext* m_context = nullptr;
    HGrDevice m_device = nullptr;
};

// Across the plot, the ribbon of value v is centred (H - 12) v / 255 + 12 above its bottom.
TEST_F(ScoreHistoryPixelTest, ARibbonStandsAtItsValuesHeight) {
    const float height = FrameGetRootSize().y;
    const float unitsPerRow = height / float(UI_PIXELS);
    for (uint32_t value : {40u, 128u, 230u}) {
        PixelsFlatTable(600, value);
        const std::pair<int, int> rows = BlueRows(Drawn());
        ASSERT_GT(rows.second, 0) << value;
        const float middleRow = float(rows.first) + float(rows.second) / 2;
        const float drawn = height - middleRow * unitsPerRow;
        EXPECT_NEAR(drawn, (height - 12) * float(value) / 255 + 12, unitsPerRow) << value;
    }
}

// A series switched off keeps its place in the list but draws nothing; on again, it is back.
TEST_F(ScoreHistoryPixelTest, ASeriesSwitchedOffIsNotDrawn) {
    PixelsFlatTable(600, 128);
    ASSERT_GT(BlueRows(Drawn()).second, 0);
    ScoreHistorySeriesEnable off = {0, 0};
    FrameSendMessage(m_frame, SCORE_HISTORY_MSG_ENABLE_SERIES, &off, nullptr);
    EXPECT_EQ(BlueRows(Drawn()).second, 0);
    EXPECT_EQ(ScoreHistoryTestGetSeriesCount(m_frame), 1u);
    ScoreHistorySeriesEnable on = {0, 1};
    FrameSendMessage(m_frame, SCORE_HISTORY_MSG_ENABLE_SERIES, &on, nullptr);
    EXPECT_GT(BlueRows(Drawn()).second, 0);
}

// The plot drawn at a unit a pixel, on a device as large as the interface's smallest root: the
// grid's lines one unit thick and the labels' glyphs of 7 units land on whole pixels.
class ScoreHistoryUnitPixelTest : public ::testing::Test {
protected:
    static constexpr uint32_t WIDTH = 1024;
    static constexpr uint32_t HEIGHT = 768;

    void SetUp() override {
        m_device = GrTestWindowedDevice(WIDTH, HEIGHT);
        ASSERT_TRUE(m_device);
        m_archive.emplace(L"scoregrid.dat");
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(1, 1000);
        IFrameUiScaleUpdate(WIDTH, HEIGHT);
        IFrameRootCreate();
        ASSERT_EQ(FrameGetRootSize().x, float(WIDTH));
        ASSERT_EQ(FrameGetRootSize().y, float(HEIGHT));
        m_frame = FrameCreate(0, 0, 0, ScoreHistoryProc, &m_type, nullptr);
        FrameSetRect(m_frame, Vec2{0, 0}, FrameGetRootSize());
    }
    void TearDown() override {
        FrameDestroy(m_frame);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        m_archive.reset();
        GrDeviceEndFrame(nullptr);
        HandleClose(m_device);
    }
    // What Python measures in one frame's picture over black (see GRID_MEASURE).
    std::string Measured() {
        const uint32_t black = 0xFF000000;
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &black);
        IFrameLayoutPass();
        float seconds = 0;
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        IFrameContentPass(0);
        IFrameCacheRender(0);
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        const GrPoint2u dims = {WIDTH, HEIGHT};
        EXPECT_TRUE(GrDeviceReadBackBuffer(nullptr, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(nullptr);
        LinuxResult measured = LinuxRun({"python3"},
                                        "/usr/bin/python3 -c " + LinuxQuote(GRID_MEASURE) + " " +
                                            std::to_string(WIDTH) + " " + std::to_string(HEIGHT),
                                        std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4));
        EXPECT_EQ(measured.exitCode, 0) << measured.err;
        return measured.out;
    }

    // Reads a picture (rows from the top, BGRA) and prints, a line each: the top and bottom rows of
    // each band of grey dashes; the most common length of a dash and of the step from one to the next along the
    // first; the row of the white line across the tick band; the columns with a tick, and the top
    // and bottom rows of the ticks; the labels (clusters of label-coloured columns more than 3
    // apart) and their pixels' top and bottom rows.
    static constexpr const char* GRID_MEASURE = R"(
import collections, sys
w, h = int(sys.argv[1]), int(sys.argv[2])
d = sys.stdin.buffer.read()
def rgb(x, y):
    b, g, r = d[(y * w + x) * 4:(y * w + x) * 4 + 3]
    return r, g, b
grey = lambda p: all(abs(c - 128) <= 12 for c in p)
white = lambda p: min(p) >= 235
label = lambda p: p[0] >= 48 and p[1] >= 0.8 * p[0] and p[2] <= 0.85 * p[0]
grid = {y: [x for x in range(w) if grey(rgb(x, y))] for y in range(h)}
dashes = [y for y in range(h) if len(grid[y]) >= w // 4]
print(*[y for i, y in enumerate(dashes) if i == 0 or dashes[i - 1] != y - 1 or i + 1 == len(dashes) or dashes[i + 1] != y + 1])
runs, starts, run = collections.Counter(), collections.Counter(), 0
xs = set(grid[dashes[0]]) if dashes else set()
last = None
for x in range(w + 1):
    if x in xs:
        if not run and last is not None:
            starts[x - last] += 1
        if not run:
            last = x
        run += 1
    elif run:
        runs[run] += 1
        run = 0
print(runs.most_common(1)[0][0] if runs else 0, starts.most_common(1)[0][0] if starts else 0)
lines = [y for y in range(h) if sum(white(rgb(x, y)) for x in range(w)) >= w * 9 // 10]
print(*lines)
ticks = [x for x in range(w) if sum(white(rgb(x, y)) for y in range(h) if y not in lines) >= 4]
rows = [y for y in range(h) if y not in lines and any(white(rgb(x, y)) for x in ticks)]
print(len(ticks), min(rows, default=-1), max(rows, default=-1))
columns = sorted({x for y in range(h - 20, h) for x in range(w) if label(rgb(x, y))})
clusters = sum(1 for i, x in enumerate(columns) if i == 0 or x - columns[i - 1] > 3)
marked = [y for y in range(h) if any(label(rgb(x, y)) for x in columns)]
print(clusters, min(marked, default=-1), max(marked, default=-1))
)";

    uint32_t m_type = 0;
    uint32_t m_frame = 0;

private:
    std::optional<CTestContentArchive> m_archive;
    PropContext* m_context = nullptr;
    HGrDevice m_device = nullptr;
};

// Dashes 4 units long and high every 8 at a quarter, half and three quarters of the values' height; below
// them a line through the tick band's middle row (11) with a tick every 32 units from 7 to 15; a
// label every 32 units in the 12 units of the label band, 7 units high.
TEST_F(ScoreHistoryUnitPixelTest, TheGridAndTheLabelsStandInTheirPlaces) {
    std::vector<std::vector<int>> lines;
    const std::string text = Measured();
    SCOPED_TRACE("measured: " + text);
    std::istringstream measured(text);
    for (std::string line; std::getline(measured, line);) {
        std::istringstream values(line);
        lines.emplace_back();
        for (int value; values >> value;)
            lines.back().push_back(value);
    }
    ASSERT_EQ(lines.size(), 5u);
    const auto row = [](float y) { return int(HEIGHT) - 1 - int(y); };
    const std::vector<int>& dashes = lines[0];
    ASSERT_EQ(dashes.size(), 6u) << "three bands of dashes, from the top";
    const float levels[3] = {0.75f, 0.5f, 0.25f};
    for (size_t i = 0; i < 3; ++i) {
        const int top = dashes[2 * i], bottom = dashes[2 * i + 1];
        EXPECT_EQ(bottom - top + 1, 4) << "dashes 4 units high";
        const float middle = float(top + bottom + 1) / 2;
        EXPECT_NEAR(middle, float(HEIGHT) - ((HEIGHT - SCORE_HISTORY_LABEL_BAND) * levels[i] + SCORE_HISTORY_LABEL_BAND), 1)
            << i;
    }
    EXPECT_EQ(lines[1], (std::vector<int>{4, 8})) << "dashes 4 long every 8";
    EXPECT_EQ(lines[2].size(), 1u) << "one line across the tick band";
    if (!lines[2].empty()) {
        EXPECT_NEAR(lines[2][0], row(11), 1);
    }
    ASSERT_EQ(lines[3].size(), 3u);
    EXPECT_EQ(lines[3][0], int(WIDTH / 32)) << "a tick every 32";
    EXPECT_NEAR(lines[3][1], row(15), 1);
    EXPECT_NEAR(lines[3][2], row(7), 1);
    ASSERT_EQ(lines[4].size(), 3u);
    EXPECT_NEAR(lines[4][0], int(WIDTH / 32), 1) << "a label every 32";
    const int labelTop = lines[4][1], labelBottom = lines[4][2];
    EXPECT_GE(labelTop, row(SCORE_HISTORY_LABEL_BAND)) << "in the label band";
    EXPECT_LE(labelBottom - labelTop + 1, 8) << "glyphs 7 units high";
    EXPECT_GE(labelBottom - labelTop + 1, 5) << "glyphs 7 units high";
}

}  // namespace
