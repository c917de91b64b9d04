// The tooltip look: a framed panel with an optional fill colour and close box, the class of every
// product tooltip and of several panels; a button in that look; and the product tooltips, of a
// fixed coded text or of a text that content made by a factory keeps up to date.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// Class flag: the panel has a close box in its upper right corner.
const uint32_t UI_CTL_TIP_CLOSE_BOX = 0x1;
// Sets the fill colour: data points to the ARGB colour (alpha 0: no fill).
const uint32_t UI_CTL_TIP_MSG_SET_COLOR = 0x7FFFFFFF;
// The hit part of the close box: the toolkit's close part.
const uint32_t UI_CTL_TIP_HIT_CLOSE = 2;

uint32_t UiCtlTipProc(const FrameMsgHdr* hdr, void* data, void* result);

// Whether `point` lies in the close box of a panel of `width` x `height` (window coordinates): 16
// units square, 4 in from the upper right corner, its right and upper edges outside.
bool UiCtlTipInCloseBox(Vec2 point, float width, float height);

// Tooltip styles: narrow (200 units at most) and wide (600); 400 otherwise.
const uint32_t UI_TIP_STYLE_NARROW = 0x1000;
const uint32_t UI_TIP_STYLE_WIDE = 0x2000;

// The product tooltip of a fixed coded text (the create parameter), for FrameSetTooltip.
uint32_t UiTipProc(const FrameMsgHdr* hdr, void* data, void* result);

// The widest a tooltip of frame style `style` grows within `offered` units.
float UiTipWidthLimit(uint32_t style, float offered);

// A tooltip-styled panel holding one compact product button; its create parameter is the button's
// coded caption. Control messages go on to the button, its notifications to the panel's parent.
uint32_t UiCtlTipButtonProc(const FrameMsgHdr* hdr, void* data, void* result);

// What a factory tooltip shows: made by the factory, ended (MemDeleteObject) with the tooltip.
class UiTipContent {
public:
    virtual ~UiTipContent() = default;
    // The coded text to show now.
    virtual const wchar_t* Text() = 0;
    // A message to the tooltip frame; true when the text must be shown again.
    virtual bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result) = 0;
    // The global messages the tooltip frame is to receive.
    virtual void Messages(TArray<uint32_t>* msgIds) = 0;
};

// The create parameter of UiTipFactoryProc starts with the factory; the caller's own data may
// follow (FrameSetTooltip copies the whole record). The factory receives the record and answers a
// content object, never null.
struct UiTipFactoryRecord;
typedef UiTipContent* (*UiTipFactory)(const UiTipFactoryRecord* record);
struct UiTipFactoryRecord {
    UiTipFactory factory;
};

// The product tooltip of a factory's content, for FrameSetTooltip.
uint32_t UiTipFactoryProc(const FrameMsgHdr* hdr, void* data, void* result);
