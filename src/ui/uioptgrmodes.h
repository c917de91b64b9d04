// The display modes the graphics options offer: the three windowed kinds, then every full-screen
// size of the device's adapter with at least 24 colour bits and at least 800 x 600, smallest
// first, each with its refresh rates (0, the adapter's default, first; each rate once). The
// graphics page fills its resolution and refresh lists from it.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// The windowed entries: a window with a frame, a borderless window, a borderless window covering
// the screen (device metric GR_METRIC_WINDOW_STYLE).
const uint32_t UI_GR_WINDOWED_KINDS = 3;

struct UiOptGrMode {
    uint32_t mode;          // GR_MODE_FULLSCREEN or GR_MODE_WINDOWED
    uint32_t windowedKind;  // 0 to 2 for the windowed entries, 0 for full screen
    uint32_t width;         // full-screen size; 0 for windowed entries
    uint32_t height;
    uint32_t firstRefresh;  // index of the entry's first rate in the refresh table
    uint32_t refreshCount;  // at least 1
};

struct UiOptGrModeTable {
    TArray<UiOptGrMode> modes{10};
    TArray<uint32_t> refreshRates{64};
};

// Empties `table` and fills it from the modes back end `interfaceId` reports for adapter 0.
void UiOptGrModesFill(uint32_t interfaceId, UiOptGrModeTable* table);

// The rate at `index` of entry `entry`'s rates; `index` below the entry's count.
uint32_t UiOptGrModesGetRate(const UiOptGrModeTable& table, uint32_t entry, uint32_t index);
