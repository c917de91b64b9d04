// The stat text of uictlstat.h.
#include "ui/uictlstat.h"

#include <cstdlib>

#include "base/rtl/assertion.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/uictlborder.h"

namespace {

const uint32_t STAT_CHILD_NAME = 0;
const uint32_t STAT_CHILD_VALUE = 1;
const uint32_t STAT_NAME_STYLE = 0x80300;
const uint32_t STAT_VALUE_STYLE = 0x300;
const uint32_t STAT_VALUE_TEXT_STYLE = 0xA4000;
const uint32_t STAT_NAME_COLOR = 0xFFFFEAB8;
const uint32_t STAT_VALUE_COLOR = 0xFFF0F0F0;
const uint32_t STAT_VALUE_DRAW_FLAGS = 64;
const float STAT_VALUE_MIN_WIDTH = 23;
const float STAT_GAP = 5;
const float STAT_BOX_TOP_CUT = 2;
const MathRect STAT_MARGINS = {0, 2, 0, 2};
const uint32_t STAT_TEXT_NUMBER = 4;
const uint32_t STAT_TEXT_NEGATIVE = 5;
const uint32_t STAT_MOUSE_ALL = 0x3F;
// Both placements take width, so whichever child is handled first leaves less room for the other.
const uint32_t STAT_PLACE_VALUE = FRAME_PLACE_RIGHT | FRAME_PLACE_CENTER | FRAME_PLACE_TAKE_WIDTH;
const uint32_t STAT_PLACE_NAME = FRAME_PLACE_LEFT | FRAME_PLACE_CENTER | FRAME_PLACE_TAKE_WIDTH;

// The value's box: the plain border with a top margin 2 units less, so that the digits sit centred.
uint32_t StatBoxProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_NC_MARGINS)
        return FrameDefProc(hdr, data, result);
    // The classes beneath have to fill in the rectangle before the cut; a top margin of 7 would
    // become 5.
    const uint32_t answer = FrameDefProc(hdr, data, result);
    static_cast<MathRect*>(result)->y2 -= STAT_BOX_TOP_CUT;
    return answer;
}

void CtlStatCreate(const FrameMsgHdr* hdr) {
    // The frame's parameter slot must still be empty. It then holds the frame id as a mark that
    // creation ran, until destruction clears it.
    ASSERT_MSG(!*hdr->param, "!*hdr.param");
    *hdr->param = reinterpret_cast<void*>(uintptr_t(hdr->frameId));
    const uint32_t name = FrameCreate(hdr->frameId, STAT_NAME_STYLE, STAT_CHILD_NAME, CtlTextProc, nullptr, nullptr);
    CtlTextSetColor(name, STAT_NAME_COLOR);
    FrameSetMouseFlags(name, 0, STAT_MOUSE_ALL);
    const uint32_t value =
        FrameCreate(hdr->frameId, STAT_VALUE_STYLE, STAT_CHILD_VALUE, UiCtlStatValueProc, nullptr, nullptr);
    FrameSetMouseFlags(value, 0, STAT_MOUSE_ALL);
}

// Adds up the line from the right: the value, the gap, then the name. A value 23 wide and a name
// 60 wide give 23 + 5 + 60 = 88.
Vec2 StatMeasure(uint32_t frame, const FrameMsgMeasure& measure) {
    MathRect room = {0, 0, measure.availWidth, measure.availHeight};
    Vec2 occupied = {0, 0};
    FrameMarginsAdd(FrameGetChild(frame, STAT_CHILD_VALUE), STAT_PLACE_VALUE, &room, &occupied, nullptr);
    FrameMarginsReserve(STAT_GAP, FRAME_EDGE_RIGHT, &room, &occupied);
    FrameMarginsAdd(FrameGetChild(frame, STAT_CHILD_NAME), STAT_PLACE_NAME, &room, &occupied, nullptr);
    return occupied;
}

