#include "base/rtl/cpu.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/child.h"

namespace {

// The flags of the first processor as Linux lists them, read through Wine's drive of the Linux
// root, with a space before and after each.
std::string LinuxCpuFlags() {
    std::string info = TestReadFile(L"Z:\\proc\\cpuinfo");
    size_t line = info.find("\nflags");
    if (line == std::string::npos)
        return std::string();
    size_t start = info.find(':', line);
    size_t end = info.find('\n', line + 1);
    if (start == std::string::npos || start > end)
        return std::string();
    return info.substr(start + 1, end - start - 1) + " ";
}

}  // namespace

TEST(CpuTest, DetectedFeaturesAreTheProcessorsFlags) {
    std::string flags = LinuxCpuFlags();
    ASSERT_NE(flags.find(" fpu "), std::string::npos) << flags;
    struct {
        uint32_t feature;
        const char* flag;
    } const FEATURES[] = {
        {CPU_FEATURE_SSSE3, "ssse3"},
        {CPU_FEATURE_SSE41, "sse4_1"},
        {CPU_FEATURE_PCLMUL, "pclmulqdq"},
        {CPU_FEATURE_SHA, "sha_ni"},
    };
    for (const auto& f : FEATURES)
        EXPECT_EQ(CpuHas(f.feature), flags.find(std::string(" ") + f.flag + " ") != std::string::npos) << f.flag;
}
