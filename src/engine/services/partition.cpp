// The spatial partition of partition.h.
#include "engine/services/partition.h"

#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"

using IPartition::Tag;

namespace {

const char TAG_POOL_NAME[] = "IPartition::Tag";

// Inverted rectangles count as empty too. That matters for the overlaps and strips computed in
// PartitionInsertRect, which come out inverted or without width when there is nothing in them.
bool IsEmpty(const PartitionRectB& r) {
    return r.x1 <= r.x0 || r.y1 <= r.y0;
}

bool Equal(const PartitionRectB& a, const PartitionRectB& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Leaves `record->tags` alone; a caller that still has tags linked must free them itself.
void ResetRecord(PartitionRecord* record) {
    record->rect = {0, 0, 0, 0};
    record->stamps[0] = -1;
    record->stamps[1] = -1;
}

// Disjoint inputs give an inverted rectangle rather than a special value, so callers test the
// result before turning it into cells.
PartitionRectF Intersect(const PartitionRectF& a, const PartitionRectF& b) {
    return {a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
            a.y1 < b.y1 ? a.y1 : b.y1};
}

// The cells of `r`, which lies inside the world rectangle and is not empty.
PartitionRectU CellsOf(const CPartition* partition, const PartitionRectF& r) {
    const float inv = partition->m_invCellSize;
    const float x0 = partition->m_worldRect.x0;
    const float y1 = partition->m_worldRect.y1;
    // World y grows upwards while rows count down from the top, so r.y1 gives the first row and
    // r.y0 the end row. Starts round down and ends round up, which makes the result half-open.
    // With 192-unit cells over (0, 0)-(3072, 3072), {100, 2900, 200, 3000} gives columns 0.52 to
    // 1.04 and rows 0.38 to 0.90, so {0, 0, 2, 1}.
    return {MathFloorToUnsigned((r.x0 - x0) * inv), MathFloorToUnsigned((y1 - r.y1) * inv),
            MathCeilToUnsigned((r.x1 - x0) * inv), MathCeilToUnsigned((y1 - r.y0) * inv)};
}

// A tag sits in two lists at once and must leave both before its memory goes back to the pool. The
// destructor is called by hand because PartitionLinkRect builds tags with placement new.
void FreeTag(CPartition* partition, Tag* tag) {
    tag->objectLink.Unlink();
    tag->cellLink.Unlink();
    tag->~Tag();
    MemPoolFree(&partition->m_tagPool, tag);
}

}  // namespace

// The list is intrusive: the offset tells it which of a tag's two links to use. Records chain
// through objectLink and cells through cellLink, so one tag can be in both lists.
PartitionRecord::PartitionRecord() : tags(int32_t(offsetof(Tag, objectLink))) {
    ResetRecord(this);
}

PartitionCell::PartitionCell() : tags(int32_t(offsetof(Tag, cellLink))), rect{0, 0, 0, 0}, visFlags(0) {}

CPartition::CPartition() {
    PartitionInit(this);
}

CPartition::~CPartition() {
    // Has to come first: it walks the cells and writes to the records of objects still linked, so
    // those objects must still be alive here.
    PartitionClear(this);
    m_results.Clear();
    m_cells.Clear();
    MemPoolFreeAll(&m_tagPool);
}

void PartitionInit(CPartition* partition) {
    partition->m_created = 0;
    partition->m_dims[0] = 0;
    partition->m_dims[1] = 0;
    partition->m_invCellSize = 0.0f;
    partition->m_gridRect = {0, 0, 0, 0};
    partition->m_worldRect = {0, 0, 0, 0};
    partition->m_cells.Clear();
    partition->m_results.Clear();
    partition->m_results.SetChunk(64);
    MemPoolInit(&partition->m_tagPool);
    // The owner must set the real offset after this call and before the first insertion, since
    // every record lookup depends on it.
    partition->m_recordOffset = 0;
    partition->m_queryStamp = 0;
    partition->m_visMargin = 0;
    partition->m_visLevel = 0;
}

PartitionRecord* PartitionGetRecord(const CPartition* partition, void* object) {
    // `object` must be the same address the offset was measured from; the void pointer carries no
    // type to adjust it.
    return reinterpret_cast<PartitionRecord*>(static_cast<uint8_t*>(object) + partition->m_recordOffset);
}

void PartitionCreate(CPartition* partition, const PartitionRectF& worldRect, uint32_t chunkTilesXy) {
    ASSERT_MSG(MathIsPow2(chunkTilesXy), "MathIsPow2(chunkTilesXy)");
    ASSERT_MSG(chunkTilesXy >= MAP_VIS_TILES_PER_BIT_XY, "chunkTilesXy >= MAP_VIS_TILES_PER_BIT_XY");
    ASSERT_MSG(chunkTilesXy < (1u << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS)),
               "chunkTilesXy < (1 << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS))");
    const float side = float(chunkTilesXy) * MAP_TILE_SIZE;
    // Old tags are freed while the old cells still exist, before the cell array is resized below.
    if (partition->m_created)
        PartitionClear(partition);
    else
        partition->m_created = 1;
    partition->m_worldRect = worldRect;
    partition->m_invCellSize = 1.0f / side;
    // Rounding to nearest absorbs the error of multiplying by an inexact reciprocal: a width of
    // 576 with 192-unit cells gives 3 columns even if the product falls just short of 3.
    uint32_t columns = MathRoundToUnsigned((worldRect.x1 - worldRect.x0) * partition->m_invCellSize);
    uint32_t rows = MathRoundToUnsigned((worldRect.y1 - worldRect.y0) * partition->m_invCellSize);
    partition->m_dims[0] = columns;
    partition->m_dims[1] = rows;
    partition->m_gridRect = {0, 0, columns, rows};
    // Tags and records keep cell coordinates in 8 bits, and an exclusive end can equal the column
    // count. 255 still fits; 256 would wrap to 0.
    ASSERT_MSG(columns < 256, "m_dims.x < 256");
    ASSERT_MSG(rows < 256, "m_dims.y < 256");
    partition->m_cells.SetAlloc(columns * rows, columns * rows);
    float top = worldRect.y1;
    for (uint32_t row = 0; row < rows; ++row) {
        float left = worldRect.x0;
        for (uint32_t column = 0; column < columns; ++column) {
            PartitionCell& cell = partition->m_cells[row * columns + column];
            cell.rect = {left, top - side, left + side, top};
            left += side;
        }
        top -= side;
    }
}

