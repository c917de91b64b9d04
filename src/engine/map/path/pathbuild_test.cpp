/*
 * Checks the path-map build at three levels: the segment BSP alone, single maps built from
 * hand-made outlines, and whole stripped chunks run through PathBloat. Built chunks are loaded
 * again with PathImport, and the tests then ask which points lie on a trapezoid. Where an
 * independent answer is needed, a Python script using shapely works out the geometry from the same
 * data. The fuzz tests mutate one sample and require that an input is either refused or gives a
 * chunk that loads. Helpers that return a PathData leave it to the test to destroy it.
 */
#include "engine/map/path/pathbuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/random.h"
#include "engine/map/path/pathbuildint.h"
#include "engine/map/path/pathtest_test.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Puts the ends in the order PathSegment requires. From (0, 0) to (300, 0) the y values are equal,
// so the greater x wins: upper is (300, 0), lower (0, 0) and the vector (-300, 0). The map index
// is always 0.
PathSegment BuildTestSegment(double x0, double y0, double x1, double y1, uint16_t portal = PATH_NO_PORTAL) {
    bool firstUpper = y0 > y1 || (y0 == y1 && x0 > x1);
    PathVec2d a = {x0, y0}, b = {x1, y1};
    PathVec2d upper = firstUpper ? a : b, lower = firstUpper ? b : a;
    return {upper, lower, {lower.x - upper.x, lower.y - upper.y}, 0, portal};
}

// The closed outline through `corners` as segments.
void BuildTestLoop(const std::vector<PathVec2d>& corners, std::vector<PathSegment>* segments) {
    // The modulo joins the last corner back to the first, so four corners give four segments.
    for (size_t i = 0; i < corners.size(); ++i) {
        const PathVec2d& a = corners[i];
        const PathVec2d& b = corners[(i + 1) % corners.size()];
        segments->push_back(BuildTestSegment(a.x, a.y, b.x, b.y));
    }
}

// A bloated chunk around the path-map records of one built map.
std::string BuildTestChunk(const TArray<uint8_t>& mapRecords) {
    std::string maps;
    // PathBuildMap writes the records of one map only. The count that PathBuildMaps would put in
    // front of them has to be added here.
    PathTestAppend(&maps, uint32_t(1));
    maps.append(reinterpret_cast<const char*>(mapRecords.Ptr()), mapRecords.Count());
    std::string out;
    PathTestAppend(&out, uint32_t(0xEEFE704C));
    // Four bytes wide, as PathBloat writes the version; the stripped form in BloatTestStripped
    // uses a single byte.
    PathTestAppend(&out, uint32_t(12));
    PathTestAppend(&out, uint32_t(1));
    std::string starts;
    PathTestAppend(&starts, uint16_t(0));
    out += PathTestRecord(7, starts);
    out += PathTestRecord(8, maps);
    std::string props;
    PathTestAppend(&props, uint16_t(0));
    out += PathTestRecord(12, props);
    std::string grid;
    PathTestAppend(&grid, uint16_t(0));
    PathTestAppend(&grid, uint16_t(0));
    PathTestAppend(&grid, uint16_t(0));
    out += PathTestRecord(13, grid);
    std::string sync;
    PathTestAppend(&sync, uint32_t(0));
    PathTestAppend(&sync, uint8_t(0));
    out += PathTestRecord(14, sync);
    return out + PathTestRecord(255, "");
}

// The path data of a bloated chunk the build wrote.
PathData* ImportBuilt(const std::string& chunk) {
    const uint32_t keys[4] = {};
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    return PathImport(keys, uint32_t(chunk.size()), chunk.data(), &progress);
}

// Builds map 0 straight from segments and seeds, without the terrain trace or any portals, then
// loads it through the importer. Returns null when the build refuses the outline.
PathData* BuildTestImport(const std::vector<PathSegment>& segments, const std::vector<PathSeed>& seeds) {
    TArray<uint8_t> records;
    PathPortalEnds ends;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    if (!PathBuildMap(0, uint32_t(segments.size()), segments.data(), 0, nullptr, uint32_t(seeds.size()), seeds.data(),
                      &progress, &ends, &records))
        return nullptr;
    return ImportBuilt(BuildTestChunk(records));
}

bool BuildTestInside(PathData* path, float x, float y) {
    return FindTrapezoid(path, {x, y, 0, nullptr}) != nullptr;
}

}  // namespace

