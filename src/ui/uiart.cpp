// The art routines of uiart.h.
#include "ui/uiart.h"

#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frmodel.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"

namespace {

// Draws shared interface art into frames, naming each piece by a numeric file id that ArtName
// turns into a file name. The plain routines take a frame, an area or size and a layer, and add
// art, borders or a built model to the frame's content. The window procedures call them, or the
// frame content functions directly, when a draw message arrives, and pass what they do not answer
// to FrameDefProc. The small button's image list is the one piece of shared state: class init must
// create it before a button draws, and class shutdown closes it. Coordinates have y growing
// upwards.
const uint32_t UI_ART_HIGHLIGHT[] = {122679, 122681, 122683};  // highlighted, selected, both
const uint32_t UI_ART_BOTTOM_BAR = 164426;
const uint32_t UI_ART_PANEL = 164437;
const uint32_t UI_ART_SMALL_BUTTON = 151338;
const uint32_t UI_ART_BULLET = 192402;

const uint32_t UI_ART_TEX_OP = 7;
const float UI_ART_BAR_HEIGHT = 64;

const uint32_t UI_ART_BAND_MATERIAL_FLAGS = 992;
// Two triangles for each of the three quads between neighbouring vertex columns. Even indices are
// the top row and odd ones the bottom row, so this list depends on the order in which
// UiArtBandVertices writes.
const uint16_t UI_ART_BAND_INDICES[] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};
const uint32_t UI_ART_MODEL_TRANSFORM = 2;
const uint32_t UI_ART_FVF_TEX1 = 0x100;

const uint32_t UI_ART_SMALL_BUTTON_IMAGES = 3;
const uint32_t UI_ART_SMALL_BUTTON_FORMAT = 19;
const Vec2 UI_ART_SMALL_BUTTON_SIZE = {32, 16};

// The panel's frame art leaves these margins: left, bottom, right, top.
const MathRect UI_ART_PANEL_MARGINS = {8, 14, 16, 10};

// One list serves every small button; it is owned here from class init to class shutdown.
HFrameImageList s_smallButtonImages;

// The buffer lives inside the object, so `ArtName(id).name` on a temporary is valid only until the
// end of the full expression. Keep it within the call's argument list, and do not store the
// pointer.
struct ArtName {
    wchar_t name[FILE_ID_NAME_CHARS];
    explicit ArtName(uint32_t fileId) { FileMakeIdName(fileId, name); }
};

void DrawBarArt(uint32_t frameId, const MathRect& rect, uint32_t layer) {
    FrameContentAddArt(frameId, rect, ArtName(UI_ART_BOTTOM_BAR).name, FrameArtDims{256, 64}, Vec2{0, 0},
                       Vec2{256, 64}, UI_ART_TEX_OP, 18, layer, nullptr);
}

}  // namespace

// Caps of 384 units showing three quarters of the art's width.
const UiArtBand UI_ART_BAND_TOP = {205455, 0x20, 18, 128, 384, 0.75f, 256};

bool UiArtDrawHighlight(uint32_t frameId, const MathRect& rect, uint32_t layer, bool selected, bool highlighted,
                        HGrModel* out) {
    if (!selected && !highlighted)
        return false;
    // Grows by 2 on each side, so {0, 0, 10, 10} becomes {-2, -2, 12, 12} and the border art
    // stands outside the item.
    MathRect grown = {rect.x1 - 2, rect.y1 - 2, rect.x2 + 2, rect.y2 + 2};
    // Highlighted alone gives 0, selected alone 1 and both 2, which must match the order of
    // UI_ART_HIGHLIGHT.
    uint32_t index = selected ? (highlighted ? 2 : 1) : 0;
    FrameContentAddArtBorder(frameId, grown, ArtName(UI_ART_HIGHLIGHT[index]).name, FrameArtDims{16, 16},
                             UI_ART_TEX_OP, 0, layer, out);
    return true;
}

void UiArtDrawBottomBar(uint32_t frameId, Vec2 size, uint32_t layer) {
    DrawBarArt(frameId, MathRect{0, 0, size.x, UI_ART_BAR_HEIGHT}, layer);
}

void UiArtDrawHeader(uint32_t frameId, Vec2 size, uint32_t layer) {
    // Since y grows upwards, the header hangs from `size.y`: a frame 700 high gets the bar from
    // 636 to 700.
    DrawBarArt(frameId, MathRect{0, size.y - UI_ART_BAR_HEIGHT, size.x, size.y}, layer);
}

