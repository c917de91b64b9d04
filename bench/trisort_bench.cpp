// Triangle sorting of the Direct3D 9 buffers beside std::sort with the same order (farthest key
// first, equal keys by index triple), over a 20 000-triangle list of a 10 000-vertex mesh, in
// triangles sorted per microsecond, for each of the three keys.
#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

#include "benchfigure.h"
#include "engine/gr/dx9/dx9buffer.h"

namespace {

const double MIN_SECONDS = 1.0;
const uint32_t VERTICES = 10000;
const uint32_t TRIANGLES = 20000;

typedef std::array<uint16_t, 3> Triangle;

float Key(const Triangle& t, const std::vector<float>& depths, uint32_t flags) {
    float a = depths[t[0]], b = depths[t[1]], c = depths[t[2]];
    if (flags & 0x20000)
        return std::min(a, std::min(b, c));
    if (flags & 0x40000)
        return a + b + c;
    return std::max(a, std::max(b, c));
}

}  // namespace

int main() {
    std::mt19937 random(0x5027);
    std::vector<float> depths(VERTICES);
    for (float& depth : depths)
        depth = float(random() % 100000) * 0.01f;
    std::vector<Triangle> list(TRIANGLES);
    for (Triangle& t : list) {
        for (uint16_t& index : t)
            index = uint16_t(random() % VERTICES);
    }
    const char* names[3] = {"trisort_min", "trisort_sum", "trisort_max"};
    const uint32_t flags[3] = {0x20000, 0x40000, 0x80000};
    std::vector<Triangle> work;
    for (int k = 0; k < 3; ++k) {
        // BenchSpeed answers "MB/s" of the count given: triangles per microsecond here.
        double ours = BenchSpeed(double(TRIANGLES), MIN_SECONDS, [&] {
            work = list;
            Dx9SortTrianglesByDepth(work[0].data(), 3 * TRIANGLES, depths.data(), VERTICES, flags[k]);
        });
        double reference = BenchSpeed(double(TRIANGLES), MIN_SECONDS, [&] {
            work = list;
            std::sort(work.begin(), work.end(), [&](const Triangle& a, const Triangle& b) {
                float ka = Key(a, depths, flags[k]), kb = Key(b, depths, flags[k]);
                return ka != kb ? ka > kb : a < b;
            });
        });
        // Both once more, checked: the order is fixed to the last triangle.
        std::vector<Triangle> expected = work;
        work = list;
        Dx9SortTrianglesByDepth(work[0].data(), 3 * TRIANGLES, depths.data(), VERTICES, flags[k]);
        if (work != expected) {
            std::printf("%s: the sorted triangles differ from std::sort's\n", names[k]);
            return 1;
        }
        std::printf("%-12s ours %8.2f tri/us  std::sort %8.2f tri/us  ours/std %.2f\n", names[k], ours, reference,
                    ours / reference);
        BenchFigure(names[k], ours, reference, ours / reference);
    }
    return 0;
}
