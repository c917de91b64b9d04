// The deck builder's mode toggle of deckbuilder.h: a product button drawn as one of four images,
// by whether it is hovered and checked.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "ui/game/deck/deckbuilder.h"
#include "ui/uictlbtn.h"

namespace {

// Gives the standard product button its own look as a small two-state toggle. Class init loads one
// image list shared by the toggles, class shutdown releases it, and each draw in between picks an
// image by the frame's state. Messages not answered here go on to FrameDefProc.
const uint32_t TOGGLE_CLASS_FLAGS = 0x18000;
const uint32_t TOGGLE_ART_FILE = 277152;
const uint32_t TOGGLE_IMAGES = 4;
const Vec2 TOGGLE_SIZE = {64, 12};
// The images reach below the button's rectangle.
const float TOGGLE_IMAGE_OVERHANG = 5;

HFrameImageList s_imageList;

// Init expects no list yet; any other message id takes the release path.
void ClassImages(uint32_t msgId) {
    if (msgId == FRAME_MSG_CLASS_INIT) {
        ASSERT_MSG(!s_imageList, "!s_imageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(TOGGLE_ART_FILE, art);
        s_imageList = FrameImageListCreate(19, 7, 26, Coord2u(64, 16), Coord2u(64, 64), art, TOGGLE_IMAGES);
        return;
    }
    HandleCloseSafe(s_imageList);
    // Cleared so that drawing is skipped and a later init passes its assertion.
    s_imageList = nullptr;
}

}  // namespace

uint32_t GmDeckToggleBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlBtnProc;
        query->baseFlags = TOGGLE_CLASS_FLAGS;
        return 0;
    }
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        ClassImages(hdr->msgId);
        return 0;
    // Answered without FrameDefProc, so the base button adds no margins.
    case FRAME_MSG_NC_MARGINS:
        return 0;
    case FRAME_MSG_MEASURE:
        *static_cast<const FrameMsgMeasure*>(data)->result = TOGGLE_SIZE;
        return 0;
    case FRAME_MSG_DRAWN: {
        if (!s_imageList)
            break;
        MathRect rect = static_cast<const FrameMsgDraw*>(data)->window;
        // Stretches a rectangle 12 high to 17.
        rect.y1 -= TOGGLE_IMAGE_OVERHANG;
        // Bit 0 is hover, bit 1 checked: both together give image 3.
        const uint32_t image = (FrameIsMouseOver(hdr->frameId) ? 1 : 0) + (CtlBtnIsChecked(hdr->frameId) ? 2 : 0);
        FrameContentAddImageListImage(hdr->frameId, rect, s_imageList, image, 0, nullptr);
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
