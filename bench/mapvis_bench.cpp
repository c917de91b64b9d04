// A full recast of the map's 400 x 400 block visibility (the heights read again and every ray
// cast) beside one gdal_viewshed viewshed of the same ridged ground written by numpy; the figure is
// recasts per second.
#include <cstdio>
#include <cstring>
#include <string>

#include "benchfigure.h"
#include "engine/map/mapvis_test.h"
#include "testkit/linux.h"

namespace {

const uint32_t VERTICES = 801;

}  // namespace

int main() {
    CVisTestMap map(25);
    LinuxResult reference =
        LinuxRun({"python3", "python3-numpy", "gdal-bin"},
                 "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/visref/ridgeview.py") +
                     " --seed 1 --column 200 --row 200 --above 100 --time",
                 std::string(), 600000);
    const size_t heightBytes = size_t(VERTICES) * VERTICES * sizeof(float);
    double theirs = 0;
    if (reference.exitCode != 0 || reference.out.size() < 12 + heightBytes ||
        std::sscanf(reference.err.c_str(), "gdal_viewshed cpu %lf", &theirs) != 1) {
        std::printf("the reference could not be run: %s\n", reference.err.c_str());
        return 1;
    }
    float camera[3];
    std::memcpy(camera, reference.out.data(), sizeof(camera));
    std::memcpy(g_visTestHeights.data(), reference.out.data() + 12, heightBytes);
    CVisTestMap::LookDown(camera[0], camera[1], 200000.0f);

    // One recast is shorter than the clock's tick under Wine: the figure is the mean of many.
    uint32_t recasts = 0, changed = 0, anyReflect = 0;
    const double start = BenchCpuSeconds();
    double ours = 0;
    while (ours < 1.0) {
        MapVisReset();
        MapVisUpdate(camera[0], camera[1], camera[2], 1000.0f, &changed, &anyReflect);
        if (!changed) {
            std::printf("the visibility was not recast\n");
            return 1;
        }
        ++recasts;
        ours = BenchCpuSeconds() - start;
    }
    ours /= recasts;
    std::printf("a full recast of 400 x 400 blocks (%u timed): ours %.5f s, gdal_viewshed %.4f s\n", recasts, ours,
                theirs);
    BenchFigure("mapvis_recast_per_s_400", 1 / ours, 1 / theirs, theirs / ours);
    return 0;
}
