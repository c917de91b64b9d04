// The communication client: the ring of sent lines, the forward request of game message 261 and
// the status texts.
#include "client/comm/commcli.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Line(uint32_t index) {
    const wchar_t* line = CommCliTestGetSentLine(index);
    return line ? line : L"(empty)";
}

class CommRingTest : public ::testing::Test {
protected:
    void SetUp() override { CommCliResetSentLines(); }
    void TearDown() override { CommCliResetSentLines(); }
};

}  // namespace

TEST_F(CommRingTest, TheSeventeenthLineOverwritesSlotZero) {
    for (int i = 1; i <= 17; ++i)
        EXPECT_FALSE(CommCliSend((L"#line " + std::to_wstring(i)).c_str(), 0));  // no game connection
    EXPECT_EQ(Line(0), L"#line 17");
    EXPECT_EQ(Line(1), L"#line 2");
    EXPECT_EQ(Line(15), L"#line 16");
}

TEST_F(CommRingTest, TheRingKeepsTheWholeOfALongLine) {
    std::wstring line = L"#" + std::wstring(199, L'x');
    CommCliSend(line.c_str(), 77);
    EXPECT_EQ(Line(0), line);
    EXPECT_EQ(Line(0).size(), 200u);
}

TEST_F(CommRingTest, AResetStartsAtSlotZeroAndFreeingKeepsTheNextSlot) {
    CommCliSend(L"#a", 0);
    CommCliSend(L"#b", 0);
    CommCliFreeSentLines();
    EXPECT_EQ(Line(0), L"(empty)");
    CommCliSend(L"#c", 0);
    EXPECT_EQ(Line(2), L"#c");
    CommCliResetSentLines();
    EXPECT_EQ(Line(2), L"(empty)");
    CommCliSend(L"#d", 0);
    EXPECT_EQ(Line(0), L"#d");
}

TEST_F(CommRingTest, AForwardRequestForNoLineDoesNothing) {
    CommCliSend(L"#a", 0);
    // Index past the ring, an empty slot, and a line without a login link: nothing happens.
    CommCliOnForwardRequest(16);
    CommCliOnForwardRequest(0xFFFFFFFF);
    CommCliOnForwardRequest(5);
    CommCliOnForwardRequest(0);
    EXPECT_EQ(Line(0), L"#a");
}

TEST(CommStatusTest, StatusCodesNameTheirTexts) {
    const struct {
        uint32_t code;
        uint32_t textId;
    } cases[] = {{2, 1646}, {118, 1646}, {23, 501}, {231, 83574}, {123, 1294}, {0, 0}, {1, 0}, {232, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CommCliGetStatusTextId(c.code), c.textId) << c.code;
}
