// The drag-model control of ctlscroll.h. It names no base class and ends every message itself.
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

const uint32_t MSG_SET_MODEL = 70;
const uint32_t MODEL_LAYER = 4;

// State of one control, kept in the frame's parameter from create to destroy. It owns its model
// handle.
struct DragModel {
    HGrModel model = nullptr;
};

// Takes its own duplicate, so the caller keeps its handle. A null pointer or a null handle clears
// the model. The frame is invalidated either way, so that it is drawn again.
void SetDragModel(DragModel* state, uint32_t frameId, const HGrModel* model) {
    HandleCloseSafe(state->model);
    state->model = model && *model ? HandleDuplicate(*model) : nullptr;
    FrameInvalidate(frameId);
}

}  // namespace

uint32_t CtlDragModelProc(const FrameMsgHdr* hdr, void* data, void*) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        // The slot must be empty, or the state already in it would be overwritten and leaked.
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        DragModel* state = MemNewObject<DragModel>(__FILE__, __LINE__);
        *hdr->param = state;
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        // The data points to the create parameter, itself an optional pointer to a handle.
        const HGrModel* model = *static_cast<const HGrModel* const*>(data);
        if (model)
            SetDragModel(state, hdr->frameId, model);
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        DragModel* state = static_cast<DragModel*>(*hdr->param);
        if (state)
            HandleCloseSafe(state->model);
        MemDeleteObject(state);
        *hdr->param = nullptr;
        return 0;
    }
    default:
        break;
    }
    // Messages without a frame end here, before the state is required.
    if (!hdr->frameId)
        return 0;
    ASSERT_MSG(hdr->param && *hdr->param, "prop");
    DragModel* state = static_cast<DragModel*>(*hdr->param);
    if (hdr->msgId == MSG_SET_MODEL) {
        SetDragModel(state, hdr->frameId, static_cast<const HGrModel*>(data));
    } else if (hdr->msgId == FRAME_MSG_DRAWN) {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        // Only a layer being rebuilt takes models.
        if (state->model && (draw.invalidLayers & (1u << MODEL_LAYER)))
            FrameContentSetModels(hdr->frameId, 1, &state->model, MODEL_LAYER);
    }
    return 0;
}

void CtlDragModelSetModel(uint32_t frameId, HGrModel model) {
    // The address of the local copy is enough, because the handle is duplicated while the message
    // is handled.
    FrameSendMessage(frameId, MSG_SET_MODEL, &model, nullptr);
}
