// scripts/layers, the include check scripts/test runs first, against small trees made for each case.
#include <gtest/gtest.h>

#include <string>

#include "testkit/linux.h"

namespace {

// The headers every fixture tree holds: the base's parts, the libraries above it, a module above
// them all and the test kit.
const char* const FIXTURE_HEADERS[] = {
    "src/base/rtl/str.h",        "src/base/crypt/crypt.h",
    "src/base/services/color.h", "src/base/os/win32/install/install.h",
    "src/engine/event/event.h",  "tools/testkit/linux.h",
};

struct LayersCase {
    const char* file;
    const char* include;
    const char* fault;  // what the check says of it; null when it passes
};

const LayersCase LAYERS_CASES[] = {
    {"src/base/rtl/a.cpp", "#include \"../../engine/event/event.h\"", "the base includes engine/event/event.h"},
    {"src/base/rtl/a.cpp", "#include \"base/crypt/crypt.h\"", "base includes base/crypt/crypt.h"},
    {"src/base/compress/a.cpp", "#include \"../crypt/crypt.h\"", "base includes base/crypt/crypt.h"},
    {"src/base/os/win32/exe/w9x/a.cpp", "#include \"base/services/color.h\"", "base includes base/services/color.h"},
    {"src/base/os/win32/a.cpp", "#include \"install/install.h\"", "base includes base/os/win32/install/install.h"},
    {"src/base/os/win32/exe/errdump/a.h", "#include \"../../install/install.h\"",
     "base includes base/os/win32/install/install.h"},
    {"src/engine/event/a.cpp", "#include \"../../../tools/testkit/linux.h\"", "test-kit header testkit/linux.h"},
    // A part's tests link the libraries above it, and those libraries link the base.
    {"src/base/rtl/a_test.cpp", "#include \"base/crypt/crypt.h\"", nullptr},
    {"src/base/crypt/a.cpp", "#include \"../rtl/str.h\"", nullptr},
    {"src/base/rtl/a.cpp", "#include \"str.h\"", nullptr},
};

}  // namespace

TEST(LayersTest, IncludesAreJudgedByTheFileTheyReachHoweverSpelled) {
    std::string tree = "set -e\n";
    for (const char* header : FIXTURE_HEADERS)
        tree += "mkdir -p $(dirname " + std::string(header) + ") && touch " + header + "\n";
    for (const LayersCase& c : LAYERS_CASES) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.include);
        std::string file = LinuxQuote(c.file);
        LinuxResult result =
            LinuxRun({"python3", "coreutils"}, tree + "mkdir -p $(dirname " + file + ") && printf '%s\\n' " +
                                                   LinuxQuote(c.include) + " >" + file + "\nset +e\npython3 " +
                                                   LinuxQuote(std::string(KV_SOURCE_ROOT) + "/scripts/layers") + " .");
        if (!c.fault) {
            EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
            continue;
        }
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_NE(result.out.find(std::string(c.file) + ":1: "), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(c.fault), std::string::npos) << result.out;
    }
}
