// The stat bar of uictlprogressstat.h.
#include "ui/uictlprogressstat.h"

#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/const/constcolor.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grtexture.h"
#include "ui/uictlprogress.h"
#include "ui/uictlprogressarrows.h"
#include "ui/uictlprogressclass.h"
#include "ui/uictlprogressfill.h"

namespace {

// Layer numbers serve both as bit positions in the invalidation masks and as indexes into the
// per-layer arrays of StatBuild, so they must stay below FRAME_CONTENT_LAYERS and 32.
const uint32_t STAT_LAYER_FILL = 4;
const uint32_t STAT_LAYER_BEHIND = 5;
const uint32_t STAT_LAYER_BORDER = 6;
const uint32_t STAT_LAYER_TEXT = 8;
const uint32_t STAT_LAYER_OVERLAY = 9;
// StatBuild finishes only the layers listed here. A layer that is built but not listed would miss
// its rotation and faint alpha, and its model handles would never be closed.
const uint32_t STAT_BUILT_LAYERS[] = {STAT_LAYER_FILL, STAT_LAYER_BEHIND, STAT_LAYER_BORDER, STAT_LAYER_TEXT,
                                      STAT_LAYER_OVERLAY};

const uint32_t STAT_TEAM_COLORS = 8;
// All team sources share this one art and differ only in the tint from UiCtlProgressStatFillTint.
const uint32_t STAT_TEAM_ART = 205435;
const uint32_t STAT_TEAM_ZERO_COLOR_ID = 7;
// Art of the fill sources that are not team colours, by index.
const uint32_t STAT_FILL_ART[UI_CTL_PROGRESS_STAT_FILL_TEAM_FIRST] = {205426, 205427, 205428, 205429, 205430,
                                                                     205431, 205432, 205433, 205434, 205436};
// Maps a skin to its fill source. Source 7 is left out, so skin 7 uses source 8 and skin 8 uses
// source 9.
const uint32_t STAT_SKIN_FILL[UI_CTL_PROGRESS_STAT_SKINS] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
const Coord2u STAT_FILL_SIZE = Coord2u(16, 16);
const float STAT_FILL_COLUMN_A = 5;
const float STAT_FILL_COLUMN_B = 4;

const float STAT_BLEND_SECONDS = 0.2f;
const uint8_t STAT_FAINT_ALPHA = 60;
const uint32_t STAT_ART_TEX_OP = 7;
const uint32_t STAT_ART_LAYER_FLAGS = 26;
const uint32_t STAT_BORDER_ART = 205438;
const uint32_t STAT_WIDE_BORDER_ART = 205437;
const uint32_t STAT_OVERLAY_ART[3] = {205439, 205440, 205441};  // bit 1, bit 2, both
const uint32_t STAT_OVERLAY_1 = 0x2;
const uint32_t STAT_OVERLAY_2 = 0x4;
const uint32_t STAT_TEXT_COLOR = 0xFFF0F0F0;
const uint32_t STAT_TEXT_ALIGN = 21;
const uint32_t STAT_TEXT_FLAGS = 16;
// As a share of the font height: with a font 20 units high, text needs a bar at least 17 units
// high unless it is always shown.
const float STAT_TEXT_MIN_HEIGHT = 0.85f;
const float STAT_TEXT_UNWRAPPED = 5000;
const uint32_t STAT_CHANGED_VALUE = 0x1;
const uint32_t STAT_CHANGED_MAX = 0x2;
const uint32_t STAT_CHANGED_TEXT = 0x4;
// The largest 32-bit value is never below a maximum, so the test in StatAddBehind fails for it
// without a separate flag.
const uint32_t STAT_NO_LOST_VALUE = 0xFFFFFFFF;

HFrameImageList s_statFillImages;
// Shared by all stat bars, filled by StatClassInit and released by StatClassRelease. The position
// in this table is also the image index in s_statFillImages.
UiCtlProgressFillSource s_statFillSources[UI_CTL_PROGRESS_STAT_FILL_SOURCES];

// The skin and colour start at their counts, one past the last valid id, which stands for none
// chosen. previousModel is a handle of the bar's own, kept between builds so that StatTime can
// fade the strip without rebuilding it.
struct StatBar {
    uint32_t frameId = 0;
    float blendRemaining = 0;
    uint32_t previousSource = UI_CTL_PROGRESS_STAT_FILL_NONE;
    HGrModel previousModel = nullptr;
    uint32_t currentSource = UI_CTL_PROGRESS_STAT_FILL_NONE;
    uint32_t lostValue = STAT_NO_LOST_VALUE;
    int32_t rateArrows = 0;
    uint32_t skin = UI_CTL_PROGRESS_STAT_SKINS;
    uint32_t colorId = UI_CTL_PROGRESS_STAT_COLOR_IDS;
    // Only grows, so the rate arrows do not move inwards when the text gets narrower.
    float widestText = 0;
    uint32_t overlay = 0;
};

uint32_t StatBit(uint32_t layer) {
    return 1u << layer;
}

// An index past the table gives null, so callers can pass a bar's source without checking it
// first.
const UiCtlProgressFillSource* StatSource(uint32_t index) {
    return index < UI_CTL_PROGRESS_STAT_FILL_SOURCES ? &s_statFillSources[index] : nullptr;
}

// Loads one art file into the shared image list and records the material and texture rectangle
// that the strips need. It must be called with indexes counting up from 0 on a fresh list.
void StatFillSourceFromArt(uint32_t index, uint32_t art) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    uint32_t image = FrameImageListAllocIndex(s_statFillImages);
    // The sources are found by their image's index, so both must count up together.
    ASSERT_MSG(image == index, "imageIndexToFillSourceIndexLut.Count() == imageIndex");
    ASSERT_MSG(index < UI_CTL_PROGRESS_STAT_FILL_SOURCES, "fillSourceIndex < FILL_SOURCE_INDICES");
    HGrTexture texture = GrTextureCreateFromFile(name, 0);
    FrameImageListSetImageEx(s_statFillImages, image, texture, Coord2u(0, 0), 0, 0);
    // The image list has been given the texture, so the local handle is no longer needed.
    HandleCloseSafe(texture);
    Vec2 dims = {0, 0}, pos = {0, 0};
    UiCtlProgressFillSource* source = &s_statFillSources[index];
    ASSERT_MSG(!source->material, "!ptr->material");
    source->material = FrameImageListGetImage(s_statFillImages, image, &dims, &pos);
    // The first four values are the image's corners in the list's texture, from pos to pos + dims;
    // the next two are its size in pixels.
    source->image = {pos.x,
                     pos.y,
                     pos.x + dims.x,
                     pos.y + dims.y,
                     float(STAT_FILL_SIZE.x),
                     float(STAT_FILL_SIZE.y),
                     STAT_FILL_COLUMN_A,
                     STAT_FILL_COLUMN_B};
}

