// GmMapTabardProc of gmmapinfo.h: the tabard control in a frame of its own art, with room for it.
#include "base/rtl/file.h"
#include "engine/frame/frcontent.h"
#include "ui/game/map/gmmapinfo.h"
#include "ui/uitabard.h"

namespace {

// Frames the tabard control: it names UiTabardProc as the procedure underneath, reserves margins
// around it and puts an art border into those margins when the frame redraws.
const uint32_t TABARD_FRAME_ART = 175175;
const FrameArtDims TABARD_FRAME_DIMS = {32, 32};
const uint32_t TABARD_FRAME_TEX_OP = 7;
const MathRect TABARD_FRAME_MARGINS = {8.0f, 5.0f, 8.0f, 8.0f};

}  // namespace

uint32_t GmMapTabardProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiTabardProc; return 0;
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = TABARD_FRAME_MARGINS; return 0;
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        // Bit 0 stands for layer 0. When it is clear that layer is not being rebuilt, and adding
        // the border again would double it.
        if (draw.invalidLayers & 1) {
            wchar_t art[FILE_ID_NAME_CHARS];
            FileMakeIdName(TABARD_FRAME_ART, art);
            FrameContentAddArtBorder(hdr->frameId, draw.window, art, TABARD_FRAME_DIMS, TABARD_FRAME_TEX_OP, 0, 0,
                                     nullptr);
        }
        // Leaves the switch instead of returning, so FrameDefProc still sees the draw message.
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
