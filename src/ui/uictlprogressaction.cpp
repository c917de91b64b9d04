// The action bar of uictlprogressaction.h.
#include "ui/uictlprogressaction.h"

#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grtexture.h"
#include "ui/uictlprogress.h"
#include "ui/uictlprogressclass.h"
#include "ui/uictlprogressfill.h"

namespace {

// A layer number is used three ways: as the index into ActionBar::layers, as the bit in the
// invalid layer mask and as the layer the content is added to.
const uint32_t ACTION_LAYER_FILL = 4;
const uint32_t LAYER_PREVIOUS = 5;
const uint32_t LAYER_TEXT = 6;
const uint32_t LAYER_FRAME = 8;
const uint32_t LAYER_FLASH = 9;
// Indexed by skin number, like s_skins.
const uint32_t SKIN_ART[UI_CTL_PROGRESS_ACTION_SKINS] = {205419, 205420, 205421, 205422};
const uint32_t FRAME_ART = 205424;
const uint32_t FLASH_ART[2] = {205423, 205425};
// Lies just past the end of FLASH_ART, so the state must be tested against it before it is used as
// an index.
const uint32_t FLASH_IDLE = 2;
const float FADE_SECONDS = 0.3f;
const float FLASH_RISE_SECONDS = 0.2f;
const float FLASH_FALL_SECONDS = 1;
const uint32_t FRAME_TEX_OP = 7;
const uint32_t FLASH_TEX_OP = 4;
const uint32_t FRAME_LAYER_FLAGS = 26;
const MathRect FRAME_BORDERS = {16, 16, 16, 16};
// How far the frame reaches beyond the bar: left, below, right, above.
const MathRect FRAME_REACH = {3, 3, 4, 2};
const uint32_t TEXT_COLOR = 0xFFF0F0F0;
const uint32_t TEXT_LAYOUT_FLAGS = 21;
const uint32_t TEXT_FLAGS = 64;
const float TEXT_MIN_HEIGHT = 0.85f;
const uint32_t CHANGED_TEXT = 0x4;
const Coord2u SKIN_SIZE = Coord2u(256, 16);

HFrameImageList s_skinImages;
// Shared by all action bars: filled by ActionClassInit, emptied by ActionClassRelease and only
// read through Source in between.
UiCtlProgressFillSource s_skins[UI_CTL_PROGRESS_ACTION_SKINS];

// The state of one bar. The layer arrays own their model handles. The skin count serves as the
// index for no skin, which is how a new bar starts, with no fade and no flash running.
struct ActionBar {
    uint32_t frameId = 0;
    TArray<HGrModel> layers[FRAME_CONTENT_LAYERS];
    float opacity = 1;
    float fadeRemaining = 0;
    uint32_t previousSource = UI_CTL_PROGRESS_ACTION_SKINS;
    uint32_t currentSource = UI_CTL_PROGRESS_ACTION_SKINS;
    float flashElapsed = 0;
    float flashAlpha = 0;
    uint32_t flashState = FLASH_IDLE;
    uint32_t skin = UI_CTL_PROGRESS_ACTION_SKINS;
};

uint32_t Bit(uint32_t layer) {
    return 1u << layer;
}

// Gives null for the no skin index, which is one past the end of s_skins.
const UiCtlProgressFillSource* Source(uint32_t index) {
    return index < UI_CTL_PROGRESS_ACTION_SKINS ? &s_skins[index] : nullptr;
}

void ActionArt(uint32_t fileId, wchar_t (&name)[FILE_ID_NAME_CHARS]) {
    FileMakeIdName(fileId, name);
}

void ActionClassInit() {
    s_skinImages = FrameImageListCreateBlank(0, 7, 18, SKIN_SIZE);
    for (uint32_t skin = 0; skin < UI_CTL_PROGRESS_ACTION_SKINS; ++skin) {
        UiCtlProgressFillSource* source = &s_skins[skin];
        // A second init without a release between them would overwrite a material still held, so
        // each source must come in empty.
        ASSERT_MSG(!source->material, "!ptr->material");
        wchar_t name[FILE_ID_NAME_CHARS];
        ActionArt(SKIN_ART[skin], name);
        uint32_t index = FrameImageListAllocIndex(s_skinImages);
        HGrTexture texture = GrTextureCreateFromFile(name, 0);
        FrameImageListSetImageEx(s_skinImages, index, texture, Coord2u(0, 0), 0, 0);
        HandleCloseSafe(texture);
        Vec2 dims = {0, 0}, pos = {0, 0};
        source->material = FrameImageListGetImage(s_skinImages, index, &dims, &pos);
        // The list chooses where the image lies, so its rectangle is the returned position plus
        // the returned size.
        source->image = {pos.x, pos.y, pos.x + dims.x, pos.y + dims.y, 256, 16, 180, 186};
    }
}

void ActionClassRelease() {
    // The sources go before the list, since their materials were taken from it.
    for (UiCtlProgressFillSource& source : s_skins)
        UiCtlProgressFillSourceRelease(&source);
    HandleCloseSafe(s_skinImages);
    s_skinImages = nullptr;
}

void ReleaseLayer(ActionBar* bar, uint32_t layer) {
    for (HGrModel model : bar->layers[layer])
        HandleClose(model);
    // Emptying the array keeps a later release from closing the same handles twice.
    bar->layers[layer].SetCount(0);
}

// Clamps before the cast, so an opacity above 1 gives 255 instead of wrapping round. Half strength
// at full opacity is 127.5, which rounds to 128.
uint8_t Alpha(float opacity, float strength) {
    return uint8_t(std::lround(std::fmin(std::fmax(opacity * 255 * strength, 0), 255)));
}

// Every model's alpha is the bar's opacity times its layer's strength. The previous skin runs
// against the ease: with 0.3 s left it is at full strength, with 0.15 s at half and at the end 0,
// uncovering the current skin, which stays at full strength throughout.
void ApplyAlphas(const ActionBar* bar) {
    for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
        float strength = 1;
        if (layer == LAYER_PREVIOUS)
            strength = 1 - UiCtlEase(bar->fadeRemaining, FADE_SECONDS);
        else if (layer == LAYER_FLASH)
            strength = bar->flashAlpha;
        for (HGrModel model : bar->layers[layer])
            GrModelSetAlpha(model, Alpha(bar->opacity, strength));
    }
}

