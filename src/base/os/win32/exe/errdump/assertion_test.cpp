/*
 * Checks that a failed assertion prints its expression, file and line to standard error and ends
 * the process with code 1, and that a passing one returns. Each failing statement runs as a death
 * test in a child process, so the test process lives on.
 */
#include "base/rtl/assertion.h"

#include <gtest/gtest.h>

#include "testkit/death.h"

namespace {

enum class Shape { ROUND, SQUARE };

int Corners(Shape shape) {
    switch (shape) {
    case Shape::ROUND: return 0;
    case Shape::SQUARE: return 4;
    default: ASSERT_NO_SWITCH_CASE(shape);
    }
}

}  // namespace

TEST(AssertionTest, FailureNamesExpressionFileAndLineAndExitsWithOne) {
    EXPECT_EXIT(AssertFail("index < m_count", "p:\\code\\base\\rtl\\array.cpp", 88), ::testing::ExitedWithCode(1),
                TestLiteralPattern("Assertion failed: index < m_count\nFile: p:\\code\\base\\rtl\\array.cpp\nLine: 88"));
}

TEST(AssertionTest, NullSourceStandsForTheFailureRoutineItself) {
    EXPECT_EXIT(AssertFail("Not implemented", nullptr, 7), ::testing::ExitedWithCode(1),
                TestLiteralPattern("File: src/base/os/win32/exe/errdump/assertion.cpp\nLine: 7"));
}

TEST(AssertionTest, MacroReportsTheCheckAsWrittenAtItsLine) {
    int count = 0;
    // The EXPECT_EXIT statement must stay directly below, since its line is the one the macro
    // reports.
    int line = __LINE__ + 1;
    EXPECT_EXIT(ASSERT(count > 0), ::testing::ExitedWithCode(1),
                TestLiteralPattern("Assertion failed: count > 0\nFile: src/base/os/win32/exe/errdump/assertion_test.cpp\nLine: " +
                                   std::to_string(line)));
}

TEST(AssertionTest, PassingCheckReturns) {
    int count = 1;
    ASSERT(count > 0);
    SUCCEED();
}

TEST(AssertionTest, SwitchWithoutCaseNamesTheVariable) {
    EXPECT_EQ(Corners(Shape::SQUARE), 4);
    // 7 is no enumerator, so the switch reaches its default, which reports the argument's name as
    // written.
    EXPECT_ASSERTION(Corners(static_cast<Shape>(7)), "No valid case for switch variable 'shape'");
}
