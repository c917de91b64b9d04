// The graphics device of uiint.h: display modes, the fallback chain and the video-card check.
#include <algorithm>

#include "client/pref/pref.h"
#include "param/param.h"
#include "ui/uiint.h"

namespace {

// A flag preference of the display that no other module names.
const uint32_t UI_PREF_FLAG_WINDOWED_FULLSCREEN = 83;

// The old "windowed full screen" flag is the borderless window of today.
const uint32_t UI_BORDERLESS_FULL = 2;

const uint32_t UI_SAFE_WIDTH = 800;
const uint32_t UI_SAFE_HEIGHT = 600;
// Besides being the depth asked for, this is a filter: a size listed only at another depth does
// not count as available.
const uint32_t UI_PREFERRED_COLOR_BITS = 24;

// One full-screen attempt. The table is tried from the top, so its order is the order of
// preference.
struct FallbackMode {
    uint32_t width;
    uint32_t height;
    uint32_t colorBits;
};

// Modes nearly every adapter takes, tried in full screen when the preferred ones are refused.
const FallbackMode UI_FALLBACK_MODES[] = {
    {1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}, {800, 600, 16}, {640, 480, 16},
};

// Device ids of one vendor, both ends included; a single card has first equal to last.
struct CardRange {
    uint32_t vendor;
    uint32_t first;
    uint32_t last;
};

const uint32_t UI_VENDOR_ATI = 0x1002;
const uint32_t UI_VENDOR_NVIDIA = 0x10DE;
const uint32_t UI_VENDOR_S3 = 0x5333;
const uint32_t UI_VENDOR_INTEL = 0x8086;

// Cards that cannot draw the game as intended.
const CardRange UI_CARDS_ALWAYS_WARN[] = {
    {UI_VENDOR_NVIDIA, 0x20, 0x20},     {UI_VENDOR_NVIDIA, 0x28, 0x2D}, {UI_VENDOR_NVIDIA, 0x2E, 0x2F},
    {UI_VENDOR_NVIDIA, 0xA0, 0xA0},     {UI_VENDOR_S3, 0x8A26, 0x8A26}, {UI_VENDOR_S3, 0x8D04, 0x8D04},
};

// Cards below the minimum that may still do: the player is told once per card.
const CardRange UI_CARDS_WARN_ONCE[] = {
    {UI_VENDOR_ATI, 0x4337, 0x4337},    {UI_VENDOR_ATI, 0x4C59, 0x4C5A},    {UI_VENDOR_ATI, 0x4C57, 0x4C57},
    {UI_VENDOR_ATI, 0x5159, 0x515A},    {UI_VENDOR_ATI, 0x5144, 0x5144},    {UI_VENDOR_ATI, 0x5157, 0x5157},
    {UI_VENDOR_INTEL, 0x7800, 0x7800},  {UI_VENDOR_INTEL, 0x7120, 0x712A},  {UI_VENDOR_INTEL, 0x1132, 0x1132},
    {UI_VENDOR_INTEL, 0x2562, 0x2562},  {UI_VENDOR_INTEL, 0x3582, 0x3582},  {UI_VENDOR_INTEL, 0x2572, 0x2572},
    {UI_VENDOR_NVIDIA, 0x100, 0x10F},   {UI_VENDOR_NVIDIA, 0x110, 0x11F},   {UI_VENDOR_NVIDIA, 0x150, 0x15F},
};

// The table's length is deduced, so both card lists can be searched. With 0x28 to 0x2D, device
// 0x2D is inside and 0x2E is not.
template <size_t N>
bool InRanges(const CardRange (&ranges)[N], uint32_t vendor, uint32_t device) {
    for (const CardRange& range : ranges) {
        if (range.vendor == vendor && device >= range.first && device <= range.last)
            return true;
    }
    return false;
}

IUiModeTable EnumerateModes() {
    IUiModeTable table;
    uint32_t width, height, colorBits, refresh;
    // Modes are asked for by number from 0 until the device has no more. The same mode may be
    // reported repeatedly, since adding it again changes nothing.
    for (uint32_t mode = 0; GrDeviceEnumMode(0, 0, mode, &width, &height, &colorBits, &refresh); ++mode)
        IUiModeTableAdd(&table, width, height, colorBits, refresh);
    return table;
}

// Windowed and full screen keep separate values, so a setting must be written to both to hold
// whichever mode ends up applied.
void SetBothModes(HGrDevice device, uint32_t metric, uint32_t value) {
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, metric, value);
    GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, metric, value);
}

