// The frame procedure every product bar class shares over the engine progress bar: it keeps one
// record of the class per frame, answers the bar's margins and height, and hands the engine's
// drawing and invalidation, the time and the class's own messages to the class.
#pragma once

#include <cstdint>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/frame.h"
#include "engine/frame/frtext.h"

// The engine's invalidation bits: value or maximum changed.
const uint32_t UI_CTL_PROGRESS_CHANGED_BAR = 0x3;

// What a bar class adds. `Bar` is its record, which holds its frame's id in `frameId`: made on
// FRAME_MSG_CREATE, deleted after FRAME_MSG_DESTROY.
template <typename Bar>
struct UiCtlProgressClass {
    MathRect margins;                   // around the bar's client area
    float (*height)(uint32_t frameId);  // whatever the width it is given
    void (*classInit)();
    void (*classRelease)();
    void (*create)(Bar* bar);   // the new record, its frame id set
    void (*destroy)(Bar* bar);  // releases what the record holds
    void (*draw)(Bar* bar, const CtlProgressDraw& record);
    void (*invalidate)(Bar* bar, uintptr_t changed);  // the engine's invalidation bits
    void (*time)(Bar* bar, float elapsed);
    // Every other message; false for the ones the engine answers.
    bool (*message)(Bar* bar, const FrameMsgHdr* hdr, void* data, void* result);
};

// The height of a bar that holds a line of its frame's font with a unit above and below.
inline float UiCtlProgressLineHeight(uint32_t frameId) {
    return FrameGetFontHeight(frameId) + 2;
}

// The bar's client rectangle laid flat: a vertical bar's is turned, `*vertical` then saying so, and
// the models built over it are to be turned back (CtlProgressRotateModels).
inline MathRect UiCtlProgressFlatRect(const CtlProgressDraw& record, bool* vertical) {
    MathRect rect = record.build.client;
    *vertical = CtlProgressRectIsVertical(rect);
    if (*vertical)
        CtlProgressRotateRect(&rect);
    return rect;
}

// The frame procedure of the bar class `barClass`.
template <typename Bar>
uint32_t UiCtlProgressClassProc(const UiCtlProgressClass<Bar>& barClass, const FrameMsgHdr* hdr, void* data,
                                void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlProgressProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
        barClass.classInit();
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        barClass.classRelease();
        return 0;
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        Bar* bar = MemNewObject<Bar>(__FILE__, __LINE__);
        bar->frameId = hdr->frameId;
        *hdr->param = bar;
        barClass.create(bar);
        return FrameDefProc(hdr, data, result);
    }
    default:
        break;
    }
    if (!hdr->frameId || !hdr->param || !*hdr->param)
        return FrameDefProc(hdr, data, result);
    Bar* bar = static_cast<Bar*>(*hdr->param);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        barClass.destroy(bar);
        MemDeleteObject(bar);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_TIME:
        barClass.time(bar, static_cast<const FrameMsgTime*>(data)->raw);
        break;
    case FRAME_MSG_NC_MARGINS:
        ASSERT_MSG(result, "clientBorder");
        *static_cast<MathRect*>(result) = barClass.margins;
        return 0;
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        *measure->result = {measure->availWidth, barClass.height(hdr->frameId)};
        return 0;
    }
    case CTLPROGRESS_MSG_DRAW_BAR:
        barClass.draw(bar, *static_cast<const CtlProgressDraw*>(data));
        return 0;
    case CTLPROGRESS_MSG_INVALIDATE:
        barClass.invalidate(bar, uintptr_t(data));
        return 0;
    default:
        if (barClass.message(bar, hdr, data, result))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}
