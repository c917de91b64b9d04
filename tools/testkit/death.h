// Death tests of fatal assertions: the statement must end the process with exit code 1 and a
// report that names `text` (an expression or message, matched literally).
#pragma once

#include <gtest/gtest.h>

#include <string>

// `text` with every character that GoogleTest's regular expressions treat specially escaped.
std::string TestLiteralPattern(const std::string& text);

#define EXPECT_ASSERTION(statement, text) \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), TestLiteralPattern(std::string("Assertion failed: ") + (text)))
