/*
 * Rests a frame at reduced opacity and fades it up or down when the pointer enters or leaves it,
 * passing each message on to the default handler as well.
 */
#include "ui/uictlhoverfade.h"

#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

const float HOVER_FADE_REST = 0.7f;
const float HOVER_FADE_OVER = 1.0f;
const float HOVER_FADE_SECONDS = 0.2f;

}  // namespace

uint32_t UiCtlHoverFadeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        if (!frameId)
            break;
        FrameSetOpacity(frameId, HOVER_FADE_REST);
        FrameSubscribe(frameId, FRAME_MSG_POINTED);
        break;
    case FRAME_MSG_POINTED: {
        const auto& pointed = *static_cast<const FrameMsgPointed*>(data);
        const bool wasOver = FrameIsAncestor(frameId, pointed.oldId);
        const bool isOver = FrameIsAncestor(frameId, pointed.newId);
        // Moving between two children of the panel leaves both tests true and starts no fade. A
        // fade begins at the present opacity, so leaving at 0.85 runs from 0.85 down to 0.7
        // without a jump.
        if (wasOver != isOver)
            FrameFadeOpacity(frameId, FrameGetOpacity(frameId), isOver ? HOVER_FADE_OVER : HOVER_FADE_REST,
                             HOVER_FADE_SECONDS, 0);
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
