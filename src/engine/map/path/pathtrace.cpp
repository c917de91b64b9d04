// Implements PathTraceEdges of pathbuild.h: the terrain's tiles, two triangles each, classified by
// slope, flooded from the start points, and the flooded region's outline traced along tile edges
// and diagonals, simplified and turned into shuffled segments of the ground path map.
#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>
#include <vector>

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/random.h"
#include "engine/map/path/pathbuild.h"
#include "engine/services/gridwalker.h"

namespace {

// Turns a height field into wall segments around the ground reachable from the start points. Tiles
// are split into two triangles and classified by slope, then portal lines and start tiles are
// forced open and the outer ring is blocked. Each start floods its surroundings; the sides between
// flooded and unflooded triangles are collected as directed edges, chained into closed loops and
// simplified. All stages share the triangle array and its flags, so their order matters:
// classifying overwrites the marks, and the border must overwrite them in turn. The loops finally
// become segments, appended to the caller's array in a repeatable shuffled order.
const float TILE = 96.0f;
const uint32_t BLOCKED = 0x01;
// A steep triangle is not closed, but the flood enters it only from a triangle of similar slope.
const uint32_t STEEP = 0x02;
const uint32_t FLOODED = 0x04;
// OPENED marks tiles forced walkable, and NEAR_OPENED the two tiles around them in each direction,
// where simplifying must check that a chord does not cross an opened tile.
const uint32_t OPENED = 0x10;
const uint32_t NEAR_OPENED = 0x20;
const float DEEP = 40.0f;
// The square of 136 units, the farthest a skipped outline point may lie from the chord replacing
// it.
const float CHORD_DISTANCE_SQ = 18496.0f;
const float CHORD_DISTANCE_SUM = 300.0f;
const uint32_t CHORD_REJECTIONS = 7;
const float HALF_PI = 1.5707964f;

// Angles in radians from the horizontal. LOW_LEVEL is 30, 35 and 15 degrees; HIGH_LEVEL is 40, 45
// and 10.
struct Thresholds {
    float steep;
    float blocked;
    float hysteresis;
};

const Thresholds LOW_LEVEL = {0.5235988f, 0.6108653f, 0.2617994f};
const Thresholds HIGH_LEVEL = {0.69813174f, 0.7853982f, 0.17453294f};

struct Triangle {
    float slope;
    uint32_t flags;
};

// A point of an outline with the flags of the flooded triangle it was traced from. The flag 0x40
// instead marks a separator between two loops, whose position means nothing.
struct LoopPoint {
    float x;
    float y;
    uint32_t flags;
};

// A directed tile side or diagonal in grid corners, with y growing downward. The flooded triangle
// that owns it lies on its right.
struct Edge {
    int32_t x0, y0, x1, y1;
    uint32_t kind;
    uint32_t triangle;
};

struct TraceCandidate {
    uint32_t kind;
    int32_t dx;
    int32_t dy;
};

// From the sharpest right turn to the sharpest left turn, per edge kind.
const TraceCandidate NEXT_EDGES[6][5] = {
    {{5, -1, 1}, {3, 0, 1}, {0, 1, 0}, {4, 1, -1}, {2, 0, -1}},
    {{4, 1, -1}, {2, 0, -1}, {1, -1, 0}, {5, -1, 1}, {3, 0, 1}},
    {{0, 1, 0}, {4, 1, -1}, {2, 0, -1}, {1, -1, 0}, {5, -1, 1}},
    {{1, -1, 0}, {5, -1, 1}, {3, 0, 1}, {0, 1, 0}, {4, 1, -1}},
    {{3, 0, 1}, {0, 1, 0}, {4, 1, -1}, {2, 0, -1}, {1, -1, 0}},
    {{2, 0, -1}, {1, -1, 0}, {5, -1, 1}, {3, 0, 1}, {0, 1, 0}},
};

// The start of an edge of each kind relative to its tile's top-left corner.
const int32_t EDGE_START[6][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0, 1}, {1, 0}};
// Kinds 0 and 1 run along the top to the right and the bottom to the left, 2 up the left side, 3
// down the right side, 4 up the diagonal and 5 down it. Kinds 0, 5 and 2 circle the upper-left
// triangle clockwise; 3, 1 and 4 do so for the lower-right one.
const int32_t EDGE_END[6][2] = {{1, 0}, {0, 1}, {0, 0}, {1, 1}, {1, 0}, {0, 1}};

