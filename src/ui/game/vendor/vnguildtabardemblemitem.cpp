// An emblem of the tabard page's emblem picker (vnguildtabard.h): the emblem's image in a frame,
// with the selection frame over it while chosen.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/const/constcolor.h"
#include "engine/const/constitem.h"
#include "engine/const/constmisc.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "ui/game/vendor/vnguildtabard.h"
#include "ui/uictlbase.h"

namespace vnguildtabardemblemitem {

// Draws one emblem: a frame image, the emblem's material and, while selected, a selection image.
// The two frame images come from a list shared by all items, built at class init and closed at
// class shutdown, while each item owns the material it builds in OnCreate. A mouse press just
// raises a notification; the mark changes when the picker answers with the select message, which
// the frame procedure turns into a call to Select.
const uint32_t FRAME_ART = 143590, FRAME_IMAGES = 2, IMAGE_FRAME = 0, IMAGE_SELECTED = 1;
const uint32_t TEXTURE_FLAGS = 80, LAYER_OPERATION = 7, LAYER_FLAGS = 0x192, MATERIAL_FLAGS = 992;
const uint32_t EMBLEM_COLOR = 15, EMBLEM_BRIGHTNESS = 15;
const uint32_t CONTENT_LAYER = 5;
const float SIDE = 64;

HFrameImageList s_layoutImgList;

class EmblemItem : public UiCtlBase {
public:
    // Only the material belongs to the item; the shared image list is left to the class shutdown
    // message.
    ~EmblemItem() override { HandleCloseSafe(m_material); }

    void OnCreate(void* data) override {
        // The number is copied because the picker passes the address of its loop counter.
        m_emblem = **static_cast<const uint32_t* const*>(data);
        const uint32_t fileId = ConstGuildGetEmblem(m_emblem);
        // Each number below the valid emblem count is expected to have an art file; 0 stands for
        // none.
        ASSERT_MSG(fileId, "fileId");
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(fileId, name);
        HGrTexture texture = GrTextureCreateFromFile(name, TEXTURE_FLAGS);
        GrTextureRemoveLevel(texture, 1);
        // Emblems are drawn white; the picker shows them in the lightest guild colour.
        ConstColorInfo color;
        ConstColorGetGuildColor({EMBLEM_COLOR, EMBLEM_BRIGHTNESS}, &color);
        GrTextureAdjustColor(texture, color.brightness, color.contrast, color.hue, color.saturation, color.value);
        m_material = GrMaterialCreate(1, &texture, &LAYER_OPERATION, &LAYER_FLAGS, nullptr, nullptr, MATERIAL_FLAGS, 0);
        // The local handle is released once the material is built, which leaves m_material as the
        // one handle the destructor has to close.
        HandleCloseSafe(texture);
    }

    void OnAfterDraw(void* data) override {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        // The images are added only when the content layer is among the invalid ones: layer 5 is
        // bit 0x20 of the mask.
        if (!(draw.invalidLayers & (1u << CONTENT_LAYER)))
            return;
        if (s_layoutImgList)
            FrameContentAddImageListImage(ThisFrame(), draw.client, s_layoutImgList, IMAGE_FRAME, CONTENT_LAYER, nullptr);
        // The emblem art stands upside down in its file.
        if (m_material)
            FrameContentAddMaterial(ThisFrame(), draw.client, m_material, Vec2{1, -1}, Vec2{0, 1}, CONTENT_LAYER, nullptr);
        if (m_selected && s_layoutImgList)
            FrameContentAddImageListImage(ThisFrame(), draw.client, s_layoutImgList, IMAGE_SELECTED, CONTENT_LAYER,
                                          nullptr);
    }

    void OnMouseDown(void* data) override {
        // Other mouse buttons are ignored. m_selected stays untouched here, so an item never marks
        // itself without the picker unmarking the old one.
        if (static_cast<const FrameMsgMouse*>(data)->button == 0)
            FrameNotify(ThisFrame(), VN_GUILD_TABARD_EMBLEM_ITEM_NOTIFY_PRESSED, m_emblem, nullptr);
    }

    // The same 64 as ITEM_SIDE in the picker's layout; the two have to change together.
    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{SIDE, SIDE}; }

    // An unchanged state costs no redraw. A real change has to invalidate the frame, because
    // OnAfterDraw is where m_selected decides about the selection image.
    void Select(bool selected) {
        if (selected == m_selected)
            return;
        m_selected = selected;
        FrameInvalidate(ThisFrame());
    }

private:
    uint32_t m_emblem = 0;
    HGrMaterial m_material = nullptr;
    bool m_selected = false;
};

}  // namespace vnguildtabardemblemitem

uint32_t VnGuildTabardEmblemItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vnguildtabardemblemitem;
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(FRAME_ART, art);
        // The two 64 x 64 images fill the 128 x 64 art, the frame at index 0 and the selection at
        // index 1.
        s_layoutImgList = FrameImageListCreate(19, 7, 18, Coord2u(64, 64), Coord2u(128, 64), art, FRAME_IMAGES);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_layoutImgList);
        s_layoutImgList = nullptr;
        break;
    case VN_GUILD_TABARD_EMBLEM_ITEM_MSG_SELECT:
        // The param slot leads to the item object; while it is empty the message is dropped. The
        // data pointer serves as a flag: null unmarks, anything else marks.
        if (hdr->param && *hdr->param)
            UiCtlInstanceFromParam<EmblemItem>(hdr)->Select(data != nullptr);
        return 0;
    default: break;
    }
    return UiCtlInstance<EmblemItem>(hdr, data, result);
}
