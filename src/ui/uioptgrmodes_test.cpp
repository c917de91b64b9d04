/*
 * Checks the table of display modes against adapters made up by each test. A test hands its mode
 * list to Report, which installs the back end's answer to mode enumeration, and then calls Fill,
 * which builds the table and flattens it into entries that carry their own rates. Report has to
 * come before Fill, as the table is read from the back end during that call. The expected lists go
 * through AfterWindowed, so every comparison covers the windowed entries too.
 */
#include "ui/uioptgrmodes.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/ddi.h"
#include "engine/gr/grtestddi_test.h"

namespace {

struct AdapterMode {
    uint32_t width;
    uint32_t height;
    uint32_t colorBits;
    uint32_t rate;
};

// An entry of the table with its rates.
struct Entry {
    uint32_t mode;
    uint32_t kind;
    uint32_t width;
    uint32_t height;
    std::vector<uint32_t> rates;
    bool operator==(const Entry& other) const {
        return mode == other.mode && kind == other.kind && width == other.width && height == other.height &&
               rates == other.rates;
    }
};

// A recording Direct3D 9 back end whose adapter reports `modes` in that order.
class UiOptGrModesTest : public ::testing::Test {
protected:
    UiOptGrModesTest() : m_ddi(GR_INTERFACE_DX9) {}

    void Report(const std::vector<AdapterMode>& modes) {
        // The list is captured by value because the tests pass temporaries, which are gone by the
        // time Fill triggers the hook.
        m_ddi.m_hooks[DDI_CMD_ENUM_MODES] = [this, modes](uint32_t, const uint32_t* record) {
            const auto* cmd = reinterpret_cast<const DdiCmdEnumModes*>(record);
            bool inRange = cmd->mode < modes.size();
            // The answer is set on every call: the out-of-range result is what ends the
            // enumeration loop, and with an empty list index 0 already gets it.
            m_ddi.m_answers[DDI_CMD_ENUM_MODES] = inRange ? DDI_RESULT_OK : DDI_RESULT_OUT_OF_RANGE;
            if (!inRange)
                return;
            const AdapterMode& mode = modes[cmd->mode];
            *cmd->width = mode.width;
            *cmd->height = mode.height;
            *cmd->colorBits = mode.colorBits;
            *cmd->refreshRate = mode.rate;
        };
    }

    std::vector<Entry> Fill() {
        UiOptGrModeTable table;
        UiOptGrModesFill(GR_INTERFACE_DX9, &table);
        std::vector<Entry> entries;
        for (uint32_t index = 0; index < table.modes.Count(); ++index) {
            const UiOptGrMode& mode = table.modes[index];
            Entry entry = {mode.mode, mode.windowedKind, mode.width, mode.height, {}};
            // Rates are read through UiOptGrModesGetRate, so a wrong firstRefresh or refreshCount
            // shows up as a wrong rate list.
            for (uint32_t rate = 0; rate < mode.refreshCount; ++rate)
                entry.rates.push_back(UiOptGrModesGetRate(table, index, rate));
            entries.push_back(entry);
        }
        return entries;
    }

    CGrTestDdi m_ddi;
};

const Entry WINDOWED[] = {
    {GR_MODE_WINDOWED, 0, 0, 0, {0}},
    {GR_MODE_WINDOWED, 1, 0, 0, {0}},
    {GR_MODE_WINDOWED, 2, 0, 0, {0}},
};

std::vector<Entry> AfterWindowed(const std::vector<Entry>& fullscreen) {
    std::vector<Entry> entries(std::begin(WINDOWED), std::end(WINDOWED));
    entries.insert(entries.end(), fullscreen.begin(), fullscreen.end());
    return entries;
}

// GoogleTest finds this overload by argument type and uses it to print entries when a comparison
// fails.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << entry.mode << ":" << entry.kind << " " << entry.width << "x" << entry.height << " rates";
    for (uint32_t rate : entry.rates)
        *out << " " << rate;
}

TEST_F(UiOptGrModesTest, SmallerSizesComeFirstWithTheDefaultRateFirst) {
    // The 16-bit modes fall below the colour limit, so rates 85 and 70 must not appear, while 75,
    // reported before 60, must come out after it.
    Report({{1024, 768, 24, 75}, {1024, 768, 24, 60}, {800, 600, 24, 60}, {1024, 768, 16, 85}, {800, 600, 16, 70}});
    EXPECT_EQ(Fill(), AfterWindowed({{GR_MODE_FULLSCREEN, 0, 800, 600, {0, 60}},
                                     {GR_MODE_FULLSCREEN, 0, 1024, 768, {0, 60, 75}}}));
}

TEST_F(UiOptGrModesTest, SmallModesAreLeftOutAndEachRateIsListedOnce) {
    // 640 x 480 fails both size limits and 800 x 480 the height alone. The rates of 1280 x 1024
    // sort to 0, 60, 60: the reported 0 adds no second default and the repeated 60 is skipped.
    // 1280 x 960 comes ahead of it by height, the widths being equal.
    Report({{640, 480, 24, 60}, {800, 480, 24, 60}, {1280, 1024, 24, 60}, {1280, 1024, 24, 60}, {1280, 1024, 24, 0},
            {1280, 960, 24, 60}, {800, 600, 24, 72}, {800, 600, 24, 72}});
    EXPECT_EQ(Fill(), AfterWindowed({{GR_MODE_FULLSCREEN, 0, 800, 600, {0, 72}},
                                     {GR_MODE_FULLSCREEN, 0, 1280, 960, {0, 60}},
                                     {GR_MODE_FULLSCREEN, 0, 1280, 1024, {0, 60}}}));
}

TEST_F(UiOptGrModesTest, AnAdapterWithoutModesOffersTheWindowedKindsAlone) {
    Report({});
    EXPECT_EQ(Fill(), AfterWindowed({}));
}

}  // namespace
