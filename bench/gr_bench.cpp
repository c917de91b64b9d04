// ConvertFvf's fast paths beside a memcpy of the same destination bytes in the same run (the floor
// any conversion pays), in MB/s of destination vertices. Each fast path's vertices are checked
// against the plain element-by-element conversion, bit for bit.
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "benchfigure.h"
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

// Measures one triple; false when it has no fast path or its vertices differ from the general path's.
bool MeasureConvert(const Triple& t, const std::vector<uint8_t>& source, const std::vector<GrMatrix>& matrices) {
    if (!GrFvfTestHasFastPath(t.dest, t.source, t.transform || ((t.source & GR_FVF_GROUP) && !(t.dest & GR_FVF_GROUP)))) {
        std::printf("%s: no fast path\n", t.name);
        return false;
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
    GrFvfTestConvertGeneral(copy.data(), t.dest, source.data(), t.source, VERTICES, matrices.data(), t.transform);
    bool same = dest == copy;
    std::printf("%-22s ours %8.1f MB/s  memcpy %8.1f MB/s  ours/memcpy %.3f; %s\n", t.name, ours, reference,
                ours / reference, same ? "vertices as the general path's" : "VERTICES DIFFER from the general path's");
    BenchFigure(t.name, ours, reference, ours / reference);
    return same;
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
    bool ok = true;
    for (const Triple& t : triples)
        ok &= MeasureConvert(t, source, matrices);
    const Triple groupedTriples[] = {
        {"fvf-groups", 0x0305, 0x0307, false},
        {"fvf-groups-pack-frame", 0x0341, 0x0337, false},
    };
    for (const Triple& t : groupedTriples)
        ok &= MeasureConvert(t, grouped(t.source), matrices);
    return ok ? 0 : 1;
}
