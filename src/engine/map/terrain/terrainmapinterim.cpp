// Interim map services of terrainmapinterim.h.
#include "engine/map/terrain/terrainmapinterim.h"

#include "base/rtl/assertion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Keeps a stack of progress ranges, frames records as a tag byte and a four-byte length, and walks
// a ray cell by cell through a grid. Progress begins with one bottom range; each begin pushes a
// share of the top range and its end pops it. A record is written with a provisional length, then
// its payload, then patched; the strip stage keeps the tag alone. The walker needs its grid set up
// first, then a successful ray start, and then steps that shift one set of cell edges along with
// the column and row.
void MsProgressInit(MsProgress* progress, MsProgressProc callback, uintptr_t user) {
    progress->callback = callback;
    progress->user = user;
    progress->fraction = 0;
    progress->position = 0;
    progress->reported = 0;
    progress->m_tasks.SetChunk(32);
    progress->m_tasks.Add({0.0f, 1.0f});
}

void MsProgressBegin(MsProgress* progress, float cost) {
    ASSERT(cost <= 1.0f);
    ASSERT(progress->m_tasks.Count());
    const MsProgressTask top = progress->m_tasks.Top();
    // The share is of the enclosing range but starts at the position, so siblings follow one
    // another. In {0, 1} a cost of 0.5 gives {0, 0.5}; after its end, another 0.5 gives {0.5, 1}.
    progress->m_tasks.Add({progress->position, progress->position + cost * (top.end - top.start)});
}

void MsProgressEnd(MsProgress* progress) {
    // The bottom range must stay, since the next begin reads the top of the stack.
    ASSERT(progress->m_tasks.Count() > 1);
    const float end = progress->m_tasks.Pop().end;
    progress->position = end;
    progress->fraction = end;
    if (progress->callback) {
        progress->reported = end;
        progress->callback(nullptr, progress->user, end);
    }
}

// Too few bytes for a header leave the cursor where it was; a wrong tag has already moved it past
// the header. A caller that wants to try another tag must therefore restore the cursor itself.
bool MsChunkReadTag(MapStage stage, const uint8_t** cursor, const uint8_t* end, uint32_t tag, uint32_t* length) {
    ASSERT(tag < 256);
    if (stage == MAP_STAGE_STRIP) {
        ASSERT_MSG(!length, "bytes == NULL");
        if (end - *cursor < 1)
            return false;
        return *(*cursor)++ == tag;
    }
    if (end - *cursor < 5)
        return false;
    const uint8_t* header = *cursor;
    *cursor += 5;
    if (header[0] != tag)
        return false;
    uint32_t bytes;
    // The length starts one byte into the header and may be unaligned, hence the copy.
    std::memcpy(&bytes, header + 1, 4);
    if (length)
        *length = bytes;
    // False when the payload would run past the end, although the cursor and `length` are already
    // set by then.
    return uint64_t(end - *cursor) >= bytes;
}

void MsChunkWriteTag(MapStage stage, uint32_t tag, uint32_t length, uint32_t* lengthPos, TArray<uint8_t>* array) {
    ASSERT(tag < 256);
    const uint8_t tagByte = uint8_t(tag);
    if (stage == MAP_STAGE_STRIP) {
        array->Add(tagByte);
        return;
    }
    // An index, not a pointer, so it still holds after the array grows.
    if (lengthPos)
        *lengthPos = array->Count() + 1;
    const uint8_t header[5] = {tagByte, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                               uint8_t(length >> 24)};
    array->AddRange(header, 5);
}

void MsChunkPatchLength(MapStage stage, uint32_t lengthPos, TArray<uint8_t>* array) {
    ASSERT_MSG(stage != MAP_STAGE_STRIP, "stage != MAP_STAGE_STRIP");
    // The 4 is the length field itself: a header at 0 has its length at 1, and with 3 payload
    // bytes the count is 8, so 8 - 1 - 4 = 3. Patch before appending a following record, or its
    // bytes count too.
    const uint32_t length = array->Count() - lengthPos - 4;
    std::memcpy(array->Ptr() + lengthPos, &length, 4);
}

namespace {

// Each direction spans the whole edge, so a line parameter from 0 to 1 lies on it.
void SetEdges(Vec2 origin[4], Vec2 direction[4], float x0, float y0, float x1, float y1) {
    const float w = x1 - x0, h = y1 - y0;
    origin[0] = {x0, y1};
    direction[0] = {w, 0};
    origin[1] = {x1, y0};
    direction[1] = {-w, 0};
    origin[2] = {x0, y0};
    direction[2] = {0, h};
    origin[3] = {x1, y1};
    direction[3] = {0, -h};
}

// The ray's distance to edge i when it crosses it within what remains.
bool CrossEdge(const CGridWalker* walker, const Vec2* origin, const Vec2* direction, uint32_t i, float limit,
               float* t) {
    float s;
    if (!MathIntersectLines2(walker->point, walker->direction, origin[i], direction[i], t, &s))
        return false;
    // Both ends count, so a ray through a corner crosses two edges, and `t` may be 0 for a point
    // already on an edge.
    return s >= 0 && s <= 1 && *t >= 0 && *t <= limit;
}

void Advance(CGridWalker* walker, float t) {
    walker->point = {walker->point.x + t * walker->direction.x, walker->point.y + t * walker->direction.y};
    walker->remaining -= t;
}

void MoveEdges(CGridWalker* walker, float dx, float dy) {
    for (Vec2& origin : walker->edgeOrigin)
        origin = {origin.x + dx, origin.y + dy};
}

}  // namespace