class Tracer {
public:
    // The grid is one tile larger than the map on each side, so map tile (0, 0) is column 1, row
    // 1. The origin is the map's top-left corner.
    Tracer(uint32_t level, const uint32_t dims[2], const Vec2& origin)
        : m_limits(level < 2 ? LOW_LEVEL : HIGH_LEVEL), m_w(dims[0]), m_h(dims[1]), m_cols(dims[0] + 2),
          m_rows(dims[1] + 2), m_left(origin.x - TILE), m_top(origin.y + TILE),
          m_triangles(size_t(m_cols) * m_rows * 2, Triangle{0, 0}) {
        GridWalkerInit(&m_walker, {m_left, m_top - TILE * float(m_rows), m_left + TILE * float(m_cols), m_top}, m_cols,
                       m_rows);
    }

    void Classify(const float* heights, bool openBit);
    void MarkPortalLine(const Vec2& a, const Vec2& b);
    void MarkStart(const Vec2& p) { MarkTile(Column(p.x), Row(p.y)); }
    void MarkBorder();
    bool TraceFrom(const Vec2& start, std::vector<LoopPoint>* points);

private:
    uint32_t Column(float x) const {
        // Clamped before the cast, since converting a negative or oversized float to unsigned is
        // undefined; NaN goes to column 0. With the origin at 0, x = 100 gives floor(196 / 96) =
        // 2.
        float c = std::floor((x - m_left) / TILE);
        return uint32_t(std::clamp(std::isnan(c) ? 0.0f : c, 0.0f, float(m_cols - 1)));
    }
    uint32_t Row(float y) const {
        float r = std::floor((m_top - y) / TILE);
        return uint32_t(std::clamp(std::isnan(r) ? 0.0f : r, 0.0f, float(m_rows - 1)));
    }
    uint32_t Index(uint32_t column, uint32_t row, uint32_t lowerRight) const {
        // Two triangles per tile, row by row: with 10 columns, the lower-right half of column 3,
        // row 2 is 40 + 6 + 1 = 47.
        return row * 2 * m_cols + 2 * column + lowerRight;
    }
    void MarkTile(uint32_t column, uint32_t row);
    uint32_t TriangleAt(const Vec2& p) const;
    void Flood(uint32_t start);
    void CollectEdges();
    // Does no range check; CollectEdges visits only tiles inside the border, whose neighbours all
    // exist.
    bool IsFlooded(int32_t column, int32_t row, uint32_t lowerRight) const {
        return (m_triangles[Index(uint32_t(column), uint32_t(row), lowerRight)].flags & FLOODED) != 0;
    }
    uint32_t OuterTriangle(const Edge& edge) const;
    void AddEdge(uint32_t column, uint32_t row, uint32_t kind, uint32_t triangle);
    bool Chain(std::vector<LoopPoint>* points);
    void Simplify(std::vector<LoopPoint>* loop);
    bool WalkCrossesOpened(const LoopPoint& a, const LoopPoint& b);

    static uint32_t Key(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Both directions of an edge give the same key, and distant edges may collide, so a lookup
        // must also compare the start and kind. The edge (1, 2) to (2, 2) gives 3 ^ (4 << 8) =
        // 1027.
        return uint32_t(x0 + x1) ^ (uint32_t(y0 + y1) << 8);
    }

    Thresholds m_limits;
    uint32_t m_w, m_h, m_cols, m_rows;
    float m_left, m_top;
    std::vector<Triangle> m_triangles;
    CGridWalker m_walker;
    // The edges in insertion order, found again by the hash of their doubled midpoint.
    std::list<Edge> m_edges;
    // Holding list iterators works because erasing one list element leaves the others valid. Each
    // edge must be removed from both containers.
    std::unordered_multimap<uint32_t, std::list<Edge>::iterator> m_edgeTable;
};

