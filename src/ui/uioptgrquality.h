// The graphics options' quality slider: four presets (0 lowest to 3 highest), each setting the
// terrain texture, reflections, shadows, texture detail, post-processing and forced filtering
// with player resolution at once, and the preset the current settings come closest to. The
// graphics page moves its slider with it; the advanced panel changes the settings one by one.
#pragma once

#include <cstdint>

const uint32_t UI_OPT_GR_QUALITY_PRESETS = 4;

// Puts every setting of preset `position` (below UI_OPT_GR_QUALITY_PRESETS) into effect and into
// its preference, and re-applies the terrain preferences to the current map.
void UiOptGrQualitySet(uint32_t position);

// The slider position the current settings read as: the terrain texture quality gives it, raised
// to 2 by post-processing and to 3 by the highest reflections with the highest shadows.
uint32_t UiOptGrQualityGet();
