// Mesh reduction beside meshoptimizer's simplifier (Debian's libmeshoptimizer, run on the Linux
// side): seconds to halve a closed 100 000-triangle torus, and the index count each reached.
// Our time includes building the adjacency, as every caller must. Both sides count the CPU time of
// the thread that reduces, so that other work on a shared machine does not, over batches of runs:
// under Wine that time moves in steps of 10 ms, a tenth of one of our runs. Ratios above 1 mean
// ours is better.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchfigure.h"
#include "benchhash.h"
#include "engine/gr/ddi.h"
#include "engine/services/meshreduce/meshreduce.h"
#include "testkit/linux.h"

namespace {

const int RUNS = 3;
const int BATCH = 5;  // runs a clock reading spans
const uint32_t RINGS = 250;
const uint32_t SIDES = 200;
// The hash of the index list the reducer has always made of this torus: a faster reducer must
// collapse in the same order, ties included.
const uint64_t EXPECTED_HASH = 0x0B853AD613B7E562ull;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    // A torus of RINGS x SIDES quads with a little ripple, so that collapses have a cost.
    std::vector<float> positions;
    for (uint32_t i = 0; i < RINGS; ++i) {
        double a = 2 * 3.14159265358979 * i / RINGS;
        for (uint32_t j = 0; j < SIDES; ++j) {
            double b = 2 * 3.14159265358979 * j / SIDES;
            double r = 3 + 0.2 * std::sin(7 * a) * std::cos(5 * b);
            positions.push_back(float((10 + r * std::cos(b)) * std::cos(a)));
            positions.push_back(float((10 + r * std::cos(b)) * std::sin(a)));
            positions.push_back(float(r * std::sin(b)));
        }
    }
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i < RINGS; ++i) {
        for (uint32_t j = 0; j < SIDES; ++j) {
            auto at = [](uint32_t ring, uint32_t side) { return uint16_t((ring % RINGS) * SIDES + side % SIDES); };
            indices.insert(indices.end(),
                           {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    uint32_t vertexCount = RINGS * SIDES;
    uint32_t indexCount = uint32_t(indices.size());

    std::vector<double> times;
    size_t ourCount = 0;
    for (int reading = 0; reading < RUNS; ++reading) {
        double start = BenchCpuSeconds();
        for (int run = 0; run < BATCH; ++run) {
            MeshReduceAdjacency adjacency;
            MeshReduceBuildAdjacency(12, vertexCount, positions.data(), indexCount, indices.data(), 0.01f, &adjacency);
            TArray<uint16_t> out;
            MeshReduceToFaceCount(GR_FVF_POSITION, vertexCount, positions.data(), indexCount, indices.data(), 0,
                                  nullptr, &adjacency, indexCount / 6, 100, 100, &out);
            ourCount = out.Count();
            // Every run is checked (a thousandth of its time): later runs reuse the arrays of earlier ones.
            uint64_t ourHash = BenchHash(out.Ptr(), out.Count() * sizeof(uint16_t));
            if (ourHash != EXPECTED_HASH) {
                std::printf("run %d: the reduction differs from its recorded result (hash %016llx)\n",
                            reading * BATCH + run + 1, static_cast<unsigned long long>(ourHash));
                return 1;
            }
        }
        times.push_back((BenchCpuSeconds() - start) / BATCH);
    }
    double ours = Median(times);

    std::string input;
    auto put32 = [&](uint32_t value) { input.append(reinterpret_cast<const char*>(&value), 4); };
    put32(vertexCount);
    put32(indexCount);
    put32(0);
    input.append(reinterpret_cast<const char*>(positions.data()), positions.size() * 4);
    for (uint16_t i : indices)
        put32(i);
    std::string script = "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/meshref/meshref.py");
    LinuxResult reference =
        LinuxRun({"python3", "python3-numpy", "libmeshoptimizer-dev"},
                 script + " time " + std::to_string(RUNS) + " " + std::to_string(BATCH), input, 600000);
    if (reference.exitCode) {
        std::printf("meshoptimizer could not be run: %s\n", reference.err.c_str());
        return 1;
    }
    double theirs = std::atof(reference.out.c_str());
    size_t theirCount = std::strtoul(reference.out.c_str() + reference.out.find(' '), nullptr, 10);
    std::printf("reduce %u triangles to half: ours %.4f s (%zu indices), meshopt_simplify %.4f s (%zu indices)\n",
                indexCount / 3, ours, ourCount, theirs, theirCount);
    std::printf("bench meshreduce_seconds_100k %.6f %.6f %.3f\n", ours, theirs, theirs / ours);
    return 0;
}
