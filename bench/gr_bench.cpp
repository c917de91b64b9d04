// Geometry work of the draw path beside plain references in the same run: ConvertFvf's fast paths
// beside a memcpy of the same destination bytes (the floor any conversion pays), and the back end's
// depth sort of triangles beside std::sort with the same order, in MB/s of vertices or indices.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "benchfigure.h"
#include "engine/gr/dx9/dx9buffer.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmatrix.h"

namespace {

const double MIN_SECONDS = 0.5;
const uint32_t VERTICES = 4096;  // a large model part

volatile uint32_t s_sink;

struct Triple {
    const char* name;
    uint32_t dest;
    uint32_t source;
    bool transform;
};

void MeasureConvert(const Triple& t, const std::vector<uint8_t>& source, const std::vector<GrMatrix>& matrices) {
    if (!GrFvfTestHasFastPath(t.dest, t.source, t.transform || ((t.source & GR_FVF_GROUP) && !(t.dest & GR_FVF_GROUP)))) {
        std::printf("%s: no fast path\n", t.name);
        return;
    }
    uint32_t destSize = GrFvfGetVertexSize(t.dest);
    std::vector<uint8_t> dest(size_t(destSize) * VERTICES);
    std::vector<uint8_t> copy(dest.size());
    double bytes = double(dest.size());
    double ours = BenchSpeed(bytes, MIN_SECONDS, [&] {
        ConvertFvf(dest.data(), 0, t.dest, source.data(), t.source, VERTICES, matrices.data(), t.transform);
        s_sink = dest[dest.size() - 1];
    });
    double reference = BenchSpeed(bytes, MIN_SECONDS, [&] {
        std::memcpy(copy.data(), source.data(), copy.size());
        s_sink = copy[copy.size() - 1];
    });
    std::printf("%-22s ours %8.1f MB/s  memcpy %8.1f MB/s  ours/memcpy %.3f\n", t.name, ours, reference,
                ours / reference);
    BenchFigure(t.name, ours, reference, ours / reference);
}

struct Tri {
    uint16_t v[3];
};

void MeasureSort(uint32_t flags, const char* name) {
    std::mt19937 random(7);
    const uint32_t vertexCount = 6000;
    const uint32_t triangles = 8000;
    std::vector<float> depths(vertexCount);
    for (float& d : depths)
        d = float(random() % 100000) * 0.01f;
    std::vector<uint16_t> original(triangles * 3);
    for (uint16_t& i : original)
        i = uint16_t(random() % vertexCount);
    auto key = [&](const Tri& t) {
        float a = depths[t.v[0]], b = depths[t.v[1]], c = depths[t.v[2]];
        if (flags == 0x20000)
            return std::min({a, b, c});
        if (flags == 0x40000)
            return a + b + c;
        return std::max({a, b, c});
    };
    std::vector<uint16_t> ours(original.size());
    std::vector<Tri> theirs(triangles);
    double bytes = double(original.size() * 2);
    double oursSpeed = BenchSpeed(bytes, MIN_SECONDS, [&] {
        std::memcpy(ours.data(), original.data(), bytes);
        Dx9SortTrianglesByDepth(ours.data(), uint32_t(ours.size()), depths.data(), vertexCount, flags);
        s_sink = ours[0];
    });
    double stdSpeed = BenchSpeed(bytes, MIN_SECONDS, [&] {
        std::memcpy(theirs.data(), original.data(), bytes);
        std::sort(theirs.begin(), theirs.end(), [&](const Tri& a, const Tri& b) {
            float ka = key(a), kb = key(b);
            if (ka != kb)
                return ka > kb;
            return std::lexicographical_compare(a.v, a.v + 3, b.v, b.v + 3);
        });
        s_sink = theirs[0].v[0];
    });
    bool same = std::memcmp(ours.data(), theirs.data(), bytes) == 0;
    std::printf("%-22s ours %8.1f MB/s  std::sort %8.1f MB/s  ours/std %.3f%s\n", name, oursSpeed, stdSpeed,
                oursSpeed / stdSpeed, same ? "" : "  (orders differ)");
    BenchFigure(name, oursSpeed, stdSpeed, oursSpeed / stdSpeed);
}

}  // namespace

int main() {
    // Sources of the widest formats used, so that every triple reads valid vertices.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const uint32_t widest = 100;
    std::vector<uint8_t> source(size_t(widest) * VERTICES);
    for (size_t i = 0; i + 4 <= source.size(); i += 4) {
        float f = unit(random);
        std::memcpy(&source[i], &f, 4);
    }
    std::vector<GrMatrix> matrices(256);
    for (GrMatrix& m : matrices) {
        GrMatrixIdentity(&m);
        m.m[0][3] = unit(random);
        m.flags = GR_MATRIX_ROTATE;
    }
    // Grouped sources carry small group values at bytes 12 to 15.
    auto grouped = [&](uint32_t format) {
        std::vector<uint8_t> data = source;
        uint32_t size = GrFvfGetVertexSize(format);
        for (uint32_t i = 0; i < VERTICES; ++i) {
            uint32_t group = i % 16;
            std::memcpy(&data[size_t(i) * size + 12], &group, 4);
        }
        return data;
    };
    const Triple triples[] = {
        {"fvf-drop-normal", 0x0101, 0x0105, false},
        {"fvf-zero-normal", 0x0305, 0x0301, false},
        {"fvf-transform", 0x0305, 0x0305, true},
        {"fvf-pack-frame", 0x0341, 0x0335, false},
    };
    for (const Triple& t : triples)
        MeasureConvert(t, source, matrices);
    const Triple groupedTriples[] = {
        {"fvf-groups", 0x0305, 0x0307, false},
        {"fvf-groups-pack-frame", 0x0341, 0x0337, false},
    };
    for (const Triple& t : groupedTriples)
        MeasureConvert(t, grouped(t.source), matrices);
    MeasureSort(0x20000, "sort-nearest");
    MeasureSort(0x40000, "sort-sum");
    MeasureSort(0x80000, "sort-farthest");
    return 0;
}