void StatClassInit() {
    s_statFillImages = FrameImageListCreateBlank(0, 7, 18, STAT_FILL_SIZE);
    // Sources below the first team index have their own art, while the team ones each load the
    // same file into an image of their own.
    for (uint32_t index = 0; index < UI_CTL_PROGRESS_STAT_FILL_SOURCES; ++index)
        StatFillSourceFromArt(index, index < UI_CTL_PROGRESS_STAT_FILL_TEAM_FIRST ? STAT_FILL_ART[index] : STAT_TEAM_ART);
    UiCtlRateArrowsAddRef();
}

void StatClassRelease() {
    for (UiCtlProgressFillSource& source : s_statFillSources)
        UiCtlProgressFillSourceRelease(&source);
    // The sources release their materials before the list that supplied them is closed. Clearing
    // the pointer leaves no stale handle behind.
    HandleCloseSafe(s_statFillImages);
    s_statFillImages = nullptr;
    UiCtlRateArrowsRelease();
}

void StatCreate(StatBar* bar) {
    FrameSetOwnAlpha(bar->frameId, false);
}

void StatDestroy(StatBar* bar) {
    HandleCloseSafe(bar->previousModel);
    bar->previousModel = nullptr;
}

// Used both when the strip is built and on each time step, so a rebuild in the middle of a fade
// continues at the same alpha.
uint8_t StatPreviousAlpha(const StatBar* bar) {
    return uint8_t(std::lround((1 - UiCtlEase(bar->blendRemaining, STAT_BLEND_SECONDS)) * 255));
}

