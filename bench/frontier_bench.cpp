// The world map's frontier march beside scikit-image's find_contours on the Linux side: seconds to
// find the zero lines of one side's field of 60 held places over the contested world. Ours counts
// sampling the field as well, as the map pays for it; find_contours gets the samples ready made.
// Both count the CPU time of the thread that works. Ratios above 1 mean ours is better.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "benchfigure.h"
#include "testkit/linux.h"
#include "ui/game/map/gmmapfrontierint.h"

namespace {

const int RUNS = 3;
// Marches per timed run: one march is shorter than the thread clock's tick.
const int MARCHES = 20;
const uint32_t PLACES = 60;
const float WORLD_UNITS = 4096.0f;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    GmMapFrontierField* field = GmMapFrontierFieldCreate();
    GmMapFrontierSetFalloff(field, 20.0f, 500.0f, 1000.0f, 0.0f);
    field->cellSize = 25.0f;
    std::mt19937 random(114);
    std::uniform_real_distribution<float> coordinate(0, WORLD_UNITS);
    for (uint32_t i = 0; i < PLACES; ++i) {
        const float x = coordinate(random), y = coordinate(random);
        // Two territories with a ragged border down the middle.
        GmMapFrontierSetControlPoint(field, i, x + (random() % 800) < WORLD_UNITS / 2 + 400 ? 0 : 1, x, y);
    }
    const GmMapFrontierRaster raster = GmMapFrontierCalcRaster(field);
    std::vector<double> times;
    uint32_t intercepts = 0;
    for (int run = 0; run < RUNS; ++run) {
        const double start = BenchCpuSeconds();
        for (int march = 0; march < MARCHES; ++march) {
            GmMapFrontierChains chains;
            GmMapFrontierMarch(field, 0, raster, &chains);
            intercepts = chains.nodes.Count();
            GmMapFrontierChainsFree(&chains);
        }
        times.push_back((BenchCpuSeconds() - start) / MARCHES);
    }
    const double ours = Median(times);

    std::string input = std::to_string(raster.rows) + " " + std::to_string(raster.columns) + "\n";
    for (uint32_t i = 0; i < raster.rows; ++i) {
        for (uint32_t j = 0; j < raster.columns; ++j) {
            const Vec2 at = {raster.x0 + float(j + 1) * field->cellSize, raster.y0 + float(i + 1) * field->cellSize};
            char value[24];
            std::snprintf(value, sizeof(value), "%.9g ", GmMapFrontierSampleField(field, 0, at).value);
            input += value;
        }
    }
    GmMapFrontierFieldDestroy(field);
    const char* script =
        "import sys, time, statistics, numpy as np\n"
        "from skimage.measure import find_contours\n"
        "words = sys.stdin.read().split()\n"
        "rows, cols = int(words[0]), int(words[1])\n"
        "grid = np.array(words[2:], dtype=np.float64).reshape(rows, cols)\n"
        "times = []\n"
        "for run in range(int(sys.argv[1])):\n"
        "    start = time.thread_time()\n"
        "    for march in range(int(sys.argv[2])):\n"
        "        contours = find_contours(grid, 0.0)\n"
        "    times.append((time.thread_time() - start) / int(sys.argv[2]))\n"
        "print(statistics.median(times), sum(len(c) for c in contours))\n";
    LinuxResult reference = LinuxRun({"python3", "python3-numpy", "python3-skimage"},
                                     "python3 -c " + LinuxQuote(script) + " " + std::to_string(RUNS) + " " +
                                         std::to_string(MARCHES),
                                     input, 600000);
    if (reference.exitCode) {
        std::printf("find_contours could not be run: %s\n", reference.err.c_str());
        return 1;
    }
    const double theirs = std::atof(reference.out.c_str());
    const size_t theirVertices = std::strtoul(reference.out.c_str() + reference.out.find(' '), nullptr, 10);
    std::printf("frontier of %u places on a %u x %u raster: ours %.4f s (%u intercepts, sampling included), "
                "find_contours %.4f s (%zu vertices)\n",
                PLACES, raster.columns, raster.rows, ours, intercepts, theirs, theirVertices);
    std::printf("bench frontier_march_seconds %.6f %.6f %.3f\n", ours, theirs, theirs / ours);
    return 0;
}