void SetFullscreen(HGrDevice device, uint32_t width, uint32_t height, uint32_t colorBits, uint32_t refresh) {
    GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_HEIGHT, height);
    GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_COLOR_BITS, colorBits);
    GrDeviceSetModeMetric(device, GR_MODE_FULLSCREEN, GR_METRIC_REFRESH_RATE, refresh);
}

// Fills in the metrics of both modes without choosing or applying either. If full screen is
// refused, the windowed attempt therefore finds its position and size already set.
void SetPreferredMetrics(HGrDevice device, bool safeMode) {
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WINDOW_X, PrefGetValue(UI_PREF_VALUE_WINDOW_POS_X));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WINDOW_Y, PrefGetValue(UI_PREF_VALUE_WINDOW_POS_Y));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, PrefGetValue(PREF_VALUE_WINDOW_SIZE_X));
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, PrefGetValue(PREF_VALUE_WINDOW_SIZE_Y));

    IUiFullscreenMode full =
        IUiChooseFullscreenMode(EnumerateModes(), PrefGetValue(PREF_VALUE_SCREEN_SIZE_X),
                                PrefGetValue(PREF_VALUE_SCREEN_SIZE_Y), PrefGetValue(PREF_VALUE_REFRESH), safeMode);
    SetFullscreen(device, full.width, full.height, UI_PREFERRED_COLOR_BITS, full.refresh);

    SetBothModes(device, GR_METRIC_GAMMA, PrefGetValue(PREF_VALUE_FULLSCREEN_GAMMA));
    SetBothModes(device, GR_METRIC_VSYNC, PrefGetFlag(PREF_FLAG_VERTICAL_SYNC));
    SetBothModes(device, GR_METRIC_ANTIALIAS, uint32_t(PrefGetEnum(PREF_ENUM_MULTI_SAMPLE)));
    SetBothModes(device, GR_METRIC_SHADER_LEVEL, uint32_t(PrefGetEnum(PREF_ENUM_SHADER_QUALITY)));
    SetBothModes(device, GR_METRIC_ANISOTROPIC, PrefGetValue(PREF_VALUE_TEX_FILTER_MODE));
    GrDeviceSetTitle(device, L"Kestravel");
}

bool TryWindowed(HGrDevice device, IUiApplyFunc apply) {
    // Carries the old flag over to the borderless preference and clears it, so this happens once
    // and a later choice by the player is not overwritten at the next start.
    if (PrefGetFlag(UI_PREF_FLAG_WINDOWED_FULLSCREEN)) {
        PrefSetValue(PREF_VALUE_SCREEN_BORDERLESS, UI_BORDERLESS_FULL);
        PrefSetFlag(UI_PREF_FLAG_WINDOWED_FULLSCREEN, 0);
    }
    // This is read after the carry-over, so the window already gets the new style on this run.
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WINDOW_STYLE, PrefGetValue(PREF_VALUE_SCREEN_BORDERLESS));
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    return apply(device);
}

bool TryFallbacks(HGrDevice device, IUiApplyFunc apply) {
    // Antialiasing is dropped for all the fallback attempts, and the refresh rate is passed as 0,
    // so only size and depth vary between them. The first mode that applies stays set.
    SetBothModes(device, GR_METRIC_ANTIALIAS, 0);
    GrDeviceSetMode(device, GR_MODE_FULLSCREEN);
    for (const FallbackMode& mode : UI_FALLBACK_MODES) {
        SetFullscreen(device, mode.width, mode.height, mode.colorBits, 0);
        if (apply(device))
            return true;
    }
    return false;
}

}  // namespace

