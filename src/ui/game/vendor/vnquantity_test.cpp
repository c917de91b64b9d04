// The vendor pages' quantity control: typed and stepped values kept between the step and the
// maximum, typed numbers read as Python reads them, and the parent told only of real changes.
#include "ui/game/vendor/vnquantity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/frameint.h"
#include "testkit/linux.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmitem_test.h"

namespace {

std::vector<uint32_t> s_quantityHeard;

uint32_t QuantityParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == VN_QUANTITY_NOTIFY_CHANGED)
            s_quantityHeard.push_back(uint32_t(note.value));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class VnQuantityTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        s_quantityHeard.clear();
        m_parent = FrameCreate(0, 0, 0, QuantityParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        GmItemWindowTest::TearDown();
    }

    void Open(const VnQuantityCreate* create) {
        if (m_control)
            FrameDestroy(m_control);
        m_control = FrameCreate(m_parent, 0, 1, VnQuantityProc, const_cast<VnQuantityCreate*>(create), nullptr);
    }
    uint32_t Edit() const { return FrameGetChild(m_control, VN_QUANTITY_CHILD_EDIT); }
    // Types `text` over the edit's text, as the edit reports a change.
    void Type(const wchar_t* text) {
        CtlEditSetText(Edit(), text);
        FrameNotify(Edit(), CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    void Spin(uint32_t notifyId) {
        FrameNotify(FrameGetChild(m_control, VN_QUANTITY_CHILD_SPINNER), notifyId, 0, nullptr);
    }
    std::wstring Shown() const {
        wchar_t text[16] = L"";
        CtlEditGetText(Edit(), text, 16);
        return text;
    }
    uint32_t Value() const {
        uint32_t value = 0;
        FrameSendMessage(m_control, VN_QUANTITY_MSG_GET_VALUE, nullptr, &value);
        return value;
    }
    void Send(uint32_t msgId, uint32_t value) {
        FrameSendMessage(m_control, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_control = 0;
};

const uint32_t DOWN = CTLSCROLL_NOTIFY_STEP_FORWARD;
const uint32_t UP = CTLSCROLL_NOTIFY_STEP_BACK;

// Python's reading of each typed number, held to the 32-bit range.
const char SATURATE_SCRIPT[] = R"(
import sys
for line in sys.stdin.read().splitlines():
    print(min(int(line), 2**32 - 1))
)";

}  // namespace

// Step 5, maximum 23: a typed value is rounded down to the step, held to the maximum and never
// below the step; the edit keeps what was typed until the player leaves it.
TEST_F(VnQuantityTest, TypedValuesKeepToTheStepAndTheMaximum) {
    const VnQuantityCreate create = {5, 23, 10};
    Open(&create);
    EXPECT_EQ(Value(), 10u);
    EXPECT_EQ(Shown(), L"10");
    const struct {
        const wchar_t* typed;
        uint32_t value;
        bool heard;
    } cases[] = {
        {L"7", 5, true}, {L"100", 23, true}, {L"0", 5, true}, {L"9", 5, false},
        {L"", 5, false}, {L"20", 20, true},  {L"23", 20, false}, {L"24", 23, true},
    };
    for (const auto& c : cases) {
        s_quantityHeard.clear();
        Type(c.typed);
        EXPECT_EQ(Value(), c.value) << c.typed;
        EXPECT_EQ(Shown(), c.typed) << c.typed;
        EXPECT_EQ(s_quantityHeard, c.heard ? std::vector<uint32_t>{c.value} : std::vector<uint32_t>{}) << c.typed;
    }
    Type(L"7");
    FrameNotify(Edit(), CTLEDIT_NOTIFY_FOCUS_LOST, 0, nullptr);
    EXPECT_EQ(Shown(), L"5");
}

// A number past the 32-bit range asks for the most there is instead of wrapping to a small one.
TEST_F(VnQuantityTest, TypedNumbersReadAsPythonReadsThemAndSaturate) {
    const VnQuantityCreate create = {1, UINT32_MAX, 1};
    Open(&create);
    const std::vector<std::wstring> typed = {L"1",          L"7",          L"010",        L"4294967295",
                                             L"4294967296", L"9999999999", L"0000000042", L"5000000000"};
    std::string lines, ours;
    for (const std::wstring& text : typed) {
        lines += std::string(text.begin(), text.end()) + "\n";
        Type(L"1");
        Type(text.c_str());
        ours += std::to_string(Value()) + "\n";
    }
    LinuxResult python = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(SATURATE_SCRIPT), lines);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(ours, python.out);
}

