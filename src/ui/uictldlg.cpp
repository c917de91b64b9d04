// The product dialog frame of uictldlg.h.
#include "ui/uictldlg.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frmodel.h"
#include "engine/frame/frnonclient.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"

namespace {

// Gives a dialog its background art, optional title strip, close button, margins and hit parts.
// Class flags decide which of these exist, and drawing, margins and hit testing read the same
// flags and offsets, so a change to one must be matched in the others. The frame parameter holds
// the title colour itself, and the close button images are shared by the whole class. Pointer
// changes, a new colour or a changed preference reach the procedure as messages, which redraw the
// affected part or renew the close key.
const uint32_t UI_DLG_ART_BACKGROUND = 134710;
const uint32_t UI_DLG_ART_BODY = 134731;
const uint32_t UI_DLG_ART_TITLE = 134712;
const uint32_t UI_DLG_ART_TITLE_COLORED = 158484;
const uint32_t UI_DLG_ART_TITLE_A = 293020;
const uint32_t UI_DLG_ART_TITLE_B = 293021;
const uint32_t UI_DLG_ART_TITLE_AB = 134711;
const uint32_t UI_DLG_CLOSE_ART = 134733;
const uint32_t UI_DLG_CLOSE_IMAGE_REST = 0;
const uint32_t UI_DLG_CLOSE_IMAGE_HOVER = 1;
const uint32_t UI_DLG_CLOSE_IMAGE_PRESSED = 2;
const uint32_t UI_DLG_TINT = 0x50FFFFFF;
const uint32_t UI_DLG_TITLE_COLOR = 0xFFDCDCDC;
const int32_t UI_DLG_TITLE_STYLE = 20;
const float UI_DLG_TITLE_HEIGHT = 32;

// Draw flags of the build: coloured strip, background, close button, title text.
const uint32_t UI_DLG_DRAW_STRIP = 0x1;
const uint32_t UI_DLG_DRAW_BACKGROUND = 0x2;
const uint32_t UI_DLG_DRAW_CLOSE = 0x4;
const uint32_t UI_DLG_DRAW_TITLE = 0x8;
const uint32_t UI_DLG_LAYER_STRIP = 0;
const uint32_t UI_DLG_LAYER_BACKGROUND = 1;
const uint32_t UI_DLG_LAYER_CLOSE = 2;
const uint32_t UI_DLG_LAYER_TITLE = 3;

// The corner buttons' hit parts.
const uint32_t UI_DLG_HIT_CORNER_A = 9;
const uint32_t UI_DLG_HIT_CORNER_AB = 6;
const uint32_t UI_DLG_HIT_CORNER_B = 10;

// Shared by all dialogs of the class: created on class init and closed on class shutdown.
HFrameImageList s_imgList;

// A corner button brings a title with it, even without UI_CTL_DLG_TITLE.
bool HasTitle(uint32_t flags) {
    return flags & (UI_CTL_DLG_TITLE | UI_CTL_DLG_CORNER_A | UI_CTL_DLG_CORNER_B);
}

// Offset of the close button's right edge from the frame's right edge. DlgDraw and UiCtlDlgHitTest
// both use it, so the picture and the clickable area stay together.
float CloseOffsetX(uint32_t flags) {
    return HasTitle(flags) ? -8.0f : -10.0f;
}

float CloseOffsetY(uint32_t flags) {
    return HasTitle(flags) ? -2.0f : 2.0f;
}

// Called on creation and again when the preference changes. The class flags decide first;
// UiCtlRegisterCloseKey then checks the preference.
void SetCloseKey(uint32_t frameId, uint32_t flags) {
    if ((flags & UI_CTL_DLG_CLOSE) && !(flags & UI_CTL_DLG_NO_CLOSE_KEY))
        UiCtlRegisterCloseKey(frameId);
    else
        FrameUnregisterKey(frameId, UI_CTL_CLOSE_KEY, 0);
}

// The frame parameter is the colour value, not a pointer to one, so nothing is allocated or freed.
// A zero top byte means no colour.
uint32_t TitleColor(const FrameMsgHdr* hdr) {
    return uint32_t(reinterpret_cast<uintptr_t>(*hdr->param));
}

// When `out` is not null, the caller gets a model handle and must close it, as DlgDraw does.
void Art(uint32_t frameId, const MathRect& rect, uint32_t art, uint32_t layer, HGrModel* out) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    FrameContentAddArtBorder(frameId, rect, name, FrameArtDims{32, 32}, 7, 0, layer, out);
}

