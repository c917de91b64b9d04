// Margin placement for the options pages that lay out their children by hand (key bindings,
// interface customization): each child takes its place from the rectangle that is left, and the
// gaps between them never turn that rectangle inside out when the page is small. Up is y2.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/frame/frame.h"

// What these pages share: their list view's style, the placement of the header and of the list,
// and the texts of their defaults and restore buttons.
const uint32_t UI_OPT_VIEW_STYLE = 0x20000;
const uint32_t UI_OPT_PLACE_TOP = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT;
const uint32_t UI_OPT_PLACE_FILL = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
const uint32_t UI_OPT_DEFAULTS_TEXT = 41930;
const uint32_t UI_OPT_RESTORE_TEXT = 41982;

// Places `frameId` in `margins` by FRAME_PLACE_* `flags`, taking off what it uses; `inputMask`
// (FRAME_MARGINS_*) says which of `width` and `height` bind the size.
inline void UiOptPlace(uint32_t frameId, uint32_t flags, MathRect* margins, uint32_t inputMask = 0, float width = 0,
                       float height = 0) {
    FrameMarginsParams params = {inputMask, width, height, 0, 0, 0, 0};
    FrameMarginsPlace(frameId, flags, margins, &params);
}

// Takes a gap off the bottom, respectively the top, of what is left.
inline void UiOptRaiseBottom(MathRect* rect, float gap) {
    rect->y1 = std::min(rect->y1 + gap, rect->y2);
}
inline void UiOptLowerTop(MathRect* rect, float gap) {
    rect->y2 = std::max(rect->y2 - gap, rect->y1);
}
