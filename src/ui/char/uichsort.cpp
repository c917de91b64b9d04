// The sort control of uichsort.h.
#include "ui/char/uichsort.h"

#include "client/pref/pref.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/uictlskins.h"

namespace {

// The position of a text is the order it stands for: Create adds them in this sequence, and the
// list index serves as both the preference value and the picked value. Reordering them would
// change what a saved preference selects.
const TextId ORDER_TEXTS[UI_CHAR_SORT_ORDERS] = {33901, 33903, 34767};
const TextId LABEL_TEXT = 36213;
const uint32_t LIST_STYLE = 0x300;
const uint32_t LABEL_STYLE = 0x8300;
const uint32_t LABEL_PLACE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_LEFT | FRAME_PLACE_CENTER;
const uint32_t LIST_PLACE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;

void Create(uint32_t frameId) {
    uint32_t list = FrameCreate(frameId, LIST_STYLE, UI_CHAR_SORT_CHILD_LIST, UiCtlDropListProc, nullptr, nullptr);
    for (TextId text : ORDER_TEXTS)
        CtlDropListAddItem(list, TextEncode(text), 0);
    int32_t order = PrefGetEnum(UI_CHAR_SORT_PREF);
    // The sign is tested before the cast. A stored value outside 0 to 2 makes no selection here,
    // so the list stays as it was created.
    if (order >= 0 && uint32_t(order) < UI_CHAR_SORT_ORDERS)
        CtlDropListSetSelection(list, uint32_t(order));
    uint32_t label = FrameCreate(frameId, LABEL_STYLE, UI_CHAR_SORT_CHILD_LABEL, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(label, TextEncode(LABEL_TEXT));
    FrameSetAnchors(label, FramePosition{FRAME_ANCHOR_RIGHT, 0, 0, 0, 0});
}

// The label at the left, a gap of half a line, the list in the rest.
void Layout(uint32_t frameId, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    // Each placement takes its space out of the shared margins, so the sequence matters: the label
    // claims the left side, the gap is cut from what remains, and the list gets the rest.
    FrameMarginsPlace(FrameGetChild(frameId, UI_CHAR_SORT_CHILD_LABEL), LABEL_PLACE, &margins, nullptr);
    FrameMarginsAdjust(FrameGetFontHeight(frameId) / 2, FRAME_EDGE_LEFT, &margins);
    FrameMarginsPlace(FrameGetChild(frameId, UI_CHAR_SORT_CHILD_LIST), LIST_PLACE, &margins, nullptr);
}

void Measure(uint32_t frameId, const FrameMsgMeasure& measure) {
    // Runs through label, gap and list in the same sequence as Layout, but adds up the space they
    // occupy instead of placing them. The total is the control's answer to the measure message.
    MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
    Vec2 occupied = {0, 0};
    FrameMarginsAdd(FrameGetChild(frameId, UI_CHAR_SORT_CHILD_LABEL), LIST_PLACE, &margins, &occupied, nullptr);
    FrameMarginsReserve(FrameGetFontHeight(frameId) / 2, FRAME_EDGE_LEFT, &margins, &occupied);
    FrameMarginsAdd(FrameGetChild(frameId, UI_CHAR_SORT_CHILD_LIST), LIST_PLACE, &margins, &occupied, nullptr);
    *measure.result = occupied;
}

}  // namespace

uint32_t UiCharSortProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: Create(hdr->frameId); break;
    case FRAME_MSG_LAYOUT: Layout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); break;
    // Measure has already written its answer, so this message ends here, while create and layout
    // go on to FrameDefProc.
    case FRAME_MSG_MEASURE: Measure(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Only the list's extended notifications are passed on. Sending them again from this frame
        // makes the parent see the control's own child code instead of the list's, with id and
        // value unchanged; for example, index 2 picked in the list arrives as value 2.
        if (note.childCode == UI_CHAR_SORT_CHILD_LIST && note.notifyId >= FRAME_NOTIFY_EX) {
            FrameNotify(hdr->frameId, note.notifyId, note.value, nullptr);
            return 0;
        }
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