void PartitionClear(CPartition* partition) {
    if (!partition->m_created)
        return;
    for (PartitionCell& cell : partition->m_cells) {
        // FreeTag takes the head out of the list, which is what moves this loop on. An object
        // covering several cells has its record reset once per tag, with the same result each
        // time.
        while (Tag* tag = cell.tags.Head()) {
            ResetRecord(PartitionGetRecord(partition, tag->object));
            FreeTag(partition, tag);
        }
    }
}

PartitionRectU PartitionGetCellRect(const CPartition* partition, const PartitionRectF& worldRect) {
    PartitionRectF r = Intersect(worldRect, partition->m_worldRect);
    // Written so that a NaN coordinate counts as empty too.
    if (!(r.x1 > r.x0) || !(r.y1 > r.y0))
        return {0, 0, 0, 0};
    return CellsOf(partition, r);
}

void PartitionQueryRect(CPartition* partition, const PartitionRectU& cellRect) {
    ASSERT_MSG(partition->m_created, "m_created");
    const PartitionRectU& grid = partition->m_gridRect;
    uint32_t x0 = cellRect.x0 > grid.x0 ? cellRect.x0 : grid.x0;
    uint32_t y0 = cellRect.y0 > grid.y0 ? cellRect.y0 : grid.y0;
    uint32_t x1 = cellRect.x1 < grid.x1 ? cellRect.x1 : grid.x1;
    uint32_t y1 = cellRect.y1 < grid.y1 ? cellRect.y1 : grid.y1;
    // Done before the early return, so a rectangle that misses the grid leaves no results from the
    // previous query.
    partition->m_results.SetCount(0);
    if (x1 <= x0 || y1 <= y0)
        return;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            PartitionCell* cell = &partition->m_cells[y * partition->m_dims[0] + x];
            if (!cell->tags.IsEmpty())
                partition->m_results.Add(cell);
        }
    }
}

// Does not check for tags already there and does not update `record->rect`. The caller passes
// cells inside the grid that the object is not yet linked into, and stores the new rectangle
// itself.
void PartitionLinkRect(CPartition* partition, void* object, PartitionRecord* record, const PartitionRectB& cells) {
    for (uint32_t y = cells.y0; y < cells.y1; ++y) {
        for (uint32_t x = cells.x0; x < cells.x1; ++x) {
            void* memory = MemPoolAlloc(&partition->m_tagPool, sizeof(Tag), TAG_POOL_NAME);
            Tag* tag = new (memory) Tag();
            tag->object = object;
            tag->column = uint8_t(x);
            tag->row = uint8_t(y);
            record->tags.Link(tag, LIST_LINK_BEFORE);
            partition->m_cells[y * partition->m_dims[0] + x].tags.Link(tag, LIST_LINK_BEFORE);
        }
    }
}

void PartitionUnlinkRect(CPartition* partition, PartitionRecord* record, const PartitionRectB& cells) {
    Tag* next = nullptr;
    for (Tag* tag = record->tags.Head(); tag; tag = next) {
        // Fetched before the tag may be freed, because its links are gone afterwards.
        next = record->tags.Next(tag);
        if (tag->column >= cells.x0 && tag->column < cells.x1 && tag->row >= cells.y0 && tag->row < cells.y1)
            FreeTag(partition, tag);
    }
    // The stamps survive as long as at least one tag remains.
    if (record->tags.IsEmpty())
        ResetRecord(record);
}

