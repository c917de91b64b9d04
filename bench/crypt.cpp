// Throughput of SHA-1, SHA-256 and RC4 beside `openssl speed` on the same machine in the same run.
// Both sides work on 16 KiB buffers; openssl's figures come from its machine-readable output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/crypt/crypt.h"
#include "base/crypt/rc4.h"
#include "testkit/linux.h"

namespace {

const uint32_t BUFFER_BYTES = 16384;
const double SECONDS_PER_FIGURE = 1.0;

// Bytes per second of `work` over one buffer, run until the time is up.
template <class Work>
double Measure(Work work) {
    using Clock = std::chrono::steady_clock;
    uint64_t bytes = 0;
    Clock::time_point start = Clock::now();
    double elapsed = 0;
    do {
        for (int n = 0; n < 16; ++n)
            work();
        bytes += 16 * uint64_t(BUFFER_BYTES);
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < SECONDS_PER_FIGURE);
    return double(bytes) / elapsed;
}

// Bytes per second that `openssl speed` reports for `arguments` at the buffer size, or 0.
double OpensslSpeed(const std::string& arguments) {
    LinuxResult result = LinuxRun("openssl speed -mr -seconds 1 -bytes " + std::to_string(BUFFER_BYTES) + " " +
                                  arguments + " 2>/dev/null");
    if (result.exitCode != 0)
        return 0;
    size_t line = result.out.find("+F:");
    if (line == std::string::npos)
        return 0;
    size_t end = result.out.find('\n', line);
    std::string text = result.out.substr(line, end - line);
    return std::atof(text.c_str() + text.rfind(':') + 1);
}

void Report(const char* name, double ours, double openssl) {
    if (openssl > 0)
        std::printf("%-8s %10.1f MB/s   openssl %10.1f MB/s   ratio %.2f\n", name, ours / 1e6, openssl / 1e6,
                    ours / openssl);
    else
        std::printf("%-8s %10.1f MB/s   openssl unavailable\n", name, ours / 1e6);
}

}  // namespace

int main() {
    std::vector<uint8_t> data(BUFFER_BYTES);
    for (uint32_t n = 0; n < BUFFER_BYTES; ++n)
        data[n] = uint8_t(n * 131 + 7);
    uint8_t digest[CRYPT_SHA256_DIGEST_BYTES];

    double sha1 = Measure([&] { CryptHashData(CRYPT_ALGORITHM_SHA1, digest, BUFFER_BYTES, data.data()); });
    double sha256 = Measure([&] { CryptHashData(CRYPT_ALGORITHM_SHA256, digest, BUFFER_BYTES, data.data()); });
    ICryptRc4 rc4;
    ICryptRc4Init(&rc4, 20, "bench key of twenty.");
    double rc4Speed = Measure([&] { ICryptRc4Apply(&rc4, data.data(), data.data(), BUFFER_BYTES); });

    // RC4 lives in OpenSSL 3's legacy provider.
    Report("SHA-1", sha1, OpensslSpeed("sha1"));
    Report("SHA-256", sha256, OpensslSpeed("sha256"));
    Report("RC4", rc4Speed, OpensslSpeed("-provider legacy -provider default -evp rc4"));
    return 0;
}
