// The score chart plot's models of scorehistoryint.h: background, grid, time labels and the
// teams' ribbons, and the view they are drawn in.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "ui/game/score/scorehistorygeom.h"
#include "ui/game/score/scorehistoryint.h"

namespace {

// Builds the chart's models in chart units and draws them back to front in four layers. Background
// and grid are made once per plot size and moved with the scroll when drawn, while labels and
// ribbons carry absolute chart x and are built for the current scroll. Geometry starts as plain 2D
// triangles, and ChartPack turns them into device vertices for both the fixed grid and the
// refillable series sets. The record owns what is made here, so ScoreHistoryDraw only reads it.
// The font has to exist before labels are built, and labels and ribbons have to be rebuilt after a
// scroll.
const uint32_t CHART_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
const uint32_t CHART_SERIES_GROUP = 6;
const uint32_t CHART_BACKGROUND_COLOR = 0xC0000000;
const uint32_t CHART_GRID_GREY = 0xFF808080;
const uint32_t CHART_GRID_WHITE = 0xFFFFFFFF;
const uint32_t CHART_LABEL_COLOR = 0xFFFFEAB8;
const float CHART_LABEL_HEIGHT = 7;
const float CHART_LABEL_INSET = 2;

// The grid repeats every 32 units: one tick and one label per repeat.
const uint32_t CHART_GRID_REPEAT = 32;
// The grid's patterns take a unit a texel. Dashes: 4 units drawn and 4 clear, 4 units high, at a
// quarter, half and three quarters of the values' height; the tick band's lines are a unit wide.
const float CHART_DASH_PERIOD = 8;
const float CHART_DASH_LENGTH = 4;
const float CHART_DASH_HEIGHT = 4;
const float CHART_LINE_WIDTH = 1;
const float CHART_DASH_LEVELS[3] = {0.25f, 0.5f, 0.75f};
// The tick band: a vertical tick at each repeat's left edge and a line through its middle row.
const float CHART_TICK_LOW = 7;
const float CHART_TICK_HIGH = 15;
// The line fills 11 to 12, the top unit of the 12-unit label band; the ticks, 7 to 15, reach 4
// units below it and 3 above.
const float CHART_TICK_MIDDLE_ROW = 11;

// Layers nearer the eye the later they draw: the view's depth runs 0 to 1.
const float CHART_DEPTH = 1;
const float CHART_Z_BACKGROUND = 0.8f;
const float CHART_Z_GRID = 0.6f;
const float CHART_Z_LABELS = 0.4f;
const float CHART_Z_SERIES = 0.2f;

// 16-bit indices reach this many quads.
const uint32_t CHART_QUADS_MAX = 16384;

// Must match CHART_FVF field for field, three floats of position and one pair of texture
// coordinates, because arrays of it are handed to the device as raw memory.
struct ChartVertex {
    float x, y, z;
    float u, v;
};

// The device's vertices (z 0) and indices of chart triangles. Those run counter-clockwise with y
// upwards, which the device culls: each is turned.
void ChartPack(const TArray<Vec2>& vertices, const TArray<uint16_t>& indices, TArray<ChartVertex>* packed,
               TArray<uint16_t>* turned) {
    packed->SetCount(vertices.Count());
    for (uint32_t i = 0; i < vertices.Count(); ++i)
        (*packed)[i] = ChartVertex{vertices[i].x, vertices[i].y, 0, 0, 0};
    turned->SetCount(indices.Count());
    // Swapping the last two indices reverses the winding: 0, 1, 2 becomes 0, 2, 1.
    for (uint32_t i = 0; i + 2 < indices.Count(); i += 3) {
        (*turned)[i] = indices[i];
        (*turned)[i + 1] = indices[i + 2];
        (*turned)[i + 2] = indices[i + 1];
    }
}

// Chart triangles as a geoset; null when there are none.
HGrGeoset ChartGeoset(const TArray<Vec2>& vertices, const TArray<uint16_t>& indices) {
    // ChartGrid relies on this null to give up on the whole grid when either of its parts is
    // empty.
    if (!vertices.Count() || !indices.Count())
        return nullptr;
    TArray<ChartVertex> packed;
    TArray<uint16_t> turned;
    ChartPack(vertices, indices, &packed, &turned);
    return GrGeosetCreate(packed.Count(), CHART_FVF, packed.Ptr(), turned.Count(), turned.Ptr(), 0);
}

// Replaces the set's contents with chart triangles, bounded by their box.
void ChartFillSet(HGrDynaset set, const TArray<Vec2>& vertices, const TArray<uint16_t>& indices) {
    TArray<ChartVertex> packed;
    TArray<uint16_t> turned;
    ChartPack(vertices, indices, &packed, &turned);
    // Runs for an empty ribbon as well, with a count of 0, so the set does not go on holding the
    // ribbon of an earlier scroll.
    auto* out = static_cast<ChartVertex*>(GrDynasetLockVertices(set, packed.Count()));
    GrVec3 low = {0, 0, 0};
    GrVec3 high = {0, 0, 0};
    for (uint32_t i = 0; i < packed.Count(); ++i) {
        out[i] = packed[i];
        const ChartVertex& p = packed[i];
        // The first vertex replaces the zeros instead of being compared with them; otherwise the
        // box of a ribbon scrolled far right would stretch back to the origin. With no vertices
        // the box stays at zero.
        low = i ? GrVec3{std::min(low.x, p.x), std::min(low.y, p.y), 0} : GrVec3{p.x, p.y, 0};
        high = i ? GrVec3{std::max(high.x, p.x), std::max(high.y, p.y), 0} : GrVec3{p.x, p.y, 0};
    }
    GrDynasetUnlockVertices(set, low, high);
    GrDynasetSetIndices(set, turned.Count(), turned.Count() ? turned.Ptr() : nullptr);
}

// Rectangles as two triangles each, at most as many as 16-bit indices reach.
void ChartAddRect(TArray<Vec2>* vertices, TArray<uint16_t>* indices, const MathRect& r) {
    // Quad 16384 takes vertices 65532 to 65535, the last a uint16_t can number. A rectangle past
    // that is dropped, since its indices would wrap round to the first quads.
    if (vertices->Count() / 4 >= CHART_QUADS_MAX)
        return;
    // Taken before the corners are added, so it is the index of this rectangle's first corner.
    // With corners in the order bottom left, bottom right, top left, top right, both triangles run
    // counter-clockwise, as ChartPack expects.
    const uint16_t base = uint16_t(vertices->Count());
    const Vec2 corners[4] = {{r.x1, r.y1}, {r.x2, r.y1}, {r.x1, r.y2}, {r.x2, r.y2}};
    vertices->AddRange(corners, 4);
    const uint16_t triangles[6] = {
        base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 1), uint16_t(base + 3)};
    indices->AddRange(triangles, 6);
}

