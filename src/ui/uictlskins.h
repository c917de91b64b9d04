// Skins of the engine controls: thin procedures that keep the engine control's behaviour and add
// the product's art, margins and the procedures of the control's sub-frames.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Message boxes: product buttons and a product view for the text.
uint32_t UiCtlMsgBoxProc(const FrameMsgHdr* hdr, void* data, void* result);
// Scroll views: product scroll bars.
uint32_t UiCtlViewProc(const FrameMsgHdr* hdr, void* data, void* result);
// Scroll bars and spinners: arrows, thumb and track art, vertical or horizontal.
uint32_t UiCtlSpinnerProc(const FrameMsgHdr* hdr, void* data, void* result);
// Sliders: track and thumb art by enabled state.
uint32_t UiCtlSliderProc(const FrameMsgHdr* hdr, void* data, void* result);

// The arrow image of a scroll bar's forward (part 1) or back (part 2) arrow, pressed or not.
uint32_t UiCtlSpinnerArrowImage(uint32_t part, bool pressed);
