// The score chart's plot as Wine's Direct3D 9 device draws it: a team's ribbon stands at its
// value's height above the plot's bottom, and a series switched off leaves no trace; the ribbon
// found by ImageMagick in the read-back picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "char/cli/chcliapi.h"
#include "download/dnarchive_test.h"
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

}  // namespace
