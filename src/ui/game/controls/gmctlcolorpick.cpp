// The colour picker of gmctlcolorpick.h.
#include "ui/game/controls/gmctlcolorpick.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/const/constcolor.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/gr/grtexture.h"
#include "ui/game/controls/gmctlcolorpickint.h"

namespace {

// The shared swatch art: four images of 32 x 32 in 128 x 32, the frame unlit and lit and the shape.
const uint32_t COLOR_PICK_ART = 143039;
const uint32_t COLOR_PICK_ART_IMAGES = 4;
const Coord2u COLOR_PICK_IMAGE_DIMS(32, 32);
const Coord2u COLOR_PICK_ART_DIMS(128, 32);
const uint32_t COLOR_PICK_TEX_OP = 7;

// One list shared by every picker: made when the class is initialised, closed when it shuts down,
// and read by each build in between.
HFrameImageList s_colorPickArt = nullptr;

// One picker's state, reached through the frame's `param`. It owns the handles in `colors` and
// `extraImage`; `count`, `rows` and `guildColors` stay as the create parameter gave them.
struct ColorPick {
    uint32_t frameId = 0;
    // Written only by ColorPickSelect, which keeps the swatches' checks in step with it.
    int32_t selected = GM_COLOR_PICK_NONE;
    uint32_t count = 0;
    HFrameImageList colors = nullptr;
    HGrMaterial extraImage = nullptr;
    bool guildColors = false;
    uint32_t rows = 1;
};

// A swatch's child code is its index, as ColorPickCreate assigns it.
uint32_t ColorPickSwatch(const ColorPick* pick, int32_t index) {
    return FrameGetChild(pick->frameId, uint32_t(index));
}

// Does nothing without a selection, since -1 would otherwise be looked up as child 0xFFFFFFFF.
void ColorPickCheck(const ColorPick* pick, bool checked) {
    if (pick->selected != GM_COLOR_PICK_NONE)
        CtlBtnSetChecked(ColorPickSwatch(pick, pick->selected), checked);
}

// Moves the one check: going from 3 to 7 unchecks swatch 3 while `selected` still names it, then
// stores 7 and checks that. The parent hears nothing from here; ColorPickOnNotify does the
// telling.
void ColorPickSelect(ColorPick* pick, int32_t index) {
    ASSERT_MSG(index == GM_COLOR_PICK_NONE || uint32_t(index) < pick->count, "colorIndex < m_colorCount");
    ColorPickCheck(pick, false);
    pick->selected = index;
    ColorPickCheck(pick, true);
}

// The same word gives different shifts in the two readings, so colours set later must be of the
// kind chosen at creation.
ConstColorInfo ColorPickShift(const ColorPick* pick, uint32_t packed) {
    ConstColorInfo shift;
    if (pick->guildColors)
        ConstColorGetGuildColorPacked(packed, &shift);
    else
        ConstItemColorGetShift(packed, ITEM_FLAG_DYED, 0, &shift);
    return shift;
}

// Each swatch's colour image is the shared shape recoloured by its colour's shift.
void ColorPickBuild(ColorPick* pick, const uint32_t* colors, int32_t selected) {
    // `colors` must hold at least `count` words; no length comes with it to check against.
    ASSERT_MSG(colors, "colors");
    Vec2 texDims, texPos;
    HGrTexture art = FrameImageListCopyImage(s_colorPickArt, GM_COLOR_PICK_ART_SHAPE, &texDims, &texPos);
    HGrTexture shape = GrTextureCreateEmpty(GR_FORMAT_DXT3, COLOR_PICK_IMAGE_DIMS, 0, 0);
    GrTextureCopy(shape, Coord2u(0, 0), art, 0);
    HandleCloseSafe(art);
    for (uint32_t i = 0; i < pick->count; ++i) {
        // Every swatch starts from a fresh duplicate, because the adjustment changes the texture
        // itself and shifts would otherwise pile up from swatch to swatch.
        HGrTexture texture = GrTextureDuplicate(shape);
        const ConstColorInfo shift = ColorPickShift(pick, colors[i]);
        GrTextureAdjustColor(texture, shift.brightness, shift.contrast, shift.hue, shift.saturation, shift.value);
        FrameImageListSetImageEx(pick->colors, i, texture, Coord2u(0, 0), 0, 0);
        HandleClose(texture);
        // The record lives only for this turn of the loop, so a swatch must copy what it keeps.
        // Image `i` of `colors` belongs to swatch `i`, which relies on the indices having been
        // allocated in order from 0.
        const GmColorPickSwatchArt swatchArt = {s_colorPickArt, GM_COLOR_PICK_ART_UNLIT, pick->colors, i,
                                                i == 0 ? pick->extraImage : nullptr};
        FrameSendMessage(ColorPickSwatch(pick, int32_t(i)), GM_COLOR_PICK_SWATCH_MSG_SET_ART,
                         const_cast<GmColorPickSwatchArt*>(&swatchArt), nullptr);
    }
    HandleClose(shape);
    ColorPickSelect(pick, selected);
}

void ColorPickCreate(const FrameMsgHdr* hdr, const GmColorPickCreate* param) {
    ASSERT_MSG(param, "msg.createParam");
    // ColorPickLayout divides by `rows`.
    ASSERT_MSG(param->rows, "m_rows");
    ColorPick* pick = CtlInstanceCreate<ColorPick>(hdr);
    pick->frameId = hdr->frameId;
    pick->count = param->count;
    pick->guildColors = param->guildColors != 0;
    pick->rows = param->rows;
    pick->extraImage = param->extraImage ? HandleDuplicate(param->extraImage) : nullptr;
    pick->colors = FrameImageListCreateBlank(0, COLOR_PICK_TEX_OP, 0, COLOR_PICK_IMAGE_DIMS);
    // The swatches must exist before ColorPickBuild, which sends each its art and checks the
    // selected one.
    for (uint32_t i = 0; i < pick->count; ++i) {
        const uint32_t imageIndex = FrameImageListAllocIndex(pick->colors);
        FrameCreate(hdr->frameId, 0, i, GmColorPickSwatchProc, reinterpret_cast<void*>(uintptr_t(imageIndex)),
                    nullptr);
    }
    ColorPickBuild(pick, param->colors, param->selected);
    FrameInvalidateLayout(hdr->frameId);
}

// The handles are read out of the instance, so they are closed before it is destroyed.
void ColorPickDestroy(const FrameMsgHdr* hdr, ColorPick* pick) {
    HandleCloseSafe(pick->colors);
    HandleCloseSafe(pick->extraImage);
    CtlInstanceDestroy<ColorPick>(hdr);
}

// Row by row from the top left, in square cells as large as the width and height allow.
void ColorPickLayout(const ColorPick* pick, float width, float height) {
    // With no swatches `columns` would be 0 and the divisions below would fail.
    if (width == 0 || height == 0 || pick->count == 0)
        return;
    // Rounded up so that the last row may be short: 5 swatches in 2 rows give (5 + 2 - 1) / 2 = 3
    // columns.
    const uint32_t columns = (pick->count + pick->rows - 1) / pick->rows;
    const float cell = std::min(height, width / float(columns));
    for (uint32_t i = 0; i < pick->count; ++i) {
        // y grows upward, so the first row lies at the top. With 4 columns and cells of 50 in a
        // height of 300, swatch 5 is in column 1 of row 1, at x = 50, y = 300 - 50 - 50 = 200.
        const float x = float(i % columns) * cell, y = height - cell - float(i / columns) * cell;
        FrameSetRect(ColorPickSwatch(pick, int32_t(i)), Vec2{x, y}, Vec2{cell, cell});
    }
}

void ColorPickOnNotify(ColorPick* pick, const FrameNotifyRecord& notify) {
    if (notify.notifyId != CTLBTN_NOTIFY_CLICK || notify.childCode >= pick->count)
        return;
    // Selected before the parent is told, so a parent that asks for the selection while handling
    // the notification gets the new index.
    ColorPickSelect(pick, int32_t(notify.childCode));
    FrameNotify(pick->frameId, GM_COLOR_PICK_NOTIFY_PICKED, notify.childCode, nullptr);
}

}  // namespace

