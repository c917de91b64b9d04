// Start-up tables of chunktables.h.
#include "engine/map/terrain/chunktables.h"

#include "base/rtl/assertion.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

// Fills the look-up tables of a 32-tile chunk: a quadtree of boxes and a bintree of triangles,
// both numbered so that a parent precedes its children. The builders run once, from the
// constructor behind the two accessors. The box pass must come before the triangle pass, which
// matches its squares against the box origins to find the two triangles covering each box.
// Triangle corners live in a scratch array, and the tables keep vertex numbers instead.
const int32_t SIDE = 32;

struct Point {
    int32_t x, y;
    bool operator<(const Point& o) const { return x != o.x ? x < o.x : y < o.y; }
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// `first` steps through the first box of each deeper level, 1, 5, 21, 85, 341, and the level
// counts those the box has reached: box 20 passes 1 and 5 and gets 2, box 21 gets 3.
uint32_t BoxLevel(uint32_t box) {
    uint32_t level = 0;
    for (uint32_t first = 1; box >= first; first = first * 4 + 1)
        ++level;
    return level;
}

void BuildBoxes(ChunkBoxTables* t) {
    bool touches[CHUNK_BOXES][CHUNK_SIDES];
    for (uint32_t i = 0; i < CHUNK_BOXES; ++i) {
        t->size[i] = uint8_t(SIDE >> BoxLevel(i));
        if (i == 0) {
            t->origin[0][0] = t->origin[0][1] = 0;
            std::fill(touches[0], touches[0] + CHUNK_SIDES, true);
            t->triangleOffset[0] = 0;
            continue;
        }
        const uint32_t p = (i - 1) / 4, k = (i - 1) % 4;
        const uint8_t s = t->size[i];
        t->origin[i][0] = uint8_t(t->origin[p][0] + (k == 1 || k == 3 ? s : 0));
        t->origin[i][1] = uint8_t(t->origin[p][1] + (k == 2 || k == 3 ? s : 0));
        touches[i][CHUNK_SIDE_LEFT] = touches[p][CHUNK_SIDE_LEFT] && (k == 0 || k == 2);
        touches[i][CHUNK_SIDE_RIGHT] = touches[p][CHUNK_SIDE_RIGHT] && (k == 1 || k == 3);
        touches[i][CHUNK_SIDE_TOP] = touches[p][CHUNK_SIDE_TOP] && (k == 0 || k == 1);
        touches[i][CHUNK_SIDE_BOTTOM] = touches[p][CHUNK_SIDE_BOTTOM] && (k == 2 || k == 3);
        // A box of size s owns 4 * s * s bits, so its offset skips the quarters before it: box 2
        // starts at 1 * 4 * 16 * 16 = 1024. A first child shares its parent's offset.
        t->triangleOffset[i] = uint16_t(t->triangleOffset[p] + k * 4 * s * s);
    }
    // Boxes by level and origin, to find the one across each side (wrapping into the neighbour).
    std::map<std::pair<uint32_t, Point>, uint16_t> byOrigin;
    // The level belongs in the key because a box and its top left child have the same origin.
    for (uint32_t i = 0; i < CHUNK_BOXES; ++i)
        byOrigin[{BoxLevel(i), Point{t->origin[i][0], t->origin[i][1]}}] = uint16_t(i);
    for (uint32_t i = 0; i < CHUNK_BOXES; ++i) {
        t->edgeMask[i] = uint8_t((touches[i][CHUNK_SIDE_LEFT] ? CHUNK_EDGE_LEFT : 0) |
                                 (touches[i][CHUNK_SIDE_RIGHT] ? CHUNK_EDGE_RIGHT : 0) |
                                 (touches[i][CHUNK_SIDE_TOP] ? CHUNK_EDGE_TOP : 0) |
                                 (touches[i][CHUNK_SIDE_BOTTOM] ? CHUNK_EDGE_BOTTOM : 0));
        const int32_t s = t->size[i], x = t->origin[i][0], y = t->origin[i][1];
        const Point beyond[CHUNK_SIDES] = {{x - s, y}, {x + s, y}, {x, y - s}, {x, y + s}};
        for (uint32_t side = 0; side < CHUNK_SIDES; ++side) {
            // SIDE is added first because % keeps the sign of a negative operand: for box 1, x - s
            // = -16 becomes 16, the origin of box 2. The root wraps onto itself.
            const Point wrapped{(beyond[side].x + SIDE) % SIDE, (beyond[side].y + SIDE) % SIDE};
            t->across[i][side] = byOrigin.at({BoxLevel(i), wrapped});
        }
    }
}

// Corners and children share numbers: bit 0 right, bit 1 bottom (0 top left ... 3 bottom right).
// A box walked from its `entry` corner to the adjacent `exit` corner visits its quarters at
// entry, at the entry's other neighbour D, at the far corner F, at exit; the quarters are walked
// (entry, D), (entry, exit), (entry, exit) and (F, exit).
void HilbertOrder(ChunkBoxTables* t, uint32_t box, uint32_t entry, uint32_t exit) {
    if (box >= CHUNK_SPLITTABLE_BOXES)
        return;
    // Adjacent corners differ in one bit, 1 or 2, and ^ 3 gives the other axis. From entry 2 to
    // exit 3 it is 2, so d = 0, f = 1 and the quarters are visited 2, 0, 1, 3. Opposite corners
    // would give 0 and repeat quarters.
    const uint32_t other = (entry ^ exit) ^ 3;
    const uint32_t d = entry ^ other, f = exit ^ other;
    const uint32_t order[4] = {entry, d, f, exit};
    const uint32_t walks[4][2] = {{entry, d}, {entry, exit}, {entry, exit}, {f, exit}};
    t->hilbertStart[box] = uint8_t(entry);
    for (uint32_t q = 0; q < 4; ++q) {
        const uint32_t child = 4 * box + 1 + order[q];
        // 0 can end the list because box 0 is the root and no box's sibling.
        t->hilbertNext[child] = uint16_t(q < 3 ? 4 * box + 1 + order[q + 1] : 0);
        HilbertOrder(t, child, walks[q][0], walks[q][1]);
    }
}

void BuildHilbert(ChunkBoxTables* t) {
    enum { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };
    std::memset(t->hilbertStart, 0, sizeof(t->hilbertStart));
    std::memset(t->hilbertNext, 0, sizeof(t->hilbertNext));
    // The root closes the curve: its top quarters are walked left to right entering at their
    // bottom left, its bottom ones right to left entering at their top right.
    t->hilbertStart[0] = TOP_LEFT;
    const uint32_t order[4] = {TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT};
    for (uint32_t q = 0; q < 4; ++q) {
        const uint32_t child = 1 + order[q];
        t->hilbertNext[child] = uint16_t(q < 3 ? 1 + order[q + 1] : 0);
        if (q < 2)
            HilbertOrder(t, child, BOTTOM_LEFT, BOTTOM_RIGHT);
        else
            HilbertOrder(t, child, TOP_RIGHT, TOP_LEFT);
    }
}

Point Mid(const Point& a, const Point& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Both ends must lie on the same border line: (0, 16)-(16, 0) has its ends on two borders but
// crosses the interior.
bool OnBorder(const Point& a, const Point& b) {
    return (a.x == b.x && (a.x == 0 || a.x == SIDE)) || (a.y == b.y && (a.y == 0 || a.y == SIDE));
}

void BuildTriangles(ChunkTriTables* t, ChunkBoxTables* boxes) {
    static Point corners[CHUNK_TRI_NODES][3];
    corners[0][0] = {0, 0};
    corners[0][1] = {SIDE, 0};
    corners[0][2] = {0, SIDE};
    corners[1][0] = {SIDE, SIDE};
    corners[1][1] = {0, SIDE};
    corners[1][2] = {SIDE, 0};
    for (uint32_t n = 0; n < CHUNK_TRI_PARENTS; ++n) {
        const Point a = corners[n][0], b = corners[n][1], c = corners[n][2];
        // The ends of a hypotenuse that is split here differ by an even amount on each axis, so
        // the midpoint is a grid point.
        const Point m = Mid(b, c);
        const bool even = ChunkTriLevel(n) % 2 == 0;
        // The cut from apex to m makes m the apex of both halves. Either triple keeps the parent's
        // winding, so all nodes share one; which half becomes 2n + 2 alternates by level.
        const Point first[3] = {m, c, a}, second[3] = {m, a, b};
        std::copy(even ? first : second, (even ? first : second) + 3, corners[2 * n + 2]);
        std::copy(even ? second : first, (even ? second : first) + 3, corners[2 * n + 3]);
    }

    // Vertices: the corners, then apexes as they first appear.
    uint16_t count = 0;
    std::memset(t->vertexIndex, 0xFF, sizeof(t->vertexIndex));
    auto number = [&](const Point& p) {
        // 0xFFFF marks a point without a number. The slot is a reference, so assigning it also
        // fills the table.
        uint16_t& slot = t->vertexIndex[p.y][p.x];
        if (slot == 0xFFFF) {
            slot = count;
            t->vertex[count][0] = uint8_t(p.x);
            t->vertex[count][1] = uint8_t(p.y);
            ++count;
        }
        return slot;
    };
    for (const Point& corner : {Point{0, SIDE}, Point{0, 0}, Point{SIDE, 0}, Point{SIDE, SIDE}})
        number(corner);
    for (uint32_t n = 0; n < CHUNK_TRI_NODES; ++n)
        number(corners[n][0]);
    ASSERT(count == CHUNK_TRI_VERTICES);

    // Nodes by their hypotenuse, to pair each with the node across it.
    auto key = [](Point a, Point b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); };
    std::map<std::pair<Point, Point>, std::vector<uint16_t>> byHypotenuse;
    for (uint32_t n = 0; n < CHUNK_TRI_NODES; ++n)
        byHypotenuse[key(corners[n][1], corners[n][2])].push_back(uint16_t(n));
    auto mirror = [](Point p, bool vertical) {
        if (vertical)
            p.x = p.x == 0 ? SIDE : 0;
        else
            p.y = p.y == 0 ? SIDE : 0;
        return p;
    };
    for (uint32_t n = 0; n < CHUNK_TRI_NODES; ++n) {
        const Point a = corners[n][0], b = corners[n][1], c = corners[n][2];
        for (uint32_t v = 0; v < 3; ++v)
            t->node[n][v] = t->vertexIndex[corners[n][v].y][corners[n][v].x];
        uint16_t partner = uint16_t(n);
        // A border hypotenuse belongs to a single node, so its partner is taken from the opposite
        // border, as if the chunk repeated: node 2 on the left pairs with node 4 on the right.
        if (OnBorder(b, c)) {
            const bool vertical = b.x == c.x;
            for (uint16_t other : byHypotenuse.at(key(mirror(b, vertical), mirror(c, vertical))))
                partner = other;
        } else {
            for (uint16_t other : byHypotenuse.at(key(b, c)))
                if (other != n)
                    partner = other;
        }
        ASSERT_MSG(partner != n, "No hypotenuse found");
        t->basePartner[n] = partner;
        t->border[n] = OnBorder(a, b) || OnBorder(b, c) || OnBorder(c, a) ? 1 : 0;
        const uint32_t size = SIDE >> (ChunkTriLevel(n) / 2);
        t->squareSize[n] = uint8_t(size);
        // The centroid lies strictly inside the triangle, so rounding it down to a multiple of the
        // size finds the square: node 6 has (5, 21) after truncation and size 16, giving (0, 16).
        const int32_t cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3;
        t->squareOrigin[n][0] = uint8_t(cx / int32_t(size) * int32_t(size));
        t->squareOrigin[n][1] = uint8_t(cy / int32_t(size) * int32_t(size));
        const Point m = Mid(b, c);
        const int32_t dx = (a.x > m.x) - (a.x < m.x), dy = (a.y > m.y) - (a.y < m.y);
        static const int8_t DIRECTIONS[8][2] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (uint8_t o = 0; o < 8; ++o)
            if (DIRECTIONS[o][0] == dx && DIRECTIONS[o][1] == dy)
                t->orientation[n] = o;
    }

    // A box of level L is the square of two nodes of level 2L, the first with its apex on the
    // box's left edge.
    for (uint32_t i = 0; i < CHUNK_BOXES; ++i) {
        const uint32_t level = 2 * BoxLevel(i);
        // Level k runs from node 2^(k+1) - 2 up to, but excluding, 2^(k+2) - 2; for boxes 1 to 4,
        // k is 2 and the nodes are 6 to 13.
        const uint32_t firstNode = (1u << (level + 1)) - 2, lastNode = (1u << (level + 2)) - 2;
        uint32_t found = 0;
        for (uint32_t n = firstNode; n < lastNode && found < 2; ++n) {
            if (t->squareOrigin[n][0] != boxes->origin[i][0] || t->squareOrigin[n][1] != boxes->origin[i][1])
                continue;
            boxes->covering[i][found++] = uint16_t(n);
        }
        ASSERT(found == 2);
        // The pair is found in number order and may need swapping: box 4 finds 11 and 12, but 12
        // has its apex at x = 16, the box's left edge.
        if (corners[boxes->covering[i][1]][0].x == boxes->origin[i][0])
            std::swap(boxes->covering[i][0], boxes->covering[i][1]);
    }
}

struct Tables {
    ChunkBoxTables boxes;
    ChunkTriTables triangles;
    Tables() {
        BuildBoxes(&boxes);
        BuildHilbert(&boxes);
        BuildTriangles(&triangles, &boxes);
    }
};

const Tables& GetTables() {
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const Tables s_tables;
    return s_tables;
}

}  // namespace

uint32_t ChunkTriLevel(uint32_t node) {
    uint32_t level = 0;
    // Adding 2 makes each level start at a power of two, and the halvings down to 1 count the
    // level: node 6 gives 8 >> 1 = 4, level 2; node 5 gives 3, level 1.
    for (uint32_t v = (node + 2) >> 1; v > 1; v >>= 1)
        ++level;
    return level;
}

const ChunkBoxTables& ChunkBoxTablesGet() {
    return GetTables().boxes;
}

const ChunkTriTables& ChunkTriTablesGet() {
    return GetTables().triangles;
}
