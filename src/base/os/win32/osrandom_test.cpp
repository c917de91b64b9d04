#include "base/os/win32/osrandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

TEST(OsRandomTest, DrawsDifferEachTimeAndFillTheWholeBuffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        uint8_t bytes[20] = {};
        ASSERT_TRUE(OsRandomBytes(bytes, sizeof(bytes)));
        seen.insert(std::string(reinterpret_cast<char*>(bytes), sizeof(bytes)));
    }
    EXPECT_EQ(seen.size(), 50u);

    // A large draw leaves no run of untouched zero bytes at its end.
    std::string large(200000, '\0');
    ASSERT_TRUE(OsRandomBytes(&large[0], large.size()));
    EXPECT_NE(large.substr(large.size() - 64), std::string(64, '\0'));
}
