// What the benchmarks share: data from files of the machine (read through Wine's Z: drive) and
// raw Deflate at level 6 as the zlib reference.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The Windows path of a Linux path.
inline std::string BenchWindowsPath(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

inline std::string BenchReadFile(const std::string& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The C headers of mingw-w64 in name order, up to `bytes` bytes.
inline std::string BenchTextCorpus(size_t bytes) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(BenchWindowsPath("/usr/share/mingw-w64/include")))
        if (entry.is_regular_file() && entry.path().extension() == ".h")
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::string corpus;
    for (const std::string& name : names) {
        if (corpus.size() >= bytes)
            break;
        corpus += BenchReadFile(name);
    }
    corpus.resize(std::min(corpus.size(), bytes));
    return corpus;
}

// Libraries of the machine, up to `bytes` bytes.
inline std::string BenchBinaryCorpus(size_t bytes) {
    std::string corpus;
    for (const char* file : {"/usr/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++.a"})
        corpus += BenchReadFile(BenchWindowsPath(file));
    corpus.resize(std::min(corpus.size(), bytes));
    return corpus;
}

// Raw Deflate (no zlib header) at level 6.
inline std::string BenchDeflate(const std::string& source) {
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

// Inflates the raw Deflate `stream` into all of `*output`; false unless it fills it exactly.
inline bool BenchInflate(const std::string& stream, std::string* output) {
    z_stream z = {};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(output->data());
    z.avail_out = uInt(output->size());
    bool done = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == output->size();
    inflateEnd(&z);
    return done;
}
