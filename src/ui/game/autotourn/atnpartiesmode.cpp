// The view-mode menu's painter of atnpartiesint.h: the menu button's background and hover art and
// the icon of each view mode, on the button and on the menu's entries.
#include "base/rtl/assertion.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "ui/game/autotourn/atnparties.h"
#include "ui/game/autotourn/atnpartiesint.h"
#include "ui/uictldropmenu.h"
#include "ui/uiimagelists.h"

namespace {

// Paints the view-mode menu's button and icons on top of the drop menu button class. The image
// lists are opened when the class is initialised and closed when it shuts down; in between, each
// draw message names a part and a mode, from which one list and one image are chosen.
const float MODE_SIDE = 24;

// Shared by all frames of the class and reached through the pointers in MODE_ART.
HFrameImageList s_iconImageList;
HFrameImageList s_backgroundImageList;
HFrameImageList s_highlightImageList;

const UiImageListArt MODE_ART[] = {
    {&s_iconImageList, "s_iconImageList", 4, Coord2u(24, 24), Coord2u(128, 32), 293024, 19, 7, 18},
    {&s_backgroundImageList, "s_backgroundImageList", 3, Coord2u(24, 24), Coord2u(64, 64), 293022, 19, 7, 18},
    {&s_highlightImageList, "s_highlightImageList", 1, Coord2u(32, 32), Coord2u(32, 32), 152636, 21, 14, 0x100000},
};

const uint32_t IMAGE_BACKGROUND_CLOSED = 2;
const uint32_t IMAGE_BACKGROUND_OPEN = 1;
// The open label's icon; the closed one is the next image.
const uint32_t IMAGE_ICON_PAIRS = 2;
const uint32_t IMAGE_ICON_PLAIN = 0;

void ModeDraw(uint32_t frameId, const FrameMsgDrawLayer& draw) {
    // These defaults matter below: the labels keep the icon list, and the hover art keeps image 0.
    HFrameImageList list = s_iconImageList;
    uint32_t image = 0;
    switch (draw.value1) {
    case UI_CTL_DROP_MENU_PART_CLOSED:
        list = s_backgroundImageList;
        image = IMAGE_BACKGROUND_CLOSED;
        break;
    case UI_CTL_DROP_MENU_PART_OPEN:
        list = s_backgroundImageList;
        image = IMAGE_BACKGROUND_OPEN;
        break;
    case UI_CTL_DROP_MENU_PART_HOVER:
        list = s_highlightImageList;
        break;
    case UI_CTL_DROP_MENU_PART_LABEL_CLOSED:
    case UI_CTL_DROP_MENU_PART_LABEL_OPEN:
        // A value that is neither mode draws no icon.
        if (draw.value2 != ATN_VIEW_MODE_PAIRS && draw.value2 != ATN_VIEW_MODE_PLAIN)
            return;
        // Pairs give image 2 on the open label and 3 on the closed one; plain gives 0 and 1.
        image = draw.value2 == ATN_VIEW_MODE_PAIRS ? IMAGE_ICON_PAIRS : IMAGE_ICON_PLAIN;
        image += draw.value1 == UI_CTL_DROP_MENU_PART_LABEL_CLOSED ? 1 : 0;
        break;
    default:
        return;
    }
    // The assertion reports a list that did not open, and the test after it then leaves out the
    // image.
    ASSERT_MSG(list, "imageList");
    if (list)
        FrameContentAddImageListImage(frameId, draw.rect, list, image, draw.layer, draw.outModel);
}

}  // namespace

uint32_t AtnViewModeImageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlDropMenuButtonProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
        UiImageListsOpen(MODE_ART);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        UiImageListsClose(MODE_ART);
        return 0;
    // The size is fixed at that of one icon, whatever space is offered.
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{MODE_SIDE, MODE_SIDE};
        return 0;
    case FRAME_MSG_DRAW:
        ModeDraw(hdr->frameId, *static_cast<const FrameMsgDrawLayer*>(data));
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}