// Adds one strip and tints it by its source. The result may be null; otherwise the caller owns the
// handle and must close it or pass it to the built list.
HGrModel StatStrip(const StatBar* bar, uint32_t source, const MathRect& rect, float value, float maximum,
                   uint32_t layer) {
    HGrModel model = UiCtlProgressStripAdd(bar->frameId, StatSource(source), rect, value, maximum, layer);
    if (model && source < UI_CTL_PROGRESS_STAT_FILL_SOURCES) {
        uint32_t tint = UiCtlProgressStatFillTint(source);
        GrModelSetColor(model, &tint);
    }
    return model;
}

// The new model's handle goes to the built list, which StatBuild closes. When no model comes back
// nothing is added, so the list holds no nulls from here.
void StatAddArt(uint32_t frameId, uint32_t art, FrameArtDims dims, const MathRect& rect, uint32_t layer,
                TArray<HGrModel>* built) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    HGrModel model = nullptr;
    FrameContentAddArtBorder(frameId, rect, name, dims, STAT_ART_TEX_OP, STAT_ART_LAYER_FLAGS, layer, &model);
    if (model)
        built->Add(model);
}

MathRect StatGrow(const MathRect& rect, float x, float y) {
    return MathRect{rect.x1 - x, rect.y1 - y, rect.x2 + x, rect.y2 + y};
}

void StatAddText(StatBar* bar, const CtlProgressDraw& record, const MathRect& rect, bool vertical,
                 TArray<HGrModel>* built) {
    uint32_t frame = bar->frameId;
    bool always = FrameTestStyles(frame, UI_CTL_PROGRESS_STAT_STYLE_TEXT_ALWAYS) != 0;
    float fontHeight = FrameGetFontHeight(frame);
    // Without the always style, text is left out on vertical bars and on bars too low for the
    // font.
    bool shown = record.text &&
                 (always || (!vertical && STAT_TEXT_MIN_HEIGHT * fontHeight <= rect.y2 - rect.y1));
    float textWidth = 0;
    if (shown) {
        MathRect place = {rect.x1, rect.y1 - 1, rect.x2, rect.y2 - 1};
        if (always)
            place = StatGrow(place, STAT_TEXT_UNWRAPPED, 0);
        MathRect bounds = {0, 0, 0, 0};
        FrameTextOutput output = {FRAME_TEXT_OUT_BOUNDS, &bounds, nullptr, nullptr, nullptr};
        FrameTextLayout layout = {0xFFFFFFFF, place, STAT_TEXT_ALIGN, FRAME_TEXT_STYLE_DEFAULT, STAT_TEXT_FLAGS,
                                  STAT_TEXT_COLOR};
        FrameContentAddText(frame, record.text, layout, &output, built, STAT_LAYER_TEXT);
        bar->widestText = std::fmax(bar->widestText, bounds.x2 - bounds.x1);
        // With no text shown the width stays 0 and the arrows start close to the centre; otherwise
        // they clear the widest text so far.
        textWidth = bar->widestText;
    }
    if (bar->rateArrows)
        UiCtlRateArrowsDraw(frame, bar->rateArrows, fontHeight, textWidth, rect, STAT_LAYER_TEXT, built);
}

