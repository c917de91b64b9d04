#include "testkit/ending.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Check {
    const char* what;
    uint32_t (*count)();
};

std::vector<std::function<void()>>& Ends() {
    static std::vector<std::function<void()>> s_ends;
    return s_ends;
}

std::vector<Check>& Checks() {
    static std::vector<Check> s_checks;
    return s_checks;
}

// Torn down before the environments the test programs add themselves, which are added before it:
// what they made for every test ends while what it stands on (an archive, the preferences) lives.
class CEndingEnvironment : public testing::Environment {
public:
    void TearDown() override {
        std::vector<std::function<void()>>& ends = Ends();
        while (!ends.empty()) {
            std::function<void()> end = std::move(ends.back());
            ends.pop_back();
            end();
        }
        for (const Check& check : Checks()) {
            uint32_t alive = check.count();
            EXPECT_EQ(alive, 0u) << alive << " " << check.what << " outlived the tests";
        }
    }
};

}  // namespace

void TestEndAfterTests(std::function<void()> end) {
    Ends().push_back(std::move(end));
}

void TestCheckNoneOutlive(const char* what, uint32_t (*count)()) {
    for (const Check& check : Checks()) {
        if (check.count == count)
            return;
    }
    Checks().push_back({what, count});
}

void TestAddEndingEnvironment() {
    testing::AddGlobalTestEnvironment(new CEndingEnvironment);
}
