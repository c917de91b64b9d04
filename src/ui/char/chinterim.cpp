// The interim frames of chinterim.h.
#include "ui/char/chinterim.h"

#include "base/rtl/log.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frinput.h"
#include "ui/uictledit.h"

namespace {

const uint32_t SELECTOR_MSG_GET_INDEX = 73;
const uint32_t ENTRY_CHILD_EDIT = 1;
const uint32_t ENTRY_EDIT_STYLE = 0x92E300;
const uint32_t ENTRY_MSG_GET_TEXT = 70;
const uint32_t ENTRY_MSG_GET_TEXT_LENGTH = 71;
const uint32_t ENTRY_MSG_IS_VALID = 72;
const uint32_t ENTRY_NOTIFY_CHANGED = 6;

// Logs the name once for each frame created and leaves every message to the default procedure.
uint32_t Empty(const char* name, const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        LogMsg(0, "%s (interim)", name);
    return FrameDefProc(hdr, data, result);
}

}  // namespace

uint32_t UiCharSelectorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Without a place for the answer, the message goes on to the default procedure.
    if (hdr->msgId == SELECTOR_MSG_GET_INDEX && result) {
        *static_cast<int32_t*>(result) = -1;
        return 0;
    }
    return Empty("UiCharSelectorProc", hdr, data, result);
}

uint32_t UiNameCreatorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Class messages come without a frame.
    uint32_t edit = hdr->frameId ? FrameGetChild(hdr->frameId, ENTRY_CHILD_EDIT) : 0;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The edit box does not exist before this point, so `edit` above is 0 for this message;
        // later messages find it by its code.
        FrameCreate(hdr->frameId, ENTRY_EDIT_STYLE, ENTRY_CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
        break;
    // Disabling the control has to reach the edit box, which is the part that takes the typing.
    case FRAME_MSG_ENABLE: FrameEnable(edit, FrameIsEnabled(hdr->frameId)); break;
    case FRAME_MSG_FOCUS:
        // Non-null data means the focus is arriving; when it leaves, the edit box is not touched.
        if (data)
            FrameSetFocus(edit);
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Only a change of the text is passed on, under this control's own number. Other
        // notifications end here and do not reach the parent.
        if (note.childCode == ENTRY_CHILD_EDIT && note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            FrameNotify(hdr->frameId, ENTRY_NOTIFY_CHANGED, 0, nullptr);
        return 0;
    }
    case ENTRY_MSG_GET_TEXT:
        // Here `data` is not a pointer but the buffer's size in characters, carried in the pointer
        // argument.
        CtlEditGetText(edit, static_cast<wchar_t*>(result), uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    case ENTRY_MSG_GET_TEXT_LENGTH: *static_cast<uint32_t*>(result) = CtlEditGetTextLength(edit); return 0;
    // Any text that is not empty counts as valid, so a single space gives 1.
    case ENTRY_MSG_IS_VALID: *static_cast<uint32_t*>(result) = CtlEditGetTextLength(edit) != 0; return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        // The edit box fills the client area, which is why the measure below is simply the edit
        // box's own.
        FrameSetRect(edit, Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        FrameMeasure(measure.result, edit, Vec2{measure.availWidth, measure.availHeight});
        return 0;
    }
    default: break;
    }
    return Empty("UiNameCreatorProc", hdr, data, result);
}