// Uses the same placements in the same order as StatMeasure. The value goes first and so keeps its
// place at the right edge, while the name gets what is left. At the measured width of 88 the 5
// units between them remain free.
void StatLayout(uint32_t frame, const FrameMsgLayout& layout) {
    MathRect room = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsPlace(FrameGetChild(frame, STAT_CHILD_VALUE), STAT_PLACE_VALUE, &room, nullptr);
    FrameMarginsPlace(FrameGetChild(frame, STAT_CHILD_NAME), STAT_PLACE_NAME, &room, nullptr);
}

// The magnitude of the smallest 32-bit value does not fit 32 signed bits.
void StatSetNumber(uint32_t frame, int32_t value) {
    // Widening to 64 bits before taking the absolute value makes INT32_MIN come out as 2147483648,
    // which fits the unsigned result.
    const uint32_t magnitude = uint32_t(std::llabs(int64_t(value)));
    // The sign is carried by the choice of text, not by the number: -12 becomes text 5 with 12,
    // while 0 and 7 use text 4.
    const uint32_t text = value < 0 ? STAT_TEXT_NEGATIVE : STAT_TEXT_NUMBER;
    CtlTextSetCodedText(FrameGetChild(frame, STAT_CHILD_VALUE),
                        TextEncodeArgs(text, TEXT_PARAM_NUM1, magnitude, TEXT_PARAM_END));
}

}  // namespace

// Holds no text itself: the setters go straight to the two children, which exist once the create
// message has been handled.
uint32_t UiCtlStatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        CtlStatCreate(hdr);
        break;
    case FRAME_MSG_DESTROY: *hdr->param = nullptr; break;
    case FRAME_MSG_NC_MARGINS:
        ASSERT_MSG(result, "clientBorder");
        *static_cast<MathRect*>(result) = STAT_MARGINS;
        return 0;
    case FRAME_MSG_LAYOUT: StatLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); break;
    // The size is that of the two children alone; the base class is not asked.
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = StatMeasure(hdr->frameId, measure);
        return 0;
    }
    case UI_CTL_STAT_MSG_SET_NAME:
        ASSERT_MSG(data, "codedName");
        CtlTextSetCodedText(FrameGetChild(hdr->frameId, STAT_CHILD_NAME), static_cast<const wchar_t*>(data));
        return 0;
    case UI_CTL_STAT_MSG_SET_VALUE:
        ASSERT_MSG(data, "codedText");
        CtlTextSetCodedText(FrameGetChild(hdr->frameId, STAT_CHILD_VALUE), static_cast<const wchar_t*>(data));
        return 0;
    case UI_CTL_STAT_MSG_SET_NUMBER:
        // The number is the pointer value itself, and the signed cast keeps it negative where it
        // was. Null means 0 here, so there is no assertion as for the texts.
        StatSetNumber(hdr->frameId, int32_t(reinterpret_cast<intptr_t>(data)));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiCtlStatValueProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        // The style bits are added to those CtlStatCreate passed, not put in their place.
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = CtlTextProc;
        *query->style |= STAT_VALUE_TEXT_STYLE;
        return 0;
    }
    case FRAME_MSG_CREATE:
        CtlTextSetColor(hdr->frameId, STAT_VALUE_COLOR);
        FrameSendMessage(hdr->frameId, CTLTEXT_MSG_SET_TEXT_STYLE, reinterpret_cast<void*>(uintptr_t(STAT_VALUE_DRAW_FLAGS)),
                         nullptr);
        FramePushClass(hdr->frameId, UiCtlBorderProc, 0);
        // Must be pushed after the border: the class pushed last sees messages first, and
        // StatBoxProc needs the border's margins from FrameDefProc.
        FramePushClass(hdr->frameId, StatBoxProc, 0);
        break;
    case FRAME_MSG_MEASURE: {
        // Measure first, then raise the width: a lone digit 8 wide becomes 23, a number 40 wide
        // stays 40. This keeps short values in boxes of equal width.
        const uint32_t answer = FrameDefProc(hdr, data, result);
        Vec2* size = static_cast<FrameMsgMeasure*>(data)->result;
        if (size->x < STAT_VALUE_MIN_WIDTH)
            size->x = STAT_VALUE_MIN_WIDTH;
        return answer;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
