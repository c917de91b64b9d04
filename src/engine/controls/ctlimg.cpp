// The image control of ctlimg.h. It answers no base query and passes nothing down: its procedure
// is complete on its own.
#include "engine/controls/ctlimg.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grtransform.h"

namespace {

// Shows one material in a frame and converts points between that frame and the texture. The
// procedure keeps an ImgState per frame: setting an image stores its own material handle and
// sizes, measuring shrinks the natural size to the room offered, and drawing turns the style into
// a rectangle and a piece of texture. Drawing also records the image's full extent, which both
// point conversions read, so they answer for the last draw and not for an image set since. The
// public functions wrap their arguments in a message to the frame.
const uint32_t CTLIMG_LAYER = 5;
const uint32_t CTLIMG_PART_CHUNK = 4;
const uint32_t CTLIMG_TEX_TRANSFORM = 3;
const uint32_t CTLIMG_FILL_STYLES = CTLIMG_STYLE_COVER_CENTERED | CTLIMG_STYLE_COVER | CTLIMG_STYLE_CONTAIN;

// The state owns its material handle, which is closed on replacement and on destruction. `drawn`
// changes only when ImageDraw has a material and its layer is invalid; otherwise the previous
// extent stays.
struct ImgState {
    Vec2 naturalSize = {0, 0};
    MathRect drawn = {0, 0, 0, 0};  // the image's full extent, which can exceed the frame
    HGrMaterial material = nullptr;
    Vec2 texSize = {0, 0};
    Vec2 texOffset = {0, 0};
    TArray<CtlImgPartTransform> parts{CTLIMG_PART_CHUNK};
};

ImgState* StateOf(const FrameMsgHdr* hdr) {
    ASSERT_MSG(hdr->param && *hdr->param, "prop");
    return hdr->param ? static_cast<ImgState*>(*hdr->param) : nullptr;
}

// Measuring depends on naturalSize, so a new image needs a layout as well as a redraw. A null
// material is kept as null, and ImageDraw then adds nothing.
void SetImage(ImgState* state, uint32_t frameId, const CtlImgImage& image) {
    HandleCloseSafe(state->material);
    state->material = image.material ? HandleDuplicate(image.material) : nullptr;
    state->texSize = image.texSize;
    state->texOffset = image.texOffset;
    state->naturalSize = image.naturalSize;
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

// Fits the width first, then the height of the result, with one factor for both axes each time.
// 200 by 100 in 100 by 20 becomes 100 by 50, then 40 by 20. The second step only shrinks, so the
// width still fits; an image smaller than the room is not enlarged.
void ImageMeasure(const ImgState* state, FrameMsgMeasure* measure) {
    Vec2 size = state->naturalSize;
    if (size.x > measure->availWidth && size.x > 0) {
        float scale = measure->availWidth / size.x;
        size = {size.x * scale, size.y * scale};
    }
    if (size.y > measure->availHeight && size.y > 0) {
        float scale = measure->availHeight / size.y;
        size = {size.x * scale, size.y * scale};
    }
    *measure->result = size;
}

// The texture transforms go to the model the layer just received.
void ApplyPartTransforms(const ImgState* state, HGrModel model) {
    for (const CtlImgPartTransform& record : state->parts) {
        const float(*axes)[4] = record.axes;
        // The axes are multiplied onto the current transform, so without this reset each part
        // would also get the transforms of the records before it.
        GrTransformIdentity(CTLIMG_TEX_TRANSFORM);
        GrTransformMultiplyAxes(CTLIMG_TEX_TRANSFORM, GrAxis{axes[0][0], axes[0][1], axes[0][2], axes[0][3]},
                                GrAxis{axes[1][0], axes[1][1], axes[1][2], axes[1][3]},
                                GrAxis{axes[2][0], axes[2][1], axes[2][2], axes[2][3]});
        GrModelSetTexTransform0(model, record.part);
    }
}

void ImageDraw(ImgState* state, uint32_t frameId, uint32_t style, const FrameMsgDraw& draw) {
    if (!state->material || !(draw.invalidLayers & (1u << CTLIMG_LAYER)))
        return;
    float w = draw.windowWidth;
    float h = draw.windowHeight;
    MathRect frame = {0, 0, w, h};
    MathRect area = frame;
    Vec2 texSize = state->texSize;
    Vec2 texOffset = state->texOffset;
    // Without positive sizes both ratios become 1, which avoids dividing by zero and makes each
    // fill style act as a plain stretch.
    bool sized = w > 0 && h > 0 && state->naturalSize.x > 0 && state->naturalSize.y > 0;
    float a = sized ? state->naturalSize.x / state->naturalSize.y : 1;
    float f = sized ? w / h : 1;
    uint32_t fill = style & CTLIMG_FILL_STYLES;
    // Covering wins if the contain style is set too, and centred covering wins over the plain one.
    if (fill & (CTLIMG_STYLE_COVER_CENTERED | CTLIMG_STYLE_COVER)) {
        // Covering keeps the quad at the frame's size and crops the texture instead. A square
        // image in a 200 by 100 frame has a = 1 and f = 2, so scale is {1, 0.5} and the full
        // extent 200 by 200. Centred, that extent runs from y -50 to 150, and the texture offset
        // moves down by a quarter of texSize.y.
        Vec2 scale = a >= f ? Vec2{f / a, 1} : Vec2{1, a / f};
        Vec2 extent = {w / scale.x, h / scale.y};
        texSize = {state->texSize.x * scale.x, state->texSize.y * scale.y};
        if (fill & CTLIMG_STYLE_COVER_CENTERED) {
            Vec2 origin = {(w - extent.x) / 2, (h - extent.y) / 2};
            state->drawn = {origin.x, origin.y, origin.x + extent.x, origin.y + extent.y};
            texOffset = {state->texOffset.x + (1 - scale.x) * 0.5f * state->texSize.x,
                         state->texOffset.y + (1 - scale.y) * 0.5f * state->texSize.y};
        } else {
            state->drawn = {0, 0, extent.x, extent.y};
        }
    } else if (fill == CTLIMG_STYLE_CONTAIN) {
        // Containing shrinks the quad and leaves the texture whole: the square image in a 200 by
        // 100 frame becomes 100 by 100, starting at x 50.
        Vec2 extent = a >= f ? Vec2{w, h * f / a} : Vec2{w * a / f, h};
        Vec2 origin = {(w - extent.x) / 2, (h - extent.y) / 2};
        state->drawn = {origin.x, origin.y, origin.x + extent.x, origin.y + extent.y};
        area = state->drawn;
    } else {
        state->drawn = frame;
    }
    HGrModel model = nullptr;
    FrameContentAddMaterial(frameId, area, state->material, texSize, texOffset, CTLIMG_LAYER, &model);
    if (!model)
        return;
    ApplyPartTransforms(state, model);
    // The model handle was handed out for the transforms alone and is released once they are set.
    HandleClose(model);
}

// Texture rows count from the top while frame y grows upward, hence the flip: v = 0 lands on y2
// and v = 1 on y1. FrameToTex is the inverse.
Vec2 TexToFrame(const ImgState* state, Vec2 uv) {
    const MathRect& r = state->drawn;
    return {r.x1 + uv.x * (r.x2 - r.x1), r.y1 + (1 - uv.y) * (r.y2 - r.y1)};
}

Vec2 FrameToTex(const ImgState* state, Vec2 point) {
    const MathRect& r = state->drawn;
    float w = r.x2 - r.x1;
    float h = r.y2 - r.y1;
    if (w == 0 || h == 0)
        return {0, 0};
    return {(point.x - r.x1) / w, 1 - (point.y - r.y1) / h};
}

}  // namespace

uint32_t CtlImgProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        ImgState* state = MemNewObject<ImgState>(__FILE__, __LINE__);
        *hdr->param = state;
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        // `data` points to the create parameter, which is itself a pointer and may be null; the
        // control then starts empty and measures 0 by 0.
        const CtlImgImage* image = *static_cast<const CtlImgImage* const*>(data);
        if (image)
            SetImage(state, hdr->frameId, *image);
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        ImgState* state = static_cast<ImgState*>(*hdr->param);
        if (state) {
            HandleCloseSafe(state->material);
            MemDeleteObject(state);
        }
        *hdr->param = nullptr;
        return 0;
    }
    default: break;
    }
    if (hdr->frameId == 0)
        return 0;
    ImgState* state = StateOf(hdr);
    if (!state)
        return 0;
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN:
        ImageDraw(state, hdr->frameId, hdr->style, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_MEASURE:
        ImageMeasure(state, static_cast<FrameMsgMeasure*>(data));
        break;
    case FRAME_MSG_MOUSE_DOWN: FrameNotify(hdr->frameId, CTLIMG_NOTIFY_PRESS, uintptr_t(data), nullptr); break;
    case FRAME_MSG_MOUSE_OVER: FrameNotify(hdr->frameId, CTLIMG_NOTIFY_HOVER, uintptr_t(data), nullptr); break;
    case FRAME_MSG_DRAG_END: FrameNotify(hdr->frameId, CTLIMG_NOTIFY_DRAG, uintptr_t(data), nullptr); break;
    case CTLIMG_MSG_TEX_TO_FRAME:
        *static_cast<Vec2*>(result) = TexToFrame(state, *static_cast<const Vec2*>(data));
        break;
    case CTLIMG_MSG_FRAME_TO_TEX:
        *static_cast<Vec2*>(result) = FrameToTex(state, *static_cast<const Vec2*>(data));
        break;
    case CTLIMG_MSG_SET_IMAGE: SetImage(state, hdr->frameId, *static_cast<const CtlImgImage*>(data)); break;
    case CTLIMG_MSG_SET_PART_TRANSFORMS: {
        const CtlImgPartTransforms* transforms = static_cast<const CtlImgPartTransforms*>(data);
        // The records are copied because the sender's array need only last for the message. A
        // count of 0 clears the transforms. The measured size does not depend on them, so no
        // layout is asked for.
        state->parts.SetCount(0);
        for (uint32_t index = 0; index < transforms->count; ++index)
            state->parts.Add(transforms->records[index]);
        FrameInvalidate(hdr->frameId);
        break;
    }
    default: break;
    }
    return 0;
}

