/*
 * Checks CrcCompute against Python's zlib, once with the processor's own features and once with
 * them all hidden. The references are computed before the loop over the two paths, since they
 * don't depend on the path; a CpuTestScopedPath then selects the path for one pass, and its
 * destructor shows every feature again. The last test needs no reference: it compares the CRC of a
 * whole range with that of its chained parts.
 */
#include "base/rtl/crc.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/cpu_test.h"
#include "testkit/hex.h"
#include "testkit/linux.h"

namespace {

// Sends the bytes on standard input and reads back a decimal number. The highest CRC, 4294967295,
// still fits the 32-bit unsigned long of Windows; output that is no number makes std::stoul throw.
uint32_t PythonCrc(const std::string& bytes) {
    LinuxResult python =
        LinuxRun({"python3"}, "python3 -c 'import sys, zlib; print(zlib.crc32(sys.stdin.buffer.read()))'", bytes);
    EXPECT_EQ(python.exitCode, 0) << python.err;
    return uint32_t(std::stoul(python.out));
}

}  // namespace

TEST(CrcTest, MatchesPythonZlib) {
    const std::string megabyte = TestRandomBytes(1 << 20, 0x1234);
    const std::string cases[] = {"", "123456789", "abc", megabyte};
    uint32_t expected[4];
    for (int n = 0; n < 4; ++n)
        expected[n] = PythonCrc(cases[n]);
    for (const CpuTestPath& path : CPU_TEST_PATHS) {
        CpuTestScopedPath scoped(path);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(CrcCompute(0, cases[n].data(), cases[n].size()), expected[n])
                << path.name << ", " << cases[n].size() << " bytes";
        EXPECT_EQ(CrcCompute(0, "123456789", 9), 0xCBF43926u) << path.name;  // the standard check value
        EXPECT_EQ(CrcCompute(0, "abc", 3), 0x352441C2u) << path.name;
    }
}

// Lengths around the 16- and 64-byte blocks the processor path folds, at unaligned starts and
// from a running value other than 0, against zlib.crc32 with the same starting value.
TEST(CrcTest, BothPathsMatchPythonZlibAroundTheBlockSizes) {
    const std::string data = TestRandomBytes(70000, 77);
    const size_t lengths[] = {1, 7, 8, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 191, 192, 255, 256, 1000, 65537};
    const size_t offsets[] = {0, 1, 3, 13};
    const uint32_t start = 0x9E3779B9;
    std::ostringstream cases;
    for (size_t length : lengths)
        for (size_t offset : offsets)
            cases << "(" << offset << "," << length << "),";
    // The longest slice ends at 13 + 65537 = 65550, within the 70000 bytes, so Python never cuts
    // one short.
    LinuxResult python = LinuxRun({"python3"},
                                  "python3 -c 'import sys, zlib; d = sys.stdin.buffer.read(); print(\" \".join(str("
                                  "zlib.crc32(d[o:o + n], " +
                                      std::to_string(start) + ")) for o, n in [" + cases.str() + "]))'",
                                  data);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    std::istringstream expected(python.out);
    std::vector<uint32_t> crcs;
    for (uint32_t crc; expected >> crc;)
        crcs.push_back(crc);
    // Guards the indexing below, which walks lengths and offsets in the same nested order as the
    // list given to Python: 20 * 4 = 80 results.
    ASSERT_EQ(crcs.size(), std::size(lengths) * std::size(offsets));
    for (const CpuTestPath& path : CPU_TEST_PATHS) {
        CpuTestScopedPath scoped(path);
        size_t n = 0;
        for (size_t length : lengths)
            for (size_t offset : offsets)
                EXPECT_EQ(CrcCompute(start, data.data() + offset, length), crcs[n++])
                    << path.name << ", " << length << " bytes at " << offset;
    }
}

TEST(CrcTest, ChainsAcrossRangesAndKeepsItsInputOnZeroBytes) {
    const std::string data = TestRandomBytes(5000, 5);
    for (const CpuTestPath& path : CPU_TEST_PATHS) {
        CpuTestScopedPath scoped(path);
        uint32_t whole = CrcCompute(0, data.data(), data.size());
        // A first part below 64 bytes goes through the tables on either path; from 64 on it can be
        // folded, so the cuts also chain one method's result into the other.
        for (size_t cut = 0; cut <= 300; ++cut) {
            uint32_t first = CrcCompute(0, data.data(), cut);
            EXPECT_EQ(CrcCompute(first, data.data() + cut, data.size() - cut), whole) << path.name << ", " << cut;
        }
        EXPECT_EQ(CrcCompute(0x12345678, nullptr, 0), 0x12345678u) << path.name;
        EXPECT_EQ(CrcCompute(whole, data.data(), 0), whole) << path.name;
    }
}