void AddStrip(ActionBar* bar, uint32_t source, const MathRect& rect, const CtlProgressDraw& record, uint32_t layer) {
    HGrModel model =
        UiCtlProgressStripAdd(bar->frameId, Source(source), rect, float(record.current), float(record.max), layer);
    if (model)
        bar->layers[layer].Add(model);
}

void AddFrame(ActionBar* bar, uint32_t art, uint32_t texOp, const MathRect& rect, uint32_t layer) {
    // Grows the rectangle by FRAME_REACH: {10, 10, 110, 26} becomes {7, 7, 114, 28}.
    MathRect reach = {rect.x1 - FRAME_REACH.x1, rect.y1 - FRAME_REACH.y1, rect.x2 + FRAME_REACH.x2,
                      rect.y2 + FRAME_REACH.y2};
    wchar_t name[FILE_ID_NAME_CHARS];
    ActionArt(art, name);
    HGrModel model = nullptr;
    FrameContentAddArtGrid(bar->frameId, reach, FRAME_BORDERS, name, FrameArtDims{32, 32}, texOp, FRAME_LAYER_FLAGS,
                           layer, &model);
    if (model)
        bar->layers[layer].Add(model);
}

void ActionAddText(ActionBar* bar, const wchar_t* text, MathRect rect) {
    // Leaves the text out when the bar is too low for it: a font height of 20 needs at least 17.
    if (rect.y2 - rect.y1 < TEXT_MIN_HEIGHT * FrameGetFontHeight(bar->frameId))
        return;
    // Moves the text down one unit; rect is a copy, so the caller's other layers stay put.
    rect.y1 -= 1;
    rect.y2 -= 1;
    FrameTextLayout layout = {0xFFFFFFFF, rect, TEXT_LAYOUT_FLAGS, FRAME_TEXT_STYLE_DEFAULT, TEXT_FLAGS, TEXT_COLOR};
    FrameContentAddText(bar->frameId, text, layout, nullptr, &bar->layers[LAYER_TEXT], LAYER_TEXT);
}