void Tracer::Classify(const float* heights, bool openBit) {
    for (uint32_t j = 1; j + 1 <= m_h; ++j) {
        // The heights are m_w samples per row, and a tile needs samples on both sides, so the last
        // column and row are left for the copying below.
        for (uint32_t i = 1; i + 1 <= m_w; ++i) {
            float a = heights[(j - 1) * m_w + i - 1], b = heights[(j - 1) * m_w + i];
            float c = heights[j * m_w + i - 1], d = heights[j * m_w + i];
            // Corners at A (0, 0), B (96, 0), C (0, -96), D (96, -96).
            const float corners[2][3][3] = {{{0, 0, a}, {TILE, 0, b}, {0, -TILE, c}},
                                            {{TILE, 0, b}, {TILE, -TILE, d}, {0, -TILE, c}}};
            for (uint32_t half = 0; half < 2; ++half) {
                const float(*p)[3] = corners[half];
                float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
                float v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
                float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
                // The angle between the triangle's normal and the vertical; fabs makes the winding
                // irrelevant. Heights a = 0, b = 96, c = 0 give the normal (9216, 0, -9216), thus
                // 45 degrees, which LOW_LEVEL blocks.
                float slope = std::atan2(std::sqrt(n[0] * n[0] + n[1] * n[1]), std::fabs(n[2]));
                uint32_t flags = 0;
                // With openBit set, a triangle whose first corner is at height 0 or more stays
                // open however steep it is. That corner is A for the upper half and B for the
                // lower.
                if (openBit && p[0][2] >= 0) {
                    // The negated comparison also blocks a triangle whose slope is NaN.
                    flags = 0;
                } else if ((p[0][2] > DEEP && p[1][2] > DEEP && p[2][2] > DEEP) || !(slope <= m_limits.blocked)) {
                    flags = BLOCKED;
                } else if (slope > m_limits.steep) {
                    flags = STEEP;
                }
                m_triangles[Index(i, j, half)] = {slope, flags};
            }
        }
    }
    for (uint32_t j = 0; j < m_rows; ++j) {
        if (m_w >= 1 && j <= m_h) {
            m_triangles[Index(m_w, j, 0)] = m_triangles[Index(m_w - 1, j, 0)];
            m_triangles[Index(m_w, j, 1)] = m_triangles[Index(m_w - 1, j, 1)];
        }
    }
    // Runs after the column copy, so that the bottom-right tile receives the value already copied
    // into the last column.
    if (m_h >= 1) {
        for (uint32_t i = 0; i < m_cols; ++i) {
            m_triangles[Index(i, m_h, 0)] = m_triangles[Index(i, m_h - 1, 0)];
            m_triangles[Index(i, m_h, 1)] = m_triangles[Index(i, m_h - 1, 1)];
        }
    }
}

// Neighbours within two tiles only gain a flag and may stay blocked. The row and column starts are
// guarded because subtracting 2 from a smaller unsigned value would wrap.
void Tracer::MarkTile(uint32_t column, uint32_t row) {
    for (uint32_t r = row >= 2 ? row - 2 : 0; r <= row + 2 && r < m_rows; ++r) {
        for (uint32_t c = column >= 2 ? column - 2 : 0; c <= column + 2 && c < m_cols; ++c) {
            m_triangles[Index(c, r, 0)].flags |= NEAR_OPENED;
            m_triangles[Index(c, r, 1)].flags |= NEAR_OPENED;
        }
    }
    // Assignment rather than |= drops BLOCKED and STEEP, which is what opens the tile.
    m_triangles[Index(column, row, 0)].flags = OPENED | NEAR_OPENED;
    m_triangles[Index(column, row, 1)].flags = OPENED | NEAR_OPENED;
}

void Tracer::MarkPortalLine(const Vec2& a, const Vec2& b) {
    if (!GridWalkerStartRay(&m_walker, a, b))
        return;
    do
        MarkTile(m_walker.m_cell[0], m_walker.m_cell[1]);
    while (GridWalkerStep(&m_walker));
}

