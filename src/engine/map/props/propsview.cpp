// Implements the per-frame part of props.h: which props the camera can see, and their animation.
#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/map/mapvis.h"
#include "engine/map/props/propsint.h"
#include "engine/services/postproc/postprocrender.h"

namespace {


// Rows are padded to whole words and the lowest bit comes first: with 2 words per row, x 37 and y
// 3 select bit 5 of word 3 * 2 + 1 = 7.
bool BitSet(const uint32_t* words, uint32_t wordsPerRow, uint32_t x, uint32_t y) {
    return (words[y * wordsPerRow + x / 32] >> (x % 32)) & 1;
}

// Adds the cell's props to the lists its visibility flags call for. A prop can be met again
// through another cell, so the stamp marks it as listed for this query. Each list has its own
// stamp: a prop seen directly in one cell and by reflection in another still enters both lists,
// once each.
void ListCellProps(Props* props, const PartitionCell& cell, int32_t stamp) {
    for (IPartition::Tag* tag = cell.tags.Head(); tag; tag = cell.tags.Next(tag)) {
        auto* prop = static_cast<IProps::Prop*>(tag->object);
        if ((cell.visFlags & 1) && prop->record.stamps[0] != stamp) {
            prop->record.stamps[0] = stamp;
            props->visibleProps0.Add(prop);
        }
        if ((cell.visFlags & 2) && prop->record.stamps[1] != stamp) {
            prop->record.stamps[1] = stamp;
            props->visibleProps1.Add(prop);
        }
    }
}

}  // namespace

void PartitionQueryPoint(CPartition* partition, uint32_t margin, uint32_t level, const Vec3& point,
                         const uint32_t* bits0, const uint32_t* bits1) {
    ASSERT_MSG(partition->m_created, "this->IsCreated()");
    // Emptied before the early return below, so a query that covers no cells leaves no results of
    // the previous one.
    partition->m_results.SetCount(0);
    const PartitionRectF& world = partition->m_worldRect;
    // fmax and fmin take the map's edge for a camera that is not a number.
    float px = std::fmin(std::fmax(point.x, world.x0), world.x1 - 1.0f);
    // The upper limit stays one unit inside the edge, so the column found from `px` cannot be the
    // one past the last. Rows count downwards from `y1`: a larger y gives a smaller row.
    float py = std::fmin(std::fmax(point.y, world.y0), world.y1 - 1.0f);
    auto column = uint32_t(std::floor((px - world.x0) / MAP_TILE_SIZE));
    auto row = uint32_t(std::floor((world.y1 - py) / MAP_TILE_SIZE));
    // A chunk is 32 tiles wide, hence the shift by 5: column 70 lies in chunk 2.
    const int32_t viewChunk[2] = {int32_t(column >> 5), int32_t(row >> 5)};
    // A cell at `level` spans 2^(level + 1) tiles, so at level 2 column 70 falls in cell 70 >> 3 =
    // 8.
    uint32_t cellX = column >> (level + 1);
    uint32_t cellY = row >> (level + 1);

    const PartitionRectU& grid = partition->m_gridRect;
    PartitionRectU cells;
    // The comparison comes first because the subtraction is unsigned: cell 2 with margin 5 would
    // wrap to a huge index instead of stopping at 0.
    cells.x0 = margin < cellX ? cellX - margin : 0;
    cells.y0 = margin < cellY ? cellY - margin : 0;
    // The upper bounds are exclusive, so a margin of 0 leaves the rectangle empty and the query
    // returns without results.
    cells.x1 = std::min(std::min(cellX + margin, partition->m_dims[0]), grid.x1);
    cells.y1 = std::min(std::min(cellY + margin, partition->m_dims[1]), grid.y1);
    cells.x0 = std::max(cells.x0, grid.x0);
    cells.y0 = std::max(cells.y0, grid.y0);
    if (cells.x0 >= cells.x1 || cells.y0 >= cells.y1)
        return;

    PartitionRectU window = PartitionRectToVisWindow(cells, viewChunk, level);
    // The window halves with each level, and its rows are rounded up to whole words: 40 cells take
    // 2 words. This must match the layout of the bit words passed in for the same level.
    uint32_t windowSize = MAP_CX >> level;
    uint32_t wordsPerRow = (windowSize + 31) / 32;
    for (uint32_t y = cells.y0; y < cells.y1; ++y) {
        uint32_t wy = window.y0 + (y - cells.y0);
        for (uint32_t x = cells.x0; x < cells.x1; ++x) {
            uint32_t wx = window.x0 + (x - cells.x0);
            // Cells beyond the window are not seen (the bits past a row's end belong to the next row).
            if (wx >= windowSize || wy >= windowSize)
                continue;
            bool seen0 = BitSet(bits0, wordsPerRow, wx, wy);
            bool seen1 = BitSet(bits1, wordsPerRow, wx, wy);
            PartitionCell& cell = partition->m_cells[y * partition->m_dims[0] + x];
            if (!(seen0 || seen1) || !cell.tags.Head())
                continue;
            partition->m_results.Add(&cell);
            // Only cells added to the results have their flags written. Others keep what an
            // earlier query left, so the flags mean something only when the cell is reached
            // through `m_results`.
            cell.visFlags = (seen0 ? 1u : 0u) | (seen1 ? 2u : 0u);
        }
    }
}