// The seed at (50, 50) lies between the two squares, and the area grown from it stops at both
// outlines. So (250, 150), on the other side of the hole, is found, while the hole's middle and
// the points outside are not.
TEST(PathBuild, HoledSquareLocatesAsItsOutline) {
    std::vector<PathSegment> segments;
    BuildTestLoop({{0, 0}, {300, 0}, {300, 300}, {0, 300}}, &segments);
    BuildTestLoop({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, &segments);
    PathData* path = BuildTestImport(segments, {{50, 50, 0}});
    ASSERT_TRUE(path);
    EXPECT_TRUE(BuildTestInside(path, 50, 50));
    EXPECT_TRUE(BuildTestInside(path, 250, 150));
    EXPECT_FALSE(BuildTestInside(path, 150, 150));
    EXPECT_FALSE(BuildTestInside(path, 350, 150));
    EXPECT_FALSE(BuildTestInside(path, -1, 150));
    PathDestroy(path);
}

namespace {

// The square is 6144 units wide. Divided by 64 height columns that is 96 units a step, the factor
// the script and the point checks below use to turn columns and rows into coordinates.
const float BLOAT_TEST_HALF = 3072;
const uint32_t BLOAT_TEST_VERTICES = 64;

// Plateaus as vertex rectangles {column0, row0, column1, row1}, ends inclusive, raised 1000 units.
const uint32_t BLOAT_TEST_PLATEAUS[2][4] = {{10, 10, 20, 20}, {40, 30, 50, 45}};

// A ground-only map: no outlines, portal lines, prop layers or obstacles, so the terrain trace
// alone supplies the segments.
PathBuildInput BloatTestInput() {
    PathBuildInput input;
    input.level = 3;
    input.rect[0] = -BLOAT_TEST_HALF;
    input.rect[1] = -BLOAT_TEST_HALF;
    input.rect[2] = BLOAT_TEST_HALF;
    input.rect[3] = BLOAT_TEST_HALF;
    // The level repeated in the top byte of the flag word, in agreement with input.level. Bit 0
    // stays clear, so PathBuildCollect passes false for the open bit.
    input.flags = 3u << 24;
    input.heightDims[0] = input.heightDims[1] = BLOAT_TEST_VERTICES;
    input.heights.SetCount(BLOAT_TEST_VERTICES * BLOAT_TEST_VERTICES);
    for (uint32_t row = 0; row < BLOAT_TEST_VERTICES; ++row) {
        for (uint32_t column = 0; column < BLOAT_TEST_VERTICES; ++column) {
            float height = 0;
            for (const auto& p : BLOAT_TEST_PLATEAUS) {
                if (column >= p[0] && column <= p[2] && row >= p[1] && row <= p[3])
                    height = -1000;
            }
            // Row by row, the order PathBuildCollect expects.
            input.heights[row * BLOAT_TEST_VERTICES + column] = height;
        }
    }
    return input;
}

// Writes the stripped layout: a 9-byte header, then records whose tags are single bytes with no
// length after them. With n start points the result is 19 + 8n bytes long, which the truncation
// test relies on.
std::string BloatTestStripped(const std::vector<Vec2>& starts, uint32_t reference) {
    std::string out;
    PathTestAppend(&out, uint32_t(0xEEFE704C));
    PathTestAppend(&out, uint8_t(12));
    PathTestAppend(&out, uint32_t(7));
    PathTestAppend(&out, uint8_t(7));
    PathTestAppend(&out, uint16_t(starts.size()));
    for (const Vec2& p : starts)
        PathTestAppend(&out, p);
    PathTestAppend(&out, uint8_t(14));
    PathTestAppend(&out, reference);
    PathTestAppend(&out, uint8_t(0));
    PathTestAppend(&out, uint8_t(255));
    return out;
}

// An empty string stands for a refusal. It cannot be confused with success, because an accepted
// chunk has at least its header. Partial output of a failed run is dropped.
std::string BloatTestRun(const PathBuildInput& input, const std::string& stripped) {
    TArray<uint8_t> out;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    if (!PathBloat(input, uint32_t(stripped.size()), stripped.data(), &progress, &out))
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

// Reads a bloated Path chunk from standard input: prints the checksum of records 8 and 13 by zlib,
// the sync byte, whether map 0's trapezoids overlap (area of the union against the sum), and the
// Hausdorff distance of their union from the rectangle minus the plateaus given as arguments.
const char* BLOAT_TEST_SCRIPT = R"(
import struct, sys, zlib
from shapely.geometry import Polygon, box
from shapely.ops import unary_union
data = sys.stdin.buffer.read()
at = 12
records = {}
def record(at, source=data):
    tag, length = struct.unpack_from('<BI', source, at)
    return tag, length, at + 5
while True:
    tag, length, payload = record(at)
    records[tag] = data[payload:payload + length]
    at = payload + length
    if tag == 255:
        break
maps = records[8]
traps = []
at = 4
tag, length, p = record(at, maps)
counts = struct.unpack_from('<8I', maps, p)
at = p + 32
for want in (11, 1, 2):
    tag, length, p = record(at, maps)
    assert tag == want
    size = 8 * counts[0] if tag == 11 else length
    if tag == 2:
        for i in range(counts[2]):
            v = struct.unpack_from('<4i2H6f', maps, p + 44 * i)
            yt, yb, xlt, xrt, xlb, xrb = v[6:]
            traps.append(Polygon([(xlt, yt), (xrt, yt), (xrb, yb), (xlb, yb)]))
    at = p + size
crc = zlib.crc32(records[8]) ^ zlib.crc32(records[13])
union = unary_union(traps)
overlap = sum(t.area for t in traps) - union.area
half, plateaus = float(sys.argv[1]), sys.argv[2:]
expected = box(-half, -half, half, half)
for p in plateaus:
    c0, r0, c1, r1 = map(int, p.split(','))
    expected = expected.difference(box(-half + 96 * c0, half - 96 * r1, -half + 96 * c1, half - 96 * r0))
print(crc, records[14][4], '%.3f' % overlap, '%.3f' % union.hausdorff_distance(expected), len(traps))
)";

// The starting values fail the checks, so a script that prints nothing cannot pass: the mismatch
// is neither 0 nor 1, and the distances are far beyond their limits.
struct BloatTestVerdict {
    uint32_t crc = 0;
    int mismatch = -1;
    double overlap = 1e9;
    double hausdorff = 1e9;
    uint32_t trapezoids = 0;
};

BloatTestVerdict BloatTestJudge(const std::string& chunk) {
    // The arguments become "3072 10,10,20,20 40,30,50,45". For the first plateau the script cuts
    // out x from -2112 to -1152 and y from 1152 to 2112, since rows count downward from the top
    // edge.
    std::string args = std::to_string(int(BLOAT_TEST_HALF));
    for (const auto& p : BLOAT_TEST_PLATEAUS)
        args += " " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                std::to_string(p[3]);
    // The chunk itself goes in on standard input, the expected geometry as arguments.
    LinuxResult result =
        LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(BLOAT_TEST_SCRIPT) + " " + args, chunk);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    BloatTestVerdict verdict;
    // The order has to follow the script's print call.
    std::stringstream(result.out) >> verdict.crc >> verdict.mismatch >> verdict.overlap >> verdict.hausdorff >>
        verdict.trapezoids;
    return verdict;
}

}  // namespace

