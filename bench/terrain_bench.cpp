// The terrain's compact data bloated beside zlib inflating the same loaded data, and its tile
// layers blended into DXT1 blocks beside libsquish encoding a picture of the same size (both
// in MB/s of what they produce: loaded bytes, and RGBA texels).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchdata.h"
#include "benchfigure.h"
#include "benchhash.h"
#include "engine/map/terrain/blockkernel.h"
#include "engine/map/terrain/terraindata.h"
#include "testkit/linux.h"

namespace {

const double MIN_SECONDS = 1.5;
// The hash of the bloated records the terrain has always made of the writer's strip: a faster
// bloat must give them byte for byte.
const uint64_t EXPECTED_BLOAT_HASH = 0x21A99AF3DF0F19AFull;

bool Bloat(const std::string& strip, const MapRect& rect, TArray<uint8_t>* out) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    out->SetCount(0);
    return TerrainBloat(rect, uint32_t(strip.size()), reinterpret_cast<const uint8_t*>(strip.data()), &progress, out);
}

// Prints the bloat's figure; false, after a line saying why, when it has none or its output
// differs from the recorded result.
bool MeasureBloat() {
    const LinuxResult run = LinuxRun({"python3", "python3-numpy"},
                                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrain/terrainstrip.py") +
                                         " 1 4 4", std::string(), 600000);
    if (run.exitCode || run.out.size() < 4) {
        std::printf("the terrain writer could not be run: %s\n", run.err.c_str());
        return false;
    }
    uint32_t length;
    std::memcpy(&length, run.out.data(), 4);
    const std::string strip = run.out.substr(4, length);
    const MapRect rect = {0, 0, 4 * 3072.0f, 4 * 3072.0f};
    TArray<uint8_t> out;
    if (!Bloat(strip, rect, &out)) {
        std::printf("the terrain data did not bloat\n");
        return false;
    }
    const uint64_t hash = BenchHash(out.Ptr(), out.Count());
    if (hash != EXPECTED_BLOAT_HASH) {
        std::printf("the bloated terrain differs from its recorded result (hash %016llx)\n",
                    static_cast<unsigned long long>(hash));
        return false;
    }
    const std::string bloated(reinterpret_cast<const char*>(out.Ptr()), out.Count());
    const std::string zlib = BenchDeflate(bloated);
    std::string inflated(bloated.size(), '\0');
    const double bytes = double(bloated.size());
    const double ours = BenchSpeed(bytes, MIN_SECONDS, [&] { Bloat(strip, rect, &out); });
    if (BenchHash(out.Ptr(), out.Count()) != EXPECTED_BLOAT_HASH) {
        std::printf("a timed bloat differs from its recorded result\n");
        return false;
    }
    const double theirs = BenchSpeed(bytes, MIN_SECONDS, [&] { BenchInflate(zlib, &inflated); });
    std::printf("bloat 128 x 128 tiles: %zu bytes from %zu; ours %.1f MB/s, zlib inflate from %zu bytes %.1f MB/s\n",
                bloated.size(), strip.size(), ours, zlib.size(), theirs);
    BenchFigure("terrain_bloat", ours, theirs, ours / theirs);
    return true;
}

bool MeasureBlend() {
    const uint32_t side = 256, blocks = (side / 4) * (side / 4);
    std::vector<uint8_t> layers(size_t(blocks) * 3 * 16), out(size_t(blocks) * 8);
    uint32_t seed = 99;
    for (uint8_t& byte : layers) {
        seed = seed * 1664525 + 1013904223;
        byte = uint8_t(seed >> 24);
    }
    const double bytes = double(side) * side * 4;
    const double ours = BenchSpeed(bytes, MIN_SECONDS, [&] {
        for (uint32_t b = 0; b < blocks; ++b) {
            const uint8_t* three[3] = {&layers[b * 48], &layers[b * 48 + 16], &layers[b * 48 + 32]};
            LayerBlocksCombine(three, &out[b * 8]);
        }
    });
    std::string rgba(size_t(side) * side * 4, '\0');
    for (char& c : rgba) {
        seed = seed * 1664525 + 1013904223;
        c = char(seed >> 24);
    }
    const LinuxResult squish = LinuxRun({"python3", "libsquish-dev"},
                                        "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/imgref/squish.py") +
                                            " compress dxt1 256 256 5",
                                        rgba, 600000);
    if (squish.exitCode) {
        std::printf("libsquish could not be run: %s\n", squish.err.c_str());
        return false;
    }
    const double theirs = bytes / std::atof(squish.err.c_str()) / 1e6;
    std::printf("DXT1 256 x 256 from three tile layers: ours %.1f MB/s, libsquish encoding %.1f MB/s\n", ours, theirs);
    BenchFigure("terrain_blend_dxt1", ours, theirs, ours / theirs);
    return true;
}

}  // namespace

int main() {
    const bool bloat = MeasureBloat();
    const bool blend = MeasureBlend();
    return bloat && blend ? 0 : 1;
}
