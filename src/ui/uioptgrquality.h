// The graphics options' quality slider: four presets (0 lowest to 3 highest), each setting the
// terrain texture, reflections, shadows, texture detail, post-processing and forced filtering
// with player resolution at once, and the preset the current settings come closest to. The
// graphics page moves its slider with it; the advanced panel changes the settings one by one
// with the setters below, which both share.
#pragma once

#include <cstdint>

const uint32_t UI_OPT_GR_QUALITY_PRESETS = 4;

// Puts every setting of preset `position` (below UI_OPT_GR_QUALITY_PRESETS) into effect and into
// its preference, and re-applies the terrain preferences to the current map.
void UiOptGrQualitySet(uint32_t position);

// The slider position the current settings read as: the terrain texture quality gives it, raised
// to 2 by post-processing and to 3 by the highest reflections with the highest shadows.
uint32_t UiOptGrQualityGet();

// Sets device metric `metric` of the default device's windowed and full-screen modes.
void UiOptGrSetBothModes(uint32_t metric, uint32_t value);

// Starts or ends post-processing and stores the choice.
void UiOptGrSetPostProcess(bool on);