// Writes four columns of two vertices, top before bottom. Both middle columns share one `u`, so
// the middle stretches a single column of the art, and the last `u` runs back to 0, which mirrors
// the right cap. With UI_ART_BAND_TOP and a width of 1000 the columns stand at 0, 384, 616 and
// 1000.
void UiArtBandVertices(Vec2 size, const UiArtBand& band, UiArtBandVertex (&vertices)[UI_ART_BAND_VERTICES]) {
    float cap = band.cap;
    float extent = band.capExtent;
    float rightCap = size.x - band.cap;
    // Too narrow for both caps: they meet in the middle and show less of the art.
    if (size.x - band.cap < band.cap) {
        cap = size.x / 2;
        rightCap = size.x / 2;
        // `capExtent` plays no part in this case: the fraction is half the width over the full
        // cap, so a width of 600 gives 300 / 384 = 0.78125. A width of exactly 768 does not come
        // here and keeps 0.75 with an empty middle.
        extent = (size.x / 2) / band.cap;
    }
    const float xs[] = {0, cap, rightCap, size.x};
    const float us[] = {1.0f / 1024, extent, extent, 0};
    // For art 256 texels high, `v` runs from 1/256 at the top to 255/256 at the bottom.
    const float top = 1 / band.artHeight;
    const float bottom = (band.artHeight - 1) / band.artHeight;
    for (uint32_t i = 0; i < 4; ++i) {
        vertices[2 * i] = UiArtBandVertex{xs[i], size.y, 0, us[i], top};
        vertices[2 * i + 1] = UiArtBandVertex{xs[i], size.y - band.height, 0, us[i], bottom};
    }
}

// Builds texture, material, geoset and model in turn, closing each local handle once the next
// object has been made from it, so no handle is left open on return.
void UiArtDrawBand(uint32_t frameId, Vec2 size, uint32_t layer, const UiArtBand& band) {
    HGrTexture texture = GrTextureCreateFromFile(ArtName(band.file).name, band.textureFlags);
    const uint32_t texOp = UI_ART_TEX_OP;
    const uint32_t layerFlags = band.layerFlags;
    HGrMaterial material =
        GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, UI_ART_BAND_MATERIAL_FLAGS, 0);
    if (texture)
        HandleClose(texture);
    UiArtBandVertex vertices[UI_ART_BAND_VERTICES];
    // Rounding the size first puts the band's outer right and top edges on whole pixels, as
    // UiArtBandVertices does no rounding itself.
    UiArtBandVertices(Vec2{FrameRoundToPixel(size.x), FrameRoundToPixel(size.y)}, band, vertices);
    HGrGeoset geoset = GrGeosetCreate(UI_ART_BAND_VERTICES, GR_FVF_POSITION | UI_ART_FVF_TEX1, vertices,
                                      sizeof(UI_ART_BAND_INDICES) / sizeof(UI_ART_BAND_INDICES[0]),
                                      UI_ART_BAND_INDICES, 0);
    HGrGeometry geometry = geoset;
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleClose(geoset);
    HandleClose(material);
    GrTransformIdentity(UI_ART_MODEL_TRANSFORM);
    GrModelSetTransform(model, 0);
    FrameContentSetModels(frameId, 1, &model, layer);
    HandleClose(model);
}

HGrMaterial UiArtMaterial(uint32_t fileId, uint32_t textureFlags, uint32_t layerOp, uint32_t layerFlags,
                          uint32_t materialFlags, uint32_t sort) {
    HGrTexture texture = GrTextureCreateFromFile(ArtName(fileId).name, textureFlags);
    // Stops here without a texture, whereas UiArtDrawBand goes on to create its material. The
    // material returned below is the caller's to close.
    if (!texture)
        return nullptr;
    HGrMaterial material = GrMaterialCreate(1, &texture, &layerOp, &layerFlags, nullptr, nullptr, materialFlags, sort);
    HandleClose(texture);
    return material;
}

