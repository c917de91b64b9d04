// The plain product bar of uictlprogress.h.
#include "ui/uictlprogress.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "ui/uictlprogressarrows.h"
#include "ui/uictlprogressclass.h"
#include "ui/uictlprogressfill.h"

namespace {

const uint32_t LAYER_FILL = 4;
const uint32_t LAYER_MARKER = 5;
const uint32_t LAYER_ARROWS = 6;
const uint32_t LAYER_BORDER = 8;
const uint32_t BORDER_ART = 198583;
const float BORDER_GROWTH = 3;
const uint32_t BAR_TEX_OP = 7;
const uint32_t BORDER_LAYER_FLAGS = 26;
const uint32_t FILL_LAYER_FLAGS = 410;
const UiCtlProgressFillImage FILL_IMAGE = {0, 0, 1, 1, 16, 16, 6, 5};
const uint32_t FILL_BASE_ART = 198581;
const uint32_t FILL_MARKER_ART = 198582;

// Shared by the bars of the class: made in BarClassInit and released in BarClassRelease, while
// each bar owns only its models.
UiCtlProgressFillSource s_fillBase;
UiCtlProgressFillSource s_fillMarker;

// The record of one bar. It owns a handle to its current border and fill models, so that a running
// blend can recolour them between rebuilds; either handle may be null.
struct ProgressBar {
    uint32_t frameId = 0;
    int32_t rateArrows = 0;
    HGrModel borderModel = nullptr;
    UiCtlColorBlend borderBlend;
    HGrModel fillModel = nullptr;
    UiCtlColorBlend fillBlend;
};

uint32_t LayerBit(uint32_t layer) {
    return 1u << layer;
}

// Takes over the caller's handle and closes the one kept before. A null model is accepted and
// leaves nothing kept, which SetColor then skips.
void Replace(HGrModel* kept, HGrModel model) {
    HandleCloseSafe(*kept);
    *kept = model;
}

void SetColor(HGrModel model, const UiCtlColorBlend& blend) {
    if (!model)
        return;
    uint32_t color = UiCtlColorBlendGet(blend);
    GrModelSetColor(model, &color);
}

// Rebuilds only the layers named in the invalid mask. Everything is built over the flat rectangle
// and gathered in `built`, whose handles belong to this call: they serve to turn the models of a
// vertical bar and are closed at the end.
void BarBuild(ProgressBar* bar, const CtlProgressDraw& record) {
    uint32_t mask = record.build.invalidLayers;
    bool vertical;
    MathRect rect = UiCtlProgressFlatRect(record, &vertical);
    TArray<HGrModel> built;
    if (mask & LayerBit(LAYER_FILL)) {
        Replace(&bar->fillModel, UiCtlProgressStripAdd(bar->frameId, &s_fillBase, rect, float(record.current),
                                                       float(record.max), LAYER_FILL));
        // A rebuilt strip does not know the blend, so the present colour is put on at once;
        // otherwise a value change in the middle of a blend would show the wrong colour until the
        // next step.
        SetColor(bar->fillModel, bar->fillBlend);
        // The duplicate goes to the closing loop below, and the record's own handle stays open for
        // later recolouring.
        if (bar->fillModel)
            built.Add(HandleDuplicate(bar->fillModel));
    }
    if (mask & LayerBit(LAYER_MARKER)) {
        // The marker is not recoloured later, so its only handle goes straight into `built`.
        if (HGrModel marker = UiCtlProgressStripAdd(bar->frameId, &s_fillMarker, rect, float(record.current),
                                                    float(record.max), LAYER_MARKER))
            built.Add(marker);
    }
    // This bar has no text, so the width passed is 0 and the arrows keep clear of the centre by
    // one and a half arrow widths.
    if ((mask & LayerBit(LAYER_ARROWS)) && bar->rateArrows)
        UiCtlRateArrowsDraw(bar->frameId, bar->rateArrows, FrameGetFontHeight(bar->frameId), 0, rect, LAYER_ARROWS,
                            &built);
    if (mask & LayerBit(LAYER_BORDER)) {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(BORDER_ART, art);
        // The frame reaches over the client edge on all sides: a client area of 2 to 202 gets a
        // border from -1 to 205.
        MathRect grown = {rect.x1 - BORDER_GROWTH, rect.y1 - BORDER_GROWTH, rect.x2 + BORDER_GROWTH,
                          rect.y2 + BORDER_GROWTH};
        HGrModel border = nullptr;
        FrameContentAddArtBorder(bar->frameId, grown, art, FrameArtDims{16, 16}, BAR_TEX_OP, BORDER_LAYER_FLAGS,
                                 LAYER_BORDER, &border);
        Replace(&bar->borderModel, border);
        SetColor(bar->borderModel, bar->borderBlend);
        if (border)
            built.Add(HandleDuplicate(border));
    }
    // Must come after all layers are built and before the handles are closed. Only models built in
    // this pass are in the array, so layers left alone are not turned a second time.
    if (vertical)
        CtlProgressRotateModels(built.Count(), built.Ptr());
    for (HGrModel model : built)
        HandleClose(model);
}

// Each blend advances on its own, and a step that reports a change recolours the kept model
// directly, without invalidating its layer.
void BarOnTime(ProgressBar* bar, float elapsed) {
    if (UiCtlColorBlendStep(&bar->borderBlend, elapsed))
        SetColor(bar->borderModel, bar->borderBlend);
    if (UiCtlColorBlendStep(&bar->fillBlend, elapsed))
        SetColor(bar->fillModel, bar->fillBlend);
}

// The engine below ends the frame's time subscription when its count arrives: a blend takes it again.
void StartBlend(ProgressBar* bar, UiCtlColorBlend* blend, uint32_t color) {
    UiCtlColorBlendStart(blend, color);
    FrameSubscribe(bar->frameId, FRAME_MSG_TIME);
}

void BarClassInit() {
    UiCtlProgressFillSourceCreate(&s_fillBase, FILL_BASE_ART, BAR_TEX_OP, FILL_LAYER_FLAGS, FILL_IMAGE);
    UiCtlProgressFillSourceCreate(&s_fillMarker, FILL_MARKER_ART, BAR_TEX_OP, FILL_LAYER_FLAGS, FILL_IMAGE);
    UiCtlRateArrowsAddRef();
}

void BarClassRelease() {
    UiCtlProgressFillSourceRelease(&s_fillBase);
    UiCtlProgressFillSourceRelease(&s_fillMarker);
    UiCtlRateArrowsRelease();
}

void BarCreate(ProgressBar* bar) {
    FrameSubscribe(bar->frameId, FRAME_MSG_TIME);
}

void BarDestroy(ProgressBar* bar) {
    HandleCloseSafe(bar->borderModel);
    HandleCloseSafe(bar->fillModel);
}

void BarInvalidate(ProgressBar* bar, uintptr_t changed) {
    // Only the fill and the marker depend on value and maximum; the arrows and the border keep
    // their models.
    if (changed & UI_CTL_PROGRESS_CHANGED_BAR)
        FrameInvalidateLayers(bar->frameId, LayerBit(LAYER_FILL) | LayerBit(LAYER_MARKER));
}

// The bar's own messages.
bool BarOnMessage(ProgressBar* bar, const FrameMsgHdr* hdr, void* data, void*) {
    switch (hdr->msgId) {
    case UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR:
        ASSERT_MSG(data, "borderColor");
        // A null colour leaves the blend as it was, yet the message still counts as handled and
        // does not reach the engine.
        if (data)
            StartBlend(bar, &bar->borderBlend, *static_cast<const uint32_t*>(data));
        return true;
    case UI_CTL_PROGRESS_MSG_SET_FILL_COLOR:
        ASSERT_MSG(data, "fillColor");
        if (data)
            StartBlend(bar, &bar->fillBlend, *static_cast<const uint32_t*>(data));
        return true;
    case UI_CTL_PROGRESS_MSG_SET_RATE_ARROWS: {
        // The count travels in the pointer value itself, not behind it. Narrowing to 32 bits
        // brings the sign back, so a sent -3 arrives as -3.
        int32_t count = int32_t(uintptr_t(data));
        // An unchanged count costs no rebuild. A change to 0 does invalidate the layer, and
        // BarBuild then adds no arrows to it.
        if (count != bar->rateArrows) {
            bar->rateArrows = count;
            FrameInvalidateLayers(hdr->frameId, LayerBit(LAYER_ARROWS));
        }
        return true;
    }
    default:
        // False makes UiCtlProgressClassProc pass the message on to the engine bar, which is how
        // value and maximum messages get there.
        return false;
    }
}

const UiCtlProgressClass<ProgressBar> BAR_CLASS = {
    {2, 2, 2, 2}, UiCtlProgressLineHeight, BarClassInit, BarClassRelease, BarCreate, BarDestroy,
    BarBuild,     BarInvalidate,           BarOnTime,    BarOnMessage,
};

}  // namespace

uint32_t UiCtlProgressProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return UiCtlProgressClassProc(BAR_CLASS, hdr, data, result);
}