TEST(PathBloatFixture, PlateausGiveNonOverlappingTrapezoidsNearTheWalkableArea) {
    PathBuildInput input = BloatTestInput();
    // The checksum of the build is not known yet, so the first run uses reference 0 and the
    // script's zlib value serves as the reference for the second.
    std::string first = BloatTestRun(input, BloatTestStripped({{0, 0}}, 0));
    ASSERT_FALSE(first.empty());
    BloatTestVerdict verdict = BloatTestJudge(first);
    // The bare square would need only one trapezoid; cutting two plateaus out of it takes more
    // than four.
    EXPECT_GT(verdict.trapezoids, 4u);
    EXPECT_LT(verdict.overlap, 1.0);
    // The traced outline is simplified and follows the height grid, so it is not expected to match
    // exactly. The limit is a little under two and a half steps of 96 units.
    EXPECT_LE(verdict.hausdorff, 232.0);
    // Reference 0 counts as in sync only if the checksum happens to be 0 too.
    EXPECT_EQ(verdict.mismatch, verdict.crc != 0 ? 1 : 0);
    // With the reference the build yields, the same bytes but for the sync record say in sync.
    std::string second = BloatTestRun(input, BloatTestStripped({{0, 0}}, verdict.crc));
    BloatTestVerdict again = BloatTestJudge(second);
    EXPECT_EQ(again.crc, verdict.crc);
    // Zero here also shows that the CRC of the build agrees with the one zlib computes over
    // records 8 and 13.
    EXPECT_EQ(again.mismatch, 0);
    ASSERT_EQ(second.size(), first.size());
    // The last 15 bytes are the sync record, a 5-byte tag and length plus 5 bytes of payload, and
    // the empty end record of 5 bytes. Everything before them must be the same in both runs.
    EXPECT_EQ(second.substr(0, second.size() - 15), first.substr(0, first.size() - 15));
    PathData* path = ImportBuilt(second);
    ASSERT_TRUE(path);
    EXPECT_TRUE(PathIsInSync(path));
    // The origin falls on column 32, row 32, which is outside both plateaus.
    EXPECT_TRUE(BuildTestInside(path, 0, 0));
    EXPECT_FALSE(BuildTestInside(path, -3072 + 96 * 15, 3072 - 96 * 15));  // on the first plateau
    // The tile map marks the ground path map's tiles 0 and leaves the plateaus 1.
    const uint32_t tiles[2] = {64, 64};
    TArray<uint8_t> tileMap;
    tileMap.SetCount(64 * 64);
    // PathRasterTileMap only clears tiles, so they have to be set to 1 beforehand for the
    // uncovered ones to stand out.
    std::memset(tileMap.Ptr(), 1, tileMap.Count());
    PathRasterTileMap(path, {-3072, 3072}, tiles, &tileMap);
    // Indexed as row * 64 + column. The last check takes row 35, column 45, which lies in the
    // second plateau's rows 30 to 45 and columns 40 to 50.
    EXPECT_EQ(tileMap[32 * 64 + 32], 0);
    EXPECT_EQ(tileMap[15 * 64 + 15], 1);
    EXPECT_EQ(tileMap[35 * 64 + 45], 1);
    PathDestroy(path);
}

