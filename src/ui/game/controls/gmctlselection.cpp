// The selection highlight and the focus-releasing edit of gmctlselection.h.
#include "ui/game/controls/gmctlselection.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/uiart.h"
#include "ui/uictledit.h"

namespace {

// The two bits are independent, so a row can be highlighted and pressed at once, and the draw
// handler passes both states to one call.
const uint32_t SELECTION_HIGHLIGHTED = 0x1;
const uint32_t SELECTION_PRESSED = 0x2;

struct Selection {
    uint32_t frameId = 0;
    uint32_t flags = 0;
};

// Works out the new flag word first and returns when it equals the old one, so a repeated message
// asks for no redraw. With flags 0x1, switching 0x2 on gives 0x3, and then switching 0x1 off
// leaves 0x2.
void SelectionSet(Selection* selection, uint32_t flag, bool on) {
    uint32_t flags = on ? selection->flags | flag : selection->flags & ~flag;
    if (flags == selection->flags)
        return;
    selection->flags = flags;
    FrameInvalidate(selection->frameId);
}

}  // namespace

uint32_t GmCtlSelectionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The frame's parameter slot holds the object from create to destroy; outside that span this
    // is null, which is why the handlers below test it.
    auto* selection = hdr->param ? static_cast<Selection*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        ASSERT_MSG(!selection, "!obj");
        selection = MemNewObject<Selection>(__FILE__, __LINE__);
        selection->frameId = hdr->frameId;
        *hdr->param = selection;
        // Sets no mouse flag and clears all of them, so the highlight does not catch clicks meant
        // for the row.
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(selection);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        // The highlight lives in layer 0 alone; when only other layers are invalid there is
        // nothing to add.
        if (selection && (draw.invalidLayers & 0x1))
            UiArtDrawHighlight(hdr->frameId, draw.window, 0, (selection->flags & SELECTION_PRESSED) != 0,
                               (selection->flags & SELECTION_HIGHLIGHTED) != 0, nullptr);
        break;
    }
    // The data pointer is itself the flag and is not dereferenced: null switches off, anything
    // else on.
    case GM_CTL_SELECTION_MSG_HIGHLIGHT:
        if (selection)
            SelectionSet(selection, SELECTION_HIGHLIGHTED, data != nullptr);
        break;
    case GM_CTL_SELECTION_MSG_PRESSED:
        if (selection)
            SelectionSet(selection, SELECTION_PRESSED, data != nullptr);
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t GmCtlEditReleaseFocusProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Names UiCtlEditProc as the class this one builds on. The query is answered here and does not
    // reach the default handling.
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlEditProc;
        return 0;
    }
    if (hdr->msgId == FRAME_MSG_NOTIFY_CHILD) {
        uint32_t notifyId = static_cast<const FrameNotifyRecord*>(data)->notifyId;
        const struct {
            uint32_t notifyId, keep;
        } finishes[] = {{9, GM_CTL_EDIT_KEEP_FOCUS_9}, {10, GM_CTL_EDIT_KEEP_FOCUS_10}, {11, GM_CTL_EDIT_KEEP_FOCUS_11}};
        for (const auto& finish : finishes) {
            // Each notification has its own keep bit. With class flags 0x1, notification 9 keeps
            // the focus, while 10 tests 0x1 & 0x2, finds 0 and drops it.
            if (notifyId == finish.notifyId && !(hdr->classFlags & finish.keep))
                FrameSetFocus(0);
        }
    }
    // The notification still travels on after the focus was dropped, so the edit's owner can act
    // on it.
    return FrameDefProc(hdr, data, result);
}
