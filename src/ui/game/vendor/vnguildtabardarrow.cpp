// The arrow-button art of the tabard page (vnguildtabard.h): one image of a shared list of
// arrows, the art chosen by the class flags the button was given.
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "ui/game/vendor/vnguildtabard.h"

namespace vnguildtabardarrow {

// Paints the arrow on a button through a class of its own added over the button's. Class init
// builds one image list that all these buttons share and class shutdown closes it; in between,
// each draw picks an image from the class flags and the pushed state. Messages handled here still
// go on to FrameDefProc.
const uint32_t ARROW_ART = 143591, ARROW_IMAGES = 10, CONTENT_LAYER = 5;

HFrameImageList s_arrowImgList;

}  // namespace vnguildtabardarrow

// Each arrow has two neighbouring images, the pressed one at an odd index and the released one
// just before it. Art 4 gives 7 pressed and 6 released; 0 or an unlisted value takes the pair 3
// and 2.
uint32_t VnTabardArrowArtImage(uint32_t art, bool pressed) {
    uint32_t image = 3;
    switch (art) {
    case 1: image = 1; break;
    case 2: image = 5; break;
    case 4: image = 7; break;
    case 8: image = 9; break;
    default: break;
    }
    return pressed ? image : image - 1;
}

uint32_t VnTabardArrowArtProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vnguildtabardarrow;
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(ARROW_ART, art);
        s_arrowImgList = FrameImageListCreate(19, 7, 18, Coord2u(21, 21), Coord2u(128, 64), art, ARROW_IMAGES);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_arrowImgList);
        // Cleared so that a later draw fails the null test instead of using a closed handle.
        s_arrowImgList = nullptr;
        break;
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        if (s_arrowImgList && (draw.invalidLayers & (1u << CONTENT_LAYER))) {
            // The dispatchable bit shares this word with the art number and would match no case if
            // left in.
            const uint32_t art = hdr->classFlags & ~CLASS_FLAG_DISPATCHABLE;
            FrameContentAddImageListImage(hdr->frameId, draw.client, s_arrowImgList,
                                          VnTabardArrowArtImage(art, CtlBtnIsPushed(hdr->frameId)), CONTENT_LAYER,
                                          nullptr);
        }
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
