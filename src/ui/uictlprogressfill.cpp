// The fill strips of uictlprogressfill.h.
#include "ui/uictlprogressfill.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frmodel.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "ui/uictlprogress.h"

namespace {

const int32_t STRIP_MODEL_TRANSFORM = 2;
const uint32_t STRIP_FVF = GR_FVF_POSITION | 0x100;  // one texture-coordinate set
// Two triangles between each pair of neighbouring columns.
const uint16_t STRIP_INDICES[] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};

// Adds the vertex at y2 before the one at y1. STRIP_INDICES relies on this order: even indices lie
// on the y2 edge, odd ones on the y1 edge, and each column takes the next two.
void AddColumn(UiCtlProgressStripVertex* vertices, uint32_t* count, const MathRect& rect,
               const UiCtlProgressFillImage& image, float x, float u) {
    vertices[(*count)++] = UiCtlProgressStripVertex{x, rect.y2, 0, u, image.v1};
    vertices[(*count)++] = UiCtlProgressStripVertex{x, rect.y1, 0, u, image.v2};
}

// Two parts in the debug colours, split at the fill.
HGrModel DebugQuad(const MathRect& rect, float fraction) {
    // A quarter of a bar from 0 to 200 splits at 50, giving parts of 0 to 50 and 50 to 200. At
    // fraction 0 or 1 one part has no width but is still built, so the model always has two
    // submodels matching its two colours.
    float split = rect.x1 + fraction * (rect.x2 - rect.x1);
    const float xs[2][2] = {{rect.x1, split}, {split, rect.x2}};
    HGrGeometry geometry[2];
    for (uint32_t part = 0; part < 2; ++part) {
        const float vertices[] = {xs[part][0], rect.y2, 0, xs[part][0], rect.y1, 0,
                                  xs[part][1], rect.y2, 0, xs[part][1], rect.y1, 0};
        // The first six strip indices describe one quad between two columns, and the vertices
        // above follow the same column order.
        geometry[part] = GrGeosetCreate(4, GR_FVF_POSITION, vertices, 6, STRIP_INDICES, 0);
    }
    HGrMaterial white = GrMaterialCreateSolidDefault(0xFFFFFFFF);
    const HGrMaterial materials[2] = {white, white};
    const uint32_t colors[2] = {UI_CTL_PROGRESS_DEBUG_FILLED, UI_CTL_PROGRESS_DEBUG_EMPTY};
    HGrModel model = GrModelCreate(2, geometry, materials, nullptr, colors);
    // Only this function's handles are closed here; the model goes on using the material and
    // geometry after they are gone.
    HandleCloseSafe(white);
    HandleCloseSafe(geometry[0]);
    HandleCloseSafe(geometry[1]);
    return model;
}

}  // namespace

void UiCtlProgressFillSourceCreate(UiCtlProgressFillSource* source, uint32_t art, uint32_t texOp, uint32_t layerFlags,
                                   const UiCtlProgressFillImage& image) {
    // A second create without a release would overwrite the handle and lose the first material.
    ASSERT_MSG(!source->material, "!fillSource->material");
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(art, name);
    source->material = FrameModelArtMaterial(name, texOp, layerFlags);
    source->image = image;
}

void UiCtlProgressFillSourceRelease(UiCtlProgressFillSource* source) {
    ASSERT_MSG(source->material, "ptr->material");
    HandleCloseSafe(source->material);
    // Cleared so that a later create finds the source empty, as its assertion demands.
    source->material = nullptr;
}

uint32_t UiCtlProgressStripVertices(const UiCtlProgressFillImage& image, const MathRect& rect, float fraction,
                                    UiCtlProgressStripVertex (&vertices)[UI_CTL_PROGRESS_STRIP_MAX_VERTICES]) {
    float edge = image.columnB - image.columnA;
    // Column A of the image is placed at the fill position. With columns 4 and 12 in an image 16
    // wide and a position of 100, the image covers 96 to 112.
    float x = UiCtlProgressFillPosition(rect.x1, rect.x2, fraction, image.columnA, image.columnB);
    float imageLeft = std::min(x, x + edge) - image.columnA;
    float imageRight = std::max(x, x + edge) + (image.width - image.columnB);
    // Maps a place on the bar to its texture coordinate, so that clipping cuts the image instead
    // of squeezing it. An image from -4 to 12 cut at 0 starts a quarter of the way from u1 to u2.
    auto textureAt = [&](float at) {
        return image.u1 + (at - imageLeft) / (imageRight - imageLeft) * (image.u2 - image.u1);
    };
    // Both ends are held inside the bar, and the right one never falls left of the left one. An
    // image wholly outside shrinks to no width at the nearer edge.
    float shownLeft = std::min(std::max(imageLeft, rect.x1), rect.x2);
    float shownRight = std::max(std::min(imageRight, rect.x2), shownLeft);
    uint32_t count = 0;
    // The extra column repeats u1, the coordinate already used at the image's left end, so the
    // quad between them shows that one texture column stretched. An image that reaches the bar's
    // edge needs none, and the strip gets shorter by two vertices.
    if (imageLeft > rect.x1)
        AddColumn(vertices, &count, rect, image, rect.x1, image.u1);
    AddColumn(vertices, &count, rect, image, shownLeft, textureAt(shownLeft));
    AddColumn(vertices, &count, rect, image, shownRight, textureAt(shownRight));
    if (imageRight < rect.x2)
        AddColumn(vertices, &count, rect, image, rect.x2, image.u2);
    return count;
}

HGrModel UiCtlProgressStripModel(const UiCtlProgressFillSource* source, const MathRect& rect, float value,
                                 float maximum) {
    float fraction = UiCtlProgressFillFraction(value, maximum);
    // The debug quad needs no art and is chosen by a null source, not by a source without a
    // material.
    if (!source)
        return DebugQuad(rect, fraction);
    UiCtlProgressStripVertex vertices[UI_CTL_PROGRESS_STRIP_MAX_VERTICES];
    uint32_t count = UiCtlProgressStripVertices(source->image, rect, fraction, vertices);
    // One quad fewer than there are columns, six indices each: 8 vertices give 18 indices, 6 give
    // 12 and 4 give 6. The shorter strips use the front of the same index table.
    uint32_t indices = (count / 2 - 1) * 6;
    HGrGeoset geoset = GrGeosetCreate(count, STRIP_FVF, vertices, indices, STRIP_INDICES, 0);
    // The same handle under its general type, not a second one, so it is closed only once.
    HGrGeometry geometry = geoset;
    HGrMaterial material = source->material;
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleCloseSafe(geoset);
    return model;
}

HGrModel UiCtlProgressStripAdd(uint32_t frameId, const UiCtlProgressFillSource* source, const MathRect& rect,
                               float value, float maximum, uint32_t layer) {
    HGrModel model = UiCtlProgressStripModel(source, rect, value, maximum);
    // Nothing has been added to the layer at this point, so a caller that gets null has nothing to
    // undo.
    if (!model)
        return nullptr;
    // Placed as the toolkit places its own content.
    GrTransformIdentity(STRIP_MODEL_TRANSFORM);
    GrModelSetTransform(model, 0);
    FrameContentAddModels(frameId, 1, &model, layer, false);
    return model;
}
