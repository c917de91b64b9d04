// What the product tooltips share: their rich-text child and their measure.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Makes child 0 of the tooltip, the rich text that ignores the mouse, showing `coded`.
void IUiTipCreateText(uint32_t frameId, const wchar_t* coded);
// Shows `coded` in child 0.
void IUiTipSetText(uint32_t frameId, const wchar_t* coded);
// Message 52: child 0's size within the tooltip's width limit.
void IUiTipMeasure(const FrameMsgHdr* hdr, const FrameMsgMeasure& measure);
