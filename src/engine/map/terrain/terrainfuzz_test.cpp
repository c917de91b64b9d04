// Mutated terrain data, Stripped and Bloated, fed to the bloat and the import; whatever they
// accept is used as the map would: its shadows decoded, its altitudes, normals and hits queried.
#include "engine/map/terrain/terrainquery.h"

#include "testkit/fuzz.h"
#include "testkit/linux.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the Python generator for one Stripped sample. Its output starts with a 4-byte length, and
// only that many bytes after it are returned.
std::string Strip(uint32_t seed, uint32_t cx, uint32_t cy, const std::string& options) {
    const LinuxResult run = LinuxRun({"python3", "python3-numpy"},
                                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrain/terrainstrip.py") +
                                         " " + std::to_string(seed) + " " + std::to_string(cx) + " " +
                                         std::to_string(cy) + " " + options);
    EXPECT_EQ(0, run.exitCode) << run.err;
    uint32_t length = 0;
    std::memcpy(&length, run.out.data(), 4);
    return run.out.substr(4, length);
}

// The rectangle the data's own dims ask for when small enough to fuzz quickly, else one chunk.
MapRect RectOf(const uint8_t* data, size_t bytes, size_t dimsAt, bool strip) {
    uint32_t cx = 1, cy = 1;
    if (bytes >= dimsAt + 8) {
        if (strip) {
            // Stripped data holds one byte per dimension, y first, each the chunk count less one:
            // bytes 1, 0 give two rows of one column.
            cy = data[dimsAt] + 1u;
            cx = data[dimsAt + 1] + 1u;
        } else {
            uint32_t dims[2];
            std::memcpy(dims, data + dimsAt, 8);
            // Bloated data holds 32-bit tile counts, x first, at 32 tiles a chunk: 64 gives 2,
            // while anything under 32 gives 0 and falls back to one chunk below.
            cx = dims[0] / 32;
            cy = dims[1] / 32;
        }
    }
    // Mutated dims can ask for a huge map; the fallback keeps each round quick, and the data then
    // no longer matches its rectangle.
    if (cx == 0 || cy == 0 || cx > 3 || cy > 3)
        cx = cy = 1;
    return {0, 0, 3072.0f * cx, 3072.0f * cy};
}

// The results are not checked: the point is that data accepted by the import can be decoded and
// queried without a crash or a failed assertion.
void Use(Terrain* terrain) {
    std::vector<uint8_t> image(TERRAIN_SHADOW_IMAGE_BYTES);
    for (uint32_t cy = 0; cy < terrain->chunkDims[1]; ++cy)
        for (uint32_t cx = 0; cx < terrain->chunkDims[0]; ++cx)
            ShadowStoreDecode(&terrain->mapMgr.shadows, cx, cy, image.data());
    const MapRect& w = terrain->worldRect;
    // The points run from the corner (x0, y1) at f = 0 to (x1, y0) at f = 1, so the exact borders
    // of the map are queried as well as its inside.
    for (float f : {0.0f, 0.3f, 0.77f, 1.0f}) {
        const float x = w.x0 + f * (w.x1 - w.x0), y = w.y0 + (1 - f) * (w.y1 - w.y0);
        float altitude, t;
        Vec3 normal;
        TerrainQueryAltitude(terrain, {x, y, 150}, &altitude, &normal);
        TerrainQueryNormal(terrain, {x, y}, &normal);
        TerrainQueryDiscNormal(terrain, {x, y, 300}, &normal);
        // The line starts and ends outside the map and climbs from far below the surface to far
        // above it.
        TerrainIntersectLineAny(terrain, {w.x0 - 10, y, -5e6f}, {x, w.y1 + 10, 5e6f}, &t);
    }
}

Terrain* Import(const uint8_t* data, size_t bytes, const MapRect& rect) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    // The literal holds two strings, and its own closing zero adds the empty one that ends the
    // list.
    return TerrainCreate(rect, TERRAIN_FLAG_WATER_CLAMP, uint32_t(bytes), data, L"a\0b\0", &progress);
}

}  // namespace

TEST(TerrainFuzz, StrippedDataBloatsOrIsRefused) {
    const std::vector<std::string> samples = {Strip(31, 1, 1, ""), Strip(32, 2, 1, "--no-shiny"),
                                              Strip(33, 1, 2, "--no-shadows")};
    int used = 0;
    TestFuzz(samples, 0x7E55, 120, [&](const uint8_t* data, size_t bytes) {
        if (!bytes)
            return;
        // The rectangle follows the mutated dims, since a fixed one would have every change of the
        // dims refused at once as a mismatch.
        const MapRect rect = RectOf(data, bytes, 11, true);
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        TArray<uint8_t> out;
        // A refusal is a valid outcome, and so is one by the import below.
        if (!TerrainBloat(rect, uint32_t(bytes), data, &progress, &out))
            return;
        if (Terrain* terrain = Import(out.Ptr(), out.Count(), rect)) {
            Use(terrain);
            TerrainDestroy(terrain);
            ++used;
        }
    });
    // Guards against a run that proves nothing because nearly all inputs were refused before Use.
    EXPECT_GT(used, 10);
}

TEST(TerrainFuzz, BloatedDataImportsOrIsRefused) {
    std::vector<std::string> samples;
    // The samples are bloated first, so that the mutations hit the Bloated form directly and reach
    // the import without passing through TerrainBloat.
    for (const std::string& strip : {Strip(41, 1, 1, ""), Strip(42, 2, 2, "--no-shiny")}) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        TArray<uint8_t> out;
        const MapRect rect = RectOf(reinterpret_cast<const uint8_t*>(strip.data()), strip.size(), 11, true);
        ASSERT_TRUE(TerrainBloat(rect, uint32_t(strip.size()), reinterpret_cast<const uint8_t*>(strip.data()),
                                 &progress, &out));
        samples.emplace_back(reinterpret_cast<const char*>(out.Ptr()), out.Count());
    }
    int used = 0;
    TestFuzz(samples, 0xB10A, 300, [&](const uint8_t* data, size_t bytes) {
        if (!bytes)
            return;
        if (Terrain* terrain = Import(data, bytes, RectOf(data, bytes, 13, false))) {
            Use(terrain);
            TerrainDestroy(terrain);
            ++used;
        }
    });
    EXPECT_GT(used, 10);
}
