// Path search over 50 000 trapezoids beside networkx's A* over the same graph: a brick wall of
// 250 slabs of 200 cells, each cell open to the two cells above and below it that overlap it.
// Both answer the same 200 seeded queries; the figure is queries per second.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "benchfigure.h"
#include "engine/map/path/path.h"
#include "engine/map/path/pathtest_test.h"
#include "testkit/linux.h"

namespace {

const uint32_t SLABS = 250;
const uint32_t CELLS = 200;
const float HEIGHT = 10;
// Two more than WIDTH, which leaves a gap of 2 between neighbouring cells of a slab for the
// dividing wall.
const float PITCH = 12;
const float WIDTH = 10;
const uint32_t QUERIES = 200;

// Odd slabs are shifted by half a pitch, like bricks: cell 3 starts at 36 in slab 0 and at 42 in
// slab 1.
float CellLeft(uint32_t slab, uint32_t cell) {
    return float(cell) * PITCH + (slab & 1 ? PITCH / 2 : 0);
}

// Trapezoids and sinks are both added in this order by BrickWall, so one number serves as
// neighbour link, sink and trapezoid index.
uint32_t CellIndex(uint32_t slab, uint32_t cell) {
    return slab * CELLS + cell;
}

// The cells of `slab` overlapping cell `cell` of the slab beside it, leftmost first.
std::vector<uint32_t> Overlapping(uint32_t from, uint32_t cell, uint32_t slab) {
    std::vector<uint32_t> found;
    float x0 = CellLeft(from, cell);
    // With a shift of half a pitch, no cell further than one place away can overlap. The counter
    // is signed so that cell 0 starts at -1 and is skipped instead of wrapping round.
    for (int64_t j = int64_t(cell) - 1; j <= int64_t(cell) + 1; ++j) {
        if (j < 0 || j >= int64_t(CELLS))
            continue;
        float y0 = CellLeft(slab, uint32_t(j));
        // Strict comparisons: cells that merely touch do not count. Cell 3 of slab 0 spans 36 to
        // 46 and meets cells 2 (30 to 40) and 3 (42 to 52) of slab 1; cell 0 of slab 0 meets just
        // one.
        if (y0 < x0 + WIDTH && x0 < y0 + WIDTH)
            found.push_back(CellIndex(slab, uint32_t(j)));
    }
    return found;
}

// Builds the search tree that leads from a point to its cell: y nodes halve the slabs, then x
// nodes halve the cells of one slab. A child reference tells its kind by its offset: PATH_TEST_Y
// for a y node, PATH_TEST_SINK for a cell, none for an x node.
struct Builder {
    PathTestMap map;

    uint32_t Vertex(float x, float y) {
        map.vertices.push_back({x, y});
        return uint32_t(map.vertices.size() - 1);
    }

    // The cells lo..hi of a slab, split by the walls between them.
    uint32_t Cells(uint32_t slab, uint32_t lo, uint32_t hi) {
        // `hi` is exclusive and must be greater than `lo`; an empty range would never reach this
        // end of the recursion.
        if (hi - lo == 1)
            return PATH_TEST_SINK + CellIndex(slab, lo);
        // The slot is taken before the recursion, so a parent comes before its children. It is
        // filled in by index afterwards, because the children's push_back may move the array.
        uint32_t index = uint32_t(map.xNodes.size());
        map.xNodes.push_back({});
        uint32_t mid = (lo + hi) / 2;
        // The middle of the gap before cell `mid`: in slab 0 with mid 100 the wall stands at 1199,
        // between cell 99 ending at 1198 and cell 100 starting at 1200.
        float x = CellLeft(slab, mid) - 1;
        uint32_t upper = Vertex(x, float(slab + 1) * HEIGHT);
        uint32_t lower = Vertex(x, float(slab) * HEIGHT);
        uint32_t left = Cells(slab, lo, mid);
        uint32_t right = Cells(slab, mid, hi);
        map.xNodes[index] = {upper, lower, left, right};
        return index;
    }

