#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "ui/account/actlogin.h"
#include "ui/uierror.h"

namespace {

std::vector<uint32_t> s_dialogParentHeard;

uint32_t DialogParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.notifyId >= 6)
            s_dialogParentHeard.push_back(notify.notifyId);
    }
    return FrameDefProc(hdr, data, result);
}

class UiErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_dialogParentHeard.clear();
        m_parent = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, DialogParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        TextFlushTempBuffers();
    }

    // The dialog's inner frame (its message box, or the password dialog) answers `notifyId`.
    void Answer(uint32_t dialog, uint32_t notifyId) { FrameNotify(FrameGetChild(dialog, 0), notifyId, 0, nullptr); }

    uint32_t m_parent = 0;
};

const uint32_t UI_TEST_DIALOG_CODE = 16;

TEST(UiErrorParamText, NamedByTheCodesThatNameIt) {
    const struct {
        uint32_t code;
        const wchar_t* expected;
    } cases[] = {{25, TextEncodeArgs(1273, TEXT_PARAM_STR1, L"Ann", TEXT_PARAM_END)},
                 {29, TextEncodeArgs(1274, TEXT_PARAM_STR1, L"Ann", TEXT_PARAM_END)},
                 {31, TextEncodeArgs(1275, TEXT_PARAM_STR1, L"Ann", TEXT_PARAM_END)},
                 {104, TextEncode(1246)},
                 {999, TextEncode(1272)}};
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(UiErrorGetParamText(c.code, L"Ann")), std::wstring(c.expected)) << c.code;
    TextFlushTempBuffers();
}

TEST_F(UiErrorDialogTest, ByTypeConfirmsOnlyCode104) {
    uint32_t confirm = UiErrorDialogCreateForType(m_parent, UI_TEST_DIALOG_CODE, 104, L"Ann");
    Answer(confirm, DLGMSG_NOTIFY_BUTTON_2);
    EXPECT_EQ(s_dialogParentHeard, std::vector<uint32_t>{7});
    EXPECT_FALSE(FrameIsValid(confirm));

    s_dialogParentHeard.clear();
    uint32_t message = UiErrorDialogCreateForType(m_parent, UI_TEST_DIALOG_CODE, 25, L"Ann");
    Answer(message, DLGMSG_NOTIFY_BUTTON_2);
    EXPECT_TRUE(s_dialogParentHeard.empty());
    EXPECT_TRUE(FrameIsValid(message));
    Answer(message, DLGMSG_NOTIFY_BUTTON_5);
    EXPECT_EQ(s_dialogParentHeard, std::vector<uint32_t>{6});
    EXPECT_FALSE(FrameIsValid(message));
}

TEST_F(UiErrorDialogTest, Code14AsksForThePasswordAndSwapsItsAnswers) {
    const struct {
        uint32_t answer;
        uint32_t heard;
    } cases[] = {{6, 7}, {7, 6}};
    for (const auto& c : cases) {
        s_dialogParentHeard.clear();
        uint32_t dialog = UiErrorDialogCreateForCode(m_parent, UI_TEST_DIALOG_CODE, 14);
        EXPECT_TRUE(FrameHasClass(FrameGetChild(dialog, 0), ActDlgAuthProc));
        Answer(dialog, c.answer);
        EXPECT_EQ(s_dialogParentHeard, std::vector<uint32_t>{c.heard}) << c.answer;
        EXPECT_FALSE(FrameIsValid(dialog)) << c.answer;
    }
}

}  // namespace