// Rebuilds only the layers marked invalid and keeps the models of the rest. The previous skin and
// the flash are built only while their animation runs, so invalidating them after it has ended
// just removes them.
void ActionBuild(ActionBar* bar, const CtlProgressDraw& record) {
    uint32_t mask = record.build.invalidLayers;
    bool vertical;
    MathRect rect = UiCtlProgressFlatRect(record, &vertical);
    const uint32_t built[] = {ACTION_LAYER_FILL, LAYER_PREVIOUS, LAYER_TEXT, LAYER_FRAME, LAYER_FLASH};
    for (uint32_t layer : built) {
        // Old models go before new ones are added, since the add functions append to the same
        // arrays.
        if (mask & Bit(layer))
            ReleaseLayer(bar, layer);
    }
    if (mask & Bit(ACTION_LAYER_FILL))
        AddStrip(bar, bar->currentSource, rect, record, ACTION_LAYER_FILL);
    if ((mask & Bit(LAYER_PREVIOUS)) && bar->fadeRemaining > 0)
        AddStrip(bar, bar->previousSource, rect, record, LAYER_PREVIOUS);
    if ((mask & Bit(LAYER_TEXT)) && record.text && !vertical)
        ActionAddText(bar, record.text, rect);
    if (mask & Bit(LAYER_FRAME))
        AddFrame(bar, FRAME_ART, FRAME_TEX_OP, rect, LAYER_FRAME);
    if ((mask & Bit(LAYER_FLASH)) && bar->flashState != FLASH_IDLE)
        AddFrame(bar, FLASH_ART[bar->flashState], FLASH_TEX_OP, rect, LAYER_FLASH);
    // Everything was built for the flat rectangle, so a vertical bar turns its models afterwards.
    // Only the layers rebuilt now are turned; the kept ones were turned when they were built.
    if (vertical) {
        for (uint32_t layer : built) {
            if (mask & Bit(layer))
                CtlProgressRotateModels(bar->layers[layer].Count(), bar->layers[layer].Ptr());
        }
    }
    // New models need their alpha at once, as the next time message may come later or, with no
    // animation running, not at all.
    ApplyAlphas(bar);
}

// Advances the fade and the flash independently. While they run, only alphas change; a layer is
// invalidated just once, when its animation ends, to drop its models.
void ActionOnTime(ActionBar* bar, float elapsed) {
    bool changed = false;
    if (bar->fadeRemaining > 0) {
        bar->fadeRemaining = bar->fadeRemaining > elapsed ? bar->fadeRemaining - elapsed : 0;
        // The exact comparison holds because the line above stores a literal 0 once the time is
        // used up.
        if (bar->fadeRemaining == 0)
            FrameInvalidateLayers(bar->frameId, Bit(ACTION_LAYER_FILL) | Bit(LAYER_PREVIOUS));
        changed = true;
    }
    if (bar->flashState != FLASH_IDLE) {
        bar->flashElapsed += elapsed;
        float alpha = UiCtlProgressActionFlashAlpha(bar->flashElapsed);
        // A negative alpha marks the end of the flash, since the eased values lie within 0..1.
        if (alpha < 0) {
            bar->flashState = FLASH_IDLE;
            FrameInvalidateLayers(bar->frameId, Bit(LAYER_FLASH));
        } else {
            bar->flashAlpha = alpha;
        }
        changed = true;
    }
    if (changed)
        ApplyAlphas(bar);
}

// A flash that is already running starts over. The kind is the index into FLASH_ART, 0 or 1.
void StartFlash(ActionBar* bar, uint32_t kind) {
    bar->flashState = kind;
    bar->flashElapsed = 0;
    // Clears what the last flash left, so a build before the first time message does not show the
    // new one at the old strength.
    bar->flashAlpha = 0;
    FrameSubscribe(bar->frameId, FRAME_MSG_TIME);
    FrameInvalidateLayers(bar->frameId, Bit(LAYER_FLASH));
}