// Reads trapezoids ("T xlt xrt yt xlb xrb yb") and outline pieces ("S x0 y0 x1 y1"): prints the
// length of the boundary of the trapezoids' union, the pieces' total length, the farthest a
// piece's end or middle lies from that boundary and how much of the boundary no piece covers.
const char* OUTLINE_TEST_SCRIPT = R"(
import sys
from shapely.geometry import Polygon, LineString, Point
from shapely.ops import unary_union
traps, pieces = [], []
for line in sys.stdin:
    f = line.split()
    v = [float(x) for x in f[1:]]
    if f[0] == 'T':
        xlt, xrt, yt, xlb, xrb, yb = v
        traps.append(Polygon([(xlt, yt), (xrt, yt), (xrb, yb), (xlb, yb)]))
    else:
        pieces.append(LineString([(v[0], v[1]), (v[2], v[3])]))
boundary = unary_union(traps).boundary
far = max(boundary.distance(Point(p)) for s in pieces for p in (s.coords[0], s.coords[1], s.interpolate(0.5, normalized=True)))
open_part = boundary.difference(unary_union(pieces).buffer(0.01)).length
print('%.3f %.3f %.4f %.4f' % (boundary.length, sum(s.length for s in pieces), far, open_part))
)";

TEST(PathBloatFixture, TheDebugOutlineIsTheBoundaryOfTheGroundMap) {
    std::string plateaus = BloatTestRun(BloatTestInput(), BloatTestStripped({{0, 0}}, 0));
    ASSERT_FALSE(plateaus.empty());
    // One map comes from the full build, the other is a hand-made holed square, so the outline is
    // tested on a traced shape and on a simple one.
    for (PathData* path : {PathTestImport(plateaus), PathTestImport(PathTestChunk({PathTestHoledSquare()}, {0}))}) {
        ASSERT_TRUE(path);
        TArray<PathOutlineSegment> segments;
        PathCollectOutline(path, &segments);
        std::ostringstream input;
        // Nine significant digits are enough to carry any float through text unchanged, so the
        // script works on the same coordinates as the trapezoids.
        input.precision(9);
        const PathMap& ground = path->staticData->map[0];
        for (uint32_t i = 0; i < ground.trapezoidCount; ++i) {
            // The fields go out in the order the script unpacks them: top left, top right and top
            // y, then the same for the bottom.
            const PathTrapezoid& t = ground.trapezoids[i];
            input << "T " << t.xLeftTop << " " << t.xRightTop << " " << t.yTop << " " << t.xLeftBottom << " "
                  << t.xRightBottom << " " << t.yBottom << "\n";
        }
        for (const PathOutlineSegment& s : segments)
            input << "S " << s.from.x << " " << s.from.y << " " << s.to.x << " " << s.to.y << "\n";
        LinuxResult result = LinuxRun({"python3", "python3-shapely"},
                                      "/usr/bin/python3 -c " + LinuxQuote(OUTLINE_TEST_SCRIPT), input.str());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        double boundary = 0, total = 0, far = 1e9, open = 1e9;
        std::stringstream(result.out) >> boundary >> total >> far >> open;
        EXPECT_GT(boundary, 0.0);
        // Three checks work together. Equal lengths rule out doubled pieces, the small distance
        // keeps each piece on the boundary, and the last one shows that no stretch of the boundary
        // was left out. One alone would let the other errors through.
        EXPECT_NEAR(total, boundary, 0.01) << result.out;
        EXPECT_LT(far, 0.001) << result.out;
        EXPECT_LT(open, 0.01) << result.out;
        PathDestroy(path);
    }
}