// Also fine for an object that is not linked: the loop finds no tag and the record is simply
// reset.
void PartitionRemove(CPartition* partition, void* object) {
    ASSERT_MSG(partition->m_created, "m_created");
    PartitionRecord* record = PartitionGetRecord(partition, object);
    ResetRecord(record);
    while (Tag* tag = record->tags.Head())
        FreeTag(partition, tag);
}

void PartitionInsertRect(CPartition* partition, void* object, const PartitionRectF& worldRect) {
    ASSERT_MSG(partition->m_created, "m_created");
    PartitionRectF r = Intersect(worldRect, partition->m_worldRect);
    if (!(r.x0 < r.x1) || !(r.y0 < r.y1)) {
        PartitionRemove(partition, object);
        return;
    }
    PartitionRectU cells = CellsOf(partition, r);
    // The narrowing loses nothing, because PartitionCreate keeps both dimensions below 256.
    PartitionRectB n = {uint8_t(cells.x0), uint8_t(cells.y0), uint8_t(cells.x1), uint8_t(cells.y1)};
    PartitionRecord* record = PartitionGetRecord(partition, object);
    PartitionRectB o = record->rect;
    // Movement within the same cells ends here, without touching lists or stamps.
    if (Equal(n, o))
        return;
    // The cells common to the old and new rectangles. Moving from {3, 3, 9, 9} to {4, 5, 10, 11}
    // gives {4, 5, 9, 9}: 20 tags stay, 16 are freed and 16 are linked.
    PartitionRectB i = {o.x0 > n.x0 ? o.x0 : n.x0, o.y0 > n.y0 ? o.y0 : n.y0, o.x1 < n.x1 ? o.x1 : n.x1,
                        o.y1 < n.y1 ? o.y1 : n.y1};
    // Starts afresh when nothing is shared or when the old cells lie wholly inside the new ones. A
    // first insertion comes this way too, as its old rectangle is empty. Removal resets the
    // stamps, whereas the branch below keeps them.
    if (IsEmpty(i) || Equal(i, o)) {
        if (!IsEmpty(o))
            PartitionRemove(partition, object);
        PartitionLinkRect(partition, object, record, n);
    } else {
        // Only the cells that leave or enter change; the tags of the kept cells stay where they are.
        const PartitionRectB leaving[] = {{o.x0, o.y0, i.x0, o.y1},
                                          {i.x1, o.y0, o.x1, o.y1},
                                          {i.x0, o.y0, i.x1, i.y0},
                                          {i.x0, i.y1, i.x1, o.y1}};
        // The side strips take the full height and the other two only the shared columns, so no
        // cell is in two strips. In the example above, {3, 3, 4, 9} and {4, 3, 9, 5} leave; the
        // other two are empty.
        for (const PartitionRectB& part : leaving) {
            if (!IsEmpty(part))
                PartitionUnlinkRect(partition, record, part);
        }
        const PartitionRectB entering[] = {{n.x0, n.y0, i.x0, n.y1},
                                           {i.x1, n.y0, n.x1, n.y1},
                                           {i.x0, n.y0, i.x1, i.y0},
                                           {i.x0, i.y1, i.x1, n.y1}};
        for (const PartitionRectB& part : entering) {
            if (!IsEmpty(part))
                PartitionLinkRect(partition, object, record, part);
        }
    }
    // Must follow the branches, since PartitionRemove zeroes the rectangle.
    record->rect = n;
}

void PartitionInsertCircle(CPartition* partition, void* object, float x, float y, float radius) {
    // Uses the bounding square, so a corner cell that the circle itself misses can be linked as
    // well.
    PartitionInsertRect(partition, object, {x - radius, y - radius, x + radius, y + radius});
}

PartitionRectU PartitionRectToVisWindow(const PartitionRectU& cells, const int32_t viewChunk[2], uint32_t level) {
    // log2 of the cells per chunk side: level 4 has one cell per chunk, level 2 has four. `level`
    // must not exceed 4, or the shifts turn negative.
    const int32_t s = int32_t(4 - level);
    const int32_t m = (1 << s) - 1;
    auto start = [&](uint32_t c, int32_t chunk) {
        // The position inside the chunk plus the chunk's place in the window, where the
        // viewpoint's chunk is number 12. At level 3, cell 11 with view chunk 5 gives 1 + 12 * 2 =
        // 25.
        int32_t v = (int32_t(c) & m) + (((int32_t(c) >> s) - chunk + 12) * (1 << s));
        return uint32_t(v < 0 ? 0 : v);
    };
    PartitionRectU out;
    out.x0 = start(cells.x0, viewChunk[0]);
    out.y0 = start(cells.y0, viewChunk[1]);
    // The size is carried over from `cells`, even when the start was raised to 0. The end is not
    // limited to the window, so the caller has to check it.
    out.x1 = out.x0 + (cells.x1 - cells.x0);
    out.y1 = out.y0 + (cells.y1 - cells.y0);
    return out;
}
