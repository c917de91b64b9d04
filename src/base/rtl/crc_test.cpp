#include "base/rtl/crc.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testkit/linux.h"

namespace {

uint32_t PythonCrc(const std::string& bytes) {
    LinuxResult python = LinuxRun("python3 -c 'import sys, zlib; print(zlib.crc32(sys.stdin.buffer.read()))'", bytes);
    EXPECT_EQ(python.exitCode, 0) << python.err;
    return uint32_t(std::stoul(python.out));
}

}  // namespace

TEST(CrcTest, MatchesPythonZlib) {
    std::mt19937 random(0x1234);
    std::string megabyte(1 << 20, '\0');
    for (char& c : megabyte)
        c = char(random());
    const std::string cases[] = {"", "123456789", "abc", megabyte};
    for (const std::string& bytes : cases)
        EXPECT_EQ(CrcCompute(0, bytes.data(), bytes.size()), PythonCrc(bytes)) << bytes.size() << " bytes";
    EXPECT_EQ(CrcCompute(0, "123456789", 9), 0xCBF43926u);  // the standard check value
    EXPECT_EQ(CrcCompute(0, "abc", 3), 0x352441C2u);
}

TEST(CrcTest, ChainsAcrossRangesAndKeepsItsInputOnZeroBytes) {
    const char text[] = "The quick brown fox jumps over the lazy dog";
    size_t length = sizeof(text) - 1;
    uint32_t whole = CrcCompute(0, text, length);
    for (size_t cut = 0; cut <= length; ++cut)
        EXPECT_EQ(CrcCompute(CrcCompute(0, text, cut), text + cut, length - cut), whole) << cut;
    EXPECT_EQ(CrcCompute(0x12345678, nullptr, 0), 0x12345678u);
    EXPECT_EQ(CrcCompute(whole, text, 0), whole);
}
