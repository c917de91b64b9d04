// The hint popup of uictlhint.h.
#include "ui/uictlhint.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"

namespace {

const uint32_t HINT_ART_STANDARD = 151817;
const uint32_t HINT_ART_SECOND = 344369;
const uint32_t HINT_ART_WARNING = 151819;
const uint32_t HINT_CLOSE_ART_STANDARD = 151818;
const uint32_t HINT_CLOSE_ART_WARNING = 151820;
// Image 0 is the close box at rest, image 1 the hot one.
const uint32_t HINT_CLOSE_IMAGES = 2;
const uint32_t HINT_CLOSE_HOT = 1;
const uint32_t HINT_LAYER_FRAME = 1;
const uint32_t HINT_LAYER_CLOSE = 2;
const uint32_t HINT_ART_TEX_OP = 7;
// The last value is the top margin, since y grows upwards; a close box raises it from 12 to 26.
const MathRect HINT_MARGINS = {10, 12, 10, 12};
const float HINT_CLOSE_MARGIN_TOP = 26;
// The close box, from the frame's right and top edges.
const float HINT_CLOSE_LEFT = 18;
const float HINT_CLOSE_RIGHT = 2;
const float HINT_CLOSE_BOTTOM = 26;
const float HINT_CLOSE_TOP = 10;
const uint32_t HINT_NC_CLOSE_BIT = 1u << FRAME_NC_CLOSE;

// Shared by all hints: made when the class starts up and released when it shuts down.
HFrameImageList s_closeStandardImgList;
HFrameImageList s_closeSecondImgList;
HFrameImageList s_closeWarningImgList;

HFrameImageList HintCloseList(uint32_t artId) {
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(artId, art);
    return FrameImageListCreate(0, 7, 18, Coord2u(16, 16), Coord2u(32, 16), art, HINT_CLOSE_IMAGES);
}

void HintMakeLists() {
    // Filling the handles a second time would lose the lists they already hold.
    ASSERT_MSG(!s_closeStandardImgList, "!s_closeStandardImgList");
    ASSERT_MSG(!s_closeWarningImgList, "!s_closeWarningImgList");
    s_closeStandardImgList = HintCloseList(HINT_CLOSE_ART_STANDARD);
    // The second look borrows the warning look's close art but has a list of its own, so each
    // handle is closed exactly once.
    s_closeSecondImgList = HintCloseList(HINT_CLOSE_ART_WARNING);
    s_closeWarningImgList = HintCloseList(HINT_CLOSE_ART_WARNING);
}

void HintReleaseLists() {
    for (HFrameImageList* list : {&s_closeStandardImgList, &s_closeSecondImgList, &s_closeWarningImgList}) {
        if (*list)
            HandleClose(*list);
        *list = nullptr;
    }
}

uint32_t HintArt(uint32_t classFlags) {
    // Flags 6 carry both looks and end here as a warning. HintCloseImages tests in the same order,
    // which keeps the frame and its close box in one look.
    if (classFlags & UI_CTL_HINT_WARNING)
        return HINT_ART_WARNING;
    return classFlags & UI_CTL_HINT_SECOND ? HINT_ART_SECOND : HINT_ART_STANDARD;
}

HFrameImageList HintCloseImages(uint32_t classFlags) {
    if (classFlags & UI_CTL_HINT_WARNING)
        return s_closeWarningImgList;
    return classFlags & UI_CTL_HINT_SECOND ? s_closeSecondImgList : s_closeStandardImgList;
}

// Drawing and hit testing share this box, so the picture and the clickable area can't drift apart.
// A hint of 100 x 60 gets x 82 to 98 and y 34 to 50.
MathRect HintCloseBox(float right, float top) {
    return {right - HINT_CLOSE_LEFT, top - HINT_CLOSE_BOTTOM, right - HINT_CLOSE_RIGHT, top - HINT_CLOSE_TOP};
}

void HintBuild(const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    const MathRect& r = draw.window;
    // The frame and the close box sit in separate layers, so a hover change rebuilds the small
    // image without the border.
    if (draw.invalidLayers & (1u << HINT_LAYER_FRAME)) {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(HintArt(hdr->classFlags), art);
        FrameContentAddArtBorder(hdr->frameId, r, art, FrameArtDims{32, 32}, HINT_ART_TEX_OP, 0, HINT_LAYER_FRAME,
                                 nullptr);
    }
    if ((hdr->classFlags & UI_CTL_HINT_CLOSE_BOX) && (draw.invalidLayers & (1u << HINT_LAYER_CLOSE))) {
        uint32_t pressed = 0, hovered = 0;
        FrameGetNonclientElements(hdr->frameId, &pressed, &hovered);
        // Pressed and pointed at look alike; there is no third image.
        const uint32_t image = pressed == FRAME_NC_CLOSE || hovered == FRAME_NC_CLOSE ? HINT_CLOSE_HOT : 0;
        FrameContentAddImageListImage(hdr->frameId, HintCloseBox(r.x2, r.y2), HintCloseImages(hdr->classFlags), image,
                                      HINT_LAYER_CLOSE, nullptr);
    }
}

}  // namespace

uint32_t UiCtlHintProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: HintMakeLists(); break;
    case FRAME_MSG_CLASS_SHUTDOWN: HintReleaseLists(); break;
    case FRAME_MSG_DRAWN: HintBuild(hdr, *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_NC_MARGINS: {
        MathRect margins = HINT_MARGINS;
        // 26 is also how far the close box reaches down from the top edge, so the content begins
        // below it.
        if (hdr->classFlags & UI_CTL_HINT_CLOSE_BOX)
            margins.y2 = HINT_CLOSE_MARGIN_TOP;
        *static_cast<MathRect*>(result) = margins;
        return 0;
    }
    case FRAME_MSG_HIT_WINDOW: {
        const auto& hit = *static_cast<const FrameMsgHitTest*>(data);
        // The origin is the bottom left corner, so width and height are the right and top edges.
        const MathRect box = HintCloseBox(hit.width, hit.height);
        // The left and bottom edges belong to the box, the right and top ones don't: at 100 x 60
        // the point 82,34 hits and 98,50 misses. Outside the box the caller's result stays
        // untouched.
        if ((hdr->classFlags & UI_CTL_HINT_CLOSE_BOX) && hit.point.x >= box.x1 && hit.point.x < box.x2 &&
            hit.point.y >= box.y1 && hit.point.y < box.y2)
            *hit.result = FRAME_NC_CLOSE;
        return 0;
    }
    case FRAME_MSG_NC_MOUSE:
        // Changes at other parts of the frame don't alter the close image, so they cause no
        // redraw.
        if (static_cast<const FrameMsgNonclient*>(data)->changed & HINT_NC_CLOSE_BIT & 0xFF)
            FrameInvalidateLayers(hdr->frameId, 1u << HINT_LAYER_CLOSE);
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
