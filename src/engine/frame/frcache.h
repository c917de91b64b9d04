// The render cache: turns the frame tree into a short list of draw commands and replays it every
// rendered frame until something changes. A change of visibility, order or depth drops the draw
// list (every drawable frame in drawing order with its draw depth); a change of content drops only
// the compiled commands. Frames of one draw depth are batched layer by layer, so that many small
// models reach the device in few draws. Interactive thread only.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

// Message 49: a frame with style FRAME_STYLE_UNIT_COORDS renders its viewport; data is a
// FrameMsgViewportRender.
const uint32_t FRAME_MSG_VIEWPORT_RENDER = 49;

struct FrameMsgViewportRender {
    float seconds;
    MathRect viewport;  // the current viewport in interface units
};

// The draw list is rebuilt at the next render (frame order, depth or visibility changed).
void FrameCacheInvalidate();

// The compiled commands are dropped and compiled again at the next render (content changed).
void FrameCacheReset();

// --- For tests ---

// How often the draw list was built, respectively the commands compiled, so far.
uint32_t FrameCacheTestBuildCount();
uint32_t FrameCacheTestCompileCount();
