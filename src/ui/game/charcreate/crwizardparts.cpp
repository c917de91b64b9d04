// The wizard's children of crwizardparts.h.
#include "ui/game/charcreate/crwizardparts.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/uiart.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

const uint32_t HELP_TEXT_CHILD = 0;
const uint32_t HELP_TEXT_STYLE = 0x100;
const uint32_t HELP_TEXT = 438;
const uint32_t HELP_IMAGE_CHILD = 1;
const uint32_t HELP_ART = 175120;
const Vec2 HELP_IMAGE_SIZE = {64, 128};

const uint32_t CREATE_TEXT = 447;
const uint32_t CREATE_STYLE = 0x4000 | UI_CTL_BTN_STYLE_ART;
const uint32_t TITLE_TEXT = 348;
const uint32_t LABEL_ART = 164439;
const uint32_t ART_TEX_OP = 7;
const uint32_t ART_LAYER = 0;
const uint32_t TITLE_STYLE = 0x24000;

void CreateCameraHelp(uint32_t frameId) {
    uint32_t text = FrameCreate(frameId, HELP_TEXT_STYLE, HELP_TEXT_CHILD, CtlTextProc,
                                const_cast<wchar_t*>(TextEncode(HELP_TEXT)), L"TxtHelp");
    CtlTextSetColor(text, 0xFFFFFFFF);
    uint32_t image = FrameCreate(frameId, 0, HELP_IMAGE_CHILD, CtlImgProc, nullptr, L"ImgHelp");
    HGrMaterial material = CharCreateArtMaterial(HELP_ART, 0x30, 7, 0, 0x3E0);
    CtlImgSetImage(image, material, HELP_IMAGE_SIZE, Vec2{1, 1}, Vec2{0, 0});
    // The local handle is given up once the image has been set; this line is also reached with
    // null when the art could not be loaded.
    HandleCloseSafe(material);
    FramePushClass(frameId, UiArtPanelProc, 0);
    FrameLoadForm(frameId, UI_FORM_CHAR_CREATE_CAMERA_HELP);
}

}  // namespace

// Goes from file id to name, to texture, to material. The texture handle is closed here on
// success, so the material is the one handle the caller has to close.
HGrMaterial CharCreateArtMaterial(uint32_t art, uint32_t textureFlags, uint32_t texOp, uint32_t layerFlags,
                                  uint32_t materialFlags, uint32_t sortOrder) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    HGrTexture texture = GrTextureCreateFromFile(name, textureFlags);
    // Nothing has been acquired yet, so there is nothing to close on this way out.
    if (!texture)
        return nullptr;
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, materialFlags, sortOrder);
    HandleCloseSafe(texture);
    return material;
}

uint32_t CharCreateCameraHelpProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        CreateCameraHelp(hdr->frameId);
    return FrameDefProc(hdr, data, result);
}

// Answers the base query to become a standard button with its own text and style. Readiness is
// read when the query comes, so a later change in the context does not alter the style here;
// without a context the button starts disabled.
uint32_t CharCreateCreateButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        auto* query = static_cast<FrameBaseQuery*>(data);
        const auto* context = static_cast<const CharCreateContext*>(query->param);
        *query->style |= CREATE_STYLE | (context && context->IsReady() ? 0 : FRAME_STYLE_DISABLED);
        query->baseParam = const_cast<wchar_t*>(TextEncode(CREATE_TEXT));
        query->baseProc = UiCtlBtnProc;
    }
    return FrameDefProc(hdr, data, result);
}

// Like the create button, it names its base procedure in the base query and adds to the style bits
// instead of replacing them, so those the creator passed stay set.
uint32_t CharCreateTitleProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        auto* query = static_cast<FrameBaseQuery*>(data);
        *query->style |= TITLE_STYLE;
        query->baseParam = const_cast<wchar_t*>(TextEncode(TITLE_TEXT));
        query->baseProc = UiCtlTitleProc;
    }
    return FrameDefProc(hdr, data, result);
}

void CharCreateDrawArt(uint32_t frameId, const MathRect& rect, uint32_t art, uint32_t width, uint32_t height) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    // The source piece runs from texel (0, 0) to (width, height), so the art is stretched when
    // `rect` has another size.
    FrameContentAddArt(frameId, rect, name, FrameArtDims{width, height}, Vec2{0, 0},
                       Vec2{float(width), float(height)}, ART_TEX_OP, 0, ART_LAYER, nullptr);
}

uint32_t CharCreateLabelArtProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_DRAWN) {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        // Art is added only when its own layer is being rebuilt: with layer 0, a mask of 3 draws
        // and a mask of 2 does not.
        if (draw.invalidLayers & (1u << ART_LAYER)) {
            const MathRect& label = draw.window;
            // A label window of (0, 0) to (100, 20) gives a plate of (-5, 8) to (100, 28): 5
            // wider, equally high.
            CharCreateDrawArt(hdr->frameId, MathRect{label.x1 - 5, label.y1 + 8, label.x2, label.y2 + 8}, LABEL_ART,
                              256, 64);
        }
    }
    return FrameDefProc(hdr, data, result);
}

Vec2 CharCreateMeasured(uint32_t frameId) {
    Vec2 size = {};
    FrameMeasure(&size, frameId, Vec2{0, 0});
    return size;
}