// A split's t runs from 0 at the upper end to 1 at the lower. The segment tested goes from (0, 10)
// to (0, 0), so a crossing at y = 5 has t = 0.5. In the partial overlap, the earlier segment ends
// at y = 4, which gives t = (10 - 4) / 10 = 0.6; the crossing at y = 8 has t = 0.2 and is dropped
// as covered.
TEST(PathBsp, SplitsAsTheTableSays) {
    struct Case {
        std::vector<PathSegment> earlier;
        PathSegment segment;
        std::vector<PathSplit> expected;
    };
    const Case cases[] = {
        {{}, BuildTestSegment(0, 10, 0, 0), {{0, 1}, {1, 1}}},
        // Starting at an earlier end: no new vertex there.
        {{BuildTestSegment(0, 10, 10, 10)}, BuildTestSegment(0, 10, 0, 0), {{0, 0}, {1, 1}}},
        // Crossing in both interiors: a new vertex.
        {{BuildTestSegment(-5, 5, 5, 5)}, BuildTestSegment(0, 10, 0, 0), {{0, 1}, {0.5, 1}, {1, 1}}},
        // Ending in another's interior: no extra parameter.
        {{BuildTestSegment(-5, 0, 5, 0)}, BuildTestSegment(0, 10, 0, 0), {{0, 1}, {1, 1}}},
        // Through another's end point: that parameter without a vertex.
        {{BuildTestSegment(0, 5, 5, 5)}, BuildTestSegment(0, 10, 0, 0), {{0, 1}, {0.5, 0}, {1, 1}}},
        // Wholly on an earlier collinear segment: nothing.
        {{BuildTestSegment(0, 20, 0, -10)}, BuildTestSegment(0, 10, 0, 0), {}},
        // A partial overlap: what it covers (the start and a crossing in it) is dropped, the rest
        // starts at the earlier segment's end.
        {{BuildTestSegment(0, 20, 0, 4), BuildTestSegment(-5, 8, 5, 8)},
         BuildTestSegment(0, 10, 0, 0),
         {{0.6, 0}, {1, 1}}},
        // Collinear neighbours sharing an end only: the shared end makes no vertex.
        {{BuildTestSegment(0, 20, 0, 10)}, BuildTestSegment(0, 10, 0, 0), {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        // Every case gets an empty tree, so earlier segments of one case cannot cut those of
        // another.
        PathBsp* bsp = PathBspCreate(0);
        std::vector<PathSplit> splits;
        PathSegment stored;
        for (const PathSegment& earlier : c.earlier)
            PathBspInsert(bsp, earlier, &stored, &splits);
        // PathBspInsert clears the list at its start, so after this call it holds the splits of
        // the tested segment alone.
        PathBspInsert(bsp, c.segment, &stored, &splits);
        // Has to stop the test on failure, because the loop below indexes both lists by the same
        // i. The pointer difference prints the number of the case.
        ASSERT_EQ(splits.size(), c.expected.size()) << &c - cases;
        for (size_t i = 0; i < splits.size(); ++i) {
            EXPECT_DOUBLE_EQ(splits[i].t, c.expected[i].t) << &c - cases;
            EXPECT_EQ(splits[i].makeVertex, c.expected[i].makeVertex) << &c - cases << " " << i;
        }
        PathBspDestroy(bsp);
    }
}

TEST(PathBloatFixture, StartPointsBecomeSeedsOnMultiplesOfFour) {
    PathBuildInput input = BloatTestInput();
    // Values on both sides of zero show that rounding comes before the cut toward zero: 5.6 goes
    // to 6 and then 4, -9 goes to -8, and 130.4 goes to 130 and then 128.
    std::string chunk = BloatTestRun(input, BloatTestStripped({{5.6f, -5.6f}, {-9.0f, 130.4f}}, 0));
    ASSERT_FALSE(chunk.empty());
    PathData* path = ImportBuilt(chunk);
    ASSERT_TRUE(path);
    const PathMap& ground = path->staticData->map[0];
    ASSERT_EQ(ground.seedCount, 2u);
    EXPECT_EQ(ground.seeds[0].x, 4);
    EXPECT_EQ(ground.seeds[0].y, -4);
    EXPECT_EQ(ground.seeds[1].x, -8);
    EXPECT_EQ(ground.seeds[1].y, 128);
    // The stripped chunk carries reference 0, which this build's checksum does not equal. The
    // chunk still loads; it is only reported as out of sync.
    EXPECT_FALSE(PathIsInSync(path));
    PathDestroy(path);
}

TEST(PathBloatFixture, RefusesStartPointsBeyondTheSeedRangeAndShortLists) {
    PathBuildInput input = BloatTestInput();
    // Just past the limit of 131071 that SeedInRange applies. The strip is well formed, so the
    // refusal comes from the collecting step.
    EXPECT_TRUE(BloatTestRun(input, BloatTestStripped({{131072.0f, 0}}, 0)).empty());
    std::string stripped = BloatTestStripped({{0, 0}, {10, 10}}, 0);
    // The first 12 bytes reach through the point count, which leaves 8 bytes for points. The count
    // says 2 and needs 16, so CopyStartPoints refuses the list.
    EXPECT_TRUE(BloatTestRun(input, stripped.substr(0, 20)).empty());
    // Cutting one byte removes the end tag, which PathBloat reads last of all. The maps have been
    // built by then, yet the result is still a refusal.
    EXPECT_TRUE(BloatTestRun(input, stripped.substr(0, stripped.size() - 1)).empty());
}

namespace {

// Faces of the lines' arrangement: reads "x0 y0 x1 y1" segments, then a blank line, then the seed
// "x y", then points "x y"; prints for each point whether the face holding the seed contains it
// and its distance from that face's boundary.
const char* ARRANGEMENT_SCRIPT = R"(
import sys
from shapely.geometry import LineString, Point
from shapely.ops import polygonize, unary_union
lines, rest = sys.stdin.read().split('\n\n')
segments = [LineString([tuple(map(float, l.split()[:2])), tuple(map(float, l.split()[2:]))]) for l in lines.splitlines()]
rest = rest.split('\n')
seed = Point(*map(float, rest[0].split()))
face = [f for f in polygonize(unary_union(segments)) if f.contains(seed)]
face = min(face, key=lambda f: f.area)
for l in rest[1:]:
    if l.strip():
        p = Point(*map(float, l.split()))
        print(int(face.contains(p)), '%.4f' % face.boundary.distance(p))
)";

// Corners stand at equal angles around (cx, cy), each at a random distance between r0 and r1. They
// are rounded to whole units so that std::to_string, with its six decimals, passes them to the
// script exactly.
std::vector<PathVec2d> ArrangementStar(RandomMinStd* random, uint32_t corners, double r0, double r1, double cx,
                                       double cy) {
    std::vector<PathVec2d> star;
    for (uint32_t i = 0; i < corners; ++i) {
        double angle = 6.283185307179586 * i / corners;
        double r = r0 + (r1 - r0) * RandomMinStdFloat(random);
        star.push_back({std::round(cx + r * std::cos(angle)), std::round(cy + r * std::sin(angle))});
    }
    return star;
}

}  // namespace

TEST(PathBuild, CrossingOutlinesLocateAsTheSeedsFaceOfTheirArrangement) {
    RandomMinStd random;
    // A fixed seed gives the same outlines and sample points on every run, so a failure can be
    // repeated.
    RandomMinStdSeed(&random, 4321);
    for (int round = 0; round < 4; ++round) {
        std::vector<PathSegment> segments;
        BuildTestLoop(ArrangementStar(&random, 24, 700, 1000, 0, 0), &segments);
        BuildTestLoop(ArrangementStar(&random, 12, 100, 300, 0, 0), &segments);
        // A square across the outer outline and a wall crossing the hole: crossings and T-junctions.
        double s = 600 + 100 * round;
        // The square moves out by 100 units each round, so it meets the rest of the outline
        // differently from one round to the next.
        BuildTestLoop({{s, s}, {s + 600, s}, {s + 600, s + 600}, {s, s + 600}}, &segments);
        // The hole's corners lie at most about 300 units from the centre, so this wall crosses the
        // hole and both its ends hang free in the area around it. Its left end sinks by 20 units a
        // round, which changes the slope.
        segments.push_back(BuildTestSegment(-450, -20 * round, 450, 30));
        // About 583 units from the centre: beyond the inner star, whose corners reach about 300,
        // and inside the outer one, whose corners start at about 700. The script picks the face
        // holding this same point.
        const PathSeed seed = {-500, -300, 0};
        CTestLogCapture log;
        PathData* path = BuildTestImport(segments, {seed});
        std::wstring logged;
        for (const std::wstring& line : log.Lines())
            logged += line + L"\n";
        ASSERT_TRUE(path) << round << std::string(logged.begin(), logged.end());
        std::string input;
        for (const PathSegment& segment : segments)
            input += std::to_string(segment.upper.x) + " " + std::to_string(segment.upper.y) + " " +
                     std::to_string(segment.lower.x) + " " + std::to_string(segment.lower.y) + "\n";
        // The extra newline makes the blank line at which the script separates the segments from
        // the seed and the points.
        input += "\n" + std::to_string(seed.x) + " " + std::to_string(seed.y) + "\n";
        std::vector<Vec2> points;
        for (int i = 0; i < 1500; ++i) {
            // Braced initialisers are evaluated from left to right, so x takes the first random
            // number and y the second, whatever the compiler. The range reaches past the outer
            // star on every side.
            Vec2 p = {-1300 + RandomMinStdFloat(&random) * 2600, -1300 + RandomMinStdFloat(&random) * 2600};
            points.push_back(p);
            char line[64];
            snprintf(line, sizeof(line), "%.9g %.9g\n", p.x, p.y);
            input += line;
        }
        LinuxResult result =
            LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(ARRANGEMENT_SCRIPT), input);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::stringstream lines(result.out);
        for (const Vec2& p : points) {
            int inside;
            double distance;
            // The script answers one line per point in the order given, so the two sequences are
            // read in step. A missing line ends the test instead of shifting the answers.
            ASSERT_TRUE(lines >> inside >> distance);
            // Points within half a unit of the face's boundary are not judged, as a slight shift
            // of a built edge would change their side.
            if (distance > 0.5) {
                EXPECT_EQ(BuildTestInside(path, p.x, p.y), inside != 0) << round << ": " << p.x << "," << p.y;
            }
        }
        PathDestroy(path);
    }
}

