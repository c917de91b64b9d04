// Decodes and encodes one corpus with our compressed stream and with zlib (raw Deflate at level
// 6) and prints the sizes, the speeds in MB/s of the uncompressed data, and our speed and size
// as a share of zlib's. The corpus comes from files of the machine: C headers as text, libraries
// as binary data.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/compress/compress.h"

namespace {

const size_t CORPUS_BYTES = 8 << 20;
const double MIN_SECONDS = 1.5;

std::string WindowsPath(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string TextCorpus() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(WindowsPath("/usr/share/mingw-w64/include")))
        if (entry.is_regular_file() && entry.path().extension() == ".h")
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::string corpus;
    for (const std::string& name : names) {
        if (corpus.size() >= CORPUS_BYTES)
            break;
        corpus += ReadFile(name);
    }
    corpus.resize(std::min(corpus.size(), CORPUS_BYTES));
    return corpus;
}

std::string BinaryCorpus() {
    std::string corpus;
    for (const char* file : {"/usr/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++.a"})
        corpus += ReadFile(WindowsPath(file));
    corpus.resize(std::min(corpus.size(), CORPUS_BYTES));
    return corpus;
}

// Runs `work` until MIN_SECONDS have passed and answers MB/s of `bytes` per run.
double Speed(size_t bytes, const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    int runs = 0;
    double seconds = 0;
    do {
        work();
        ++runs;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < MIN_SECONDS);
    return double(bytes) * runs / seconds / 1e6;
}

std::string ZlibCompress(const std::string& source) {
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string output(deflateBound(&z, uLong(source.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
    z.avail_in = uInt(source.size());
    z.next_out = reinterpret_cast<Bytef*>(output.data());
    z.avail_out = uInt(output.size());
    deflate(&z, Z_FINISH);
    output.resize(z.total_out);
    deflateEnd(&z);
    return output;
}

bool ZlibDecompress(const std::string& stream, std::string* output) {
    z_stream z = {};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(output->data());
    z.avail_out = uInt(output->size());
    int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

std::string OurCompress(const std::string& source) {
    std::string output(source.size(), '\0');
    uint32_t bytes = 0;
    CmpCompress(output.data(), &bytes, source.data(), uint32_t(source.size()), nullptr, 0, 0);
    output.resize(bytes);
    return output;
}

bool Measure(const char* name, const std::string& corpus) {
    std::string ours = OurCompress(corpus);
    std::string zlib = ZlibCompress(corpus);
    std::string output(corpus.size(), '\0');
    bool ok = CmpDecompress(output.data(), uint32_t(output.size()), ours.data(), uint32_t(ours.size()), nullptr, 0) &&
              output == corpus;
    std::string zlibOutput(corpus.size(), '\0');
    ok = ok && ZlibDecompress(zlib, &zlibOutput) && zlibOutput == corpus;
    if (!ok) {
        std::printf("%s: round trip failed\n", name);
        return false;
    }

    double decodeOurs = Speed(corpus.size(), [&] {
        CmpDecompress(output.data(), uint32_t(output.size()), ours.data(), uint32_t(ours.size()), nullptr, 0);
    });
    double decodeZlib = Speed(corpus.size(), [&] { ZlibDecompress(zlib, &zlibOutput); });
    double encodeOurs = Speed(corpus.size(), [&] { OurCompress(corpus); });
    double encodeZlib = Speed(corpus.size(), [&] { ZlibCompress(corpus); });

    std::printf("%s corpus: %zu bytes\n", name, corpus.size());
    std::printf("  size    ours %9zu (%.1f %%)  zlib-6 %9zu (%.1f %%)  ours/zlib %.3f\n", ours.size(),
                100.0 * double(ours.size()) / double(corpus.size()), zlib.size(),
                100.0 * double(zlib.size()) / double(corpus.size()), double(ours.size()) / double(zlib.size()));
    std::printf("  decode  ours %8.1f MB/s  zlib inflate %8.1f MB/s  ours/zlib %.2f\n", decodeOurs, decodeZlib,
                decodeOurs / decodeZlib);
    std::printf("  encode  ours %8.1f MB/s  zlib deflate %8.1f MB/s  ours/zlib %.2f\n", encodeOurs, encodeZlib,
                encodeOurs / encodeZlib);
    return true;
}

}  // namespace

int main() {
    bool ok = Measure("text", TextCorpus());
    ok = Measure("binary", BinaryCorpus()) && ok;
    return ok ? 0 : 1;
}
