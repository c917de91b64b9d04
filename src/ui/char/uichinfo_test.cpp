#include "ui/char/uichinfo.h"

#include <gtest/gtest.h>

#include "engine/const/constmission.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gcint.h"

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

// The shown lines stand from the top down in the panel's order, each below the one before it and
// indented from the left edge; the hidden invalid line takes no room. The panel measures at least
// its art's frame.
TEST(UiChInfo, TheLinesStandFromTheTopWithoutOverlapping) {
    GcCharactersClear();
    GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
    uint32_t panel = FrameCreate(0, 0, 14, UiCharInfoProc, const_cast<wchar_t*>(L"Aster Vale"), nullptr);
    const uint32_t order[] = {3, 4, 6, 0, 1, 2};
    for (uint32_t code : order)
        CtlTextSetText(FrameGetChild(panel, code), L"Location: Harbour of Kestravel");
    const Vec2 panelSize = {280, 260};
    FrameSetRect(panel, Vec2{0, 0}, panelSize);
    IFrameLayoutPass();
    float above = panelSize.y;
    for (uint32_t code : order) {
        SCOPED_TRACE(code);
        Vec2 at = {};
        Vec2 size = {};
        FrameGetRects(FrameGetChild(panel, code), &at, &size, nullptr, nullptr);
        EXPECT_GT(size.y, 0);
        EXPECT_EQ(at.x, 15);
        EXPECT_LT(at.y + size.y, above);
        EXPECT_GE(at.y, 0);
        above = at.y;
    }
    Vec2 wanted = {};
    FrameMeasure(&wanted, panel, Vec2{0, 0});
    EXPECT_GE(wanted.x, 256);
    EXPECT_GE(wanted.y, 140);
    EXPECT_GT(wanted.y, panelSize.y - above);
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