namespace {

// A fuzz sample: u32 width, u32 height, the heights, u32 point count, the points, then the
// stripped chunk. The ground is 20 tiles square with one plateau; a walled bay opens through a
// portal onto an enclosed sliver, and layer 1 is a deck whose edge is the portal's far side.
const uint32_t BUILD_FUZZ_TILES = 20;
// Half of 1920 units; with 20 tiles a side this keeps the 96-unit step of the larger test map.
const float BUILD_FUZZ_HALF = 960;

// The reader in BuildFuzzBloat takes the fields in exactly this order and has to change together
// with it. Tests also pick mutations of this sample by number, so altering its bytes changes what
// those numbers stand for.
std::string BuildFuzzSample() {
    std::string sample;
    PathTestAppend(&sample, BUILD_FUZZ_TILES);
    PathTestAppend(&sample, BUILD_FUZZ_TILES);
    for (uint32_t row = 0; row < BUILD_FUZZ_TILES; ++row) {
        for (uint32_t column = 0; column < BUILD_FUZZ_TILES; ++column)
            PathTestAppend(&sample, float(column >= 2 && column <= 5 && row >= 12 && row <= 16 ? -800 : 0));
    }
    // A point that is not open starts a segment to the next one. The first four points give three
    // sides of the bay, with x = -500 left open; the next four close the sliver between x = 500
    // and 510; the five on layer 1 form a closed loop. The two portal points share id 3 and name
    // each other's layer, which is how the sides are matched. The ground's portal edge runs
    // upward, so DIR_A becomes 0x4.
    const PropCollisionPoint points[] = {
        {-500, -500, 0, 0, 0, 0, 0},
        {500, -500, 0, 0, PROP_POINT_PORTAL | PROP_POINT_DIR_A, 3, 1},
        {500, 500, 0, 0, 0, 0, 0},
        {-500, 500, 0, 0, PROP_POINT_OPEN, 0, 0},
        {500, -500, 0, 0, 0, 0, 0},
        {510, -500, 0, 0, 0, 0, 0},
        {510, 500, 0, 0, 0, 0, 0},
        {500, 500, 0, 0, PROP_POINT_OPEN, 0, 0},
        {-400, -400, 0, 1, 0, 0, 0},
        {400, -400, 0, 1, PROP_POINT_PORTAL, 3, 0},
        {400, 400, 0, 1, 0, 0, 0},
        {-400, 400, 0, 1, 0, 0, 0},
        {-400, -400, 0, 1, PROP_POINT_OPEN, 0, 0},
        {0, 0, 0, 1, PROP_POINT_SEED, 0, 0},
    };
    PathTestAppend(&sample, uint32_t(std::size(points)));
    for (const PropCollisionPoint& p : points)
        PathTestAppend(&sample, p);
    // The first start point lies in the bay, the second on the ground outside it.
    return sample + BloatTestStripped({{0, 0}, {700, 700}}, 0);
}

// The bloated chunk of a sample, empty when it is refused.
std::string BuildFuzzBloat(const uint8_t* data, size_t bytes) {
    const uint8_t* end = data + bytes;
    // Copies only when enough bytes are left, and moves the cursor past them. A sample cut short
    // by a mutation therefore ends in a refusal and not in a read beyond its end.
    auto take = [&](void* out, size_t size) {
        if (size_t(end - data) < size)
            return false;
        std::memcpy(out, data, size);
        data += size;
        return true;
    };
    PathBuildInput input;
    input.level = 3;
    input.rect[0] = input.rect[1] = -BUILD_FUZZ_HALF;
    input.rect[2] = input.rect[3] = BUILD_FUZZ_HALF;
    input.flags = 3u << 24;
    uint32_t pointCount;
    // The dimensions come from mutated bytes. Capping each at 40 keeps the array to at most 1600
    // heights; the read stands first, so the comparisons never see unset values.
    if (!take(input.heightDims, 8) || input.heightDims[0] > 40 || input.heightDims[1] > 40)
        return std::string();
    input.heights.SetCount(input.heightDims[0] * input.heightDims[1]);
    // The same kind of cap for the points: the count has to be read and found to be at most 64
    // before the list is sized from it.
    if (!take(input.heights.Ptr(), input.heights.Bytes()) || !take(&pointCount, 4) || pointCount > 64)
        return std::string();
    input.points.SetCount(pointCount);
    if (!take(input.points.Ptr(), input.points.Bytes()))
        return std::string();
    // Two pathable layers, the ground's entry and one for prop 9. PathBuildMaps therefore refuses
    // a mutation that leaves layer 1 without segments, since only one map would result.
    input.layerProps.Add(0);
    input.layerProps.Add(9);
    // Whatever follows the points is taken as the stripped chunk, so mutations reach its header
    // and records too.
    return BloatTestRun(input, std::string(reinterpret_cast<const char*>(data), size_t(end - data)));
}

// A refusal is a valid outcome and ends the run quietly. Once the build accepts an input, though,
// the chunk must load, which is the property the fuzz test is after.
void BuildFuzzRun(const uint8_t* data, size_t bytes) {
    std::string chunk = BuildFuzzBloat(data, bytes);
    if (chunk.empty())
        return;
    PathData* path = ImportBuilt(chunk);
    ASSERT_TRUE(path);
    RandomMinStd random;
    RandomMinStdSeed(&random, 5);
    // The searches run for their side effects, with no check on the route found. Starts alternate
    // between the ground and layer 1 while goals stay on the ground, so some searches have to use
    // the portal. Coordinates reach 40 units past the map's edge.
    for (int i = 0; i < 10; ++i) {
        PathPosition start = {RandomMinStdFloat(&random) * 2000 - 1000, RandomMinStdFloat(&random) * 2000 - 1000,
                              uint32_t(i % 2), nullptr};
        PathPosition goal = {RandomMinStdFloat(&random) * 2000 - 1000, RandomMinStdFloat(&random) * 2000 - 1000, 0,
                             nullptr};
        PathPosition way[8];
        uint32_t count;
        // The 8 passed here must not exceed the size of `way`.
        PathFind(path, start, goal, 5000, 8, &count, way);
    }
    PathDestroy(path);
}

}  // namespace

