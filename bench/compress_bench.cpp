// Decodes and encodes one corpus with our compressed stream and with zlib (raw Deflate at level
// 6) and prints the sizes, the speeds in MB/s of the uncompressed data, and our speed and size
// as a share of zlib's. The corpus comes from files of the machine: C headers as text, libraries
// as binary data.
#include <cstdio>
#include <string>

#include "base/compress/compress.h"
#include "benchdata.h"
#include "benchfigure.h"

namespace {

const size_t CORPUS_BYTES = 8 << 20;
const double MIN_SECONDS = 1.5;

std::string OurCompress(const std::string& source) {
    std::string output(source.size(), '\0');
    uint32_t bytes = 0;
    CmpCompress(output.data(), &bytes, source.data(), uint32_t(source.size()), nullptr, 0, 0);
    output.resize(bytes);
    return output;
}

bool Measure(const char* name, const std::string& corpus) {
    std::string ours = OurCompress(corpus);
    std::string zlib = BenchDeflate(corpus);
    std::string output(corpus.size(), '\0');
    bool ok = CmpDecompress(output.data(), uint32_t(output.size()), ours.data(), uint32_t(ours.size()), nullptr, 0) &&
              output == corpus;
    std::string zlibOutput(corpus.size(), '\0');
    ok = ok && BenchInflate(zlib, &zlibOutput) && zlibOutput == corpus;
    if (!ok) {
        std::printf("%s: round trip failed\n", name);
        return false;
    }

    double bytes = double(corpus.size());
    double decodeOurs = BenchSpeed(bytes, MIN_SECONDS, [&] {
        CmpDecompress(output.data(), uint32_t(output.size()), ours.data(), uint32_t(ours.size()), nullptr, 0);
    });
    double decodeZlib = BenchSpeed(bytes, MIN_SECONDS, [&] { BenchInflate(zlib, &zlibOutput); });
    double encodeOurs = BenchSpeed(bytes, MIN_SECONDS, [&] { OurCompress(corpus); });
    double encodeZlib = BenchSpeed(bytes, MIN_SECONDS, [&] { BenchDeflate(corpus); });

    std::printf("%s corpus: %zu bytes\n", name, corpus.size());
    std::printf("  size    ours %9zu (%.1f %%)  zlib-6 %9zu (%.1f %%)  ours/zlib %.3f\n", ours.size(),
                100.0 * double(ours.size()) / bytes, zlib.size(), 100.0 * double(zlib.size()) / bytes,
                double(ours.size()) / double(zlib.size()));
    std::printf("  decode  ours %8.1f MB/s  zlib inflate %8.1f MB/s  ours/zlib %.2f\n", decodeOurs, decodeZlib,
                decodeOurs / decodeZlib);
    std::printf("  encode  ours %8.1f MB/s  zlib deflate %8.1f MB/s  ours/zlib %.2f\n", encodeOurs, encodeZlib,
                encodeOurs / encodeZlib);
    std::string prefix(name);
    BenchFigure(("size-" + prefix).c_str(), double(ours.size()), double(zlib.size()),
                double(zlib.size()) / double(ours.size()));
    BenchFigure(("decode-" + prefix).c_str(), decodeOurs, decodeZlib, decodeOurs / decodeZlib);
    BenchFigure(("encode-" + prefix).c_str(), encodeOurs, encodeZlib, encodeOurs / encodeZlib);
    return true;
}

}  // namespace

int main() {
    bool ok = Measure("text", BenchTextCorpus(CORPUS_BYTES));
    ok = Measure("binary", BenchBinaryCorpus(CORPUS_BYTES)) && ok;
    return ok ? 0 : 1;
}
