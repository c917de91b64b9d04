// Reads a few hundred MB of compressed archive streams through the file API (one read per stream,
// its CRC check and its decoding) and, in the same run, the same data from a plain file with zlib
// (a read of each stream's bytes and raw Deflate's inflate), and prints both speeds in MB/s of
// decoded data and their ratio. Both are timed in CPU time of the whole process, so the archive's
// reads on the executive's worker thread count. The data comes from files of the machine: C headers and libraries.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/os/win32/ospath.h"
#include "base/rtl/file.h"
#include "benchdata.h"
#include "benchfigure.h"
#include "testkit/child.h"

namespace {

const size_t STREAM_BYTES = 4 << 20;
const uint32_t STREAMS = 64;  // 256 MB decoded
const int RUNS = 3;

// Text and binary data of the machine, alternating, cut into streams.
std::vector<std::string> Corpus() {
    std::string text = BenchTextCorpus(SIZE_MAX);
    std::string binary = BenchBinaryCorpus(SIZE_MAX);
    std::vector<std::string> streams;
    for (uint32_t i = 0; i < STREAMS; ++i) {
        const std::string& source = i % 2 ? binary : text;
        size_t start = (size_t(i / 2) * 1234567) % (source.size() - STREAM_BYTES);
        streams.push_back(source.substr(start, STREAM_BYTES));
    }
    return streams;
}

double Seconds(double start) {
    return BenchCpuSeconds(true) - start;
}

// Reads every stream through the file API; false when one does not come back whole.
bool ReadArchive(const std::wstring& path, size_t* decoded) {
    HArchive archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ, nullptr, nullptr);
    if (!archive)
        return false;
    *decoded = 0;
    for (uint32_t id = 1; id <= STREAMS; ++id) {
        HFile file = FileOpenArchiveId(archive, id, 0, FILE_OPEN_READ, nullptr);
        if (!file)
            return false;
        uint32_t bytes = 0;
        const void* data = FileLockData(file, &bytes);
        *decoded += bytes;
        FileUnlockData(file, data);
        HandleClose(file);
    }
    HandleClose(archive);
    return *decoded == size_t(STREAMS) * STREAM_BYTES;
}

// Reads every stream's deflated bytes from the plain file and inflates them.
bool ReadPlain(const std::wstring& path, const std::vector<size_t>& sizes, size_t* decoded) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string compressed;
    std::string output(STREAM_BYTES, '\0');
    *decoded = 0;
    for (size_t size : sizes) {
        compressed.resize(size);
        in.read(compressed.data(), std::streamsize(size));
        if (!BenchInflate(compressed, &output))
            return false;
        *decoded += output.size();
    }
    return *decoded == size_t(STREAMS) * STREAM_BYTES;
}

}  // namespace

int main() {
    std::vector<std::string> streams = Corpus();
    std::wstring folder = TestScratchFolder();
    wchar_t archivePath[MAX_PATH];
    PathFromString(archivePath, (folder + L"bench.dat").c_str(), MAX_PATH);
    std::wstring plainPath = folder + L"bench.deflate";

    HArchive archive = ArchiveOpen(archivePath, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!archive) {
        std::printf("the archive cannot be made\n");
        return 1;
    }
    FileSetAutoCommit(archive, false);
    std::vector<size_t> deflatedSizes;
    size_t deflatedTotal = 0;
    {
        std::ofstream plain(plainPath.c_str(), std::ios::binary);
        for (uint32_t id = 1; id <= STREAMS; ++id) {
            const std::string& data = streams[id - 1];
            HFile file = FileOpenArchiveId(archive, id, 0, FILE_OPEN_WRITE, nullptr);
            FileWrite(file, data.data(), uint32_t(data.size()));
            HandleClose(file);
            std::string deflated = BenchDeflate(data);
            plain.write(deflated.data(), std::streamsize(deflated.size()));
            deflatedSizes.push_back(deflated.size());
            deflatedTotal += deflated.size();
        }
    }
    FileSetAutoCommit(archive, true);
    HandleClose(archive);
    uint64_t archiveBytes = std::filesystem::file_size(std::filesystem::path(archivePath));

    double oursBest = 0;
    double zlibBest = 0;
    for (int run = 0; run < RUNS; ++run) {
        size_t decoded = 0;
        double start = BenchCpuSeconds(true);
        if (!ReadArchive(archivePath, &decoded)) {
            std::printf("the archive did not read back whole\n");
            return 1;
        }
        oursBest = std::max(oursBest, double(decoded) / Seconds(start) / 1e6);
        start = BenchCpuSeconds(true);
        if (!ReadPlain(plainPath, deflatedSizes, &decoded)) {
            std::printf("the plain file did not inflate whole\n");
            return 1;
        }
        zlibBest = std::max(zlibBest, double(decoded) / Seconds(start) / 1e6);
    }

    size_t total = size_t(STREAMS) * STREAM_BYTES;
    std::printf("%u streams, %zu bytes decoded per run, best of %d runs\n", unsigned(STREAMS), total, RUNS);
    std::printf("  stored   archive %llu bytes (%.1f %%)  deflate-6 %zu bytes (%.1f %%)\n",
                static_cast<unsigned long long>(archiveBytes), 100.0 * double(archiveBytes) / double(total),
                deflatedTotal, 100.0 * double(deflatedTotal) / double(total));
    std::printf("  read     archive (read, CRC, decode) %8.1f MB/s  plain file + zlib inflate %8.1f MB/s  "
                "archive/zlib %.2f\n",
                oursBest, zlibBest, oursBest / zlibBest);
    BenchFigure("archive-read", oursBest, zlibBest, oursBest / zlibBest);
    std::filesystem::remove(std::filesystem::path(archivePath));
    std::filesystem::remove(std::filesystem::path(plainPath));
    return 0;
}