// This layer shows either the lost value or the outgoing fill of a blend, and the lost value wins.
// The old fade handle is dropped first, so StatTime finds null when no fading strip is built.
void StatAddBehind(StatBar* bar, const CtlProgressDraw& record, const MathRect& rect, TArray<HGrModel>* built) {
    HandleCloseSafe(bar->previousModel);
    bar->previousModel = nullptr;
    if (bar->lostValue < record.max) {
        if (HGrModel model = StatStrip(bar, UI_CTL_PROGRESS_STAT_FILL_LOST, rect, float(bar->lostValue),
                                       float(record.max), STAT_LAYER_BEHIND))
            built->Add(model);
    } else if (bar->blendRemaining > 0) {
        // The old source is drawn at the current value, so it covers the same length as the new
        // fill while it fades.
        bar->previousModel =
            StatStrip(bar, bar->previousSource, rect, float(record.current), float(record.max), STAT_LAYER_BEHIND);
        if (bar->previousModel) {
            GrModelSetAlpha(bar->previousModel, StatPreviousAlpha(bar));
            // StatBuild closes every handle in the list, so the list gets a duplicate and the bar
            // keeps its own for later alpha changes.
            built->Add(HandleDuplicate(bar->previousModel));
        }
    }
}

void StatAddOverlay(const StatBar* bar, const MathRect& rect, TArray<HGrModel>* built) {
    bool one = (bar->overlay & STAT_OVERLAY_1) != 0;
    bool two = (bar->overlay & STAT_OVERLAY_2) != 0;
    if (!one && !two)
        return;
    // Both bits together select a third art of their own, so a single overlay model is added in
    // every case.
    uint32_t art = one && two ? STAT_OVERLAY_ART[2] : (two ? STAT_OVERLAY_ART[1] : STAT_OVERLAY_ART[0]);
    StatAddArt(bar->frameId, art, FrameArtDims{16, 16}, StatGrow(rect, 2, 2), STAT_LAYER_OVERLAY, built);
}

// Rebuilds just the layers marked invalid. Everything is laid out as a flat bar first; a shared
// last pass then turns the models of a vertical bar, applies the faint alpha and closes the
// handles.
void StatBuild(StatBar* bar, const CtlProgressDraw& record) {
    uint32_t mask = record.build.invalidLayers;
    uint32_t frame = bar->frameId;
    bool vertical;
    MathRect rect = UiCtlProgressFlatRect(record, &vertical);
    TArray<HGrModel> built;
    TArray<HGrModel> byLayer[FRAME_CONTENT_LAYERS];
    if (mask & StatBit(STAT_LAYER_FILL)) {
        if (HGrModel model =
                StatStrip(bar, bar->currentSource, rect, float(record.current), float(record.max), STAT_LAYER_FILL))
            byLayer[STAT_LAYER_FILL].Add(model);
    }
    if (mask & StatBit(STAT_LAYER_BEHIND))
        StatAddBehind(bar, record, rect, &byLayer[STAT_LAYER_BEHIND]);
    if (mask & StatBit(STAT_LAYER_BORDER)) {
        if (FrameTestStyles(frame, UI_CTL_PROGRESS_STAT_STYLE_WIDE_BORDER))
            StatAddArt(frame, STAT_WIDE_BORDER_ART, FrameArtDims{32, 32}, StatGrow(rect, 7, 2), STAT_LAYER_BORDER,
                       &byLayer[STAT_LAYER_BORDER]);
        else
            StatAddArt(frame, STAT_BORDER_ART, FrameArtDims{16, 16}, StatGrow(rect, 2, 2), STAT_LAYER_BORDER,
                       &byLayer[STAT_LAYER_BORDER]);
    }
    if (mask & StatBit(STAT_LAYER_TEXT))
        StatAddText(bar, record, rect, vertical, &byLayer[STAT_LAYER_TEXT]);
    if (mask & StatBit(STAT_LAYER_OVERLAY))
        StatAddOverlay(bar, rect, &byLayer[STAT_LAYER_OVERLAY]);
    bool faint = FrameTestStyles(frame, UI_CTL_PROGRESS_STAT_STYLE_FAINT) != 0;
    for (uint32_t layer : STAT_BUILT_LAYERS) {
        TArray<HGrModel>& models = byLayer[layer];
        // The rotation needs live handles, so it has to come before the loop that closes them.
        if (vertical)
            CtlProgressRotateModels(models.Count(), models.Ptr());
        for (HGrModel model : models) {
            // This replaces an alpha set earlier in the build.
            if (faint)
                GrModelSetAlpha(model, STAT_FAINT_ALPHA);
            HandleClose(model);
        }
    }
}