// Interleaves each vertex as three position floats followed by `count` coordinate pairs; `extents`
// and `origins` must both hold `count` entries. Corners run upper left, upper right, lower left,
// lower right.
HGrGeoset UiArtCreateQuadGeoset(Vec2 size, uint32_t count, const Vec2* extents, const Vec2* origins) {
    const Vec2 corners[4] = {{0, size.y}, {size.x, size.y}, {0, 0}, {size.x, 0}};
    const float along[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::vector<float> vertices;
    for (uint32_t v = 0; v < 4; ++v) {
        vertices.insert(vertices.end(), {corners[v].x, corners[v].y, 0});
        for (uint32_t k = 0; k < count; ++k) {
            // An origin of 0.25 with an extent of 0.5 runs from 0.25 at the left to 0.75 at the
            // right.
            vertices.push_back(origins[k].x + along[v][0] * extents[k].x);
            vertices.push_back(origins[k].y + along[v][1] * extents[k].y);
        }
    }
    static const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
    // Sets one bit per texture set from bit 8 up: one set gives 0x100, two give 0x300. It must
    // agree with the floats pushed above, or the vertices would be read with the wrong layout.
    uint32_t fvf = (((1u << count) - 1) << 8) | GR_FVF_POSITION;
    return GrGeosetCreate(4, fvf, vertices.data(), 6, indices, 0);
}

uint32_t UiArtBottomBarProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF); break;
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        // The art sits on layer 0, so it is drawn again only when that layer's bit is set.
        if (draw.invalidLayers & 0x1)
            UiArtDrawBottomBar(hdr->frameId, Vec2{draw.client.x2, draw.client.y2}, 0);
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiArtPanelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & 0x1)
            FrameContentAddArtBorder(hdr->frameId, draw.client, ArtName(UI_ART_PANEL).name, FrameArtDims{128, 128},
                                     UI_ART_TEX_OP, 0, 0, nullptr);
        break;
    }
    // Answered here in full, so FrameDefProc does not get to replace the margins.
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = UI_ART_PANEL_MARGINS; return 0;
    case FRAME_MSG_HIT_WINDOW: return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiArtSmallButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAW: {
        const FrameMsgDrawLayer& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // Only the request with `value1` of 0 draws the button image; others fall through to
        // FrameDefProc.
        if (request.value1 != 0)
            break;
        uint32_t frameId = hdr->frameId;
        // Disabled is tested first and wins: a checked but disabled button shows image 2. Hovered,
        // checked and pushed all share image 1.
        uint32_t image = !FrameIsEnabled(frameId) ? 2
                         : FrameIsMouseOver(frameId) || CtlBtnIsChecked(frameId) || CtlBtnIsPushed(frameId) ? 1
                                                                                                             : 0;
        FrameContentAddImageListImage(frameId, request.rect, s_smallButtonImages, image, request.layer,
                                      request.outModel);
        return 0;
    }
    case FRAME_MSG_CLASS_INIT:
        s_smallButtonImages =
            FrameImageListCreate(UI_ART_SMALL_BUTTON_FORMAT, UI_ART_TEX_OP, 0, Coord2u(32, 16), Coord2u(64, 32),
                                 ArtName(UI_ART_SMALL_BUTTON).name, UI_ART_SMALL_BUTTON_IMAGES);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        // The list may be null here if its creation failed; clearing the variable afterwards keeps
        // a closed handle from being used again.
        if (s_smallButtonImages)
            HandleClose(s_smallButtonImages);
        s_smallButtonImages = nullptr;
        return 0;
    case FRAME_MSG_NC_MARGINS: return 0;
    // The size goes out through the pointer inside the message data, not through `result`.
    case FRAME_MSG_MEASURE: *static_cast<FrameMsgMeasure*>(data)->result = UI_ART_SMALL_BUTTON_SIZE; return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t UiArtBulletProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_DRAWN) {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & 0x1) {
            const MathRect& c = draw.client;
            // A 16 x 16 square that ends at the client's left edge and rises 4 above its top, so
            // it lies outside the client area: a client of {0, 0, 100, 20} gives {-16, 8, 0, 24}.
            MathRect rect = {c.x1 - 16, c.y2 - 12, c.x1, c.y2 + 4};
            FrameContentAddArt(hdr->frameId, rect, ArtName(UI_ART_BULLET).name, FrameArtDims{16, 16}, Vec2{0, 0},
                               Vec2{16, 16}, 4, 0, 0, nullptr);
        }
    }
    return FrameDefProc(hdr, data, result);
}
