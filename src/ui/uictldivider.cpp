// The dividers of uictldivider.h.
#include "ui/uictldivider.h"
#include "ui/uiint.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grtransform.h"

namespace {

// Draws a separator as one piece of art in a single layer and reports its margins and thickness in
// screen pixels. Each piece is built lying along x; a vertical divider then turns the finished
// model upright. Style bits choose direction and art, and drawing, margins and measuring all read
// the same bits.
const uint32_t THIN_ART = 143760;
const uint32_t THIN_ART_ALT = 329728;
const uint32_t THICK_ART = 294789;
const MathRect THICK_ENDS = {5, 0, 5, 0};
// The thick art reaches beyond the divider's ends.
const float THICK_REACH_START = 7;
// Added to the length along x before any turning, so a thick vertical divider overreaches in y
// instead.
const float THICK_REACH_END = 8;
const float THICK_PIXELS = 12;
const uint32_t DIVIDER_TEX_OP = 7;
const uint32_t LAYER = 0;

// Turns a piece laid out along x, `thickness` high, to run up along y within the same thickness.
void TurnUpright(HGrModel model, float thickness) {
    GrTransformPush(UI_MODEL_TRANSFORM);
    GrTransformIdentity(UI_MODEL_TRANSFORM);
    // The rows give x' = thickness - y and y' = x. With thickness 12 and length 100, the corner
    // (100, 12) lands on (0, 100), inside the upright strip.
    GrTransformMultiplyAxes(UI_MODEL_TRANSFORM, GrAxis{0, -1, 0, thickness}, GrAxis{1, 0, 0, 0}, GrAxis{0, 0, 1, 0});
    GrModelSetTransform(model, 0);
    // Balances the push, so the turn does not leak into models set up later.
    GrTransformPop(UI_MODEL_TRANSFORM, 1);
}

void DividerBuild(const FrameMsgHdr* hdr, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & (1u << LAYER)))
        return;
    const MathRect& client = draw.client;
    ASSERT_MSG(MathRectIsValid(client), "MathRectIsValid(rect)");
    if (!MathRectIsValid(client))
        return;
    bool vertical = hdr->style & UI_CTL_DIVIDER_VERTICAL;
    float length = vertical ? client.y2 - client.y1 : client.x2 - client.x1;
    float thickness = vertical ? client.x2 - client.x1 : client.y2 - client.y1;
    // Length runs along x even for a vertical divider: a client 12 wide and 100 high gives a piece
    // 100 by 12.
    MathRect piece = {client.x1, client.y1, client.x1 + length, client.y1 + thickness};
    wchar_t art[FILE_ID_NAME_CHARS];
    HGrModel model = nullptr;
    if (hdr->style & UI_CTL_DIVIDER_THICK) {
        piece.x1 -= THICK_REACH_START;
        piece.x2 += THICK_REACH_END;
        FileMakeIdName(THICK_ART, art);
        FrameContentAddArtGrid(hdr->frameId, piece, THICK_ENDS, art, FrameArtDims{32, 16}, DIVIDER_TEX_OP, 0, LAYER,
                               &model);
    } else {
        FileMakeIdName((hdr->style & UI_CTL_DIVIDER_THIN_ALT) ? THIN_ART_ALT : THIN_ART, art);
        FrameContentAddArt(hdr->frameId, piece, art, FrameArtDims{32, 4}, Vec2{0, 0}, Vec2{32, 1}, DIVIDER_TEX_OP, 0,
                           LAYER, &model);
    }
    // No model was made, so there is nothing to turn or close.
    if (!model)
        return;
    if (vertical)
        TurnUpright(model, thickness);
    // Releases the handle this function received, after its last use.
    HandleClose(model);
}

// Space kept free around the line, scaled by the pixel size. A thin vertical divider takes 3 + 1 +
// 3 = 7 pixels across; a thick one has no margins.
MathRect Margins(uint32_t style) {
    float pixel = FrameGetPixelSize();
    if (style & UI_CTL_DIVIDER_THICK)
        return {0, 0, 0, 0};
    if (style & UI_CTL_DIVIDER_VERTICAL)
        return {3 * pixel, 0, 3 * pixel, 0};
    return {0, 3 * pixel, 0, 4 * pixel};
}

}  // namespace

uint32_t UiCtlDividerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // Sets no mouse flag and clears all of them, so the divider takes no mouse input.
        FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
        break;
    case FRAME_MSG_DRAWN:
        DividerBuild(hdr, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = Margins(hdr->style);
        break;
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        // The thin line is one pixel thick, matching the margins above.
        float thickness = FrameGetPixelSize() * ((hdr->style & UI_CTL_DIVIDER_THICK) ? THICK_PIXELS : 1);
        // Only the thickness is the divider's: its length is the space its parent gives it.
        if (hdr->style & UI_CTL_DIVIDER_VERTICAL)
            measure->result->x = thickness;
        else
            measure->result->y = thickness;
        break;
    }
    default:
        break;
    }
    return 0;
}
