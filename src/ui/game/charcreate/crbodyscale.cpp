// The body scale page of crbodyscale.h.
#include "ui/game/charcreate/crbodyscale.h"

#include <cmath>
#include <iterator>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/text/text.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"
#include "ui/uiforms.h"

namespace {

// Sixteen values, just what a signed four-bit field holds.
const CtlSliderRange HEIGHT_RANGE = {-8, 7};
const uint32_t SLIDER_SOUND = 175332;
const TextId BODY_LABEL_TEXT = 418;

// The track model from the slider to the page (data: a handle the page keeps).
const uint32_t BODY_MSG_TRACK = 71;

const uint32_t TRACK_ART = 164459;
const uint32_t DIVIDER_ART = 164461;
const uint32_t MARKER_ART = 164463;
// The art's texture, its layer's operation and the material it is drawn with.
const uint32_t ART_TEXTURE_FLAGS = 0x30;
const uint32_t ART_LAYER_OP = 7;
const uint32_t ART_MATERIAL_FLAGS = 992;
// Radians per second: one swing takes 2 * pi / 5.737, about 1.1 seconds.
const float SHIMMER_SPEED = 5.737337f;
// The widest shift, as a share of the texture's width: about one hundredth.
const float SHIMMER_AMPLITUDE = 0.011021f;
// The slider moves only when the character's projected top changed by more than a tenth.
const float PLACE_CHANGE = 0.1f;
const float BODY_FADE_SECONDS = 1;

struct BodyScale {
    CharCreateContext* context;
    // The extent the children were last placed for, in screen coordinates from -1 to 1;
    // OnBodyRender compares the new top with the stored one.
    float bottom;
    float top;
    // Owned by the page: closed when the slider sends a new one and when the page is destroyed.
    HGrModel track;
    // Time summed over the rendered frames; it feeds the sine of the shimmer.
    float seconds;
};

uint32_t Slider(uint32_t page) {
    return FrameGetChild(page, CHAR_CREATE_BODY_SLIDER);
}

float HalfRootWidth() {
    Vec2 root = {};
    // Frame 0 stands for the root, whose size is asked for anew each time, so a resized window
    // needs no bookkeeping here.
    FrameGetRects(0, nullptr, &root, nullptr, nullptr);
    return root.x * 0.5f;
}

HGrMaterial ArtMaterial(uint32_t fileId, uint32_t layerFlags) {
    return UiArtMaterial(fileId, ART_TEXTURE_FLAGS, ART_LAYER_OP, layerFlags, ART_MATERIAL_FLAGS, 0);
}

// A model of `count` vertices {x, y, z, u, v} and `indexCount` indices; null when it cannot be made.
HGrModel QuadStrip(const float (*vertices)[5], uint32_t count, const uint16_t* indices, uint32_t indexCount,
                   HGrMaterial material) {
    HGrGeoset geoset = GrGeosetCreate(count, (1u << 8) | GR_FVF_POSITION, vertices, indexCount, indices, 0);
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    // Both handles are closed whether or not a model was made, so the caller hands over the
    // material and must not use it afterwards.
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    return model;
}

void SetSliderFromContext(uint32_t page, const BodyScale& body) {
    // The height is a signed four-bit field.
    int32_t height = int32_t(body.context->Property(CREATE_APPEARANCE_HEIGHT));
    // 7 stays 7, 8 becomes -8 and 15 becomes -1.
    CtlSliderSetValue(Slider(page), height >= 8 ? height - 16 : height);
}

CharCreateModelExtent AskExtent(const BodyScale& body) {
    // Both zero means that there is no extent. It stays so when the scene's frame is missing or no
    // longer valid, and Valid then refuses it.
    CharCreateModelExtent extent = {0, 0};
    uint32_t pregame = body.context->PregameFrame();
    if (pregame && FrameIsValid(pregame))
        FrameSendMessage(pregame, UI_PREGAME_MSG_MODEL_EXTENT, nullptr, &extent);
    return extent;
}

bool Valid(const CharCreateModelExtent& extent) {
    // A character reaching past the top or bottom edge of the screen is refused as well: {-0.5,
    // 0.6} passes, {-1.2, 0.6} does not.
    return !(extent.bottom == 0 && extent.top == 0) && extent.top <= 1 && extent.bottom >= -1;
}

void Place(uint32_t page, BodyScale* body) {
    CharCreateModelExtent extent = AskExtent(*body);
    uint32_t slider = Slider(page);
    // Fades start from the opacity the slider has, so one asked every frame runs on.
    if (!Valid(extent)) {
        // The rectangles stay as they are, so the slider fades out where it stands.
        FrameFadeOpacity(slider, 1, 0, BODY_FADE_SECONDS, 0);
        return;
    }
    // Asked only until the slider is fully opaque, so a settled slider is not faded again.
    if (FrameGetOpacity(slider) != 1)
        FrameFadeOpacity(slider, 0, 1, BODY_FADE_SECONDS, 0);
    uint32_t parent = FrameGetParent(page);
    Vec2 bottom, top;
    // Only the heights of the two converted points are used; the widths come from the root.
    FrameNdcToClient(&bottom, parent, Vec2{0, extent.bottom});
    FrameNdcToClient(&top, parent, Vec2{0, extent.top});
    float width = HalfRootWidth();
    // With the character from y 200 to 500, the slider runs from 152 to 484, the marker from 168
    // to 468 at the right edge, and the label starts at 282.
    FrameSetRect(slider, Vec2{0, bottom.y - 48}, Vec2{width, top.y - bottom.y + 32});
    FrameSetRect(FrameGetChild(page, CHAR_CREATE_BODY_MARKER), Vec2{width - 32, bottom.y - 32},
                 Vec2{32, top.y - bottom.y});
    FrameSetRect(FrameGetChild(page, CHAR_CREATE_BODY_LABEL), Vec2{width - 144, bottom.y + 82}, Vec2{144, 32});
}

// Runs on every rendered frame. Without a valid extent it keeps the slider at the context's height
// and fading out; with one it moves the children only when needed, so that small movements of the
// character do not shake them.
void OnBodyRender(uint32_t page, BodyScale* body, float elapsed) {
    CharCreateModelExtent extent = AskExtent(*body);
    if (!Valid(extent)) {
        SetSliderFromContext(page, *body);
        Place(page, body);
    } else {
        float change = (extent.top - body->top) / body->top;
        // The change is relative to the last placed top: after a placing at 0.6 the top must leave
        // 0.54 to 0.66. A nearly invisible slider is placed in any case, since Place is also what
        // starts its fade in.
        if (change > PLACE_CHANGE || change < -PLACE_CHANGE || FrameGetOpacity(Slider(page)) < 0.2f) {
            body->bottom = extent.bottom;
            body->top = extent.top;
            Place(page, body);
        }
    }
    body->seconds += elapsed;
    if (body->track) {
        // Reset each frame, so that the shift is the sine's value alone and does not add up.
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0,
                             Vec3{std::sin(body->seconds * SHIMMER_SPEED) * SHIMMER_AMPLITUDE, 0, 0});
        // Comes after the translation, since it is the transform just built that the track is to
        // take.
        GrModelSetTexTransform0(body->track, 0);
    }
}