// The grid, `width` units wide from its own origin, for a plot `height` high.
HGrModel ChartGrid(float width, float height) {
    TArray<Vec2> dashVertices;
    TArray<uint16_t> dashIndices;
    for (float level : CHART_DASH_LEVELS) {
        // For a plot 256 high the levels are 73, 134 and 195: a share of the 244 units above the
        // label band, plus the band's 12. This is the scale of ScoreHistoryValueHeight, so the
        // dashes mark quarters of the value range.
        const float y = (height - SCORE_HISTORY_LABEL_BAND) * level + SCORE_HISTORY_LABEL_BAND;
        // The period of 8 divides the repeat of 32, so the dashes fall on the same places when the
        // grid is moved by whole repeats.
        for (float x = 0; x < width; x += CHART_DASH_PERIOD)
            ChartAddRect(&dashVertices, &dashIndices,
                         MathRect{x, y - CHART_DASH_HEIGHT / 2, x + CHART_DASH_LENGTH, y + CHART_DASH_HEIGHT / 2});
    }
    TArray<Vec2> tickVertices;
    TArray<uint16_t> tickIndices;
    for (float x = 0; x < width; x += float(CHART_GRID_REPEAT))
        ChartAddRect(&tickVertices, &tickIndices, MathRect{x, CHART_TICK_LOW, x + CHART_LINE_WIDTH, CHART_TICK_HIGH});
    ChartAddRect(&tickVertices, &tickIndices,
                 MathRect{0, CHART_TICK_MIDDLE_ROW, width, CHART_TICK_MIDDLE_ROW + CHART_LINE_WIDTH});
    HGrGeometry sets[2] = {ChartGeoset(dashVertices, dashIndices), ChartGeoset(tickVertices, tickIndices)};
    HGrMaterial materials[2] = {GrMaterialCreateSolidDefault(CHART_GRID_GREY),
                                GrMaterialCreateSolidDefault(CHART_GRID_WHITE)};
    // All or nothing: if one geoset or material is missing, the plot goes without a grid.
    HGrModel grid = sets[0] && sets[1] && materials[0] && materials[1]
                        ? GrModelCreate(2, sets, materials, nullptr, nullptr)
                        : nullptr;
    // Closed whether or not the model was made, which leaves the returned model as the only handle
    // the caller has to close.
    for (uint32_t i = 0; i < 2; ++i) {
        HandleCloseSafe(sets[i]);
        HandleCloseSafe(materials[i]);
    }
    return grid;
}