// Moves a running blend forward and does nothing outside one.
void StatTime(StatBar* bar, float elapsed) {
    if (bar->blendRemaining <= 0)
        return;
    // Stops at exactly 0: with 0.05 seconds left, a step of 0.1 gives 0 and not a negative rest.
    bar->blendRemaining = bar->blendRemaining > elapsed ? bar->blendRemaining - elapsed : 0;
    if (bar->blendRemaining > 0) {
        // During the blend only the alpha changes; the layers are left as they are.
        if (bar->previousModel)
            GrModelSetAlpha(bar->previousModel, StatPreviousAlpha(bar));
        return;
    }
    FrameUnsubscribe(bar->frameId, FRAME_MSG_TIME);
    // With no time left, the rebuild of the layer behind no longer adds the previous strip, which
    // removes it.
    FrameInvalidateLayers(bar->frameId, StatBit(STAT_LAYER_FILL) | StatBit(STAT_LAYER_BEHIND));
}

// A new maximum also rescales the lost strip, so it redraws both strip layers. That mask already
// holds the fill layer, so the value bit is tested only when the maximum is unchanged.
void StatInvalidate(StatBar* bar, uintptr_t changed) {
    uint32_t mask = 0;
    if (changed & STAT_CHANGED_MAX)
        mask = StatBit(STAT_LAYER_FILL) | StatBit(STAT_LAYER_BEHIND);
    else if (changed & STAT_CHANGED_VALUE)
        mask = StatBit(STAT_LAYER_FILL);
    if (changed & STAT_CHANGED_TEXT)
        mask |= StatBit(STAT_LAYER_TEXT);
    if (mask)
        FrameInvalidateLayers(bar->frameId, mask);
}

// Called after the skin or colour has changed. The current source must be saved as the previous
// one before it is replaced, or the blend would have nothing to fade from.
void StatChooseSource(StatBar* bar) {
    bar->previousSource = bar->currentSource;
    bar->currentSource = UiCtlProgressStatFillSource(bar->skin, bar->colorId);
    // Only a change between two real sources fades; the debug quad comes and goes at once.
    if (bar->previousSource == UI_CTL_PROGRESS_STAT_FILL_NONE || bar->currentSource == UI_CTL_PROGRESS_STAT_FILL_NONE ||
        FrameTestStyles(bar->frameId, UI_CTL_PROGRESS_STAT_STYLE_FAINT)) {
        // A faint bar has no use for a fade, because StatBuild gives all its models one fixed
        // alpha.
        bar->blendRemaining = 0;
    } else {
        bar->blendRemaining = STAT_BLEND_SECONDS;
        // The time messages drive StatTime, which ends this subscription itself when the blend
        // runs out.
        FrameSubscribe(bar->frameId, FRAME_MSG_TIME);
    }
    FrameInvalidateLayers(bar->frameId, StatBit(STAT_LAYER_FILL) | StatBit(STAT_LAYER_BEHIND));
}

void StatSetOverlay(StatBar* bar, uint32_t bit, bool on) {
    uint32_t overlay = on ? bar->overlay | bit : bar->overlay & ~bit;
    // Repeating the present state costs no rebuild.
    if (overlay == bar->overlay)
        return;
    bar->overlay = overlay;
    FrameInvalidateLayers(bar->frameId, StatBit(STAT_LAYER_OVERLAY));
}

