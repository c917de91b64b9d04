// Interim, until the text styles exist: no style has a font yet, so every gap that takes a font
// height is 0.
#include "engine/frame/frlayoutlist.h"

float FrameGetStyleFontHeight(int32_t) {
    return 0;
}
