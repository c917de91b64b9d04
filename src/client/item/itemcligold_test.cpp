// Gold amounts as the player reads them, decoded through string files of our own.
#include <gtest/gtest.h>

#include "client/item/itemcli.h"
#include "engine/lang/lang.h"
#include "engine/text/text_test.h"

namespace {

// Writes strings for the four gold texts, then decodes what the formatter encoded, so a wrong
// split and a wrongly chosen text both show in the result.
class ItemGoldTextTest : public CTextTest {
protected:
    void SetUp() override {
        // Text 2501 lies in file 156 of sixteen strings each.
        m_files = 160;
        CTextTest::SetUp();
        InstallLanguage(LANGUAGE_ENGLISH);
        TextSetLanguage(LANGUAGE_ENGLISH);
        WriteStrings(LANGUAGE_ENGLISH, {{2498, L"%num1% Gold"},
                                        {2499, L"%num1% Platinum"},
                                        {2500, L"%num1%p %num2%g"},
                                        {2501, L"%num1% Platinum %num2% Gold"}});
    }
};

}  // namespace

// 999 and 1000 sit on either side of the first platinum, and 1500 is tried with both flags. The
// largest 32-bit amount, 4294967295, splits into 4294967 and 295; the decoded number carries
// thousands separators.
TEST_F(ItemGoldTextTest, PlatinumIsAThousandGoldAndEmptyPartsAreLeftOut) {
    const struct {
        uint32_t amount;
        uint32_t flag;
        const wchar_t* text;
    } cases[] = {
        {1500, 1, L"1p 500g"}, {1500, 0, L"1 Platinum 500 Gold"},    {1000, 0, L"1 Platinum"}, {999, 0, L"999 Gold"},
        {0, 0, L"0 Gold"},     {4294967295u, 1, L"4,294,967p 295g"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(ItemCliFormatGold(c.amount, c.flag)), c.text) << c.amount;
}
