// The expand button of uictlbtnexpand.h.
#include "ui/uictlbtnexpand.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "ui/uictlbtn.h"

namespace {

const uint32_t EXPAND_ART = 193142;
const uint32_t EXPAND_IMAGES = 4;
const uint32_t EXPAND_PART_BACKGROUND = 0;

// Shared by the expand buttons and separate from the check-mark list that UiCtlBtnProc keeps for
// itself.
HFrameImageList s_imageList;

}  // namespace

uint32_t UiCtlBtnExpandImage(bool open, bool mouseOver) {
    // Open adds 2 and the mouse adds 1: closed under the mouse is 1, open under the mouse is 3.
    return 2 * uint32_t(open) + uint32_t(mouseOver);
}

uint32_t UiCtlBtnExpandProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        // Messages passed to FrameDefProc go on to the product button. The style bits are added
        // with OR, so those given at creation are kept.
        query->baseProc = UiCtlBtnProc;
        *query->style |= CTLBTN_STYLE_CHECKBOX | CTLBTN_STYLE_ACT_ON_PRESS;
        return 0;
    }
    case FRAME_MSG_CLASS_INIT: {
        ASSERT_MSG(!s_imageList, "!s_imageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(EXPAND_ART, art);
        s_imageList = FrameImageListCreate(17, 7, 26, Coord2u(16, 16), Coord2u(32, 32), art, EXPAND_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        // Stricter than the product button's shutdown: the list must exist by now.
        ASSERT_MSG(s_imageList, "s_imageList");
        HandleClose(s_imageList);
        s_imageList = nullptr;
        return 0;
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // Only the background part draws: the list's image is the check mark.
        if (request.value1 == EXPAND_PART_BACKGROUND) {
            uint32_t image = UiCtlBtnExpandImage(CtlBtnIsChecked(frameId), FrameIsMouseOver(frameId));
            FrameContentAddImageListImage(frameId, request.rect, s_imageList, image, request.layer, request.outModel);
        }
        // Answered for the other parts as well, so UiCtlBtnProc does not get to draw its check
        // mark or glow.
        return 1;
    }
    // Zeros are written explicitly, and FrameDefProc is skipped so that the product button's
    // margins cannot replace them.
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = MathRect{0, 0, 0, 0}; return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}
