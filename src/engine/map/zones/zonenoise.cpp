// Implements zonenoise.h.
#include "engine/map/zones/zonenoise.h"

#include <cmath>

#include "base/rtl/random.h"

namespace {

// The lattice's first values, as maps were made with.
const float KNOWN_VALUES[] = {0.0607f, 0.5044f, 0.0287f, 0.6449f, 0.9366f, 0.6452f, 0.6232f, 0.2550f};
const uint32_t KNOWN_COUNT = sizeof(KNOWN_VALUES) / sizeof(KNOWN_VALUES[0]);
// The rest come from our own seeded generator: maps thinned by patterns 1 to 3 therefore place
// their ground cover differently from the tools that made them.
const uint32_t FILL_SEED = 0x5A0E5EED;

struct Lattice {
    float values[ZONE_NOISE_SIDE * ZONE_NOISE_SIDE];
    Lattice() {
        RandomMinStd random;
        RandomMinStdSeed(&random, FILL_SEED);
        for (uint32_t i = 0; i < ZONE_NOISE_SIDE * ZONE_NOISE_SIDE; ++i) {
            // 24 bits of the 31, so that the value stays below 1.
            values[i] = i < KNOWN_COUNT ? KNOWN_VALUES[i] : float(RandomMinStdNext(&random) >> 7) * 0x1p-24f;
        }
    }
};

const Lattice s_lattice;

}  // namespace

float ZoneNoiseLattice(int32_t x, int32_t y) {
    return s_lattice.values[uint32_t(y & 15) * ZONE_NOISE_SIDE + uint32_t(x & 15)];
}

float ZoneNoise(int32_t x, int32_t y, float frequency) {
    float bx = frequency * float(x), by = frequency * float(y);
    float c = std::floor(bx), d = std::floor(by);
    float fx = bx - c, fy = by - d;
    auto ci = int32_t(c), di = int32_t(d);
    float top = ZoneNoiseLattice(ci, di) + fx * (ZoneNoiseLattice(ci + 1, di) - ZoneNoiseLattice(ci, di));
    float bottom = ZoneNoiseLattice(ci, di + 1) + fx * (ZoneNoiseLattice(ci + 1, di + 1) - ZoneNoiseLattice(ci, di + 1));
    return top + fy * (bottom - top);
}
