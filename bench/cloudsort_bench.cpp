// The particle cloud's depth sort beside std::sort of the same particles by the same keys
// (farthest first), over clouds of 1 000 and 16 384 particles, in particles sorted per microsecond.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "benchfigure.h"
#include "engine/gr/grcloudint.h"

namespace {

const double MIN_SECONDS = 1.0;

}  // namespace

int main() {
    std::mt19937 random(0xC10D);
    for (uint32_t count : {1000u, 16384u}) {
        std::vector<CloudParticle> particles(count);
        std::vector<float> depths(count);
        for (uint32_t i = 0; i < count; ++i) {
            depths[i] = float(random() % 100000) * 0.01f;
            particles[i].position = {0, 0, depths[i]};
            particles[i].turn = i;
        }
        std::vector<CloudParticle> work;
        std::vector<float> keys;
        double ours = BenchSpeed(double(count), MIN_SECONDS, [&] {
            work = particles;
            keys = depths;
            IGrCloudSortByDepth(work.data(), keys.data(), count);
        });
        std::vector<uint32_t> order(count);
        double reference = BenchSpeed(double(count), MIN_SECONDS, [&] {
            work = particles;
            keys = depths;
            // The same job: particles in key order, keys and particles moved together.
            std::iota(order.begin(), order.end(), 0u);
            std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] > keys[b]; });
            for (uint32_t i = 0; i < count; ++i)
                work[i] = particles[order[i]];
        });
        // Ours once more, checked: the keys farthest first as std::sort puts them, each particle
        // moved with its key, none lost.
        work = particles;
        keys = depths;
        IGrCloudSortByDepth(work.data(), keys.data(), count);
        std::vector<float> expected = depths;
        std::sort(expected.begin(), expected.end(), std::greater<float>());
        std::vector<uint32_t> turns(count);
        bool same = keys == expected;
        for (uint32_t i = 0; i < count; ++i) {
            same = same && work[i].position.z == keys[i];
            turns[i] = work[i].turn;
        }
        std::sort(turns.begin(), turns.end());
        std::iota(order.begin(), order.end(), 0u);
        if (!same || turns != order) {
            std::printf("cloudsort_%u: the sorted particles differ from std::sort's\n", count);
            return 1;
        }
        char name[32];
        std::snprintf(name, sizeof(name), "cloudsort_%u", count);
        std::printf("%-16s ours %8.2f particles/us  std::sort %8.2f particles/us  ours/std %.2f\n", name, ours,
                    reference, ours / reference);
        BenchFigure(name, ours, reference, ours / reference);
    }
    return 0;
}