void CtlImgSetImage(uint32_t frameId, HGrMaterial material, Vec2 naturalSize, Vec2 texSize, Vec2 texOffset) {
    ASSERT_MSG(frameId, "frameId");
    // The fields follow the order of CtlImgImage, with the natural size last, not the order of the
    // parameters.
    CtlImgImage image = {material, texSize, texOffset, naturalSize};
    FrameSendMessage(frameId, CTLIMG_MSG_SET_IMAGE, &image, nullptr);
}

Vec2 CtlImgTexToFrame(uint32_t frameId, Vec2 uv) {
    ASSERT_MSG(frameId, "frameId");
    // Preset so that the caller gets (0, 0) if nothing writes a result.
    Vec2 point = {0, 0};
    FrameSendMessage(frameId, CTLIMG_MSG_TEX_TO_FRAME, &uv, &point);
    return point;
}

Vec2 CtlImgFrameToTex(uint32_t frameId, Vec2 point) {
    ASSERT_MSG(frameId, "frameId");
    Vec2 uv = {0, 0};
    FrameSendMessage(frameId, CTLIMG_MSG_FRAME_TO_TEX, &point, &uv);
    return uv;
}

void CtlImgSetPartTexTransforms(uint32_t frameId, uint32_t count, const CtlImgPartTransform* records) {
    ASSERT_MSG(frameId, "frameId");
    ASSERT(records || !count);
    CtlImgPartTransforms transforms = {count, records};
    FrameSendMessage(frameId, CTLIMG_MSG_SET_PART_TRANSFORMS, &transforms, nullptr);
}