// The colour matters only with a corner button; a plain title keeps its usual art. With a corner
// flag, 0xFF204060 selects the coloured art because its top byte is not zero, while colour 0
// leaves the choice to the flags.
uint32_t TitleArt(uint32_t flags, uint32_t titleColor) {
    bool a = flags & UI_CTL_DLG_CORNER_A;
    bool b = flags & UI_CTL_DLG_CORNER_B;
    if (!a && !b)
        return UI_DLG_ART_TITLE;
    if (titleColor >> 24)
        return UI_DLG_ART_TITLE_COLORED;
    return a && b ? UI_DLG_ART_TITLE_AB : a ? UI_DLG_ART_TITLE_A : UI_DLG_ART_TITLE_B;
}

// The close button's image: pressed while the player holds it, lit while the pointer is over it
// (not merely over the dialog), at rest otherwise.
uint32_t CloseImage(uint32_t frameId) {
    uint32_t click = 0, track = 0;
    FrameGetNonclientElements(frameId, &click, &track);
    // The held button is tested before the pointer position, since both can name the close button
    // at once.
    if (click == FRAME_NC_CLOSE)
        return UI_DLG_CLOSE_IMAGE_PRESSED;
    return track == FRAME_NC_CLOSE ? UI_DLG_CLOSE_IMAGE_HOVER : UI_DLG_CLOSE_IMAGE_REST;
}

void DrawTitleText(uint32_t frameId, uint32_t flags, const MathRect& r) {
    const wchar_t* title = FrameGetTitle(frameId);
    const wchar_t* hotkey = FrameGetHotkeyText(frameId);
    wchar_t text[64];
    // A missing title prints as empty text, so a null pointer does not reach the formatter.
    if (hotkey && hotkey[0])
        StrPrintf(text, sizeof(text) / sizeof(text[0]), L"%s  [%s]", title ? title : L"", hotkey);
    else
        StrPrintf(text, sizeof(text) / sizeof(text[0]), L"%s", title ? title : L"");
    FrameTextLayout layout = {};
    layout.limit = 0xFFFFFFFF;
    // The text sits in the top 20 units, 16 in from each side, and gives up 12 more on the right
    // when there is a close button. For an art rectangle 200 wide that leaves x from 16 to 172.
    layout.rect = {r.x1 + 16, r.y2 - 20, r.x2 - 16 - ((flags & UI_CTL_DLG_CLOSE) ? 12.0f : 0.0f), r.y2};
    layout.style = UI_DLG_TITLE_STYLE;
    layout.color = UI_DLG_TITLE_COLOR;
    FrameContentAddText(frameId, text, layout, nullptr, nullptr, UI_DLG_LAYER_TITLE);
}

