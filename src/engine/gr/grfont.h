// Fonts and their colour ramps, as far as the device's frame end needs them. Interim: the font
// module is not built yet; it holds no pages and no ramps, so there is nothing to keep or age.
#pragma once

#include <cstdint>

// The font module's end-of-frame page bookkeeping. Interim: no pages exist.
void GrFontEndFrame();
// Ages the cached colour ramps (frees them all with `all`). Interim: no ramps exist.
void FontRampSweep(uint32_t all);
