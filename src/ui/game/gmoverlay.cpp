// The screen overlay of gmoverlay.h.
#include "ui/game/gmoverlay.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grsolid.h"

namespace {

const uint32_t OVERLAY_LAYER = 8;

// The material lives in the class parameter from creation to destruction.
HGrMaterial Material(const FrameMsgHdr* hdr) {
    return static_cast<HGrMaterial>(*hdr->param);
}

void OverlayOnCreate(const FrameMsgHdr* hdr, const GmOverlayRecord* record) {
    // The colour is read from the record just below, so an overlay cannot be created without one.
    ASSERT_MSG(record, "msg.createParam");
    FrameSetMouseFlags(hdr->frameId, 0, ~0u);
    *hdr->param = GrMaterialCreateSolidDefault(record->color);
}

void OverlayOnDrawn(const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    // The tint is added again only when its own layer is to be redrawn: layer 8 is bit 0x100 of
    // the mask. Without a material there is nothing to add.
    if (!(draw.invalidLayers & (1u << OVERLAY_LAYER)) || !Material(hdr))
        return;
    // Spans the whole window size given with the draw message, so the tint follows a resized view.
    const MathRect rect = {0, 0, draw.windowWidth, draw.windowHeight};
    FrameContentAddMaterial(hdr->frameId, rect, Material(hdr), Vec2{1, 1}, Vec2{0, 0}, OVERLAY_LAYER, nullptr);
}

// Closes the material this frame created and clears the parameter, so that a later message finds
// no material instead of a closed handle.
void OverlayOnDestroy(const FrameMsgHdr* hdr) {
    if (HGrMaterial material = Material(hdr))
        HandleClose(material);
    *hdr->param = nullptr;
}

}  // namespace

// Every message, handled or not, goes on to FrameDefProc. On destruction the material is already
// closed by then.
uint32_t GmOverlayProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        OverlayOnCreate(hdr, *static_cast<const GmOverlayRecord* const*>(data));
        break;
    case FRAME_MSG_DRAWN:
        OverlayOnDrawn(hdr, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_DESTROY:
        OverlayOnDestroy(hdr);
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