void DlgDraw(const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    uint32_t frameId = hdr->frameId;
    uint32_t flags = hdr->classFlags;
    uint32_t drawFlags = draw.invalidLayers;
    const MathRect& w = draw.window;
    // The art is larger than the frame. A window from (0, 0) to (200, 100) grows to (-3, -5) and
    // (203, 112); with a title, that splits at y = 80 into body and title.
    MathRect r = {w.x1 - 3, w.y1 - 5, w.x2 + 3, w.y2 + 12};
    if (HasTitle(flags)) {
        MathRect title = {r.x1, r.y2 - UI_DLG_TITLE_HEIGHT, r.x2, r.y2};
        MathRect body = {r.x1, r.y1, r.x2, r.y2 - UI_DLG_TITLE_HEIGHT};
        uint32_t color = TitleColor(hdr);
        if (drawFlags & UI_DLG_DRAW_BACKGROUND)
            Art(frameId, body, UI_DLG_ART_BODY, UI_DLG_LAYER_BACKGROUND, nullptr);
        // The strip goes into layer 0, below the title art in layer 1, and is skipped when no
        // colour is set.
        if ((drawFlags & UI_DLG_DRAW_STRIP) && (color >> 24)) {
            HGrMaterial strip = GrMaterialCreateSolidDefault(color);
            FrameContentAddMaterial(frameId, MathRect{title.x1 + 10, title.y1 + 14, title.x2 - 10, title.y2}, strip,
                                    Vec2{1, 1}, Vec2{0, 0}, UI_DLG_LAYER_STRIP, nullptr);
            // The handle created above is closed here once the material has been handed to the
            // content.
            HandleClose(strip);
        }
        if (drawFlags & UI_DLG_DRAW_BACKGROUND)
            Art(frameId, title, TitleArt(flags, color), UI_DLG_LAYER_BACKGROUND, nullptr);
        if (drawFlags & UI_DLG_DRAW_TITLE)
            DrawTitleText(frameId, flags, r);
    } else if (drawFlags & UI_DLG_DRAW_BACKGROUND) {
        HGrModel model = nullptr;
        Art(frameId, r, UI_DLG_ART_BACKGROUND, UI_DLG_LAYER_BACKGROUND, &model);
        // The tint needs the model, which is why it is requested here and closed afterwards
        // whether tinted or not.
        if (model && (flags & UI_CTL_DLG_TINTED))
            GrModelSetColor(model, &UI_DLG_TINT);
        if (model)
            HandleClose(model);
    }
    if ((drawFlags & UI_DLG_DRAW_CLOSE) && (flags & UI_CTL_DLG_CLOSE)) {
        // Placed from the frame's own corner, as the hit test places it: from the grown art
        // rectangle it would stand 12 higher, mostly outside the frame, where no click reaches it.
        float xo = CloseOffsetX(flags), yo = CloseOffsetY(flags);
        MathRect box = {w.x2 + xo - 16, w.y2 + yo - 16, w.x2 + xo, w.y2 + yo};
        FrameContentAddImageListImage(frameId, box, s_imgList, CloseImage(frameId), UI_DLG_LAYER_CLOSE, nullptr);
    }
}

}  // namespace

// Space between the frame and its contents. The normal dialog gets 14, 16, 14 and 10, the thin one
// 9, 10, 9 and 3. A title adds 20 at the top, making 30 or 23. A close button without a title sets
// the top to 16 in both cases.
MathRect UiCtlDlgMargins(uint32_t flags) {
    MathRect margins = {9, 10, 9, 3};
    if (!(flags & UI_CTL_DLG_THIN))
        margins = {margins.x1 + 5, margins.y1 + 6, margins.x2 + 5, margins.y2 + 7};
    if (HasTitle(flags))
        margins.y2 += 20;
    else if (flags & UI_CTL_DLG_CLOSE)
        margins.y2 = 16;
    return margins;
}

// Tests from the most specific part to the least and returns `current` when none matches. With a
// title, the close button lies inside the caption band, so the caption must come last or it would
// take its clicks. In a frame of 200 by 100 the button covers x from 176 up to 192 and y from 82
// up to 98.
uint32_t UiCtlDlgHitTest(uint32_t flags, float x, float y, float width, float height, uint32_t current) {
    bool a = flags & UI_CTL_DLG_CORNER_A;
    bool b = flags & UI_CTL_DLG_CORNER_B;
    // The corner button occupies the lower right, 28 wide and 24 high; its hit code depends on
    // which corner flags are set.
    if ((a || b) && x >= width - 28 && x < width && y >= 0 && y < 24)
        return a && b ? UI_DLG_HIT_CORNER_AB : a ? UI_DLG_HIT_CORNER_A : UI_DLG_HIT_CORNER_B;
    float xo = CloseOffsetX(flags), yo = CloseOffsetY(flags);
    if ((flags & UI_CTL_DLG_CLOSE) && x >= width + xo - 16 && x < width + xo && y >= height + yo - 16 &&
        y < height + yo)
        return FRAME_NC_CLOSE;
    if (HasTitle(flags) && x >= 0 && x < width && y >= height - 20 && y < height)
        return FRAME_NC_CAPTION;
    return current;
}

