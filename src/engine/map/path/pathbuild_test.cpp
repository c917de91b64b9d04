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
#include "testkit/linux.h"

namespace {

PathSegment BuildTestSegment(double x0, double y0, double x1, double y1, uint16_t portal = PATH_NO_PORTAL) {
    bool firstUpper = y0 > y1 || (y0 == y1 && x0 > x1);
    PathVec2d a = {x0, y0}, b = {x1, y1};
    PathVec2d upper = firstUpper ? a : b, lower = firstUpper ? b : a;
    return {upper, lower, {lower.x - upper.x, lower.y - upper.y}, 0, portal};
}

// The closed outline through `corners` as segments.
void BuildTestLoop(const std::vector<PathVec2d>& corners, std::vector<PathSegment>* segments) {
    for (size_t i = 0; i < corners.size(); ++i) {
        const PathVec2d& a = corners[i];
        const PathVec2d& b = corners[(i + 1) % corners.size()];
        segments->push_back(BuildTestSegment(a.x, a.y, b.x, b.y));
    }
}

// A bloated chunk around the path-map records of one built map.
std::string BuildTestChunk(const TArray<uint8_t>& mapRecords) {
    std::string maps;
    PathTestAppend(&maps, uint32_t(1));
    maps.append(reinterpret_cast<const char*>(mapRecords.Ptr()), mapRecords.Count());
    std::string out;
    PathTestAppend(&out, uint32_t(0xEEFE704C));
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

PathData* BuildTestImport(const std::vector<PathSegment>& segments, const std::vector<PathSeed>& seeds) {
    TArray<uint8_t> records;
    PathPortalEnds ends;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    if (!PathBuildMap(0, uint32_t(segments.size()), segments.data(), 0, nullptr, uint32_t(seeds.size()), seeds.data(),
                      &progress, &ends, &records))
        return nullptr;
    std::string chunk = BuildTestChunk(records);
    const uint32_t keys[4] = {};
    return PathImport(keys, uint32_t(chunk.size()), chunk.data(), &progress);
}

bool BuildTestInside(PathData* path, float x, float y) {
    return FindTrapezoid(path, {x, y, 0, nullptr}) != nullptr;
}

}  // namespace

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

const float BLOAT_TEST_HALF = 3072;
const uint32_t BLOAT_TEST_VERTICES = 64;

// Plateaus as vertex rectangles {column0, row0, column1, row1}, ends inclusive, raised 1000 units.
const uint32_t BLOAT_TEST_PLATEAUS[2][4] = {{10, 10, 20, 20}, {40, 30, 50, 45}};

PathBuildInput BloatTestInput() {
    PathBuildInput input;
    input.level = 3;
    input.rect[0] = -BLOAT_TEST_HALF;
    input.rect[1] = -BLOAT_TEST_HALF;
    input.rect[2] = BLOAT_TEST_HALF;
    input.rect[3] = BLOAT_TEST_HALF;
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
            input.heights[row * BLOAT_TEST_VERTICES + column] = height;
        }
    }
    return input;
}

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

struct BloatTestVerdict {
    uint32_t crc = 0;
    int mismatch = -1;
    double overlap = 1e9;
    double hausdorff = 1e9;
    uint32_t trapezoids = 0;
};

BloatTestVerdict BloatTestJudge(const std::string& chunk) {
    std::string args = std::to_string(int(BLOAT_TEST_HALF));
    for (const auto& p : BLOAT_TEST_PLATEAUS)
        args += " " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                std::to_string(p[3]);
    LinuxResult result =
        LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(BLOAT_TEST_SCRIPT) + " " + args, chunk);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    BloatTestVerdict verdict;
    std::stringstream(result.out) >> verdict.crc >> verdict.mismatch >> verdict.overlap >> verdict.hausdorff >>
        verdict.trapezoids;
    return verdict;
}

}  // namespace

TEST(PathBloatFixture, PlateausGiveNonOverlappingTrapezoidsNearTheWalkableArea) {
    PathBuildInput input = BloatTestInput();
    std::string first = BloatTestRun(input, BloatTestStripped({{0, 0}}, 0));
    ASSERT_FALSE(first.empty());
    BloatTestVerdict verdict = BloatTestJudge(first);
    EXPECT_GT(verdict.trapezoids, 4u);
    EXPECT_LT(verdict.overlap, 1.0);
    EXPECT_LE(verdict.hausdorff, 232.0);
    EXPECT_EQ(verdict.mismatch, verdict.crc != 0 ? 1 : 0);
    // With the reference the build yields, the same bytes but for the sync record say in sync.
    std::string second = BloatTestRun(input, BloatTestStripped({{0, 0}}, verdict.crc));
    BloatTestVerdict again = BloatTestJudge(second);
    EXPECT_EQ(again.crc, verdict.crc);
    EXPECT_EQ(again.mismatch, 0);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(second.substr(0, second.size() - 15), first.substr(0, first.size() - 15));
    const uint32_t keys[4] = {};
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    PathData* path = PathImport(keys, uint32_t(second.size()), second.data(), &progress);
    ASSERT_TRUE(path);
    EXPECT_TRUE(PathIsInSync(path));
    EXPECT_TRUE(BuildTestInside(path, 0, 0));
    EXPECT_FALSE(BuildTestInside(path, -3072 + 96 * 15, 3072 - 96 * 15));  // on the first plateau
    PathDestroy(path);
}
