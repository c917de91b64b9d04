// The refusal texts of the vendor pages.
#include "ui/game/vendor/vntransacterror.h"

#include <gtest/gtest.h>

#include "ui/game/vendor/vnframe.h"

// Result 2 is left out, as its text depends on the service and has its own test. Code 19 is the
// last in the table; 20 and 0xFFFFFFFF lie past its end and check the bounds test, which must
// yield 1084.
TEST(VnTransactErrorTest, EachResultHasItsText) {
    const struct {
        uint32_t result;
        uint32_t text;
    } cases[] = {
        {0, 1084},  {1, 58771}, {3, 1083},  {4, 1084},  {5, 1085},  {6, 1086},  {7, 1088},
        {8, 1089},  {9, 1087},  {10, 1055}, {11, 1064}, {12, 1035}, {13, 1084}, {14, 1034},
        {15, 1091}, {16, 1084}, {17, 1090}, {18, 1092}, {19, 1093}, {20, 1084}, {0xFFFFFFFF, 1084},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VnGetTransactErrorText(CHAR_TRANSACTION_BUY, c.result), c.text) << c.result;
}

// Result 2 reads differently for a guild registration and an account name.
TEST(VnTransactErrorTest, ResultTwoDependsOnTheService) {
    // Two services have their own text for result 2; the other three rows, CHAR_TRANSACTIONS among
    // them, must fall back to 1084.
    const struct {
        uint32_t service;
        uint32_t text;
    } cases[] = {
        {CHAR_TRANSACTION_GUILD_REGISTER, 1033},
        {CHAR_TRANSACTION_ACCT_NAME_SET, 58770},
        {CHAR_TRANSACTION_BUY, 1084},
        {CHAR_TRANSACTION_UNLOCK_SKILL, 1084},
        {CHAR_TRANSACTIONS, 1084},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VnGetTransactErrorText(c.service, 2), c.text) << c.service;
}
