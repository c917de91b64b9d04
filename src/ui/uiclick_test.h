// For tests that press a frame as the player does: the mouse clicks the middle of where the frame
// was placed, and the frame under the mouse gets the click.
#pragma once

#include "engine/frame/frameint.h"
#include "ui/game/gmclick_test.h"

inline void UiTestClickFrame(uint32_t frame) {
    IFrameLayoutPass();
    const MathRect& placed = IFrameGet(frame)->rect.window;
    GmTestClickAt(Vec2{(placed.x1 + placed.x2) / 2, (placed.y1 + placed.y2) / 2});
}
