// The book art, page paper, shadows and corners of bkart.h.
#include "ui/game/book/bkart.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/book/bkcontext.h"
#include "ui/game/book/bkint.h"
#include "ui/uiart.h"

namespace {

// Keeps the materials of one book type at a time and draws the book's paper, fold shadows and page
// corners with them. BkArtLoad fills a shared table with the files whose type mask has the book
// type's bit; drawing fetches from it through BkArtGetMaterial, whose second handle is closed
// after use. The paper and shadow frames draw when a drawn message reaches them, while a page
// corner is added by a direct call. Art has to be loaded before that, since asking for a file the
// loaded type does not use asserts.
struct ArtFile {
    uint32_t width;
    uint32_t height;
    uint32_t typeMask;  // bit t: book type t uses the file
    uint32_t fileId;
};
// The BK_ART_ indices address this table, so the rows must keep their order. Row 6,
// BK_ART_PAPER_RIGHT, carries bits 0 and 1 and is loaded for both of those book types.
const ArtFile ART[ART_FILES] = {
    {256, 512, 1u << 1, 332762},
    {128, 512, 1u << 1, 329763},
    {64, 64, 1u << 1, 335309},
    {256, 512, 1u << 0, 329742},
    {256, 512, 1u << 0, 329744},
    {128, 128, 1u << 0, 329765},
    {256, 512, 1u << 0 | 1u << 1, 329746},
    {512, 512, 1u << 3, 329768},
    {128, 512, 1u << 0, 332766},
    {128, 512, 1u << 0, 332768},
    {64, 64, 1u << 0, 332770},
};


// One manager at a time: the materials of the book type loaded, null where it uses no file.
struct ArtManager {
    bool loaded;
    uint32_t bookType;
    HGrMaterial materials[ART_FILES];
};
ArtManager s_artManager;

const Vec2 PAPER_SIZE = {256, 450};
const uint32_t LAYER_PAPER = 0;
const uint32_t LAYER_CORNER = 1;
const float CORNER_SIZE = 64;

// The handle from BkArtGetMaterial belongs to this function, so it is closed once the quad is
// added. A null material draws nothing and leaves nothing to close.
void DrawMaterial(uint32_t frameId, uint32_t file, const MathRect& rect, Vec2 tex1, Vec2 tex2, uint32_t layer) {
    HGrMaterial material = BkArtGetMaterial(file);
    if (!material)
        return;
    FrameContentAddQuad({frameId, rect, material, tex1, tex2, layer, nullptr});
    HandleClose(material);
}

// The paper's state: its flag and its side.
class Paper : public CtlInstance {
public:
    void OnCreate(void*) override { FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF); }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case BK_PAPER_MSG_SET_FLAG: Set(&m_flag, BkValueOf(data)); break;
        case BK_PAPER_MSG_SET_SIDE: Set(&m_side, BkValueOf(data)); break;
        case FRAME_MSG_DRAWN: {
            const auto& draw = *static_cast<const FrameMsgDraw*>(data);
            // When only the corner's layer is invalid, the paper is not added again.
            if (draw.invalidLayers & (1u << LAYER_PAPER))
                Draw(draw.client);
            return false;
        }
        case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = Margins(); break;
        case FRAME_MSG_MEASURE: *static_cast<const FrameMsgMeasure*>(data)->result = PAPER_SIZE; break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    // Sending the value already held costs no redraw.
    void Set(uint32_t* field, uint32_t value) {
        if (*field == value)
            return;
        *field = value;
        FrameInvalidate(m_frameId);
    }

    static bool IsModelBook() { return BkContextGet()->bookDef.bookType == BK_BOOK_TYPE_MODEL; }

    void Draw(const MathRect& client) const {
        if (m_side == BK_PAPER_SIDE_NONE)
            return;
        // A model book has one paper for both sides. Otherwise the flag counts only on the left
        // page, as the right page has no plain variant.
        uint32_t file = IsModelBook()               ? BK_ART_MODEL_PAPER
                        : m_side != BK_PAPER_SIDE_LEFT ? BK_ART_PAPER_RIGHT
                        : m_flag                      ? BK_ART_PAPER_LEFT_PLAIN
                                                      : BK_ART_PAPER_LEFT;
        // The paper fills only part of its texture: 256 x 450 out of 256 x 512 gives texture
        // coordinates up to 1 and about 0.88, which leaves out the rest.
        const Vec2 dims = BkArtGetDims(file);
        DrawMaterial(m_frameId, file, client, {0, 0}, {PAPER_SIZE.x / dims.x, PAPER_SIZE.y / dims.y}, LAYER_PAPER);
    }