uint32_t GmColorPickProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc; return 0;
    case FRAME_MSG_CLASS_INIT: {
        ASSERT_MSG(!s_colorPickArt, "!s_imageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(COLOR_PICK_ART, art);
        s_colorPickArt = FrameImageListCreate(0, COLOR_PICK_TEX_OP, 0, COLOR_PICK_IMAGE_DIMS, COLOR_PICK_ART_DIMS,
                                              art, COLOR_PICK_ART_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        ASSERT_MSG(s_colorPickArt, "s_imageList");
        HandleCloseSafe(s_colorPickArt);
        s_colorPickArt = nullptr;
        return 0;
    // Handled ahead of the instance lookup below, because the instance is only made here.
    case FRAME_MSG_CREATE:
        if (hdr->frameId)
            ColorPickCreate(hdr, static_cast<const GmColorPickCreate*>(*static_cast<void* const*>(data)));
        return FrameDefProc(hdr, data, result);
    default: break;
    }
    auto* pick = hdr->param ? static_cast<ColorPick*>(*hdr->param) : nullptr;
    // Messages for the class rather than a frame, or for a frame without an instance, get the
    // default handling.
    if (!hdr->frameId || !pick)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The instance is gone after this, but the message still goes on to FrameDefProc, as the
    // layout message does.
    case FRAME_MSG_DESTROY: ColorPickDestroy(hdr, pick); break;
    case FRAME_MSG_LAYOUT: {
        const auto* layout = static_cast<const FrameMsgLayout*>(data);
        ColorPickLayout(pick, layout->clientWidth, layout->clientHeight);
        break;
    }
    case FRAME_MSG_NOTIFY: ColorPickOnNotify(pick, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case GM_COLOR_PICK_MSG_GET_SELECTED: *static_cast<int32_t*>(result) = pick->selected; return 0;
    case GM_COLOR_PICK_MSG_SELECT: {
        const uint32_t index = *static_cast<const uint32_t*>(data);
        // Read as unsigned, so -1 fails here; the selection is cleared through
        // GM_COLOR_PICK_MSG_SET_COLORS instead.
        ASSERT_MSG(index < pick->count, "colorIndex < m_colorCount");
        ColorPickSelect(pick, int32_t(index));
        return 0;
    }
    case GM_COLOR_PICK_MSG_SET_COLORS: {
        const auto* colors = static_cast<const GmColorPickColors*>(data);
        ColorPickBuild(pick, colors->colors, colors->selected);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
