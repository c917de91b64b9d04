// Throughput of SHA-1, SHA-256 and RC4 beside `openssl speed` on the same machine in the same run.
// Both sides work on 16 KiB buffers; openssl's figures come from its machine-readable output.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/crypt/crypt.h"
#include "base/crypt/rc4.h"
#include "base/rtl/cpu.h"
#include "benchfigure.h"
#include "testkit/linux.h"

namespace {

const uint32_t BUFFER_BYTES = 16384;
const double SECONDS_PER_FIGURE = 1.0;

// Bytes per second of `work` over one buffer, run until the time is up.
template <class Work>
double Measure(Work work) {
    return BenchSpeed(BUFFER_BYTES, SECONDS_PER_FIGURE, work) * 1e6;
}

// Bytes per second that `openssl speed` reports for `arguments` at the buffer size, or 0.
double OpensslSpeed(const std::string& arguments) {
    LinuxResult result = LinuxRun({"openssl"}, "openssl speed -mr -seconds 1 -bytes " + std::to_string(BUFFER_BYTES) +
                                                   " " + arguments + " 2>/dev/null");
    if (result.exitCode != 0)
        return 0;
    size_t line = result.out.find("+F:");
    if (line == std::string::npos)
        return 0;
    size_t end = result.out.find('\n', line);
    std::string text = result.out.substr(line, end - line);
    return std::atof(text.c_str() + text.rfind(':') + 1);
}

// Ours and openssl's speed for one figure, measured in turns so that a change in the machine's
// load falls on both sides; prints the median of each.
template <class Work>
void Report(const char* name, Work work, const std::string& opensslArguments) {
    const int TURNS = 3;
    std::vector<double> ours, openssl;
    for (int turn = 0; turn < TURNS; ++turn) {
        ours.push_back(Measure(work));
        openssl.push_back(OpensslSpeed(opensslArguments));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(openssl.begin(), openssl.end());
    double oursMedian = ours[TURNS / 2];
    double opensslMedian = openssl[TURNS / 2];
    if (opensslMedian <= 0) {
        std::printf("%-8s %10.1f MB/s   openssl unavailable\n", name, oursMedian / 1e6);
        return;
    }
    std::printf("%-8s %10.1f MB/s   openssl %10.1f MB/s   ratio %.2f\n", name, oursMedian / 1e6, opensslMedian / 1e6,
                oursMedian / opensslMedian);
    BenchFigure(name, oursMedian / 1e6, opensslMedian / 1e6, oursMedian / opensslMedian);
}

}  // namespace

int main() {
    std::vector<uint8_t> data(BUFFER_BYTES);
    for (uint32_t n = 0; n < BUFFER_BYTES; ++n)
        data[n] = uint8_t(n * 131 + 7);
    uint8_t digest[CRYPT_SHA256_DIGEST_BYTES];
    auto sha1 = [&] { CryptHashData(CRYPT_ALGORITHM_SHA1, digest, BUFFER_BYTES, data.data()); };
    auto sha256 = [&] { CryptHashData(CRYPT_ALGORITHM_SHA256, digest, BUFFER_BYTES, data.data()); };
    ICryptRc4 rc4;
    ICryptRc4Init(&rc4, 20, "bench key of twenty.");

    Report("sha1", sha1, "sha1");
    Report("sha256", sha256, "sha256");
    // RC4 lives in OpenSSL 3's legacy provider.
    Report("rc4", [&] { ICryptRc4Apply(&rc4, data.data(), data.data(), BUFFER_BYTES); },
           "-provider legacy -provider default -evp rc4");

    // The portable paths, for the record: the figures above use the processor's SHA instructions
    // where it has them.
    CpuTestHideFeatures(~0u);
    double sha1Portable = Measure(sha1);
    double sha256Portable = Measure(sha256);
    CpuTestHideFeatures(0);
    std::printf("portable paths: SHA-1 %.1f MB/s, SHA-256 %.1f MB/s; processor SHA instructions: %s\n",
                sha1Portable / 1e6, sha256Portable / 1e6, CpuHas(CPU_FEATURE_SHA) ? "yes" : "no");
    return 0;
}
