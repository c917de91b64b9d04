// The visibility against gdal_viewshed on ridged ground written by numpy: the blocks the rays
// mark lie between what gdal sees on the block maxima and what it sees on the block minima.
#include "engine/map/mapvis.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/map/mapvis_test.h"
#include "testkit/linux.h"

namespace {

const uint32_t GDAL_VIS_VERTICES = 801;
const size_t GDAL_VIS_BLOCKS = size_t(MAP_CX) * MAP_CY;

struct GdalVisView {
    float camera[3];
    std::vector<uint8_t> lower;  // gdal's visible blocks on the maxima
    std::vector<uint8_t> upper;  // and on the minima with the relief added
};

// Runs the reference for `options`, loads its heights into the terrain double.
bool GdalVisRun(const std::string& options, GdalVisView* view) {
    LinuxResult result = LinuxRun({"python3", "python3-numpy", "gdal-bin"},
                                  "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/visref/ridgeview.py") +
                                      " " + options);
    const size_t heightBytes = size_t(GDAL_VIS_VERTICES) * GDAL_VIS_VERTICES * sizeof(float);
    if (result.exitCode != 0 || result.out.size() != 12 + heightBytes + 2 * GDAL_VIS_BLOCKS) {
        ADD_FAILURE() << result.exitCode << " " << result.err;
        return false;
    }
    const char* at = result.out.data();
    std::memcpy(view->camera, at, 12);
    at += 12;
    EXPECT_EQ(g_visTestHeights.size() * sizeof(float), heightBytes);
    std::memcpy(g_visTestHeights.data(), at, heightBytes);
    at += heightBytes;
    view->lower.assign(at, at + GDAL_VIS_BLOCKS);
    view->upper.assign(at + GDAL_VIS_BLOCKS, at + 2 * GDAL_VIS_BLOCKS);
    return true;
}

}  // namespace

TEST(MapVisGdal, RaysLieBetweenTheViewshedsOfTheBlockMaximaAndMinima) {
    const char* const cases[] = {
        "--seed 1 --column 200 --row 200 --above 100",
        "--seed 7 --column 195 --row 206 --above 400",
    };
    for (const char* options : cases) {
        CVisTestMap map(25);
        GdalVisView view;
        if (!GdalVisRun(options, &view))
            return;
        CVisTestMap::LookDown(view.camera[0], view.camera[1], 200000.0f);
        uint32_t changed = 0, anyReflect = 0;
        MapVisUpdate(view.camera[0], view.camera[1], view.camera[2], 1000.0f, &changed, &anyReflect);
        const uint32_t* raw = MapVisTestGetRaw(MAP_VIS_NORMAL);
        uint32_t missed = 0, extra = 0, marked = 0, lowerCount = 0, upperCount = 0;
        for (uint32_t y = 1; y < MAP_CY - 1; ++y) {
            for (uint32_t x = 1; x < MAP_CX - 1; ++x) {
                const bool ours = VisTestBit(raw, MAP_CX_DWORDS, x, y);
                const size_t i = size_t(y) * MAP_CX + x;
                missed += view.lower[i] && !ours;
                extra += ours && !view.upper[i];
                marked += ours;
                lowerCount += view.lower[i];
                upperCount += view.upper[i];
            }
        }
        const uint32_t tolerance = 398 * 398 / 50;
        EXPECT_LE(missed + extra, tolerance) << options;
        // The band is narrow enough for the check to mean something.
        EXPECT_LT(lowerCount, marked) << options;
        EXPECT_LT(marked, upperCount) << options;
        std::printf("%s: gdal %u..%u, ours %u; seen by gdal but not marked %u, marked beyond gdal %u\n", options,
                    lowerCount, upperCount, marked, missed, extra);
    }
}