// Must run after all marking, as a start or portal may have opened a border tile. The blocked ring
// keeps the flood off the grid's edge, so its outline always closes.
void Tracer::MarkBorder() {
    for (uint32_t r = 0; r < m_rows; ++r) {
        for (uint32_t c = 0; c < m_cols; ++c) {
            if (r == 0 || c == 0 || r + 1 == m_rows || c + 1 == m_cols) {
                m_triangles[Index(c, r, 0)] = {HALF_PI, BLOCKED};
                m_triangles[Index(c, r, 1)] = {HALF_PI, BLOCKED};
            }
        }
    }
}

// Clamped into the grid like the marking, so a start point off the map lands on the blocked border
// rather than past the grid.
uint32_t Tracer::TriangleAt(const Vec2& p) const {
    float fx = (p.x - m_left) / TILE;
    float fy = (m_top - p.y) / TILE;
    uint32_t column = Column(p.x);
    uint32_t row = Row(p.y);
    // Fractions run from the tile's top-left corner and the diagonal is where they sum to 1: 0.7
    // and 0.6 give 1.3, the lower-right half. A point on the diagonal belongs to the upper-left.
    float fractions = (fx - std::floor(fx)) + (fy - std::floor(fy));
    return Index(column, row, fractions > 1 ? 1 : 0);
}

// Spreads breadth first across shared triangle sides. A triangle may be queued several times
// before it is handled, hence the check when it is taken out.
void Tracer::Flood(uint32_t start) {
    std::vector<uint32_t> queue = {start};
    uint32_t rowTriangles = 2 * m_cols;
    for (size_t head = 0; head < queue.size(); ++head) {
        uint32_t index = queue[head];
        Triangle& t = m_triangles[index];
        if (t.flags & FLOODED)
            continue;
        t.flags |= FLOODED;
        uint32_t inRow = index % rowTriangles;
        // An odd index is a lower-right half and borders the upper-left half one tile down; an
        // even one borders the lower-right half one tile up. With 20 triangles per row, 46 leads
        // to 27. In the top row the subtraction wraps to a huge value, which the size check below
        // rejects.
        uint32_t vertical = (index & 1) ? index + rowTriangles - 1 : index - (rowTriangles - 1);
        // At either end of a row the triangle's own index stands for no neighbour.
        const uint32_t neighbours[3] = {inRow ? index - 1 : index, inRow + 1 < rowTriangles ? index + 1 : index,
                                        vertical};
        for (uint32_t n : neighbours) {
            if (n == index || n >= m_triangles.size())
                continue;
            const Triangle& other = m_triangles[n];
            if (other.flags & (BLOCKED | FLOODED))
                continue;
            // Whether a steep triangle is reached depends on the side it is approached from. At
            // LOW_LEVEL a slope of 0.55 is refused from 0.2 but entered from 0.4.
            if ((other.flags & STEEP) && std::fabs(other.slope - t.slope) >= m_limits.hysteresis)
                continue;
            queue.push_back(n);
        }
    }
}

void Tracer::AddEdge(uint32_t column, uint32_t row, uint32_t kind, uint32_t triangle) {
    Edge edge = {int32_t(column) + EDGE_START[kind][0], int32_t(row) + EDGE_START[kind][1],
                 int32_t(column) + EDGE_END[kind][0], int32_t(row) + EDGE_END[kind][1], kind, triangle};
    m_edges.push_back(edge);
    m_edgeTable.emplace(Key(edge.x0, edge.y0, edge.x1, edge.y1), std::prev(m_edges.end()));
}

// Each side of a flooded triangle that faces an unflooded one becomes an edge. The border ring is
// skipped, as it is blocked and never flooded.
void Tracer::CollectEdges() {
    for (uint32_t j = 1; j + 1 < m_rows; ++j) {
        for (uint32_t i = 1; i + 1 < m_cols; ++i) {
            int32_t c = int32_t(i), r = int32_t(j);
            if (IsFlooded(c, r, 0)) {
                uint32_t t = Index(i, j, 0);
                if (!IsFlooded(c, r - 1, 1))
                    AddEdge(i, j, 0, t);
                if (!IsFlooded(c - 1, r, 1))
                    AddEdge(i, j, 2, t);
                if (!IsFlooded(c, r, 1))
                    AddEdge(i, j, 5, t);
            }
            if (IsFlooded(c, r, 1)) {
                uint32_t t = Index(i, j, 1);
                if (!IsFlooded(c + 1, r, 0))
                    AddEdge(i, j, 3, t);
                if (!IsFlooded(c, r + 1, 0))
                    AddEdge(i, j, 1, t);
                if (!IsFlooded(c, r, 0))
                    AddEdge(i, j, 4, t);
            }
        }
    }
}