TEST(PathBloatFixture, BridgeLayerGetsItsOwnMapWithAPairedPortal) {
    std::string sample = BuildFuzzSample();
    CTestLogCapture log;
    std::string chunk = BuildFuzzBloat(reinterpret_cast<const uint8_t*>(sample.data()), sample.size());
    std::wstring logged;
    for (const std::wstring& line : log.Lines())
        logged += line + L"\n";
    ASSERT_FALSE(chunk.empty()) << std::string(logged.begin(), logged.end());
    PathData* path = ImportBuilt(chunk);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->staticData->map.Count(), 2u);
    // Prop 9 is the second entry of the layer list, and that position is the index of its map.
    EXPECT_EQ(PathGetMapIndex(path, 9, 0), 1u);
    const PathMap& ground = path->staticData->map[0];
    const PathMap& deck = path->staticData->map[1];
    ASSERT_EQ(ground.portalCount, 1u);
    ASSERT_EQ(deck.portalCount, 1u);
    // Each side must point at the other's entry, not merely at some portal of the right map.
    EXPECT_EQ(ground.portals[0].pair, &deck.portals[0]);
    EXPECT_EQ(deck.portals[0].pair, &ground.portals[0]);
    EXPECT_GT(deck.portals[0].trapezoidCount, 0u);
    EXPECT_TRUE(FindTrapezoid(path, {0, 0, 1, nullptr}));
    // The deck ends at x = 400. The bay of the ground map does reach past 450, so finding a
    // trapezoid here would mean the layers had been mixed up.
    EXPECT_FALSE(FindTrapezoid(path, {450, 0, 1, nullptr}));
    // The sliver holds no seed, and growth from the bay stops at the portal line, so the ground
    // map must not cover it.
    EXPECT_FALSE(FindTrapezoid(path, {505, 0, 0, nullptr}));  // the sliver behind the portal
    EXPECT_TRUE(FindTrapezoid(path, {0, 0, 0, nullptr}));
    PathDestroy(path);
}