uint32_t UiCtlDlgProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        ASSERT_MSG(!s_imgList, "!s_imgList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(UI_DLG_CLOSE_ART, art);
        // Three images of 16 by 16 from art 64 by 16; the image constants 0 to 2 index them.
        s_imgList = FrameImageListCreate(3, 7, 0, Coord2u(16, 16), Coord2u(64, 16), art, 3);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        if (s_imgList)
            HandleClose(s_imgList);
        // Cleared so that the assertion in class init holds if the class is set up again.
        s_imgList = nullptr;
        break;
    case FRAME_MSG_CREATE:
        SetCloseKey(frameId, hdr->classFlags);
        FrameSubscribe(frameId, PREF_MSG_FLAG_CHANGED);
        break;
    case FRAME_MSG_DRAWN:
        DlgDraw(hdr, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = UiCtlDlgMargins(hdr->classFlags); break;
    case FRAME_MSG_HIT_WINDOW: {
        const FrameMsgHitTest& hit = *static_cast<const FrameMsgHitTest*>(data);
        *hit.result = UiCtlDlgHitTest(hdr->classFlags, hit.point.x, hit.point.y, hit.width, hit.height, *hit.result);
        break;
    }
    case FRAME_MSG_KEY_DOWN:
        if (static_cast<const FrameMsgKey*>(data)->key == UI_CTL_CLOSE_KEY) {
            FrameClose(frameId);
            // The key is consumed here and does not reach FrameDefProc.
            return 0;
        }
        break;
    case FRAME_MSG_NC_MOUSE:
        // Only the close button's layer is redrawn, and only when its own state changed, not on
        // each pointer move.
        if (static_cast<const FrameMsgNonclient*>(data)->changed & (1u << FRAME_NC_CLOSE))
            FrameInvalidateLayers(frameId, 1u << UI_DLG_LAYER_CLOSE);
        break;
    case FRAME_MSG_MOVE_END:
    case FRAME_MSG_SIZE_END:
        // Tells subscribers which dialog came to rest; the frame id travels in the pointer itself.
        if (!(hdr->classFlags & UI_CTL_DLG_NO_MOVE_NOTE))
            FrameBroadcast(UI_MSG_DIALOG_PLACED, reinterpret_cast<void*>(uintptr_t(frameId)), 0);
        break;
    case PREF_MSG_FLAG_CHANGED:
        // The key must follow the preference at once, since it was otherwise set only on creation.
        if (static_cast<const PrefChange*>(data)->pref == UI_CTL_PREF_NO_CLOSE_KEY)
            SetCloseKey(frameId, hdr->classFlags);
        break;
    case UI_CTL_DLG_MSG_SET_TITLE_COLOR: {
        uint32_t color = *static_cast<const uint32_t*>(data);
        // Redraws only for a different colour. The whole frame is invalidated because both the
        // strip and the title art depend on it.
        if (color != TitleColor(hdr)) {
            *hdr->param = reinterpret_cast<void*>(uintptr_t(color));
            FrameInvalidate(frameId);
        }
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Registers the close key unless the preference forbids it, in which case an earlier registration
// is removed. It does not look at class flags; SetCloseKey checks those before calling.
void UiCtlRegisterCloseKey(uint32_t frameId) {
    if (PrefGetFlag(UI_CTL_PREF_NO_CLOSE_KEY))
        FrameUnregisterKey(frameId, UI_CTL_CLOSE_KEY, 0);
    else
        FrameRegisterKey(frameId, UI_CTL_CLOSE_KEY, 0);
}