// Arguments travel in the pointer value itself. A setter acts only on a real change, so sending
// the same skin or colour again does not restart a blend.
bool StatMessage(StatBar* bar, const FrameMsgHdr* hdr, void* data, void*) {
    uint32_t word = uint32_t(uintptr_t(data));
    switch (hdr->msgId) {
    case UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_1: StatSetOverlay(bar, STAT_OVERLAY_1, data != nullptr); return true;
    case UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_2: StatSetOverlay(bar, STAT_OVERLAY_2, data != nullptr); return true;
    // A value at or above the maximum hides the lost strip, and the layer may then show a running
    // blend instead.
    case UI_CTL_PROGRESS_STAT_MSG_SET_LOST:
        if (word != bar->lostValue) {
            bar->lostValue = word;
            FrameInvalidateLayers(bar->frameId, StatBit(STAT_LAYER_BEHIND));
        }
        return true;
    case UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS:
        if (int32_t(word) != bar->rateArrows) {
            // The word is read as signed because the sign gives the direction: negative counts run
            // leftwards from the centre.
            bar->rateArrows = int32_t(word);
            FrameInvalidateLayers(bar->frameId, StatBit(STAT_LAYER_TEXT));
        }
        return true;
    case UI_CTL_PROGRESS_STAT_MSG_SET_SKIN:
        // The count itself is allowed and means no skin. Skin and colour come as separate messages
        // that each choose a source at once, so a pair passing through no source in between
        // switches without a fade.
        ASSERT_MSG(word <= UI_CTL_PROGRESS_STAT_SKINS, "skin <= UI_CTL_PROGRESS_STAT_SKINS");
        if (word != bar->skin) {
            bar->skin = word;
            StatChooseSource(bar);
        }
        return true;
    case UI_CTL_PROGRESS_STAT_MSG_SET_COLOR:
        ASSERT_MSG(word <= UI_CTL_PROGRESS_STAT_COLOR_IDS, "colorId <= COLOR_IDS");
        if (word != bar->colorId) {
            bar->colorId = word;
            StatChooseSource(bar);
        }
        return true;
    default: return false;
    }
}

// The entries are matched by position, so their order must follow the fields of
// UiCtlProgressClass.
const UiCtlProgressClass<StatBar> STAT_BAR_CLASS = {
    {2, 2, 2, 2}, UiCtlProgressLineHeight, StatClassInit, StatClassRelease, StatCreate, StatDestroy, StatBuild,
    StatInvalidate, StatTime, StatMessage,
};

}  // namespace

// Without a colour the skin table decides. With one, only the team skin has a fill, and any other
// skin gives no source.
uint32_t UiCtlProgressStatFillSource(uint32_t skin, uint32_t colorId) {
    if (colorId == UI_CTL_PROGRESS_STAT_COLOR_IDS)
        return skin < UI_CTL_PROGRESS_STAT_SKINS ? STAT_SKIN_FILL[skin] : UI_CTL_PROGRESS_STAT_FILL_NONE;
    if (skin != UI_CTL_PROGRESS_STAT_SKIN_TEAM)
        return UI_CTL_PROGRESS_STAT_FILL_NONE;
    // Every colour id below COLOR_IDS has its team source: 10 to 17.
    ASSERT_MSG(colorId < STAT_TEAM_COLORS, "m_teamColorId < TEAM_HEALTH_COLORS");
    // Team sources follow the others in colour order, so colour id 3 is source 13.
    return UI_CTL_PROGRESS_STAT_FILL_TEAM_FIRST + colorId;
}

// White leaves the art's own colours unchanged and is the answer for sources outside the team
// range.
uint32_t UiCtlProgressStatFillTint(uint32_t index) {
    if (index < UI_CTL_PROGRESS_STAT_FILL_TEAM_FIRST || index >= UI_CTL_PROGRESS_STAT_FILL_SOURCES)
        return 0xFFFFFFFF;
    uint32_t colorId = index - UI_CTL_PROGRESS_STAT_FILL_TEAM_FIRST;
    // Colour id 0 borrows the colour of id 7: source 10 is looked up as 7, while source 13 is
    // looked up as 3.
    return ConstColorGetArgb(colorId ? colorId : STAT_TEAM_ZERO_COLOR_ID);
}

uint32_t UiCtlProgressStatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The wide border lies outside the bar, which keeps its whole rectangle.
    if (hdr->msgId == FRAME_MSG_NC_MARGINS && (hdr->style & UI_CTL_PROGRESS_STAT_STYLE_WIDE_BORDER))
        return 0;
    return UiCtlProgressClassProc(STAT_BAR_CLASS, hdr, data, result);
}
