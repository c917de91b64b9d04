// The product buttons of uictlbtn.h.
#include "ui/uictlbtn.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frmodel.h"
#include "engine/frame/frtext.h"

namespace {

// Used as a mask: either bit alone selects the default-button art.
const uint32_t UI_BTN_DEFAULT_STYLES = CTLBTN_STYLE_DEFAULT | CTLBTN_STYLE_ENTER;

// Background art: disabled, checked or pushed, at rest.
const uint32_t UI_BTN_ART_REGULAR[] = {134703, 134704, 134705};
// The disabled entry is the one of the regular set, so a disabled default button looks like a
// disabled regular one.
const uint32_t UI_BTN_ART_DEFAULT[] = {134703, 195338, 134702};
const uint32_t UI_BTN_ART_COMPACT[] = {134707, 134708, 134709};
const uint32_t UI_BTN_ART_GLOW = 134700;
const uint32_t UI_BTN_GLOW_TEX_OP = 14;
const uint32_t UI_BTN_GLOW_FLAGS = 0x100000;

const MathRect UI_BTN_MARGINS_REGULAR = {10, 11, 10, 9};
// Added to the margins field by field. The two x values cancel out, and so do the two y values, so
// a press moves the content without resizing it.
const MathRect UI_BTN_SHIFT_REGULAR = {1, -1, -1, 1};
const MathRect UI_BTN_MARGINS_COMPACT = {6, 5, 8, 6};
const MathRect UI_BTN_SHIFT_COMPACT = {0, -1, 0, 1};

const uint32_t UI_BTN_CHECK_ART = 134699;
const uint32_t UI_BTN_CHECK_IMAGES = 6;
const CtlBtnGlyph UI_BTN_GLYPH = {18, 18, 4};

const uint32_t UI_BTN_CAPTION = 0xFFFFFFFF;
const uint32_t UI_BTN_CAPTION_DIM = 0xFFA0A0A0;
const uint32_t UI_BTN_CAPTION_TEXT_FLAGS = 0x40;

const uint32_t UI_BTN_PART_BACKGROUND = 0;
const uint32_t UI_BTN_PART_CHECK = 1;

// One list shared by the buttons of this class, made at class init and released at class shutdown.
HFrameImageList s_btnCheckImageList;

void AddArt(uint32_t frameId, const FrameMsgDrawLayer& request, uint32_t art) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    FrameContentAddArtBorder(frameId, request.rect, name, FrameArtDims{32, 32}, 7, 0, request.layer, request.outModel);
}

bool CheckedOrPushed(uint32_t frameId) {
    return CtlBtnIsChecked(frameId) || CtlBtnIsPushed(frameId);
}

void DrawBackground(const FrameMsgHdr* hdr, const FrameMsgDrawLayer& request) {
    uint32_t frameId = hdr->frameId;
    // UiCtlBtnProc answers 1 after this return too, so a button without the art style does not get
    // a background from FrameDefProc instead.
    if (!(hdr->style & UI_CTL_BTN_STYLE_ART))
        return;
    AddArt(frameId, request,
           UiCtlBtnArt(hdr->classFlags, hdr->style, FrameIsEnabled(frameId), CheckedOrPushed(frameId)));
    if (!FrameIsMouseOver(frameId))
        return;
    wchar_t glow[FILE_ID_NAME_CHARS];
    FileMakeIdName(UI_BTN_ART_GLOW, glow);
    // request.outModel has already been passed along with the background art, so no model is asked
    // for here.
    FrameContentAddArt(frameId, request.rect, glow, FrameArtDims{32, 32}, Vec2{0, 0}, Vec2{32, 32}, UI_BTN_GLOW_TEX_OP,
                       UI_BTN_GLOW_FLAGS, request.layer, nullptr);
}

void DrawCaption(uint32_t frameId, const FrameTextMessage& request) {
    // Bit 0 of value3 dims the caption of an enabled button too.
    bool dim = !FrameIsEnabled(frameId) || (request.value3 & 1);
    FrameTextLayout layout = {0xFFFFFFFF, request.rect, request.value, FRAME_TEXT_STYLE_DEFAULT,
                              UI_BTN_CAPTION_TEXT_FLAGS, dim ? UI_BTN_CAPTION_DIM : UI_BTN_CAPTION};
    FrameContentAddText(frameId, request.text, layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
}

}  // namespace

