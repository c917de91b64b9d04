// What the controls' files share inside this library: the layer their texts are drawn on, the
// growth of their text model lists, the texture flags of markup images, the size limit that
// stands for none and the mouse test of the buttons. Interactive thread only.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

// The layer of a control's text, and its bit among the layers to redraw.
const uint32_t CTL_TEXT_LAYER = FRAME_CONTENT_LAYER_TEXT;
const uint32_t CTL_TEXT_LAYER_BIT = 1u << CTL_TEXT_LAYER;

// A text control's list of text models grows by this many at a time.
const uint32_t CTL_MODEL_CHUNK = 64;

// The texture flags of the images that markup text shows.
const uint32_t CTL_IMAGE_TEX_FLAGS = 0x19A;

// A size limit this large stands for none.
const float CTL_UNLIMITED = 100000;

// Whether the mouse, in the frame's coordinates, is over the frame's window rectangle. The record
// counts from the client origin, which non-client margins set in from the window's corner (and a
// pushed skin shifts), so the test is made where the window's own position is known: in the
// parent's coordinates.
inline bool ICtlMouseInside(uint32_t frameId, const FrameMsgMouse& mouse) {
    Vec2 position = {0, 0};
    Vec2 size = {0, 0};
    FrameGetRects(frameId, &position, &size, nullptr, nullptr);
    Vec2 point = {0, 0};
    FrameConvertPoint(&point, frameId, Vec2{mouse.x, mouse.y}, FrameGetParent(frameId));
    return point.x >= position.x && point.y >= position.y && point.x < position.x + size.x &&
           point.y < position.y + size.y;
}
