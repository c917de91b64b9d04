// Fonts of grfont.h (interim).
#include "engine/gr/grfont.h"

void GrFontEndFrame() {
}

void FontRampSweep(uint32_t) {
}
