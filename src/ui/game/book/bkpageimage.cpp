// The page picture of bkpage.h.
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/composite/composite.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grtexture.h"
#include "ui/game/book/bkart.h"
#include "ui/game/book/bkpage.h"

namespace {

// Turns a request naming a picture, its source, size and dimming into a material shown by one
// image child. Setting a picture loads the texture, optionally pales it, builds the material,
// stores the new size and asks for a layout. Measuring then answers with that stored size, and
// layout stretches the child over the whole client area.
const uint32_t CHILD_IMAGE = 0;
const uint32_t IMAGE_STYLE = 896;

const uint32_t TEXTURE_FLAGS_DIMMED = 112;
// A missing page's picture is pale.
const float DIM_SATURATION = 0.3f;
const float DIM_VALUE = 0.8f;

// The second member is the part of the texture that holds the picture, as a fraction.
struct PictureSize {
    Vec2 size;
    Vec2 texSize;
};
// Small is first and large second, the order Set indexes by. The large fractions are 240 / 256 =
// 0.9375 and 330 / 512 = 0.64453125.
const PictureSize SIZES[] = {{{64, 64}, {1, 1}}, {{240, 330}, {0.9375f, 0.64453125f}}};

// Dimming changes the creation flags for archive textures only; an icon is loaded the same way
// either way.
HGrTexture LoadTexture(const BkPageImageSet& set) {
    if (set.mode == BK_PAGE_IMAGE_ICON)
        return CompositeLoadUiTexture(set.fileId);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(set.fileId, name);
    return GrTextureCreateFromFile(name, set.dim ? TEXTURE_FLAGS_DIMMED : BK_ART_TEXTURE_FLAGS);
}

class PageImage : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
        const uint32_t image = FrameCreate(m_frameId, IMAGE_STYLE, CHILD_IMAGE, CtlImgProc, nullptr, nullptr);
        FrameSetMouseFlags(image, 0, 0xFFFFFFFF);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        (void)result;
        switch (hdr->msgId) {
        case BK_PAGE_IMAGE_MSG_SET: Set(*static_cast<const BkPageImageSet*>(data)); break;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(FrameGetChild(m_frameId, CHILD_IMAGE), {0, 0}, {layout.clientWidth, layout.clientHeight});
            break;
        }
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = m_size; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    // Any size value other than large counts as small. If the texture can't be loaded, the child
    // gets a null material but the frame still takes the requested size, so the page keeps its
    // arrangement.
    void Set(const BkPageImageSet& set) {
        const PictureSize& size = SIZES[set.size == BK_PAGE_IMAGE_LARGE ? 1 : 0];
        HGrTexture texture = LoadTexture(set);
        HGrMaterial material = nullptr;
        if (texture) {
            if (set.dim)
                GrTextureAdjustColor(texture, 0, 1, 0, DIM_SATURATION, DIM_VALUE);
            material = GrMaterialCreate(1, &texture, &BK_ART_LAYER_OPERATION, &BK_ART_LAYER_VALUE, nullptr, nullptr,
                                        BK_ART_MATERIAL_FLAGS, 0);
            // The texture handle is released here, once the material has been built from it; the
            // material's own handle goes after the image child has been given it.
            HandleClose(texture);
        }
        // Must be stored before the layout update below, since measuring reports this value.
        m_size = size.size;
        CtlImgSetImage(FrameGetChild(m_frameId, CHILD_IMAGE), material, size.size, size.texSize, {0, 0});
        HandleCloseSafe(material);
        FrameUpdateLayout(m_frameId);
    }

    // Measures as zero by zero until the first picture is set.
    Vec2 m_size = {0, 0};
};

}  // namespace

uint32_t BkPageImageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PageImage>(hdr, data, result);
}
