/*
 * Puts a backslash before each regular expression metacharacter, so "a[0]" becomes "a\[0\]".
 */
#include "testkit/death.h"

std::string TestLiteralPattern(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}