void PropsUpdateView(Props* props, const Vec3& eye, const Vec3& target, float viewRange) {
    ASSERT_MSG(props, "props");
    props->eye = eye;
    props->eyeToTarget = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const Vec3& v = props->eyeToTarget;
    props->eyeDist = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    props->eyeDir = {v.x / props->eyeDist, v.y / props->eyeDist, v.z / props->eyeDist};
    float range = std::fmin(props->maxRange, viewRange);
    // Rounding up keeps a partly covered cell in the query: a range of 2.1 cells gives a margin of
    // 3. The test for a positive range also keeps negative values out of the unsigned conversion.
    props->visMargin = range > 0.0f ? uint32_t(std::ceil(range * props->partition.m_invCellSize)) : 0;
    props->visibleProps0.SetCount(0);
    props->visibleProps1.SetCount(0);

    // Both bit sets are fetched at the level handed to the query, which derives its cell and
    // window sizes from it.
    const uint32_t* bits0 = MapGetVisLevel(MAP_VIS_NORMAL, props->visLevel, nullptr);
    const uint32_t* bits1 = MapGetVisLevel(MAP_VIS_REFLECT, props->visLevel, nullptr);
    PartitionQueryPoint(&props->partition, props->visMargin, props->visLevel, eye, bits0, bits1);
    // The stamp has to change before any cell is listed; otherwise props marked in the previous
    // view would be taken as already listed and left out.
    int32_t stamp = int32_t(++props->partition.m_queryStamp);
    for (const PartitionCell* cell : props->partition.m_results)
        ListCellProps(props, *cell, stamp);
    if (props->alwaysVisible.Count()) {
        props->visibleProps0.AddRange(props->alwaysVisible.Ptr(), props->alwaysVisible.Count());
        props->visibleProps1.AddRange(props->alwaysVisible.Ptr(), props->alwaysVisible.Count());
    }
}

void PropsAnimate(Props* props, uint32_t selector, float elapsed, uint32_t tick, TArray<HGrModel>* models,
                  TArray<HGrModel>* second) {
    ASSERT_MSG(props, "props");
    HGrTexture target = PostProcGetRenderTarget(PROPS_RENDER_TARGET);
    if (target != props->renderTarget) {
        props->renderTarget = target;
        for (const IProps::Prop* prop : props->propArray) {
            // Array slots may be null, and a prop has no model until it is first animated, so both
            // are tested before the texture is replaced.
            if (prop && prop->model && (prop->flags & PROP_FLAG_RENDER_TARGET))
                ModelSetTexture(prop->model, PROP_SLOT_RENDER_TARGET, target);
        }
    }
    // Every selector but 0 takes the second path, where `second` is not used.
    if (selector == 0)
        PropsAnimateVisible(props, elapsed, tick, models, second);
    else
        PropsAnimateSecond(props, elapsed, tick, models);
}