TEST(PathBloatFixture, APortalIntoItsOwnLayerBecomesTwoDefinitionsPairedWithEachOther) {
    // Case 307 of the fuzz run (seed 143) turns the ground's bridge portal, id 3, back into the
    // ground; the deck's portal 3 into the ground then finds no partner left.
    const std::string mutated = TestFuzzMutate(BuildFuzzSample(), 143, 307);
    CTestLogCapture log;
    const std::string chunk = BuildFuzzBloat(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size());
    // The build accepts this input: a target of map 0 is below the number of maps built, so the
    // portal check in PathBuildMaps lets it through.
    ASSERT_FALSE(chunk.empty());
    PathData* path = ImportBuilt(chunk);
    ASSERT_TRUE(path);
    const PathMap& ground = path->staticData->map[0];
    ASSERT_EQ(ground.portalCount, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(ground.portals[i].otherMap, 0u);
        // With two entries 1 - i is the other one, so this requires a mutual pair and rules out an
        // entry paired with itself.
        EXPECT_EQ(ground.portals[i].pair, &ground.portals[1 - i]);
    }
    ASSERT_EQ(path->staticData->map[1].portalCount, 1u);
    // A portal without a partner does not stop the chunk from loading; it is left with a null
    // pair.
    EXPECT_EQ(path->staticData->map[1].portals[0].pair, nullptr);
    PathDestroy(path);
}

TEST(PathBuildFuzz, MutatedInputBuildsLoadableMapsOrIsRefused) {
    // Uses the same sample and seed 143 as the tests with numbered cases, so a case that fails
    // here can be rebuilt on its own with TestFuzzMutate.
    TestFuzz({BuildFuzzSample()}, 143, 8, BuildFuzzRun);
}

TEST(PathBuildFuzz, InputsALongerRunFoundAreRefusedLogged) {
    // Mutations of the sample (seed 143) that stopped the program on an assertion (828, 3858) or
    // built a chunk the loader refuses (1414).
    const std::pair<size_t, const wchar_t*> cases[] = {
        {828, L"Failure: Segment leaves the decomposition"},
        {3858, L"Failure: Portal end at"},
        {1414, L"Path: Portal 3 of path map 0 leads to path map 1025 of 2"},
    };
    const std::string sample = BuildFuzzSample();
    // The number and the seed together rebuild one mutation. They hold only as long as the sample
    // and the mutator stay the same; after a change to either, the cases have to be found anew.
    for (const auto& [index, text] : cases) {
        SCOPED_TRACE(index);
        std::string mutated = TestFuzzMutate(sample, 143, index);
        CTestLogCapture log;
        // An empty string means PathBloat returned false and the program kept running, which is
        // half of what is asked; the log line below is the other half.
        EXPECT_EQ(BuildFuzzBloat(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size()), std::string());
        bool logged = false;
        for (const std::wstring& line : log.Lines())
            logged = logged || line.find(text) == 0;
        EXPECT_TRUE(logged);
    }
}
