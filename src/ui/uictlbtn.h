// The product's buttons, check boxes and radio buttons: a skin over the engine button that draws
// the framed background art by state, the hover glow, the check marks and the caption, and gives
// the margins, two minimum widths and the check box's size.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// Styles: product art (background, glow, margins); default-button art with either engine key bit.
const uint32_t UI_CTL_BTN_STYLE_ART = 0x20000;
// Class flags a derived button sets: compact art, minimum width 100, minimum width 120.
const uint32_t UI_CTL_BTN_COMPACT = 0x1;
const uint32_t UI_CTL_BTN_MIN_100 = 0x2;
const uint32_t UI_CTL_BTN_MIN_120 = 0x4;

uint32_t UiCtlBtnProc(const FrameMsgHdr* hdr, void* data, void* result);

// The background art of a button by class flags, style and state.
uint32_t UiCtlBtnArt(uint32_t classFlags, uint32_t style, bool enabled, bool checkedOrPushed);
// The client margins of the set, shifted while checked or pushed.
MathRect UiCtlBtnMargins(uint32_t classFlags, bool checkedOrPushed);
// The check-mark image by state.
uint32_t UiCtlBtnCheckImage(bool enabled, bool checked, bool pushed);
// The least width the class flags ask for; 0 for none.
float UiCtlBtnMinWidth(uint32_t classFlags);
