// The travel dialog's pointer wedge (gmmapinfo.h): two triangles from the clicked location to the
// edges of the dialog's body that face it, in translucent black behind the dialog.
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "ui/game/map/gmmapinfo.h"
#include "ui/game/map/gmmapinfoint.h"

namespace {

// The body lies inside the dialog's frame art by these amounts.
const float BODY_INSET_LEFT = 5;
const float BODY_INSET_TOP = 4;
const float BODY_INSET_RIGHT = 4;
// Taken off the bottom edge, so the body reaches 3 units below the window, while the other three
// amounts pull their edges inward.
const float BODY_OUTSET_BOTTOM = 3;

// The top byte is the alpha, 0x60 of 0xFF, so about 38 percent black.
const uint32_t WEDGE_COLOR = 0x60000000;
const uint32_t WEDGE_TEX_OP = 7;
const uint32_t WEDGE_LAYER_FLAGS = 0;
const uint32_t WEDGE_MATERIAL_FLAGS = 992;
const uint32_t WEDGE_MODEL_GROUP = 6;
const uint32_t WEDGE_LAYER = 0;

struct WedgeVertex {
    float x, y, z;
};

}  // namespace

// Vertex 0 is the point, 1 the body corner nearest it, 2 the corner across from that one and 3 the
// corner above or below it. For a body from (0, 0) to (100, 50) and the point (120, 60) these are
// (120, 60), (100, 50), (0, 50) and (100, 0), and both triangles are used. The point (120, 20) is
// level with the body and gets the side triangle alone.
GmMapInfoWedge GmMapInfoWedgeBuild(const MathRect& body, Vec2 point) {
    // Frame y grows upward: the edges nearer the point face it, the others lie across.
    const float nx = point.x >= (body.x1 + body.x2) / 2 ? body.x2 : body.x1;
    const float fx = nx == body.x2 ? body.x1 : body.x2;
    const float ny = point.y <= (body.y1 + body.y2) / 2 ? body.y1 : body.y2;
    const float fy = ny == body.y1 ? body.y2 : body.y1;
    GmMapInfoWedge wedge = {{point, {nx, ny}, {fx, ny}, {nx, fy}}, {}, 0};
    // Strict comparisons: a point level with an edge adds no triangle for it, as that triangle
    // would be flat.
    if (point.y < body.y1 || point.y > body.y2) {
        const uint16_t across[3] = {0, 2, 1};
        for (uint16_t index : across)
            wedge.indices[wedge.indexCount++] = index;
    }
    if (point.x < body.x1 || point.x > body.x2) {
        const uint16_t beside[3] = {0, 1, 3};
        for (uint16_t index : beside)
            wedge.indices[wedge.indexCount++] = index;
    }
    return wedge;
}

void GmMapInfoDrawWedge(uint32_t frameId, const MathRect& window, Vec2 anchor) {
    Vec2 point = {0, 0};
    // The window is in the dialog's own coordinates, so the anchor has to be brought there before
    // the two are compared.
    FrameConvertPoint(&point, FrameGetParent(frameId), anchor, frameId);
    const MathRect body = {window.x1 + BODY_INSET_LEFT, window.y1 - BODY_OUTSET_BOTTOM, window.x2 - BODY_INSET_RIGHT,
                           window.y2 - BODY_INSET_TOP};
    const GmMapInfoWedge wedge = GmMapInfoWedgeBuild(body, point);
    // A point inside the body yields no indices, and nothing is created for it.
    if (!wedge.indexCount)
        return;
    WedgeVertex vertices[4];
    for (uint32_t i = 0; i < 4; ++i)
        vertices[i] = {wedge.vertices[i].x, wedge.vertices[i].y, 0};
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION, vertices, wedge.indexCount, wedge.indices, 0);
    HGrTexture texture = GrTextureCreateSolid(WEDGE_COLOR);
    const uint32_t texOp = WEDGE_TEX_OP, layerFlags = WEDGE_LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, WEDGE_MATERIAL_FLAGS, 0);
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    if (model) {
        GrModelSetGroup(model, WEDGE_MODEL_GROUP);
        FrameContentSetModels(frameId, 1, &model, WEDGE_LAYER);
    }
    // These closes are reached whether or not the model could be made, so the pieces that were
    // created do not leak when another one failed.
    HandleCloseSafe(model);
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    HandleCloseSafe(geoset);
}