// The arrows step by the step within the bounds, a step past either end of the 32-bit range
// included; a press that changes nothing tells nobody.
TEST_F(VnQuantityTest, TheSpinnerStepsWithinTheBounds) {
    const struct {
        const char* name;
        VnQuantityCreate create;
        uint32_t arrow;
        uint32_t value;  // after the press
    } cases[] = {
        {"up to the maximum", {5, 23, 20}, UP, 23},
        {"up at the maximum", {5, 23, 23}, UP, 23},
        {"down to a multiple", {5, 23, 23}, DOWN, 15},
        {"down at the step", {5, 23, 5}, DOWN, 5},
        {"up at the top of the range", {3, UINT32_MAX, UINT32_MAX}, UP, UINT32_MAX},
        {"down below zero", {5, 3, 3}, DOWN, 3},
        {"up with a step above the maximum", {5, 3, 1}, UP, 3},
    };
    for (const auto& c : cases) {
        Open(&c.create);
        const uint32_t before = Value();
        s_quantityHeard.clear();
        Spin(c.arrow);
        EXPECT_EQ(Value(), c.value) << c.name;
        EXPECT_EQ(Shown(), std::to_wstring(c.value)) << c.name;
        EXPECT_EQ(s_quantityHeard, before != c.value ? std::vector<uint32_t>{c.value} : std::vector<uint32_t>{})
            << c.name;
    }
}

// The owner sets the value and its bounds without hearing of it; a new step leaves the value, a
// new maximum clamps it again. Without a create parameter everything is 1.
TEST_F(VnQuantityTest, TheOwnerSetsValueAndBoundsSilently) {
    // A step above the maximum never takes the value past the maximum.
    const VnQuantityCreate create = {5, 3, 1};
    Open(&create);
    EXPECT_EQ(Value(), 3u);
    Open(nullptr);
    EXPECT_EQ(Value(), 1u);
    EXPECT_EQ(Shown(), L"1");
    Send(VN_QUANTITY_MSG_SET_VALUE, 50);
    EXPECT_EQ(Value(), 1u);
    Send(VN_QUANTITY_MSG_SET_MAXIMUM, 100);
    Send(VN_QUANTITY_MSG_SET_VALUE, 47);
    EXPECT_EQ(Shown(), L"47");
    Send(VN_QUANTITY_MSG_SET_STEP, 10);
    EXPECT_EQ(Value(), 47u);
    Send(VN_QUANTITY_MSG_SET_MAXIMUM, 30);
    EXPECT_EQ(Value(), 30u);
    EXPECT_EQ(Shown(), L"30");
    Send(VN_QUANTITY_MSG_SET_VALUE, 29);
    EXPECT_EQ(Value(), 20u);
    EXPECT_TRUE(s_quantityHeard.empty());
}

// Laid out by the program's forms at the size a vendor's row gives it, the quantity box shows its
// label, the number and the spinner side by side.
TEST_F(VnQuantityTest, TheProgramsFormsGiveTheLabelTheNumberAndTheSpinnerTheirPlaces) {
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{400, 100});
        Open(nullptr);
        FrameSetRect(m_control, Vec2{10, 10}, Vec2{160, 24});
        IFrameLayoutPass();
        GmTestEndLayoutChild(GmTestMisplaced({{"label", m_control, VN_QUANTITY_CHILD_LABEL},
                                              {"number", m_control, VN_QUANTITY_CHILD_EDIT},
                                              {"spinner", m_control, VN_QUANTITY_CHILD_SPINNER}}));
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}
