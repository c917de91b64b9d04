// The cinematic effects layer: the in-game view's full-screen child that dresses a cut-scene with
// letterbox bars, a skip button and its count line, subtitles, a title and fades to and from a
// colour. The cinematic client and the cut-scene script drive it with UI messages; it never takes
// the mouse but on its skip button.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// Its children.
const uint32_t GM_CINEMATIC_CHILD_SKIP = 0;
const uint32_t GM_CINEMATIC_CHILD_BAR_BOTTOM = 1;
const uint32_t GM_CINEMATIC_CHILD_BAR_TOP = 2;
const uint32_t GM_CINEMATIC_CHILD_OVERLAY = 3;
const uint32_t GM_CINEMATIC_CHILD_TITLE = 4;
const uint32_t GM_CINEMATIC_CHILD_SKIP_COUNT = 5;
const uint32_t GM_CINEMATIC_CHILD_SUBTITLE = 6;

// UI messages it takes besides those of the cinematic client and the script.
const uint32_t UI_MSG_CINEMATIC_BARS = 0x10000078;  // pointer to a flag word

// With this style the layer starts behind a black screen, for a map that opens with a cut-scene.
const uint32_t GM_CINEMATIC_STYLE_OPENING = 0x1000;

uint32_t GmCinematicProc(const FrameMsgHdr* hdr, void* data, void* result);

// The letterbox bars' height on a screen of `screen` units: the picture between them keeps
// 1.85 : 1 where the screen allows, each bar between 1/16 and 1/4 of the height.
float GmCinematicGetBarHeight(Vec2 screen);
// The margins {left 0, bottom b, right 0, top b} that panels keep clear of on the screen now.
void GmCinematicGetBars(float bars[4]);
