// What the interaction dialog's frame classes of gmnpc.h share.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frame.h"

// Every child lays its parent out again when its size changes.
const uint32_t GM_NPC_SIZED_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
// The log severity of server data the dialog leaves out.
const int GM_NPC_WARNING = 2;

// A panel of the dialog that places its children itself: the toolkit's layout and measure messages
// reach its Layout and Measure.
class CGmNpcPanel : public CtlInstance {
protected:
    virtual void Layout(float width, float height) = 0;
    virtual Vec2 Measure(float availWidth, float availHeight) const = 0;

    // Answers the layout and measure messages as CtlInstance::OnMessage does; false for others.
    bool OnSizeMessage(const FrameMsgHdr* hdr, void* data, uint32_t* answer) {
        if (hdr->msgId == FRAME_MSG_LAYOUT) {
            const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
            Layout(layout.clientWidth, layout.clientHeight);
            return false;
        }
        if (hdr->msgId != FRAME_MSG_MEASURE)
            return false;
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Measure(measure.availWidth, measure.availHeight);
        *answer = 0;
        return true;
    }
};