void DrawDivider(uint32_t page, float width) {
    Vec2 root = {};
    FrameGetRects(0, nullptr, &root, nullptr, nullptr);
    float height = root.y;
    // A strip 16 wide along the page's right edge over the root's full height, with the texture's
    // v running from 0 at the top to 0.69 at the bottom.
    const float vertices[4][5] = {
        {width - 16, height, 0, 0, 0}, {width - 16, 0, 0, 0, 0.6933594f}, {width, height, 0, 1, 0},
        {width, 0, 0, 1, 0.6933594f}};
    static const uint16_t indices[] = {0, 2, 3, 0, 3, 1};
    HGrModel model = QuadStrip(vertices, 4, indices, std::size(indices), ArtMaterial(DIVIDER_ART, 0));
    if (model)
        FrameContentSetModels(page, 1, &model, 1);
    // The page's content was given the model above; this function's own handle is no longer
    // needed.
    HandleCloseSafe(model);
}

// The slider with the shimmering track, running upward.
uint32_t TrackProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        FrameBaseQuery& query = *static_cast<FrameBaseQuery*>(data);
        *query.style |= CTLSLIDER_STYLE_VERTICAL;
        // All that is not answered below stays the ordinary slider's work.
        query.baseProc = CtlSliderProc;
        return 0;
    }
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // Only this layer is drawn here; the others are left to the slider.
        if (request.value1 != 1)
            break;
        const MathRect& r = request.rect;
        float w = r.x2 - r.x1;
        // The track is cut in two so that only its left part stretches. The split is 425 / 512,
        // and the right part is fixed at 87 = 512 - 425: at width 512 the texture keeps its
        // proportions, and at other widths the right end still does.
        const float lo = 1.0f / 64, hi = 63.0f / 64, split = 0.8300781f;
        const float vertices[6][5] = {
            {r.x1, r.y1, 0, 0.5f / w, lo},   {r.x1, r.y2, 0, 0.5f / w, hi},   {w - 87, r.y1, 0, split, lo},
            {w - 87, r.y2, 0, split, hi},    {r.x2, r.y1, 0, 1 - 0.5f / w, lo}, {r.x2, r.y2, 0, 1 - 0.5f / w, hi}};
        static const uint16_t indices[] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3};
        HGrModel model =
            QuadStrip(vertices, 6, indices, std::size(indices), ArtMaterial(TRACK_ART, GR_TEXFLAG_TRANSFORM));
        if (!model)
            return 1;
        FrameContentSetModels(hdr->frameId, 1, &model, 1);
        // The page gets a handle of its own, which it closes itself, so the one here can be closed
        // right after.
        FrameSendMessage(FrameGetParent(hdr->frameId), BODY_MSG_TRACK, HandleDuplicate(model), nullptr);
        HandleClose(model);
        return 1;
    }
    case CTLSLIDER_MSG_GET_SIZES:
        *static_cast<CtlSliderSizes*>(data) = CtlSliderSizes{16, 32, HalfRootWidth()};
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t MarkerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = MathRect{1, 3, 1, 3}; return 0;
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & 1) {
            wchar_t art[FILE_ID_NAME_CHARS];
            FileMakeIdName(MARKER_ART, art);
            FrameContentAddArtBorder(hdr->frameId, draw.window, art, FrameArtDims{32, 32}, 7, 0, 1, nullptr);
        }
        break;
    }
    // The marker lies over the slider's right end, so it claims no hit for itself.
    case FRAME_MSG_HIT_WINDOW: return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

