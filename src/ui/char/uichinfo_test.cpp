#include "ui/char/uichinfo.h"

#include <gtest/gtest.h>

#include "const/constmission.h"
#include "engine/frame/frameint.h"
#include "net/gamelib/gcint.h"

namespace {

int32_t InfoAsk(uint32_t panel, uint32_t msgId) {
    int32_t answer = -2;
    FrameSendMessage(panel, msgId, nullptr, &answer);
    return answer;
}

TEST(UiChInfo, AnEightByteSummaryIsValidAtChapterOne) {
    GcCharactersClear();
    GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
    uint32_t panel = FrameCreate(0, 0, 14, UiCharInfoProc, const_cast<wchar_t*>(L"Aster Vale"), nullptr);
    EXPECT_EQ(InfoAsk(panel, UI_CHAR_INFO_MSG_VALID), 1);
    EXPECT_EQ(InfoAsk(panel, UI_CHAR_INFO_MSG_CHAPTER), 1);
    EXPECT_EQ(InfoAsk(panel, UI_CHAR_INFO_MSG_IS_PVP), 0);
    EXPECT_TRUE(FrameIsVisible(FrameGetChild(panel, 1)));
    EXPECT_FALSE(FrameIsVisible(FrameGetChild(panel, 5)));
    // A name the list does not hold shows as not valid, with the one line.
    FrameSendMessage(panel, UI_CHAR_INFO_MSG_SHOW, const_cast<wchar_t*>(L"Someone Else"), nullptr);
    EXPECT_EQ(InfoAsk(panel, UI_CHAR_INFO_MSG_VALID), 0);
    EXPECT_EQ(InfoAsk(panel, UI_CHAR_INFO_MSG_CHAPTER), -1);
    EXPECT_EQ(InfoAsk(panel, UI_CHAR_INFO_MSG_PRIMARY), 11);
    EXPECT_TRUE(FrameIsVisible(FrameGetChild(panel, 5)));
    EXPECT_FALSE(FrameIsVisible(FrameGetChild(panel, 1)));
    FrameDestroy(panel);
    GcCharactersClear();
}

// An instance wins over the map; maps without a record name no place.
TEST(UiChInfo, ThePlaceLine) {
    EXPECT_EQ(UiCharInfoPlaceText(true, 5), 511u);
    EXPECT_EQ(UiCharInfoPlaceText(false, 0), 0u);
    EXPECT_EQ(UiCharInfoPlaceText(false, MISSIONS), 0u);
    EXPECT_EQ(UiCharInfoPlaceText(false, 0xFFFF), 0u);
    EXPECT_EQ(UiCharInfoPlaceText(false, 1), ConstMissionGetClientData(1)->name);
}

}  // namespace
