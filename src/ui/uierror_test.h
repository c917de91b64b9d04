// For tests that close a message or error dialog as the player does: a click on its button where
// the button shows.
#pragma once

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "ui/game/gmclick_test.h"

// Lays the frames out and clicks the button `code` (a DLGMSG_CHILD_BUTTON_ code) of the message
// box inside `dialog`.
inline void UiTestClickDialogButton(uint32_t dialog, uint32_t code) {
    IFrameLayoutPass();
    uint32_t button = FrameGetChild(FrameGetChild(dialog, 0), code);
    ASSERT_NE(button, 0u) << "button " << code;
    const MathRect& place = IFrameGet(button)->rect.window;
    ASSERT_GT(place.x2, place.x1) << "button " << code;
    GmTestClickAt({(place.x1 + place.x2) / 2, (place.y1 + place.y2) / 2});
}