// Finds or makes the label at `x`, which must be a multiple of CHART_GRID_REPEAT. Only then does
// each x have its own seconds: 32 gives 30 and 64 gives 60, but 33 would also give 30 and get the
// label placed at 32. The cache owns the result.
ScoreHistoryLabel* ChartLabel(ScoreHistoryRecord* record, uint32_t x) {
    const uint32_t seconds = ScoreHistoryLabelSeconds(x);
    if (ScoreHistoryLabel* cached = record->labelCache.Find(seconds))
        return cached;
    auto* label = MemNewObject<ScoreHistoryLabel>(__FILE__, __LINE__);
    label->seconds.m_value = seconds;
    label->x = x;
    ScoreHistoryFormatTime(seconds, label->text, sizeof(label->text) / sizeof(label->text[0]));
    const float position[3] = {float(x) + CHART_LABEL_INSET, 0, 0};
    // Position and clip are absolute chart units, so the label layer is drawn without an offset.
    // The clip is two repeats wide, 64 units, and as high as the label band.
    const float clip[4] = {float(x), 0, float(x + 2 * CHART_GRID_REPEAT), SCORE_HISTORY_LABEL_BAND};
    label->model = record->font ? GrFontBuildModel(record->font, label->text, -1, CHART_LABEL_HEIGHT, position, clip,
                                                   &CHART_LABEL_COLOR, 0)
                                : nullptr;
    // A label whose model is null is cached too, so it is not tried again until
    // ScoreHistoryReleaseModels empties the cache.
    record->labelCache.Add(label, THashKeyVal<uint32_t>::Hash(seconds));
    return label;
}

// Places the models in the chart at `x` on the layer `z`, seen through the current view.
void ChartPlace(uint32_t count, const HGrModel* models, float x, float z) {
    // Starting from identity keeps one layer's offset from adding to the next one's.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{x, 0, z});
    for (uint32_t i = 0; i < count; ++i)
        GrModelSetTransform(models[i], 0);
    GrModelsSetFrustum(count, models);
}

// Draws each layer on its own, so that the device keeps the layers' order.
void ChartDrawLayer(TArray<HGrModel>* layer, float x, float z) {
    if (!layer->Count())
        return;
    ChartPlace(layer->Count(), layer->Ptr(), x, z);
    GrDeviceDraw(nullptr, layer->Count(), layer->Ptr(), 0);
    // Empties the list for the caller's next layer; without this the same models would be drawn
    // again there.
    layer->SetCount(0);
}

}  // namespace

// The table links labels through their own hashLink member, so a label has to leave the table
// before it is deleted.
ScoreHistoryRecord::ScoreHistoryRecord() : labelCache(PriqLinkOffset(&ScoreHistoryLabel::hashLink)) {}

void ScoreHistoryCreateFont(ScoreHistoryRecord* record) {
    // Overwrites the handle without closing an earlier one, so call it only while the record has
    // no font.
    record->font = GrFontCreateDefault();
}

void ScoreHistoryReleaseModels(ScoreHistoryRecord* record) {
    ScoreHistoryReleaseSeries(record);
    // These are borrowed pointers into the cache, dropped before the loop below deletes the
    // labels.
    record->labels.Clear();
    while (ScoreHistoryLabel* label = record->labelCache.Head()) {
        record->labelCache.Remove(label);
        HandleCloseSafe(label->model);
        MemDeleteObject(label);
    }
    HandleCloseSafe(record->background);
    HandleCloseSafe(record->grid);
    HandleCloseSafe(record->font);
    // Null handles let ScoreHistoryBuildFrameModels and ChartLabel run on the record again without
    // touching a closed handle.
    record->background = nullptr;
    record->grid = nullptr;
    record->font = nullptr;
}

void ScoreHistoryBuildFrameModels(ScoreHistoryRecord* record) {
    HandleCloseSafe(record->background);
    HandleCloseSafe(record->grid);
    const Vec2 plot = record->plot;
    HGrMaterial dark = GrMaterialCreateSolidDefault(CHART_BACKGROUND_COLOR);
    record->background = dark ? GrBuildQuadModel(MathRect{0, 0, plot.x, plot.y}, 0, GR_BUILD_MAP_UNIT, dark) : nullptr;
    HandleCloseSafe(dark);
    // One repeat wider than the plot, because the grid is placed at the scroll rounded down to 32.
    // With a plot of 512 and scroll 50 it runs from 32 to 576, past the view's right edge at 562.
    record->grid = ChartGrid(std::floor(plot.x) + float(CHART_GRID_REPEAT), plot.y);
}

