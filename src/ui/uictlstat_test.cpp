#include "ui/uictlstat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/controls/ctltext.h"
#include "engine/text/text.h"

namespace {

class UiCtlStatTest : public ::testing::Test {
protected:
    void SetUp() override { m_stat = FrameCreate(0, 0, 1, UiCtlStatProc, nullptr, nullptr); }
    void TearDown() override { FrameDestroy(m_stat); }
    std::wstring ValueCoded() const {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(FrameGetChild(m_stat, 1), &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    uint32_t m_stat = 0;
};

// A number shows as text 4 with its value, a negative one as text 5 with its magnitude; the
// smallest 32-bit value's magnitude does not fit 32 signed bits.
TEST_F(UiCtlStatTest, NumbersShowAsCodedNumbers) {
    const struct {
        int32_t value;
        uint32_t text;
        uint32_t magnitude;
    } cases[] = {
        {-12, 5, 12}, {0, 4, 0}, {7, 4, 7}, {INT32_MAX, 4, 2147483647u}, {INT32_MIN, 5, 2147483648u},
    };
    for (const auto& c : cases) {
        FrameSendMessage(m_stat, UI_CTL_STAT_MSG_SET_NUMBER, reinterpret_cast<void*>(intptr_t(c.value)), nullptr);
        const std::wstring expected = TextEncodeArgs(c.text, TEXT_PARAM_NUM1, c.magnitude, TEXT_PARAM_END);
        EXPECT_EQ(ValueCoded(), expected) << c.value;
    }
}

// A one-character value still gets its 23-unit box, and the line is the value, a gap and the name.
TEST_F(UiCtlStatTest, TheValueBoxIsAtLeast23Wide) {
    FrameSendMessage(m_stat, UI_CTL_STAT_MSG_SET_VALUE, const_cast<wchar_t*>(TextEncodeArgs(4, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END)),
                     nullptr);
    Vec2 value = {0, 0};
    FrameMeasure(&value, FrameGetChild(m_stat, 1), {0, 0});
    EXPECT_GE(value.x, 23);
    Vec2 name = {0, 0};
    FrameMeasure(&name, FrameGetChild(m_stat, 0), {0, 0});
    Vec2 line = {0, 0};
    FrameMeasure(&line, m_stat, {0, 0});
    EXPECT_FLOAT_EQ(line.x, value.x + 5 + name.x);
}

}  // namespace