uint32_t UiCtlBtnArt(uint32_t classFlags, uint32_t style, bool enabled, bool checkedOrPushed) {
    // Compact is tested first, so a compact default button takes the compact art and its default
    // style has no effect on the choice.
    const uint32_t* set = classFlags & UI_CTL_BTN_COMPACT    ? UI_BTN_ART_COMPACT
                          : style & UI_BTN_DEFAULT_STYLES ? UI_BTN_ART_DEFAULT
                                                            : UI_BTN_ART_REGULAR;
    // Disabled is tested before pressed. For style 0x20000, enabled and at rest, the index is 2 in
    // the regular set, which gives 134705.
    return set[!enabled ? 0 : checkedOrPushed ? 1 : 2];
}

// A regular button that is pressed gets {10, 11, 10, 9} plus {1, -1, -1, 1}, which is {11, 10, 9,
// 10}.
MathRect UiCtlBtnMargins(uint32_t classFlags, bool checkedOrPushed) {
    bool compact = classFlags & UI_CTL_BTN_COMPACT;
    MathRect m = compact ? UI_BTN_MARGINS_COMPACT : UI_BTN_MARGINS_REGULAR;
    if (!checkedOrPushed)
        return m;
    const MathRect& s = compact ? UI_BTN_SHIFT_COMPACT : UI_BTN_SHIFT_REGULAR;
    return MathRect{m.x1 + s.x1, m.y1 + s.y1, m.x2 + s.x2, m.y2 + s.y2};
}

// Enabled images are 0 to 3: checked adds 2 and pushed adds 1, so checked and pushed is 3.
// Disabled images ignore pushed and run the other way round, 4 for checked and 5 for unchecked.
uint32_t UiCtlBtnCheckImage(bool enabled, bool checked, bool pushed) {
    if (!enabled)
        return checked ? 4 : 5;
    return 2 * uint32_t(checked) + uint32_t(pushed);
}

float UiCtlBtnMinWidth(uint32_t classFlags) {
    // Tested before the 120 flag, so a button with both flags gets 100.
    if (classFlags & UI_CTL_BTN_MIN_100)
        return 100;
    return classFlags & UI_CTL_BTN_MIN_120 ? 120 : 0;
}

uint32_t UiCtlBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlBtnProc; return 0;
    case FRAME_MSG_CLASS_INIT: {
        // A second init without a shutdown between would overwrite the handle and leave the first
        // list unreleased.
        ASSERT_MSG(!s_btnCheckImageList, "!s_btnCheckImageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(UI_BTN_CHECK_ART, art);
        s_btnCheckImageList =
            FrameImageListCreate(17, 7, 18, Coord2u(21, 21), Coord2u(128, 32), art, UI_BTN_CHECK_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        if (s_btnCheckImageList)
            HandleClose(s_btnCheckImageList);
        // Cleared so that a later class init passes its assertion.
        s_btnCheckImageList = nullptr;
        return 0;
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // The two parts drawn here answer 1 and stop; other parts go on to FrameDefProc.
        if (request.value1 == UI_BTN_PART_BACKGROUND) {
            DrawBackground(hdr, request);
            return 1;
        }
        if (request.value1 == UI_BTN_PART_CHECK) {
            uint32_t image = UiCtlBtnCheckImage(FrameIsEnabled(frameId), CtlBtnIsChecked(frameId),
                                                CtlBtnIsPushed(frameId));
            FrameContentAddImageListImage(frameId, request.rect, s_btnCheckImageList, image, request.layer,
                                          request.outModel);
            return 1;
        }
        break;
    }
    case FRAME_MSG_NC_MARGINS:
        // Returning 0 without FrameDefProc keeps the engine button's margins out, so without the
        // art style the result stays as it came in.
        if (hdr->style & UI_CTL_BTN_STYLE_ART)
            *static_cast<MathRect*>(result) = UiCtlBtnMargins(hdr->classFlags, CheckedOrPushed(frameId));
        return 0;
    case FRAME_MSG_MEASURE: {
        // The default measure has to run first, because its width is what gets compared. With the
        // 100 flag a measured 80 becomes 100 and 130 stays; the height is not touched.
        uint32_t done = FrameDefProc(hdr, data, result);
        Vec2* size = static_cast<FrameMsgMeasure*>(data)->result;
        float least = UiCtlBtnMinWidth(hdr->classFlags);
        if (size->x < least)
            size->x = least;
        return done;
    }
    case CTLBTN_MSG_DRAW_CAPTION: DrawCaption(frameId, *static_cast<const FrameTextMessage*>(data)); return 0;
    case CTLBTN_MSG_GET_GLYPH: *static_cast<CtlBtnGlyph*>(data) = UI_BTN_GLYPH; return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