// The triangle on the left of an edge of `kind` starting at (x, y), or the grid's size when it lies
// outside the grid.
uint32_t Tracer::OuterTriangle(const Edge& e) const {
    // Undoes EDGE_START to find the edge's tile, then steps across the edge. Kind 3 starting at
    // (4, 2) belongs to tile (3, 2), so its outer triangle is the upper-left half of tile (4, 2).
    int32_t column = e.x0 - EDGE_START[e.kind][0];
    int32_t row = e.y0 - EDGE_START[e.kind][1];
    static const int32_t OUTER[6][3] = {{0, -1, 1}, {0, 1, 0}, {-1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    column += OUTER[e.kind][0];
    row += OUTER[e.kind][1];
    if (column < 0 || row < 0 || uint32_t(column) >= m_cols || uint32_t(row) >= m_rows)
        return uint32_t(m_triangles.size());
    return Index(uint32_t(column), uint32_t(row), uint32_t(OUTER[e.kind][2]));
}

// Consumes all edges, following each loop from the oldest remaining edge until it closes. On
// failure the remaining edges stay in the containers and the loops already finished stay in
// points.
bool Tracer::Chain(std::vector<LoopPoint>* points) {
    while (!m_edges.empty()) {
        Edge first = m_edges.front();
        auto range = m_edgeTable.equal_range(Key(first.x0, first.y0, first.x1, first.y1));
        for (auto it = range.first; it != range.second; ++it) {
            // The key may be shared, so the entry is picked by its iterator. It must go before
            // pop_front, which would leave it dangling.
            if (it->second == m_edges.begin()) {
                m_edgeTable.erase(it);
                break;
            }
        }
        m_edges.pop_front();
        std::vector<LoopPoint> loop;
        auto world = [this](int32_t x, int32_t y, uint32_t flags) {
            return LoopPoint{m_left + TILE * float(x), m_top - TILE * float(y), flags};
        };
        loop.push_back(world(first.x0, first.y0, m_triangles[first.triangle].flags));
        for (Edge current = first;;) {
            // Adding each edge's end after the first start makes the loop finish on the position
            // it began with.
            loop.push_back(world(current.x1, current.y1, m_triangles[current.triangle].flags));
            const Edge* chosen = nullptr;
            Edge candidate{};
            for (const TraceCandidate& next : NEXT_EDGES[current.kind]) {
                candidate = {current.x1, current.y1, current.x1 + next.dx, current.y1 + next.dy, next.kind, 0};
                uint32_t outer = OuterTriangle(candidate);
                // Trying the sharpest right turn first keeps the walk against the flooded ground;
                // the first candidate with no flooded triangle on its left is the next piece of
                // outline.
                if (outer >= m_triangles.size() || !(m_triangles[outer].flags & FLOODED)) {
                    chosen = &candidate;
                    break;
                }
            }
            if (!chosen) {
                LogMsg(2, "Path: No adjacent edge");
                return false;
            }
            // Tested before the lookup, because the first edge has already been taken out of the
            // table.
            if (chosen->x0 == first.x0 && chosen->y0 == first.y0 && chosen->kind == first.kind)
                break;
            auto found = m_edgeTable.end();
            range = m_edgeTable.equal_range(Key(chosen->x0, chosen->y0, chosen->x1, chosen->y1));
            for (auto it = range.first; it != range.second; ++it) {
                const Edge& e = *it->second;
                if (e.x0 == chosen->x0 && e.y0 == chosen->y0 && e.kind == chosen->kind)
                    found = it;
            }
            if (found == m_edgeTable.end()) {
                LogMsg(2, "Path: Traced edge missing from the table");
                return false;
            }
            current = *found->second;
            // The list element is erased first, as its iterator is read from the table entry
            // erased next.
            m_edges.erase(found->second);
            m_edgeTable.erase(found);
        }
        Simplify(&loop);
        // A closed triangle already has four points, its first one being repeated, so anything
        // shorter encloses nothing.
        if (loop.size() >= 4) {
            points->insert(points->end(), loop.begin(), loop.end());
            points->push_back({0, 0, 0x40});
        }
    }
    return true;
}

bool Tracer::WalkCrossesOpened(const LoopPoint& a, const LoopPoint& b) {
    if (!GridWalkerStartRay(&m_walker, {a.x, a.y}, {b.x, b.y}))
        return false;
    do {
        uint32_t column = m_walker.m_cell[0], row = m_walker.m_cell[1];
        if ((m_triangles[Index(column, row, 0)].flags | m_triangles[Index(column, row, 1)].flags) & OPENED)
            return true;
    } while (GridWalkerStep(&m_walker));
    return false;
}

float SegmentDistanceSq(const LoopPoint& p, const LoopPoint& a, const LoopPoint& b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float lengthSq = dx * dx + dy * dy;
    // The position along the segment is clamped to its ends; a segment of zero length measures to
    // a.
    float t = lengthSq > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

bool SamePos(const LoopPoint& a, const LoopPoint& b) {
    return a.x == b.x && a.y == b.y;
}

void Tracer::Simplify(std::vector<LoopPoint>* loop) {
    std::vector<LoopPoint>& in = *loop;
    size_t t = in.size();
    if (t < 3) {
        in.clear();
        return;
    }
    std::vector<LoopPoint> kept = {in[0]};
    // Drops a repeated position, and lets a point in line with the last two replace the latter:
    // (0, 0), (96, 0), (192, 0) keeps only the ends.
    auto keep = [&kept](const LoopPoint& p) {
        if (SamePos(p, kept.back()))
            return;
        if (kept.size() >= 2) {
            const LoopPoint& a = kept[kept.size() - 2];
            const LoopPoint& b = kept.back();
            if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) == 0) {
                kept.back() = p;
                return;
            }
        }
        kept.push_back(p);
    };
    // Greedy: from each anchor, the farthest acceptable point becomes the next corner. The very
    // next point skips nothing and is always accepted, so the loop advances.
    for (size_t anchor = 0; anchor + 1 < t;) {
        const LoopPoint& a = in[anchor];
        size_t best = anchor + 1;
        uint32_t rejections = 0;
        // A rejected chord does not end the search, since a longer one may fit again; seven
        // rejections in a row do.
        for (size_t c = anchor + 1; c < t && rejections < CHORD_REJECTIONS; ++c) {
            bool accepted = true;
            float sum = 0;
            int walkResult = -1;
            for (size_t k = anchor + 1; k < c && accepted; ++k) {
                const LoopPoint& p = in[k];
                float cross = (in[c].x - a.x) * (p.y - a.y) - (in[c].y - a.y) * (p.x - a.x);
                float distanceSq = SegmentDistanceSq(p, a, in[c]);
                sum += std::sqrt(distanceSq);
                // Skipped points must lie on or left of the chord, so the chord passes on their
                // flooded side. Three points 120 units away each pass the distance limit, but
                // their sum of 360 does not.
                accepted = cross >= 0 && distanceSq <= CHORD_DISTANCE_SQ && sum <= CHORD_DISTANCE_SUM;
                if (accepted && (p.flags & NEAR_OPENED)) {
                    // The walk runs at most once per chord, and only if a skipped point is near an
                    // opened tile; -1 means not walked yet.
                    if (walkResult < 0)
                        walkResult = WalkCrossesOpened(a, in[c]) ? 1 : 0;
                    accepted = walkResult == 0;
                }
            }
            if (accepted) {
                best = c;
                rejections = 0;
            } else {
                ++rejections;
            }
        }
        keep(in[best]);
        anchor = best;
    }
    if (kept.size() >= 4) {
        for (size_t s = 1; s + 1 < kept.size(); ++s) {
            // The last point repeats the first, so the final corner looks to kept[0].
            const LoopPoint& next = s + 2 == kept.size() ? kept[0] : kept[s + 1];
            float ax = kept[s - 1].x - kept[s].x, ay = kept[s - 1].y - kept[s].y;
            float bx = next.x - kept[s].x, by = next.y - kept[s].y;
            float dot = ax * bx + ay * by;
            if (!(dot > 0))
                continue;
            float aa = ax * ax + ay * ay, bb = bx * bx + by * by;
            float cosSq = dot * dot / (aa * bb);
            // Squared cosines of 30 and 45 degrees: corners sharper than 30 are blunted, and those
            // below 45 only when one side is at most 136 units long.
            if (!(cosSq > 0.75f || (cosSq > 0.4999999701976776f && (aa <= CHORD_DISTANCE_SQ || bb <= CHORD_DISTANCE_SQ))))
                continue;
            // Moves the corner to the foot of the shorter side's far end on the longer side. For a
            // corner at (0, 0) with neighbours (300, 0) and (200, 50), the scale is 60000 / 90000
            // and the corner moves to (200, 0).
            float scale = aa > bb ? dot / aa : dot / bb;
            kept[s].x = float(MathRoundToInt(kept[s].x + scale * (aa > bb ? ax : bx)));
            kept[s].y = float(MathRoundToInt(kept[s].y + scale * (aa > bb ? ay : by)));
        }
    }
    in.clear();
    // Moving and rounding corners can make neighbours coincide, so repeats are dropped once more.
    for (const LoopPoint& p : kept) {
        if (in.empty() || !SamePos(p, in.back()))
            in.push_back(p);
    }
    if (in.size() < 4)
        in.clear();
}

// A blocked start floods nothing. FLOODED is never cleared, so the edges collected also cover what
// earlier starts flooded.
bool Tracer::TraceFrom(const Vec2& start, std::vector<LoopPoint>* points) {
    uint32_t triangle = TriangleAt(start);
    if (!(m_triangles[triangle].flags & BLOCKED))
        Flood(triangle);
    CollectEdges();
    return Chain(points);
}

void AppendSegments(const std::vector<LoopPoint>& points, TArray<PathSegment>* segments) {
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const LoopPoint& p = points[i];
        const LoopPoint& q = points[i + 1];
        if ((p.flags & 0x40) || (q.flags & 0x40))
            continue;
        // Segments run from the upper to the lower end; on a level one the greater x counts as
        // upper, so (0, 0) and (96, 0) start at (96, 0).
        bool pUpper = p.y > q.y || (p.y == q.y && p.x > q.x);
        const LoopPoint& u = pUpper ? p : q;
        const LoopPoint& l = pUpper ? q : p;
        if (u.x == l.x && u.y == l.y)
            continue;
        PathSegment s = {{u.x, u.y}, {l.x, l.y}, {double(l.x) - u.x, double(l.y) - u.y}, 0, PATH_NO_PORTAL};
        segments->Add(s);
    }
}

}  // namespace