// Keeps one entry for each size and depth, in the order first seen, with its rates ascending and
// free of duplicates. IUiChooseFullscreenMode relies on that order for its binary search.
void IUiModeTableAdd(IUiModeTable* table, uint32_t width, uint32_t height, uint32_t colorBits, uint32_t refresh) {
    auto key = std::find_if(table->begin(), table->end(), [&](const IUiModeKey& k) {
        return k.width == width && k.height == height && k.colorBits == colorBits;
    });
    if (key == table->end()) {
        table->push_back(IUiModeKey{width, height, colorBits, {}});
        // Adding an entry may move the vector's storage and make the old iterator invalid, so it
        // is taken again from the end.
        key = table->end() - 1;
    }
    std::vector<uint32_t>& rates = key->refreshRates;
    // Finds the first rate not below the new one. With 60 and 75 present, 70 goes in before 75,
    // while a second 60 is left out.
    auto at = std::lower_bound(rates.begin(), rates.end(), refresh);
    if (at == rates.end() || *at != refresh)
        rates.insert(at, refresh);
}

IUiFullscreenMode IUiChooseFullscreenMode(const IUiModeTable& table, uint32_t width, uint32_t height,
                                          uint32_t refresh, bool safeMode) {
    auto key = std::find_if(table.begin(), table.end(), [&](const IUiModeKey& k) {
        return k.width == width && k.height == height && k.colorBits == UI_PREFERRED_COLOR_BITS;
    });
    // An unlisted size, or safe mode whatever the size, gives 800 by 600 with rate 0. Past this
    // point the entry exists and may be read.
    if (key == table.end() || safeMode)
        return IUiFullscreenMode{UI_SAFE_WIDTH, UI_SAFE_HEIGHT, 0};
    // An unlisted rate costs only the rate: 1024 by 768 at 85, with 60 and 75 listed, keeps its
    // size and gets 0.
    if (!std::binary_search(key->refreshRates.begin(), key->refreshRates.end(), refresh))
        refresh = 0;
    return IUiFullscreenMode{width, height, refresh};
}

// Tries the modes in turn until one applies, and answers false only when all are refused. A
// full-screen player gets the preferred full-screen mode, then a window, then the fallbacks; a
// windowed player starts at the window.
bool IUiConfigureDevice(HGrDevice device, bool safeMode, IUiApplyFunc apply) {
    SetPreferredMetrics(device, safeMode);
    bool windowed = PrefGetFlag(PREF_FLAG_WINDOWED) || ParamGetFlag(PARAM_FLAG_WINDOWED);
    // The MCE parameter puts full screen first even when a window is preferred or asked for.
    if (ParamGetFlag(PARAM_FLAG_MCE) || !windowed) {
        GrDeviceSetMode(device, GR_MODE_FULLSCREEN);
        if (apply(device))
            return true;
    }
    return TryWindowed(device, apply) || TryFallbacks(device, apply);
}

bool IUiVideoCardWarns(uint32_t vendor, uint32_t device, uint32_t lastDevice, bool* remember) {
    *remember = false;
    // This comes before the comparison with the last device, so these cards warn at every check
    // and are not remembered.
    if (InRanges(UI_CARDS_ALWAYS_WARN, vendor, device))
        return true;
    // The same device as last time stays silent: Intel 0x2562 warns at first, then not once the
    // caller passes it back as lastDevice.
    if (device == lastDevice)
        return false;
    *remember = true;
    // A card of any other vendor warns when it is new, as does a known vendor's card on the list.
    // S3 is not counted as known here, so its cards outside the first list warn too. The card is
    // to be remembered even when no warning is due.
    bool knownVendor = vendor == UI_VENDOR_ATI || vendor == UI_VENDOR_NVIDIA || vendor == UI_VENDOR_INTEL;
    return !knownVendor || InRanges(UI_CARDS_WARN_ONCE, vendor, device);
}
