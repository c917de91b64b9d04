// The image-list control of ctlimglist.h. It answers no base query; messages pass down.
#include "engine/controls/ctlimglist.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"

namespace {

// Shows one image of an image list across the whole frame. The state holds a list handle of its
// own and an index; both have to be set before anything is drawn or measured. Setters change the
// state and invalidate the image's layer, and the next drawn message adds the image again. Mouse
// messages go to the parent as notifications, and apart from creation, destruction and the class
// messages, each message is also passed on to FrameDefProc.
const uint32_t IMAGE_LIST_LAYER = 5;
const uint32_t NO_IMAGE = 0xFFFFFFFF;

struct ImageListState {
    uint32_t frameId = 0;
    HFrameImageList imageList = nullptr;
    uint32_t index = NO_IMAGE;
};

void ImageListRedraw(uint32_t frameId) {
    FrameInvalidateLayers(frameId, 1u << IMAGE_LIST_LAYER);
}

// The new handle is duplicated before the old one is closed, so setting the list already held
// cannot release it in between.
void ImageListSetImage(ImageListState* state, const CtlImageListImage& image) {
    ASSERT_MSG(image.imageList, "image.imageList");
    HFrameImageList kept = HandleDuplicate(image.imageList);
    HandleCloseSafe(state->imageList);
    state->imageList = kept;
    state->index = image.index;
    ImageListRedraw(state->frameId);
}

// The index is compared with NO_IMAGE only; whether it lies within the list is not checked here.
bool HasImage(const ImageListState* state) {
    return state->imageList && state->index != NO_IMAGE;
}

void ImageListDraw(const ImageListState* state, const FrameMsgDraw& draw) {
    if (!HasImage(state) || !(draw.invalidLayers & (1u << IMAGE_LIST_LAYER)))
        return;
    FrameContentAddImageListImage(state->frameId, MathRect{0, 0, draw.windowWidth, draw.windowHeight}, state->imageList,
                                  state->index, IMAGE_LIST_LAYER, nullptr);
}

// The size is asked of the list without the index, so switching between two images leaves it the
// same. Without an image the control measures 0 by 0, and the room offered is not considered.
void ImageListMeasure(const ImageListState* state, FrameMsgMeasure* measure) {
    Vec2 size = {0, 0};
    if (HasImage(state))
        FrameImageListGetImageDims(&size, state->imageList);
    *measure->result = size;
}

void ImageListOnMessage(ImageListState* state, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN:
        ImageListDraw(state, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_MEASURE:
        ImageListMeasure(state, static_cast<FrameMsgMeasure*>(data));
        break;
    case FRAME_MSG_MOUSE_DOWN:
        FrameNotify(hdr->frameId, CTLIMAGELIST_NOTIFY_PRESS, uintptr_t(data), nullptr);
        break;
    case FRAME_MSG_MOUSE_OVER:
        FrameNotify(hdr->frameId, CTLIMAGELIST_NOTIFY_HOVER, uintptr_t(data), nullptr);
        break;
    case FRAME_MSG_DRAG_END:
        FrameNotify(hdr->frameId, CTLIMAGELIST_NOTIFY_DRAG, uintptr_t(data), nullptr);
        break;
    case CTLIMAGELIST_MSG_GET_IMAGE: {
        auto* image = static_cast<CtlImageListImage*>(result);
        // The caller receives a handle of its own and has to close it; without a list it gets
        // null.
        image->imageList = state->imageList ? HandleDuplicate(state->imageList) : nullptr;
        image->index = state->index;
        break;
    }
    case CTLIMAGELIST_MSG_GET_IMAGE_INDEX:
        *static_cast<uint32_t*>(result) = state->index;
        break;
    case CTLIMAGELIST_MSG_SET_IMAGE_INDEX:
        ASSERT_MSG(state->imageList, "m_imageList");
        // The index travels in the data pointer itself, not behind it. NO_IMAGE hides the image
        // while the list is kept.
        state->index = uint32_t(uintptr_t(data));
        ImageListRedraw(hdr->frameId);
        break;
    case CTLIMAGELIST_MSG_SET_IMAGE:
        ImageListSetImage(state, *static_cast<const CtlImageListImage*>(data));
        break;
    default:
        break;
    }
}

}  // namespace

uint32_t CtlImageListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // These messages are answered before any instance state is looked up.
    case FRAME_MSG_BASE_QUERY:
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
        return 0;
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!obj");
        ImageListState* state = CtlInstanceCreate<ImageListState>(hdr);
        // Must be set before ImageListSetImage, which invalidates the layer through the state's
        // frame id.
        state->frameId = hdr->frameId;
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        const CtlImageListImage* image = *static_cast<const CtlImageListImage* const*>(data);
        if (image)
            ImageListSetImage(state, *image);
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        ImageListState* state = static_cast<ImageListState*>(*hdr->param);
        ASSERT(state);
        // The list has to be closed while the state still exists, as the next call destroys it.
        HandleCloseSafe(state->imageList);
        CtlInstanceDestroy<ImageListState>(hdr);
        return 0;
    }
    default:
        break;
    }
    ImageListOnMessage(CtlInstanceFromParam<ImageListState>(hdr), hdr, data, result);
    return FrameDefProc(hdr, data, result);
}

void CtlImageListGetImage(uint32_t frameId, CtlImageListImage* image) {
    ASSERT(image);
    FrameSendMessage(frameId, CTLIMAGELIST_MSG_GET_IMAGE, nullptr, image);
}

void CtlImageListGetImageIndex(uint32_t frameId, uint32_t* imageIndex) {
    ASSERT(imageIndex);
    FrameSendMessage(frameId, CTLIMAGELIST_MSG_GET_IMAGE_INDEX, nullptr, imageIndex);
}

void CtlImageListSetImageIndex(uint32_t frameId, uint32_t index) {
    FrameSendMessage(frameId, CTLIMAGELIST_MSG_SET_IMAGE_INDEX, reinterpret_cast<void*>(uintptr_t(index)), nullptr);
}

// A null list is not accepted, so to show nothing pass NO_IMAGE as the index.
void CtlImageListSetImage(uint32_t frameId, const CtlImageListImage& image) {
    ASSERT_MSG(image.imageList, "image.imageList");
    // The cast only suits the message's untyped pointer; the receiving case reads the image as
    // const.
    FrameSendMessage(frameId, CTLIMAGELIST_MSG_SET_IMAGE, const_cast<CtlImageListImage*>(&image), nullptr);
}
