// The mission image control of uimissionimage.h.
#include "ui/uimissionimage.h"

#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/download/dnapi.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "ui/uictlbase.h"
#include "ui/uictlborder.h"

namespace {

const uint32_t PICTURE_STYLE = 0x80;
const int32_t PICTURE_DEPTH = 1;
const uint32_t BORDER_CLASS_FLAGS = 1;
const uint32_t IMAGE_CAPTION_STYLE = 0xA4080;
const uint32_t IMAGE_CAPTION_TEXT = 691;
const uint32_t CAPTION_TEXT_STYLE = 8;
const uint32_t CAPTION_COLOR = 0xFFE6E6E6;

// The first map has no record of its own picture.
const uint32_t FIRST_MAP_IMAGE_FILE = 164483;
const uint32_t TEXTURE_FLAGS = 0;
const uint32_t LAYER_OPERATION = 7;
const uint32_t LAYER_FLAGS = 0x192;
const uint32_t MATERIAL_FLAGS = 992;
// Magenta stands out where a map lacks its picture.
const uint32_t MISSING_COLOR = 0xFFFF00FF;
const Vec2 PICTURE_SIZE = {256, 256};

// Returns a material that the caller must close. File id 0 means the map has no picture and gives
// a solid colour instead, without any download or texture.
HGrMaterial PictureMaterial(uint32_t fileId) {
    if (!fileId)
        return GrMaterialCreateSolid(MISSING_COLOR, MATERIAL_FLAGS, 0);
    // The file is asked for ahead of the texture that needs it, at high priority because the
    // picture is about to be shown.
    DownloadRequestFiles(1, &fileId, DOWNLOAD_FLAG_HIGH_PRIORITY);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    HGrTexture texture = GrTextureCreateFromFile(name, TEXTURE_FLAGS);
    HGrMaterial material = GrMaterialCreate(1, &texture, &LAYER_OPERATION, &LAYER_FLAGS, nullptr, nullptr,
                                            MATERIAL_FLAGS, 0);
    // Gives up only this function's handle; the material goes on using the texture.
    HandleCloseSafe(texture);
    return material;
}

// Needs the picture child to exist already. MISSIONS stands for no map and clears the picture
// silently, while a larger id is logged as well, being an error of the sender.
void ShowMap(uint32_t frameId, uint32_t mapId) {
    uint32_t picture = FrameGetChild(frameId, UI_MISSION_IMAGE_PICTURE);
    if (mapId >= MISSIONS) {
        if (mapId > MISSIONS)
            LogMsg(1, "Ui: picture of map %u, beyond the map table", mapId);
        CtlImgSetImage(picture, nullptr, PICTURE_SIZE, {1, 1}, {0, 0});
        return;
    }
    // The test for map 0 comes first, so its table record is not consulted for a file id.
    uint32_t fileId = mapId ? ConstMissionGetClientData(mapId)->fileId : FIRST_MAP_IMAGE_FILE;
    HGrMaterial material = PictureMaterial(fileId);
    CtlImgSetImage(picture, material, PICTURE_SIZE, {1, 1}, {0, 0});
    // Closed only after the image control has been given the material.
    HandleCloseSafe(material);
}

// Keeps no state of its own: the map id is not stored, and what is shown lives in the picture
// child.
class MissionImage : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        uint32_t frameId = ThisFrame();
        uint32_t picture = FrameCreate(frameId, PICTURE_STYLE, UI_MISSION_IMAGE_PICTURE, CtlImgProc, nullptr, nullptr);
        FrameSetDepth(picture, PICTURE_DEPTH);
        // The border is pushed onto the picture child, not onto the control's own frame.
        if (!FrameTestStyles(frameId, UI_MISSION_IMAGE_STYLE_NO_BORDER))
            FramePushClass(picture, UiCtlBorderProc, BORDER_CLASS_FLAGS);
        if (!FrameTestStyles(frameId, UI_MISSION_IMAGE_STYLE_NO_CAPTION)) {
            uint32_t caption = FrameCreate(frameId, IMAGE_CAPTION_STYLE, UI_MISSION_IMAGE_CAPTION, CtlTextProc,
                                           const_cast<wchar_t*>(TextEncode(IMAGE_CAPTION_TEXT)), nullptr);
            CtlTextSetTextStyle(caption, CAPTION_TEXT_STYLE);
            CtlTextSetColor(caption, CAPTION_COLOR);
        }
        // The message data points to the creation parameter, which is itself a pointer to the map
        // id and may be null; hence the double indirection.
        const auto* mapId = *static_cast<const uint32_t* const*>(data);
        // A new picture child is still empty, so MISSIONS needs no clearing here. Ids above it go
        // through ShowMap and are logged.
        if (mapId && *mapId != MISSIONS)
            ShowMap(frameId, *mapId);
        FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
    }

    // Square in any layout.
    void OnMeasure(void* data) override {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        // The shorter side decides, so 300 x 200 of available space gives 200 x 200.
        float side = std::min(measure->availWidth, measure->availHeight);
        *measure->result = Vec2{side, side};
    }
};

}  // namespace

uint32_t UiMissionImageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Handled ahead of the class dispatch, and only when the frame's param slot holds a nonzero
    // value; otherwise the message goes on to the class like any other.
    if (hdr->msgId == UI_MISSION_IMAGE_MSG_SET_MAP && hdr->param && *hdr->param) {
        // The pointer is the id itself and must not be dereferenced. Map 0 arrives as a null
        // pointer and is a valid map.
        ShowMap(hdr->frameId, uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    }
    return UiCtlInstance<MissionImage>(hdr, data, result);
}

void UiMissionImageSetMap(uint32_t frameId, uint32_t mapId) {
    FrameSendMessage(frameId, UI_MISSION_IMAGE_MSG_SET_MAP, reinterpret_cast<void*>(uintptr_t(mapId)), nullptr);
}