void CreateBodyScale(const FrameMsgHdr* hdr, CharCreateContext* context) {
    uint32_t page = hdr->frameId;
    BodyScale* body = MemNewObject<BodyScale>(__FILE__, __LINE__);
    *hdr->param = body;
    body->context = context;
    // Not zero, because OnBodyRender divides by the stored top.
    body->bottom = body->top = 1;
    uint32_t label = FrameCreate(page, 0x24000, CHAR_CREATE_BODY_LABEL, CtlTextProc,
                                 const_cast<wchar_t*>(TextEncode(BODY_LABEL_TEXT)), L"Label");
    CtlTextSetColor(label, CHAR_CREATE_LABEL_COLOR);
    CtlTextSetTextStyle(label, CHAR_CREATE_LABEL_TEXT_STYLE);
    FrameSetMouseFlags(label, 0, 0xFFFFFFFF);
    CtlSliderRange range = HEIGHT_RANGE;
    FrameCreate(page, 0, CHAR_CREATE_BODY_SLIDER, TrackProc, &range, L"ScaleSlider");
    uint32_t marker = FrameCreate(page, 0, CHAR_CREATE_BODY_MARKER, MarkerProc, nullptr, L"SliderMarker");
    FrameSetMouseFlags(marker, 0, 0xFFFFFFFF);
    // Needs the slider, so it comes after the children are created.
    SetSliderFromContext(page, *body);
    FrameLoadForm(page, UI_FORM_CHAR_CREATE_APPEARANCE_BODY_SCALE);
    // Subscribed last, when the record and the children that the handlers use are there.
    for (uint32_t msgId : {FRAME_MSG_RENDER, CHAR_CREATE_MSG_APPEARANCE, CHAR_CREATE_MSG_SEX, CHAR_CREATE_MSG_PROFESSION})
        FrameSubscribe(page, msgId);
}

}  // namespace

uint32_t CharCreateBodyScaleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    BodyScale* body = hdr->param ? static_cast<BodyScale*>(*hdr->param) : nullptr;
    uint32_t page = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The create parameter is the context itself, reached through one pointer.
        CreateBodyScale(hdr, *static_cast<CharCreateContext* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        // The record holds the page's only handle to the track, so it is closed before the record
        // goes.
        HandleCloseSafe(body->track);
        MemDeleteObject(body);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_DRAWN:
        if (static_cast<const FrameMsgDraw*>(data)->invalidLayers & 1)
            DrawDivider(page, static_cast<const FrameMsgDraw*>(data)->windowWidth);
        break;
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode == CHAR_CREATE_BODY_SLIDER &&
            (notify.notifyId == CTLSLIDER_NOTIFY_CHANGED || notify.notifyId == CTLSLIDER_NOTIFY_RELEASED)) {
            // A negative height is passed on as its unsigned form: -1 becomes 0xFFFFFFFF, whose
            // low four bits are 15, the value that SetSliderFromContext turns back into -1.
            body->context->SetPropertyIndex(CREATE_APPEARANCE_HEIGHT, uint32_t(CtlSliderGetValue(Slider(page))));
            UiPlaySound(SLIDER_SOUND, false);
        }
        break;
    }
    case FRAME_MSG_SHOW:
        // Data is null when the page is being hidden, which needs no work.
        if (data) {
            FrameFadeOpacity(page, 0, 1, BODY_FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
            SetSliderFromContext(page, *body);
        }
        break;
    case FRAME_MSG_LAYOUT: {
        // Makes the next frame compare the character's top with 1 again, so that a top below 0.9
        // has the children placed for the new size.
        body->bottom = body->top = 1;
        float half = HalfRootWidth();
        Vec2 root = {};
        FrameGetRects(0, nullptr, &root, nullptr, nullptr);
        // The page covers the right half of the root at full height.
        FrameSetRect(page, Vec2{half, 0}, Vec2{half, root.y});
        break;
    }
    case FRAME_MSG_RENDER:
        OnBodyRender(page, body, *static_cast<const float*>(data));
        return 0;
    case BODY_MSG_TRACK:
        // The slider sends a model each time it draws its track; the previous handle is closed
        // before the new one is taken over.
        HandleCloseSafe(body->track);
        body->track = static_cast<HGrModel>(data);
        return 0;
    case CHAR_CREATE_MSG_APPEARANCE:
    case CHAR_CREATE_MSG_SEX:
    // Only the slider's value follows these messages; where it stands is settled by the next
    // rendered frame.
    case CHAR_CREATE_MSG_PROFESSION: SetSliderFromContext(page, *body); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