    // Splits slabs lo up to but not including hi at the floor of the middle one: 0 to 250 splits
    // at y = 1250, with slabs 125 and up above. A single slab hands over to Cells.
    uint32_t Slabs(uint32_t lo, uint32_t hi) {
        if (hi - lo == 1)
            return Cells(lo, 0, CELLS);
        uint32_t index = uint32_t(map.yNodes.size());
        map.yNodes.push_back({});
        uint32_t mid = (lo + hi) / 2;
        uint32_t vertex = Vertex(0, float(mid) * HEIGHT);
        uint32_t above = Slabs(mid, hi);
        uint32_t below = Slabs(lo, mid);
        map.yNodes[index] = {vertex, above, below};
        return PATH_TEST_Y + index;
    }
};

PathTestMap BrickWall() {
    Builder b;
    // The centre of cell 0 of slab 0, a point inside the wall's first trapezoid.
    b.map.seeds = {{WIDTH / 2, HEIGHT / 2}};
    for (uint32_t slab = 0; slab < SLABS; ++slab) {
        for (uint32_t cell = 0; cell < CELLS; ++cell) {
            std::vector<uint32_t> above =
                slab + 1 < SLABS ? Overlapping(slab, cell, slab + 1) : std::vector<uint32_t>();
            std::vector<uint32_t> below = slab > 0 ? Overlapping(slab, cell, slab - 1) : std::vector<uint32_t>();
            // A trapezoid has two links up and two down. Overlapping finds at most two cells, so
            // this cuts nothing off and fills the free places, including those of the outermost
            // slabs.
            above.resize(2, PATH_TEST_NONE);
            below.resize(2, PATH_TEST_NONE);
            float x0 = CellLeft(slab, cell);
            // The left and right x are given twice because the cells are rectangles, as wide at
            // the top as at the bottom.
            b.map.trapezoids.push_back({{above[0], above[1], below[0], below[1]},
                                        PATH_NO_PORTAL,
                                        PATH_NO_PORTAL,
                                        float(slab + 1) * HEIGHT,
                                        float(slab) * HEIGHT,
                                        x0,
                                        x0 + WIDTH,
                                        x0,
                                        x0 + WIDTH});
            b.map.sinks.push_back(CellIndex(slab, cell));
        }
    }
    b.map.rootType = 1;
    // The returned reference can be dropped: this first call takes its slot before any other, so
    // the root is y node 0.
    b.Slabs(0, SLABS);
    return b.map;
}

// Reads "slabs cells pitch width height" and query lines "ax ay bx by"; times A* over the cells
// (edges between overlapping cells of neighbouring slabs, Euclidean weights and estimate) and
// prints its CPU seconds.
const char* REFERENCE_SCRIPT = R"(
import sys, time, math
import networkx
slabs, cells, pitch, width, height = map(float, sys.stdin.readline().split())
slabs, cells = int(slabs), int(cells)
def left(k, j):
    return j * pitch + (pitch / 2 if k & 1 else 0)
def centre(n):
    k, j = n
    return (left(k, j) + width / 2, k * height + height / 2)
g = networkx.Graph()
for k in range(slabs - 1):
    for j in range(cells):
        for i in (j - 1, j, j + 1):
            if 0 <= i < cells and left(k + 1, i) < left(k, j) + width and left(k, j) < left(k + 1, i) + width:
                a, b = centre((k, j)), centre((k + 1, i))
                g.add_edge((k, j), (k + 1, i), weight=math.dist(a, b))
def cell(x, y):
    k = int(y // height)
    return (k, int((x - (pitch / 2 if k & 1 else 0)) // pitch))
queries = [tuple(map(float, line.split())) for line in sys.stdin if line.strip()]
start = time.process_time()
for ax, ay, bx, by in queries:
    networkx.astar_path(g, cell(ax, ay), cell(bx, by), heuristic=lambda u, v: math.dist(centre(u), centre(v)))
print('%.6f' % (time.process_time() - start))
)";

}  // namespace

int main() {
    std::string chunk = PathTestChunk({BrickWall()}, {0});
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    const uint32_t keys[4] = {1, 2, 3, 4};
    PathData* path = PathImport(keys, uint32_t(chunk.size()), chunk.data(), &progress);
    if (!path) {
        std::printf("the brick wall did not load\n");
        return 1;
    }
    std::mt19937 random(0x114);
    // Centres keep the end points off walls and out of gaps, and the script's cell() finds the
    // same cell again: cell 3 of slab 1 has its centre at (47, 15), and (47 - 6) // 12 is 3.
    auto centreOf = [&](uint32_t slab, uint32_t cell) {
        return Vec2{CellLeft(slab, cell) + WIDTH / 2, float(slab) * HEIGHT + HEIGHT / 2};
    };
    std::vector<std::pair<Vec2, Vec2>> queries;
    // The order in which the script's first line unpacks them: slabs, cells, pitch, width, height.
    std::string input = std::to_string(SLABS) + " " + std::to_string(CELLS) + " " + std::to_string(PITCH) + " " +
                        std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + "\n";
    for (uint32_t i = 0; i < QUERIES; ++i) {
        Vec2 a = centreOf(random() % SLABS, random() % CELLS);
        Vec2 b = centreOf(random() % SLABS, random() % CELLS);
        queries.push_back({a, b});
        char line[96];
        // Nine significant digits carry a float through text unchanged, so both searches get the
        // same end points.
        std::snprintf(line, sizeof(line), "%.9g %.9g %.9g %.9g\n", a.x, a.y, b.x, b.y);
        input += line;
    }
    PathPosition points[4096];
    uint32_t reached = 0;
    double start = BenchCpuSeconds();
    for (const auto& [a, b] : queries) {
        uint32_t count = 0;
        PathFind(path, {a.x, a.y, 0, nullptr}, {b.x, b.y, 0, nullptr}, 1e9f, 4096, &count, points);
        // A path counts as reaching the goal when its last point equals it exactly. The count is
        // tested first, so an empty path never indexes before the array.
        reached += count > 0 && points[count - 1].x == b.x && points[count - 1].y == b.y;
    }
    // Read before the path data is destroyed; loading is left out as well, just as the script
    // starts its clock after building the graph and reading the queries.
    double ours = BenchCpuSeconds() - start;
    PathDestroy(path);
    LinuxResult reference =
        LinuxRun({"python3", "python3-networkx"}, "python3 -c " + LinuxQuote(REFERENCE_SCRIPT), input, 600000);
    if (reference.exitCode) {
        std::printf("networkx could not be run: %s\n", reference.err.c_str());
        return 1;
    }
    double theirs = std::atof(reference.out.c_str());
    std::printf("%u path searches over %u trapezoids (%u reached the goal): ours %.4f s, networkx A* %.4f s\n", QUERIES,
                SLABS * CELLS, reached, ours, theirs);
    // Rates are better when larger, yet theirs / ours is still the right ratio: 0.1 s against 2 s
    // is 2000 against 100 queries a second, so 20.
    BenchFigure("path_find_per_s_50k", QUERIES / ours, QUERIES / theirs, theirs / ours);
    return 0;
}