bool PathTraceEdges(uint32_t level, const uint32_t dims[2], const float* heights, const Vec2& origin, bool openBit,
                    uint32_t startCount, const Vec2* starts, uint32_t portalPointCount, const Vec2* portalPoints,
                    TArray<PathSegment>* segments) {
    if (portalPointCount % 2) {
        LogMsg(2, "Path: Odd number of portal points");
        return false;
    }
    Tracer tracer(level, dims, origin);
    tracer.Classify(heights, openBit);
    for (uint32_t i = 0; i < portalPointCount; i += 2)
        tracer.MarkPortalLine(portalPoints[i], portalPoints[i + 1]);
    for (uint32_t i = 0; i < startCount; ++i)
        tracer.MarkStart(starts[i]);
    tracer.MarkBorder();
    std::vector<LoopPoint> points;
    for (uint32_t i = 0; i < startCount; ++i) {
        if (!tracer.TraceFrom(starts[i], &points))
            return false;
    }
    // Segments already in the array keep their places; only those appended here are shuffled.
    uint32_t first = segments->Count();
    AppendSegments(points, segments);
    uint32_t count = segments->Count() - first;
    RandomMinStd random;
    // The fixed seed makes the same input give the same order.
    RandomMinStdSeed(&random, 0);
    // With no new segments the loop does not run, so the modulo never divides by zero.
    for (uint32_t k = count; k-- > 0;) {
        uint32_t v = RandomMinStdNext(&random);
        std::swap((*segments)[first + k], (*segments)[first + v % count]);
    }
    return true;
}
