/*
 * Checks the choice of interface scale and the play-time reminder without a real screen or real
 * waiting. The scale test feeds sizes on both sides of the limits. The reminder test catches chat
 * prints in a frame that subscribes to them, and moves the context's time stamps back to make an
 * hour pass. The context must exist before the reminder timer is called.
 */
#include "ui/uiroot.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/comm/commcli.h"
#include "client/pref/pref.h"
#include "ui/uicontext.h"
#include "ui/uigame.h"

namespace {

const uint32_t UI_TEST_ENUM_UI_SCALE = 6;

TEST(UiRootScale, SmallScreensTakeTheSmallestScale) {
    PrefSetEnum(UI_TEST_ENUM_UI_SCALE, 1);
    const struct {
        uint32_t width, height;
        int32_t scale;
    } cases[] = {{800, 600, -1}, {1024, 600, -1}, {800, 768, -1}, {801, 601, 1}, {1280, 1024, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(UiRootCalcUiScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
    // The preference outlives the test, so it is set to 0 for whatever runs next.
    PrefSetEnum(UI_TEST_ENUM_UI_SCALE, 0);
}

// The chat lines the reminder printed: channel and the text's first word.
std::vector<CommChatPrint> s_printed;

uint32_t ReminderListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_CHAT_PRINT)
        return FrameDefProc(hdr, data, result);
    s_printed.push_back(*static_cast<const CommChatPrint*>(data));
    return 0;
}

TEST(UiRootReminder, PrintsTheTimePlayedOnceAnHour) {
    UiContextCreate();
    uint32_t root = FrameCreate(0, 0, 0, ReminderListenProc, nullptr, nullptr);
    FrameSubscribe(root, UI_MSG_CHAT_PRINT);
    s_printed.clear();
    UiRootOnReminderTimer(root);
    EXPECT_TRUE(s_printed.empty());
    UiContext* context = UiContextGet();
    // Moving both stamps back by 60 gives a difference of exactly 60, the first value that is no
    // longer below the limit, so the reminder is due.
    context->lastReminderMinutes -= 60;
    context->playStartMinutes -= 60;
    UiRootOnReminderTimer(root);
    ASSERT_EQ(s_printed.size(), 1u);
    EXPECT_EQ(s_printed[0].commType, 2u);
    // The first character of an encoded text is the text number plus 0x100, here 31476 + 256 =
    // 31732.
    EXPECT_EQ(uint32_t(s_printed[0].text[0]), 0x100u + 31476);
    // Within the hour nothing more; past two hours played, the longer text.
    UiRootOnReminderTimer(root);
    EXPECT_EQ(s_printed.size(), 1u);
    context->lastReminderMinutes -= 60;
    // Together with the earlier 60 this makes 160 minutes played, past the 120 that select the
    // longer text.
    context->playStartMinutes -= 100;
    UiRootOnReminderTimer(root);
    ASSERT_EQ(s_printed.size(), 2u);
    EXPECT_EQ(uint32_t(s_printed[1].text[0]), 0x100u + 31477);
    FrameDestroy(root);
    UiContextDestroy();
}

}  // namespace