void SetSkin(ActionBar* bar, uint32_t skin) {
    ASSERT_MSG(skin <= UI_CTL_PROGRESS_ACTION_SKINS, "skin <= UI_CTL_PROGRESS_ACTION_SKINS");
    // Asking for the current skin again changes nothing, so it does not restart a running fade.
    if (skin > UI_CTL_PROGRESS_ACTION_SKINS || skin == bar->skin)
        return;
    bar->skin = skin;
    // Must precede the next line, which overwrites the skin to fade from. A change during a fade
    // drops the older skin at once and fades from the newer one.
    bar->previousSource = bar->currentSource;
    bar->currentSource = skin;
    // Only a change between two real skins fades; the debug quad comes and goes at once.
    if (bar->previousSource < UI_CTL_PROGRESS_ACTION_SKINS && bar->currentSource < UI_CTL_PROGRESS_ACTION_SKINS) {
        bar->fadeRemaining = FADE_SECONDS;
        FrameSubscribe(bar->frameId, FRAME_MSG_TIME);
    } else {
        bar->fadeRemaining = 0;
    }
    FrameInvalidateLayers(bar->frameId, Bit(ACTION_LAYER_FILL) | Bit(LAYER_PREVIOUS));
}

void ActionCreate(ActionBar* bar) {
    // The bar applies the opacity to its models itself, in ApplyAlphas.
    FrameSetOwnAlpha(bar->frameId, true);
}

void ActionDestroy(ActionBar* bar) {
    for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer)
        ReleaseLayer(bar, layer);
}

void ActionInvalidate(ActionBar* bar, uintptr_t changed) {
    // The previous skin is rebuilt along with the fill, so both strips show the same value during
    // a fade.
    uint32_t mask = (changed & UI_CTL_PROGRESS_CHANGED_BAR) ? Bit(ACTION_LAYER_FILL) | Bit(LAYER_PREVIOUS) : 0;
    if (changed & CHANGED_TEXT)
        mask |= Bit(LAYER_TEXT);
    if (mask)
        FrameInvalidateLayers(bar->frameId, mask);
}

// The bar's own messages and its opacity; false for the ones the engine answers.
bool ActionOnMessage(ActionBar* bar, const FrameMsgHdr* hdr, void* data, void*) {
    switch (hdr->msgId) {
    case FRAME_MSG_OPACITY: {
        float opacity = *static_cast<const float*>(data);
        if (opacity != bar->opacity) {
            bar->opacity = opacity;
            // Opacity needs no rebuild; it is set on the existing models, and later builds read
            // the stored value.
            ApplyAlphas(bar);
        }
        return true;
    }
    case UI_CTL_PROGRESS_ACTION_MSG_FLASH_0:
        StartFlash(bar, 0);
        return true;
    case UI_CTL_PROGRESS_ACTION_MSG_FLASH_1:
        StartFlash(bar, 1);
        return true;
    case UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN:
        SetSkin(bar, uint32_t(uintptr_t(data)));
        return true;
    default:
        return false;
    }
}

// The entries are positional, so their order must match the members of UiCtlProgressClass.
const UiCtlProgressClass<ActionBar> ACTION_BAR_CLASS = {
    {4, 2, 4, 2}, UiCtlProgressLineHeight, ActionClassInit, ActionClassRelease, ActionCreate, ActionDestroy,
    ActionBuild,  ActionInvalidate,        ActionOnTime,    ActionOnMessage,
};

}  // namespace

// The strength of a flash after the given seconds: it eases up to 1 in 0.2 s and back to 0 over
// the next second. At 0.1 s it is 0.5, at 0.2 s 1 and at 0.7 s 0.5; from 1.2 s on the result is
// -1, which tells ActionOnTime to stop.
float UiCtlProgressActionFlashAlpha(float elapsed) {
    if (elapsed < FLASH_RISE_SECONDS)
        return UiCtlEase(FLASH_RISE_SECONDS - elapsed, FLASH_RISE_SECONDS);
    if (elapsed < FLASH_RISE_SECONDS + FLASH_FALL_SECONDS)
        return UiCtlEase(elapsed - FLASH_RISE_SECONDS, FLASH_FALL_SECONDS);
    return -1;
}

uint32_t UiCtlProgressActionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return UiCtlProgressClassProc(ACTION_BAR_CLASS, hdr, data, result);
}