    // Left, bottom, right and top: the binding side keeps less.
    MathRect Margins() const {
        if (IsModelBook())
            return {8, 12, 16, 24};
        // A paper whose side is still none gets the right page's margins.
        return m_side != BK_PAPER_SIDE_LEFT ? MathRect{8, 20, 20, 24} : MathRect{20, 12, 8, 24};
    }

    uint32_t m_flag = 0;
    uint32_t m_side = BK_PAPER_SIDE_NONE;
};

// A fold shadow: one mirror value per procedure, as every turning sheet shows one fold.
uint32_t ShadowProc(uint32_t file, uint32_t* mirror, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc; return 0;
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        const bool mirrored = *mirror != 0;
        // Swapping the u coordinates, 1 to 0 in place of 0 to 1, flips the shadow left to right.
        DrawMaterial(hdr->frameId, file, draw.client, {mirrored ? 1.0f : 0.0f, 0}, {mirrored ? 0.0f : 1.0f, 1},
                     LAYER_PAPER);
        break;
    }
    case BK_SHADOW_MSG_SET_MIRROR:
        *mirror = BkValueOf(data);
        FrameInvalidate(hdr->frameId);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// These outlive the frames and are shared by both sheets, so a new shadow frame starts with the
// value last sent.
uint32_t s_shadowLeftMirror;
uint32_t s_shadowRightMirror;

}  // namespace

void BkArtLoad(uint32_t bookType) {
    // Releasing comes first: it closes the old handles before the loop overwrites them, and it
    // clears the loaded flag, which is set again only afterwards.
    BkArtRelease();
    s_artManager.loaded = true;
    s_artManager.bookType = bookType;
    for (uint32_t file = 0; file < ART_FILES; ++file) {
        // Type 3, for example, tests bit value 8 and loads file 7 alone; the other entries stay
        // null.
        if (ART[file].typeMask & (1u << bookType))
            s_artManager.materials[file] =
                UiArtMaterial(ART[file].fileId, BK_ART_TEXTURE_FLAGS, BK_ART_LAYER_OPERATION, BK_ART_LAYER_VALUE,
                              BK_ART_MATERIAL_FLAGS, 0);
    }
}

HGrMaterial BkArtGetMaterial(uint32_t file) {
    ASSERT_MSG(file < ART_FILES, "file < ART_FILES");
    ASSERT_MSG(s_artManager.loaded && (ART[file].typeMask & (1u << s_artManager.bookType)),
               "s_artManager->materials[file]");
    if (file >= ART_FILES || !s_artManager.materials[file])
        return nullptr;
    return HandleDuplicate(s_artManager.materials[file]);
}

Vec2 BkArtGetDims(uint32_t file) {
    ASSERT_MSG(file < ART_FILES, "file < ART_FILES");
    return {float(ART[file].width), float(ART[file].height)};
}

void BkArtRelease() {
    // Entries are cleared as they are closed, so a second release finds no handle to close twice.
    for (HGrMaterial& material : s_artManager.materials) {
        HandleCloseSafe(material);
        material = nullptr;
    }
    s_artManager.loaded = false;
}

void BkArtDrawPageCorner(uint32_t frameId, uint32_t side, const MathRect& rect) {
    // The corner starts 2 units above the rectangle's bottom edge and is 64 units high.
    const float y1 = rect.y1 + 2;
    const float y2 = y1 + CORNER_SIZE;
    // The right corner ends flush with the right edge. The left one begins 4 units outside the
    // left edge, so with x1 at 0 it spans -4 to 60, and its u runs from 1 to 0 to mirror it.
    if (side == BK_ART_CORNER_RIGHT)
        DrawMaterial(frameId, BK_ART_CORNER, {rect.x2 - CORNER_SIZE, y1, rect.x2, y2}, {0, 0}, {1, 1}, LAYER_CORNER);
    else
        DrawMaterial(frameId, BK_ART_CORNER, {rect.x1 - 4, y1, rect.x1 + 60, y2}, {1, 0}, {0, 1}, LAYER_CORNER);
}

uint32_t BkPaperProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<Paper>(hdr, data, result);
}

uint32_t BkArtShadowLeftProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return ShadowProc(BK_ART_SHADOW_LEFT, &s_shadowLeftMirror, hdr, data, result);
}

uint32_t BkArtShadowRightProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return ShadowProc(BK_ART_SHADOW_RIGHT, &s_shadowRightMirror, hdr, data, result);
}
