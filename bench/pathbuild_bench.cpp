// Building one path map from 100 000 segments beside shapely's polygonize of the same segments:
// an outer square holding a grid of 158 x 158 small jittered squares as obstacles (the last four
// segments of the 100 000 close the outer square), shuffled as the terrain's segments are. One
// run each; the figure is segments per second.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "benchfigure.h"
#include "benchhash.h"
#include "engine/map/path/pathbuildint.h"
#include "testkit/linux.h"

namespace {

const uint32_t OBSTACLES_PER_SIDE = 158;
const double CELL = 100;
const double HALF = CELL * OBSTACLES_PER_SIDE / 2 + 50;
// The hash of the records the builder has always made of these segments: a faster build must
// write the same path map, byte for byte.
const uint64_t EXPECTED_HASH = 0xF64E539968C34FECull;

PathSegment Segment(double x0, double y0, double x1, double y1) {
    bool firstUpper = y0 > y1 || (y0 == y1 && x0 > x1);
    PathVec2d a = {x0, y0}, b = {x1, y1};
    PathVec2d upper = firstUpper ? a : b, lower = firstUpper ? b : a;
    return {upper, lower, {lower.x - upper.x, lower.y - upper.y}, 0, PATH_NO_PORTAL};
}

void Square(double x0, double y0, double x1, double y1, std::vector<PathSegment>* segments) {
    segments->push_back(Segment(x0, y0, x1, y0));
    segments->push_back(Segment(x1, y0, x1, y1));
    segments->push_back(Segment(x1, y1, x0, y1));
    segments->push_back(Segment(x0, y1, x0, y0));
}

// Reads "x0 y0 x1 y1" lines, polygonizes their union and prints its CPU seconds and face count.
const char* REFERENCE_SCRIPT = R"(
import sys, time
from shapely.geometry import LineString
from shapely.ops import polygonize, unary_union
lines = [LineString([(a, b), (c, d)]) for a, b, c, d in (map(float, l.split()) for l in sys.stdin if l.strip())]
start = time.process_time()
faces = list(polygonize(unary_union(lines)))
print('%.6f %d' % (time.process_time() - start, len(faces)))
)";

}  // namespace

int main() {
    std::mt19937 random(0x143);
    std::uniform_real_distribution<double> jitter(5, 25);
    std::vector<PathSegment> segments;
    for (uint32_t row = 0; row < OBSTACLES_PER_SIDE; ++row) {
        for (uint32_t column = 0; column < OBSTACLES_PER_SIDE; ++column) {
            double x = -HALF + 50 + CELL * column, y = -HALF + 50 + CELL * row;
            Square(std::round(x + jitter(random)), std::round(y + jitter(random)), std::round(x + 50 + jitter(random)),
                   std::round(y + 50 + jitter(random)), &segments);
        }
    }
    Square(-HALF, -HALF, HALF, HALF, &segments);
    std::shuffle(segments.begin(), segments.end(), random);
    std::string input;
    for (const PathSegment& s : segments) {
        char line[96];
        std::snprintf(line, sizeof(line), "%.9g %.9g %.9g %.9g\n", s.upper.x, s.upper.y, s.lower.x, s.lower.y);
        input += line;
    }
    const PathSeed seed = {-HALF + 10, -HALF + 10, 0};
    TArray<uint8_t> records;
    PathPortalEnds ends;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    double start = BenchCpuSeconds();
    bool built = PathBuildMap(0, uint32_t(segments.size()), segments.data(), 0, nullptr, 1, &seed, &progress, &ends,
                              &records);
    double ours = BenchCpuSeconds() - start;
    if (!built) {
        std::printf("the path map was not built\n");
        return 1;
    }
    const uint64_t hash = BenchHash(records.Ptr(), records.Count());
    if (hash != EXPECTED_HASH) {
        std::printf("the path map differs from its recorded result (hash %016llx)\n",
                    static_cast<unsigned long long>(hash));
        return 1;
    }
    LinuxResult reference =
        LinuxRun({"python3", "python3-shapely"}, "python3 -c " + LinuxQuote(REFERENCE_SCRIPT), input, 600000);
    if (reference.exitCode) {
        std::printf("shapely could not be run: %s\n", reference.err.c_str());
        return 1;
    }
    double theirs = std::atof(reference.out.c_str());
    std::printf("%zu segments: our decomposition and path map %.3f s (%u bytes), shapely polygonize %.3f s (%s)\n",
                segments.size(), ours, records.Count(), theirs, reference.out.c_str());
    BenchFigure("path_build_segments_per_s_100k", double(segments.size()) / ours, double(segments.size()) / theirs,
                theirs / ours);
    return 0;
}
