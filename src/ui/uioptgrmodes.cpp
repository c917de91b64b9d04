// The display modes of uioptgrmodes.h.
#include "ui/uioptgrmodes.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "engine/gr/grdevice.h"

namespace {

const uint32_t MIN_COLOR_BITS = 24;
const uint32_t MIN_WIDTH = 800;
const uint32_t MIN_HEIGHT = 600;
const uint32_t DEFAULT_RATE = 0;

struct ReportedMode {
    uint32_t width;
    uint32_t height;
    uint32_t rate;
    // Orders by width, then height, then rate. UiOptGrModesFill relies on all three: equal sizes
    // become neighbours, and within a size a reported rate of 0 comes first and equal rates stand
    // side by side.
    bool operator<(const ReportedMode& other) const {
        if (width != other.width)
            return width < other.width;
        if (height != other.height)
            return height < other.height;
        return rate < other.rate;
    }
    bool SameSize(const ReportedMode& other) const { return width == other.width && height == other.height; }
};

void ReadModes(uint32_t interfaceId, TArray<ReportedMode>* reported) {
    ReportedMode mode;
    uint32_t colorBits = 0;
    // The index counts the adapter's modes, not the kept ones, so a mode the filter drops does not
    // end the loop; a false return does.
    for (uint32_t index = 0; GrDeviceEnumMode(interfaceId, 0, index, &mode.width, &mode.height, &colorBits, &mode.rate);
         ++index) {
        if (colorBits >= MIN_COLOR_BITS && mode.width >= MIN_WIDTH && mode.height >= MIN_HEIGHT)
            reported->Add(mode);
    }
}

}  // namespace

void UiOptGrModesFill(uint32_t interfaceId, UiOptGrModeTable* table) {
    ASSERT(table);
    table->modes.Clear();
    table->refreshRates.Clear();
    for (uint32_t kind = 0; kind < UI_GR_WINDOWED_KINDS; ++kind) {
        // firstRefresh is the rate count before the entry's own rate goes in, so it is the index
        // of that rate: kind 2 gets index 2.
        table->modes.Add({GR_MODE_WINDOWED, kind, 0, 0, table->refreshRates.Count(), 1});
        table->refreshRates.Add(DEFAULT_RATE);
    }
    TArray<ReportedMode> reported;
    ReadModes(interfaceId, &reported);
    std::sort(reported.Ptr(), reported.Ptr() + reported.Count());
    for (uint32_t index = 0; index < reported.Count(); ++index) {
        const ReportedMode& mode = reported[index];
        bool newSize = index == 0 || !mode.SameSize(reported[index - 1]);
        if (newSize) {
            table->modes.Add({GR_MODE_FULLSCREEN, 0, mode.width, mode.height, table->refreshRates.Count(), 1});
            table->refreshRates.Add(DEFAULT_RATE);
        }
        // An adapter may report one rate of a size more than once (several formats or scalings).
        UiOptGrMode& entry = table->modes[table->modes.Count() - 1];
        // The last rate in the table belongs to this entry, since a new size has just added its
        // default. Sorted rates 0, 60, 60, 75 therefore give 0, 60, 75 and a refreshCount of 3,
        // contiguous from firstRefresh.
        uint32_t last = table->refreshRates[table->refreshRates.Count() - 1];
        if (mode.rate != DEFAULT_RATE && mode.rate != last) {
            table->refreshRates.Add(mode.rate);
            ++entry.refreshCount;
        }
    }
}

uint32_t UiOptGrModesGetRate(const UiOptGrModeTable& table, uint32_t entry, uint32_t index) {
    ASSERT(entry < table.modes.Count());
    const UiOptGrMode& mode = table.modes[entry];
    ASSERT_MSG(index < mode.refreshCount, "index < res.refreshCount");
    // The index counts within the entry; past refreshCount it would reach the next entry's rates.
    return table.refreshRates[mode.firstRefresh + index];
}
