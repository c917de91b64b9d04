// Sealing to the user: what was sealed comes back whole, the sealed form does not show it, and
// damaged or foreign bytes do not unseal.
#include "base/os/win32/osseal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(OsSealTest, SealedBytesComeBackWholeAndDoNotShowInTheSealedForm) {
    const std::string secret = "server block 10.0.0.7:6112 character key 0123456789abcdef";
    TArray<uint8_t> sealed;
    ASSERT_TRUE(OsSealData(secret.data(), uint32_t(secret.size()), &sealed));
    std::string form(reinterpret_cast<const char*>(sealed.Ptr()), sealed.Count());
    EXPECT_EQ(form.find("10.0.0.7"), std::string::npos);
    EXPECT_EQ(form.find("0123456789abcdef"), std::string::npos);

    TArray<uint8_t> plain;
    ASSERT_TRUE(OsUnsealData(sealed.Ptr(), sealed.Count(), &plain));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.Ptr()), plain.Count()), secret);
}

TEST(OsSealTest, DamagedOrUnsealedBytesDoNotUnseal) {
    const char secret[] = "seventy-three bytes of a record";
    TArray<uint8_t> sealed;
    ASSERT_TRUE(OsSealData(secret, sizeof(secret), &sealed));
    TArray<uint8_t> plain;
    sealed[sealed.Count() - 1] ^= 0x01;
    EXPECT_FALSE(OsUnsealData(sealed.Ptr(), sealed.Count(), &plain));
    EXPECT_EQ(plain.Count(), 0u);
    EXPECT_FALSE(OsUnsealData(secret, sizeof(secret), &plain));
    EXPECT_FALSE(OsUnsealData(sealed.Ptr(), 0, &plain));
}
