/*
 * Runs small trees of tasks and compares the ranges on the stack and the fractions passed to a
 * recording callback with values worked out by hand. The shares are powers of two, so the float
 * results are exact and can be compared for equality.
 */
#include "engine/map/services/msprogress.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/death.h"

namespace {

// Shared by all tests of the file, so a test that uses Record clears it first.
std::vector<float> s_reported;

void Record(void* unused, uintptr_t user, float fraction) {
    EXPECT_EQ(unused, nullptr);
    EXPECT_EQ(user, 1234u);
    s_reported.push_back(fraction);
}

TEST(MsProgress, NestedTasksTakeTheirShareOfTheirParent) {
    s_reported.clear();
    MsProgress progress;
    MsProgressInit(&progress, Record, 1234);
    MsProgressBegin(&progress, 0.5f);
    MsProgressBegin(&progress, 0.5f);
    EXPECT_EQ(progress.m_tasks.Top().start, 0.0f);
    EXPECT_EQ(progress.m_tasks.Top().end, 0.25f);
    MsProgressEnd(&progress);
    EXPECT_EQ(progress.position, 0.25f);
    MsProgressBegin(&progress, 0.5f);  // the second half of the first half
    EXPECT_EQ(progress.m_tasks.Top().start, 0.25f);
    EXPECT_EQ(progress.m_tasks.Top().end, 0.5f);
    MsProgressEnd(&progress);
    MsProgressEnd(&progress);
    // 0.5 comes twice: the second inner task ends there, and so does the outer task that contains
    // it.
    EXPECT_EQ(s_reported, (std::vector<float>{0.25f, 0.5f, 0.5f}));
    EXPECT_EQ(progress.reported, 0.5f);
    EXPECT_EQ(progress.m_tasks.Count(), 1u);
}

TEST(MsProgress, EqualSharesOfSiblingsFillTheRange) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    for (int i = 0; i < 4; ++i) {
        MsProgressBegin(&progress, 0.25f);
        MsProgressEnd(&progress);
    }
    EXPECT_EQ(progress.fraction, 1.0f);
}

TEST(MsProgressDeathTest, UnbalancedOrOversizedTasksAreFatal) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    // Only the bottom range is on the stack, and it may not be popped.
    EXPECT_ASSERTION(MsProgressEnd(&progress), "m_tasks.Count() > 1");
    EXPECT_ASSERTION(MsProgressBegin(&progress, 1.5f), "cost <= 1.0f");
}

}  // namespace