void ScoreHistoryBuildLabels(ScoreHistoryRecord* record) {
    // Only the list of labels in view is reset; the labels themselves stay in the cache for later
    // scrolls.
    record->labels.SetCount(0);
    const uint32_t first = record->scroll / CHART_GRID_REPEAT * CHART_GRID_REPEAT;
    // With scroll 50 and a plot 512 wide, first is 32 and end 576, giving 17 labels from 32 to
    // 544. The sum is 64-bit so that it cannot wrap, and a negative width is raised to 0 because
    // converting it to unsigned is undefined.
    const uint64_t end = uint64_t(first) + uint64_t(std::max(0.0f, std::floor(record->plot.x))) + CHART_GRID_REPEAT;
    for (uint64_t x = first; x < end; x += CHART_GRID_REPEAT)
        record->labels.Add(ChartLabel(record, uint32_t(x)));
}

void ScoreHistoryAddSeries(ScoreHistoryRecord* record, uint32_t team, uint32_t color) {
    auto* series = MemNewObject<ScoreHistorySeries>(__FILE__, __LINE__);
    series->team = team;
    series->color = color;
    series->set = GrDynasetCreate(CHART_FVF, 0);
    HGrMaterial material = GrMaterialCreateSolidDefault(color);
    HGrModel model = series->set && material ? GrModelCreate(1, &series->set, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(material);
    if (model)
        GrModelSetGroup(model, CHART_SERIES_GROUP);
    // The three lists share one index per series, so all are appended to even when the model is
    // null. A new series starts enabled.
    record->series.Add(series);
    record->m_teamEnable.Add(1);
    record->m_seriesModel.Add(model);
}

void ScoreHistoryReleaseSeries(ScoreHistoryRecord* record) {
    for (HGrModel model : record->m_seriesModel)
        HandleCloseSafe(model);
    for (ScoreHistorySeries* series : record->series) {
        HandleCloseSafe(series->set);
        MemDeleteObject(series);
    }
    record->series.Clear();
    record->m_teamEnable.Clear();
    record->m_seriesModel.Clear();
}

void ScoreHistoryBuildSeries(ScoreHistoryRecord* record, uint32_t index, const TArray<uint32_t>& values) {
    // `index` must be below the series count. The ribbon covers only the values in view, so it
    // needs building again whenever the values, the scroll or the plot's size change.
    ScoreHistorySeries* series = record->series[index];
    ScoreHistoryBuildRibbon(values.Ptr(), values.Count(), record->scroll, record->plot, &series->vertices,
                            &series->indices);
    if (series->set)
        ChartFillSet(series->set, series->vertices, series->indices);
}

void ScoreHistoryDraw(const ScoreHistoryRecord* record) {
    // The series loop below uses one index for the models, the enable flags and the series alike.
    ASSERT_MSG(record->series.Count() == record->m_seriesModel.Count(), "m_series.Count() == m_seriesModel.Count()");
    const float scroll = float(record->scroll);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // The view moves over the chart: at scroll 50 with a 512 plot it shows x 50 to 562. The
    // background is shifted to 50, the grid to 32, and labels and ribbons stay at 0 because their
    // x already counts from the chart's start.
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, GrRect{scroll, 0, scroll + record->plot.x, record->plot.y}, CHART_DEPTH);
    TArray<HGrModel> layer;
    if (record->background)
        layer.Add(record->background);
    ChartDrawLayer(&layer, scroll, CHART_Z_BACKGROUND);
    if (record->grid)
        layer.Add(record->grid);
    ChartDrawLayer(&layer, float(record->scroll / CHART_GRID_REPEAT * CHART_GRID_REPEAT), CHART_Z_GRID);
    for (const ScoreHistoryLabel* label : record->labels) {
        if (label->model)
            layer.Add(label->model);
    }
    ChartDrawLayer(&layer, 0, CHART_Z_LABELS);
    for (uint32_t i = 0; i < record->m_seriesModel.Count(); ++i) {
        // A series scrolled out of view has an empty ribbon and is left out of the layer.
        if (record->m_teamEnable[i] && record->m_seriesModel[i] && record->series[i]->vertices.Count())
            layer.Add(record->m_seriesModel[i]);
    }
    ChartDrawLayer(&layer, 0, CHART_Z_SERIES);
    // Popped in the reverse order of the pushes, giving the caller back its own transforms.
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}