void GridWalkerInit(CGridWalker* walker, const float rect[4], uint32_t columns, uint32_t rows) {
    std::memcpy(walker->grid, rect, sizeof(walker->grid));
    walker->columns = columns;
    walker->rows = rows;
    walker->cellWidth = (rect[2] - rect[0]) / float(columns);
    walker->cellHeight = (rect[3] - rect[1]) / float(rows);
}

bool GridWalkerStartRay(CGridWalker* walker, const Vec2& start, const Vec2& end) {
    const Vec2 d{end.x - start.x, end.y - start.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A zero-length ray gets no direction, which avoids dividing by zero and makes the first step
    // end the walk.
    walker->direction = length > 0 ? Vec2{d.x / length, d.y / length} : Vec2{0, 0};
    walker->point = start;
    walker->remaining = length;
    const float* g = walker->grid;
    const Vec2& p = walker->point;
    if (!(p.x >= g[0] && p.x < g[2] && p.y >= g[1] && p.y < g[3])) {
        if (length == 0)
            return false;
        Vec2 origin[4], direction[4];
        SetEdges(origin, direction, g[0], g[1], g[2], g[3]);
        // Each hit lowers the limit for the next edges, so the nearest entry wins.
        float best = walker->remaining;
        bool found = false;
        for (uint32_t i : {0u, 1u, 3u, 2u}) {
            float t;
            if (CrossEdge(walker, origin, direction, i, best, &t)) {
                best = t;
                found = true;
            }
        }
        if (!found)
            return false;
        Advance(walker, best);
    }
    // Rounding in the advance can leave the point just outside, and a negative quotient must not
    // reach the unsigned conversion below.
    walker->point.x = std::min(std::max(walker->point.x, g[0]), g[2]);
    walker->point.y = std::min(std::max(walker->point.y, g[1]), g[3]);
    // A point on the far border would give one column too many: x = 400 in four columns of 100
    // gives 4, held to 3.
    walker->column = std::min(walker->columns - 1, uint32_t(std::floor((walker->point.x - g[0]) / walker->cellWidth)));
    walker->row = std::min(walker->rows - 1, uint32_t(std::floor((g[3] - walker->point.y) / walker->cellHeight)));
    const float x0 = g[0] + float(walker->column) * walker->cellWidth;
    const float y1 = g[3] - float(walker->row) * walker->cellHeight;
    SetEdges(walker->edgeOrigin, walker->edgeDirection, x0, y1 - walker->cellHeight, x0 + walker->cellWidth, y1);
    return true;
}

// Only edges the ray heads toward are tested, so it cannot recross the edge it just entered by.
// Rows go before columns: from (50, 50) to (150, 150) the corner at (100, 100) leads up first,
// then right with `t` = 0.
bool GridWalkerStep(CGridWalker* walker) {
    float t;
    const Vec2& d = walker->direction;
    if (d.y > 0 && CrossEdge(walker, walker->edgeOrigin, walker->edgeDirection, 0, walker->remaining, &t)) {
        Advance(walker, t);
        --walker->row;
        MoveEdges(walker, 0, walker->cellHeight);
    } else if (d.y < 0 && CrossEdge(walker, walker->edgeOrigin, walker->edgeDirection, 1, walker->remaining, &t)) {
        Advance(walker, t);
        ++walker->row;
        MoveEdges(walker, 0, -walker->cellHeight);
    } else if (d.x > 0 && CrossEdge(walker, walker->edgeOrigin, walker->edgeDirection, 3, walker->remaining, &t)) {
        Advance(walker, t);
        ++walker->column;
        MoveEdges(walker, walker->cellWidth, 0);
    } else if (d.x < 0 && CrossEdge(walker, walker->edgeOrigin, walker->edgeDirection, 2, walker->remaining, &t)) {
        Advance(walker, t);
        --walker->column;
        MoveEdges(walker, -walker->cellWidth, 0);
    } else {
        return false;
    }
    // Going up from row 0 or left from column 0 wraps to a huge unsigned value, which this test
    // also catches. After false the cell may lie outside the grid.
    return walker->column < walker->columns && walker->row < walker->rows;
}

// Worked out from column and row, not the shifted edges, so rounding does not add up over steps.
// Column 1, row 2 of a 400 by 400 grid in 4 by 4 cells gives 100, 100, 200, 200.
void GridWalkerGetCell(const CGridWalker* walker, float out[4]) {
    out[0] = walker->grid[0] + float(walker->column) * walker->cellWidth;
    out[3] = walker->grid[3] - float(walker->row) * walker->cellHeight;
    out[2] = out[0] + walker->cellWidth;
    out[1] = out[3] - walker->cellHeight;
}
