// For the in-game dialogs that lay their children out with a layout list rebuilt on every pass:
// the answers to the toolkit's layout and measure messages, and those of a frame that one child fills.
#pragma once

#include <cstdint>

#include "engine/controls/ctllayout.h"
#include "engine/frame/frame.h"

// Places `child` `top` units below the top of a client area `clientHeight` high: frame
// coordinates grow upwards, while these dialogs stack their children from the top down.
inline void GmDlgPlaceFromTop(uint32_t child, float clientHeight, float x, float top, Vec2 size) {
    FrameSetRect(child, Vec2{x, clientHeight - top - size.y}, size);
}

// Rebuilds `layout` with `build` and places the children by it on a layout message, or measures
// the frame by it on a measure message. True, with `*answer` set, when the message is consumed.
template <class Build>
bool GmDlgLayoutAnswer(Ui::CLayout& layout, const FrameMsgHdr* hdr, void* data, uint32_t* answer, Build build) {
    if (hdr->msgId == FRAME_MSG_LAYOUT) {
        const FrameMsgLayout& pass = *static_cast<const FrameMsgLayout*>(data);
        build();
        layout.Place({0, 0, pass.clientWidth, pass.clientHeight});
        return false;
    }
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        build();
        *measure.result = layout.Measure({measure.availWidth, measure.availHeight});
        *answer = 0;
        return true;
    }
    return false;
}

// Lays the child `code` of `frameId` over the whole client area on a layout message, and measures
// the frame by it on a measure message; a frame without that child answers neither.
inline bool GmDlgFillAnswer(uint32_t frameId, uint32_t code, const FrameMsgHdr* hdr, void* data, uint32_t* answer) {
    const uint32_t child = FrameGetChild(frameId, code);
    if (hdr->msgId == FRAME_MSG_LAYOUT && child) {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        FrameSetRect(child, Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
        return false;
    }
    if (hdr->msgId == FRAME_MSG_MEASURE && child) {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        FrameMeasure(measure.result, child, Vec2{measure.availWidth, measure.availHeight});
        *answer = 0;
        return true;
    }
    return false;
}

// The size child `code` of `frameId` asks for within `width` (0: any).
inline Vec2 GmDlgMeasureChild(uint32_t frameId, uint32_t code, float width) {
    Vec2 size = {0, 0};
    FrameMeasure(&size, FrameGetChild(frameId, code), Vec2{width, 0});
    return size;
}
