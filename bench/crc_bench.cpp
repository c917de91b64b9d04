// CRC-32 beside zlib's crc32 in the same run, over a buffer of 1 MiB (an archive stream's size
// class) and over the 64-byte records of the archive's tables, in MB/s.
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "base/rtl/cpu.h"
#include "base/rtl/crc.h"
#include "benchfigure.h"

namespace {

const double MIN_SECONDS = 1.0;
const size_t LARGE_BYTES = 1 << 20;
const size_t RECORD_BYTES = 64;

volatile uint32_t s_sink;

// Ours and zlib's speed over `bytes`-byte pieces of `data`, as many as fill it.
void Measure(const char* name, const std::vector<uint8_t>& data, size_t bytes) {
    size_t pieces = data.size() / bytes;
    double ours = BenchSpeed(double(pieces * bytes), MIN_SECONDS, [&] {
        uint32_t crc = 0;
        for (size_t n = 0; n < pieces; ++n)
            crc ^= CrcCompute(0, data.data() + n * bytes, bytes);
        s_sink = crc;
    });
    double zlib = BenchSpeed(double(pieces * bytes), MIN_SECONDS, [&] {
        uint32_t crc = 0;
        for (size_t n = 0; n < pieces; ++n)
            crc ^= uint32_t(crc32(0, data.data() + n * bytes, uInt(bytes)));
        s_sink = crc;
    });
    std::printf("%-14s ours %9.1f MB/s  zlib %9.1f MB/s  ours/zlib %.2f\n", name, ours, zlib, ours / zlib);
    BenchFigure(name, ours, zlib, ours / zlib);
}

}  // namespace

int main() {
    std::vector<uint8_t> data(LARGE_BYTES);
    for (size_t n = 0; n < data.size(); ++n)
        data[n] = uint8_t(n * 2654435761u >> 24);
    if (CrcCompute(0, data.data(), data.size()) != crc32(0, data.data(), uInt(data.size()))) {
        std::printf("the CRCs differ\n");
        return 1;
    }
    Measure("crc32", data, LARGE_BYTES);
    Measure("crc32-records", data, RECORD_BYTES);
    // The portable path, for the record.
    CpuTestHideFeatures(~0u);
    double portable = BenchSpeed(double(data.size()), MIN_SECONDS, [&] { s_sink = CrcCompute(0, data.data(), data.size()); });
    CpuTestHideFeatures(0);
    std::printf("portable path %.1f MB/s; processor carry-less multiply: %s\n", portable,
                CpuHas(CPU_FEATURE_PCLMUL) ? "yes" : "no");
    return 0;
}
